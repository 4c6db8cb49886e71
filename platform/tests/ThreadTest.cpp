#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tz/platform/Mutex.h"
#include "tz/platform/SpreadCounter.h"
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

// Ends at once: on kEnd, or from InitInstance when told so; counts the
// objects alive so a test sees every one deleted.
class CQuickThread : public CTzThread {
    TZ_DECLARE_DYNCREATE(CQuickThread)

public:
    static constexpr unsigned kEnd = 0x8003;
    static inline std::atomic<int> s_alive{0};
    CQuickThread() { ++s_alive; }
    ~CQuickThread() override { --s_alive; }
    bool m_failInit = false;

protected:
    bool InitInstance() override { return !m_failInit; }
    void OnThreadMessage(unsigned message, TzWParam, TzLParam) override {
        if (message == kEnd) PostQuitMessage(3);
    }
};

TZ_IMPLEMENT_DYNCREATE(CQuickThread, CTzThread)

TEST(Thread, AHandleOutlivesAnAutoDeleteThreadAndIsRefusedOnceItHasEnded) {
    auto* t = static_cast<CQuickThread*>(TzBeginThread(TZ_RUNTIME_CLASS(CQuickThread), THREAD_PRIORITY_NORMAL, true));
    ASSERT_NE(t, nullptr);
    TzThreadHandle h = t->GetHandle();
    EXPECT_TRUE(h.IsRunning());
    EXPECT_TRUE(h.PostThreadMessage(CQuickThread::kEnd, 0, 0));
    EXPECT_FALSE(h.WaitForEnd(0));
    EXPECT_EQ(h.ResumeThread(), 1u);
    ASSERT_TRUE(h.WaitForEnd(TZ_INFINITE));  // the object is deleted by now
    EXPECT_EQ(CQuickThread::s_alive, 0);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_FALSE(h.PostThreadMessage(CQuickThread::kEnd, 0, 0));
    EXPECT_EQ(h.ResumeThread(), 0u);

    TzThreadHandle empty;
    EXPECT_FALSE(empty);
    EXPECT_FALSE(empty.PostThreadMessage(1, 0, 0));
    EXPECT_FALSE(empty.WaitForEnd(0));
    EXPECT_FALSE(empty.IsRunning());
    EXPECT_EQ(empty.ResumeThread(), TZ_THREAD_FAILED);
}

// The resume and the post that let an auto-delete thread end are the last
// touch of its object: the thread may delete it before they return. Other
// threads keep posting through handles meanwhile and are refused once the
// thread has ended. Run under the sanitizers, any touch of the deleted
// object or its queue is reported.
TEST(ThreadStress, ResumingAndPostingToAutoDeleteThreadsThatEndAtOnce) {
    constexpr int kRounds = 1000;  // three threads each
    std::atomic<bool> stop{false};
    std::mutex handlesMutex;
    TzThreadHandle current;
    std::thread poster([&] {
        while (!stop) {
            TzThreadHandle h;
            {
                std::lock_guard lock(handlesMutex);
                h = current;
            }
            if (h) h.PostThreadMessage(CRecThread::kMsg, 0, 0);  // accepted or refused, never a crash
            std::this_thread::yield();
        }
    });
    auto publish = [&](TzThreadHandle h) {
        std::lock_guard lock(handlesMutex);
        current = std::move(h);
    };
    for (int i = 0; i < kRounds; ++i) {
        // Suspended with its quit queued: the resume lets it end.
        auto* resumed = TzBeginThread(TZ_RUNTIME_CLASS(CQuickThread), THREAD_PRIORITY_NORMAL, true);
        ASSERT_NE(resumed, nullptr);
        TzThreadHandle r = resumed->GetHandle();
        publish(r);
        ASSERT_TRUE(resumed->PostQuitMessage(0));
        ASSERT_EQ(resumed->ResumeThread(), 1u);

        // Running: the post makes it end.
        auto* posted = TzBeginThread(TZ_RUNTIME_CLASS(CQuickThread));
        ASSERT_NE(posted, nullptr);
        TzThreadHandle p = posted->GetHandle();
        publish(p);
        ASSERT_TRUE(posted->PostThreadMessage(CQuickThread::kEnd, 0, 0));

        // Ends in InitInstance without a message.
        auto* failing = static_cast<CQuickThread*>(
            TzBeginThread(TZ_RUNTIME_CLASS(CQuickThread), THREAD_PRIORITY_NORMAL, true));
        ASSERT_NE(failing, nullptr);
        failing->m_failInit = true;
        TzThreadHandle f = failing->GetHandle();
        failing->ResumeThread();

        for (const TzThreadHandle* h : {&r, &p, &f}) {
            ASSERT_TRUE(h->WaitForEnd(TZ_INFINITE));
            EXPECT_FALSE(h->PostThreadMessage(CRecThread::kMsg, 0, 0));
        }
    }
    stop = true;
    poster.join();
    EXPECT_EQ(CQuickThread::s_alive, 0);
    EXPECT_TRUE(TzWaitForEndingThreads(TZ_INFINITE));
}

// A thread is ending from its loop's end until it has ended; the wait for
// ending threads covers its ExitInstance and its deletion.
class CSlowEndThread : public CTzThread {
    TZ_DECLARE_DYNCREATE(CSlowEndThread)

public:
    std::promise<void>* m_ending = nullptr;
    std::atomic<bool>* m_deleted = nullptr;
    std::future<void>* m_release = nullptr;
    ~CSlowEndThread() override {
        m_release->wait();
        *m_deleted = true;
    }

protected:
    int ExitInstance() override {
        m_ending->set_value();
        return 0;
    }
};

TZ_IMPLEMENT_DYNCREATE(CSlowEndThread, CTzThread)

TEST(Thread, WaitingForEndingThreadsCoversExitInstanceAndTheAutoDelete) {
    ASSERT_TRUE(TzWaitForEndingThreads(TZ_INFINITE));  // those of earlier tests
    std::promise<void> ending, release;
    std::future<void> released = release.get_future();
    std::atomic<bool> deleted{false};
    auto* t = static_cast<CSlowEndThread*>(TzBeginThread(TZ_RUNTIME_CLASS(CSlowEndThread), THREAD_PRIORITY_NORMAL, true));
    ASSERT_NE(t, nullptr);
    t->m_ending = &ending;
    t->m_deleted = &deleted;
    t->m_release = &released;
    TzThreadHandle h = t->GetHandle();
    EXPECT_EQ(TzEndingThreads(), 0u);  // still in its loop: not ending
    t->PostQuitMessage(0);
    t->ResumeThread();
    ending.get_future().wait();
    EXPECT_EQ(TzEndingThreads(), 1u);
    EXPECT_FALSE(TzWaitForEndingThreads(0));
    release.set_value();
    ASSERT_TRUE(TzWaitForEndingThreads(TZ_INFINITE));
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(h.WaitForEnd(0));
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

// A message's payload that counts its deletions.
struct Payload {
    explicit Payload(std::atomic<int>& count) : deleted(count) {}
    ~Payload() { ++deleted; }
    std::atomic<int>& deleted;
};

TzLParam NewPayload(std::atomic<int>& deleted) { return reinterpret_cast<TzLParam>(new Payload(deleted)); }

// Takes the payloads of its messages over and deletes them.
class CPayloadThread : public CTzThread {
public:
    static constexpr unsigned kOwned = 0x8003;
    std::atomic<int> handled{0};

protected:
    void OnThreadMessage(unsigned message, TzWParam, TzLParam lParam) override {
        if (message != kOwned) return;
        std::unique_ptr<Payload> payload(reinterpret_cast<Payload*>(lParam));
        ++handled;
    }
};

// Messages that carry payloads of their own: the handled one is deleted by
// its handler, those still queued when the thread ends (posted after its
// quit) by the queue at the thread's end; a refused post leaves the payload
// with the poster. A queue that goes away, or forgets a target, deletes what
// it drops and nothing it handed over.
TEST(Thread, QueuedPayloadsAreDeletedByTheQueueThatDropsThem) {
    std::atomic<int> deleted{0};
    {
        CPayloadThread t;
        t.SetAutoDelete(false);
        ASSERT_TRUE(t.CreateThread(true));
        const TzPayloadDeleter drop = &TzDeletePayload<Payload>;
        ASSERT_TRUE(t.PostThreadMessage(CPayloadThread::kOwned, 0, NewPayload(deleted), drop));
        ASSERT_TRUE(t.PostQuitMessage(0));
        ASSERT_TRUE(t.GetHandle().PostThreadMessage(CPayloadThread::kOwned, 0, NewPayload(deleted), drop));
        ASSERT_TRUE(t.PostThreadMessage(CPayloadThread::kOwned, 0, NewPayload(deleted), drop));
        t.ResumeThread();
        ASSERT_TRUE(t.WaitForEnd(TZ_INFINITE));
        EXPECT_EQ(t.handled, 1);
        EXPECT_EQ(deleted, 3);

        const TzLParam refused = NewPayload(deleted);
        EXPECT_FALSE(t.PostThreadMessage(CPayloadThread::kOwned, 0, refused, drop));
        EXPECT_EQ(deleted, 3);
        delete reinterpret_cast<Payload*>(refused);
    }

    deleted = 0;
    Payload taken(deleted);
    struct : TzMessageHandler {
        void OnMessage(unsigned, TzWParam, TzLParam) override {}
    } window;
    TzMessageHandler* handler = &window;
    {
        TzMessageQueue queue;
        queue.Post({nullptr, 1, 0, reinterpret_cast<TzLParam>(&taken), &TzDeletePayload<Payload>});
        queue.Post({handler, 2, 0, NewPayload(deleted), &TzDeletePayload<Payload>});
        queue.Post({nullptr, 3, 0, NewPayload(deleted), &TzDeletePayload<Payload>});
        queue.Post({nullptr, 4, 0, 0});
        ASSERT_EQ(queue.Take(0)->message, 1u);  // handed over: the taker's
        queue.Forget(handler);
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2);
}

}  // namespace

TEST(Thread, ASpreadCounterAddedToFromManyThreadsLosesNoCount) {
    TzSpreadCounter counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 24; ++t)
        threads.emplace_back([&counter] {
            for (int i = 0; i < 10000; ++i) counter.Add();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter.Load(), 240000u);
}
