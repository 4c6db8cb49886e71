// The table build through the real plug-in on copies of the mini knowledge
// base: golden tables, the link-option matrix, the sweeps of a literal
// implementation, and a build that is cancelled or fails leaving the loaded
// tables and their files as they were; and the sample knowledge base's
// shipped tables, rebuilt by the table build.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <utility>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbTables.h"
#include "TzKbTestApp.h"
#include "TzMiniKb.h"
#include "TzNullFrame.h"
#include "TzTaskTestApp.h"
#include "TzTaskWindow.h"
#include "TzTestFolder.h"
#include "TzWorker.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/File.h"
#include "tz/platform/PathMap.h"
#ifdef TZ_TABLES_QT
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include "TzQtTestApp.h"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* kDll = "TzBDLL03";

// The program's side of a table build: the loaded tables, the first page,
// the loader, the task manager and the commands posted to the application.
class BuildApp : public TzTaskServices<CTzKbUserApp> {
public:
    ~BuildApp() override { StopTasks(); }
    int CallDll(const std::string& plugin, const std::string& name, void* arg) override {
        std::lock_guard lock(m_callsMutex);
        m_calls.push_back(plugin + "!" + name);
        return m_dlls->CallDll(plugin, name, arg);
    }
    std::string GetFirstPagePath() override { return m_firstPage; }
    std::string GetDateText() override { return "12/15/26"; }
    void GetDateTimeText(std::string& text) override { text = "12/15/26 06:00"; }
    bool PostAppCommand(unsigned command, intptr_t arg) override {
        std::lock_guard lock(m_callsMutex);
        m_posted.push_back({command, arg});
        return true;
    }
    bool TestSystemState(uint32_t bits) override { return (m_systemState & bits) != 0; }
    void LogMsg(std::string text, int level) override {
        std::function<void(const std::string&)> onLog;
        {
            std::lock_guard lock(m_onLogMutex);
            onLog = m_onLog;
        }
        if (onLog) onLog(text);
        TzTaskServices<CTzKbUserApp>::LogMsg(std::move(text), level);
    }
    // Runs at every line logged, on the thread that logs it.
    void OnLog(std::function<void(const std::string&)> onLog) {
        std::lock_guard lock(m_onLogMutex);
        m_onLog = std::move(onLog);
    }
    // The build asks for the pointer list after its file and link builds:
    // m_onPointerList runs there once (on the build's thread).
    CObject* GetComponent(const std::string& name) override {
        if (m_onPointerList && strcasecmp(name.c_str(), "TzPList") == 0) std::exchange(m_onPointerList, nullptr)();
        return CTzKbUserApp::GetComponent(name);
    }

    // The real administration object once m_admin is set, else none.
    void* GetSysAdmin() override {
        void* admin = nullptr;
        return m_admin && m_dlls->CallDll("TzBDLL02", "GetSysAdmin", &admin) >= 1 ? admin : nullptr;
    }

    std::vector<std::pair<unsigned, intptr_t>> Posted() {
        std::lock_guard lock(m_callsMutex);
        return m_posted;
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(m_callsMutex);
        return m_calls;
    }

    uint32_t m_systemState = 0;
    bool m_admin = false;
    std::function<void()> m_onPointerList;
    std::mutex m_onLogMutex;
    std::function<void(const std::string&)> m_onLog;
    std::string m_firstPage = TzMiniKb::FirstPage();
    std::mutex m_callsMutex;
    std::vector<std::pair<unsigned, intptr_t>> m_posted;
    std::vector<std::string> m_calls;
};

class TableBuild : public ::testing::Test {
protected:
    void SetUp() override {
        kb.emplace(TzTestFolder("tblbuild"));
        app = std::make_unique<BuildApp>();
        ASSERT_EQ(app->LoadTables(), 1);
        app->MakeLinkTable();
        app->MakePointerList();
        app->m_options = TZOPT_LAB;
        app->m_ann.SetNDocOpt(0xFFFFFFFF, 0x1000000 | 0x2000000);
        TzWorkerBlock* blocks[2] = {};
        ASSERT_EQ(app->CallDll(kDll, "TablesBlocks", blocks), 1);
        tables = blocks[0];
    }
    void TearDown() override {
        app.reset();
        kb.reset();
    }

    // Runs the bare worker (no dialog, no question) and waits for its end.
    void BuildBare() {
        ASSERT_EQ(app->CallDll(kDll, "BuildKBTables", nullptr), 3);
        tables->WaitWhile(TZ_WORKER_RUNNING);
    }
    std::vector<std::string> FileRows() {
        std::vector<std::string> rows;
        CTzF& files = *app->m_fileTable;
        for (int i = 0; i < files.GetCount(); ++i) {
            const CTzFLE* e = files.GetFileAt(i);
            rows.push_back(std::to_string(e->m_nFID) + " " + e->m_cFlag + " " + std::to_string(e->m_nDID) + " " +
                           e->m_strName);
        }
        return rows;
    }
    std::vector<std::string> LinkRows() {
        std::vector<std::string> rows;
        CTzL::Position pos;
        app->m_linkTable->GetPositionAt(0, pos);
        while (const CTzLLE* e = app->m_linkTable->GetNext(pos))
            rows.push_back(std::to_string(e->m_nLID) + " " + e->m_cFlag + " " + std::to_string(e->m_nFID) + " " +
                           e->m_strName);
        return rows;
    }
    std::vector<std::string> PointerRows() {
        std::vector<std::string> rows;
        CTzPList& list = *app->m_plist;
        CTzEList::Position pos{};
        for (size_t i = 0; i < list.GetCount(); ++i) {
            const CTzItem* item = list.GetNext(pos);
            rows.push_back(item->m_strKey + " " + std::to_string(item->m_nValue) + " " + std::to_string(int(item->m_cFlag)));
        }
        return rows;
    }
    std::map<std::string, std::string> TableFiles() {
        std::map<std::string, std::string> bytes;
        for (const char* name : {"TzF.FL1", "TzL.LL1", "TzB.PL1"})
            bytes[name] = fs::exists(kb->Kb(name)) ? kb->Read(name) : "<none>";
        return bytes;
    }

    TzProcessStateGuard processState;
    std::optional<TzMiniKb> kb;
    std::unique_ptr<BuildApp> app;
    TzWorkerBlock* tables = nullptr;
};

TEST_F(TableBuild, BareBuildGivesTheGoldenTablesAndTellsTheApplicationAfterSaving) {
    ASSERT_TRUE(app->m_state->SetFlags(0, TZB_TABLES_CHANGED));
    BuildBare();
    // Stored by the build: nothing is left to save at the program's end.
    EXPECT_FALSE(app->m_state->TestFlags(TZB_TABLES_CHANGED));
    // Ids in the order names were added; the back-sorted Aardvark.htx last,
    // the missing topic '2', the second Shared.htx (another subject) not
    // listed; folder, drive, index and remote targets never listed.
    EXPECT_EQ(FileRows(), (std::vector<std::string>{
                              "10 3 1 Aardvark.htx", "2 3 1 Alpha.htx", "8 3 1 Beta.htx", "1 3 1 KB1.top", "7 2 0 Missing.htx", "3 3 2 Notes.htx", "6 3 2 NotesDir.htx", "9 3 2 Shared.htx", "4 3 3 Tests.htx", "5 3 1 WorkArea.htx",
                          }));
    // Both link options on: nodes '2', pointers '8'; "TOC", the unended
    // node and nodes without text are not entered.
    EXPECT_EQ(LinkRows(), (std::vector<std::string>{
                              "19 8 8 Aardvark",
                              "1 2 10 Aardvark",
                              "21 8 1 Alpha",
                              "3 2 2 Alpha",
                              "12 8 2 Beta",
                              "13 2 8 Chain 1",
                              "14 2 8 Chain 2",
                              "15 2 8 Chain 3",
                              "16 2 8 Cycle A",
                              "17 2 8 Cycle B",
                              "6 2 2 Diary",
                              "34 8 1 Editor",
                              "27 8 1 Folder",
                              "5 2 2 Inner",
                              "7 8 2 Inner Alias",
                              "20 2 1 KB1",
                              "10 8 2 Kept",
                              "9 8 2 Meeting 12/31/99",
                              "26 8 1 Missing Topic",
                              "30 8 1 Node Index",
                              "25 8 1 Note Topics",
                              "22 8 1 Notes",
                              "36 2 3 Notes",
                              "38 2 6 NOTESDIR",
                              "32 8 1 Orders",
                              "28 8 1 Other Drive",
                              "4 2 2 Outer",
                              "35 8 1 Picture",
                              "31 8 1 Remote",
                              "18 2 8 Self",
                              "8 8 2 Serial",
                              "37 8 3 Shared",
                              "41 8 4 Shared",
                              "39 2 9 Shared",
                              "11 8 2 Special",
                              "2 2 2 Start",
                              "40 2 4 Start",
                              "29 8 1 Subject Index",
                              "23 8 1 Tests",
                              "33 8 1 Web",
                              "24 8 1 Work Area",
                              "42 2 5 Work Area"
                          }));
    EXPECT_EQ(PointerRows(), (std::vector<std::string>{
                                 "Aardvark 8 1", "Chain 1 2 1", "Folder 1 1", "Inner 2 1", "Inner Alias 2 1", "Missing Topic 1 1", "Node Index 1 1", "Notes 1 1", "NOTESDIR 1 1", "Other Drive 1 1", "Shared 3 1", "Shared 4 1", "Special 2 1", "Start 1 1", "Start 2 1", "Subject Index 1 1", "Work Area 1 1",
                             }));
    EXPECT_TRUE(app->Logged("LJS122 Table Build is complete."));
    EXPECT_TRUE(app->Logged("KCX119 Exception processing FLE for 'Missing.htx'."));
    ASSERT_EQ(app->Posted().size(), 1u);
    EXPECT_EQ(app->Posted()[0], (std::pair<unsigned, intptr_t>{APP_CMD_TABLES_BUILT, 2}));
    EXPECT_TRUE(fs::exists(kb->Kb("TzF.FL1")));
    EXPECT_TRUE(fs::exists(kb->Kb("TzL.LL1")));
    EXPECT_TRUE(fs::exists(kb->Kb("TzB.PL1")));
}

// A rewrite that died leaves its topic half-written and the old bytes in a
// journal beside it: the build reads the topic as it was before, like any
// other read, and the topic is put back.
TEST_F(TableBuild, ATopicLeftHalfRewrittenIsReadAsItWasBefore) {
    BuildBare();
    const std::vector<std::string> files = FileRows(), links = LinkRows(), pointers = PointerRows();
    const fs::path topic = kb->Kb("Home/HTX/Home/Alpha.htx");
    const std::string before = kb->Read("Home/HTX/Home/Alpha.htx");
    const std::string journal = tz::RewriteJournalPath(topic.string());
    std::ofstream(journal, std::ios::binary) << before;
    std::ofstream(topic, std::ios::binary) << before.substr(0, before.size() / 3);
    BuildBare();
    EXPECT_EQ(FileRows(), files);
    EXPECT_EQ(LinkRows(), links);
    EXPECT_EQ(PointerRows(), pointers);
    EXPECT_EQ(kb->Read("Home/HTX/Home/Alpha.htx"), before);
    EXPECT_FALSE(fs::exists(journal));
}

// File ids are 16 bits: a first page that points at more topics than there
// are ids stops the build with a coded message before any id is given twice,
// and the tables built before stay, loaded and saved.
TEST_F(TableBuild, FileIdsRunningOutStopTheBuildAndLeaveTheTables) {
    BuildBare();
    const auto files = FileRows();
    const auto links = LinkRows();
    const auto pointers = PointerRows();
    const auto bytes = TableFiles();
    app->ClearLines();
    std::string root = kb->Read("Home/HTX/Home/KB1.top");
    root.reserve(root.size() + 70000 * 48);
    for (int n = 0; n < 65540; ++n) {
        const std::string name = "M" + std::to_string(n);
        root += ";start(" + name + ")\r\n;file() " + name + ".htx\r\n;end(" + name + ")\r\n";
    }
    root += ";start(Last)\r\n;file() Alpha.htx Start\r\n;end(Last)\r\n";
    kb->Write("Home/HTX/Home/KB1.top", root);
    BuildBare();
    EXPECT_TRUE(app->Logged("LJE122 Table Build stopped: more than 65535 topic files, the file ids ran out."));
    EXPECT_FALSE(app->Logged("LJS122 Table Build is complete."));
    EXPECT_EQ(FileRows(), files);
    EXPECT_EQ(LinkRows(), links);
    EXPECT_EQ(PointerRows(), pointers);
    EXPECT_EQ(TableFiles(), bytes);
}

// The sweeps as written: walk the name-ordered table from its first entry,
// read every entry flagged '1' and add its local file-pointer targets, and
// sweep again until a sweep reads nothing.
std::vector<std::string> LiteralSweeps(CTzD& paths, const std::string& root) {
    CTzF table;
    CTzFLE first;
    first.m_strName = root;
    first.m_cFlag = '1';
    table.AddFile(first);
    for (bool opened = true; opened;) {
        opened = false;
        CTzF::Position pos = table.GetPositionAt(0);
        for (CTzFLE* entry = table.GetNext(pos); entry; entry = pos ? table.GetNext(pos) : nullptr) {
            if (entry->m_cFlag != '1') continue;
            const std::string* dir = paths.ProbeDirectories(entry->m_strName);
            CTzSDoc doc;
            if (!dir || !doc.OnOpenDocument(*dir + entry->m_strName)) {
                entry->m_cFlag = '2';
                continue;
            }
            opened = true;
            TzLinePos at = 0;
            do {
                int kind = 0;
                const std::string* name = doc.ScanStatements(at, kind, tz::TZPTR_FILE);
                if (!name || kind == 0) break;
                const CTzNode* node = doc.GetCNode();
                if (kind != tz::TZPTR_FILE || !node || !node->GetRemoteSystem().empty()) continue;
                CTzFLE target;
                target.m_strName = node->GetPointerFile();
                target.m_cFlag = '1';
                table.AddFile(target);
            } while (at != 0);
            entry->m_cFlag = '3';
            entry->m_nDID = static_cast<uint16_t>(paths.FindDirIndex(doc.GetDirectory()));
        }
    }
    std::vector<std::string> rows;
    for (int i = 0; i < table.GetCount(); ++i) {
        const CTzFLE* e = table.GetFileAt(i);
        rows.push_back(std::to_string(e->m_nFID) + " " + e->m_cFlag + " " + std::to_string(e->m_nDID) + " " +
                       e->m_strName);
    }
    table.SetModified(false);  // never saved
    return rows;
}

// A generated subject of 200 topics (or as many as asked) whose pointers
// reach each other out of name order, with a first page of its own.
void WriteGeneratedBase(TzKbBuilder& kb, int topics = 200) {
    kb.WritePathTable({"C:\\KB1\\Home\\HTX\\Home\\", "C:\\KB1\\Gen\\HTX\\Gen\\"});
    auto topic = [](int n) {
        char name[16];
        std::snprintf(name, sizeof name, "T%03d.htx", n);
        return std::string(name);
    };
    auto pointerNode = [](const std::string& node, const std::string& target) {
        return ";start(" + node + ")\r\n;file() " + target + "\r\n;end(" + node + ")\r\n";
    };
    std::string start = ";start(Gen)\r\nGenerated.\r\n;end(Gen)\r\n" + pointerNode("P1", topic(150)) +
                        pointerNode("P2", topic(10)) + pointerNode("P3", "Gone.htx");
    kb.Write("Gen/HTX/Gen/Start.top", start);
    for (int n = 0; n < topics; ++n) {
        std::string text = ";start(N" + std::to_string(n) + ")\r\nText.\r\n;end(N" + std::to_string(n) + ")\r\n";
        text += pointerNode("A", topic((n * 7 + 3) % topics));
        text += pointerNode("B", topic((n * 13 + 5) % topics));
        if (n % 17 == 0) text += pointerNode("C", topic(topics - 1 - n));
        kb.Write("Gen/HTX/Gen/" + topic(n), text);
    }
}

TEST_F(TableBuild, FileTableEqualsTheLiteralSweeps) {
    BuildBare();
    EXPECT_EQ(FileRows(), LiteralSweeps(*app->m_pathTable, "KB1.top")) << "mini knowledge base";

    WriteGeneratedBase(*kb);
    app->m_firstPage = "C:\\KB1\\Gen\\HTX\\Gen\\Start.top";
    BuildBare();
    ASSERT_TRUE(app->Logged("LJS122 Table Build is complete."));
    const std::vector<std::string> built = FileRows();
    EXPECT_GT(built.size(), 150u);
    EXPECT_EQ(built, LiteralSweeps(*app->m_pathTable, "Start.top")) << "generated base";
}

// Names equal once trimmed and without regard to case go in once a topic,
// the first entered staying, whatever the link options leave out; an empty
// name never goes in; each refused one is logged as spelled. A reserved
// name with text ("TOC") is left out without a word.
TEST_F(TableBuild, EqualNamesOfATopicAreEnteredOnceAndTheOthersLogged) {
    kb->WritePathTable({"C:\\KB1\\Gen\\HTX\\Gen\\"});
    auto node = [](const std::string& name, const std::string& body) {
        return ";start(" + name + ")\r\n" + body + "\r\n;end(" + name + ")\r\n";
    };
    kb->Write("Gen/HTX/Gen/Start.top", node("Alpha", "Text.") + node(" alpha ", "More.") +
                                           node("ALPHA", ";file() Other.htx") + node("TOC", "x") + node("  ", "x") +
                                           node("Beta", ";file() Other.htx") + node("beta", "Text.") +
                                           node("Caf\xe9", "Text.") + node("CAF\xe9", "Text."));
    app->m_firstPage = "C:\\KB1\\Gen\\HTX\\Gen\\Start.top";
    struct Case {
        uint32_t options;
        std::vector<std::string> links;
        std::vector<std::string> refused;
    };
    const auto refused = [](const char* name) { return "KCX119 Exception adding LLE for '" + std::string(name) + "' in 'Start.top'."; };
    for (const Case& c : std::vector<Case>{
             {0x1000000 | 0x2000000, {"1 2 1 Alpha", "2 8 1 Beta", "3 2 1 Caf\xe9"},
              {" alpha ", "ALPHA", "  ", "beta", "CAF\xe9"}},
             {0x2000000, {"1 8 1 ALPHA", "2 8 1 Beta"}, {}},
             {0x1000000, {"1 2 1 Alpha", "2 2 1 beta", "3 2 1 Caf\xe9"}, {" alpha ", "  ", "CAF\xe9"}},
         }) {
        app->m_ann.SetNDocOpt(0xFFFFFFFF, c.options);
        app->ClearLines();
        BuildBare();
        ASSERT_TRUE(app->Logged("LJS122 Table Build is complete.")) << c.options;
        EXPECT_EQ(LinkRows(), c.links) << c.options;
        std::vector<std::string> logged;
        for (const std::string& line : app->Texts())
            if (line.rfind("KCX119 Exception adding", 0) == 0) logged.push_back(line);
        std::vector<std::string> expected;
        for (const std::string& name : c.refused) expected.push_back(refused(name.c_str()));
        EXPECT_EQ(logged, expected) << c.options;
    }
    // The options the link step finds are the ones it uses, when they were
    // changed while the topics were read.
    app->m_ann.SetNDocOpt(0xFFFFFFFF, 0x1000000 | 0x2000000);
    app->OnLog([this](const std::string& text) {
        if (text == "KCS119 S BuildLinkList.") app->m_ann.SetNDocOpt(0xFFFFFFFF, 0x2000000);
    });
    app->ClearLines();
    BuildBare();
    app->OnLog(nullptr);
    EXPECT_EQ(LinkRows(), (std::vector<std::string>{"1 8 1 ALPHA", "2 8 1 Beta"}));
    EXPECT_FALSE(app->LoggedPrefix("KCX119 Exception adding"));
}

// The topics are read on worker threads ahead of the build: more topics than
// the build reads ahead at once, one topic that two folders hold (read by the
// build thread, from the folder it probes), and a build stopped while it
// reads leaves the tables and their files as they were.
class TableBuildPool : public TableBuild {};

TEST_F(TableBuildPool, ReadsTopicsAheadAsTheSweepsDoAndStopsBetweenTopics) {
    WriteGeneratedBase(*kb, 701);
    kb->Write("Home/HTX/Home/T010.htx", ";start(Twin)\r\n;file() T020.htx\r\n;end(Twin)\r\n");
    app->m_firstPage = "C:\\KB1\\Gen\\HTX\\Gen\\Start.top";
    BuildBare();
    ASSERT_TRUE(app->Logged("LJS122 Table Build is complete."));
    const std::vector<std::string> files = FileRows(), links = LinkRows(), pointers = PointerRows();
    ASSERT_GT(files.size(), 600u);
    EXPECT_EQ(files, LiteralSweeps(*app->m_pathTable, "Start.top"));
    const auto bytes = TableFiles();

    // Stopped once the build is reading topics: nothing changes.
    app->ClearLines();
    TzHeadlessTaskWindowsGuard windows;
    TzScriptedAnswerer answers;
    ASSERT_EQ(app->CallDll(kDll, "BuildTzBTables", nullptr), 2);
    windows.WaitFor([](const auto& w) { return !w.empty() && w[0].line.rfind("T0", 0) == 0; }, 60000);
    windows.Press(0, IDCANCEL);
    ASSERT_TRUE(windows.WaitFor([](const auto& w) { return !w.empty() && w[0].destroyed; }, 60000));
    tables->WaitWhile(TZ_WORKER_RUNNING);
    tables->WaitWhile(TZ_WORKER_STOP);
    EXPECT_FALSE(app->Logged("LJS122 Table Build is complete."));
    EXPECT_TRUE(app->Logged("LJS122 File Table Build did not complete.")) << "stopped while reading topics";
    EXPECT_EQ(TableFiles(), bytes);
    EXPECT_EQ(FileRows(), files);
    EXPECT_EQ(LinkRows(), links);
    EXPECT_EQ(PointerRows(), pointers);

    // And built again, the same tables.
    BuildBare();
    EXPECT_EQ(FileRows(), files);
    EXPECT_EQ(LinkRows(), links);
    EXPECT_EQ(PointerRows(), pointers);
}

std::vector<std::string> Rows(CTzF& files) {
    std::vector<std::string> rows;
    for (int i = 0; i < files.GetCount(); ++i) {
        const CTzFLE* e = files.GetFileAt(i);
        rows.push_back(std::to_string(e->m_nFID) + " " + e->m_cFlag + " " + std::to_string(e->m_nDID) + " " + e->m_strName);
    }
    return rows;
}
std::vector<std::string> Rows(CTzL& links) {
    std::vector<std::string> rows;
    CTzL::Position pos;
    links.GetPositionAt(0, pos);
    while (const CTzLLE* e = links.GetNext(pos))
        rows.push_back(std::to_string(e->m_nLID) + " " + e->m_cFlag + " " + std::to_string(e->m_nFID) + " " + e->m_strName);
    return rows;
}
std::vector<std::string> Rows(const CTzEList& list) {
    std::vector<std::string> rows;
    CTzEList::Position pos{};
    for (size_t i = 0; i < list.GetCount(); ++i) {
        const CTzItem* item = list.GetNext(pos);
        rows.push_back(item->m_strKey + " " + std::to_string(item->m_nValue) + " " + std::to_string(int(item->m_cFlag)));
    }
    return rows;
}

// A table taking a whole list in one step holds what it would hold after one
// insert after another, and finds by name and id as it would: the generated
// base's built tables, given back to front with blanks, other spellings,
// repeats, reserved and refused names mixed in.
TEST_F(TableBuild, BulkLoadedTablesEqualTablesFilledByInserts) {
    WriteGeneratedBase(*kb);
    app->m_firstPage = "C:\\KB1\\Gen\\HTX\\Gen\\Start.top";
    BuildBare();
    ASSERT_TRUE(app->Logged("LJS122 Table Build is complete."));

    std::vector<CTzFLE> files;
    for (int i = 0; i < app->m_fileTable->GetCount(); ++i) files.push_back(*app->m_fileTable->GetFileAt(i));
    std::vector<CTzLLE> links;
    CTzL::Position at;
    app->m_linkTable->GetPositionAt(0, at);
    while (const CTzLLE* e = app->m_linkTable->GetNext(at)) links.push_back(*e);
    std::vector<CTzItem> items;
    CTzEList::Position item{};
    for (size_t i = 0; i < app->m_plist->GetCount(); ++i) items.push_back(*app->m_plist->GetNext(item));
    ASSERT_GT(files.size(), 150u);
    ASSERT_GT(links.size(), 400u);
    ASSERT_GT(items.size(), 300u);
    std::reverse(files.begin(), files.end());
    std::reverse(links.begin() + links.size() / 2, links.end());
    std::reverse(items.begin(), items.end());

    auto file = [](uint16_t id, const char* name, char flag = '3') {
        CTzFLE e;
        e.m_nFID = id;
        e.m_nDID = 2;
        e.m_cFlag = flag;
        e.m_strName = name;
        return e;
    };
    for (CTzFLE e : {file(900, " t010.HTX "), file(901, "  Pad.htx  ", '1'), file(902, "Bad/Name.htx"),
                     file(903, "Part.IDX"), file(904, ".."), file(905, "pad.HTX", '2')})
        files.insert(files.begin() + 3, e);
    auto link = [](const char* name, uint16_t fileId, char flag) {
        CTzLLE e;
        e.m_nFID = fileId;
        e.m_cFlag = flag;
        e.m_strName = name;
        return e;
    };
    for (CTzLLE e : {link("  n1  ", 60000, '8'), link("N1", 60000, '2'), link("N1", 1, '8'), link("toc", 5, '2'),
                     link("Alias List", 5, '2'), link("   ", 5, '2'), link("Zed", 7, '2'), link("zed", 6, '8')})
        links.insert(links.begin() + links.size() / 3, e);
    for (CTzItem e : {CTzItem(" t010.HTX ", 7, 1), CTzItem("T010.htx", 7, 2), CTzItem("", 3, 1), CTzItem("A", 0, 1),
                      CTzItem("a", 9, 1), CTzItem("A", 9, 2)})
        items.insert(items.begin() + items.size() / 2, e);

    CTzF insertedFiles, bulkFiles;
    for (const CTzFLE& e : files) {
        auto entry = std::make_unique<CTzFLE>(e);
        insertedFiles.InsertEntry(entry);
    }
    bulkFiles.ReplaceAll(files);
    EXPECT_EQ(Rows(bulkFiles), Rows(insertedFiles));
    for (const CTzFLE& e : files) {
        CTzF::Position a, b;
        const CTzFLE* found = bulkFiles.FindByName(e.m_strName, a);
        const CTzFLE* expected = insertedFiles.FindByName(e.m_strName, b);
        ASSERT_EQ(found != nullptr, expected != nullptr) << e.m_strName;
        if (found) EXPECT_EQ(found->m_nFID, expected->m_nFID) << e.m_strName;
    }

    CTzL insertedLinks, bulkLinks;
    for (const CTzLLE& e : links) insertedLinks.AddLink(e);
    bulkLinks.AddLink(link("Gone", 1, '2'));  // replaced, with its link id
    bulkLinks.ReplaceAll(links);
    EXPECT_EQ(Rows(bulkLinks), Rows(insertedLinks));
    EXPECT_EQ(bulkLinks.GetHighestId(), insertedLinks.GetHighestId());
    for (uint32_t id = 1; id <= insertedLinks.GetHighestId(); id += 37) {
        ASSERT_NE(bulkLinks.FindById(id), nullptr) << id;
        EXPECT_EQ(bulkLinks.FindById(id)->m_strName, insertedLinks.FindById(id)->m_strName) << id;
    }
    CTzL::Position pos;
    ASSERT_NE(bulkLinks.FindByName("n1", pos), nullptr);
    EXPECT_EQ(bulkLinks.FindByName("n1", pos)->m_nLID, insertedLinks.FindByName("n1", pos)->m_nLID);
    for (CTzL* table : {&insertedLinks, &bulkLinks}) {
        table->RemoveLink(links[20].m_strName, links[20].m_nFID);
        for (const char* name : {"N1", "New link", "zed"}) table->AddLink(link(name, 3, '2'));
    }
    EXPECT_EQ(Rows(bulkLinks), Rows(insertedLinks));

    for (const bool duplicates : {true, false}) {
        CTzEList inserted, bulk;
        inserted.SetAllowDuplicates(duplicates);
        bulk.SetAllowDuplicates(duplicates);
        for (const CTzItem& e : items) inserted.AddKeyValue(e.m_strKey, e.m_nValue, e.m_cFlag);
        bulk.AddKeyValue("Gone", 1, 1);
        bulk.ReplaceAll(items);
        EXPECT_EQ(Rows(bulk), Rows(inserted)) << "duplicates " << duplicates;
        // Both go on alike: the dropped items' room is taken again.
        for (CTzEList* list : {&inserted, &bulk}) {
            CTzEList::Position pos;
            list->RemoveKey(items[10].m_strKey, pos);
            for (const char* key : {"New 1", "a", "New 2", "Aa", "zz"}) list->AddKeyValue(key, 5, 1);
        }
        EXPECT_EQ(Rows(bulk), Rows(inserted)) << "duplicates " << duplicates;
    }
    for (CTzF* t : {&insertedFiles, &bulkFiles}) t->SetModified(false);
    for (CTzL* t : {&insertedLinks, &bulkLinks}) t->SetModified(false);
}

// The link options and the run options, each against the whole build.
TEST_F(TableBuild, OptionsDecideWhatIsEnteredAndAsked) {
    struct Case {
        const char* what;
        uint32_t linkOptions;
        uint32_t appOptions;
        int ordinary, pointers;  // link entries flagged '2' and '8'
        bool pointerList;
    } cases[] = {
        {"both off: only table, web, program and show pointers", 0, TZOPT_LAB, 0, 4, true},
        {"nodes only: plus the file pointers into their own topic", 0x1000000, TZOPT_LAB, 18, 4 + 4, true},
        {"pointers only", 0x2000000, TZOPT_LAB, 0, 24, true},
        {"lab off: no pointer list, still complete", 0x3000000, 0, 18, 24, false},
    };
    for (const Case& c : cases) {
        SetUp();
        app->m_ann.SetNDocOpt(0xFFFFFFFF, c.linkOptions);
        app->m_options = c.appOptions;
        BuildBare();
        int ordinary = 0, pointers = 0;
        for (const std::string& row : LinkRows()) {
            const char flag = row[row.find(' ') + 1];
            ordinary += flag == '2';
            pointers += flag == '8';
        }
        EXPECT_EQ(ordinary, c.ordinary) << c.what;
        EXPECT_EQ(pointers, c.pointers) << c.what;
        EXPECT_EQ(fs::exists(kb->Kb("TzB.PL1")), c.pointerList) << c.what;
        EXPECT_TRUE(app->Logged("LJS122 Table Build is complete.")) << c.what;
        TearDown();
    }
}

// Answers the questions of a dialog build; at the box shown inside the build
// the stop is requested while the box is open.
class CancelInside : public TzMessageBoxHandler {
public:
    explicit CancelInside(TzWorkerBlock& block) : m_block(block) {
        m_previous = TzSetMessageBoxHandler(this);
    }
    ~CancelInside() override { TzSetMessageBoxHandler(m_previous); }
    int Show(const std::string& text, const std::string&, unsigned) override {
        // What the dialog's Cancel does to the worker, before the box is
        // counted as shown.
        if (text == "Subject List is loaded.") m_block.RequestStop();
        std::lock_guard lock(m_mutex);
        m_texts.push_back(text);
        return IDOK;
    }
    std::vector<std::string> Texts() {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    TzWorkerBlock& m_block;
    TzMessageBoxHandler* m_previous = nullptr;
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

TEST_F(TableBuild, CancelledDialogBuildLeavesTablesAndFilesAsTheyWere) {
    BuildBare();
    const auto files = FileRows();
    const auto links = LinkRows();
    const auto pointers = PointerRows();
    const auto bytes = TableFiles();
    app->m_posted.clear();
    app->m_validCalls.clear();
    app->ClearLines();

    TzHeadlessTaskWindowsGuard windows;
    CancelInside answers(*tables);
    app->m_ann.SetNDocOpt(0, 0x4000000);
    ASSERT_EQ(app->CallDll(kDll, "BuildTzBTables", nullptr), 2);
    ASSERT_TRUE(windows.WaitFor([](const auto& w) { return !w.empty(); }, 60000));
    while (answers.Texts().size() < 2) std::this_thread::yield();
    tables->WaitWhile(TZ_WORKER_STOP);
    windows.Press(0, IDCANCEL);
    ASSERT_TRUE(windows.WaitFor([](const auto& w) { return w[0].destroyed; }, 60000));

    EXPECT_EQ(answers.Texts().front(), "LJS122 Existing Tables will be replaced.");
    EXPECT_FALSE(app->Logged("LJS122 Table Build is complete.")) << "a stopped build never says complete";
    EXPECT_EQ(FileRows(), files);
    EXPECT_EQ(LinkRows(), links);
    EXPECT_EQ(PointerRows(), pointers);
    EXPECT_EQ(TableFiles(), bytes);
    EXPECT_TRUE(app->Posted().empty());
    EXPECT_TRUE(app->m_validCalls.empty() || app->m_validCalls.back() != 0) << "the valid flag is left alone";
}

TEST_F(TableBuild, DialogBuildShowsProgressAndAsksUnlessARemoteUserIsAuthorised) {
    for (bool remote : {false, true}) {
        SetUp();
        app->m_systemState = remote ? 0x4 : 0;
        TzHeadlessTaskWindowsGuard windows;
        TzScriptedAnswerer answers;
        ASSERT_EQ(app->CallDll(kDll, "BuildTzBTables", nullptr), 2);
        ASSERT_TRUE(windows.WaitFor([](const auto& w) { return !w.empty() && w[0].destroyed; }, 60000));
        tables->WaitWhile(TZ_WORKER_RUNNING);
        const auto shown = windows.Windows();
        EXPECT_EQ(shown[0].caption, "Pointer Table Progress") << remote << ": the last step's caption";
        EXPECT_EQ(shown[0].line, "LJS122 Table Build is complete.") << remote;
        EXPECT_EQ(answers.Texts(), remote ? std::vector<std::string>{}
                                          : (std::vector<std::string>{"LJS122 Existing Tables will be replaced.",
                                                                      "LJS122 Table Build is complete."}))
            << remote;
        EXPECT_EQ(app->Posted().size(), 1u);
        TearDown();
    }
}

}  // namespace

TEST_F(TableBuild, TablesReplacedWhileTheBuildRunsReceiveTheBuild) {
    BuildBare();
    const auto files = FileRows();
    const auto links = LinkRows();
    app->ClearLines();
    app->m_posted.clear();
    // Once the file and link tables are built, the program reloads its path
    // table and replaces its file and link tables, as a reload on another
    // thread may; the old tables are gone.
    app->m_onPointerList = [this] {
        app->m_pathTable->LoadPathTable();
        app->MakeFileTable().LoadFileList();
        app->MakeLinkTable();
    };
    BuildBare();
    EXPECT_TRUE(app->Logged("LJS122 Table Build is complete."));
    EXPECT_EQ(FileRows(), files) << "the build went into the tables held at the swap";
    EXPECT_EQ(LinkRows(), links);
    EXPECT_EQ(app->Posted().size(), 1u);
}

// Compares generated bytes with the golden file of that name in tests/data;
// TZ_WRITE_GOLDENS=1 writes the golden instead.
void ExpectGoldenBytes(const std::string& bytes, const std::string& golden) {
    const fs::path expected = fs::path(TZ_SOURCE_DIR) / "plugins/tables/tests/data" / golden;
    if (std::getenv("TZ_WRITE_GOLDENS")) {
        std::ofstream(expected, std::ios::binary) << bytes;
        return;
    }
    std::ifstream in(expected, std::ios::binary);
    EXPECT_EQ(bytes, std::string(std::istreambuf_iterator<char>(in), {})) << golden;
}

// The index topics of the mini knowledge base, against goldens: the group
// "Lab" written "LAB" by a subject's folder, the ".top" first page, the empty
// subject folder "Spare". TZ_WRITE_GOLDENS=1 writes them anew.
class IndexBuild : public TableBuild {
protected:
    void SetUp() override {
        TableBuild::SetUp();
        app->SetMainFrame(&frame);
        TzWorkerBlock* blocks[2] = {};
        ASSERT_EQ(app->CallDll(kDll, "TablesBlocks", blocks), 1);
        index = blocks[1];
    }
    void TearDown() override {
        if (app) app->SetMainFrame(nullptr);
        TableBuild::TearDown();
    }
    int BuildIndexBare(uint32_t type = 0) {
        CTzNetMsg msg;
        msg.m_nType = type;
        const int started = app->CallDll(kDll, "BuildKBIndex", &msg);
        index->WaitWhile(TZ_WORKER_RUNNING);
        return started;
    }
    void ExpectGolden(const fs::path& file, const std::string& golden) {
        ASSERT_TRUE(fs::exists(file)) << file;
        ExpectGoldenBytes(kb->Read(fs::relative(file, kb->Kb()).string()), golden);
    }
    CTzNullMFrame frame;
    TzWorkerBlock* index = nullptr;
};

TEST_F(IndexBuild, TableBuildChainsTheIndexTopicsThatMatchTheGoldens) {
    // An old subject index in another case is replaced, not doubled.
    kb->Write("Home/HTX/Notes/notes.idx", "old\r\n");
    app->m_state->SetFlags(0, TZB_STRUCTURE_MODIFIED);  // structure changed: the index follows
    {
        TzHeadlessTaskWindowsGuard windows;
        BuildBare();
        ASSERT_TRUE(windows.WaitFor([](const auto& w) { return !w.empty() && w[0].destroyed; }, 60000));
        index->WaitWhile(TZ_WORKER_RUNNING);
    }
    EXPECT_TRUE(app->Logged("LJS124 Build TzB Index is complete."));
    EXPECT_FALSE(app->m_state->TestFlags(TZB_STRUCTURE_MODIFIED | TZB_DESCRIPTION_MODIFIED));
    ExpectGolden(kb->Kb("Home/HTX/Home/KB1.KI1"), "KB1.KI1");
    ExpectGolden(kb->Kb("Home/HTX/Home/Home.IDX"), "Home.IDX");
    ExpectGolden(kb->Kb("Home/HTX/Notes/notes.idx"), "Notes.IDX");
    ExpectGolden(kb->Kb("Lab/HTX/Tests/Tests.IDX"), "Tests.IDX");
    ExpectGolden(kb->Kb("Lab/HTX/Spare/Spare.IDX"), "Spare.IDX");
    int idx = 0;
    for (const auto& e : fs::directory_iterator(kb->Kb("Home/HTX/Notes")))
        idx += strcasecmp(e.path().extension().c_str(), ".idx") == 0;
    EXPECT_EQ(idx, 1) << "no second file beside the one in another case";
}

TEST_F(IndexBuild, DeclinedOrRefusedBuildsWriteNothing) {
    BuildBare();
    index->WaitWhile(TZ_WORKER_RUNNING);  // the index build that follows the tables
    for (const char* name : {"Home/HTX/Home/KB1.KI1", "Home/HTX/Home/Home.IDX"}) fs::remove(kb->Kb(name));
    TzScriptedAnswerer answers;
    answers.Answer(IDCANCEL);
    EXPECT_EQ(BuildIndexBare(0x1000000), 5);
    EXPECT_EQ(answers.Texts(), std::vector<std::string>{"LJS125 Build Index is Starting."});
    EXPECT_FALSE(fs::exists(kb->Kb("Home/HTX/Home/KB1.KI1")));
    EXPECT_FALSE(fs::exists(kb->Kb("Home/HTX/Home/Home.IDX")));
    EXPECT_EQ(index->State(), TZ_WORKER_IDLE);

    CTzNetMsg msg;
    msg.m_strText = "Nowhere";
    ASSERT_EQ(app->CallDll(kDll, "BuildSIndex", &msg), 6);
    index->WaitWhile(TZ_WORKER_RUNNING);
    EXPECT_TRUE(app->Logged("LNS129 Build Subject Index is complete [nRC = -1]."));
    EXPECT_EQ(answers.Texts().back(), "LNS129 Build Subject Index is complete [nRC = -1].") << "shown in the box";

    msg.m_strText = "Home";
    ASSERT_EQ(app->CallDll(kDll, "BuildSIndex", &msg), 6);
    index->WaitWhile(TZ_WORKER_RUNNING);
    EXPECT_TRUE(app->Logged("LNS129 Build Subject Index is complete [nRC = 0]."));
    ExpectGolden(kb->Kb("Home/HTX/Home/Home.IDX"), "Home.IDX");
    EXPECT_FALSE(fs::exists(kb->Kb("Home/HTX/Home/KB1.KI1")));
}

// With the administration object the index topic shows the descriptions of
// the active group records of the knowledge base's user table and of the
// subject records of its subject table (not of the group records there).
TEST_F(IndexBuild, DescriptionsComeFromTheAdministrationTables) {
    kb->Write("TzBUsr.utf",
              "0<>0<>001<>05/01/24<>09:00:00<>Group<>Home<>Where we live<>ann<>C:<>KB1<>\r\n"
              "1<>0<>002<>05/01/24<>09:00:00<>Group<>Lab<>An old laboratory<>ann<>C:<>KB1<>\r\n");
    app->m_admin = true;
    BuildBare();
    index->WaitWhile(TZ_WORKER_RUNNING);  // the index build that follows the tables
    ASSERT_EQ(BuildIndexBare(), 5);
    ASSERT_TRUE(app->Logged("LJS124 Build TzB Index is complete."));
    const std::string text = kb->Read("Home/HTX/Home/KB1.KI1");
    const auto line = [&text](const std::string& key) {
        const size_t at = text.find(key);
        if (at == std::string::npos) return std::string("<none>");
        const size_t begin = text.rfind('\n', at) + 1;
        return text.substr(begin, text.find('\r', at) - begin);
    };
    EXPECT_EQ(line("~Home;;grp~"), "    1 ~Home;;grp~     Where we live");
    EXPECT_EQ(line("~LAB;;grp~"), "    2 ~LAB;;grp~      ") << "an inactive group record gives none";
    EXPECT_EQ(line("1 ~Home;;sub~"), "    1 ~Home;;sub~     The home group's own topics");
    EXPECT_EQ(line("2 ~Notes;;sub~"), "    2 ~Notes;;sub~    Notes kept at home");
    EXPECT_EQ(line("2^Home;;grp^"), "   2^Home;;grp^    ~Notes;;sub~    Notes kept at home") << "by share level";
}

#ifdef TZ_TABLES_QT
// The monthly note topics through the export, the "File Name" dialog
// answered offscreen as a user does.
class NoteBuild : public TableBuild {
protected:
    void SetUp() override {
        TzTestQApp();
        TableBuild::SetUp();
        app->SetMainFrame(&frame);
    }
    void TearDown() override {
        if (app) app->SetMainFrame(nullptr);
        TableBuild::TearDown();
    }
    // Types `name` into the dialog and presses OK (empty: Cancel).
    int Build(const std::string& name) {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            timer.stop();
            EXPECT_EQ(dlg->findChild<QLineEdit*>(QStringLiteral("ctl1073"))->text(), QStringLiteral("Notes03.htx"));
            if (name.empty()) return dlg->reject();
            dlg->findChild<QLineEdit*>(QStringLiteral("ctl1073"))->setText(QString::fromStdString(name));
            dlg->findChild<QAbstractButton*>(QStringLiteral("ctl1"))->click();
        });
        timer.start(5);
        return app->CallDll(kDll, "BuildNoteFile", nullptr);
    }
    std::string Notes(const std::string& name) { return kb->Read("Home/HTX/Notes/" + name); }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    CTzNullMFrame frame;
};

TEST_F(NoteBuild, AYearOfTopicsIsMadeOnceAndListedOnce) {
    TzScriptedAnswerer boxes;
    ASSERT_EQ(Build("Notes07.htx"), 7);
    for (char letter = 'A'; letter <= 'L'; ++letter)
        EXPECT_TRUE(fs::exists(kb->Kb(std::string("Home/HTX/Notes/Notes07") + letter + ".htx"))) << letter;
    // January 2007 begins on a Monday; August 2007 ends on a Friday.
    ExpectGoldenBytes(Notes("Notes07A.htx"), "Notes07A.htx");
    EXPECT_EQ(Count(Notes("Notes07B.htx"), ";cursor(0)"), 28);
    const std::string august = Notes("Notes07H.htx");
    EXPECT_NE(august.find(" -^08/31/07^\r\n   --------\r\n;end(08/07)"), std::string::npos) << "one W after Friday";
    EXPECT_EQ(boxes.Texts().back(), "LJS107 Note Files for 2007 created");

    const std::string directory = Notes("NotesDir.htx");
    EXPECT_EQ(Count(directory, ";file() Notes07"), 12);
    EXPECT_NE(directory.find("              ^01/07^ ^02/07^ ^03/07^ ^04/07^ ^05/07^ ^06/07^ \r\n"
                             "              ^07/07^ ^08/07^ ^09/07^ ^10/07^ ^11/07^ ^12/07^ \r\n"),
              std::string::npos);

    // Again for the same year: nothing is written, the directory keeps its lines.
    kb->Write("Home/HTX/Notes/Notes07C.htx", "the user's notes\r\n");
    ASSERT_EQ(Build("Notes07.htx"), 7);
    EXPECT_EQ(Notes("Notes07C.htx"), "the user's notes\r\n");
    EXPECT_EQ(Notes("NotesDir.htx"), directory);
}

TEST_F(NoteBuild, LeapFebruaryAndNamesThatGiveNoYear) {
    TzScriptedAnswerer boxes;
    ASSERT_EQ(Build("Notes08.htx"), 7);
    ExpectGoldenBytes(Notes("Notes08B.htx"), "Notes08B.htx");  // 29 days, begins on a Friday
    ASSERT_EQ(Build("NotesX1.htx"), 7);
    EXPECT_EQ(Count(Notes("NotesX1B.htx"), ";cursor(0)"), 29) << "X1 gives the year 2000";

    const auto before = fs::last_write_time(kb->Kb("Home/HTX/Notes/NotesDir.htx"));
    EXPECT_EQ(Build(""), 7) << "cancelled";
    EXPECT_EQ(Build("Notes"), -7) << "too short to hold the year";
    EXPECT_EQ(Build("Notes-1.htx"), -7);
    EXPECT_EQ(Build("Notes/1.htx"), -7) << "the year characters would name another folder";
    EXPECT_FALSE(fs::exists(kb->Kb("Home/HTX/Notes/Notes")));
    EXPECT_EQ(fs::last_write_time(kb->Kb("Home/HTX/Notes/NotesDir.htx")), before);
    app->SetMainFrame(nullptr);
    EXPECT_EQ(app->CallDll(kDll, "BuildNoteFile", nullptr), -7) << "no main window";
}
#endif

TEST_F(IndexBuild, AnUnwrittenSubjectIndexIsAnErrorNotACompleteIndex) {
    BuildBare();
    index->WaitWhile(TZ_WORKER_RUNNING);  // the index build that follows the tables
    app->m_state->SetFlags(0, TZB_STRUCTURE_MODIFIED);
    app->ClearLines();
    fs::remove(kb->Kb("Lab/HTX/Spare/Spare.IDX"));
    fs::create_directories(kb->Kb("Lab/HTX/Spare/Spare.IDX"));  // cannot be written over
    TzScriptedAnswerer answers;
    ASSERT_EQ(BuildIndexBare(), 5);
    int level = -1;
    for (const auto& line : app->Lines())
        if (line.text == "LNS126 BuildIDXFiles did not complete.") level = line.level;
    EXPECT_EQ(level, 2);
    EXPECT_EQ(answers.Texts(), std::vector<std::string>{"LNS126 BuildIDXFiles did not complete."});
    EXPECT_FALSE(app->Logged("LJS124 Build TzB Index is complete."));
    EXPECT_TRUE(app->m_state->TestFlags(TZB_STRUCTURE_MODIFIED)) << "written again by the next build";
    ExpectGoldenBytes(kb->Read("Lab/HTX/Tests/Tests.IDX"), "Tests.IDX");  // the others are written
}

// The sample knowledge base ships the tables that start-up loads: the file
// table "TzF.FL1", the link table "TzL.LL1" and the state word "TzBSelf.bin"
// with the tables marked valid. This test rebuilds the tables with the table
// build from the user's topic "USR.top", with nodes in the link list and no
// other pointers, and compares the bytes with the committed files, so that
// they never drift from the topics. The sample numbers its topics folder by
// folder in the path table's order, names in order within each; the build
// numbers them in the order it finds them, so the built tables are
// renumbered so first (the link ids stay). With TZ_WRITE_SAMPLE_TABLES=1 in
// the environment it writes the rebuilt files into samples/KB1/ instead.
TEST(SampleTables, CommittedTablesAreWhatTheTableBuildGives) {
    const fs::path sample = fs::path(TZ_SOURCE_DIR) / "samples" / "KB1";
    TzProcessStateGuard processState;
    TzKbBuilder kb(TzTestFolder("tblsample"));
    kb.CopySample();
    fs::remove(kb.Kb("TzF.FL1"));
    fs::remove(kb.Kb("TzL.LL1"));
    BuildApp app;
    app.m_firstPage = "C:\\KB1\\Garden\\HTX\\Garden\\USR.top";
    ASSERT_EQ(app.LoadTables(), 1);
    ASSERT_TRUE(app.m_state->LoadTzBSelf());  // the sample's word
    app.MakeLinkTable();
    app.m_ann.SetNDocOpt(0xFFFFFFFF, 0x1000000);
    TzWorkerBlock* blocks[2] = {};
    ASSERT_EQ(app.CallDll(kDll, "TablesBlocks", blocks), 1);
    ASSERT_EQ(app.CallDll(kDll, "BuildKBTables", nullptr), 3);
    blocks[0]->WaitWhile(TZ_WORKER_RUNNING);
    blocks[1]->WaitWhile(TZ_WORKER_RUNNING);
    ASSERT_TRUE(app.Logged("LJS122 Table Build is complete."));
    ASSERT_EQ(app.Posted(), (std::vector<std::pair<unsigned, intptr_t>>{{APP_CMD_TABLES_BUILT, 2}}));

    std::vector<CTzFLE> built;
    for (int i = 0; i < app.m_fileTable->GetCount(); ++i) built.push_back(*app.m_fileTable->GetFileAt(i));
    std::stable_sort(built.begin(), built.end(), [](const CTzFLE& a, const CTzFLE& b) { return a.m_nDID < b.m_nDID; });
    std::map<uint16_t, uint16_t> renumbered;
    CTzF files;
    for (const CTzFLE& e : built) {
        renumbered[e.m_nFID] = static_cast<uint16_t>(renumbered.size() + 1);
        ASSERT_EQ(TzAddFile(files, e.m_strName, e.m_nDID, e.m_cFlag), renumbered[e.m_nFID]) << e.m_strName;
    }
    std::vector<CTzLLE> links;
    CTzL::Position pos;
    app.m_linkTable->GetPositionAt(0, pos);
    while (const CTzLLE* e = app.m_linkTable->GetNext(pos)) links.push_back(*e);
    std::sort(links.begin(), links.end(), [](const CTzLLE& a, const CTzLLE& b) { return a.m_nLID < b.m_nLID; });
    CTzL renumberedLinks;
    for (CTzLLE& e : links) {
        ASSERT_EQ(e.m_nLID, renumberedLinks.GetHighestId() + 1) << "link ids given one after another";
        e.m_nFID = renumbered.at(e.m_nFID);
        ASSERT_TRUE(renumberedLinks.AddLink(e)) << e.m_strName;
    }
    ASSERT_TRUE(files.StoreFileList());
    ASSERT_TRUE(renumberedLinks.StoreLinkList());
    // Both tables saved and matching the topics: the program marks them so
    // when the build tells it.
    ASSERT_TRUE(app.m_state->SetFlags(TZB_TABLES_CHANGED, TZB_TABLES_VALID));

    const char* writing = std::getenv("TZ_WRITE_SAMPLE_TABLES");
    for (const char* name : {"TzF.FL1", "TzL.LL1", "TzBSelf.bin"}) {
        const std::string built = kb.Read(name);
        ASSERT_FALSE(built.empty()) << name;
        if (writing && std::string(writing) == "1") {
            std::ofstream(sample / name, std::ios::binary) << built;
            continue;
        }
        std::ifstream in(sample / name, std::ios::binary);
        EXPECT_EQ(built, std::string(std::istreambuf_iterator<char>(in), {}))
            << name << " is out of date: run this test with TZ_WRITE_SAMPLE_TABLES=1 and commit samples/KB1/";
    }
}
