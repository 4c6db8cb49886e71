#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "TaskTestApp.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzSTM.h"
#include "tz/platform/Clock.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Thread.h"

namespace {

constexpr unsigned kWaitMs = 60000;
constexpr std::time_t kJan2 = 1704190800;  // 01/02/24 10:20 UTC

struct StmTest : ::testing::Test {
    StmTest() {
        app.m_mgr = &mgr;
        previous = TzSetMsgWindowFactory(&windows);
        tz::SetClock([] { return kJan2; });
    }
    // A monitor still running (a failed assertion) is stopped and waited
    // for before the application goes away.
    ~StmTest() override {
        for (const TzThreadHandle& m : monitors)
            if (m.PostThreadMessage(WM_TZ_TASK_COMMAND, TASK_CMD_STOP, 0)) m.WaitForEnd(kWaitMs);
        tz::SetClock({});
        TzSetMsgWindowFactory(previous);
    }

    // Keeps a hold on a monitor that has just started (it lives until it is
    // told to end), so the test can wait for its real end.
    CTzSTM* Track(CTzSTM* stm) {
        if (stm) monitors.push_back(stm->GetHandle());
        return stm;
    }

    // Starts a plain message monitor as the reminder starter does.
    CTzSTM* StartMessage(int templateId, const std::string& text) {
        auto* stm = static_cast<CTzSTM*>(TzBeginThread(TZ_RUNTIME_CLASS(CTzSTM), THREAD_PRIORITY_BELOW_NORMAL, true));
        stm->SetAutoDelete(false);
        stm->m_nDlgId = templateId;
        stm->m_strText = text;
        stm->m_strName = "Msg";
        app.AddThread(stm, true);
        Track(stm);
        stm->ResumeThread();
        return stm;
    }
    // Waits until the window has shown that many texts and, when given,
    // that caption (the caption follows the text).
    bool WaitShown(std::size_t window, int texts, const std::string& caption = {}) {
        return windows.WaitFor(
            [&](const auto& w) {
                return w.size() > window && w[window].textsShown >= texts &&
                       (caption.empty() || w[window].caption == caption);
            },
            kWaitMs);
    }
    // The last monitor started has ended: unregistered, its object deleted.
    bool WaitReleased() {
        return monitors.back().WaitForEnd(kWaitMs) && mgr.GetCount() == 0 &&
               app.Logged("KZS999 CTzSTM is released.");
    }

    CTaskTestApp app;
    CTzTaskMgr mgr;
    TzHeadlessMsgWindows windows;
    TzMsgWindowFactory* previous;
    std::vector<TzThreadHandle> monitors;
};

TEST_F(StmTest, TaskStatusWindowListsTheTasksAndRefreshesOnCommandAndOnOK) {
    CTzSTM* stm = Track(mgr.ShowTaskStatus());
    ASSERT_NE(stm, nullptr);
    ASSERT_TRUE(WaitShown(0, 1, "SHS131 ShowActiveTasks At 01/02/24 10:20"));
    TzHeadlessMsgWindows::Shown w = windows.Windows()[0];
    EXPECT_EQ(w.templateId, IDD_TZ_STATUS);
    EXPECT_EQ(w.text, "\r\nSHS131 TaskMgr Status: 0 0 0 0 0 0 Threads are active.");  // listed before it was started
    EXPECT_EQ(stm->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_TRUE(app.Logged("SHS129 TzTaskMgr::AddThread [TzTaskMgr ShowActiveTasks] to List."));

    const std::string listed =
        "MA - TzTaskMgr ShowActiveTasks\r\n\r\nSHS131 TaskMgr Status: 1 1 1 0 0 0 Threads are active.";
    ASSERT_TRUE(mgr.PostToTask(stm, WM_TZ_TASK_COMMAND, TASK_CMD_REFRESH, 0));
    ASSERT_TRUE(WaitShown(0, 2, "KZS123 ShowActiveTasks At 01/02/24 10:20"));
    EXPECT_EQ(windows.Windows()[0].text, listed);

    ASSERT_TRUE(mgr.PostToTask(stm, WM_COMMAND, IDOK, 0));  // OK refreshes, the window stays
    ASSERT_TRUE(WaitShown(0, 3));
    EXPECT_EQ(windows.Windows()[0].text, listed);
    EXPECT_FALSE(windows.Windows()[0].destroyed);

    ASSERT_TRUE(mgr.PostToTask(stm, WM_TZ_TASK_COMMAND, TASK_CMD_STOP, 0));
    ASSERT_TRUE(WaitReleased());
    EXPECT_TRUE(windows.Windows()[0].destroyed);
    EXPECT_TRUE(app.Logged("KZS121 Start CTzSTM StopSubTask."));
    EXPECT_TRUE(app.Logged("COS900 CTzMsgDlg OnDestroy."));
    EXPECT_TRUE(app.Logged("KZS122 CTzSTM ExitInstance"));
    EXPECT_TRUE(app.Logged("SHS125 RemoveThread: Active Thread [TzTaskMgr ShowActiveTasks]."));
}

TEST_F(StmTest, PlainMessageShowsItsTextAndARefreshSaysThereIsNoMore) {
    CTzSTM* stm = StartMessage(IDD_TZ_REMINDER, "Call Ann");
    ASSERT_TRUE(WaitShown(0, 1));
    EXPECT_EQ(windows.Windows()[0].text, "Call Ann");
    EXPECT_EQ(windows.Windows()[0].caption, "Reminder");

    ASSERT_TRUE(mgr.PostToTask(stm, WM_TZ_TASK_COMMAND, TASK_CMD_START, 0));  // not a monitor's command
    ASSERT_TRUE(mgr.PostToTask(stm, WM_TZ_TASK_COMMAND, TASK_CMD_REFRESH, 0));
    ASSERT_TRUE(WaitShown(0, 2));
    TzHeadlessMsgWindows::Shown w = windows.Windows()[0];
    EXPECT_EQ(w.textsShown, 2);
    EXPECT_EQ(w.text, "KZS123 No additional information available.");
    EXPECT_EQ(w.caption, "Reminder");

    ASSERT_TRUE(mgr.PostToTask(stm, WM_CLOSE, 0, 0));
    ASSERT_TRUE(WaitReleased());
}

// Cancel, the close box and a stop request all end the thread and unregister
// it; so does a stop request to a monitor whose window could not be made.
TEST_F(StmTest, EveryWayOfClosingEndsAndUnregistersTheMonitor) {
    struct Case {
        int templateId;
        unsigned message;
        TzWParam wParam;
    };
    const Case cases[] = {
        {IDD_TZ_MESSAGE, WM_COMMAND, IDCANCEL},
        {IDD_TZ_MESSAGE, WM_CLOSE, 0},
        {IDD_TZ_MESSAGE, WM_TZ_TASK_COMMAND, TASK_CMD_STOP},
        {999, WM_TZ_TASK_COMMAND, TASK_CMD_STOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.templateId) + "/" + std::to_string(c.message));
        app.ClearLines();
        std::size_t before = windows.Windows().size();
        CTzSTM* stm = StartMessage(c.templateId, "Bye");
        if (c.templateId != 999) {
            ASSERT_TRUE(WaitShown(before, 1));
        }
        ASSERT_TRUE(mgr.PostToTask(stm, c.message, c.wParam, 0));
        ASSERT_TRUE(WaitReleased());
        EXPECT_FALSE(mgr.IsRegistered(stm));
        EXPECT_EQ(windows.Windows().size(), before + (c.templateId != 999 ? 1 : 0));
        if (c.templateId != 999) {
            EXPECT_TRUE(windows.Windows()[before].destroyed);
        }
    }
}

}  // namespace
