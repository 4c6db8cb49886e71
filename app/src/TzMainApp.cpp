#include "tz/TzMainApp.h"

#include <new>

#include "tz/TzCList.h"
#include "tz/TzLog.h"
#include "tz/TzNetMsg.h"
#include "tz/TzParm.h"
#include "tz/TzStore.h"
#include "tz/TzUser.h"
#include "tz/platform/Clock.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Profile.h"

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
    m_proj.Delete();
    m_user.Delete();
    m_parm.Delete();
    m_log.reset();
    m_store.Delete();
    m_taskMgr = nullptr;
    m_cList.reset();
}

void CTzMainApp::LoadFolders(const std::string& programFile) {
    m_programDir = TzProgramFolderOf(programFile);
    m_appFolder = TzParentFolderOf(m_programDir);
    m_tzBaseID = GetProfileString("TzBase", "TzBaseID", "KB1");
    m_tzBaseDir = m_appFolder;
    if (!m_tzBaseID.empty()) m_tzBaseDir += m_tzBaseID + "\\";
    m_phnDir = m_appFolder + "PHN\\";
    m_dbdDir = m_appFolder + "DBD\\";
    if (m_options & TZOPT_SYSTEM) {
        m_libraryDrive = GetProfileString("Configuration", "LibraryDrive", "L:");
        m_systemDrive = GetProfileString("Configuration", "SystemDrive", "S:");
        m_sysSubDir = "\\Sys\\TzB\\";
        m_systemID = GetProfileString("Configuration", "TzS_ID", "KS1");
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

void CTzMainApp::LogTiming(std::string first, std::string second, int level) {
    if (m_log) m_log->WriteTiming(first, second, level);
}

int CTzMainApp::FlushTrace(int) {
    if (m_log) m_log->FlushTrace();
    return 0;
}

CTzLog* CTzMainApp::GetLog() {
    if (!m_log) m_log.reset(new (std::nothrow) CTzLog);
    return m_log.get();
}

// ---------------------------------------------------------------------------
// Options

int CTzMainApp::SetOpt(uint32_t clear, uint32_t set) {
    m_options = (m_options & ~clear) | set;
    return 1;
}

bool CTzMainApp::IsOpt(uint32_t bits) {
    ++m_isOptCnt;
    return (m_options & bits) != 0;
}

int CTzMainApp::SetSupOpt(uint32_t clear, uint32_t set) {
    m_supOpt = (m_supOpt & ~clear) | set;
    return WriteProfileInt("Options", "SupOpt", static_cast<int>(m_supOpt));
}

bool CTzMainApp::IsSupOpt(uint32_t bits) {
    ++m_isSupCnt;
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
    if (CallDll("TzBDLL02", "RunSpin", &msg) >= 1) {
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
    ++m_getComp;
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

int CTzMainApp::RemoveThread(CTzTask*) {
    // TODO (task manager): GetTaskMgr()->RemoveThread(task).
    return 0;
}

void CTzMainApp::AddThread(CTzTask*, bool) {
    // TODO (task manager): GetTaskMgr()->AddThread(task, ordinary).
}

void CTzMainApp::WaitOnTasks() {
    // TODO (task manager): GetTaskMgr()->WaitOnTasks().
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
    m_parm.Create("CTzParm");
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

void CTzMainApp::GetTzBStatus(std::string&) {
    // TODO (system tables): the status line needs the path, file and link
    // tables; until they exist the text is left as it is.
}

void CTzMainApp::SetTzBaseValid(int valid) {
    m_tzBaseValid = valid;
    // TODO (table manager): set or clear TZB_TABLES_VALID of the component
    // "TzBMgr" when it exists.
    WriteProfileString("TzBase", "TzBaseValid", valid == 1 ? "TRUE" : "FALSE");
    // TODO (main frame): for a non-zero argument the active node document
    // updates its views with the hint 0x100000.
}

bool CTzMainApp::SaveTzBTables(int) {
    // TODO (table manager): ask "TzS175 SaveTzBTables and Backup TzB?" and
    // save through the component "TzBMgr". Without a table manager nothing
    // is saved.
    return false;
}

void CTzMainApp::RunBackup(int mode) {
    if (m_log && m_log->GetErrorCount() != 0) {
        TzMessageBox("TzS995 " + std::to_string(m_log->GetErrorCount()) + " Error events have been logged.",
                     MB_ICONINFORMATION);
        return;
    }
    // TODO (user, parameters): no backup for a user without the author right
    // or while a remote user is authorised.
    if (!m_started) return;
    if (mode != 0) {
        CTzNetMsg msg;
        msg.m_nType = static_cast<uint32_t>(mode);
        CallDll("TzBDLL02", "RunTzBBackup", &msg);
        return;
    }
    if (m_u3Device) return;
    if (!m_tablesSaved &&
        TzMessageBox("TzS137 Run Knowledge Base Backup process?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    StartBackup();
}

// The backup never runs a script from the knowledge-base folder (a file there
// could be replaced by anyone who can write the folder); it is a folder copy
// done by the program itself.
void CTzMainApp::StartBackup() {
    // TODO (backup): copy the knowledge-base folder into its dated backup
    // folder with std::filesystem. Not done yet: only the line is logged.
    LogMsg("TzS137 Run " + m_tzBaseDir, 0);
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

void CTzMainApp::OnAppCommand(unsigned command, intptr_t) {
    GetTaskMgr();
    if (command == 1) {
        // TODO (task manager): m_taskMgr->OnAppCommand(arg).
    } else if (command == 2) {
        SetTzBaseValid(1);
    }
}

void CTzMainApp::RunProcess(unsigned command, CTzNetMsg* msg) {
    std::unique_ptr<CTzNetMsg> owned(msg);
    if (!msg) return;
    if (IsOpt(TZOPT_TEST)) LogMsg("TzS166 Process '" + msg->m_strText + "' is being run now.", 25);
    CallDll("TzBDLL05", msg->m_strText, msg);
    if (!GetNet()) return;
    msg->m_nType += 1;
    (void)command;
    // TODO (network): with command 0x65 and a running remote-administration
    // client, post the message on to the client's thread (0x81AB, wParam
    // 0x65) and release it; until then it is deleted here.
}

// ---------------------------------------------------------------------------
// Start and end of the run (the start-up and shut-down programmes are added
// with the classes they drive)

bool CTzMainApp::StartPgm() { return true; }
bool CTzMainApp::EndPgm() { return true; }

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

void CTzMainApp::GetMachineRegString(const std::string&, const std::string&, std::string& text) { text.clear(); }
