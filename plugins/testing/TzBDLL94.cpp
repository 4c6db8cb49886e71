// A test plug-in on the analysis-task layer: one kind whose worker counts
// units, started with or without its dialog.
#include <atomic>
#include <cstdlib>

#include "TzAnalysisTask.h"
#include "TzCountPlugin.h"
#include "tz/platform/PluginExport.h"

namespace {

TzWorkerBlock g_block;
TzTaskHost g_host;
std::atomic<TzCountRequest*> g_request{nullptr};
std::atomic<int> g_attached{0};

int CountUnits(TzWork& work) {
    TzCountRequest* req = g_request.load();
    if (!req) return -1;
    req->began = 1;
    work.Caption("Counting");
    work.Show();
    int result = 0;
    if (req->ask) {
        req->answer = work.Ask("TCA100 Count on?", MB_OKCANCEL, "Count");
        if (req->answer != IDOK) result = -3;
    }
    for (int i = 0; result == 0 && (req->units < 0 || i < req->units); ++i) {
        if (work.Stopped()) {
            result = -2;
            break;
        }
        work.Status("TCP100 Unit " + std::to_string(i + 1));
        if (req->onUnit) req->onUnit(i);
        ++req->counted;
    }
    req->result = result;
    return result;
}

const TzTaskKind kCount{
    "TzCountTask",
    &g_block,
    &CountUnits,
    &g_host,
    {"TCS100 ------- S Count -------.", "TCS100 TzCountTask is created."},
    {"TCS999 TzCountTask is released.", "TCS100 ------- E Count -------."},
    "TCS998 CTzCountTask ExitInstance",
    "TCS100 TzCountDlg is created.",
    "TCS900 TzCountDlg OnCancel.",
    "TCS900 TzCountDlg OnDestroy.",
    "TCS997 TzCountDlg PostNcDestroy.",
    "TCS120 CountUnits is Starting.",
    "TCS123 Request for CountUnits to shutdown issued.",
    "TCX123 CountUnits Thread not active.",
    "TCE123 Stop CountUnits logic error.",
};

// The same work on the same block, started only by TASK_CMD_START.
TzTaskKind Later() {
    TzTaskKind kind = kCount;
    kind.taskName = "TzCountLaterTask";
    kind.startAtInit = false;
    return kind;
}
const TzTaskKind kCountLater = Later();

}  // namespace

TZ_PLUGIN_EXPORT int TzPluginAttach(void*) {
    if (std::getenv("TZ_COUNT_ATTACH_FAIL")) return 0;
    ++g_attached;
    return 1;
}

TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    TzWorkerBlock* blocks[] = {&g_block};
    return TzEndTasks(g_host, blocks, 1, 10000) ? 1 : 0;
}

TZ_PLUGIN_EXPORT int StartCount(void* arg) {
    auto* req = static_cast<TzCountRequest*>(arg);
    if (!req) return -1;
    if (g_block.State() != TZ_WORKER_IDLE) return -1;
    g_request = req;
    const bool started = req->dialog ? TzStartTask(kCount) : TzStartWorker(g_block, &CountUnits, g_host);
    return started ? 1 : -1;
}

TZ_PLUGIN_EXPORT int CountBlock(void* arg) {
    if (!arg) return -1;
    *static_cast<TzWorkerBlock**>(arg) = &g_block;
    return 1;
}

TZ_PLUGIN_EXPORT int Attached(void*) { return g_attached.load(); }

// Waits until no task object of this plug-in lives: 1, or -1 after a minute.
TZ_PLUGIN_EXPORT int WaitTasks(void*) { return g_host.WaitForTasks(60000) ? 1 : -1; }

// As StartCount with a dialog, but the worker waits for TASK_CMD_START.
TZ_PLUGIN_EXPORT int StartCountLater(void* arg) {
    auto* req = static_cast<TzCountRequest*>(arg);
    if (!req || g_block.State() != TZ_WORKER_IDLE) return -1;
    g_request = req;
    return TzStartTask(kCountLater) ? 1 : -1;
}

// Posts the task command (the argument's value) to every live task: 1.
TZ_PLUGIN_EXPORT int PostCommand(void* arg) {
    g_host.PostToTasks(static_cast<unsigned>(reinterpret_cast<uintptr_t>(arg)));
    return 1;
}
