// The table builder TzBDLL03: rebuilds the knowledge base's tables and its
// generated index topics, as tasks with a progress dialog (CTzBuildTablesTask
// with CTzBuildTablesDlg, CTzBuildIndexTask with CTzBuildIndexDlg) or as bare
// workers for other plug-ins' workers. It holds two worker control blocks,
// the tables block and the index block; the tables themselves belong to the
// program.
//
// Exports return their own number when started or done and its negative
// when refused or when the thread cannot be made.
#include <string>

#include "TzAnalysisTask.h"
#include "TzNoteBuild.h"
#include "TzTablesWorkers.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/PluginExport.h"
#ifdef TZ_TABLES_QT
#include <QApplication>

#include "TzQtTaskWindows.h"
#include "tz/ui/dialogs/TzFNameDlg.h"
#endif

namespace {

TzWorkerBlock g_tables;
TzWorkerBlock g_index;
TzTaskHost g_host;
#ifdef TZ_TABLES_QT
bool g_qtWindows = false;
#endif

// The two kinds' task and dialog classes.
class CTzBuildTablesDlg : public CTzAnalysisDlg {
public:
    using CTzAnalysisDlg::CTzAnalysisDlg;
};

class CTzBuildIndexDlg : public CTzAnalysisDlg {
public:
    using CTzAnalysisDlg::CTzAnalysisDlg;
};

template <class Dlg>
class CTzBuildTask : public CTzAnalysisTask {
public:
    using CTzAnalysisTask::CTzAnalysisTask;
    static CTzAnalysisTask* Create(const TzTaskKind& kind) { return new CTzBuildTask(kind); }

protected:
    CTzAnalysisDlg* CreateDlg() override { return new Dlg(Kind(), this); }
};

using CTzBuildTablesTask = CTzBuildTask<CTzBuildTablesDlg>;
using CTzBuildIndexTask = CTzBuildTask<CTzBuildIndexDlg>;

TzTaskKind TablesKind();
TzTaskKind IndexKind();
const TzTaskKind kTablesTask = TablesKind();
const TzTaskKind kIndexTask = IndexKind();

TzTaskKind TablesKind() {
    TzTaskKind kind{
        "TzBuildTablesTask",
        &g_tables,
        &BldAllTables,
        &g_host,
        {"LJS100 ------- S BuildTzBTables -------.", "LJS100 TzBuildTablesTask is created."},
        {"LJS999 TzBuildTablesTask is released.", "LJS100 ------- E BuildTzBTables -------."},
        "LJS998 CTzBuildTablesTask ExitInstance",
        "LJS100 TzBuildTablesDlg is created.",
        "LJS900 CTzBuildTablesDlg OnCancel.",
        "LJS900 TzBuildTablesDlg OnDestroy.",
        "LJS997 TzBuildTablesDlg PostNcDestroy.",
        "LJS120 BuildAllTables is Starting.",
        "LJS123 Request for BuildAllTables to shutdown issued.",
        "LJX123 BuildAllTables Thread not active.",
        "LJE123 Stop BldAllTables logic error.",
    };
    kind.createTask = &CTzBuildTablesTask::Create;
    return kind;
}

TzTaskKind IndexKind() {
    TzTaskKind kind{
        "TzBuildIndexTask",
        &g_index,
        &BuildAllIndex,
        &g_host,
        {nullptr, "LJS100 TzBuildIndexTask is created."},
        {"LJS999 TzBuildIndexTask is released.", nullptr},
        "LJS998 CTzBuildIndexTask ExitInstance",
        "LJS100 TzBuildIndexDlg is created.",
        "LJS900 TzBuildIndexDlg OnCancel.",
        "LJS900 TzBuildIndexDlg OnDestroy.",
        "LJS997 TzBuildIndexDlg PostNcDestroy.",
        "LJS124 BuildAllIndex is Starting.",
        "LJS126 Request for BuildAllIndex to shutdown issued.",
        "LJX126 BuildAllIndex Thread not active.",
        "LJE126 Stop BldTzBIndex logic error.",
    };
    kind.createTask = &CTzBuildIndexTask::Create;
    return kind;
}

uint32_t TypeWord(void* arg) { return arg ? static_cast<CTzNetMsg*>(arg)->m_nType : 0; }

// The shared "File Name" dialog, pre-filled with `name`; false when it was
// cancelled or there is no dialog to show.
bool AskFileName(std::string& name) {
#ifdef TZ_TABLES_QT
    if (!QApplication::instance()) return false;
    CTzFNameDlg dlg;
    dlg.m_strFileName = name;
    if (dlg.DoModal() != IDOK) return false;
    name = dlg.m_strFileName;
    return true;
#else
    (void)name;
    return false;
#endif
}

}  // namespace

// Each attach starts with idle, empty blocks, also when the library stayed
// loaded from an earlier attach (a library it uses may keep it mapped).
TZ_PLUGIN_EXPORT int TzPluginAttach(void*) {
    for (TzWorkerBlock* block : {&g_tables, &g_index}) {
        block->Release();
        block->SetOptions(0);
        block->SetText({});
    }
#ifdef TZ_TABLES_QT
    g_qtWindows = TzInstallQtTaskWindows();
#endif
    return 1;
}

TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    TzWorkerBlock* blocks[] = {&g_tables, &g_index};
    const bool ended = TzEndTasks(g_host, blocks, 2, 10000);
#ifdef TZ_TABLES_QT
    if (g_qtWindows) TzRemoveQtTaskWindows();
#endif
    return ended ? 1 : 0;
}

// The program's end, before it drops its tables: a running table or index
// build is asked to stop and waited for, with its task. 8 when nothing runs
// any more, -8 when a task object still lived after the wait.
TZ_PLUGIN_EXPORT int TzPluginStop(void*) {
    TzWorkerBlock* blocks[] = {&g_tables, &g_index};
    return TzEndTasks(g_host, blocks, 2, 10000) ? 8 : -8;
}

TZ_PLUGIN_EXPORT int Test01(void*) { return 1; }

TZ_PLUGIN_EXPORT int BuildTzBTables(void*) { return TzStartTask(kTablesTask) ? 2 : -2; }

TZ_PLUGIN_EXPORT int BuildKBTables(void*) {
    TzResetBuildLocked();
    if (!TzStartWorker(g_tables, &BldAllTables, g_host)) return -3;
    TzWaitBuildLocked(g_tables);
    TzLog("LJS103 BuildAllTables is Starting.", 3);
    return 3;
}

// The options are stored only once the index block is claimed, so a
// running build's options are never overwritten.
TZ_PLUGIN_EXPORT int BuildTzBIndex(void* arg) {
    if (!g_index.Claim()) return -4;
    g_index.SetOptions(TypeWord(arg));
    return TzStartClaimedTask(kIndexTask) ? 4 : -4;
}

TZ_PLUGIN_EXPORT int BuildKBIndex(void* arg) {
    TzLog("LJS105 start BuildKBIndex.", 1);
    // No index while the tables are rebuilt, and never over a running one.
    if (g_tables.State() != TZ_WORKER_IDLE) return -5;
    if (!g_index.Claim()) return -5;
    g_index.SetOptions(TypeWord(arg));
    TzResetBuildLocked();
    if (!TzStartClaimedWorker(g_index, &BuildAllIndex, g_host)) return -5;
    TzWaitBuildLocked(g_index);
    TzLog("LJS105 BuildKBIndex is Starting.", 3);
    return 5;
}

TZ_PLUGIN_EXPORT int BuildSIndex(void* arg) {
    if (!arg || !g_index.Claim()) return -6;
    auto* msg = static_cast<CTzNetMsg*>(arg);
    g_index.SetOptions(msg->m_nType);
    g_index.SetText(msg->m_strText);
    if (!TzStartClaimedWorker(g_index, &BuildSubjectIndex, g_host)) return -6;
    TzLog("LJS106 Build Subject Index is Starting.", 4);
    return 6;
}

// A year of monthly note topics, on the caller's thread: 7 when done or the
// name was not given, -7 without a main window or when the year's topics
// cannot be made (TzBuildNoteFiles).
TZ_PLUGIN_EXPORT int BuildNoteFile(void*) {
    CTzApp* app = TzGetApp();
    if (!app || !app->GetMainFrame()) return -7;
    std::string name = "Notes03.htx";
    if (!AskFileName(name)) return 7;
    return TzBuildNoteFiles(*app, name);
}

#ifdef TZ_PLUGIN_TEST_DOORS
// For the tests of this plug-in: the two blocks' addresses.
TZ_PLUGIN_EXPORT int TablesBlocks(void* arg) {
    if (!arg) return -1;
    auto** out = static_cast<TzWorkerBlock**>(arg);
    out[0] = &g_tables;
    out[1] = &g_index;
    return 1;
}
#endif
