#include "TzSleepModule.h"

#include <chrono>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzOptions.h"

TzSleepModule& TzSleep() {
    static TzSleepModule module;
    return module;
}

bool TzSleepProduction() { return TzIsOpt(TZOPT_PRODUCTION); }

void TzSleepLog(const std::string& text, int level) { TzLog(text, level); }

void TzSleepModule::Reset() {
    control.stop.store(TZ_SLEEP_IDLE);
    control.options.store(0);
    running.store(false);
    savedOptions.store(0);
    std::lock_guard lock(m_mutex);
    m_progress.reset();
    m_task = nullptr;
    m_taskHandle = {};
    m_lastTask = {};
    m_scale.store(100);
    m_hold = 0;
    m_arrived = false;
}

void TzSleepModule::SetProgress(std::shared_ptr<TzSleepProgress> progress) {
    std::lock_guard lock(m_mutex);
    m_progress = std::move(progress);
}

void TzSleepModule::ShowLine(int control, const std::string& text) {
    std::shared_ptr<TzSleepProgress> progress;
    {
        std::lock_guard lock(m_mutex);
        progress = m_progress;
    }
    if (progress) progress->SetLine(control, text);
}

bool TzSleepModule::HasTask() {
    std::lock_guard lock(m_mutex);
    return m_task != nullptr;
}

bool TzSleepModule::SetTask(CTzScanTzBTask* task, TzThreadHandle handle) {
    std::lock_guard lock(m_mutex);
    if (m_task) return false;
    m_task = task;
    m_taskHandle = handle;
    m_lastTask = std::move(handle);
    return true;
}

TzThreadHandle TzSleepModule::TakeTask() {
    std::lock_guard lock(m_mutex);
    m_task = nullptr;
    return std::move(m_taskHandle);
}

void TzSleepModule::ForgetTask(CTzScanTzBTask* task) {
    std::lock_guard lock(m_mutex);
    if (m_task != task) return;
    m_task = nullptr;
    m_taskHandle = {};
}

bool TzSleepModule::WaitForTask(unsigned timeoutMs) {
    TzThreadHandle last;
    {
        std::lock_guard lock(m_mutex);
        last = m_lastTask;
    }
    return !last || last.WaitForEnd(timeoutMs);
}

bool TzSleepModule::HasWorker() {
    std::lock_guard lock(m_mutex);
    return m_worker != nullptr;
}

bool TzSleepModule::IsWorkerActive() {
    std::lock_guard lock(m_mutex);
    return m_worker && !m_worker->ended;
}

bool TzSleepModule::IsAnyRetired() {
    std::lock_guard lock(m_mutex);
    for (const auto& worker : m_retired)
        if (!worker->ended) return true;
    return false;
}

bool TzSleepModule::WaitWorkerEnded(unsigned timeoutMs) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        if (m_worker && !m_worker->ended) return false;
        for (const auto& worker : m_retired)
            if (!worker->ended) return false;
        return true;
    });
}

void TzSleepModule::ReapLocked() {
    for (auto it = m_retired.begin(); it != m_retired.end();) {
        if ((*it)->ended) {
            if ((*it)->thread.joinable()) (*it)->thread.join();
            it = m_retired.erase(it);
        } else {
            ++it;
        }
    }
}

bool TzSleepModule::StartWorker(void (*proc)(TzSleepControl*)) {
    std::lock_guard lock(m_mutex);
    if (m_worker) return false;
    ReapLocked();
    auto worker = std::make_shared<Worker>();
    try {
        worker->thread = std::thread([this, worker, proc] {
            proc(&control);
            std::lock_guard inner(m_mutex);
            worker->ended = true;
            m_changed.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    m_worker = std::move(worker);
    return true;
}

int TzSleepModule::StopWorker(unsigned waitMs) {
    std::unique_lock lock(m_mutex);
    std::shared_ptr<Worker> worker = std::move(m_worker);
    if (!worker) return 0;
    const bool active = !worker->ended;
    if (active) {
        control.stop.store(TZ_SLEEP_STOP);
        m_hold = 0;
        m_changed.notify_all();
        if (waitMs > 0)
            m_changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return worker->ended; });
    }
    if (worker->ended) {
        std::thread thread = std::move(worker->thread);
        lock.unlock();
        if (thread.joinable()) thread.join();
    } else {
        m_retired.push_back(std::move(worker));
    }
    return active ? 1 : 2;
}

void TzSleepModule::JoinAll() {
    StopWorker(0);
    std::vector<std::shared_ptr<Worker>> retired;
    {
        std::lock_guard lock(m_mutex);
        retired.swap(m_retired);
    }
    for (auto& worker : retired)
        if (worker->thread.joinable()) worker->thread.join();
}

bool TzSleepModule::Pause(unsigned ms) {
    const auto scaled = std::chrono::milliseconds(static_cast<long long>(ms) * m_scale.load() / 100);
    std::unique_lock lock(m_mutex);
    if (scaled.count() > 0) m_changed.wait_for(lock, scaled, [&] { return control.Stopped(); });
    return control.Stopped();
}

void TzSleepModule::WakePauses() {
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

void TzSleepModule::Hold(int point) {
    std::lock_guard lock(m_mutex);
    m_hold = point;
    m_changed.notify_all();
}

void TzSleepModule::WaitWhileHeld(int point) {
    std::unique_lock lock(m_mutex);
    if (m_hold != point) return;
    m_arrived = true;
    m_changed.wait(lock, [&] { return m_hold != point || control.Stopped(); });
    m_arrived = false;
}

bool TzSleepModule::Arrived() {
    std::lock_guard lock(m_mutex);
    return m_arrived;
}
