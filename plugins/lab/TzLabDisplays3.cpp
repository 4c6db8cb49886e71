// The lab view's displays of subjects, the pointer list, the dictionary, the
// log's event counts and the project tables, and Load Security Levels.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TzLabDisplayKit.h"
#include "TzLabV.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzNode.h"
#include "tz/core/TzParm.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/platform/Text.h"
#include "tz/kb/TzString.h"

using tz::lab::Fmt;
using tz::lab::Say;

namespace {
constexpr uint32_t kStateAuxWords = 0x100000;  // system state: the dictionary is the auxiliary list

// One of the keyed-list displays: its texts.
struct KeyedDisplay {
    const char* component;
    const char* missing;
    const char* empty;
    const char* caption;
};

// The list of the display, or null after its missing or empty message.
CTzEList* FetchList(const KeyedDisplay& d, const char* component) {
    CTzApp* app = TzGetApp();
    auto* list = app ? dynamic_cast<CTzEList*>(app->GetComponent(component)) : nullptr;
    if (!list) {
        Say(d.missing, d.caption, 28);
        return nullptr;
    }
    if (list->GetCount() == 0) {
        Say(d.empty, d.caption, 28);
        return nullptr;
    }
    return list;
}

// The text of one project table; false when it cannot be read.
bool ReadTable(const std::string& path, std::string& text) {
    std::ifstream in(tz::NativePath(path), std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Field n (from 1) of a text-table record; fields end in "<>".
std::string FieldOf(const std::string& record, int n) {
    size_t length = 0;
    const std::ptrdiff_t at = CTzString::FindSegment(record, n, "<>", length);
    if (at < 0 || record.compare(size_t(at) + length, 2, "<>") != 0) return {};
    return record.substr(size_t(at), length);
}

// Field 7 of every record whose field 6 is `kind` (without regard to case)
// and whose field 7 is not empty.
std::vector<std::string> ProjectRows(const std::string& text, const char* kind) {
    std::vector<std::string> rows;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string record = text.substr(at, end - at);
        at = end + 1;
        if (tz::EqualNoCase(FieldOf(record, 6), kind)) {
            std::string row = FieldOf(record, 7);
            if (!row.empty()) rows.push_back(row);
        }
    }
    return rows;
}
}  // namespace

void CTzLabV::OnDisplaySubjects() {
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    if (!paths) return;
    BeginReport();
    m_strPrintTitle = "Display Subjects";
    const char* const header = "SID   Subject  SecLvl Group";
    const char* const dashes = "----- -------- ------ --------";
    WriteLine(header);
    WriteLine(dashes);
    int written = 0;
    for (int g = 1; const std::string* group = paths->GetGroupAt(g); ++g) {
        bool first = true;
        for (int s = 1; const CTzSLE* subject = paths->GetSubjectAt(s); ++s) {
            if (!tz::EqualNoCase(subject->m_strGroup, *group)) continue;
            const std::string name = "~" + subject->m_strSubject + ";;sub~";
            const std::string groupText = first ? "~" + *group + ";;grp~" : *group;
            first = false;
            WriteLine(Fmt("%5d %-15s %6d %s", int(subject->m_nSID), name.c_str(), int(subject->m_nShareLevel),
                          groupText.c_str()));
            ++written;
        }
    }
    WriteLine(dashes);
    WriteLine(header);
    WriteLine(Fmt("%d of %d Subjects displayed at %s", written, paths->GetSubjectCount(),
                  tz::lab::DateTimeText().c_str()));
    m_strNodeName = "*";
    UpdateLabViews();
}

void CTzLabV::OnLoadSecurityLevels() {
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    if (!paths) return;
    paths->LoadSubjects();
    Say("VAS102 Security Levels are loaded.", "Load Security Levels", 3);
}

// The search prompt of the keyed-list displays, prefilled with the last
// search text; false for Cancel.
bool CTzLabV::AskListStart(std::string& text) {
    CTzFindDlg dlg(GetWidget());
    dlg.m_strFind = m_screen.SelWord();
    if (dlg.DoModal() != IDOK) return false;
    text = dlg.m_strFind;
    return true;
}

// Lists the items of `list` from the one whose key equals `start` (no regard
// to case), else from the first greater key (the last item when every key is
// smaller), to the end; at most the line limit entries or paused by page.
void CTzLabV::ListKeyed(CTzEList& list, const std::string& start, const char* header, const char* dashes,
                        const char* pauseCaption, const std::function<std::string(const CTzItem&)>& line) {
    CTzUser* user = TzGetApp()->GetUser();
    CTzLabPagedListing listing(*this, {header}, dashes);
    tz::lab::SetUserPaging(listing, *user, pauseCaption, CTzLabPagedListing::LimitForm::kAfterAdding);
    listing.Begin();
    CTzEList::Position pos;
    const CTzItem* item = list.FindKey(start, pos);
    if (!item) item = list.GetNext(pos);
    for (; item; item = pos ? list.GetNext(pos) : nullptr)
        if (!listing.Add(line(*item))) break;
}

void CTzLabV::OnDisplayPointerList() {
    CTzApp* app = TzGetApp();
    if (!app || !app->GetUser()) return;
    const KeyedDisplay d{"TzPList", "VAS232 There is no Pointer List active.", "VAS232 Pointer List is empty.",
                         "Pointer List"};
    CTzEList* list = FetchList(d, d.component);
    std::string start;
    if (!list || !AskListStart(start)) return;
    m_strNodeName = "*";
    CWaitCursor wait;
    BeginReport();
    m_strPrintTitle = "Pointer Report";
    const char* const header = "F  FID  Node Name has Pointer in                   FileName     ";
    CTzF* files = app->GetFileTable();
    ListKeyed(*list, start, header, "-- ---- ------------------------------------------ ------------ ", "Display LL1",
              [files](const CTzItem& item) {
                  std::string file;
                  if (files) files->GetFileName(static_cast<uint16_t>(item.m_nValue), file);
                  return Fmt("%2x %4d %-42s %-12s", unsigned(item.m_cFlag), int(item.m_nValue & 0xFFFF),
                             item.m_strKey.c_str(), file.c_str());
              });
    WriteLine(header);
    WriteLine("");
    WriteLine(Fmt("VAS232 %d total Nodes.", int(list->GetCount())));
    UpdateLabViews();
}

void CTzLabV::OnDisplayDictionary() {
    CTzApp* app = TzGetApp();
    if (!app || !app->GetUser()) return;
    const KeyedDisplay d{"TzWords", "VAS261 There is no Dictionary active.", "VAS261 Dictionary is empty.",
                         "Dictionary"};
    CTzParm* parm = app->GetParm();
    const bool aux = parm && parm->TestSystemState(kStateAuxWords);
    CTzEList* list = FetchList(d, aux ? "TzAuxWords" : d.component);
    std::string start;
    if (!list || !AskListStart(start)) return;
    m_strNodeName = "*";
    CWaitCursor wait;
    BeginReport();
    m_strPrintTitle = "Dictionary Report";
    const char* const header = "F  Cnt     Word                       ";
    ListKeyed(*list, start, header, "-- ------- ---------------------------", "Display Dictionary",
              [](const CTzItem& item) {
                  return Fmt("%2x %7d %-42s", unsigned(item.m_cFlag), int(item.m_nValue), item.m_strKey.c_str());
              });
    WriteLine(header);
    WriteLine("");
    WriteLine(Fmt("VAS261 %d total Words.", int(list->GetCount())));
    UpdateLabViews();
}

void CTzLabV::OnLocatePointer() {
    CTzApp* app = TzGetApp();
    CTzUser* user = app ? app->GetUser() : nullptr;
    if (!user) return;
    const KeyedDisplay d{"TzPList", "VAS239 There is no Pointer List active.", "VAS239 Pointer List is empty.",
                         "Pointer List"};
    CTzEList* list = FetchList(d, d.component);
    std::string text;
    if (!list || !AskListStart(text)) return;
    CTzSDoc doc;
    doc.SetMode8(false);
    if (!doc.GetCNodePointer()) return;
    m_strNodeName = "*";
    CWaitCursor wait;
    BeginReport();
    m_strPrintTitle = "Locate Pointer Report";
    const char* const header =
        "F  FID  Node Name has Pointer in                   FileName     PtrFile      PtrLink";
    CTzLabPagedListing listing(*this, {header},
                               "-- ---- ------------------------------------------ ------------ ------------ -------");
    tz::lab::SetUserPaging(listing, *user, "Display LL1", CTzLabPagedListing::LimitForm::kAfterAdding);
    listing.Begin();
    const std::string wanted = tz::Lowered(text);
    CTzF* files = app->GetFileTable();
    CTzEList::Position pos;
    list->GetHeadPosition(pos);
    for (const CTzItem* item = list->GetNext(pos); item; item = pos ? list->GetNext(pos) : nullptr) {
        if (tz::Lowered(item->m_strKey).find(wanted) == std::string::npos) continue;
        std::string file, ptrFile, ptrLink;
        if (files) files->GetFileName(static_cast<uint16_t>(item->m_nValue), file);
        if (!file.empty() && doc.ChangeFile(file, item->m_strKey) && doc.LocateNode(item->m_strKey) != 0) {
            uint8_t kind = 0;
            if (CTzNode* node = doc.GetCurrentNode()) node->GetPointer(ptrFile, ptrLink, kind);
        }
        if (!listing.Add(Fmt("%2x %4d %-42s %-12s %-12s %s", unsigned(item->m_cFlag), int(item->m_nValue & 0xFFFF),
                             item->m_strKey.c_str(), file.c_str(), ptrFile.c_str(), ptrLink.c_str())))
            break;
    }
    WriteLine(header);
    WriteLine("");
    WriteLine(Fmt("VAS239 %d total Nodes.", int(list->GetCount())));
    UpdateLabViews();
}

void CTzLabV::OnDisplayEventCounts() {
    CTzApp* app = TzGetApp();
    CTzLog* log = app ? app->GetLog() : nullptr;
    if (!log) return;
    BeginReport();
    m_strPrintTitle = "Display Log Event Counts";
    const char* const header = "EID   Count";
    const char* const dashes = "---   --------";
    WriteLine(header);
    WriteLine(dashes);
    std::string counts;
    log->GetLevelCounts(counts);
    for (size_t at = 0; at < counts.size();) {
        size_t end = counts.find("\r\n", at);
        if (end == std::string::npos) end = counts.size();
        if (end > at) WriteLine(counts.substr(at, end - at));
        at = end + 2;
    }
    WriteLine(dashes);
    WriteLine(header);
    WriteLine("");
    std::string totals;
    log->GetStatus(totals);
    WriteLine(totals);
    WriteLine("");
    WriteLine("Log Event Counts displayed at " + tz::lab::DateTimeText());
    m_strNodeName = "*";
    UpdateLabViews();
}

void CTzLabV::OnDisplayProjects() {
    CTzApp* app = TzGetApp();
    if (!app) return;
    struct Table {
        const char* file;
        const char* kind;
        const char* failure;
        std::vector<std::string> rows;
    } tables[] = {
        {"Prj\\Proj.tbl", "Proj", "VAS269 Unable to Load Proj Table.", {}},
        {"Prj\\Task.tbl", "Task", "VAS269 Unable to Load Task Table.", {}},
        {"Prj\\Aptd.tbl", "Aptd", "VAS269 Unable to Load Recent Table.", {}},
    };
    const std::string folder = app->GetAppFolder();
    for (Table& t : tables) {
        std::string text;
        if (ReadTable(folder + t.file, text))
            t.rows = ProjectRows(text, t.kind);
        else
            TzMessageBox(t.failure, MB_OK | MB_ICONINFORMATION);
    }
    BeginReport();
    const char* const dashes = "--   ------------------------------------------ ";
    struct Section {
        const char* header;
        const char* dashes;
        const Table& table;
    } const sections[] = {
        {"PP   Description", dashes, tables[0]},
        {"TT   Description", dashes, tables[1]},
        {"PP TT Description", "-- -- ------------------------------------------ ", tables[2]},
    };
    std::vector<std::string>& lines = m_screen.ReportList();
    for (int i = 0; i < 3; ++i) {
        const Section& s = sections[i];
        lines = s.table.rows;
        if (i == 2) SortLines(3, 2);
        SortLines(0, 2);
        WriteLine(s.header);
        WriteLine(s.dashes);
        for (const std::string& row : lines) WriteLine(row);
        WriteLine(s.dashes);
        WriteLine(s.header);
        if (i < 2) WriteLine("");
    }
    lines.clear();
    m_strNodeName = "*";
    UpdateLabViews();
    CTzSDoc workArea;
    workArea.WriteToWorkArea("Display Projects", ScreenText(), "WorkArea.htx");
}
