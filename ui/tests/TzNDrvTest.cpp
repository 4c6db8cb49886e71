// The network test driver's window on the offscreen platform, opened through
// the program's own template 227 on a ".xtx" topic of a copy of the sample
// knowledge base: its menu, the steps that its timer asks for, the node
// display, the status panes, Enter and Esc. The sessions here stay local;
// the driver against a node server is in TzNDrvNetTest.cpp.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzAppWindows.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNDrv.h"

namespace {

constexpr unsigned kBoundMs = 30000;  // a bound for waiting, never a timing claim

std::string Record(const std::string& action, const std::string& p8 = {}, const std::string& p9 = {}) {
    return "0<>0<>001<>12/15/26<>10:00<>RSO<>" + action + "<>" + p8 + "<>" + p9 + "<><>\r\n";
}

// A topic of plain nodes "N0" to "N2".
std::string DriverTopic() {
    TzTopicText t;
    for (int i = 0; i < 3; ++i)
        t.Node("N" + std::to_string(i), {TzTopicText::Title("Node " + std::to_string(i)), ";cdate:06/01/24",
                                         "Text of node " + std::to_string(i) + "."});
    return t.Bytes();
}

}  // namespace

class TzNDrvTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        m_frame->GetWidget()->resize(1200, 800);
        m_frame->GetWidget()->show();
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        (void)added;
        m_kb.Write("Garden/HTX/Garden/Drive.xtx", DriverTopic());
    }
    void TearDown() override {
        AfxGetDocManager()->CloseAllDocuments();
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        Settle();
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // Writes the script, then opens the driver window.
    CTzNDrv* Open(const std::string& script) {
        m_kb.Write("NScript.dbf", script);
        CDocument* doc = AfxGetDocManager()->OpenDocumentFile("C:\\KB1\\Garden\\HTX\\Garden\\Drive.xtx");
        if (!doc) return nullptr;
        Settle();
        for (CView* v : doc->GetViews())
            if (auto* d = dynamic_cast<CTzNDrv*>(v)) return d;
        return nullptr;
    }
    // One tick of the step timer, the step it posts and the pauses it starts.
    // The test alone drives the steps: the window's own two-second timer
    // would add steps of its own on a slow machine.
    void Tick(CTzNDrv& view) {
        view.KillTimer(CTzNDrv::kStepTimerId);
        view.OnTimer(CTzNDrv::kStepTimerId);
        Settle();
        ASSERT_TRUE(TzPumpUntil([&] { return !view.Script().IsPaused(); }, kBoundMs));
    }
    bool Run(CTzNDrv& view, int maxTicks) {
        for (int n = 0; n < maxTicks && view.Script().m_bRunning; ++n) Tick(view);
        return !view.Script().m_bRunning;
    }
    std::string Screen(CTzNDrv& view) { return view.Screen().ScreenBuffer(); }
    std::string Pane(int n) { return m_frame->GetStatusBar().GetPaneText(n); }
    bool Command(unsigned id) { return m_frame->OnCmdMsg(id, TzCmdCall::Run, nullptr); }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("ndrv")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    CTzKbUserApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
};

// The ".xtx" topic opens the driver under menu 227; "Start Script" runs the
// script under the timer: the node display follows each "Next", the status
// bar shows the cycle, and the run ends after its cycles.
TEST_F(TzNDrvTest, StartScriptRunsTheCyclesAndShowsEachNode) {
    CTzNDrv* view = Open(Record("Set Limit", "2") + Record("Detail", "On") + Record("Next", "Drive.xtx", "N1") +
                         Record("Next", "Drive.xtx", "N2"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetDocTemplate()->GetResourceId(), 227u);
    EXPECT_TRUE(m_app.Logged("IBS120 Driver Script was loaded."));
    EXPECT_EQ(m_frame->GetMenuId(), 227u);
    EXPECT_FALSE(view->Script().m_bRunning);  // idle until started
    CCmdUI save(57603);
    m_frame->OnCmdMsg(57603, TzCmdCall::Update, &save);
    EXPECT_FALSE(save.m_bEnabled);

    // Edits of the script after the window opened have no effect.
    m_kb.Write("NScript.dbf", Record("End Script"));
    ASSERT_TRUE(Command(33205));
    EXPECT_TRUE(view->IsTimerOn());
    EXPECT_EQ(view->TimerInterval(CTzNDrv::kStepTimerId), 2000);
    EXPECT_TRUE(Screen(*view).starts_with("IBS121 Driver Script has 4 entries: with 4 active."));

    Tick(*view);
    EXPECT_EQ(view->GetParentFrame()->GetWindowText(), "Node 1 06/01/24");
    EXPECT_EQ(view->m_strNodeName, "N1");
    EXPECT_EQ(Pane(4), "Drive");
    EXPECT_EQ(Pane(8), "TzL= 1");
    Tick(*view);
    Tick(*view);  // runs out: the session closes and cycle 2 begins
    EXPECT_EQ(view->Script().m_nCycle, 2u);
    Tick(*view);
    EXPECT_EQ(Pane(8), "TzL= 2");
    ASSERT_TRUE(Run(*view, 5));
    EXPECT_EQ(view->Script().m_nActions, 4u);
    EXPECT_TRUE(m_app.Logged("IBS130 Script complete with 2 cycle(s)."));
    const std::string screen = Screen(*view);
    EXPECT_NE(screen.find("IBS126 [ 3] Find: 'Drive.xtx'/'N1'"), std::string::npos);
    EXPECT_NE(screen.find("IBS125 [ 5] Close RSO Client Session"), std::string::npos);
    EXPECT_NE(screen.find("IBS130 Script complete with 2 cycle(s)."), std::string::npos);
    Tick(*view);  // the tick after the end stops the timer
    EXPECT_FALSE(view->IsTimerOn());
}

// Enter closes the session and starts again at cycle 1 on a cleared screen;
// Esc ends the run, closes the session and the window.
TEST_F(TzNDrvTest, EnterStartsAgainAndEscapeClosesTheWindow) {
    CTzNDrv* view =
        Open(Record("Set Limit", "3") + Record("Next", "Drive.xtx", "N1") + Record("Next", "Drive.xtx", "N2"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Command(33205));
    for (int n = 0; n < 4; ++n) Tick(*view);
    EXPECT_EQ(view->Script().m_nCycle, 2u);

    ASSERT_TRUE(Command(32796));
    ASSERT_TRUE(TzPumpUntil([&] { return !view->Script().IsPaused(); }, kBoundMs));
    EXPECT_EQ(view->Script().m_nCycle, 1u);
    EXPECT_EQ(view->Script().m_nEntry, 0u);
    EXPECT_TRUE(view->Script().m_bRunning);
    EXPECT_TRUE(Screen(*view).starts_with("IBS121 Driver Script has 3 entries: with 3 active."));
    EXPECT_EQ(view->Script().m_nActions, 3u);  // never reset

    Tick(*view);
    ASSERT_TRUE(Command(32797));
    EXPECT_FALSE(view->Script().m_bRunning);
    EXPECT_FALSE(view->IsTimerOn());
    EXPECT_TRUE(m_app.Logged("IBS129 Start CTzNDrv::OnEscape."));
    ASSERT_TRUE(TzPumpUntil([&] { return m_app.Logged("IBS100 ------- E TzNDrv -------."); }, kBoundMs));
    EXPECT_TRUE(m_app.Logged("IBS998 1/4 RSO Sessions/Nodes processed."));
    EXPECT_EQ(m_frame->GetMenuId(), 128u);
}

// A script of no lines does not start; "Open Session" to a system that
// cannot be reached shows the failure and stops the run.
TEST_F(TzNDrvTest, EmptyScriptAndSessionThatCannotOpen) {
    CTzNDrv* view = Open("");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Command(33205));
    EXPECT_FALSE(view->Script().m_bRunning);
    EXPECT_TRUE(m_app.Logged("IBS121 Driver Script has 0 entries: with 0 active."));
    Tick(*view);
    EXPECT_FALSE(view->IsTimerOn());
    AfxGetDocManager()->CloseAllDocuments();
    Settle();

    view = Open(Record("Open Session", "Nowhere", "Drive.xtx") + Record("Next", "Drive.xtx", "N1"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Command(33205));
    Tick(*view);
    EXPECT_FALSE(view->Script().m_bRunning);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"IBX122 Unable to Open RSO Client Session"});
    EXPECT_TRUE(m_app.Logged("IBX122 Unable to Open RSO Client Session"));
    EXPECT_NE(Screen(*view).find("IBS122 [ 1] Open RSO Client Session to 'Nowhere'"), std::string::npos);
    EXPECT_EQ(view->Script().m_nActions, 1u);
}
