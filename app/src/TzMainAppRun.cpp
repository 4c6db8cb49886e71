// The run of the program: the start-up programme and the framework's start,
// idle processing, the close and the shut-down, each in its fixed order; and
// the application's own commands.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "tz/core/TzFeatures.h"
#include "tz/core/TzAppWindows.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzCList.h"
#include "tz/core/TzCmdLine.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzLateLoad.h"
#include "tz/kb/TzLog.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzMainApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/core/TzNet.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzShellReg.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzVoice.h"
#include "tz/platform/Clock.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Profile.h"

namespace {

constexpr uint32_t kSetupDone = 0x10;   // SystemState: the first-run set-up has run
constexpr int kSetupTzBDone = 39;       // what the set-up export returns when it ran
constexpr uint32_t kUserTips = 0x2;     // UserOptions: show the tips at start
constexpr uint32_t kRefOpenCmdLine = 0x10;  // RefDocOpt: open the command line's document
constexpr uint32_t kRefOpenReference = 0x20;
constexpr uint32_t kRefOpenUserDB = 0x80;
constexpr uint32_t kNDocProfilePage = 0x10000;  // NDocOpt: the profile's first page wins

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A simple beep: a bell on a terminal, silence otherwise.
void Beep() {
    if (isatty(STDERR_FILENO)) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

// A table or index build of the table builder works on the program's tables
// from its own thread: at the end it is stopped and waited for before the
// tables are saved and dropped. A table builder never loaded runs nothing
// and is not loaded for this.
void EndTableBuilds(CTzCList* cList) {
    if (!cList) return;
    for (const std::string& name : cList->GetModules().GetNames())
        if (strcasecmp(name.c_str(), "TzBDLL03") == 0) {
            cList->CallDll(name, kTzPluginStop, nullptr);
            return;
        }
}

// The name part of a knowledge-base path: after the last backslash.
std::string FileNamePart(const std::string& path) {
    const auto cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// The start-up programme

void CTzMainApp::StartStep(int step) { LogMsg("TzS177 StartPgm step " + std::to_string(step) + " complete.", 21); }

void CTzMainApp::LoadU3Variables() {
    m_u3Device = std::getenv("U3_IS_DEVICE_AVAILABLE") != nullptr;
    if (!m_u3Device) return;
    m_u3ExecPath = Env("U3_DEVICE_EXEC_PATH");
    m_u3DataPath = Env("U3_APP_DATA_PATH");
    m_u3DocumentPath = Env("U3_DEVICE_DOCUMENT_PATH");
    m_u3ConnectString = Env("U3_DAPI_CONNECT_STRING");
    m_u3DevicePath = Env("U3_DEVICE_PATH");
    if (const auto colon = m_u3DataPath.find(':'); colon != std::string::npos) {
        m_u3Drive = m_u3DataPath.substr(0, colon + 1);
        m_u3Prefix = colon + 2 < m_u3DataPath.size() ? m_u3DataPath.substr(colon + 2) : std::string();
    }
}

void CTzMainApp::LogU3Variables() {
    LogMsg("TZS103 U3DExecPath = " + m_u3ExecPath, 21);
    LogMsg("TZS103 U3DataPath  = " + m_u3DataPath, 21);
    LogMsg("TZS103 U3DocumentPath = " + m_u3DocumentPath, 21);
    LogMsg("TZS103 U3DevicePath = " + m_u3DevicePath, 21);
    LogMsg("TZS103 U3DAPIString = " + m_u3ConnectString, 21);
    LogMsg("TZS103 U3Prefix = " + m_u3Prefix, 21);
    LogMsg("TZS103 U3Drive = " + m_u3Drive, 25);
}

bool CTzMainApp::StartPgm() {
    m_startTick = tz::TickCount();
    LoadU3Variables();
    if (!m_programFile.empty()) SetProgramFolders(m_programFile);
    if (!m_store.Get()) CreateStore();
    // The switches chosen in the feature page or the settings, then test
    // and support mode from the support switches.
    m_options = TzApplyFeatureChoice(*this, m_options.load());
    const auto supOpt = static_cast<uint32_t>(GetProfileInt("Options", "SupOpt", static_cast<int>(m_supOpt.load())));
    m_supOpt = supOpt;
    SetOpt(TZOPT_TEST | TZOPT_SUPPORT,
           (supOpt & TZSUP_TEST ? TZOPT_TEST : 0) | (supOpt & TZSUP_SUPPORT ? TZOPT_SUPPORT : 0));
    LoadDataFolders();
    if (!GetLog()) {
        TzMessageBox("TZE101 Unable to log [contact HLS support]", MB_ICONSTOP);
        return false;
    }
    LogMsg(std::string("TzS101 ") + kTzAppTitle + " Started", 0);
    StartStep(3);
    GetParm();
    StartStep(4);
    LoadStartFlags();
    StartStep(5);
    if (!GetUser()) return false;  // the logon has said why
    StartStep(6);
    if (!GetComponent("CM")) {
        const std::string text = "TZE103 Error starting Component Manager [contact HLS support]";
        LogMsg(text, 2);
        TzMessageBox(text, MB_ICONSTOP);
        return false;
    }
    StartStep(7);
    m_spinCtrl = 0;
    m_spinCtrl = static_cast<uint32_t>(GetProfileInt("Configuration", "SpinCtrl", 0));
    CheckSpin(1);
    if (m_u3Device) LogU3Variables();
    StartStep(8);
    if ((m_options & TZOPT_KBASE) && !LoadTables()) return false;
    m_started = 1;  // from here on what needs a completed start may run
    return true;
}

// The path, file and link tables; false when the path table is missing and
// the user's own topic cannot stand in for it.
bool CTzMainApp::LoadTables() {
    const bool addUserSelf = (m_options & TZOPT_ADD_USER_SELF) != 0;
    if (!m_pathTable) {
        m_pathTable = std::make_unique<CTzD>();
        if (!m_pathTable->LoadPathTable()) {
            if (!addUserSelf) {
                const std::string text = "TZE103 Error loading Path Table ";
                LogMsg(text, 2);
                TzMessageBox(text, MB_ICONSTOP);
                return false;
            }
            LogMsg("TzW104 Path Table is empty.", 0);
            TzMessageBox("TzW104 Path Table is empty.", MB_ICONINFORMATION);
        }
    }
    auto report = [this](const std::string& text) {
        LogMsg(text, 0);
        TzMessageBox(text, MB_ICONINFORMATION);
    };
    if (!m_fileTable) {
        m_fileTable = std::make_unique<CTzF>();
        if (m_loadTzF && !m_fileTable->LoadFileList())
            report(addUserSelf ? "TzW104 File Table is empty." : "TZW104 Unable to load File Table.");
    }
    if (!m_linkTable) {
        m_linkTable = std::make_unique<CTzL>();
        if (m_loadTzL) LoadLinkTable(addUserSelf ? "TzW104 Link Table is empty." : "TZW104 Unable to load Link Table.");
    }
    return true;
}

// The first page needs no link table, so a start that shows a window reads
// it meanwhile; only bytes the quick pass cannot take are read on this
// thread (the archive tells the application of damage).
void CTzMainApp::LoadLinkTable(const std::string& failure) {
    auto report = [this, failure] {
        LogMsg(failure, 0);
        TzMessageBox(failure, MB_ICONINFORMATION);
    };
    if (!m_windows || !TzGetUiLoop()) {
        if (!m_linkTable->LoadLinkList()) report();
        return;
    }
    auto rest = std::make_shared<std::string>();
    CTzL* links = m_linkTable.get();
    m_linkLoad = std::make_unique<TzLateLoad>(TzLateLoad::Steps{
        .read =
            [links, rest] {
                switch (links->LoadStoredLinks(*rest)) {
                    case CTzL::StoredLoad::kLoaded: return TzLateLoad::Read::kLoaded;
                    case CTzL::StoredLoad::kNotLoaded: return TzLateLoad::Read::kFailed;
                    case CTzL::StoredLoad::kNeedsArchive: break;
                }
                return TzLateLoad::Read::kUnfinished;
            },
        .finish = [links, rest] { return links->LoadArchiveLinks(std::move(*rest)); },
        .report = report});
    m_linkLoad->Start();
}

void CTzMainApp::EndLinkTableLoad() {
    if (!m_linkLoad) return;
    m_linkLoad->Wait();
    m_linkLoad.reset();
}

bool CTzMainApp::FirstTimeEver() {
    CTzParm* parm = m_parm.Get();
    if (!parm || parm->TestSystemState(kSetupDone)) return false;
    if (CallDll("TzBDLL02", "SetupTzB", nullptr) != kSetupTzBDone) return false;  // offered again next time
    parm->SetSystemState(0, kSetupDone, 0);
    LogMsg("TzS174 TzApp::FirstTimeEver was run.", 0);
    return true;
}

// ---------------------------------------------------------------------------
// The framework's start

bool CTzMainApp::InitInstance(TzAppWindows* windows, TzCommandLine& cmdLine, int showCommand) {
    // The start writes settings step by step, some of them back to what they
    // were; the file takes their end state once.
    TzIniProfile& profile = TzProfile();
    TzProfileBatch batch(profile);
    const bool started = StartInstance(windows, cmdLine, showCommand);
    if (!batch.End()) LogMsg("TZE155 Profile not saved: " + profile.LastError(), 2);
    return started;
}

bool CTzMainApp::StartInstance(TzAppWindows* windows, TzCommandLine& cmdLine, int showCommand) {
    m_windows = windows;
    // Sockets, OLE and the profile's key need no start here.
    if (!StartPgm()) return false;
    if (m_options & TZOPT_TEST) LogMsg("TZS155 TzApp Configure TzS.", 3);
    m_helpFile = m_programDir + "WinVLO.hlp";
    if (m_windows) {
        m_windows->LoadStdProfileSettings(4);
        m_windows->AddDocTemplates(TzDocTemplateSpecs());
    }
    LogMsg("TZS155 CmdLine FileName = " + cmdLine.fileName, 0);
    // The main frame runs the first-run set-up as it is made; a new user made
    // there is linked from, and the tables are rebuilt from, the first page
    // of this start, so that is chosen before the frame.
    const TzCommandLine given = cmdLine;
    ChooseFirstPage(cmdLine);
    if (m_windows) {
        CTzUser* user = m_user.Get();
        const std::string userBefore = user ? user->GetUserID() : std::string();
        CTzMFrame* frame = m_windows->LoadMainFrame();
        if (!frame) {
            const std::string text = "TZE155 Error Loading Main Frame [contact HLS support]";
            LogMsg(text, 2);
            TzMessageBox(text, MB_ICONSTOP);
            return false;
        }
        SetMainFrame(frame);
        if (m_options & TZOPT_TEST) LogMsg("TzS155 LoadMainFrame complete.", 3);
        // A user made by that set-up starts on their own page.
        if (user && user->GetUserID() != userBefore) {
            cmdLine = given;
            ChooseFirstPage(cmdLine);
        }
    }
    if (!m_u3Device) {
        std::error_code ec;
        const std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        if (ec || !TzRegisterShellTypes(program, TzDocTemplateSpecs()))
            LogMsg("TZS155 Document types not registered with the desktop.", 3);
    }
    if (m_options & TZOPT_NET) GetNet();
    if (cmdLine.RunsHidden()) return true;
    // The set-up may have made another user with a topic of their own: the
    // first page is chosen again for them.
    if (FirstTimeEver()) {
        cmdLine = given;
        ChooseFirstPage(cmdLine);
    }
    OpenAtStart(cmdLine);
    if (CTzVoice* voice = GetVoice()) {
        voice->InitVoice();
        voice->InitListen();
    }
    if (m_options & TZOPT_PROJECT) GetProj();
    if (GetMainFrame()) GetMainFrame()->InitialShowWindow(showCommand);
    if (m_options & TZOPT_TEST) ShowTestNotice(0);
    CTzUser* user = m_user.Get();
    if (user && user->TestUserOpt(kUserTips)) CallDll("TzBDLL04", "RunTips", nullptr);
    if (m_options & TZOPT_KBASE) CheckTables();
    if (CTzNet* net = GetNet()) net->StartServers();
    LogMsg("TzS155 TzApp InitInstance complete!", 43);
    if (m_log) m_log->Flush();
    return true;
}

void CTzMainApp::ChooseFirstPage(TzCommandLine& cmdLine) {
    if (!(m_options & TZOPT_KBASE)) {
        m_firstPage = cmdLine.fileName;
    } else {
        std::string page = cmdLine.fileName;
        CTzUser* user = m_user.Get();
        if (page.empty() || (user && user->TestNDocOpt(kNDocProfilePage))) {
            page = GetProfileString("StartUp", "FirstPage", "");
            if (page.empty()) {
                GetDefaultTopic(page);
                page += ".top";
            }
        }
        std::string prefix;
        if (m_pathTable) {
            const std::string* folder = m_pathTable->FindTopicDir(page);
            // The user's own topic stands in for a missing page only when it
            // is there (or was made now).
            std::string userTopic;
            if ((!folder || folder->empty()) && (m_options & TZOPT_ADD_USER_SELF) &&
                m_pathTable->AddUserTopic(userTopic)) {
                page = userTopic;
                folder = m_pathTable->FindTopicDir(page);
            }
            if (folder) prefix = *folder;
        }
        page = FileNamePart(page);
        LogMsg("TZS155 First Page = " + prefix + page, 0);
        m_firstPage = prefix + page;
        cmdLine.fileName = m_firstPage;
        cmdLine.shell = TzCommandLine::Shell::FileOpen;
    }
    if (CTzParm* parm = m_parm.Get()) parm->SetStartUpHome(m_firstPage);
}

// The command line's document, the current folder, the knowledge tree and the
// databases the user opens at every start.
void CTzMainApp::OpenAtStart(TzCommandLine& cmdLine) {
    CTzUser* user = m_user.Get();
    // A user whose reference options were never set up browses the
    // knowledge base at start ("Browse TzB"): the set-up plug-in that would
    // ask is optional, and without it the first start would open no page.
    if (user && (m_options & TZOPT_KBASE)) user->InitRefDocOpt(0, kRefOpenCmdLine);
    if (user && user->TestRefDocOpt(kRefOpenCmdLine) && (m_options & TZOPT_OPEN_CMDLINE) && m_windows) {
        const std::string path = cmdLine.shell == TzCommandLine::Shell::FileOpen ? cmdLine.fileName : std::string();
        if (!m_windows->OpenDocumentFile(path)) {
            const std::string text = "TZE155 Error opening file " + cmdLine.fileName;
            LogMsg(text, 2);
            TzMessageBox(text, MB_ICONEXCLAMATION);
        }
    }
    SetCurrentDirectory();
    if (GetMainFrame())
        if (CTzNDocLink* doc = GetMainFrame()->GetActiveNodeDoc()) doc->AutoOpenTree();
    if (user && user->TestRefDocOpt(kRefOpenUserDB)) OnOpenUserDBFile();
    if (user && user->TestRefDocOpt(kRefOpenReference)) OnOpenReference();
}

void CTzMainApp::SetCurrentDirectory() {
    if (!m_pathTable) return;
    const std::string* folder = m_pathTable->FindTopicDir(m_firstPage);
    if (!folder || folder->empty()) return;
    const std::string native = tz::NativePath(*folder);
    if (!native.empty() && ::chdir(native.c_str()) == 0) LogMsg("TZS155 Current Directory set to " + *folder, 3);
}

// A rebuild is offered when the path table no longer matches its copy or the
// state record says the tables are not valid or have changed.
void CTzMainApp::CheckTables() {
    if (!m_pathTable) return;
    CTzBSelf* state = dynamic_cast<CTzBSelf*>(GetComponent("TzBMgr"));
    const bool due = state && (!state->TestFlags(TZB_TABLES_VALID) || state->TestFlags(TZB_TABLES_CHANGED));
    if (m_pathTable->IsPathTableValid() != 0 && !due) return;
    const std::string question = "TzS155 The Knowledge Base structure has been modified"
                                 "\n\tThe TzB Tables should be re-built NOW."
                                 "\n\tThis may require a few minutes."
                                 "\n\tIs it OK to rebuild now?";
    if (TzMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES && GetMainFrame())
        GetMainFrame()->PostMessage(WM_TZ_BUILD_TABLES, 0, 0);
}

// ---------------------------------------------------------------------------
// Idle and close

bool CTzMainApp::OnIdle(long count) {
    if (m_windows && m_windows->OnIdle(count)) return true;
    if (m_idleFlags & 1) {
        m_idleFlags &= ~1u;
        if (GetMainFrame()) GetMainFrame()->PostMessage(WM_TZ_AFTER_STARTUP, 0, 0);
    }
    return false;
}

// The windows ask first: a Cancel leaves the program as it was, its servers
// and tasks still at work. They stop once every answer lets the close go
// on, before the windows close.
bool CTzMainApp::SaveAllModified() {
    LogMsg("TzS163 Start CTzApp SaveAllModified.", 43);
    if (m_windows && !m_windows->SaveAllModified()) {
        LogMsg("TzS165 Close cancelled: the program goes on.", 0);
        return false;
    }
    if (CTzNet* net = m_net.Get()) net->StopAllServers();
    StopThreads();
    return true;
}

// ---------------------------------------------------------------------------
// The shut-down

int CTzMainApp::ExitInstance() {
    LogMsg("TzS990 Running CTzApp ExitInstance", 43);
    // A link table still loading is whole before anything that may use it
    // is stopped or waited for.
    if (m_linkLoad) m_linkLoad->Wait();
    if (m_windows) m_windows->DeleteClosedWindows();
    EndTableBuilds(GetCList());
    if (m_log) {
        m_log->Flush();
        m_log->WriteAll(true);
        if (m_options & TZOPT_TEST) m_log->StartTrace();
    }
    if (CTzNet* net = m_net.Get()) {
        net->StopAllServers();
        m_net.Delete();
    }
    // The tasks were asked to stop when the windows closed; the tables, the
    // project and the user they work with stay until they have ended.
    WaitOnTasks();
    CTzVoice* voice = GetVoice();
    if (voice) voice->SpeakText("The knowledge base has stopped");
    if (m_started) {
        std::string status;
        GetTzBStatus(status);
    }
    const bool saved = SaveTzBTables(0);
    m_prgDlg.Delete();
    EndLinkTableLoad();
    m_linkTable.reset();
    m_fileTable.reset();
    m_pathTable.reset();
    if (!m_u3Device) RunBackup(0);
    m_proj.Delete();
    m_user.Delete();
    if (voice) voice->ExitListen();
    EndPgm();
    if ((m_options & TZOPT_TEST) && m_u3Device)
        TzMessageBox(std::string("TzS996 Application shutdown is complete") +
                         (saved ? "" : "\n\tTzB Tables were not saved."),
                     MB_ICONINFORMATION);
    if (voice) voice->ReleaseVoice();
    m_taskMgr = nullptr;
    m_cList.reset();  // every component, then every plug-in
    SetMainFrame(nullptr);
    m_windows = nullptr;
    return 0;
}

bool CTzMainApp::EndPgm() {
    if (m_started) WriteProfileInt("StartUp", "RunCount", m_runCount);
    m_ended = true;
    m_parm.Delete();
    ::usleep(300 * 1000);
    if (m_log) {
        std::string status;
        m_log->GetStatus(status);
        LogMsg(status, 0);
    }
    LogMsg("TzS999 IsOptCnt " + std::to_string(GetIsOptCount()) + ", IsSupCnt " + std::to_string(GetIsSupCount()) +
               ", GetComp " + std::to_string(GetCompCount()),
           77);
    LogMsg(std::string("TzS998 ") + kTzAppTitle + " Ended", 0);
    const uint64_t elapsed = tz::TickCount() - m_startTick;
    // Seconds with three digits of milliseconds, as the log's own line.
    char runTime[64];
    std::snprintf(runTime, sizeof runTime, "%llu.%03llu", static_cast<unsigned long long>(elapsed / 1000),
                  static_cast<unsigned long long>(elapsed % 1000));
    LogMsg(std::string("TzS999 ") + kTzAppTitle + " total run time was " + runTime + " seconds", 0);
    m_log.reset();
    m_store.Delete();
    return true;
}

// ---------------------------------------------------------------------------
// Commands of the application

namespace {
struct AppCommand {
    unsigned id;
    void (CTzMainApp::*run)();
    uint32_t enabledBy;  // the feature switch that enables it; 0: always
};
// The framework's New command (57600) has no handler anywhere: it is left
// out, so it shows greyed. Open (57601) asks for a file and opens it.
const AppCommand kCommands[] = {
    {57601, &CTzMainApp::OnFileOpen, 0},
    {57664, &CTzMainApp::OnAppAbout, 0},
    {32879, &CTzMainApp::OnMarkLog, 0},
    {32930, &CTzMainApp::OnLogComment, 0},
    {33191, &CTzMainApp::OnSupportMode, 0},
    {33283, &CTzMainApp::OnFlushTrace, TZOPT_SUPPORT},
    {33016, &CTzMainApp::OnOpenKnowledgeBase, TZOPT_KBASE},
    {32987, &CTzMainApp::OnSelectDBFile, TZOPT_DBFILE},
    {32988, &CTzMainApp::OnOpenUserDBFile, TZOPT_DBFILE},
    {33281, &CTzMainApp::OnOpenReference, TZOPT_REFERENCE},
    {33256, &CTzMainApp::OnSelectRefFile, TZOPT_REFERENCE},
    {33090, &CTzMainApp::OnRunPhone, 0},
    {33203, &CTzMainApp::OnRSODriver, 0},
};
}  // namespace

bool CTzMainApp::OnCommand(unsigned id) {
    for (const AppCommand& c : kCommands)
        if (c.id == id) {
            (this->*c.run)();
            return true;
        }
    return false;
}

bool CTzMainApp::HasCommand(unsigned id) const {
    for (const AppCommand& c : kCommands)
        if (c.id == id) return true;
    return false;
}

bool CTzMainApp::IsCommandEnabled(unsigned id) {
    for (const AppCommand& c : kCommands)
        if (c.id == id) return c.enabledBy == 0 || (m_options & c.enabledBy) != 0;
    return true;
}

void CTzMainApp::OnAppAbout() {
    if (m_windows) m_windows->RunAboutBox();
}

void CTzMainApp::OnFileOpen() {
    if (m_windows) m_windows->PromptOpenFile(GetTzBaseDir());
}

void CTzMainApp::OnMarkLog() {
    LogMsg("TzS116 --- Manual Mark --------------------", 0);
    Beep();
}

void CTzMainApp::OnLogComment() {
    std::string comment;
    if (!m_windows || !m_windows->RunCommentDialog(comment)) return;
    LogMsg("TzS111 " + comment, 0);
    Beep();
}

void CTzMainApp::OnSupportMode() {
    m_options ^= TZOPT_SUPPORT;
    if (m_log) {
        m_log->WriteAll(true);
        m_log->StartTrace();
    }
}

void CTzMainApp::OnFlushTrace() {
    if (m_log) m_log->FlushTrace();
}

void CTzMainApp::OnOpenKnowledgeBase() {
    if (!(m_options & TZOPT_KBASE) || !m_pathTable || !m_windows) return;
    std::string name;
    GetDefaultTopic(name);
    name += ".top";
    const std::string* folder = m_pathTable->FindTopicDir(name);
    if (folder && !folder->empty()) m_windows->OpenDocumentFile(*folder + name);
}

void CTzMainApp::OnSelectDBFile() {
    if (m_user.Get() && (m_options & TZOPT_DBFILE)) CallDll("TzBDLL10", "NewDBF", nullptr);
}
void CTzMainApp::OnOpenUserDBFile() {
    if (m_user.Get() && (m_options & TZOPT_DBFILE)) CallDll("TzBDLL10", "OpenDBF", nullptr);
}
void CTzMainApp::OnOpenReference() {
    if (m_user.Get() && (m_options & TZOPT_REFERENCE)) CallDll("TzBDLL40", "RunRef", nullptr);
}
void CTzMainApp::OnSelectRefFile() {
    if (m_user.Get() && (m_options & TZOPT_REFERENCE)) CallDll("TzBDLL40", "NewRef", nullptr);
}
void CTzMainApp::OnRunPhone() { CallPhoneDll("RunPhone"); }

// Opens the network driver's test script of the first page.
void CTzMainApp::OnRSODriver() {
    if (!(m_options & TZOPT_PRODUCTION) || !m_pathTable || !m_windows) return;
    const std::string* folder = m_pathTable->FindTopicDir(m_firstPage);
    if (!folder || folder->empty()) return;
    std::string title = FileNamePart(m_firstPage);
    if (const auto dot = title.rfind('.'); dot != std::string::npos) title.erase(dot);
    m_windows->OpenDocumentFile(*folder + title + ".xtx");
}
