#include "TzAnalysisTask.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/platform/MessageBox.h"

namespace {

std::atomic<bool> g_failNextTask{false};

void Log(const char* line, int level) {
    if (line) TzLog(line, level);
}

}  // namespace

// ---- host ----

bool TzTaskHost::Start(CTzTask* task) { return static_cast<bool>(m_threads.Start(task)); }

void TzTaskHost::TaskBorn(CTzAnalysisTask* task) {
    std::lock_guard lock(m_mutex);
    m_tasks.insert(task);
}

void TzTaskHost::TaskGone(CTzAnalysisTask* task) {
    std::lock_guard lock(m_mutex);
    m_tasks.erase(task);
    m_changed.notify_all();
}

int TzTaskHost::LiveTasks() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_tasks.size());
}

void TzTaskHost::PostToTasks(unsigned command) { m_threads.PostToAll(command); }

void TzTaskHost::StopTasks() { PostToTasks(TASK_CMD_STOP); }

bool TzTaskHost::WaitForTasks(unsigned timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_until(lock, deadline, [this] { return m_tasks.empty(); })) return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return m_threads.WaitAll(static_cast<unsigned>(std::max<long long>(left.count(), 0)));
}

// ---- the window sink ----

template <class F>
void TzWindowSink::Update(F change) {
    std::lock_guard lock(m_mutex);
    if (m_detached) return;
    change(m_pending);
    if (!m_posted) m_posted = m_owner.PostThreadMessage(kTzProgressMessage, 0, 0);
}

void TzWindowSink::SetCaption(const std::string& caption) {
    Update([&](Pending& p) {
        p.caption = true;
        p.captionText = caption;
    });
}

void TzWindowSink::SetLine(int control, const std::string& text) {
    Update([&](Pending& p) {
        for (auto& line : p.lines)
            if (line.first == control) {
                line.second = text;
                return;
            }
        p.lines.emplace_back(control, text);
    });
}

void TzWindowSink::SetPercent(int percent) {
    char text[64];
    std::snprintf(text, sizeof text, "Percentage complete = %d%%", percent);
    SetStatus(text);
}

void TzWindowSink::Show() {
    Update([](Pending& p) { p.show = true; });
}

void TzWindowSink::Close() {
    std::lock_guard lock(m_mutex);
    if (!m_detached) m_owner.PostThreadMessage(WM_CLOSE, 0, 0);
}

void TzWindowSink::Detach() {
    std::lock_guard lock(m_mutex);
    m_detached = true;
    m_pending = {};
}

void TzWindowSink::Apply(TzTaskWindow& window) {
    Pending p;
    {
        std::lock_guard lock(m_mutex);
        p = std::move(m_pending);
        m_pending = {};
        m_posted = false;
    }
    if (p.caption) window.SetCaption(p.captionText);
    for (const auto& [control, text] : p.lines) window.SetLine(control, text);
    if (p.show) window.Show();
}

// ---- dialog ----

CTzAnalysisDlg::CTzAnalysisDlg(const TzTaskKind& kind, CTzAnalysisTask* task) : m_kind(kind), m_task(task) {
    m_window = TzGetTaskWindowFactory().CreateTaskWindow(kTzProgressTemplate, task);
    Log(m_kind.dlgCreated, TZ_LOG_LIFECYCLE);
}

CTzAnalysisDlg::~CTzAnalysisDlg() = default;

void CTzAnalysisDlg::StartWorker() {
    if (m_run || !m_ownsClaim) return;
    m_ownsClaim = false;
    m_sink = std::make_shared<TzWindowSink>(m_task->GetHandle());
    m_kind.block->SetSink(m_sink);
    // The start line goes before the worker runs: one that ends at once
    // logs its own lines after it.
    Log(m_kind.workerStarted, 3);
    m_run = m_kind.host->Workers().Start(*m_kind.block, m_kind.worker);
    if (!m_run) {
        // No worker: the claim goes back, so the next start is accepted.
        Log(kTzWorkerNotStarted, 2);
        m_kind.block->SetSink(nullptr);
        m_sink->Detach();
        m_kind.block->Release();
    }
}

// The worker is never suspended and its end is known from its run (not
// from an exit code read while it is stopped), so a stop can always tell
// whether the worker still runs: there is no "exit code unreadable" case.
void CTzAnalysisDlg::StopWorker() {
    if (!m_run) return;
    if (m_run->RequestStop()) {
        Log(m_kind.stopRequested, 25);
        m_kind.block->SetSink(nullptr);
        m_sink->Detach();
        if (!m_run->WaitForEnd(m_kind.stopWaitMs)) Log(m_kind.stopTimedOut, 2);
    } else {
        Log(m_kind.notActive, 10);
        m_kind.block->SetSink(nullptr);
        m_sink->Detach();
    }
    m_run.reset();
}

void CTzAnalysisDlg::OnCancel() {
    Log(m_kind.dlgCancel, TZ_LOG_LIFECYCLE);
    DestroyWindow();
}

void CTzAnalysisDlg::DestroyWindow() {
    if (m_destroying) return;
    m_destroying = true;
    OnDestroy();
    PostNcDestroy();
}

void CTzAnalysisDlg::OnDestroy() {
    StopWorker();
    if (m_ownsClaim) {
        // Closed before its worker was started: the next start is accepted.
        m_ownsClaim = false;
        m_kind.block->Release();
    }
    m_window.reset();
    Log(m_kind.dlgDestroy, TZ_LOG_LIFECYCLE);
    m_task->PostQuitMessage(0);
}

void CTzAnalysisDlg::PostNcDestroy() {
    Log(m_kind.dlgPostNcDestroy, TZ_LOG_LIFECYCLE);
    if (m_task->m_pDlg == this) m_task->m_pDlg = nullptr;
    delete this;
}

void CTzAnalysisDlg::SetStatus(const std::string& text) {
    if (m_window) m_window->SetLine(text);
}

void CTzAnalysisDlg::SetPercent(int percent) {
    char text[64];
    std::snprintf(text, sizeof text, "Percentage complete = %d%%", percent);
    m_strPercent = text;
    SetStatus(m_strPercent);
}

void CTzAnalysisDlg::ApplyProgress() {
    if (m_sink && m_window) m_sink->Apply(*m_window);
}

bool CTzAnalysisDlg::OnWindowMessage(unsigned message, TzWParam wParam) {
    switch (message) {
    case WM_CLOSE: OnCancel(); return true;
    case WM_COMMAND:
        if (wParam == static_cast<TzWParam>(IDCANCEL)) OnCancel();
        return true;
    case kTzProgressMessage: ApplyProgress(); return true;
    default: return false;
    }
}

// ---- task ----

CTzAnalysisTask::CTzAnalysisTask(const TzTaskKind& kind) : m_kind(kind) {
    m_kind.host->TaskBorn(this);
    m_strName = kind.taskName;
    m_nSrvLevel = TZ_TASK_LEVEL;
    Log(m_kind.taskCreated[0], TZ_LOG_LIFECYCLE);
    Log(m_kind.taskCreated[1], TZ_LOG_LIFECYCLE);
}

CTzAnalysisTask::~CTzAnalysisTask() {
    Log(m_kind.taskReleased[0], TZ_LOG_LIFECYCLE);
    Log(m_kind.taskReleased[1], TZ_LOG_LIFECYCLE);
    m_kind.host->TaskGone(this);
}

CTzAnalysisDlg* CTzAnalysisTask::CreateDlg() { return new CTzAnalysisDlg(m_kind, this); }

bool CTzAnalysisTask::InitInstance() {
    CTzAnalysisDlg* dlg = CreateDlg();
    if (!dlg->IsWindow()) {
        // No window: the dialog goes (its lines written) and the thread ends.
        m_pDlg = dlg;
        dlg->DestroyWindow();
        return false;
    }
    m_pDlg = dlg;
    if (m_kind.startAtInit) dlg->StartWorker();
    return true;
}

int CTzAnalysisTask::ExitInstance() {
    Log(m_kind.exitLine, TZ_LOG_LIFECYCLE);
    if (CTzApp* app = TzGetApp()) app->RemoveThread(this);
    return CTzTask::ExitInstance();
}

void CTzAnalysisTask::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    if (message == WM_TZ_TASK_COMMAND) {
        OnTaskCommand(wParam, lParam);
        return;
    }
    if (m_pDlg) m_pDlg->OnWindowMessage(message, wParam);
}

void CTzAnalysisTask::OnTaskCommand(TzWParam command, TzLParam) {
    if (command == TASK_CMD_STOP) {
        StopSubTask();
    } else if (command == TASK_CMD_START && !m_kind.startAtInit && m_pDlg) {
        m_pDlg->StartWorker();
    }
}

void CTzAnalysisTask::StopSubTask() {
    if (m_pDlg) PostThreadMessage(WM_CLOSE, 0, 0);
}

// ---- starts ----

bool TzStartTask(const TzTaskKind& kind) { return kind.block->Claim() && TzStartClaimedTask(kind); }

bool TzStartClaimedTask(const TzTaskKind& kind) {
    if (g_failNextTask.exchange(false)) kind.host->FailNextStart();
    CTzAnalysisTask* task = kind.createTask ? kind.createTask(kind) : new CTzAnalysisTask(kind);
    if (!kind.host->Start(task)) {
        kind.block->Release();
        return false;
    }
    return true;
}

void TzFailNextTaskStart() { g_failNextTask = true; }

bool TzStartWorker(TzWorkerBlock& block, TzWorkerProc proc, TzTaskHost& host) {
    return block.Claim() && TzStartClaimedWorker(block, proc, host);
}

bool TzStartClaimedWorker(TzWorkerBlock& block, TzWorkerProc proc, TzTaskHost& host) {
    block.SetSink(nullptr);
    if (!host.Workers().Start(block, proc)) {
        block.Release();
        return false;
    }
    return true;
}

bool TzEndTasks(TzTaskHost& host, TzWorkerBlock* const* blocks, std::size_t count, unsigned timeoutMs) {
    host.StopTasks();
    for (std::size_t i = 0; i < count; ++i) blocks[i]->RequestStop();
    host.Workers().JoinAll();
    return host.WaitForTasks(timeoutMs);
}
