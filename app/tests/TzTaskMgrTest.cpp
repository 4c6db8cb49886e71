#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "ScriptedAnswerer.h"
#include "TaskTestApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/platform/Mutex.h"

namespace {

std::string Id(const CTzTask* t) { return std::to_string(reinterpret_cast<uintptr_t>(t)); }

struct TaskMgrTest : ::testing::Test {
    TaskMgrTest() { app.m_mgr = &mgr; }
    CTaskTestApp app;
    CTzTaskMgr mgr;
};

TEST(TaskMgr, IsCreatedByItsRunTimeClassName) {
    CTaskTestApp app;
    std::unique_ptr<CObject> obj(CRuntimeClass::CreateObject("CTzTaskMgr"));
    ASSERT_NE(dynamic_cast<CTzTaskMgr*>(obj.get()), nullptr);
}

TEST_F(TaskMgrTest, StopAllStopsLiveTasksDeletesEndedOnesAndOnlyUnlistsServers) {
    std::atomic<int> liveDeleted{0}, serverDeleted{0}, endedDeleted{0};
    CTestTask* live = StartTestTask(app, "Live", true, [&](CTestTask& t) { t.m_deletions = &liveDeleted; });
    CTestTask* server = StartTestTask(app, "Server", false, [&](CTestTask& t) { t.m_deletions = &serverDeleted; });
    CTestTask* ended = StartTestTask(app, "Ended", true, [&](CTestTask& t) {
        t.m_deletions = &endedDeleted;
        t.m_failInit = true;
        t.m_unregister = false;  // ends while still listed
    });
    ASSERT_TRUE(ended->WaitForEnd(TZ_INFINITE));
    EXPECT_EQ(server->m_nSrvLevel, 2);
    app.ClearLines();

    mgr.StopThreads();

    EXPECT_EQ(mgr.GetCount(), 0u);
    EXPECT_EQ(liveDeleted, 1);
    EXPECT_EQ(endedDeleted, 1);
    EXPECT_EQ(serverDeleted, 0);
    EXPECT_TRUE(server->IsRunning());
    EXPECT_TRUE(app.Logged("SHS130 TaskMgr Status: 3 3 2 1 0 0 Threads are active."));
    EXPECT_TRUE(app.Logged("SHS123 StopThreads: Requested Thread " + Id(live) + " to stop."));
    EXPECT_TRUE(app.Logged("SHS123 StopThreads: Thread not active."));
    // The stopped task found itself unlisted at its end: no removal there.
    EXPECT_FALSE(app.LoggedPrefix("SHS125"));
    EXPECT_FALSE(app.LoggedPrefix("TzTaskMgr::StopThreads"));  // timing lines only with support switch 0x100

    server->PostThreadMessage(CTestTask::kQuit, 0, 0);
    ASSERT_TRUE(server->WaitForEnd(TZ_INFINITE));
    delete server;
    EXPECT_FALSE(app.LoggedPrefix("SHS125"));
}

TEST_F(TaskMgrTest, StopAllOnAnEmptyRegistryLogsTheStatusAndTimingLines) {
    app.m_supOpt = 0x100;
    mgr.StopThreads();
    EXPECT_EQ(app.Texts(), (std::vector<std::string>{"TzTaskMgr::StopThreads S",
                                                     "SHS130 TaskMgr Status: 0 0 0 0 0 0 Threads are active.",
                                                     "TzTaskMgr::StopThreads E"}));
}

TEST_F(TaskMgrTest, StopAllAsksAboutATaskThatDoesNotEndAndLeavesItToItsThreadOnNo) {
    TzScriptedAnswerer answers;
    answers.Answer(IDNO);
    std::promise<void> deleted;
    CTestTask* stubborn = StartTestTask(app, "Stubborn", true, [&](CTestTask& t) {
        t.m_ignoreStop = true;
        t.m_deleted = &deleted;
    });

    mgr.StopThreads();

    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].text, "SHS126 Continue to wait for Tasks to end?");
    EXPECT_EQ(answers.Boxes()[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(app.Logged("SHX126 [1] Tasks have not ended."));
    EXPECT_EQ(mgr.GetCount(), 0u);
    // Still running, and now deleted by its own thread when it ends.
    EXPECT_TRUE(stubborn->IsRunning());
    stubborn->PostThreadMessage(CTestTask::kQuit, 0, 0);
    deleted.get_future().wait();
}

TEST_F(TaskMgrTest, WaitOnTasksAsksAfterTwoSecondsAndNoEndsTheWait) {
    mgr.WaitOnTasks();
    EXPECT_EQ(app.Texts(), (std::vector<std::string>{"SHS126 S TzTaskMgr::WaitOnTasks", "SHS126 No wait required.",
                                                     "SHS126 E TzTaskMgr::WaitOnTasks"}));
    app.ClearLines();

    TzScriptedAnswerer answers;
    answers.Answer(IDNO);
    std::promise<void> deleted;
    CTestTask* stubborn = StartTestTask(app, "Stubborn", true, [&](CTestTask& t) {
        t.m_ignoreStop = true;
        t.m_deleted = &deleted;
    });
    EXPECT_TRUE(mgr.WaitOnTasks());
    EXPECT_EQ(answers.Texts(), std::vector<std::string>{"SHS126 Continue to wait for Tasks to end?"});
    EXPECT_TRUE(app.Logged("SHX126 [1] Tasks have not ended."));
    EXPECT_EQ(app.Texts().back(), "SHS126 E TzTaskMgr::WaitOnTasks");
    EXPECT_EQ(mgr.GetCount(), 1u);
    stubborn->PostThreadMessage(CTestTask::kQuit, 0, 0);  // ends, unregisters and deletes itself
    deleted.get_future().wait();
    EXPECT_EQ(mgr.GetCount(), 0u);
}

// A task that unregisters itself in its ExitInstance still ends (and
// deletes itself) on its own thread afterwards; the shut-down and the
// stop-all wait for that before the program goes on to delete what it uses.
TEST_F(TaskMgrTest, ShutDownAndStopAllWaitForTheLastWorkOfAnUnregisteredTask) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"shut-down", [&] { EXPECT_TRUE(mgr.WaitOnTasks()); }},
        {"stop-all", [&] { mgr.StopThreads(); }},
    };
    for (const auto& [name, wait] : cases) {
        SCOPED_TRACE(name);
        std::atomic<int> deletions{0};
        CTestTask* task = StartTestTask(app, "Slow end", true, [&](CTestTask& t) {
            t.m_deletions = &deletions;
            t.m_slowEnd = std::chrono::milliseconds(300);
        });
        ASSERT_TRUE(mgr.PostToTask(task, CTestTask::kQuit, 0, 0));
        ASSERT_TRUE(Eventually([&] { return mgr.GetCount() == 0; }));  // unregistered, now ending
        wait();
        EXPECT_EQ(deletions, 1);
        EXPECT_FALSE(app.LoggedPrefix("SHX126"));
    }
}

TEST(TaskMgr, WaitOnTasksWithoutAnApplicationReturnsAtOnce) {
    CTzTaskMgr mgr;
    EXPECT_FALSE(mgr.WaitOnTasks());
}

TEST_F(TaskMgrTest, PostingReachesOnlyListedTasks) {
    EXPECT_FALSE(mgr.PostToTask(nullptr, WM_TZ_TASK_COMMAND, TASK_CMD_REFRESH, 0));
    EXPECT_FALSE(mgr.IsRegistered(nullptr));

    std::promise<void> deleted;
    auto* task = new CTestTask;
    task->CreateThread(true);
    task->SetAutoDelete(false);
    task->m_deleted = &deleted;
    EXPECT_FALSE(mgr.PostToTask(task, WM_TZ_TASK_COMMAND, TASK_CMD_REFRESH, 0));
    EXPECT_EQ(task->QueuedMessages(), 0u);

    mgr.AddThread(task, true);
    EXPECT_TRUE(mgr.PostToTask(task, WM_TZ_TASK_COMMAND, TASK_CMD_REFRESH, 0));
    EXPECT_EQ(task->QueuedMessages(), 1u);

    // Unregistered while it still runs: it is left to delete itself, and
    // the registry no longer posts to it.
    EXPECT_EQ(mgr.RemoveThread(task), 1);
    EXPECT_TRUE(task->IsAutoDelete());
    EXPECT_EQ(task->GetThreadPriority(), THREAD_PRIORITY_HIGHEST);
    EXPECT_TRUE(app.Logged("SHS125 RemoveThread: Active Thread [" + Id(task) + "]."));
    EXPECT_FALSE(mgr.PostToTask(task, WM_TZ_TASK_COMMAND, TASK_CMD_REFRESH, 0));
    EXPECT_EQ(task->QueuedMessages(), 1u);
    task->PostThreadMessage(CTestTask::kQuit, 0, 0);
    task->ResumeThread();
    deleted.get_future().wait();
}

TEST_F(TaskMgrTest, RemovalTakesOneEntryAtATimeAndLeavesUnlistedTasksAlone) {
    app.m_supOpt = 0x100;
    CTestTask threadless;  // its exit code cannot be read
    threadless.m_strName = "Twice";
    mgr.AddThread(&threadless, true);
    mgr.AddThread(&threadless, true);
    EXPECT_EQ(mgr.GetCount(), 2u);
    EXPECT_TRUE(app.Logged("SHS129 TzTaskMgr::AddThread [Twice] to List."));
    EXPECT_TRUE(app.Logged("SHS129 TzTaskMgr::AddThread " + Id(&threadless) + " to List."));

    EXPECT_EQ(mgr.RemoveThread(&threadless), 1);
    EXPECT_TRUE(mgr.IsRegistered(&threadless));
    EXPECT_TRUE(app.Logged("SHE125 RemoveThread: exception."));
    EXPECT_EQ(mgr.RemoveThread(&threadless), 1);
    EXPECT_FALSE(mgr.IsRegistered(&threadless));
    EXPECT_EQ(mgr.GetFailedQueryCount(), 2);

    app.ClearLines();
    EXPECT_EQ(mgr.RemoveThread(&threadless), 0);
    EXPECT_EQ(app.Texts(), (std::vector<std::string>{"TzTaskMgr::RemoveThread S", "TzTaskMgr::RemoveThread E"}));

    std::string status;
    EXPECT_EQ(mgr.LogStatus(status), 1);
    EXPECT_EQ(status, "SHS130 TaskMgr Status: 2 0 0 0 0 2 Threads are active.\n");
}

TEST_F(TaskMgrTest, RemovingATaskWhoseThreadHasEndedDeletesIt) {
    std::atomic<int> deletions{0};
    CTestTask* task = StartTestTask(app, "Done", true, [&](CTestTask& t) {
        t.m_deletions = &deletions;
        t.m_failInit = true;
        t.m_unregister = false;
    });
    ASSERT_TRUE(task->WaitForEnd(TZ_INFINITE));
    EXPECT_EQ(mgr.RemoveThread(task), 1);
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(app.Logged("SHS125 RemoveThread: Delete Inactive Thread [Done]."));
}

TEST_F(TaskMgrTest, ActiveTaskListMarksLevelAndState) {
    CTestTask* server = StartTestTask(app, "Srv", false);
    CTestTask* ended = StartTestTask(app, "Old", true, [](CTestTask& t) {
        t.m_failInit = true;
        t.m_unregister = false;
    });
    ASSERT_TRUE(ended->WaitForEnd(TZ_INFINITE));
    CTestTask threadless;
    mgr.AddThread(&threadless, true);

    std::string text = "Head\r\n", title;
    mgr.ShowActiveTasks(text, title);
    EXPECT_EQ(title, "ShowActiveTasks");
    EXPECT_EQ(text, "Head\r\nNA - Srv\r\nMI - Old\r\n\r\nSHS131 TaskMgr Status: 3 3 1 1 0 1 Threads are active.");

    EXPECT_EQ(mgr.RemoveThread(&threadless), 1);
    EXPECT_EQ(mgr.RemoveThread(ended), 1);  // deleted
    EXPECT_EQ(mgr.RemoveThread(server), 1);
    server->PostThreadMessage(CTestTask::kQuit, 0, 0);
    ASSERT_TRUE(server->WaitForEnd(TZ_INFINITE));
    delete server;
}

TEST_F(TaskMgrTest, LockingIsCountedAndTracedInTestMode) {
    app.m_options = TZOPT_TEST;
    CTestTask task;
    mgr.IsRegistered(&task);
    EXPECT_EQ(mgr.GetLockCount(), 1);
    EXPECT_EQ(app.Texts(), (std::vector<std::string>{"SHS127 TzTaskMgr::TzLock.", "SHS128 TzTaskMgr::TzUnLock."}));
}

// A window that records what it is told.
class CRecTarget : public TzMessageTarget {
public:
    bool PostMessage(unsigned message, TzWParam wParam, TzLParam lParam) override {
        posted.push_back({message, wParam, lParam});
        return true;
    }
    struct Posted {
        unsigned message;
        TzWParam wParam;
        TzLParam lParam;
    };
    std::vector<Posted> posted;
};

TEST_F(TaskMgrTest, StopRemoteAdministrationClientClosesItsView) {
    mgr.OnAppCommand(APP_CMD_STOP_RAO_CLIENT);  // no main frame: nothing happens
    CRecTarget view;
    TzMessageTarget* found = nullptr;
    mgr.SetRAOViewFinder([&] { return found; });
    mgr.OnAppCommand(APP_CMD_STOP_RAO_CLIENT);
    found = &view;
    mgr.OnAppCommand(APP_CMD_TABLES_BUILT);
    EXPECT_TRUE(view.posted.empty());
    mgr.OnAppCommand(APP_CMD_STOP_RAO_CLIENT);
    ASSERT_EQ(view.posted.size(), 1u);
    EXPECT_EQ(view.posted[0].message, WM_TZ_CLOSE_RAO_VIEW);
    EXPECT_EQ(view.posted[0].wParam, 0u);
    EXPECT_EQ(view.posted[0].lParam, 0);
}

}  // namespace
