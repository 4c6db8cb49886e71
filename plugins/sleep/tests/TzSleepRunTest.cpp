// The maintenance run, the open-topic scan and the share-level audit,
// through the plug-in loaded by name, on a copy of the mini knowledge base
// with the run's pauses scaled to 0.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <QPushButton>

#include "ScriptedAnswerer.h"
#include "TzNullFrame.h"
#include "TzSleepTestKit.h"
#include "TzTestFolder.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzEvent.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"

namespace {

constexpr uint32_t kNormalizeTzB = 0x800;
constexpr uint32_t kGenerated = 0x20 | 0x10 | 0x40;

class OpenNodeDoc : public CTzNullNDoc {
public:
    CTzSDoc* GetSDoc() override { return &m_sdoc; }
    CTzSDoc m_sdoc;
};

class ActiveFrame : public CTzNullMFrame {
public:
    CTzNDocLink* GetActiveNodeDoc() override { return m_doc; }
    CTzNDocLink* m_doc = nullptr;
};

struct SleepRun : ::testing::Test {
    void SetUp() override {
        TzTestQApp();
        tz::SetClock([] { return std::time_t(1781500000); });
        kb.emplace(TzTestFolder("sleeprun"));
        app.emplace();
        ASSERT_EQ(app->LoadTables(), 1);
        app->ListTopics();
        app->MakeLinkTable();
        app->MakePointerList();
        ASSERT_EQ(app->Sleep("SleepTimeScale", nullptr), 1);
        // Backed up: the copy's state word marks nothing as changed.
        ASSERT_TRUE(State().SetFlags(TZB_CONTENT_MODIFIED | TZB_STRUCTURE_MODIFIED | TZB_DESCRIPTION_MODIFIED, 0));
    }
    void TearDown() override {
        if (app) {
            app->Sleep("SleepHold", nullptr);
            app->Sleep("StopSleep");
            app->Sleep("SleepWaitIdle");
            app->SetMainFrame(nullptr);
        }
        QCoreApplication::sendPostedEvents();
        app.reset();
        kb.reset();
    }

    // A whole run without a task: started, waited for, its worker let go.
    void Run(uint32_t sleepOpt, uint32_t type = 0) {
        app->WriteProfileInt("Options", "SleepOpt", static_cast<int>(sleepOpt));
        ASSERT_EQ(app->Sleep("RunSleep", type), 2);
        ASSERT_EQ(app->Sleep("SleepWaitIdle"), 1);
        app->Sleep("StopSleep");
    }
    // A first run with the table build saves the path table's backup copy,
    // so that the base counts as complete; the flags are cleared as after a
    // backup, and the lines too.
    void PrepareForNormalising() {
        Run(kNormalizeTzB);
        ASSERT_TRUE(State().SetFlags(TZB_CONTENT_MODIFIED | TZB_STRUCTURE_MODIFIED | TZB_DESCRIPTION_MODIFIED, 0));
        app->ClearLines();
    }
    int SleepOpt() { return app->GetProfileInt("Options", "SleepOpt", -1); }
    CTzBSelf& State() { return *dynamic_cast<CTzBSelf*>(app->GetComponent("TzBMgr")); }

    // The text lines of a node, without its statement lines.
    std::string Text(const std::string& file, const std::string& node) {
        CTzSDoc doc;
        doc.SetMode(8, 1);
        std::string whole, text;
        if (!doc.ChangeFileNode(file, {}) || !doc.LocateNode(node) || !doc.GetCurrentNode() ||
            doc.GetCurrentNode()->GetNodeName() != node)
            return "(none)";
        doc.GetNodeText(node, whole);
        std::size_t start = 0;
        while (start < whole.size()) {
            const std::size_t end = whole.find("\r\n", start);
            const std::string line = whole.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!line.empty() && line[0] != ';') text += line + "\r\n";
            start = end == std::string::npos ? whole.size() : end + 2;
        }
        return text;
    }

    TzProcessStateGuard state;
    TzQtUiLoop loop;
    TzScriptedAnswerer boxes;
    std::optional<TzMiniKb> kb;
    std::optional<SleepApp> app;
};

TEST_F(SleepRun, FullRunWritesSummaryAndGeneratedNodesRebuildsAndSaves) {
    Run(kNormalizeTzB | kGenerated);
    const std::string summary = Text("WorkArea.htx", "TzB Summary");
    const std::string golden =
        "LNS138 TzB Summary built by system at 06/15/26 05:06\r\n"
        "LNS138 19 Nodes and 20 Pointers examined in 9 Files.\r\n"
        "LNS138 Modify 8 TOCs, 9 APs, 8 ALs, 8 Indexes, 0 BNs\r\n"
        "LNS138 0 Special Pointers found.\r\n"
        "LNS138 20 Pointers found, 0 of 0 changed.\r\n"
        "LNS138 0 Serial Pointers found, 0 of 0 changed.\r\n"
        "LNS138 0 Pointers Created, 0 Pointers Modified.\r\n"
        "LNS138 Recommend 0 Title Changes, 0 Titles Modified.\r\n"
        "LNS138 Average TzB File IQ = 30.7 \r\n"
        "LNS123 ScanAllFiles is stopped; 9 of 9 Files processed.\r\n";
    EXPECT_EQ(summary, golden);
    // Linked from the work area's node that was current.
    EXPECT_NE(Text("WorkArea.htx", "Work Area").find(" -^TzB Summary^"), std::string::npos);

    const std::string line64 = "   " + std::string(64, '-');
    const std::string line68 = "--- " + std::string(68, '-');
    EXPECT_EQ(Text("Beta.htx", "TOC"),
              "   TOC for file 'Beta.htx' built by system\r\n" + line64 + "\r\n -^Chain 1^\r\n" + line64 + "\r\n");
    EXPECT_EQ(Text("Beta.htx", "NodeIndex"), "    Nodes in file 'Beta.htx' built by system\r\n" + line68 +
                                                 "\r\n001 ~Chain 1~\r\n002 ~Chain 2~\r\n003 ~Chain 3~\r\n"
                                                 "004 ~Cycle A~\r\n005 ~Cycle B~\r\n006 ~Self~\r\n" +
                                                 line68 + "\r\n");

    // The lines of the run, in order (the summary's first line is not logged).
    const std::vector<std::string> expected = {
        "LNS120 ScanAllFiles is Starting.",
        "LNS123 NormalizeTzB was not run: TzB has been modified.",
        "LNS138 19 Nodes and 20 Pointers examined in 9 Files.",
        "LNS138 Modify 8 TOCs, 9 APs, 8 ALs, 8 Indexes, 0 BNs",
        "LNS138 0 Special Pointers found.",
        "LNS138 20 Pointers found, 0 of 0 changed.",
        "LNS138 0 Serial Pointers found, 0 of 0 changed.",
        "LNS138 0 Pointers Created, 0 Pointers Modified.",
        "LNS138 Recommend 0 Title Changes, 0 Titles Modified.",
        "LNS138 Average TzB File IQ = 30.7 ",
        "LNS123 Sleep Mode is complete.",
    };
    std::vector<std::string> lines;
    for (const std::string& t : app->LinesWith("LNS1")) lines.push_back(t);
    EXPECT_EQ(lines, expected);

    // The one-shot bit is gone; the pointer list was rebuilt, the tables saved.
    EXPECT_EQ(SleepOpt(), static_cast<int>(kGenerated));
    EXPECT_FALSE(app->m_plist->GetBuiltText().empty());
    EXPECT_TRUE(std::filesystem::exists(kb->Kb("TzB.PL1")));
    EXPECT_TRUE(app->Logged("LJS103 BuildAllTables is Starting."));
    // The build found the structure changed: the index is rebuilt too.
    EXPECT_TRUE(app->Logged("LJS105 BuildKBIndex is Starting."));

    // A second run of an unchanged base writes no generated node.
    const std::string beta = kb->Read("Home/HTX/Home/Beta.htx");
    Run(kGenerated);
    EXPECT_EQ(kb->Read("Home/HTX/Home/Beta.htx"), beta);
}

TEST_F(SleepRun, RefusedRunsChangeNothing) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {"content modified", [&] { State().SetFlags(0, TZB_CONTENT_MODIFIED); },
         "LNS123 TzB needs to be BackedUp prior to this function!."},
        {"empty file table",
         [&] {
             State().SetFlags(TZB_CONTENT_MODIFIED, 0);
             app->GetFileTable()->RemoveAll();
         }, "LNX123 File List One is empty."},
    };
    for (const Case& c : cases) {
        c.setUp();
        const std::string work = kb->Read("Home/HTX/Home/WorkArea.htx");
        Run(kNormalizeTzB | kGenerated);
        bool atTen = false;
        for (const auto& line : app->Lines()) atTen = atTen || (line.text == c.refusal && line.level == 10);
        EXPECT_TRUE(atTen) << c.name;
        EXPECT_EQ(SleepOpt(), static_cast<int>(kNormalizeTzB | kGenerated)) << c.name;
        EXPECT_EQ(kb->Read("Home/HTX/Home/WorkArea.htx"), work) << c.name;
        EXPECT_FALSE(app->LoggedPrefix("LNS123 Sleep Mode is complete.")) << c.name;
    }
}

TEST_F(SleepRun, IncompleteBaseIsNotNormalisedButTheBitIsCleared) {
    PrepareForNormalising();
    TzAddFile(*app->GetFileTable(), "Ghost.htx", 1);
    Run(kNormalizeTzB);
    EXPECT_TRUE(app->Logged("LNS123 NormalizeTzB was not run: TzB is incomplete."));
    EXPECT_EQ(SleepOpt(), 0);
}

TEST_F(SleepRun, StopDuringNormalisingStillGivesSummaryRebuildsAndSave) {
    PrepareForNormalising();
    app->m_plist->SetBuiltText({});
    ASSERT_EQ(app->Sleep("SleepHold", reinterpret_cast<void*>(2)), 1);
    app->WriteProfileInt("Options", "SleepOpt", static_cast<int>(kNormalizeTzB));
    ASSERT_EQ(app->Sleep("RunSleep"), 2);
    ASSERT_TRUE(SleepPump([&] { return app->Sleep("SleepArrived") == 1; }));
    EXPECT_TRUE(app->Logged("LNS123 NormalizeTzB was run."));
    EXPECT_EQ(app->Sleep("StopSleep"), 0);
    ASSERT_EQ(app->Sleep("SleepWaitIdle"), 1);

    EXPECT_TRUE(app->LinesWith("LNS133").empty());
    EXPECT_NE(Text("WorkArea.htx", "TzB Summary"), "(none)");
    EXPECT_FALSE(app->m_plist->GetBuiltText().empty());
    EXPECT_TRUE(app->Logged("LNS123 Sleep Mode is complete."));
}

TEST_F(SleepRun, ScanOneTopicAsksRepairsTheOpenTopicAndReports) {
    ActiveFrame frame;
    OpenNodeDoc ndoc;
    ASSERT_TRUE(ndoc.m_sdoc.ChangeFileNode("Beta.htx", {}));
    frame.m_doc = &ndoc;
    app->SetMainFrame(&frame);
    app->WriteProfileInt("Options", "SleepOpt", static_cast<int>(kGenerated));

    const std::string before = kb->Read("Home/HTX/Home/Beta.htx");
    boxes.Answer(IDCANCEL);
    EXPECT_EQ(app->Sleep("ScanOneTopic", 0x1000000u), -6);
    EXPECT_EQ(kb->Read("Home/HTX/Home/Beta.htx"), before);

    boxes.Answer(IDOK);
    EXPECT_EQ(app->Sleep("ScanOneTopic", 0x1000000u), 6);
    EXPECT_NE(Text("Beta.htx", "TOC"), "(none)");
    EXPECT_EQ(Text("Alpha.htx", "TOC").find("built by system"), std::string::npos);  // other topics untouched
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].text, "LNS124 BuildStdNodes for Beta.htx?");
    EXPECT_EQ(shown[1].caption, "ScanOneTopic.");
    EXPECT_EQ(shown[2].text, "LNS124 ScanOneTopic is complete.");
    // The reason ends in a period and the line adds one.
    EXPECT_TRUE(app->Logged("LNS124 NormalizeTzB was not run: User did not request.."));
    EXPECT_TRUE(app->Logged("LNS124 ScanOneTopic is stopped; 1 File processed."));
}

TEST_F(SleepRun, ScanAllPointersWritesAndLaterDeletesShareLevelExceptions) {
    CTzNetMsg msg;
    EXPECT_EQ(app->CallDll(kSleepDll, "ScanAllPointers", &msg), 7);
    EXPECT_EQ(msg.m_strText, "LNS127 Please review 4 Share Level Exceptions in Workarea.");
    const std::string dashes = "--- " + std::string(56, '-');
    EXPECT_EQ(Text("WorkArea.htx", "Share Level Exception"),
              "    Share Level Exceptions built by system at 06/15/26 05:06\r\n" + dashes +
                  "\r\n001 Alpha.htx ~Special~ Node has incorrect security level"
                  "\r\n002 KB1.top ~Notes~ Node has incorrect security level"
                  "\r\n003 KB1.top ~Tests~ Node has incorrect security level"
                  "\r\n004 KB1.top ~Note Topics~ Node has incorrect security level\r\n" +
                  dashes + "\r\n");
    EXPECT_NE(Text("WorkArea.htx", "Work Area").find(" -^Share Level Exception^"), std::string::npos);
    EXPECT_TRUE(app->Logged("LNS127 ScanAllPointers is complete."));

    // Once the pointers' group is exempt, nothing is left to report.
    app->WriteProfileString("TzBase", "ShareExemptGroup", "Home");
    CTzNetMsg again;
    EXPECT_EQ(app->CallDll(kSleepDll, "ScanAllPointers", &again), 7);
    EXPECT_EQ(again.m_strText, "LNS127 No Share Level Exceptions found.");
    EXPECT_EQ(Text("WorkArea.htx", "Share Level Exception"), "(none)");
}

// The scheduled-event component's StartSleep event, for a user who allows
// sleep mode, starts the task; Cancel in its dialog stops the run.
class TimerFrame : public CTzNullMFrame {
public:
    int StartEventTimer(unsigned) override { return 1; }
};

TEST_F(SleepRun, ScheduledStartSleepRunsTheTaskAndCancelStopsIt) {
    TimerFrame frame;
    app->SetMainFrame(&frame);
    tz::SetClock([] { return std::time_t(1303482600); });  // 22 April 2011 14:30:00 UTC
    app->m_ann.SetUserOptInMemory(0, TZUSR_EVENTS | TZUSR_SLEEP_MODE);
    kb->Write("EList.dbf", "0<>0<>001<>04/01/11<>09:00<>StartSleep<>600<><>00:00:00<>23:59:59<><><><>\r\n");
    ASSERT_EQ(app->Sleep("SleepHold", reinterpret_cast<void*>(1)), 1);

    CTzEvent events;
    EXPECT_EQ(events.CheckEvent(kTzEventTimerId, 0), 1);
    QDialog* dlg = nullptr;
    ASSERT_TRUE(SleepPump([&] { return (dlg = FindSleepDialog()) != nullptr; }));
    ASSERT_TRUE(SleepPump([&] { return app->Sleep("SleepArrived") == 1; }));
    EXPECT_EQ(app->m_mgr->GetCount(), 1);

    dlg->findChild<QPushButton*>(QStringLiteral("ctl2"))->click();
    ASSERT_TRUE(SleepPump([&] { return app->m_mgr->GetCount() == 0 && FindSleepDialog() == nullptr; }));
    EXPECT_EQ(app->Sleep("SleepWaitIdle"), 1);
    EXPECT_TRUE(app->Logged("LNS123 Request for ScanAllFiles to shutdown issued."));
    // Stopped before its checks: the run did nothing.
    EXPECT_TRUE(app->Logged("LNS123 ScanAllFiles process error."));
    app->SetMainFrame(nullptr);
}

}  // namespace
