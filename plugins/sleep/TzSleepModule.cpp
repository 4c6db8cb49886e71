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
    control.Release();
    control.SetSink(nullptr);
    control.options.store(0);
    running.store(false);
    savedOptions.store(0);
    std::lock_guard lock(m_mutex);
    m_task = nullptr;
    m_taskHandle = {};
    m_worker.reset();
    m_lastWorker.reset();
    m_scale.store(100);
    m_hold = 0;
    m_arrived = false;
}

void TzSleepModule::ShowLine(int id, const std::string& text) {
    if (std::shared_ptr<TzProgressSink> progress = control.Sink()) progress->SetLine(id, text);
}

bool TzSleepModule::HasTask() {
    std::lock_guard lock(m_mutex);
    return m_task != nullptr;
}

bool TzSleepModule::SetTask(CTzScanTzBTask* task, TzThreadHandle handle) {
    std::lock_guard lock(m_mutex);
    if (m_task) return false;
    m_task = task;
    m_taskHandle = std::move(handle);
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

bool TzSleepModule::HasWorker() {
    std::lock_guard lock(m_mutex);
    return m_worker != nullptr;
}

bool TzSleepModule::IsWorkerActive() {
    std::lock_guard lock(m_mutex);
    return m_worker && m_worker->IsActive();
}

bool TzSleepModule::WaitWorkerEnded(unsigned timeoutMs) {
    std::shared_ptr<TzWorkerRun> last;
    {
        std::lock_guard lock(m_mutex);
        last = m_lastWorker;
    }
    return !last || last->WaitForEnd(timeoutMs);
}

bool TzSleepModule::StartWorker(TzWorkerProc proc) {
    std::lock_guard lock(m_mutex);
    if (m_worker || !control.Claim()) return false;
    // The run logs its own refusal when it finds a stop before its checks.
    m_worker = m_host.Workers().Start(control, proc, true);
    if (!m_worker) {
        control.Release();
        return false;
    }
    m_lastWorker = m_worker;
    return true;
}

TzSleepModule::Stop TzSleepModule::StopWorker(unsigned waitMs) {
    std::shared_ptr<TzWorkerRun> worker;
    {
        std::lock_guard lock(m_mutex);
        worker = std::move(m_worker);
        if (!worker) return Stop::None;
        if (!worker->RequestStop()) return Stop::Ended;
        // The pauses and the test hold end at once.
        m_hold = 0;
        m_changed.notify_all();
    }
    if (waitMs > 0 && !worker->WaitForEnd(waitMs)) return Stop::StillRunning;
    return Stop::Requested;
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
