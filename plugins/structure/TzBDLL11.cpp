// The structure plug-in TzBDLL11: builds and analyses the structure table
// (TzStruct.h) and runs the whole-base scans, each kind as a task with its
// own dialog (TzStructTasks.h).
//
// Exports return their own number when started or done and its negative
// when refused (busy) or when the task thread cannot be made:
//   1 Test01             always 1
//   2 BuildStructure     the structure build's dialog; OK walks the base
//   3 AnalyzeStructure   the table's level counts, on the caller's thread
//                        (-3 for an empty table)
//   4 ScanAllTzBTopics   the topic scan; the argument's type word (0
//                        without one) is the option word
//   5 ScanAllTzBPointers the pointer scan, proposing the file of the first
//                        open node document
//   6 AnalyzeTopics      the topic analysis; options as ScanAllTzBTopics
#include <QCoreApplication>

#include <atomic>

#include "TzStruct.h"
#include "TzStructTasks.h"
#include "tz/core/TzMFrame.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PluginExport.h"

namespace {

uint32_t TypeWord(void* arg) { return arg ? static_cast<CTzNetMsg*>(arg)->m_nType : 0; }

// The topic document of the first open node document, when there is a main
// window.
CTzSDoc* FirstNodeSDoc() {
    CTzApp* app = TzGetApp();
    CTzMFrame* frame = app ? app->GetMainFrame() : nullptr;
    CTzNDocLink* ndoc = frame ? frame->FindFirstNodeDoc() : nullptr;
    return ndoc ? ndoc->GetSDoc() : nullptr;
}

std::string FirstNodeDocFile() {
    CTzSDoc* sdoc = FirstNodeSDoc();
    return sdoc ? sdoc->GetFileName() : std::string();
}

// Its file and current node, separated by a line feed.
std::string FirstNodeDocPlace() {
    CTzSDoc* sdoc = FirstNodeSDoc();
    if (!sdoc) return {};
    const std::string* node = sdoc->GetNodeName();
    return sdoc->GetFileName() + "\n" + (node ? *node : std::string());
}

// Lets the user-interface thread run what the plug-in's windows queued
// there (their code is in this library) before the library goes.
void FlushUiThread() {
    if (!QCoreApplication::instance()) return;
    if (!TzIsUiThread()) {
        TzRunOnUiThread([] {});
        return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    if (TzPostToUiThread([done] { *done = true; })) TzPumpUntil([done] { return done->load(); }, 5000);
}

int StartTask(int kind, int number) { return TzStartStructTask(kind) ? number : -number; }

}  // namespace

// Each attach starts with idle, empty blocks and the real workers.
TZ_PLUGIN_EXPORT int TzPluginAttach(void*) {
    for (int kind = 0; kind < kTzStructKinds; ++kind) {
        TzWorkerBlock& block = TzStructBlock(kind);
        block.Release();
        block.SetOptions(0);
        block.SetText({});
    }
    TzResetStructKinds();
    return 1;
}

TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    const bool ended = TzEndStructTasks(10000);
    FlushUiThread();
    return ended ? 1 : 0;
}

TZ_PLUGIN_EXPORT int Test01(void*) { return 1; }

TZ_PLUGIN_EXPORT int BuildStructure(void*) { return StartTask(kTzBuildStructure, 2); }

TZ_PLUGIN_EXPORT int AnalyzeStructure(void*) {
    CTzStruct table(TzStructTablePath());
    return TzAnalyzeStructure(table);
}

// The option word and the start are stored only while the kind is idle, so
// a running scan's are never overwritten. The start is read here, on the
// caller's thread, where the node documents live.
TZ_PLUGIN_EXPORT int ScanAllTzBTopics(void* arg) {
    if (TzStructBlock(kTzScanTopics).State() != TZ_WORKER_IDLE) return -4;
    TzStructBlock(kTzScanTopics).SetOptions(TypeWord(arg));
    TzStructBlock(kTzScanTopics).SetText(FirstNodeDocFile());
    return StartTask(kTzScanTopics, 4);
}

TZ_PLUGIN_EXPORT int ScanAllTzBPointers(void*) {
    if (TzStructBlock(kTzScanPointers).State() != TZ_WORKER_IDLE) return -5;
    TzStructBlock(kTzScanPointers).SetText(FirstNodeDocFile());
    return StartTask(kTzScanPointers, 5);
}

TZ_PLUGIN_EXPORT int AnalyzeTopics(void* arg) {
    if (TzStructBlock(kTzAnalyzeTopics).State() != TZ_WORKER_IDLE) return -6;
    TzStructBlock(kTzAnalyzeTopics).SetOptions(TypeWord(arg));
    TzStructBlock(kTzAnalyzeTopics).SetText(FirstNodeDocPlace());
    return StartTask(kTzAnalyzeTopics, 6);
}

#ifdef TZ_PLUGIN_TEST_DOORS
// For the tests of this plug-in: the four blocks' addresses.
TZ_PLUGIN_EXPORT int StructureBlocks(void* arg) {
    if (!arg) return -1;
    auto** out = static_cast<TzWorkerBlock**>(arg);
    for (int kind = 0; kind < kTzStructKinds; ++kind) out[kind] = &TzStructBlock(kind);
    return 1;
}

// For the tests: the kind's worker runs until stopped; a second argument
// other than null holds it after the stop until this is called again with null.
TZ_PLUGIN_EXPORT int UseTestWorker(void* kind, void* hold) {
    const auto k = reinterpret_cast<intptr_t>(kind);
    if (k < 0 || k >= kTzStructKinds) return -1;
    TzUseTestWorker(static_cast<int>(k));
    TzHoldTestWorker(hold != nullptr);
    return 1;
}

TZ_PLUGIN_EXPORT int HoldTestWorker(void* hold) {
    TzHoldTestWorker(hold != nullptr);
    return 1;
}

TZ_PLUGIN_EXPORT int FailNextTask(void*) {
    TzFailNextStructTask();
    return 1;
}
#endif
