#include "tz/core/TzMainApp.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <new>

#include "tz/core/TzAdminDll.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzCList.h"
#include "tz/core/TzD.h"
#include "tz/core/TzEvent.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzLateLoad.h"
#include "tz/kb/TzLog.h"
#include "tz/core/TzMFrame.h"
#include "tz/kb/TzMessages.h"
#include "tz/core/TzNet.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzStore.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/core/TzUser.h"
#include "tz/platform/MachineValues.h"
#include "tz/platform/Clock.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Process.h"
#include "tz/platform/Profile.h"
#include "tz/platform/Thread.h"

// ---------------------------------------------------------------------------
// Folders

std::string TzProgramFolderOf(const std::string& programFile) {
    if (auto slash = programFile.rfind('\\'); slash != std::string::npos) return programFile.substr(0, slash + 1);
    if (auto colon = programFile.rfind(':'); colon != std::string::npos) return programFile.substr(0, colon + 1) + "\\";
    return "\\";
}

std::string TzParentFolderOf(const std::string& programFolder) {
    std::string folder = programFolder;
    if (folder.size() > 3) folder.pop_back();
    return TzProgramFolderOf(folder);
}

CTzMainApp::CTzMainApp() = default;

CTzMainApp::~CTzMainApp() {
    // Each object is gone from its pointer before it is deleted, so what its
    // destructor logs or asks of the application finds it missing.
    m_net.Delete();
    m_prgDlg.Delete();
    EndLinkTableLoad();
    m_linkTable.reset();
    m_fileTable.reset();
    m_pathTable.reset();
    m_proj.Delete();
    m_user.Delete();
    m_parm.Delete();
    m_log.reset();
    m_store.Delete();
    m_taskMgr = nullptr;
    m_cList.reset();
}

void CTzMainApp::LoadFolders(const std::string& programFile) {
    SetProgramFolders(programFile);
    LoadDataFolders();
}

void CTzMainApp::SetProgramFolders(const std::string& programFile) {
    m_programFile = programFile;
    m_programDir = TzProgramFolderOf(programFile);
    m_appFolder = TzParentFolderOf(m_programDir);
}

namespace {

// A folder name or drive the profile gives, when it is one; otherwise the
// default, with a warning: a name such as "..\\x" or a drive such as "/tmp"
// would put the knowledge base's folders outside the application's.
std::string CheckedProfilePart(CTzMainApp& app, const char* section, const char* key, const std::string& fallback,
                               bool isDrive) {
    const std::string value = app.GetProfileString(section, key, fallback);
    const bool valid = isDrive ? tz::IsDrivePart(value) : (value.empty() || tz::IsPlainName(value));
    if (valid) return value;
    TzLog("TZE156 " + std::string(section) + "/" + key + " '" + value + "' is not a " +
              (isDrive ? "drive" : "plain folder name") + "; '" + fallback + "' used.",
          1);
    return fallback;
}

}  // namespace

void CTzMainApp::LoadDataFolders() {
    m_tzBaseID = CheckedProfilePart(*this, "TzBase", "TzBaseID", "KB1", false);
    m_tzBaseDir = m_appFolder;
    if (!m_tzBaseID.empty()) m_tzBaseDir += m_tzBaseID + "\\";
    m_phnDir = m_appFolder + "PHN\\";
    m_dbdDir = m_appFolder + "DBD\\";
    if (m_options & TZOPT_SYSTEM) {
        m_libraryDrive = CheckedProfilePart(*this, "Configuration", "LibraryDrive", "L:", true);
        m_systemDrive = CheckedProfilePart(*this, "Configuration", "SystemDrive", "S:", true);
        m_sysSubDir = "\\Sys\\TzB\\";
        m_systemID = CheckedProfilePart(*this, "Configuration", "TzS_ID", "KS1", false);
        m_systemDir = m_systemDrive + m_sysSubDir + m_systemID + "\\";
    }
}

CTzStore* CTzMainApp::CreateStore() {
    m_store.Create("CTzStore");
    return m_store.Get();
}

std::string CTzMainApp::GetUserBaseDir() {
    // Asks an existing user only: the logon itself reads this folder.
    CTzUser* user = m_user.Get();
    return user && user->IsSystemMember() && !m_systemDir.empty() ? m_systemDir : m_tzBaseDir;
}

// ---------------------------------------------------------------------------
// Logging

void CTzMainApp::LogEvent(uint32_t classFunc, int event) {
    LogMsg("TzS168 Class=" + std::to_string(classFunc & 0xFFFF) + " Func=" + std::to_string(classFunc >> 16) +
               " Event=" + std::to_string(event) + ".",
           16);
}

int CTzMainApp::LogEventFailure(uint32_t classFunc, uint32_t stepEvent, int code) {
    if (m_log) {
        LogMsg("TzS167 Class=" + std::to_string(classFunc & 0xFFFF) + " Func=" + std::to_string(classFunc >> 16) +
                   " Step=" + std::to_string(stepEvent & 0xFFFF) + " Event=" + std::to_string(stepEvent >> 16) + ".",
               2);
        // Arm the trap: the second trap group keeps its first three levels
        // and gets 41 as the fourth.
        int l5, l6, l7, l8;
        m_log->GetTrapGroup2(l5, l6, l7, l8);
        m_log->SetTrapGroup2(l5, l6, l7, 41);
        FlushTrace(0);
    }
    return code;
}

void CTzMainApp::LogMsg(std::string text, int level) {
    if (m_log) m_log->Write(std::move(text), level);
}

bool CTzMainApp::DropsLogLine(int level) { return !m_log || m_log->DropsLine(level); }

void CTzMainApp::LogTiming(std::string first, std::string second, int level) {
    if (m_log) m_log->WriteTiming(first, second, level);
}

int CTzMainApp::FlushTrace(int) {
    if (m_log) m_log->FlushTrace();
    return 0;
}

CTzLog* CTzMainApp::GetLog() {
    if (!m_log && !m_ended) m_log.reset(new (std::nothrow) CTzLog);
    return m_log.get();
}

// ---------------------------------------------------------------------------
// Options

namespace {
// Clears, then sets bits of the word in one step.
uint32_t ChangeBits(std::atomic<uint32_t>& word, uint32_t clear, uint32_t set) {
    uint32_t old = word.load();
    uint32_t now;
    do {
        now = (old & ~clear) | set;
    } while (!word.compare_exchange_weak(old, now));
    return now;
}
}  // namespace

int CTzMainApp::SetOpt(uint32_t clear, uint32_t set) {
    ChangeBits(m_options, clear, set);
    return 1;
}

bool CTzMainApp::IsOpt(uint32_t bits) {
    m_isOptCnt.Add();
    return (m_options & bits) != 0;
}

int CTzMainApp::SetSupOpt(uint32_t clear, uint32_t set) {
    const uint32_t now = ChangeBits(m_supOpt, clear, set);
    return WriteProfileInt("Options", "SupOpt", static_cast<int>(now));
}

bool CTzMainApp::IsSupOpt(uint32_t bits) {
    m_isSupCnt.Add();
    return (m_supOpt & bits) != 0;
}

void CTzMainApp::SetNodeListMax(unsigned length) {
    if (length > m_nodeListMax) m_nodeListMax = length;
}

void CTzMainApp::CheckSpin(uint32_t bits) {
    if (m_spinCtrl & bits) {
        LogMsg("TzS176 CheckSpin was not run.", 21);
        return;
    }
    CTzNetMsg msg;
    msg.m_nType = bits;
    // Any answer of the plug-in (done or refused) settles the conversion; 0
    // means the plug-in or its export was not there, so it is tried again.
    if (CallDll("TzBDLL02", "RunSpin", &msg) != 0) {
        m_spinCtrl |= msg.m_nType;
        LogMsg("TzS176 CheckSpin has run.", 21);
    }
    WriteProfileInt("Configuration", "SpinCtrl", static_cast<int>(m_spinCtrl));
}

void CTzMainApp::LoadStartFlags() {
    m_runCount = GetProfileInt("StartUp", "RunCount", 0) + 1;
    m_loadTzF = GetProfileString("StartUp", "LoadTzF", "TRUE") == "TRUE";
    m_loadTzL = GetProfileString("StartUp", "LoadTzL", "TRUE") == "TRUE";
    m_tzBaseValid = GetProfileString("TzBase", "TzBaseValid", "FALSE") == "TRUE";
}

// ---------------------------------------------------------------------------
// Components and plug-ins

CTzCList* CTzMainApp::GetCList() {
    if (!m_cList) m_cList.reset(new (std::nothrow) CTzCList);
    return m_cList.get();
}

CObject* CTzMainApp::GetComponent(const std::string& name) {
    m_getComp.Add();
    if (IsOpt(TZOPT_TEST)) LogMsg("TzS171 CTzApp GetComponent " + name + ".", 64);
    CTzCList* cList = GetCList();
    if (!cList) {
        LogMsg("TzS171 Create CM failed.", 2);
        return nullptr;
    }
    return cList->GetComponent(name);
}

CTzTaskMgr* CTzMainApp::GetTaskMgr() {
    if (!m_taskMgr && m_cList) m_taskMgr = m_cList->GetTaskMgr();
    return m_taskMgr;
}

int CTzMainApp::RemoveThread(CTzTask* task) {
    CTzTaskMgr* taskMgr = GetTaskMgr();
    return taskMgr ? taskMgr->RemoveThread(task) : 0;
}

void CTzMainApp::AddThread(CTzTask* task, bool ordinary) {
    if (CTzTaskMgr* taskMgr = GetTaskMgr()) taskMgr->AddThread(task, ordinary);
}

void CTzMainApp::WaitOnTasks() {
    if (CTzTaskMgr* taskMgr = GetTaskMgr()) taskMgr->WaitOnTasks();
}

void CTzMainApp::StopThreads() {
    if (CTzTaskMgr* taskMgr = GetTaskMgr()) taskMgr->StopThreads();
}

int CTzMainApp::CallDll(const std::string& plugin, const std::string& exportName, void* arg) {
    CTzCList* cList = GetCList();
    return cList ? cList->CallDll(plugin, exportName, arg) : 0;
}

int CTzMainApp::CallDll2(const std::string& plugin, const std::string& exportName, void* arg1, void* arg2) {
    CTzCList* cList = GetCList();
    return cList ? cList->CallDll2(plugin, exportName, arg1, arg2) : 0;
}

void* CTzMainApp::GetSysAdmin() {
    void* admin = nullptr;
    return CallDll("TzBDLL02", "GetSysAdmin", &admin) >= 1 ? admin : nullptr;
}

CTzVoice* CTzMainApp::GetVoice() { return m_cList ? m_cList->GetVoice() : nullptr; }

CTzPrgDlg* CTzMainApp::GetPrgDlg() {
    m_prgDlg.Create("CTzPrgDlg");
    return m_prgDlg.Get();
}

CTzParm* CTzMainApp::GetParm() {
    if (!m_ended) m_parm.Create("CTzParm");
    return m_parm.Get();
}

CTzUser* CTzMainApp::GetUser() {
    if (m_user.Create("CTzUser", true) == TzComponentSlot::Result::SetUpFailed) {
        const std::string text = "TZE144 Error setting up user [contact HLS support]";
        LogMsg(text, 2);
        TzMessageBox(text, MB_ICONSTOP);
    }
    return m_user.Get();
}

CTzNet* CTzMainApp::GetNet() {
    // Created here, started by the start-up once the program runs.
    if (m_options & TZOPT_NET) m_net.Create("CTzNet");
    return m_net.Get();
}

CTzProj* CTzMainApp::GetProj() {
    if (m_options & TZOPT_PROJECT) m_proj.Create("CTzProj");
    return m_proj.Get();
}

bool CTzMainApp::GetParmValue(const std::string& name, std::string& text) {
    CTzParm* parm = m_parm.Get();
    return parm && parm->GetParmValue(name, text);
}

bool CTzMainApp::TestSystemState(uint32_t bits) {
    CTzParm* parm = m_parm.Get();
    return parm && parm->TestSystemState(bits);
}

// ---------------------------------------------------------------------------
// Knowledge-base state, tables and backup

CTzL* CTzMainApp::GetLinkTable() {
    if (m_linkLoad) m_linkLoad->Wait();
    return m_linkTable.get();
}

void CTzMainApp::GetTzBStatus(std::string& text) {
    if (!(m_options & TZOPT_KBASE)) return;
    const int groups = m_pathTable ? m_pathTable->GetGroupCount() : 0;
    const int subjects = m_pathTable ? m_pathTable->GetSubjectCount() : 0;
    const int files = m_fileTable ? m_fileTable->GetCount() : 0;
    CTzL* linkTable = GetLinkTable();
    const int links = linkTable ? linkTable->GetCount() : 0;
    text = "TzS996 TzB Status: Grp=" + std::to_string(groups) + ",Sub=" + std::to_string(subjects) +
           ",File=" + std::to_string(files) + ",Node=" + std::to_string(links) +
           ",TzL=" + std::to_string(m_nodeListMax);
    LogMsg(text, 3);
}

void CTzMainApp::SetTzBaseValid(int valid) {
    m_tzBaseValid = valid;
    if (CTzBSelf* bMgr = m_cList ? m_cList->GetBMgr() : nullptr)
        bMgr->SetFlags(valid ? 0 : TZB_TABLES_VALID, valid ? TZB_TABLES_VALID : 0);
    WriteProfileString("TzBase", "TzBaseValid", valid == 1 ? "TRUE" : "FALSE");
    if (valid && GetMainFrame())
        if (CTzNDocLink* doc = GetMainFrame()->GetActiveNodeDoc()) doc->UpdateAllViews(nullptr, TZ_HINT_TABLES_VALID, nullptr);
}

bool CTzMainApp::SaveTzBTables(int noQuestion) {
    CTzBSelf* bMgr = dynamic_cast<CTzBSelf*>(GetComponent("TzBMgr"));
    if (!bMgr) return false;
    if (!bMgr->TestFlags(TZB_TABLES_CHANGED)) return true;
    if (noQuestion != 0 || m_u3Device) return false;
    if (TzMessageBox("TzS175 SaveTzBTables and Backup TzB?", MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    bMgr->SaveTzBTables();
    m_tablesSaved = true;
    LogMsg("TzS175 SaveTzBTables was run", 0);
    return true;
}

void CTzMainApp::RunBackup(int mode) {
    if (m_log && m_log->GetErrorCount() != 0) {
        TzMessageBox("TzS995 " + std::to_string(m_log->GetErrorCount()) + " Error events have been logged.",
                     MB_ICONINFORMATION);
        return;
    }
    CTzUser* user = m_user.Get();
    if (!m_started || (user && !user->IsAuthor()) || TestSystemState(TZSYS_REMOTE_AUTHORISED)) return;
    if (mode != 0) {
        CTzNetMsg msg;
        msg.m_nType = static_cast<uint32_t>(mode);
        CallDll(kTzAdminDll, kTzExportRunTzBBackup, &msg);
        return;
    }
    if (m_u3Device) return;
    // Without a program to run the user is not asked at all.
    const std::string baseFolder = tz::NativePath(m_tzBaseDir);
    if (baseFolder.empty()) {
        LogMsg("TzS137 Backup not run: the knowledge-base folder " + m_tzBaseDir + " is not reachable.", 0);
        return;
    }
    const std::string program = BackupProgram(baseFolder);
    if (program.empty()) return;
    if (!m_tablesSaved &&
        TzMessageBox("TzS137 Run Knowledge Base Backup process?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    StartBackup(program, baseFolder);
}

// The backup program is started directly with the knowledge-base folder as its
// one argument, never through a shell, and not waited for.
void CTzMainApp::StartBackup(const std::string& program, const std::string& baseFolder) {
    TzProcessResult started = TzStartProcess({program, baseFolder}, false);
    if (started.started)
        LogMsg("TzS137 Run " + program + " " + baseFolder, 0);
    else
        LogMsg("TzS137 Unable to run " + program + ": " + started.error, 2);
}

// A program that sits in the knowledge-base folder is never run: anyone who
// may write topic files there (a remote user, a copied-in base) could have
// put it there.
std::string CTzMainApp::BackupProgram(const std::string& baseFolder) {
    namespace fs = std::filesystem;
    std::string configured = GetProfileString("TzBase", "BackupCommand", "");
    std::string program;
    if (!configured.empty()) {
        // A bare name is looked up on PATH; anything else is a path.
        program = configured.find_first_of("\\/:") == std::string::npos ? configured : tz::NativePath(configured);
    } else {
        const std::string ownProgram = tz::NativePath(m_programDir + "TzBackup");
        if (!ownProgram.empty() && access(ownProgram.c_str(), X_OK) == 0) program = ownProgram;
    }
    if (program.empty()) {
        LogMsg("TzS137 No backup program: set \"TzBase\"/\"BackupCommand\" or place TzBackup in the program folder.",
               0);
        return {};
    }
    if (program.find('/') != std::string::npos) {
        std::error_code ec;
        const fs::path base = fs::weakly_canonical(baseFolder, ec);
        const fs::path prog = fs::weakly_canonical(program, ec);
        auto [b, p] = std::mismatch(base.begin(), base.end(), prog.begin(), prog.end());
        if (!base.empty() && b == base.end()) {
            LogMsg("TzS137 Backup program " + program + " is in the knowledge-base folder and is not run.", 2);
            return {};
        }
    }
    return program;
}

// ---------------------------------------------------------------------------
// Boxes

int CTzMainApp::ShowTextInactive() {
    return TzMessageBox("TzS143 Text functions are NOT active.", MB_ICONINFORMATION);
}

void CTzMainApp::ShowTestNotice(int location) {
    std::string text = location != 0 ? "TzS142 Test: Location = " + std::to_string(location)
                                     : std::string("TzS142 WARNING: This is a Test version of the ") + kTzAppTitle;
    TzMessageBox(text, MB_ICONINFORMATION);
}

// ---------------------------------------------------------------------------
// Thread messages

void CTzMainApp::OnAppCommand(unsigned command, intptr_t arg) {
    CTzTaskMgr* taskMgr = GetTaskMgr();
    if (command == APP_CMD_STOP_RAO_CLIENT) {
        if (taskMgr) taskMgr->OnAppCommand(arg);
    } else if (command == APP_CMD_TABLES_BUILT) {
        SetTzBaseValid(1);
    }
}

bool CTzMainApp::PostAppCommand(unsigned command, intptr_t arg) {
    return PostMessage(WM_TZ_APP_COMMAND, command, arg);
}

bool CTzMainApp::OnThreadMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_TZ_APP_COMMAND) {
        OnAppCommand(static_cast<unsigned>(wParam), lParam);
        return true;
    }
    if (message == WM_TZ_NET_MESSAGE) {
        RunProcess(static_cast<unsigned>(wParam), reinterpret_cast<CTzNetMsg*>(lParam));
        return true;
    }
    return false;
}

bool TzIsAppProcess(const std::string& name) {
    for (const char* process : {"BuildTzBTables", "DisplayTzBStatus", "LoadEventTable"})
        if (strcasecmp(name.c_str(), process) == 0) return true;
    return false;
}

namespace {
// A name from a message as it may go into a log line: control characters
// (a forged line end) are shown as '?'.
std::string Printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

// One of the application's processes: "LoadEventTable" reloads the event list
// of the component "TzEvent", as the "Load Event List" command does; the
// others are exports of the operations plug-in.
void RunAppProcess(CTzApp& app, CTzNetMsg& msg) {
    if (strcasecmp(msg.m_strText.c_str(), "LoadEventTable") == 0) {
        if (auto* events = dynamic_cast<CTzEvent*>(app.GetComponent("TzEvent"))) events->LoadEventTable();
        return;
    }
    app.CallDll("TzBDLL05", msg.m_strText, &msg);
}
}  // namespace

// The message comes from another workstation: its text picks one of the
// application's processes, never an arbitrary export of the plug-in.
void CTzMainApp::RunProcess(unsigned command, CTzNetMsg* msg) {
    std::unique_ptr<CTzNetMsg> owned(msg);
    if (!msg) return;
    if (IsOpt(TZOPT_TEST)) LogMsg("TzS166 Process '" + Printable(msg->m_strText) + "' is being run now.", 25);
    if (TzIsAppProcess(msg->m_strText))
        RunAppProcess(*this, *msg);
    else
        LogMsg("TzS166 Process '" + Printable(msg->m_strText) + "' refused: not a process of this program.", 2);
    CTzNet* net = GetNet();
    if (!net) return;
    msg->m_nType += 1;
    if (command != NET_RUN_PROCESS) return;
    CTzThread* client = net->GetRAOClient();
    if (client && client->PostThreadMessage(WM_TZ_NET_MESSAGE, NET_RUN_PROCESS, reinterpret_cast<TzLParam>(msg)))
        owned.release();  // the client's thread owns it now
}

// ---------------------------------------------------------------------------
// Dates and times

std::string CTzMainApp::GetDateText() { return tz::FormatNow("%x"); }
std::string CTzMainApp::GetTimeText() { return tz::FormatNow("%H:%M:%S"); }
void CTzMainApp::GetDateTimeText(std::string& text) { text = tz::FormatNow("%x %H:%M"); }

// ---------------------------------------------------------------------------
// File names

std::string CTzMainApp::GetRefFileName() { return GetProfileString("DBF", "RefFile", m_tzBaseDir + "RefFile.flr"); }
std::string CTzMainApp::GetRefTreeFileName() { return GetProfileString("DBF", "KWTree", m_tzBaseDir + "RefFile.flk"); }
std::string CTzMainApp::GetRefIndexFileName() {
    return GetProfileString("DBF", "DBFIndex", m_tzBaseDir + "RefFile.fli");
}
std::string CTzMainApp::GetFlrFileName(const std::string& name) {
    return GetProfileString("DBF", name, m_tzBaseDir + name + ".flr");
}
std::string CTzMainApp::GetRefFileNameOf(const std::string& name) {
    return GetProfileString("DBF", name, m_tzBaseDir + name + ".Ref");
}
std::string CTzMainApp::GetDBMFileName(const std::string& name) {
    return GetProfileString("DBF", "DBMFile", m_dbdDir + name + "\\" + name + ".DBD");
}

void CTzMainApp::GetDefaultTopic(std::string& text) {
    text = GetProfileString("Configuration", "DefaultTopic", m_tzBaseID);
    if (auto dot = text.rfind('.'); dot != std::string::npos) text.erase(dot);
    if (text.empty()) text = "KB1";
}

// ---------------------------------------------------------------------------
// Portable device

void CTzMainApp::GetU3Prefix(std::string& text) {
    text = m_u3Prefix;
    CTzParm* parm = GetParm();
    if (parm && parm->TestSystemState(TZSYS_U3_PREFIX)) text = GetProfileString("Configuration", "U3Prefix", "");
}

// ---------------------------------------------------------------------------
// Profile: through the settings store when there is one, else the registry
// operations. The registry is the program's INI profile; while an active
// settings store exists it is not touched: reads give the default, writes do
// nothing and answer false.

int CTzMainApp::GetProfileInt(const std::string& section, const std::string& key, int def) {
    if (CTzStore* store = m_store.Get()) return store->GetProfileInt(section, key, def);
    return GetRegistryInt(section, key, def);
}
bool CTzMainApp::WriteProfileInt(const std::string& section, const std::string& key, int value) {
    if (CTzStore* store = m_store.Get()) return store->WriteProfileInt(section, key, value);
    return WriteRegistryInt(section, key, value);
}
std::string CTzMainApp::GetProfileString(const std::string& section, const std::string& key, const std::string& def) {
    if (CTzStore* store = m_store.Get()) return store->GetProfileString(section, key, def);
    return GetRegistryString(section, key, def);
}
bool CTzMainApp::WriteProfileString(const std::string& section, const std::string& key, const std::string& value) {
    if (CTzStore* store = m_store.Get()) return store->WriteProfileString(section, key, value);
    return WriteRegistryString(section, key, value);
}

bool CTzMainApp::IsStoreActive() {
    CTzStore* store = m_store.Get();
    return store && store->IsStoreActive();
}

int CTzMainApp::GetRegistryInt(const std::string& section, const std::string& key, int def) {
    if (IsStoreActive()) return def;
    return TzProfile().GetInt(section, key, def);
}
bool CTzMainApp::WriteRegistryInt(const std::string& section, const std::string& key, int value) {
    if (IsStoreActive()) return false;
    return TzProfile().WriteInt(section, key, value);
}
std::string CTzMainApp::GetRegistryString(const std::string& section, const std::string& key, const std::string& def) {
    if (IsStoreActive()) return def;
    return TzProfile().GetString(section, key, def);
}
bool CTzMainApp::WriteRegistryString(const std::string& section, const std::string& key, const std::string& value) {
    if (IsStoreActive()) return false;
    return TzProfile().WriteString(section, key, value);
}

void CTzMainApp::GetMachineRegString(const std::string& keyPath, const std::string& valueName, std::string& text) {
    text = tz::MachineString(keyPath, valueName);
}
