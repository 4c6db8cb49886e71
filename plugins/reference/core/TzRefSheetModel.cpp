#include "TzRefSheetModel.h"

#include <strings.h>

int TzTabBlanks(int column, int tabSpaces) {
    if (tabSpaces < 1) tabSpaces = kTzDefaultTabSpaces;
    if (column < 0) column = 0;
    return tabSpaces - column % tabSpaces;
}

namespace {

using C = TzRefPageCtrl;

// The controls every type page has, in the order of the page.
std::vector<C> TypePageControls(const char* refNoLabel, std::vector<C> own) {
    std::vector<C> controls = {
        {1021, "Title", 3, C::kEdit, true, false},
        {1148, refNoLabel, kTzRefNoField, C::kEdit, false, true},
        {1102, "Author(s) *", 4, C::kEdit, true, false},
        {1190, "Ref Key", 2, C::kEdit, false, true},
        {1149, "Month", 6, C::kEdit, true, false},
        {1150, "Year", 5, C::kEdit, true, false},
        {1151, "Language", 7, C::kEdit, true, false},
        {1178, "Item is selected", kTzSelectedField, C::kCheck, true, false},
        {1153, "Keywords *", 8, C::kEdit, true, false},
        {1155, "Abstract", 9, C::kMultiLine, true, false},
        {1154, "Notes", 10, C::kMultiLine, true, false},
        {1156, "Refers To", 11, C::kEdit, true, false},
        {1157, "Referenced By", 12, C::kEdit, true, false},
        {1164, "Location", 28, C::kEdit, true, false},
        {1173, "Pages", 19, C::kEdit, true, false},
    };
    controls.insert(controls.end(), own.begin(), own.end());
    return controls;
}

C Stored(unsigned id, const char* label, int field, C::Kind kind = C::kEdit) {
    return {id, label, field, kind, true, false};
}

}  // namespace

const std::vector<TzRefPageDef>& TzRefTypePages() {
    static const std::vector<TzRefPageDef> pages = {
        {"CTzArticlePg", 185, "Article", "Article", true,
         TypePageControls("Ref No", {Stored(1170, "Journal/Conference", 16), Stored(1159, "Volume", 20),
                                     Stored(1158, "Number", 22)})},
        {"CTzBookPg", 188, "Book", "Book", true,
         TypePageControls("Ref No", {Stored(1168, "Publisher", 14), Stored(1103, "Editor", 15),
                                     Stored(1169, "Address", 13), Stored(1159, "Volume", 20),
                                     Stored(1161, "Series", 21), Stored(1160, "Edition", 23),
                                     Stored(1162, "Chapter", 24), Stored(1166, "Library Call #", 29)})},
        {"CTzBookletPg", 186, "Booklet", "Booklet", true,
         TypePageControls("Ref No", {Stored(1168, "Publisher", 14), Stored(1169, "Address", 13)})},
        {"CTzManualPg", 201, "Manual", "Manual", true,
         TypePageControls("Ref No", {Stored(1169, "Address", 13), Stored(1160, "Edition", 23),
                                     Stored(1163, "Organization", 25)})},
        // The paper page shows and stores the journal (or conference) too.
        {"CTzPaperPg", 187, "Paper", "Paper", true,
         TypePageControls("Ref No", {Stored(1168, "Publisher", 14), Stored(1171, "Book Title", 17),
                                     Stored(1103, "Editor", 15), Stored(1169, "Address", 13),
                                     Stored(1163, "Organization", 25), Stored(1170, "Journal/Conference", 16)})},
        {"CTzTechRptPg", 190, "TechRpt", "TechRpt", true,
         TypePageControls("Ref No", {Stored(1169, "Address", 13), Stored(1172, "Report Type", 18),
                                     Stored(1158, "Number", 22), Stored(1165, "Institution", 26)})},
        {"CTzUnPubPg", 191, "Unpublished", "UnPub", true, TypePageControls("Ref No", {})},
        {"CTzOtherPg", 209, "Other", "", true,
         TypePageControls("Ref ID", {Stored(1152, "Reference type", 1, C::kCombo)})},
    };
    return pages;
}

const std::vector<TzRefPageDef>& TzRefTopicPages() {
    static const std::vector<TzRefPageDef> pages = {
        {"CTzRefIdPg", 194, "Ref ID", nullptr, false,
         {Stored(1021, "Title", 3, C::kMultiLine), Stored(1102, "Author(s) *", 4, C::kMultiLine),
          Stored(1149, "Month", 6), Stored(1150, "Year", 5), Stored(1151, "Language", 7),
          {1148, "Ref Number", kTzRefNoField, C::kEdit, false, true}, Stored(1190, "Reference Key", 2),
          {1152, "Reference Type", 1, C::kCombo, false, true}}},
        {"CTzAbstractPg", 206, "Abstract", nullptr, false,
         {Stored(1153, "Keywords *", 8), Stored(1155, "Abstract", 9, C::kMultiLine),
          Stored(1156, "Refers To", 11, C::kMultiLine), Stored(1157, "Referenced By", 12, C::kMultiLine)}},
        {"CTzNotesPg", 205, "Notes", nullptr, false,
         {Stored(1153, "Keywords *", 8), Stored(1154, "Notes", 10, C::kMultiLine),
          Stored(1156, "Refers To", 11, C::kMultiLine), Stored(1157, "Referenced By", 12, C::kMultiLine)}},
        {"CTzLocationPg", 197, "Location", nullptr, false,
         {Stored(1173, "Pages", 19), Stored(1158, "Number", 22), Stored(1159, "Volume", 20),
          Stored(1160, "Edition", 23), Stored(1161, "Series", 21), Stored(1162, "Chapter", 24),
          Stored(1164, "Location", 28), Stored(1166, "Library Call #", 29)}},
        {"CTzSourcePg", 196, "Source", nullptr, false,
         {Stored(1170, "Journal/Conference", 16), Stored(1171, "Book Title", 17), Stored(1168, "Publisher", 14),
          Stored(1103, "Editor", 15), Stored(1169, "Address", 13, C::kMultiLine), Stored(1172, "Report Type", 18)}},
        {"CTzSponsorPg", 198, "Sponsor", nullptr, false,
         {Stored(1163, "Organization", 25), Stored(1165, "Institution", 26), Stored(1167, "School", 27)}},
    };
    return pages;
}

const std::vector<std::string>& TzRefTypeNames() {
    static const std::vector<std::string> names = {"Article", "Book", "Booklet", "Manual", "Paper", "TechRpt", "UnPub"};
    return names;
}

int TzRefTypePageIndex(const std::string& type) {
    const auto& names = TzRefTypeNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), type.c_str()) == 0) return int(i);
    return 7;
}

// ---- TzRefPageModel ------------------------------------------------------------

const std::string& TzRefPageModel::Member(unsigned id) const {
    static const std::string none;
    auto it = m_members.find(id);
    return it == m_members.end() ? none : it->second;
}

const std::string& TzRefPageModel::Shown(unsigned id) const {
    static const std::string none;
    auto it = m_shown.find(id);
    return it == m_shown.end() ? none : it->second;
}

void TzRefPageModel::Edit(unsigned id, const std::string& text) {
    m_members[id] = text;
    m_shown[id] = text;
    m_bModified = true;
}

void TzRefPageModel::LoadFromRef(const TzRefSheetModel& sheet) {
    const RefRecord& work = sheet.Working();
    for (const TzRefPageCtrl& c : m_def->controls) {
        if (c.field == kTzRefNoField)
            m_members[c.id] = std::to_string(sheet.RefNo());
        else if (c.field == kTzSelectedField)
            m_members[c.id] = work.selected ? "1" : "0";
        else
            m_members[c.id] = work.texts[size_t(c.field - 1)];
    }
}

void TzRefPageModel::SaveToRef(TzRefSheetModel& sheet) const {
    RefRecord& work = sheet.Working();
    if (m_def->storedType && *m_def->storedType) work.texts[0] = m_def->storedType;
    for (const TzRefPageCtrl& c : m_def->controls) {
        if (!c.stored) continue;
        if (c.field == kTzSelectedField)
            work.selected = Member(c.id) == "1" ? 1 : 0;
        else if (c.field > 0)
            work.texts[size_t(c.field - 1)] = Member(c.id);
    }
}

void TzRefPageModel::Show() {
    for (const TzRefPageCtrl& c : m_def->controls) {
        const std::string& member = Member(c.id);
        std::string& shown = m_shown[c.id];
        if (shown == member) continue;
        shown = member;
        const bool reports = c.kind == TzRefPageCtrl::kEdit || (c.kind == TzRefPageCtrl::kMultiLine && m_def->fillNotifies);
        if (reports) m_bModified = true;
    }
}

// ---- TzRefSheetModel -------------------------------------------------------------

TzRefSheetModel::TzRefSheetModel(const std::vector<TzRefPageDef>& pages) {
    m_pages.reserve(pages.size());
    for (const TzRefPageDef& def : pages) m_pages.emplace_back(def);
}

void TzRefSheetModel::Load(const RefRecord& ref, int refNo) {
    m_work = ref;
    m_nRefNo = refNo;
}

void TzRefSheetModel::Open(bool selectTypePage) {
    // The sheet starts on the page it shows first; no other page is made.
    Activate(selectTypePage ? TzRefTypePageIndex(m_work.texts[0]) : 0);
}

void TzRefSheetModel::LeaveActive() {
    if (m_nActive < 0) return;
    const TzRefPageModel& page = m_pages[size_t(m_nActive)];
    if (page.IsModified()) page.SaveToRef(*this);
}

void TzRefSheetModel::Activate(int index) {
    if (index < 0 || size_t(index) >= m_pages.size() || index == m_nActive) return;
    LeaveActive();
    TzRefPageModel& page = m_pages[size_t(index)];
    page.m_bCreated = true;
    page.LoadFromRef(*this);
    page.Show();
    m_nActive = index;
}

bool TzRefSheetModel::Ok(const StoreFn& store) {
    LeaveActive();
    bool stored = true;
    for (TzRefPageModel& page : m_pages) {
        if (!page.IsCreated() || !page.IsModified()) continue;
        if (store(m_work, m_nRefNo))
            page.ClearModified();
        else
            stored = false;
    }
    return stored;
}
