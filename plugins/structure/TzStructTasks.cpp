#include "TzStructTasks.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "TzScans.h"
#include "TzStruct.h"
#include "TzStructWindows.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzFNameDlg.h"

namespace {

// How long a stop waits for its worker on the task thread.
constexpr unsigned kStopWaitMs = 30000;

void Log(const char* line, int level) {
    if (line) TzLog(line, level);
}

// What one kind is: its task-layer part (name, block, host, task lines) and
// the behaviour and lines of its dialog and worker.
struct TzStructKind {
    TzTaskKind task;
    int templateId;
    TzWorkerProc worker;
    bool taskOwnsWorker;          // topic scan and analysis
    const char* closeLine;        // WM_CLOSE (43), or none
    const char* destroyRequest;   // WM_DESTROY of the task-owned kinds (25)
    int postNcLevel;
    const char* stopLogicError;   // exit code unreadable (2)
    int notActiveLevel;
};

TzWorkerBlock g_blocks[kTzStructKinds];
TzTaskHost g_host;
std::atomic<bool> g_failNextTask{false};
std::atomic<bool> g_holdTestWorker{false};

TzStructKind MakeKind(int id) {
    TzStructKind k{};
    k.task.block = &g_blocks[id];
    k.task.host = &g_host;
    k.task.worker = nullptr;
    k.task.startAtInit = false;
    switch (id) {
    case kTzBuildStructure:
        k.task.taskName = "TzBuildStructureTask";
        k.task.taskReleased[0] = "LIS999 CTzBuildStructureTask is released.";
        k.task.exitLine = "LIS998 CTzBuildStructureTask ExitInstance";
        k.task.dlgCancel = "LIS900 CTzBuildStructureDlg OnCancel.";
        k.task.dlgDestroy = "LIS900 CTzBuildStructureDlg OnDestroy.";
        k.task.dlgPostNcDestroy = "LIS997 CTzBuildStructureDlg PostNcDestroy.";
        k.task.workerStarted = "LIS120 ScanAllFiles is Starting.";
        k.task.stopRequested = "LIS123 Request for ScanAllFiles to shutdown issued.";
        k.task.notActive = "LIX123 ScanAllFiles Thread not active.";
        k.stopLogicError = "LIE123 Stop ScanAllFiles logic error.";
        k.templateId = IDD_TZ_BUILD_STRUCTURE;
        k.worker = &BldStruct;
        k.postNcLevel = 43;
        k.notActiveLevel = 10;
        break;
    case kTzScanTopics:
        k.task.taskName = "TzScanTopicsTask";
        k.task.taskReleased[0] = "LIS999 CTzScanTopicsTask is released.";
        k.task.exitLine = "LIS998 CTzScanTopicsTask ExitInstance";
        k.task.dlgCancel = "LIS900 CTzScanTopicsDlg OnCancel.";
        k.task.dlgDestroy = "LIS900 CTzScanTopicsDlg OnDestroy.";
        k.task.dlgPostNcDestroy = "LIS130 CTzScanTopicsDlg PostNcDestroy.";
        k.task.workerStarted = "LIS132 ScanTopics is Starting.";
        k.task.stopRequested = "LIS124 Request for ScanAllTopics to shutdown issued.";
        k.task.notActive = "LIX124 ScanAllTopics Thread not active.";
        k.stopLogicError = "LIE124 Stop ScanAllTopics logic error.";
        k.templateId = IDD_TZ_SCAN_TOPICS;
        k.worker = &ScanAllTopics;
        k.taskOwnsWorker = true;
        k.closeLine = "LIS900 CTzScanTopicsDlg OnClose.";
        k.destroyRequest = "LIS131 Request for ScanTopics to shutdown issued.";
        k.postNcLevel = 25;
        k.notActiveLevel = 25;
        break;
    case kTzScanPointers:
        k.task.taskName = "TzScanPointersTask";
        k.task.taskReleased[0] = "LIS999 CTzScanPointersTask is released.";
        k.task.exitLine = "LIS998 CTzScanPointersTask ExitInstance";
        k.task.dlgCancel = "LIS900 CTzScanPointersDlg OnCancel.";
        k.task.dlgDestroy = "LIS900 CTzScanPointersDlg OnDestroy.";
        k.task.dlgPostNcDestroy = "LIS129 CTzScanPointersDlg PostNcDestroy.";
        k.task.workerStarted = "LIS127 ScanPointers is Starting.";
        k.task.stopRequested = "LIS126 Request for ScanAllPointers to shutdown issued.";
        k.task.notActive = "LIX126 ScanAllPointers Thread not active.";
        k.stopLogicError = "LIE126 Stop ScanAllPointers logic error.";
        k.templateId = IDD_TZ_SCAN_POINTERS;
        k.worker = &ScanAllPointers;
        k.postNcLevel = 25;
        k.notActiveLevel = 25;
        break;
    default:
        k.task.taskName = "TzAnalyzeTopicsTask";
        k.task.taskReleased[0] = "LIS999 CTzAnalyzeTopicsTask is released.";
        k.task.exitLine = "LIS998 CTzAnalyzeTopicsTask ExitInstance";
        k.task.dlgCancel = "LIS900 CTzAnalyzeTopicsDlg OnCancel.";
        k.task.dlgDestroy = "LIS900 CTzAnalyzeTopicsDlg OnDestroy.";
        k.task.dlgPostNcDestroy = "LIS130 CTzAnalyzeTopicsDlg PostNcDestroy.";
        k.task.workerStarted = "LIS135 AnalyzeTopics is Starting.";
        k.task.stopRequested = "LIS136 Request for AnalyzeTopics to shutdown issued.";
        k.task.notActive = "LIX136 AnalyzeTopics Thread not active.";
        k.stopLogicError = "LIE136 Stop AnalyzeTopics logic error.";
        k.templateId = IDD_TZ_ANALYZE_TOPICS;
        k.worker = &AnalyzeAllTopics;
        k.taskOwnsWorker = true;
        k.closeLine = "LIS900 CTzAnalyzeTopicsDlg OnClose.";
        k.destroyRequest = "LIS131 Request for AnalyzeTopics to shutdown issued.";
        k.postNcLevel = 25;
        k.notActiveLevel = 25;
        break;
    }
    return k;
}

TzStructKind g_kinds[kTzStructKinds] = {MakeKind(0), MakeKind(1), MakeKind(2), MakeKind(3)};

// The worker's side of a dialog: progress goes to the window until the
// dialog lets the worker go. Every kind keeps its dialog open when its
// worker ends, so that the status line and the report stay to be read;
// the user closes it.
class TzStructSink : public TzProgressSink {
public:
    explicit TzStructSink(std::shared_ptr<TzStructWindow> window) : m_window(std::move(window)) {}

    void SetCaption(const std::string& caption) override {
        if (Live()) m_window->SetCaption(caption);
    }
    void SetStatus(const std::string& text) override {
        if (Live()) m_window->SetStatus(text);
    }
    void SetPercent(int percent) override { SetStatus(TzFormat("Percentage complete = %d%%", percent)); }
    void Show() override {
        if (Live()) m_window->Show();
    }
    void Close() override {}
    // The scans' output.
    void SetStartName(const std::string& name) {
        if (Live()) m_window->SetStartName(name);
    }
    void ClearOutput() {
        if (Live()) m_window->ClearOutput();
    }
    void AppendText(const std::string& text) {
        if (Live()) m_window->AppendText(text);
    }
    void Detach() {
        std::lock_guard lock(m_mutex);
        m_detached = true;
    }

private:
    bool Live() {
        std::lock_guard lock(m_mutex);
        return !m_detached;
    }

    std::shared_ptr<TzStructWindow> m_window;
    std::mutex m_mutex;
    bool m_detached = false;
};

class CTzStructTask;

// The dialog's logic on the task thread; it deletes itself once its window
// is destroyed.
class CTzStructDlg {
public:
    CTzStructDlg(const TzStructKind& kind, CTzStructTask* task);
    CTzStructDlg(const CTzStructDlg&) = delete;
    CTzStructDlg& operator=(const CTzStructDlg&) = delete;

    bool IsWindow() const { return m_window != nullptr; }
    const std::shared_ptr<TzStructWindow>& Window() const { return m_window; }
    void OnInitDialog();
    void OnMessage(unsigned message, TzWParam wParam);
    void DestroyWindow();

private:
    ~CTzStructDlg() = default;
    void OnOK();
    void OnCancel();
    void OnClose();
    void OnDestroy();
    void PostNcDestroy();

    const TzStructKind& m_kind;
    CTzStructTask* m_task;
    std::shared_ptr<TzStructWindow> m_window;
    bool m_destroying = false;
};

// The task thread of one kind; it holds the worker its dialog starts.
class CTzStructTask : public CTzAnalysisTask {
public:
    explicit CTzStructTask(const TzStructKind& kind) : CTzAnalysisTask(kind.task), m_kind(kind) {}

    bool HasWorker() const { return m_run != nullptr; }
    void StartWorker();
    // Asks a running worker to stop and waits for it (kStopWaitMs).
    void StopWorker();
    // Asks a running worker to stop and lets it go on its own.
    void ReleaseWorker();
    void DialogGone(CTzStructDlg* dlg) {
        if (m_dlg == dlg) m_dlg = nullptr;
    }

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;
    void OnTaskCommand(TzWParam command, TzLParam arg) override;

private:
    void DetachSink();

    const TzStructKind& m_kind;
    CTzStructDlg* m_dlg = nullptr;  // not owned: the dialog deletes itself
    std::shared_ptr<TzWorkerRun> m_run;
    std::shared_ptr<TzStructSink> m_sink;
};

// ---- dialog ----

CTzStructDlg::CTzStructDlg(const TzStructKind& kind, CTzStructTask* task)
    : m_kind(kind), m_task(task), m_window(TzStructWindow::Create(kind.templateId, task)) {}

void CTzStructDlg::OnInitDialog() {
    if (m_kind.templateId == IDD_TZ_BUILD_STRUCTURE) m_window->SetStatus("Press OK to start.");
    // The export took the first open node document's name for the pointer scan.
    if (m_kind.templateId == IDD_TZ_SCAN_POINTERS) m_window->SetStartName(m_kind.task.block->Text());
    m_window->Show();
}

void CTzStructDlg::OnMessage(unsigned message, TzWParam wParam) {
    if (message == WM_CLOSE) {
        OnClose();
    } else if (message == WM_COMMAND && wParam == static_cast<TzWParam>(IDOK)) {
        OnOK();
    } else if (message == WM_COMMAND && wParam == static_cast<TzWParam>(IDCANCEL)) {
        OnCancel();
    }
}

void CTzStructDlg::OnOK() {
    switch (m_kind.templateId) {
    case IDD_TZ_BUILD_STRUCTURE:
        if (m_task->HasWorker()) {
            OnCancel();
        } else if (TzMessageBox("LIS120 Starting to read all files: ENTER to Continue", MB_OKCANCEL,
                                "BuildStructure") == IDOK) {
            m_task->StartWorker();
        }
        break;
    case IDD_TZ_SCAN_POINTERS:
        // A running scan stops; the next one reads the file name now shown.
        m_task->StopWorker();
        m_kind.task.block->SetText(m_window->StartName());
        m_task->StartWorker();
        break;
    default: DestroyWindow(); break;
    }
}

void CTzStructDlg::OnCancel() {
    Log(m_kind.task.dlgCancel, TZ_LOG_LIFECYCLE);
    DestroyWindow();
}

void CTzStructDlg::OnClose() {
    Log(m_kind.closeLine, TZ_LOG_LIFECYCLE);
    OnCancel();
}

void CTzStructDlg::DestroyWindow() {
    if (m_destroying) return;
    m_destroying = true;
    OnDestroy();
    PostNcDestroy();
}

void CTzStructDlg::OnDestroy() {
    if (m_kind.taskOwnsWorker) {
        // The worker is let go, not waited for: it ends on its own thread and
        // writes nothing more into this dialog; the block stays taken until
        // it has ended.
        m_task->ReleaseWorker();
        Log(m_kind.destroyRequest, 25);
    } else {
        m_task->StopWorker();
    }
    if (m_window) m_window->Destroy();
    Log(m_kind.task.dlgDestroy, TZ_LOG_LIFECYCLE);
    m_task->PostQuitMessage(0);
}

void CTzStructDlg::PostNcDestroy() {
    Log(m_kind.task.dlgPostNcDestroy, m_kind.postNcLevel);
    m_task->DialogGone(this);
    delete this;
}

// ---- task ----

bool CTzStructTask::InitInstance() {
    auto* dlg = new CTzStructDlg(m_kind, this);
    if (!dlg->IsWindow()) {
        // No window: the task thread ends at once.
        dlg->DestroyWindow();
        return false;
    }
    m_dlg = dlg;
    dlg->OnInitDialog();
    if (m_kind.taskOwnsWorker) PostThreadMessage(WM_TZ_TASK_COMMAND, TASK_CMD_START, 0);
    return true;
}

int CTzStructTask::ExitInstance() {
    if (m_kind.taskOwnsWorker) {
        m_dlg = nullptr;
        StopWorker();
    }
    return CTzAnalysisTask::ExitInstance();
}

void CTzStructTask::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    if (message == WM_TZ_TASK_COMMAND) {
        OnTaskCommand(wParam, lParam);
    } else if (m_dlg) {
        m_dlg->OnMessage(message, wParam);
    }
}

void CTzStructTask::OnTaskCommand(TzWParam command, TzLParam) {
    if (command == TASK_CMD_STOP) {
        if (m_kind.taskOwnsWorker) StopWorker();
        if (m_dlg) PostThreadMessage(WM_CLOSE, 0, 0);
    } else if (command == TASK_CMD_START && m_kind.taskOwnsWorker && m_dlg && !m_run) {
        StartWorker();
    }
}

void CTzStructTask::StartWorker() {
    if (m_run || !m_dlg) return;
    TzWorkerBlock& block = *m_kind.task.block;
    // Another dialog's worker of the kind holds the block: nothing starts.
    if (!block.Claim()) return;
    m_sink = std::make_shared<TzStructSink>(m_dlg->Window());
    block.SetSink(m_sink);
    // The start line goes before the worker runs: one that ends at once
    // logs its own lines after it.
    Log(m_kind.task.workerStarted, 3);
    m_run = g_host.Workers().Start(block, m_kind.worker);
    if (!m_run) {
        Log(kTzWorkerNotStarted, 2);
        DetachSink();
        block.Release();
    }
}

void CTzStructTask::DetachSink() {
    if (!m_sink) return;
    TzWorkerBlock& block = *m_kind.task.block;
    if (block.Sink() == m_sink) block.SetSink(nullptr);
    m_sink->Detach();
    m_sink.reset();
}

void CTzStructTask::StopWorker() {
    if (!m_run) return;
    if (m_run->RequestStop()) {
        Log(m_kind.task.stopRequested, 25);
    } else if (!m_run->IsActive()) {
        Log(m_kind.task.notActive, m_kind.notActiveLevel);
    }
    DetachSink();
    // Never on the user-interface thread: this is the task's own thread.
    if (!m_run->WaitForEnd(kStopWaitMs)) Log(m_kind.stopLogicError, 2);
    m_run.reset();
}

void CTzStructTask::ReleaseWorker() {
    if (m_run && m_run->RequestStop()) Log(m_kind.task.stopRequested, 25);
    DetachSink();
}

// ---- the test worker ----

int TestWorker(TzWork& work) {
    work.Status("Test worker runs.");
    while (!work.Stopped()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (g_holdTestWorker.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return -10;
}

// ---- the start question ----

// Shown on the user-interface thread; the worker waits for the answer. A
// stop request closes the dialog as cancelled and the worker goes on at once.
struct FileNameQuestion {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool abandoned = false;
    int answer = IDCANCEL;
    std::string name;
    QPointer<CTzFNameDlg> dialog;
};

bool AskStartTopic(const TzWorkerBlock& block, std::string& name) {
    auto q = std::make_shared<FileNameQuestion>();
    q->name = name;
    const bool posted = TzPostToUiThread([q] {
        CTzFNameDlg dlg;
        {
            std::lock_guard lock(q->mutex);
            if (q->abandoned) return;
            dlg.m_strFileName = q->name;
            q->dialog = &dlg;
        }
        const int answer = dlg.DoModal();
        std::lock_guard lock(q->mutex);
        q->answer = answer;
        q->name = dlg.m_strFileName;
        q->done = true;
        q->answered.notify_all();
    });
    if (!posted) return false;
    std::unique_lock lock(q->mutex);
    while (!q->answered.wait_for(lock, std::chrono::milliseconds(20), [&] { return q->done; })) {
        if (!block.IsStopRequested()) continue;
        q->abandoned = true;
        TzPostToUiThread([q] {
            if (q->dialog) q->dialog->reject();
        });
        return false;
    }
    if (q->answer != IDOK) return false;
    name = q->name;
    return true;
}

}  // namespace

TzWorkerBlock& TzStructBlock(int kind) { return g_blocks[kind]; }
TzTaskHost& TzStructHost() { return g_host; }

bool TzStartStructTask(int kind) {
    const TzStructKind& k = g_kinds[kind];
    if (k.task.block->State() != TZ_WORKER_IDLE) return false;
    if (g_failNextTask.exchange(false)) g_host.FailNextStart();
    return g_host.Start(new CTzStructTask(k));
}

void TzFailNextStructTask() { g_failNextTask = true; }

bool TzEndStructTasks(unsigned timeoutMs) {
    TzWorkerBlock* blocks[kTzStructKinds];
    for (int i = 0; i < kTzStructKinds; ++i) blocks[i] = &g_blocks[i];
    g_holdTestWorker = false;
    return TzEndTasks(g_host, blocks, kTzStructKinds, timeoutMs);
}

void TzUseTestWorker(int kind) { g_kinds[kind].worker = &TestWorker; }

void TzResetStructKinds() {
    for (int kind = 0; kind < kTzStructKinds; ++kind) g_kinds[kind] = MakeKind(kind);
}
void TzHoldTestWorker(bool hold) { g_holdTestWorker = hold; }

int BldStruct(TzWork& work) {
    CTzStruct table(TzStructTablePath());
    TzStructHooks hooks;
    hooks.stopped = [&work] { return work.Stopped(); };
    hooks.status = [&work](const std::string& text) { work.Status(text); };
    hooks.askStartTopic = [&work](std::string& name) { return AskStartTopic(work.Block(), name); };
    work.Show();
    return TzBuildStructure(table, hooks);
}

namespace {

// The scans' hooks onto the worker's dialog: progress and questions as
// TzWork gives them, the report through the kind's own sink.
TzScanHooks ScanHooks(TzWork& work) {
    TzScanHooks hooks;
    hooks.stopped = [&work] { return work.Stopped(); };
    hooks.caption = [&work](const std::string& text) { work.Caption(text); };
    hooks.status = [&work](const std::string& text) { work.Status(text); };
    hooks.show = [&work] { work.Show(); };
    hooks.ask = [&work](const std::string& text, unsigned style, const std::string& caption) {
        return work.Ask(text, style, caption);
    };
    auto sink = std::dynamic_pointer_cast<TzStructSink>(work.Block().Sink());
    if (!sink || !work.HasDialog()) return hooks;
    TzWorkerBlock* block = &work.Block();
    hooks.startName = [sink, block](const std::string& text) {
        if (!block->IsStopRequested()) sink->SetStartName(text);
    };
    hooks.append = [sink, block](const std::string& text) {
        if (!block->IsStopRequested()) sink->AppendText(text);
    };
    hooks.clearOutput = [sink, block] {
        if (!block->IsStopRequested()) sink->ClearOutput();
    };
    return hooks;
}

}  // namespace

int ScanAllTopics(TzWork& work) {
    const TzScanHooks hooks = ScanHooks(work);
    return TzScanAllTopics(work.Block().Options(), work.Block().Text(), hooks);
}

int ScanAllPointers(TzWork& work) {
    const TzScanHooks hooks = ScanHooks(work);
    return TzScanAllPointers(work.Block().Text(), hooks);
}

int AnalyzeAllTopics(TzWork& work) {
    const TzScanHooks hooks = ScanHooks(work);
    const std::string start = work.Block().Text();
    const std::size_t cut = start.find('\n');
    const std::string file = start.substr(0, cut);
    const std::string node = cut == std::string::npos ? std::string() : start.substr(cut + 1);
    return TzAnalyzeAllTopics(work.Block().Options(), file, node, hooks);
}
