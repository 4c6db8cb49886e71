// The driver's script interpreter without windows: scripts as text tables,
// a recording session in place of the view, and the run traced step by step
// (network actions, client stops, pauses and the run's end).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/nodeview/TzNDrvScript.h"

namespace {

// One record: field 1 (state), field 6 (kind), field 7 (action), fields 8 to 10.
std::string Record(const std::string& action, const std::string& p8 = {}, const std::string& p9 = {},
                   const std::string& p10 = {}, const std::string& state = "0", const std::string& kind = "RSO") {
    return state + "<>0<>001<>12/15/26<>10:00<>" + kind + "<>" + action + "<>" + p8 + "<>" + p9 + "<>" + p10 +
           "<>\r\n";
}

// Records what the script asks of the view. The trace has one word per
// request and "|" after each step.
class RecordingSession : public TzNDrvSession {
public:
    Readiness readiness = Readiness::Ready;
    bool openFails = false;
    std::string unreachable;  // a node that "Next" cannot reach
    TzNDrvScript* script = nullptr;
    bool socket = false;
    std::string trace;
    std::vector<std::string> shown;

    Readiness StepReadiness() override { return readiness; }
    void NextNode(TzNDrvScript& s) override {
        trace += "next:" + s.m_strFile + "/" + s.m_strNode + " ";
        if (s.m_strNode == unreachable) s.NodeNotAvailable();
    }
    void ChangeTopic(TzNDrvScript& s) override { trace += "topic:" + s.m_strFile + "/" + s.m_strNode + " "; }
    void OpenSession(TzNDrvScript& s) override {
        trace += "open:" + s.m_strSystem + "/" + s.m_strFile + "/" + s.m_strNode + " ";
        socket = !openFails;
    }
    void SetBusy(bool on) override { trace += on ? "busy " : "idle "; }
    bool HasNodeDocument() override { return true; }
    bool HasClientSocket() override { return socket; }
    void StopClient() override {
        if (socket) trace += "stop ";
        socket = false;
    }
    void Show(const std::string& line) override {
        shown.push_back(line);
        if (line.starts_with("IBS130") || line.starts_with("IBS131")) trace += line.substr(0, 6) + " ";
    }
    void UpdateViews() override {}
    void StopTimer() override {}
    void StartPause(int ms) override { trace += "pause" + std::to_string(ms) + " "; }
};

class TzNDrvScriptTest : public ::testing::Test {
protected:
    void SetUp() override { m_session.script = &m_script; }
    // Starts the script and takes steps (each pause elapsing at once) until
    // the run ends or `maxSteps` were taken.
    void Run(const std::string& text, int maxSteps = 20) {
        m_script.SetText(text);
        m_script.Start();
        m_session.trace.clear();
        for (int n = 0; n < maxSteps && m_script.m_bRunning; ++n) Step();
    }
    void Step() {
        m_script.Step(1, 2);
        while (m_script.IsPaused()) m_script.ResumeAfterPause();
        m_session.trace += "| ";
    }

    TzProcessStateGuard m_state;
    CTzTestApp m_app;
    RecordingSession m_session;
    TzNDrvScript m_script{m_session};
};

}  // namespace

// The four-record example: the limit, then open, go, close per cycle; six
// actions in two cycles.
TEST_F(TzNDrvScriptTest, FourRecordExampleRunsTwoCyclesOfThreeActions) {
    const std::string script = Record("Set Limit", "2") + Record("Open Session", "Alpha", "Notes.htx", "Intro") +
                               Record("Next", "Notes.htx", "Details") + Record("Close Session");
    Run(script);
    const std::string cycle = "open:Alpha/Notes.htx/Intro | next:Notes.htx/Details | pause500 stop ";
    EXPECT_EQ(m_session.trace, cycle + "| " + cycle + "IBS130 | ");
    EXPECT_EQ(m_script.m_nActions, 6u);
    EXPECT_EQ(m_script.m_nCycle, 2u);
    EXPECT_EQ(m_script.m_nEntry, 0u);
    EXPECT_FALSE(m_script.m_bRunning);
    EXPECT_TRUE(m_app.Logged("IBS121 Driver Script has 4 entries: with 4 active."));
    EXPECT_TRUE(m_app.Logged("IBS130 Script complete with 2 cycle(s)."));
    EXPECT_EQ(m_session.shown.back(), "IBS130 Script complete with 2 cycle(s).");
    EXPECT_TRUE(m_app.Logged("IBS125 [ 4] Close RSO Client Session"));
    EXPECT_TRUE(m_app.Logged("IBS123 Next Topic/Node = 'Notes.htx'/'Details'"));

    // The actions count on over a second run; the cycle starts again at 1.
    Run(script);
    EXPECT_EQ(m_script.m_nActions, 12u);
    EXPECT_EQ(m_script.m_nCycle, 2u);
}

// How each script ends and how many cycles it runs.
TEST_F(TzNDrvScriptTest, CyclesLimitsAndTheEndsOfACycle) {
    const std::string next = Record("Next", "A.htx", "One");
    struct Case {
        const char* name;
        std::string script;
        std::string trace;  // empty: not compared
        uint32_t cycles;
        uint32_t actions;
    } cases[] = {
        // One record with the default limit: the second step runs out.
        {"single Next", next, "next:A.htx/One | pause500 IBS130 | ", 1, 1},
        {"limit 3", Record("Set Limit", "3") + next, "", 3, 3},
        {"limit 0", Record("Set Limit", "0") + next, "", 1, 1},
        {"limit not a number", Record("Set Limit", "many") + next, "", 1, 1},
        // Only skipped records: each cycle is a step that runs out.
        {"nothing active",
         Record("Next", "A.htx", "One", "", "1") + Record("Next", "A.htx", "Two", "", "0", "DBF"),
         "pause500 IBS130 | ", 1, 0},
        // Inactive or foreign records between active ones leave no trace.
        {"skipped records",
         Record("Set Limit", "2") + Record("Next", "A.htx", "Skip", "", "x") + next +
             Record("Set Limit", "9", "", "", "0", "rsx"),
         "next:A.htx/One | pause500 | next:A.htx/One | pause500 IBS130 | ", 2, 2},
        // "End Script" in the middle: the lines after it never run.
        {"End Script in the middle",
         Record("Set Limit", "2") + next + Record("end script") + Record("Next", "A.htx", "Never"),
         "next:A.htx/One | pause500 | next:A.htx/One | pause500 IBS130 | ", 2, 2},
        // "Close Session" before the last line does not end the cycle.
        {"Close Session in the middle",
         Record("Open Session", "Beta", "B.htx", "Top") + Record("Close Session") + next,
         "open:Beta/B.htx/Top | pause500 stop | next:A.htx/One | pause500 IBS130 | ", 1, 3},
        {"other words and case", Record("NEXT", "A.htx", "One") + Record("Jump", "x") + Record("opentopic", "B.htx", "Two"),
         "next:A.htx/One | topic:B.htx/Two | pause500 IBS130 | ", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_script.m_nLimit = 1;
        const uint32_t before = m_script.m_nActions;
        Run(c.script);
        if (!c.trace.empty()) {
            EXPECT_EQ(m_session.trace, c.trace);
        }
        EXPECT_FALSE(m_script.m_bRunning);
        EXPECT_EQ(m_script.m_nCycle, c.cycles);
        EXPECT_EQ(m_script.m_nActions - before, c.actions);
        EXPECT_TRUE(m_app.Logged("IBS130 Script complete with " + std::to_string(c.cycles) + " cycle(s)."));
    }
}

// A negative limit wraps to a very large one: the script repeats until
// stopped from outside.
TEST_F(TzNDrvScriptTest, NegativeLimitRepeatsUntilStopped) {
    Run(Record("Set Limit", "-1") + Record("Next", "A.htx", "One"), 40);
    EXPECT_EQ(m_script.m_nLimit, 0xFFFFFFFFu);
    EXPECT_TRUE(m_script.m_bRunning);
    EXPECT_EQ(m_script.m_nCycle, 21u);
    EXPECT_EQ(m_script.ParseNumber("  12abc"), 12u);
    EXPECT_EQ(m_script.ParseNumber("+7"), 7u);
    EXPECT_EQ(m_script.ParseNumber(""), 0u);
}

// "Detail", "Delay" and "Test" take "On" in any case; anything else is off.
// With "Delay" on each step begins with a two-second pause.
TEST_F(TzNDrvScriptTest, SwitchesDetailDelayAndTest) {
    struct Case {
        const char* word;
        const char* value;
        bool on;
    } cases[] = {{"Detail", "on", true}, {"Detail", "yes", false}, {"detail", "ON", true},
                 {"Delay", "On", true},  {"Delay", "off", false},  {"Test", "oN", true},
                 {"Test", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + c.value);
        m_script.m_bDetail = !c.on;
        m_script.m_bDelay = false;
        Run(Record(c.word, c.value) + Record("Next", "A.htx", "One"), 1);
        const std::string word = c.word;
        if (word == "Detail" || word == "detail") {
            EXPECT_EQ(m_script.m_bDetail, c.on);
        }
        if (word == "Delay") {
            EXPECT_EQ(m_script.m_bDelay, c.on);
        }
        if (word == "Test") {
            EXPECT_EQ(m_session.trace, std::string(c.on ? "busy " : "idle ") + "next:A.htx/One | ");
        }
    }
    // The delay comes before the step's work.
    m_script.m_bDelay = false;
    Run(Record("Delay", "on") + Record("Next", "A.htx", "One") + Record("Next", "A.htx", "Two"), 2);
    EXPECT_EQ(m_session.trace, "next:A.htx/One | pause2000 next:A.htx/Two | ");
}

// A step waits while the topic document is missing, has no node or waits
// for the server; the line number stays where it was.
TEST_F(TzNDrvScriptTest, StepsWaitForTheTopicDocument) {
    m_script.SetText(Record("Next", "A.htx", "One"));
    m_script.Start();
    using R = TzNDrvSession::Readiness;
    for (R r : {R::NoTopicDocument, R::NoHeaderNode, R::WaitingForServer}) {
        m_session.readiness = r;
        Step();
    }
    EXPECT_EQ(m_session.trace, "| | | ");
    EXPECT_EQ(m_script.m_nEntry, 0u);
    EXPECT_TRUE(m_app.Logged("IBS128 Missing SDoc [Logic error]."));
    EXPECT_TRUE(m_app.Logged("IBS128 Missing pNode [Wait for File]."));
    m_session.readiness = R::Ready;
    Step();
    EXPECT_EQ(m_script.m_nEntry, 1u);

    // Not running: a step does nothing.
    m_script.m_bRunning = false;
    m_session.trace.clear();
    Step();
    EXPECT_EQ(m_session.trace, "| ");
    EXPECT_EQ(m_script.m_nEntry, 1u);
}

// A node that cannot be reached while a session is open stops the run and
// closes the session; without a session nothing happens.
TEST_F(TzNDrvScriptTest, UnreachableNodeStopsTheRunWhileASessionIsOpen) {
    m_session.unreachable = "Gone";
    const std::string script = Record("Open Session", "Beta", "B.htx", "Top") + Record("Next", "B.htx", "Gone") +
                               Record("Next", "B.htx", "After");
    Run(script);
    EXPECT_EQ(m_session.trace, "open:Beta/B.htx/Top | next:B.htx/Gone pause500 stop IBS131 | ");
    EXPECT_TRUE(m_app.Logged("IBS131 Node 'Gone' not Available at 2 in cycle 1"));
    EXPECT_FALSE(m_script.m_bRunning);

    m_session.openFails = true;  // no socket: the run goes on
    Run(script);
    EXPECT_EQ(m_session.trace, "open:Beta/B.htx/Top | next:B.htx/Gone | next:B.htx/After | pause500 IBS130 | ");
}

// The script file: read once, created empty when missing; an empty script
// does not start.
TEST_F(TzNDrvScriptTest, ScriptFileIsCreatedWhenMissing) {
    const auto folder = TzTestFolder("ndrvscript");
    std::filesystem::create_directories(folder);
    tz::SetDriveMapping('C', folder.string());
    const std::string path = "C:\\sub\\NScript.dbf";
    ASSERT_TRUE(m_script.Load(path));
    EXPECT_TRUE(std::filesystem::exists(folder / "sub" / "NScript.dbf"));
    EXPECT_FALSE(m_script.Start());
    EXPECT_FALSE(m_script.m_bRunning);
    EXPECT_TRUE(m_app.Logged("IBS121 Driver Script has 0 entries: with 0 active."));

    std::ofstream(folder / "sub" / "NScript.dbf", std::ios::binary) << Record("Next", "A.htx", "One") << Record("Next", "A.htx", "Two", "", "1");
    ASSERT_TRUE(m_script.Load(path));
    EXPECT_TRUE(m_script.Start());
    EXPECT_TRUE(m_app.Logged("IBS121 Driver Script has 2 entries: with 1 active."));
    std::filesystem::remove_all(folder);
}
