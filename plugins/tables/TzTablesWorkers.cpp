#include "TzTablesWorkers.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "TzTableBuild.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzTableSupport.h"
#include "tz/platform/WorkPool.h"

extern "C" int BuildTzBIndex(void* arg);

using tztable::Format;

namespace {

constexpr const char* kTablesCaption = "Build TzB Tables";
constexpr uint32_t kShowSubjectsLoaded = 0x4000000;

// The parts of the program a table build works on; all present or the build
// does not start.
struct TablesContext {
    CTzApp* app = nullptr;
    CTzBSelf* state = nullptr;
    CTzUser* user = nullptr;
    CTzD* paths = nullptr;
};

bool RemoteAuthorised(CTzApp& app) {
    CTzParm* parm = app.GetParm();
    return parm ? parm->TestSystemState(TZSYS_REMOTE_AUTHORISED) : app.TestSystemState(TZSYS_REMOTE_AUTHORISED);
}

// The file-name part of the first-page topic.
std::string RootName(CTzApp& app) {
    const std::string first = app.GetFirstPagePath();
    if (first.empty()) return {};
    CTzPath path;
    path.SetFilePath(first);
    std::string name = path.GetTitle();
    if (!path.GetExtension().empty()) name += "." + path.GetExtension();
    return name;
}

// The build tests the state word before every topic; it gives up the
// processor now and then (it runs below normal priority), not at every test.
constexpr auto kYieldEvery = std::chrono::milliseconds(2);

TzBuildHooks HooksOf(TzWork& work) {
    TzBuildHooks hooks;
    hooks.stopped = [&work, yielded = std::chrono::steady_clock::now()]() mutable {
        const auto now = std::chrono::steady_clock::now();
        if (now - yielded >= kYieldEvery) {
            std::this_thread::yield();
            yielded = now;
        }
        return work.Block().IsStopRequested();
    };
    hooks.status = [&work](const std::string& text) { work.Status(text); };
    hooks.percent = [&work](int percent) { work.Percent(percent); };
    return hooks;
}

// The steps that run under the state record's lock. Returns 0 when every
// table was rebuilt, swapped in and saved; `text` is the result line and
// `buildIndex` whether the structure or description changed.
int RunSteps(TablesContext& c, TzWork& work, std::string& text, bool& buildIndex) {
    CTzApp& app = *c.app;
    if (app.IsMultiUser() && c.user->IsSystemMember()) app.CallAdminDll("BuildUGLFile");

    text = "LJS122 PathTable Load did not complete.";
    if (!c.paths->LoadPathTable()) return -10;
    if (c.user->TestNDocOpt(kShowSubjectsLoaded) && work.HasDialog())
        work.Ask("Subject List is loaded.", MB_OK, kTablesCaption);

    // The build works on a copy of the directories; the program's tables
    // are taken only when the build is complete, at the swap.
    TzTableBuild build(TzDirSnapshot::Of(*c.paths), HooksOf(work));
    text = "LJS122 File Table Build did not complete.";
    work.Caption("File Table Progress");
    TzLog("HLS118 S BuildFileList.", 43);
    const std::string root = RootName(app);
    if (root.empty() || !app.GetFileTable() || !app.GetLinkTable()) return -10;
    TzLog("HLS118 Start Building File List.", 4);
    if (!build.BuildFileList(root)) {
        if (build.IdsRanOut()) {
            text = Format("LJE122 Table Build stopped: more than %d topic files, the file ids ran out.",
                          int(TzTableBuild::kMaxFileId));
            TzLog(text, 2);
        }
        return -10;
    }
    int valid = 0;
    for (const TzBuiltFile& f : build.Files()) valid += f.flag == '3';
    TzLog(Format("HLS118 TzF build complete with %d valid entries.", valid), 3);
    TzLog("HLS118 E BuildFileList.", 43);

    text = "LJS122 Link Table Build did not complete.";
    work.Caption("Link Table Progress");
    TzLog("KCS119 S BuildLinkList.", 43);
    TzLog("KCS119 Start Building Link List.", 4);
    uint32_t linkOptions = 0;
    if (c.user->TestNDocOpt(TZ_LINK_NODES)) linkOptions |= TZ_LINK_NODES;
    if (c.user->TestNDocOpt(TZ_LINK_POINTERS)) linkOptions |= TZ_LINK_POINTERS;
    if (!build.BuildLinkList(linkOptions)) return -10;
    TzLog(Format("KCS119 TzL build complete with %d valid entries.", int(build.Links().size())), 3);
    TzLog("KCS119 E BuildLinkList.", 43);

    const bool pointerList = app.IsOpt(TZOPT_LAB);
    if (pointerList) {
        text = "LJS122 Pointer Table Build did not complete.";
        work.Caption("Pointer Table Progress");
        TzLog("KPS122 S BuildPointerList.", 43);
        if (!app.GetComponent("TzPList") || !build.BuildPointerList()) return -10;
    }
    if (work.Stopped()) return -10;

    // Every table is built: they go in together, then are saved; only then
    // may the application count them valid. The tables are the ones the
    // application holds now (a reload may have replaced them meanwhile).
    CTzF* files = app.GetFileTable();
    CTzL* links = app.GetLinkTable();
    CTzPList* pointers = pointerList ? dynamic_cast<CTzPList*>(app.GetComponent("TzPList")) : nullptr;
    if (!files || !links || (pointerList && !pointers)) return -10;
    text = "LJS122 Table Build did not save.";
    app.SetTzBaseValid(0);
    // The pointer list is ordered, swapped in and saved on a pool thread
    // while the link table is (each under its own lock); so is the file
    // table, and the link table is saved once the file table is. A step no
    // pool thread has begun is done here when it is waited for.
    bool pointersSaved = false, filesSaved = false;
    tz::TzWorkPool& pool = tz::TzWorkPool::Shared();
    tz::TzWorkTicket pointersStep, filesStep;
    const int entries = int(build.Pointers().size());
    if (pointers) {
        std::string when;
        app.GetDateTimeText(when);
        pointersStep = pool.Post([&pointersSaved, pointers, built = build.TakePointers(), when](unsigned) mutable {
            TzSwapPointerList(*pointers, std::move(built), when);
            pointersSaved = pointers->SaveModified();
        });
    }
    filesStep = pool.Post([&filesSaved, files, built = build.Files()](unsigned) {
        TzSwapFileTable(*files, built);
        filesSaved = files->SaveIfModified();
    });
    TzSwapLinkTable(*links, build.TakeLinks());
    filesStep.Wait();
    bool saved = filesSaved && links->SaveIfModified();
    if (pointers) {
        pointersStep.Wait();
        saved = pointersSaved && saved;
        const std::string done = Format("KPS120 TzP build complete with %d valid entries.", entries);
        TzLog(done, 3);
        TzLog("KPS122 E BuildPointerList.", 43);
    }
    if (!saved) return -10;
    app.PostAppCommand(APP_CMD_TABLES_BUILT, 2);
    buildIndex = c.state->TestFlags(TZB_STRUCTURE_MODIFIED | TZB_DESCRIPTION_MODIFIED);
    text = "LJS122 Table Build is complete.";
    return 0;
}

}  // namespace

namespace {
std::mutex g_lockedMutex;
std::condition_variable g_lockedChanged;
bool g_locked = false;
}  // namespace

void TzSignalBuildLocked() {
    std::lock_guard lock(g_lockedMutex);
    g_locked = true;
    g_lockedChanged.notify_all();
}

void TzResetBuildLocked() {
    std::lock_guard lock(g_lockedMutex);
    g_locked = false;
}

void TzWaitBuildLocked(const TzWorkerBlock& block) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTzBuildLockWaitMs);
    std::unique_lock lock(g_lockedMutex);
    while (!g_locked && block.State() != TZ_WORKER_IDLE && std::chrono::steady_clock::now() < until)
        g_lockedChanged.wait_for(lock, std::chrono::milliseconds(10));
}

int BldAllTables(TzWork& work) {
    TzLog("LJS122 S BldAllTables.", 43);
    TablesContext c;
    c.app = TzGetApp();
    if (c.app) {
        c.state = dynamic_cast<CTzBSelf*>(c.app->GetComponent("TzBMgr"));
        c.user = c.app->GetUser();
        c.paths = c.app->GetPathTable();
    }
    if (!c.state || !c.user || !c.paths) return -1;
    work.Caption("TzB Table Build Progress");
    if (!c.paths->IsLoadSubjects()) {
        if (work.HasDialog())
            work.Ask("LJS122 Unable to Build TzB Tables\n.\tModify Startup Settings to allow Loading Subject Table.",
                     MB_OK, kTablesCaption);
        return -1;
    }
    const bool remote = RemoteAuthorised(*c.app);
    if (work.HasDialog() && !remote &&
        work.Ask("LJS122 Existing Tables will be replaced.", MB_OKCANCEL, kTablesCaption) != IDOK)
        return -1;

    c.state->TzLock();
    TzSignalBuildLocked();
    work.Show();
    TzLog("LJS122 Start Table Build", 4);
    std::string text;
    bool buildIndex = false;
    const int result = RunSteps(c, work, text, buildIndex);
    if (!c.paths->IsPathTableValid() && c.paths->SavePathTable()) c.paths->ValidatePathTable();
    // The tables are stored: the knowledge base no longer counts them changed.
    // Whatever else marked them (a word list, say) is saved with them, and
    // the mark stays when anything could not be.
    if (result == 0) c.state->SaveTzBTables();
    c.state->TzUnLock();

    TzLog(text, 4);
    work.Status(text);
    if (work.HasDialog() && !remote) work.Ask(text, MB_OK, kTablesCaption);
    if (buildIndex) {
        CTzNetMsg msg;
        msg.m_nType = work.HasDialog() ? TZ_WORK_INTERACTIVE : 0;
        BuildTzBIndex(&msg);
    }
    TzLog("LJS122 E BldAllTables.", 43);
    return result;
}

