// The lab view's analysis and map reports: Analyze Group, Subject, Public,
// Shared and Private write one contents row per topic file with a total line;
// Map Group and Map Subject one link-map row per file; Map TzB a block of the
// topics each file points to, ordered by group, then subject; Analyze
// Dictionary a statistic of the word list. Analyze Topic and Analyze TzB hand
// the work to the contents report and to the structure plug-in.
//
// A scan selects its files in one pass over the file table; the places of
// directories (subject, group, subject entry) and the directories of file
// names are looked up once per command, and each selected topic is read once.
#include <strings.h>

#include <QApplication>

#include <string>
#include <unordered_map>
#include <vector>

#include "TzLabV.h"
#include "TzTopicOps.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/platform/Text.h"

// What one scan does, shared by the three scan operations.
struct CTzLabScanRun {
    enum class Kind { Group, Subject, ShareLevel };
    Kind kind = Kind::Subject;
    std::string command;
    std::string header;
    std::string rule;
    CTzStatPak* stats = nullptr;
    int8_t level = 0;
};

namespace {

const char* const kAnalyzeHeader =
    "File Name    TextLen #Nodes  #Links  #Pts    Missing non Grp non Sub Bad Ptr TopicIQ";
const char* const kAnalyzeRule =
    "------------ ------- ------- ------- ------- ------- ------- ------- ------- -------";
const char* const kLevelHeader = "File Name    TextLen #Nodes  #Links  #Pts    Missing non Grp non Sub Bad Ptr";
const char* const kLevelRule = "------------ ------- ------- ------- ------- ------- ------- ------- -------";
const char* const kMapGroupHeader = "File Name    #Nodes  #Pts    Depth   Width   Text    Extern   Multi   Missing";
const char* const kMapGroupRule = "------------ ------- ------- ------- ------- ------- -------  ------- -------";
const char* const kMapSubjectHeader = "File Name    #Nodes  #Pts    Depth   Width   Text    Extern  Multi   Missing";
const char* const kMapSubjectRule = "------------ ------- ------- ------- ------- ------- ------- ------- -------";
const char* const kMapTzBHeader = "Group    Subject  File         SL  SL  File         Subject  Group   ";
const char* const kMapTzBRule = "-------- -------- ------------ --- --- ------------ -------- --------";
const char* const kDictHeader = "R TextLen Count   Word ";
const char* const kDictRule = "- ------- ------- ---------------------------- ";
const char* const kStatKeys[8] = {"TextLen", "#Nodes", "#Links", "#Pts", "Missing", "non Grp", "non Sub", "Bad Ptr"};

// Where the topics of one directory belong.
struct DirPlace {
    std::string subject;
    std::string group;
    const CTzSLE* entry = nullptr;  // the subject's entry, null for an unknown subject
};

// The places of directories and the directories of file names, each looked
// up once for the command that owns the index.
class PlaceIndex {
public:
    PlaceIndex(CTzD* paths, CTzF* files) : m_paths(paths), m_files(files) {}

    const DirPlace& OfDir(uint16_t dir) {
        auto it = m_places.find(dir);
        if (it != m_places.end()) return it->second;
        DirPlace place;
        if (m_paths) {
            m_paths->GetDirParts(dir, place.subject, place.group);
            if (!place.subject.empty()) place.entry = m_paths->FindSubject(place.subject);
        }
        return m_places.emplace(dir, std::move(place)).first->second;
    }
    // The directory of a file of the file table (0 when it is not listed).
    uint16_t DirOf(const std::string& name) {
        auto it = m_dirs.find(tz::Lowered(name));
        if (it != m_dirs.end()) return it->second;
        const uint16_t dir = m_files ? m_files->GetDirId(name) : 0;
        m_dirs.emplace(tz::Lowered(name), dir);
        return dir;
    }
    const DirPlace& OfFile(const std::string& name) { return OfDir(DirOf(name)); }

private:
    CTzD* m_paths;
    CTzF* m_files;
    std::unordered_map<uint16_t, DirPlace> m_places;
    std::unordered_map<std::string, uint16_t> m_dirs;
};

std::string LevelText(const DirPlace& place) {
    return place.entry ? std::to_string(static_cast<int>(place.entry->m_nShareLevel)) : std::string("   ");
}

using ScanKind = CTzLabScanRun::Kind;

const char* Prefix(ScanKind kind) {
    switch (kind) {
    case ScanKind::Group: return "VAS230";
    case ScanKind::Subject: return "VAS231";
    case ScanKind::ShareLevel: return "VAS234";
    }
    return "";
}

const char* LevelName(const std::string& command) {
    if (command == "Analyze Shared") return "Shared";
    if (command == "Analyze Private") return "Private";
    return "Public";
}

std::string Now() {
    std::string text;
    if (CTzApp* app = TzGetApp()) app->GetDateTimeText(text);
    return text;
}

}  // namespace

namespace {

// The scan steps of the three scan operations (see TzLabV.h).
class FileScan {
public:
    FileScan(CTzLabV& view, CTzSDoc& doc, const CTzLabScanRun& run, PlaceIndex& places)
        : m_view(view), m_doc(doc), m_run(run), m_places(places) {}

    // Asks, then reports; false when the user cancelled.
    bool Confirm(const std::string& group, const std::string& subject) {
        std::string text;
        switch (m_run.kind) {
        case ScanKind::Group:
            text = TzFormat("VAS230 Starting to read all files in Group %s: ENTER to Continue", group.c_str());
            break;
        case ScanKind::Subject:
            text = TzFormat("VAS231 Starting to read all files in Subject %s: ENTER to Continue", subject.c_str());
            break;
        case ScanKind::ShareLevel:
            text = TzFormat("VAS234 Starting to read all %s files: ENTER to Continue", LevelName(m_run.command));
            break;
        }
        return TzMessageBox(text, MB_OKCANCEL, m_run.command) == IDOK;
    }

    std::string Title(const std::string& group, const std::string& subject) const {
        const std::string now = Now();
        const std::string& c = m_run.command;
        if (c == "Analyze Group") return TzFormat("VAS230 Analyze Files for Group %s at %s", group.c_str(), now.c_str());
        if (c == "Map Group") return TzFormat("VAS231 Map Files for Group %s at %s", group.c_str(), now.c_str());
        if (c == "Analyze Subject")
            return TzFormat("VAS230 Analyze Files for Subject %s at %s", subject.c_str(), now.c_str());
        if (c == "Map Subject") return TzFormat("VAS231 Map Files for Subject %s at %s", subject.c_str(), now.c_str());
        if (c == "Map TzB")
            return TzFormat("VAS231 Map TzB Pointers for Subject %s at %s", subject.c_str(), now.c_str());
        return TzFormat("VAS234 Scan Files for all %s Topics at %s", LevelName(c), now.c_str());
    }

    // The names the scan selects, in table order, and the table's size.
    std::vector<std::string> Select(CTzF& files, uint16_t startDir, const std::string& startGroup, int& total) {
        std::vector<std::string> names;
        total = 0;
        CTzF::Position pos = files.GetPositionAt(0);
        while (const CTzFLE* entry = pos ? files.GetNext(pos) : nullptr) {
            ++total;
            bool selected = false;
            switch (m_run.kind) {
            case ScanKind::Group: selected = tz::EqualNoCase(m_places.OfDir(entry->m_nDID).group, startGroup); break;
            case ScanKind::Subject: selected = entry->m_nDID == startDir; break;
            case ScanKind::ShareLevel: {
                const DirPlace& place = m_places.OfDir(entry->m_nDID);
                selected = place.entry && place.entry->m_nShareLevel == m_run.level;
                break;
            }
            }
            if (selected) names.push_back(entry->m_strName);
        }
        return names;
    }

    // Switches to the file's first node and does the command's work; false
    // (with the not-located line) when the file or its first node is missing.
    bool ReadFile(const std::string& name) {
        const std::string first;
        const std::string* node = nullptr;
        if (m_doc.ChangeFile(name, std::string()) && m_doc.FindNode(&first) != 0) node = m_doc.GetNodeName();
        if (!node || node->empty()) {
            m_view.WriteLine(TzFormat("%s File %-12s was not located.", Prefix(m_run.kind), name.c_str()));
            return false;
        }
        const std::string& c = m_run.command;
        if (c == "Map Group" || c == "Map Subject")
            m_view.MapNodeLinks(true, false);
        else if (c == "Map TzB")
            m_view.MapTopicPointers();
        else
            m_view.DisplayTopicContents(true, false, m_run.stats);
        return true;
    }

    void WriteTotal(int read) {
        CTzStatPak& s = *m_run.stats;
        int v[8];
        for (int i = 0; i < 8; ++i) v[i] = static_cast<int>(s.GetCount(kStatKeys[i]));
        // A run that read nothing shows 0: no average is taken.
        const double iq = read > 0 ? tz::topicops::TopicIQ(v[1] / read, v[3] / read) : 0.0;
        m_view.WriteLine(TzFormat("%-12s %7d %7d %7d %7d %7d %7d %7d %7d %7.1f", "Total", v[0], v[1], v[2], v[3], v[4],
                                  v[5], v[6], v[7], iq));
        m_view.WriteLine("");
    }

    void WriteCount(int read, int total) {
        const char* verb = m_run.kind == ScanKind::Subject ? "analyzed" : "scanned";
        m_view.WriteLine(
            TzFormat("%s %d Files %s of %d total Files in table.", Prefix(m_run.kind), read, verb, total));
    }

private:
    CTzLabV& m_view;
    CTzSDoc& m_doc;
    const CTzLabScanRun& m_run;
    PlaceIndex& m_places;
};

}  // namespace

void CTzLabV::RunFileScan(const CTzLabScanRun& run) {
    CTzSDoc* doc = DocAtNamedNode();
    if (!doc) return;
    const std::string* current = doc->GetNodeName();
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (!files) return;
    const std::string startFile = doc->GetFileName();
    const std::string startNode = *current;
    PlaceIndex places(app->GetPathTable(), files);
    const uint16_t startDir = places.DirOf(startFile);
    const DirPlace start = places.OfDir(startDir);
    FileScan scan(*this, *doc, run, places);
    if (!scan.Confirm(start.group, start.subject)) return;

    m_strNodeName = "*";
    BeginReport();
    WriteLine(scan.Title(start.group, start.subject));
    if (TestLabOption(LABOPT_EXCEPTIONS)) WriteLine(std::string(Prefix(run.kind)) + " Exceptions ONLY Reported");
    WriteLine("");
    WriteLine(run.header);
    WriteLine(run.rule);
    int total = 0;
    int read = 0;
    {
        CWaitCursor wait;
        // The names first: switching files must not walk the table it reads.
        for (const std::string& name : scan.Select(*files, startDir, start.group, total)) {
            m_strCurFile = name;
            if (scan.ReadFile(name)) ++read;
        }
        if (run.command != "Map TzB") WriteLine(run.rule);
        if (run.stats) scan.WriteTotal(read);
        scan.WriteCount(read, total);
        doc->ChangeFile(startFile, std::string());
        if (doc->LocateNode(startNode) == 0) doc->FindNode(&startNode);
    }
    m_strNodeName = "*";
    UpdateLabViews();
}

void CTzLabV::ScanGroupFiles(const std::string& command, const std::string& header, const std::string& rule,
                             CTzStatPak* stats) {
    RunFileScan({ScanKind::Group, command, header, rule, stats, 0});
}

void CTzLabV::ScanSubjectFiles(const std::string& command, const std::string& header, const std::string& rule,
                               CTzStatPak* stats) {
    RunFileScan({ScanKind::Subject, command, header, rule, stats, 0});
}

void CTzLabV::ScanShareLevelFiles(const std::string& command, const std::string& header, const std::string& rule,
                                  int8_t level) {
    RunFileScan({ScanKind::ShareLevel, command, header, rule, nullptr, level});
}

void CTzLabV::MapTopicPointers() {
    CTzSDoc* doc = GetSDoc();
    CTzApp* app = TzGetApp();
    if (!doc || !app) return;
    PlaceIndex places(app->GetPathTable(), app->GetFileTable());
    const std::string file = doc->GetFileName();
    const DirPlace& own = places.OfFile(file);
    const std::string left = TzFormat("%-8s %-8s %-12s %3s ", own.group.c_str(), own.subject.c_str(), file.c_str(),
                                      LevelText(own).c_str());
    // The distinct target files of the file pointers, in key order.
    CTzEList targets;
    TzLinePos position = 0;
    while (const std::string* name = doc->GetNextStatement(position, tz::TZPTR_FILE)) {
        if (name->empty()) break;
        const CTzNode* node = doc->GetCurrentNode();
        const std::string& target = node ? node->GetPointerFile() : std::string();
        if (!target.empty() && !targets.Lookup(target)) targets.AddKey(target, 'P');
    }
    CTzSort lines;
    CTzEList::Position pos;
    for (CTzItem* item = targets.GetNext(pos); item; item = pos ? targets.GetNext(pos) : nullptr) {
        const DirPlace& to = places.OfFile(item->m_strKey);
        lines.m_List.push_back(TzFormat("%3s %-12s %-8s %-8s", LevelText(to).c_str(), item->m_strKey.c_str(),
                                        to.subject.c_str(), to.group.c_str()));
    }
    // Subject first, then a stable sort by group: by group, then subject.
    lines.Sort(17, 8);
    lines.Sort(26, 8);
    for (size_t i = 0; i < lines.m_List.size(); ++i)
        WriteLine((i == 0 ? left : std::string(35, ' ')) + lines.m_List[i]);
    if (!lines.m_List.empty()) WriteLine(kMapTzBRule);
}

// ---------------------------------------------------------------- handlers

void CTzLabV::OnAnalyzeTopic() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    doc->SetMode8(false);
    BeginReport();
    DisplayTopicContents(false, true, nullptr);
    UpdateLabViews();
    doc->SetMode8(true);
}

void CTzLabV::OnAnalyzeTzB() { CallPlugin("TzBDLL11", "AnalyzeTopics", 0x1484); }

void CTzLabV::RunScanCommand(const std::function<void()>& scan) {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    doc->SetMode8(false);
    scan();
    doc->SetMode8(true);
}

namespace {

// The counter list of Analyze Group and Analyze Subject.
void InitStats(CTzStatPak& stats) {
    for (const char* key : kStatKeys) stats.AddKey(key);
}

}  // namespace

void CTzLabV::OnAnalyzeGroup() {
    RunScanCommand([this] {
        CTzStatPak stats;
        InitStats(stats);
        ScanGroupFiles("Analyze Group", kAnalyzeHeader, kAnalyzeRule, &stats);
    });
}

void CTzLabV::OnAnalyzeSubject() {
    RunScanCommand([this] {
        CTzStatPak stats;
        InitStats(stats);
        ScanSubjectFiles("Analyze Subject", kAnalyzeHeader, kAnalyzeRule, &stats);
    });
}

void CTzLabV::RunShareLevel(const char* command, int8_t level) {
    if (CTzApp* app = TzGetApp())
        SetLabOptions(~LABOPT_INTERNAL, static_cast<uint32_t>(app->GetProfileInt("Options", "LabOpt", 0)) &
                                            ~LABOPT_INTERNAL);
    RunScanCommand([&] { ScanShareLevelFiles(command, kLevelHeader, kLevelRule, level); });
}

void CTzLabV::OnAnalyzePublic() { RunShareLevel("Analyze Public", 127); }
void CTzLabV::OnAnalyzeShared() { RunShareLevel("Analyze Shared", 2); }
void CTzLabV::OnAnalyzePrivate() { RunShareLevel("Analyze Private", 1); }

void CTzLabV::OnMapGroup() {
    RunScanCommand([this] { ScanGroupFiles("Map Group", kMapGroupHeader, kMapGroupRule, nullptr); });
}

void CTzLabV::OnMapSubject() {
    RunScanCommand([this] { ScanSubjectFiles("Map Subject", kMapSubjectHeader, kMapSubjectRule, nullptr); });
}

void CTzLabV::OnMapTzB() {
    RunScanCommand([this] { ScanSubjectFiles("Map TzB", kMapTzBHeader, kMapTzBRule, nullptr); });
}

void CTzLabV::OnAnalyzeDictionary() {
    CTzApp* app = TzGetApp();
    CTzUser* user = app ? app->GetUser() : nullptr;
    auto* words = app ? dynamic_cast<CTzEList*>(app->GetComponent("TzWords")) : nullptr;
    if (!user || !words) return;
    const int limit = user->GetLineLimit();
    BeginReport();
    WriteLine("VAS262 Analyze Dictionary");
    WriteLine("");
    WriteLine(kDictHeader);
    WriteLine(kDictRule);
    {
        CWaitCursor wait;
        int lines = 0;
        int shortWords = 0;
        int rareWords = 0;
        auto detail = [&](char kind, const CTzItem& item) {
            if (lines >= limit) return;
            ++lines;
            WriteLine(TzFormat("%c %7d %7d %s", kind, static_cast<int>(item.m_strKey.size()),
                               static_cast<int>(item.m_nValue), item.m_strKey.c_str()));
        };
        CTzEList::Position pos;
        for (CTzItem* item = words->GetNext(pos); item; item = pos ? words->GetNext(pos) : nullptr) {
            if (item->m_strKey.size() < 3) {
                ++shortWords;
                detail('L', *item);
            }
            if (item->m_nValue <= 5) {
                ++rareWords;
                detail('C', *item);
            }
        }
        WriteLine(kDictRule);
        WriteLine(kDictHeader);
        WriteLine("");
        WriteLine(TzFormat("Number of words with length < %d: = %d", 3, shortWords));
        WriteLine(TzFormat("Number of words used %d or less: = %d", 5, rareWords));
    }
    UpdateLabViews();
}
