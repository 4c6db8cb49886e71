#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tz/platform/Mutex.h"
#include "tz/platform/Thread.h"
#include "tz/platform/UiQueue.h"

namespace {

// Records what the thread does; "a"/"b" handshake lets a test act while the
// thread is inside a handler.
class CRecThread : public CTzThread {
    TZ_DECLARE_DYNCREATE(CRecThread)

public:
    static constexpr unsigned kMsg = 0x8001;
    static constexpr unsigned kHold = 0x8002;  // signals entry, waits for Release()

    ~CRecThread() override {
        if (m_deleted) m_deleted->set_value();
    }

    std::vector<std::string> Events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    void WaitHeld() {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_held; });
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }
    void WaitEvents(std::size_t n) {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_events.size() >= n; });
    }

    bool m_initResult = true;
    std::promise<void>* m_deleted = nullptr;

protected:
    bool InitInstance() override {
        Add("init on " + std::string(Current() == this ? "own thread" : "?"));
        return m_initResult;
    }
    int ExitInstance() override {
        Add("exit");
        return CTzThread::ExitInstance();
    }
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override {
        if (message == kHold) {
            std::unique_lock lock(m_mutex);
            m_held = true;
            m_cv.notify_all();
            m_cv.wait(lock, [this] { return m_released; });
        }
        Add(std::to_string(message) + ":" + std::to_string(wParam) + ":" + std::to_string(lParam));
    }

private:
    void Add(const std::string& e) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(e);
        m_cv.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_events;
    bool m_held = false;
    bool m_released = false;
};

TZ_IMPLEMENT_DYNCREATE(CRecThread, CTzThread)

const std::string kMsgText = std::to_string(CRecThread::kMsg);

TEST(Thread, SuspendedStartThenMessagesInOrderAndQuitCodeAsExitCode) {
    CRecThread t;
    t.SetAutoDelete(false);
    ASSERT_TRUE(t.CreateThread(true));
    EXPECT_NE(t.GetThreadId(), 0u);
    EXPECT_NE(t.GetThreadId(), TzGetCurrentThreadId());
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(t.PostThreadMessage(CRecThread::kMsg, i, -i));
    ASSERT_TRUE(t.PostQuitMessage(7));
    ASSERT_TRUE(t.PostThreadMessage(CRecThread::kMsg, 99, 0));  // after the quit: never handled

    // Created suspended: nothing has run, the thread counts as active.
    EXPECT_TRUE(t.Events().empty());
    uint32_t code = 0;
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(t.IsRunning());
    EXPECT_FALSE(t.WaitForEnd(0));

    EXPECT_EQ(t.ResumeThread(), 1u);
    ASSERT_TRUE(t.WaitForEnd(TZ_INFINITE));
    EXPECT_EQ(t.Events(), (std::vector<std::string>{"init on own thread", kMsgText + ":1:-1", kMsgText + ":2:-2",
                                                    kMsgText + ":3:-3", "exit"}));
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, 7u);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.PostThreadMessage(CRecThread::kMsg, 0, 0));  // an ended thread takes no messages
}

TEST(Thread, FailedInitInstanceEndsThroughExitInstance) {
    CRecThread t;
    t.SetAutoDelete(false);
    t.m_initResult = false;
    ASSERT_TRUE(t.CreateThread());
    ASSERT_TRUE(t.WaitForEnd(TZ_INFINITE));
    EXPECT_EQ(t.Events(), (std::vector<std::string>{"init on own thread", "exit"}));
    uint32_t code = STILL_ACTIVE;
    ASSERT_TRUE(t.GetExitCode(code));
    EXPECT_EQ(code, 0u);
}

TEST(Thread, SuspendTakesEffectAtTheNextMessage) {
    CRecThread t;
    t.SetAutoDelete(false);
    ASSERT_TRUE(t.CreateThread());
    t.PostThreadMessage(CRecThread::kHold, 1, 0);
    t.WaitHeld();
    // Suspended while inside a handler: the handler finishes, the next
    // message waits for the resume.
    EXPECT_EQ(t.SuspendThread(), 0u);
    t.PostThreadMessage(CRecThread::kMsg, 2, 0);
    t.Release();
    t.WaitEvents(2);  // init and the held message
    EXPECT_EQ(t.Events().size(), 2u);
    EXPECT_EQ(t.ResumeThread(), 1u);
    t.PostQuitMessage(0);
    ASSERT_TRUE(t.WaitForEnd(TZ_INFINITE));
    EXPECT_EQ(t.Events().at(2), kMsgText + ":2:0");
}

TEST(Thread, AutoDeleteDeletesTheObjectOnItsThread) {
    std::promise<void> deleted;
    auto* t = static_cast<CRecThread*>(TzBeginThread(TZ_RUNTIME_CLASS(CRecThread), THREAD_PRIORITY_BELOW_NORMAL, true));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsAutoDelete());
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_TRUE(t->SetThreadPriority(THREAD_PRIORITY_HIGHEST));  // recorded even where the system refuses
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_HIGHEST);
    t->m_deleted = &deleted;
    t->PostQuitMessage(0);
    t->ResumeThread();
    deleted.get_future().wait();
}

TEST(Thread, DeleteWhenEndedHandsARunningThreadItsObjectOnly) {
    std::promise<void> deleted;
    auto* t = new CRecThread;
    t->SetAutoDelete(false);
    EXPECT_FALSE(t->DeleteWhenEnded());  // no thread yet: the caller keeps it
    ASSERT_TRUE(t->CreateThread());
    ASSERT_TRUE(t->DeleteWhenEnded());
    t->m_deleted = &deleted;
    t->PostQuitMessage(0);
    deleted.get_future().wait();

    CRecThread ended;
    ended.SetAutoDelete(false);
    ASSERT_TRUE(ended.CreateThread());
    ended.PostQuitMessage(0);
    ASSERT_TRUE(ended.WaitForEnd(TZ_INFINITE));
    EXPECT_FALSE(ended.DeleteWhenEnded());
}

TEST(Thread, WithoutAThreadEveryOperationFailsCleanly) {
    CRecThread t;
    uint32_t code = 0;
    EXPECT_FALSE(t.GetExitCode(code));
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.WaitForEnd(TZ_INFINITE));
    EXPECT_FALSE(t.PostThreadMessage(CRecThread::kMsg, 0, 0));
    EXPECT_EQ(t.SuspendThread(), TZ_THREAD_FAILED);
    EXPECT_EQ(t.ResumeThread(), TZ_THREAD_FAILED);
    ASSERT_TRUE(t.CreateThread(true));
    EXPECT_FALSE(t.CreateThread());  // one thread per object
}

TEST(Thread, DeletingANeverResumedThreadLetsItGoWithoutRunning) {
    std::vector<std::string> events;
    {
        CRecThread t;
        ASSERT_TRUE(t.CreateThread(true));
        t.PostThreadMessage(CRecThread::kMsg, 1, 0);
        events = t.Events();
    }
    EXPECT_TRUE(events.empty());
}

TEST(Thread, BeginThreadRefusesClassesThatAreNoThreads) {
    EXPECT_EQ(TzBeginThread(nullptr), nullptr);
    EXPECT_EQ(TzBeginThread(&CObject::classCObject), nullptr);
}

// A window for the stand-in loop.
class CRecWindow : public TzUiTarget {
public:
    void OnMessage(unsigned message, TzWParam wParam, TzLParam) override {
        seen.push_back(message * 100 + static_cast<unsigned>(wParam));
        handledOn = std::this_thread::get_id();
    }
    std::vector<unsigned> seen;
    std::thread::id handledOn;
};

TEST(UiQueue, MessagesFromOtherThreadsAreHandledInOrderOnTheOwningThread) {
    CRecWindow orphan;
    EXPECT_FALSE(orphan.PostMessage(1, 0, 0));  // no loop runs

    TzUiQueue queue;
    CRecWindow w;
    std::thread poster([&] {
        for (unsigned i = 1; i <= 5; ++i) EXPECT_TRUE(w.PostMessage(WM_COMMAND, i, 0));
    });
    poster.join();
    EXPECT_TRUE(w.seen.empty());  // nothing runs until pumped
    EXPECT_EQ(queue.Pump(), 5u);
    EXPECT_EQ(w.seen, (std::vector<unsigned>{WM_COMMAND * 100 + 1, WM_COMMAND * 100 + 2, WM_COMMAND * 100 + 3,
                                             WM_COMMAND * 100 + 4, WM_COMMAND * 100 + 5}));
    EXPECT_EQ(w.handledOn, std::this_thread::get_id());

    std::thread late([&] { w.PostMessage(WM_CLOSE, 0, 0); });
    EXPECT_TRUE(queue.RunUntil([&] { return w.seen.size() == 6; }, 60000));
    late.join();
    EXPECT_EQ(w.seen.back(), WM_CLOSE * 100);
}

TEST(UiQueue, AWindowDestroyedWithMessagesQueuedNeverGetsThem) {
    TzUiQueue queue;
    CRecWindow kept;
    {
        CRecWindow gone;
        gone.PostMessage(WM_CLOSE, 0, 0);
        kept.PostMessage(WM_CLOSE, 1, 0);
    }
    EXPECT_EQ(queue.Pump(), 1u);
    EXPECT_EQ(kept.seen, (std::vector<unsigned>{WM_CLOSE * 100 + 1}));
}

}  // namespace
