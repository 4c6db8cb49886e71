#include "TzRefView.h"

#include <cstdio>
#include <unordered_map>

#include "TzLView.h"
#include "TzListView.h"
#include "TzRefDoc.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"

TZ_IMPLEMENT_DYNCREATE(CTzRefView, CTzView)

TZ_BEGIN_MESSAGE_MAP(CTzRefView, CTzView)
    TZ_ON_COMMAND(32964, OnTitleList)
    TZ_ON_UPDATE_COMMAND_UI(32964, OnUpdateTitleList)
    TZ_ON_COMMAND(32963, OnAuthorList)
    TZ_ON_UPDATE_COMMAND_UI(32963, OnUpdateAuthorList)
    TZ_ON_COMMAND(32962, OnKeywordList)
    TZ_ON_UPDATE_COMMAND_UI(32962, OnUpdateKeywordList)
    TZ_ON_COMMAND(32965, OnPublisherList)
    TZ_ON_UPDATE_COMMAND_UI(32965, OnUpdatePublisherList)
    TZ_ON_COMMAND(33001, OnGroupKeywordList)
    TZ_ON_UPDATE_COMMAND_UI(33001, OnUpdateGroupKeywordList)
    TZ_ON_COMMAND(33007, OnTimeline)
    TZ_ON_UPDATE_COMMAND_UI(33007, OnUpdateTimeline)
    TZ_ON_COMMAND(33030, OnRefKeyList)
    TZ_ON_UPDATE_COMMAND_UI(33030, OnUpdateRefKeyList)
    TZ_ON_COMMAND(33053, OnFindList)
    TZ_ON_UPDATE_COMMAND_UI(33053, OnUpdateFindList)
    TZ_ON_COMMAND(33070, OnJournalList)
    TZ_ON_UPDATE_COMMAND_UI(33070, OnUpdateJournalList)
    TZ_ON_COMMAND(33021, OnEditNotes)
    TZ_ON_COMMAND(33022, OnEditAbstract)
TZ_END_MESSAGE_MAP()

namespace {

constexpr int kTitleMode = 1;
constexpr int kFrameLeft = 0, kFrameTop = 100, kFrameWidth = 640, kFrameHeight = 100;
constexpr std::size_t kFirstWidth = 80, kNextWidth = 60, kLabelEnd = 19;
constexpr const char* kContinuation = "                  : ";

template <typename... Args>
std::string Format(const char* pattern, Args... args) {
    const int size = std::snprintf(nullptr, 0, pattern, args...);
    std::string text(std::size_t(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, args...);
    return text;
}

// The list of each mode (0: none).
constexpr int kModeList[CTzRefView::kModeCount] = {-1,           kListTitle,    kListAuthor, kListKeyword,
                                                    kListPublisher, kListKeywordTree, kListTimeline, kListRefKey,
                                                    kListFind,   kListJournal};

// Every number of the title list with its title (the first in list order).
std::unordered_map<uint32_t, std::string_view> TitlesByNumber(const CTzIList* titles) {
    std::unordered_map<uint32_t, std::string_view> map;
    for (std::size_t i = 0; titles && i < titles->GetCount(); ++i)
        map.emplace(titles->GetAt(i)->GetNumber(), titles->GetAt(i)->GetKey());
    return map;
}

// The label of each optional field (1-based field number) in summary order.
const struct {
    const char* label;
    int field;
} kOptionalFields[] = {
    {"year .............: ", 5},  {"language .........: ", 7},  {"month ............: ", 6},
    {"keywords .........: ", 8},  {"abstract .........: ", 9},  {"notes ............: ", 10},
    {"refers to ........: ", 11}, {"referenced by ....: ", 12}, {"address ..........: ", 13},
    {"publisher ........: ", 14}, {"editor ...........: ", 15}, {"journal/conference: ", 16},
    {"book title .......: ", 17}, {"report type ......: ", 18}, {"pages ............: ", 19},
    {"volume ...........: ", 20}, {"series ...........: ", 21}, {"number ...........: ", 22},
    {"edition ..........: ", 23}, {"chapter ..........: ", 24}, {"organization .....: ", 25},
    {"institution ......: ", 26}, {"school ...........: ", 27}, {"location .........: ", 28},
    {"library call # ...: ", 29}, {"email ............: ", 30}, {"url ..............: ", 31},
};

}  // namespace

std::vector<std::string> TzWrapSummaryField(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const bool first = lines.empty();
        const std::size_t allowance = first ? kFirstWidth : kNextWidth;
        const std::size_t remaining = text.size() - at;
        std::size_t cut = std::min(allowance, remaining);
        const std::size_t crlf = text.find("\r\n", at);
        if (crlf != std::string::npos && crlf + 2 - at <= cut) {
            cut = crlf + 2 - at;
        } else if (cut == allowance && remaining > cut) {
            std::size_t blank = cut;
            while (blank >= 1 && text[at + blank] != ' ') --blank;
            if (blank >= 1 && !(first && blank == kLabelEnd)) cut = blank + 1;
        }
        lines.push_back((first ? std::string() : std::string(kContinuation)) + text.substr(at, cut));
        at += cut;
    }
    return lines;
}

CTzRefView::CTzRefView() {
    if (m_pApp) m_nViewMode = m_pApp->GetProfileInt("View", "ActiveView", kDefaultMode);
}

CTzRefDocument* CTzRefView::RefDoc() const { return dynamic_cast<CTzRefDocument*>(GetDocument()); }

const char* CTzRefView::ModeTitle(int mode) {
    static const char* const titles[kModeCount] = {"Reference Summary", "Title List",    "Author List",
                                                   "KeyWord List",      "Publisher List", "Group KeyWord List",
                                                   "Timeline",          "RefKey",        "Find List",
                                                   "Journal/Conference List"};
    return mode >= 0 && mode < kModeCount ? titles[mode] : "";
}

// ---- modes -------------------------------------------------------------------------

void CTzRefView::StoreMode(int mode) {
    m_nViewMode = mode;
    if (m_pApp) m_pApp->WriteProfileInt("View", "ActiveView", mode);
}

int CTzRefView::SetActiveView(int mode) {
    StoreMode(mode);
    if (CTzRefDocument* doc = RefDoc()) doc->SetSummary(mode == 0 ? 1 : 0);
    return 1;
}

void CTzRefView::ChooseMode(int mode) {
    StoreMode(mode);
    if (CTzRefDocument* doc = RefDoc()) doc->SetSummary(0);
}

void CTzRefView::OnUpdateFindList(CCmdUI* ui) {
    ui->SetCheck(m_nViewMode == 8);
    CTzRefDocument* doc = RefDoc();
    ui->Enable(doc && doc->GetFindList());
}

// The field editor opens (or comes forward) and is bound to the request.
void CTzRefView::EditField(const char* field) {
    CTzRefDocument* doc = RefDoc();
    if (!m_lines.IsLinkSelected() && !(doc && doc->IsSummaryOn())) {
        CTzRefDocument::Beep();
        return;
    }
    m_request[3] = field;
    TzOpenRefFieldEditor(m_request[0], m_request[1], m_request[2], m_request[3]);
}

// ---- links ----------------------------------------------------------------------------

void CTzRefView::SelectLink(int n) {
    CTzView::SelectLink(n);
    TzSelectTitleRef(RefDoc(), GetSelectedLinkText());
}

void CTzRefView::ShowActiveLink() {
    if (!GetSelectedLinkText().empty()) OpenRefEditor();
}

void CTzRefView::OpenRefEditor() {
    if (CTzRefDocument* doc = RefDoc()) doc->OpenPreferredEditView();
}

// ---- filling ----------------------------------------------------------------------------

void CTzRefView::OnInitialUpdate() {
    ClearLines();
    SetScrollSizes(MM_TEXT, {100, 100});
    if (CFrameWnd* frame = GetParentFrame()) {
        frame->SetWindowText("Citation Ledger");
        frame->MoveWindow(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight);
    }
    CTzView::OnInitialUpdate();
}

void CTzRefView::OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) {
    CTzRefDocument* doc = RefDoc();
    if (doc) {
        if (doc->IsSummaryOn() || m_nViewMode == 0)
            FillSummary();
        else if (m_nViewMode == kTitleMode)
            FillTitleList();
        else if (!FillIndexList(m_nViewMode))
            FillSummary();
    }
    CTzView::OnUpdate(sender, hint, hintObject);
}

void CTzRefView::SetFrameTitle(const char* title) {
    if (CFrameWnd* frame = GetParentFrame()) frame->SetWindowText(title);
}

void CTzRefView::AddIncompleteLines(const char* text) {
    if (RefDoc()->IsIndexesBuilt()) return;
    AddLine(text);
    AddLine("");
}

void CTzRefView::FillSummary() {
    CTzRefDocument* doc = RefDoc();
    SetFrameTitle(ModeTitle(0));
    const int first = doc->GetFirstRefNo(), current = doc->GetCurRefNo(), last = doc->GetLastRefNo();
    ClearLines();
    AddLine(Format("First/Last Reference Number ..: = %3d/%3d", first, last));
    AddLine(Format("Current Reference Number .....: = %3d", current));
    if (!doc->GetSourceKey().empty() || !doc->GetTargetKey().empty())
        AddLine(Format("Source/Target RefKey ..: = %s/%s", doc->GetSourceKey().c_str(), doc->GetTargetKey().c_str()));
    if (!doc->IsIndexesBuilt()) {
        AddLine("");
        AddLine("Index Lists are incomplete:  Use Options/Build Indexes to include new entries.");
        AddLine("");
    }
    // The record is read apart from the document's current reference: an
    // update in the middle of a document operation leaves the reference that
    // operation works on alone.
    tzref::RecordBuffer buffer{};
    RefRecord record;
    const RefRecord* ref = nullptr;
    if (doc->GetRecordCount() > 0 &&
        doc->ReadRecord(doc->GetCurIndex(), buffer.data()) == int64_t(doc->GetRecordLength())) {
        tzref::DecodeRef(buffer, record);
        ref = &record;
    }
    AddLine("");
    if (!ref) return;
    auto field = [&](int n) -> const std::string& { return ref->texts[std::size_t(n - 1)]; };
    auto add = [&](const std::string& text) {
        for (const std::string& line : TzWrapSummaryField(text)) AddLine(line);
    };
    add("Reference type ...: " + field(1));
    AddLine(Format("Reference id .....: %d", ref->refNo));
    add("Reference key ....: " + field(2));
    add(std::string("Item deleted .....: ") + (ref->deleted == 1 ? "True" : "False"));
    add(std::string("Item selected ....: ") + (ref->selected == 1 ? "True" : "False"));
    add("title ............: " + field(3));
    add("author(s) ........: " + field(4));
    for (const auto& optional : kOptionalFields)
        if (!field(optional.field).empty()) add(optional.label + field(optional.field));
}

bool CTzRefView::FillTitleList() {
    CTzRefDocument* doc = RefDoc();
    CTzIList* titles = doc->GetIndexes().Titles();
    if (!titles) return false;
    ClearLines();
    AddIncompleteLines("Index Lists are incomplete. Use Options/Build to include new entries.");
    SetFrameTitle(ModeTitle(kTitleMode));
    if (titles->GetCount() == 0) return false;
    for (std::size_t i = 0; i < titles->GetCount(); ++i) AddLine("~" + std::string(titles->GetAt(i)->GetKey()) + "~");
    return true;
}

bool CTzRefView::FillIndexList(int mode) {
    if (mode <= 0 || mode >= kModeCount) return false;
    CTzRefDocument* doc = RefDoc();
    CTzRList* list = doc->GetNameList(kModeList[mode]);
    if (!list) return false;
    SetFrameTitle(ModeTitle(mode));
    if (list->GetCount() == 0) return false;
    ClearLines();
    AddIncompleteLines("Index Lists are incomplete. Use Options/Build to include new entries.");
    const auto titles = TitlesByNumber(doc->GetIndexes().Titles());
    for (std::size_t i = 0; i < list->GetCount(); ++i) {
        const CTzRLE& entry = *list->GetAt(i);
        AddLine(entry.GetName());
        const CTzRNum& numbers = entry.GetNumbers();
        for (std::size_t k = 0; k < numbers.GetCount(); ++k) {
            const auto title = titles.find(numbers.GetAt(k));
            if (title != titles.end()) AddLine("  ~" + std::string(title->second) + "~");
        }
    }
    return true;
}
