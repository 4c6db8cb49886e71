#include <gtest/gtest.h>

#include <atomic>

#include "TaskTestApp.h"
#include "tz/core/TzTaskList.h"
#include "tz/core/TzTaskMgr.h"

namespace {

struct TaskListTest : ::testing::Test {
    TaskListTest() { app.m_mgr = &mgr; }
    ~TaskListTest() override { mgr.StopThreads(); }
    CTaskTestApp app;
    CTzTaskMgr mgr;
    TzTaskList list;
};

TEST_F(TaskListTest, EndAllStopsEveryStartedTaskAndWaitsForIt) {
    std::atomic<int> deleted{0};
    for (int i = 0; i < 3; ++i) {
        auto* task = new CTestTask;
        task->m_deletions = &deleted;
        ASSERT_TRUE(list.Start(task, i == 0 ? THREAD_PRIORITY_BELOW_NORMAL : THREAD_PRIORITY_NORMAL));
    }
    EXPECT_EQ(mgr.GetCount(), 3u);
    EXPECT_EQ(list.Running(), 3u);

    EXPECT_TRUE(list.EndAll(10000));
    EXPECT_EQ(list.Running(), 0u);
    EXPECT_EQ(mgr.GetCount(), 0u);
    EXPECT_EQ(deleted, 3);
}

TEST_F(TaskListTest, TaskThatOutlivesTheWaitStaysListedForTheNextOne) {
    auto* task = new CTestTask;
    task->m_ignoreStop = true;
    const TzThreadHandle handle = list.Start(task);
    ASSERT_TRUE(handle);

    EXPECT_FALSE(list.EndAll(50));
    EXPECT_EQ(list.Running(), 1u);
    handle.PostThreadMessage(CTestTask::kQuit, 0, 0);
    EXPECT_TRUE(list.WaitAll(10000));
    EXPECT_EQ(list.Running(), 0u);
}

TEST_F(TaskListTest, StartWhoseThreadCannotBeMadeDeletesTheTaskAndRegistersNothing) {
    std::atomic<int> deleted{0};
    auto* task = new CTestTask;
    task->m_deletions = &deleted;
    list.FailNextStart();
    EXPECT_FALSE(list.Start(task));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(mgr.GetCount(), 0u);
    EXPECT_TRUE(list.EndAll(0));
}

}  // namespace
