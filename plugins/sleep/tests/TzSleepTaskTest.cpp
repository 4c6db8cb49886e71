// The plug-in's exports, its worker and the sleep-mode task with dialog 282,
// loaded by name through the real loader.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "TzSleepTestKit.h"

namespace {

struct SleepTask : ::testing::Test {
    void SetUp() override { TzTestQApp(); }
    void TearDown() override {
        app.Sleep("SleepHold", nullptr);
        app.Sleep("StopSleepMode");
        app.Sleep("SleepWaitIdle");
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TzProcessStateGuard state;
    TzQtUiLoop loop;
    SleepApp app;
};

TEST_F(SleepTask, SecondRunSleepWhileOneRunsGivesZeroAndStopEndsTheWorker) {
    ASSERT_EQ(app.Sleep("SleepHold", reinterpret_cast<void*>(1)), 1);
    EXPECT_EQ(app.Sleep("RunSleep"), 2);
    EXPECT_EQ(app.Sleep("RunSleep", 0x20u), 0);
    EXPECT_EQ(app.Sleep("SleepRunning"), 1);

    // The user-interface thread only asks: the worker ends by itself.
    EXPECT_EQ(app.Sleep("StopSleep"), 0);
    EXPECT_EQ(app.Sleep("SleepWaitIdle"), 1);
    EXPECT_EQ(app.Sleep("SleepRunning"), 0);
    EXPECT_EQ(app.LinesWith("LNS123 Request for ScanAllFiles to shutdown issued.").size(), 1u);
    // Stopped before its checks: refused as a stopped base.
    EXPECT_EQ(app.LinesWith("LNS123 ScanAllFiles process error.").size(), 1u);

    // The worker object went with the stop: a new run starts; one that
    // refuses at once (no file table) ends by itself.
    EXPECT_EQ(app.Sleep("RunSleep"), 2);
    EXPECT_EQ(app.Sleep("SleepWaitIdle"), 1);
    EXPECT_EQ(app.Sleep("SleepRunning"), 0);
    // Its worker object stays until a stop: -2, as long as it is not stopped.
    EXPECT_EQ(app.Sleep("RunSleep"), -2);
    EXPECT_EQ(app.Sleep("StopSleep"), 0);
    EXPECT_EQ(app.LinesWith("LNX123 ScanAllFiles Thread not active.").size(), 1u);
    EXPECT_EQ(app.Sleep("StopSleep"), 0);
}

TEST_F(SleepTask, StopSleepModeWithoutTaskGivesMinusFive) {
    EXPECT_EQ(app.Sleep("StopSleepMode"), -5);
    EXPECT_EQ(app.Sleep("StopSleepMode", 0x1000000u), -5);
}

TEST_F(SleepTask, TaskShowsDialog282AndCancelStopsTheWorkerBeforeTheTaskEnds) {
    ASSERT_EQ(app.Sleep("SleepHold", reinterpret_cast<void*>(1)), 1);
    EXPECT_EQ(app.Sleep("RunSleepMode"), 4);
    EXPECT_EQ(app.Sleep("RunSleepMode"), -4);
    QDialog* dlg = nullptr;
    ASSERT_TRUE(SleepPump([&] { return (dlg = FindSleepDialog()) != nullptr; }));
    auto* step = dlg->findChild<QLineEdit*>(QStringLiteral("ctl1066"));
    ASSERT_NE(step, nullptr);
    ASSERT_NE(dlg->findChild<QLineEdit*>(QStringLiteral("ctl1067")), nullptr);
    ASSERT_TRUE(SleepPump([&] { return step->text() == QStringLiteral("SleepMode has started"); }));
    ASSERT_TRUE(SleepPump([&] { return app.Sleep("SleepRunning") == 1; }));

    const int tasks = app.m_mgr->GetCount();
    EXPECT_EQ(tasks, 1);
    dlg->findChild<QPushButton*>(QStringLiteral("ctl2"))->click();
    ASSERT_TRUE(SleepPump([&] { return app.m_mgr->GetCount() == 0 && FindSleepDialog() == nullptr; }));
    EXPECT_EQ(app.Sleep("SleepWaitIdle"), 1);
    EXPECT_EQ(app.Sleep("SleepRunning"), 0);
    EXPECT_EQ(app.LinesWith("LNS123 Request for ScanAllFiles to shutdown issued.").size(), 1u);
    // The task is gone: a new one may start, and a stop finds none.
    EXPECT_EQ(app.Sleep("StopSleepMode"), -5);
}

// Unloading the plug-in ends its task and its worker (held at its start)
// before the library goes, without the program's stop-all.
TEST_F(SleepTask, UnloadEndsTheTaskAndTheWorker) {
    ASSERT_EQ(app.Sleep("SleepHold", reinterpret_cast<void*>(1)), 1);
    ASSERT_EQ(app.Sleep("RunSleepMode"), 4);
    ASSERT_TRUE(SleepPump([&] { return app.Sleep("SleepArrived") == 1 && FindSleepDialog() != nullptr; }));
    ASSERT_EQ(app.m_mgr->GetCount(), 1u);

    delete app.m_dlls;
    app.m_dlls = new CTzDLMList;
    EXPECT_EQ(app.m_mgr->GetCount(), 0u);
    EXPECT_TRUE(SleepPump([] { return FindSleepDialog() == nullptr; }));
    // Stopped before its checks: the worker refused as on a stopped base.
    EXPECT_EQ(app.LinesWith("LNS123 ScanAllFiles process error.").size(), 1u);
}

TEST_F(SleepTask, TaskThreadThatCannotBeMadeGivesMinusFour) {
    ASSERT_EQ(app.Sleep("SleepFailNextTask"), 1);
    EXPECT_EQ(app.Sleep("RunSleepMode"), -4);
    EXPECT_EQ(app.Sleep("StopSleepMode"), -5);
}

}  // namespace
