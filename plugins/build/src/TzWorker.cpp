#include "TzWorker.h"

#include <thread>

#include "tz/platform/Mutex.h"
#include "tz/platform/Thread.h"

// ---- control block ----

bool TzWorkerBlock::Claim() {
    int32_t idle = TZ_WORKER_IDLE;
    if (!m_state.compare_exchange_strong(idle, TZ_WORKER_RUNNING)) return false;
    m_state.notify_all();
    return true;
}

bool TzWorkerBlock::RequestStop() {
    int32_t running = TZ_WORKER_RUNNING;
    if (!m_state.compare_exchange_strong(running, TZ_WORKER_STOP)) return false;
    m_state.notify_all();
    return true;
}

void TzWorkerBlock::Release() { Store(TZ_WORKER_IDLE); }

void TzWorkerBlock::Store(int32_t value) {
    m_state.store(value);
    m_state.notify_all();
}

void TzWorkerBlock::SetSink(std::shared_ptr<TzProgressSink> sink) {
    std::lock_guard lock(m_mutex);
    m_sink = std::move(sink);
}

std::shared_ptr<TzProgressSink> TzWorkerBlock::Sink() const {
    std::lock_guard lock(m_mutex);
    return m_sink;
}

void TzWorkerBlock::SetText(const std::string& text) {
    std::lock_guard lock(m_mutex);
    m_text = text;
}

std::string TzWorkerBlock::Text() const {
    std::lock_guard lock(m_mutex);
    return m_text;
}

// ---- the worker's view ----

TzWork::TzWork(TzWorkerBlock& block) : m_block(block), m_sink(block.Sink()) {}

bool TzWork::Stopped() const {
    std::this_thread::yield();
    return m_block.IsStopRequested();
}

void TzWork::Caption(const std::string& caption) {
    if (Reporting()) m_sink->SetCaption(caption);
}

void TzWork::Status(const std::string& text) {
    if (Reporting()) m_sink->SetStatus(text);
}

void TzWork::Percent(int percent) {
    if (Reporting()) m_sink->SetPercent(percent);
}

void TzWork::Show() {
    if (Reporting()) m_sink->Show();
}

int TzWork::Ask(const std::string& text, unsigned style, const std::string& caption) {
    if (m_block.IsStopRequested()) return IDCANCEL;
    const int answer = TzMessageBox(text, style, caption);
    return m_block.IsStopRequested() ? IDCANCEL : answer;
}

std::shared_ptr<TzProgressSink> TzWork::TakeSink() { return std::move(m_sink); }

// ---- worker threads ----

// A framework thread that runs one worker procedure in its InitInstance and
// ends; its exit code is the procedure's result.
class TzWorkerThread : public CTzThread {
public:
    TzWorkerThread(std::shared_ptr<TzWorkerRun> run, TzWorkerProc proc, bool evenIfStopped)
        : m_run(std::move(run)), m_proc(proc), m_evenIfStopped(evenIfStopped) {}

protected:
    bool InitInstance() override {
        TzWorkerBlock& block = *m_run->m_block;
        int result = -1;
        std::shared_ptr<TzProgressSink> sink;
        // A stop that came before the worker began: it leaves at once.
        if (m_evenIfStopped || !block.IsStopRequested()) {
            TzWork work(block);
            result = m_proc(work);
            sink = block.IsStopRequested() ? nullptr : work.TakeSink();
        }
        m_result = result;
        m_run->End(result);
        m_run.reset();
        // The close request goes after the word is 0, so the dialog's stop
        // always finds this worker ended. A dialog that has let the worker
        // go takes no more requests from it.
        if (sink) sink->Close();
        return false;
    }
    int ExitInstance() override { return m_result; }

private:
    std::shared_ptr<TzWorkerRun> m_run;
    TzWorkerProc m_proc;
    bool m_evenIfStopped;
    int m_result = 0;
};

bool TzWorkerRun::IsActive() const {
    std::lock_guard lock(m_mutex);
    return m_active;
}

bool TzWorkerRun::WaitForEnd(unsigned timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_active; });
}

bool TzWorkerRun::RequestStop() {
    std::lock_guard lock(m_mutex);
    if (!m_active) return false;
    if (m_thread) m_thread->SetThreadPriority(THREAD_PRIORITY_HIGHEST);
    return m_block->RequestStop();
}

int TzWorkerRun::Result() const {
    std::lock_guard lock(m_mutex);
    return m_result;
}

void TzWorkerRun::End(int result) {
    std::lock_guard lock(m_mutex);
    m_result = result;
    m_active = false;
    m_thread = nullptr;
    // Under the run's lock, so a stop of this run can never reach the word
    // once a later start may have claimed it.
    m_block->Release();
    m_ended.notify_all();
}

TzWorkers::~TzWorkers() { JoinAll(); }

std::shared_ptr<TzWorkerRun> TzWorkers::Start(TzWorkerBlock& block, TzWorkerProc proc, bool evenIfStopped) {
    Reap(false);
    if (m_failNext.exchange(false)) return nullptr;
    auto run = std::make_shared<TzWorkerRun>();
    run->m_block = &block;
    auto* thread = new TzWorkerThread(run, proc, evenIfStopped);
    if (!thread->CreateThread(true, THREAD_PRIORITY_BELOW_NORMAL)) {
        delete thread;
        return nullptr;
    }
    thread->SetAutoDelete(false);
    run->m_thread = thread;
    {
        std::lock_guard lock(m_mutex);
        m_list.emplace_back(run, thread);
    }
    thread->ResumeThread();
    return run;
}

void TzWorkers::Reap(bool all) {
    std::list<std::pair<std::shared_ptr<TzWorkerRun>, TzWorkerThread*>> done;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_list.begin(); it != m_list.end();) {
            if (all || !it->first->IsActive()) {
                done.splice(done.end(), m_list, it++);
            } else {
                ++it;
            }
        }
    }
    // Outside the list's lock: deleting waits for the thread to end.
    for (auto& entry : done) {
        entry.second->WaitForEnd(TZ_INFINITE);
        delete entry.second;
    }
}

void TzWorkers::JoinAll() { Reap(true); }

std::size_t TzWorkers::Count() const {
    std::lock_guard lock(m_mutex);
    return m_list.size();
}
