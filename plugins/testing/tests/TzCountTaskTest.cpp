#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "ScriptedAnswerer.h"
#include "TzAnalysisTask.h"
#include "TzCountPlugin.h"
#include "TzTaskTestApp.h"
#include "tz/kb/TzMessages.h"

namespace {

const std::vector<std::string> kLifecycle = {"TCS", "TCX", "TCE"};

// Signals once the worker has reached the unit, then holds it there until
// the stop was requested.
struct HoldAtUnit {
    explicit HoldAtUnit(int u) : unit(u) {}
    int unit;
    TzWorkerBlock* block = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false;

    std::function<void(int)> Hook() {
        return [this](int i) {
            if (i != unit) return;
            {
                std::lock_guard lock(mutex);
                arrived = true;
                changed.notify_all();
            }
            block->WaitWhile(TZ_WORKER_RUNNING);
        };
    }
    void WaitForArrival() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return arrived; });
    }
};

struct AnalysisTask : ::testing::Test {
    CTzTaskTestApp app;
    TzHeadlessTaskWindowsGuard windows;
    TzWorkerBlock* block = nullptr;

    void SetUp() override { ASSERT_EQ(app.CallDll(kTzCountDll, "CountBlock", &block), 1); }
    int Start(TzCountRequest& req) { return app.CallDll(kTzCountDll, "StartCount", &req); }
    void WaitForTasks() { ASSERT_EQ(app.CallDll(kTzCountDll, "WaitTasks", nullptr), 1); }
    std::vector<std::string> Lifecycle() const { return app.LinesWith(kLifecycle); }
};

TEST_F(AnalysisTask, NormalEndShowsProgressClosesItselfAndLogsInOrder) {
    TzCountRequest req;
    req.units = 3;
    ASSERT_EQ(Start(req), 1);
    WaitForTasks();
    EXPECT_EQ(req.result.load(), 0);
    EXPECT_EQ(req.counted.load(), 3);
    EXPECT_EQ(block->State(), TZ_WORKER_IDLE);
    const auto shown = windows.Windows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].templateId, IDD_TZ_TASK_PROGRESS);
    EXPECT_TRUE(shown[0].destroyed);
    EXPECT_EQ(Lifecycle(), (std::vector<std::string>{
                               "TCS100 ------- S Count -------.",
                               "TCS100 TzCountTask is created.",
                               "TCS100 TzCountDlg is created.",
                               "TCS120 CountUnits is Starting.",
                               "TCS900 TzCountDlg OnCancel.",
                               "TCX123 CountUnits Thread not active.",
                               "TCS900 TzCountDlg OnDestroy.",
                               "TCS997 TzCountDlg PostNcDestroy.",
                               "TCS998 CTzCountTask ExitInstance",
                               "TCS999 TzCountTask is released.",
                               "TCS100 ------- E Count -------.",
                           }));
    EXPECT_EQ(app.m_mgr->GetCount(), 0u) << "the task unregistered itself";
}

TEST_F(AnalysisTask, CancelStopsTheWorkerWithinOneUnitAndTheNextStartIsAccepted) {
    HoldAtUnit hold(1);
    hold.block = block;
    TzCountRequest req;
    req.units = -1;
    req.onUnit = hold.Hook();
    ASSERT_EQ(Start(req), 1);
    hold.WaitForArrival();
    ASSERT_TRUE(windows.WaitFor([](const auto& w) { return !w.empty() && w[0].visible; }, 60000));

    TzCountRequest second;
    EXPECT_EQ(Start(second), -1) << "refused while the worker runs";
    EXPECT_TRUE(app.Logged("KMS158 TzBDLL94 StartCount return code = -1"));

    ASSERT_TRUE(windows.Press(0, IDCANCEL));
    WaitForTasks();
    EXPECT_EQ(req.result.load(), -2);
    EXPECT_EQ(req.counted.load(), 2) << "the unit under way ends, no further one begins";
    EXPECT_EQ(Lifecycle(), (std::vector<std::string>{
                               "TCS100 ------- S Count -------.",
                               "TCS100 TzCountTask is created.",
                               "TCS100 TzCountDlg is created.",
                               "TCS120 CountUnits is Starting.",
                               "TCS900 TzCountDlg OnCancel.",
                               "TCS123 Request for CountUnits to shutdown issued.",
                               "TCS900 TzCountDlg OnDestroy.",
                               "TCS997 TzCountDlg PostNcDestroy.",
                               "TCS998 CTzCountTask ExitInstance",
                               "TCS999 TzCountTask is released.",
                               "TCS100 ------- E Count -------.",
                           }));
    EXPECT_EQ(block->State(), TZ_WORKER_IDLE);

    TzCountRequest again;
    again.units = 2;
    ASSERT_EQ(Start(again), 1);
    WaitForTasks();
    EXPECT_EQ(again.result.load(), 0);
    EXPECT_EQ(again.counted.load(), 2);
}

TEST_F(AnalysisTask, WorkerWithoutDialogGoesZeroTwoZeroAndShowsNothing) {
    std::vector<int32_t> states;
    TzCountRequest req;
    req.units = 2;
    req.dialog = false;
    req.onUnit = [&](int) { states.push_back(block->State()); };
    ASSERT_EQ(Start(req), 1);
    block->WaitWhile(TZ_WORKER_RUNNING);
    EXPECT_EQ(block->State(), TZ_WORKER_IDLE);
    ASSERT_EQ(app.CallDll(kTzCountDll, "WaitTasks", nullptr), 1);
    EXPECT_EQ(states, (std::vector<int32_t>{TZ_WORKER_RUNNING, TZ_WORKER_RUNNING}));
    EXPECT_EQ(req.result.load(), 0);
    EXPECT_TRUE(windows.Windows().empty());
    EXPECT_TRUE(Lifecycle().empty());
}

TEST_F(AnalysisTask, StopAllEndsARunningTask) {
    HoldAtUnit hold(0);
    hold.block = block;
    TzCountRequest req;
    req.units = -1;
    req.onUnit = hold.Hook();
    ASSERT_EQ(Start(req), 1);
    hold.WaitForArrival();
    EXPECT_EQ(app.m_mgr->GetCount(), 1u);
    app.m_mgr->StopThreads();
    WaitForTasks();
    EXPECT_EQ(req.result.load(), -2);
    EXPECT_EQ(block->State(), TZ_WORKER_IDLE);
    EXPECT_TRUE(app.Logged("TCS123 Request for CountUnits to shutdown issued."));
    EXPECT_FALSE(app.LoggedPrefix("TCE123"));
}

TEST_F(AnalysisTask, FailedStartsGiveTheClaimBack) {
    // The dialog's window cannot be made: the task ends at once.
    windows.FailNext();
    TzCountRequest req;
    ASSERT_EQ(Start(req), 1);
    WaitForTasks();
    EXPECT_EQ(req.began.load(), 0);
    EXPECT_EQ(block->State(), TZ_WORKER_IDLE);
    EXPECT_TRUE(app.Logged("TCS998 CTzCountTask ExitInstance"));
    EXPECT_EQ(app.m_mgr->GetCount(), 0u);

    // The task thread cannot be made: refused, nothing registered.
    TzFailNextTaskStart();
    EXPECT_EQ(Start(req), -1);
    EXPECT_EQ(block->State(), TZ_WORKER_IDLE);
    WaitForTasks();
    EXPECT_EQ(app.m_mgr->GetCount(), 0u);

    TzCountRequest ok;
    ok.units = 1;
    ASSERT_EQ(Start(ok), 1);
    WaitForTasks();
    EXPECT_EQ(ok.result.load(), 0);
}

TEST_F(AnalysisTask, AQuestionOpenAtTheStopAnswersCancel) {
    struct PendingBox : TzMessageBoxHandler {
        TzWorkerBlock* block;
        std::mutex mutex;
        std::condition_variable changed;
        bool shown = false;
        int Show(const std::string&, const std::string&, unsigned) override {
            {
                std::lock_guard lock(mutex);
                shown = true;
                changed.notify_all();
            }
            block->WaitWhile(TZ_WORKER_RUNNING);
            return IDOK;
        }
    } box;
    box.block = block;
    TzMessageBoxHandler* previous = TzSetMessageBoxHandler(&box);
    TzCountRequest req;
    req.ask = true;
    ASSERT_EQ(Start(req), 1);
    {
        std::unique_lock lock(box.mutex);
        box.changed.wait(lock, [&] { return box.shown; });
    }
    ASSERT_TRUE(windows.Press(0, 0));  // the close box
    WaitForTasks();
    TzSetMessageBoxHandler(previous);
    EXPECT_EQ(req.answer.load(), IDCANCEL);
    EXPECT_EQ(req.counted.load(), 0);
}

// A kind whose worker waits for TASK_CMD_START holds the claim meanwhile;
// closed without a start, it gives the claim back.
TEST_F(AnalysisTask, WorkerStartedByTheStartCommandOrNever) {
    TzCountRequest req;
    req.units = 2;
    ASSERT_EQ(Start(req), 1);  // a first run, so the later kind follows a used block
    WaitForTasks();

    TzCountRequest later;
    later.units = 2;
    ASSERT_EQ(app.CallDll(kTzCountDll, "StartCountLater", &later), 1);
    ASSERT_TRUE(windows.WaitFor([](const auto& w) { return w.size() == 2; }, 60000));
    EXPECT_EQ(block->State(), TZ_WORKER_RUNNING) << "claimed while it waits";
    EXPECT_EQ(Start(req), -1);
    ASSERT_EQ(app.CallDll(kTzCountDll, "PostCommand", reinterpret_cast<void*>(uintptr_t{TASK_CMD_START})), 1);
    WaitForTasks();
    EXPECT_EQ(later.counted.load(), 2);
    EXPECT_EQ(later.result.load(), 0);

    app.ClearLines();
    TzCountRequest never;
    ASSERT_EQ(app.CallDll(kTzCountDll, "StartCountLater", &never), 1);
    ASSERT_TRUE(windows.WaitFor([](const auto& w) { return w.size() == 3; }, 60000));
    ASSERT_TRUE(windows.Press(2, IDCANCEL));
    WaitForTasks();
    EXPECT_EQ(never.began.load(), 0);
    EXPECT_EQ(block->State(), TZ_WORKER_IDLE);
    EXPECT_FALSE(app.LoggedPrefix("TCX123")) << "no worker, so no stop line";
}

// The loader's entry calls: attach once per load; detach ends a running
// worker before the library goes.
TEST(AnalysisTaskLoader, AttachRunsOnLoadAndDetachJoinsTheWorkers) {
    CTzTaskTestApp app;
    TzHeadlessTaskWindowsGuard windows;
    EXPECT_EQ(app.CallDll(kTzCountDll, "Attached", nullptr), 1);
    HoldAtUnit hold(0);
    ASSERT_EQ(app.CallDll(kTzCountDll, "CountBlock", &hold.block), 1);
    TzCountRequest req;
    req.units = -1;
    req.dialog = false;
    req.onUnit = hold.Hook();
    ASSERT_EQ(app.CallDll(kTzCountDll, "StartCount", &req), 1);
    hold.WaitForArrival();
    delete app.m_dlls;  // frees the plug-in
    app.m_dlls = new CTzDLMList;
    EXPECT_EQ(req.result.load(), -2) << "the worker ended before the library went";

    TzScriptedAnswerer boxes;
    setenv("TZ_COUNT_ATTACH_FAIL", "1", 1);
    EXPECT_EQ(app.CallDll(kTzCountDll, "Attached", nullptr), 0);
    unsetenv("TZ_COUNT_ATTACH_FAIL");
    EXPECT_EQ(app.m_dlls->State(kTzCountDll), TzPluginState::LoadFailed);
    EXPECT_EQ(app.m_dlls->LoadError(kTzCountDll), "TzPluginAttach returned 0");
    EXPECT_EQ(app.CallDll(kTzCountDll, "Attached", nullptr), 1) << "the next call loads it again";
}

}  // namespace
