// The program's application object: the services that the program's classes
// and every plug-in reach through CTzApp (option words and their counters,
// named components, the plug-in loader, folders and file names, dates and
// times, profile access), and the objects it owns (component manager,
// parameters, user, project, progress dialog, network manager).
//
// Objects whose classes are not part of the program yet are created through
// their run-time class names (tz/TzComponent.h); while a class is missing its
// service answers empty, 0 or false, as for a missing component.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "tz/kb/TzApp.h"
#include "tz/core/TzComponent.h"
#include "tz/platform/SpreadCounter.h"
#include "tz/platform/UiQueue.h"

// True for the names of the processes that node tasks hand to the
// application thread ("BuildTzBTables", "DisplayTzBStatus", "LoadEventTable";
// compared without regard to case).
bool TzIsAppProcess(const std::string& name);

// The application title: product name of the program.
inline constexpr const char* kTzAppTitle = "Lantern Notebook";

// The folder of a program file in the system's path form: everything up to and
// with the last backslash; else up to and with the last ':' followed by "\";
// else "\".
std::string TzProgramFolderOf(const std::string& programFile);
// The parent of a program folder: its last character dropped when it is
// longer than 3 characters, then the folder of the result as above (so "C:\"
// stays "C:\").
std::string TzParentFolderOf(const std::string& programFolder);

class CTzD;
class CTzF;
class CTzL;
class TzLateLoad;
class CTzMFrame;
class TzAppWindows;
struct TzCommandLine;

// The application is also the target of the application thread's messages:
// other threads post WM_TZ_APP_COMMAND and WM_TZ_NET_MESSAGE to it
// (PostMessage, from any thread) and the user-interface thread handles them.
class CTzMainApp : public CTzApp, public TzUiTarget {
public:
    CTzMainApp();
    // Deletes what the application owns: network manager, progress dialog,
    // project, user, parameters, log, settings store, then the component
    // manager with its components and plug-ins.
    ~CTzMainApp() override;

    // The folder texts from the program file's full path (system path form,
    // "C:\Prog\KS\WinVLO.exe"): program, application, knowledge-base, phone
    // and database folders, and with TZOPT_SYSTEM the library and system
    // drives, system sub-folder, identifier and folder, from the profile.
    // The start-up programme takes the program file given here.
    void LoadFolders(const std::string& programFile);
    // Creates the settings store when there is none (the start-up programme,
    // once the folders are known and before any other setting is read).
    // From then on every profile operation goes through it.
    CTzStore* CreateStore();

    // The window layer that the commands' dialogs go through; InitInstance
    // sets it and ExitInstance clears it (null: headless, the dialogs show
    // nothing).
    void SetWindows(TzAppWindows* windows) { m_windows = windows; }

    // ---- the run of the program -------------------------------------------
    // The framework's start: the start-up programme, then the window steps
    // through `windows` (null: headless), the first page, the command line's
    // document, the automatic openings, the tables check and the network.
    // False ends the program before its message loop (the failing step has
    // said why); ExitInstance must still run. `cmdLine`'s file name becomes
    // the first page's path when the knowledge base is on. The profile's
    // writes of the start go to its file once, at the end (a failed write is
    // logged as TZE155).
    bool InitInstance(TzAppWindows* windows, TzCommandLine& cmdLine, int showCommand);
    // Idle processing: the first call that finds the framework idle posts
    // WM_TZ_AFTER_STARTUP to the main frame, once per run. True when more
    // idle time is wanted.
    bool OnIdle(long count);
    // The program is about to close: the window layer's save-all first
    // (false, with nothing stopped, when it refuses), then the servers
    // stopped and the task threads asked to stop.
    bool SaveAllModified() override;
    // The shut-down, in its fixed order, ending with the component manager
    // and its plug-ins; the exit code (0).
    int ExitInstance();
    // The first-run set-up of the administration plug-in, until it reports
    // that it has run (SystemState bit 0x10); true when it ran now.
    bool FirstTimeEver();
    // Asks every ordinary task thread to stop.
    void StopThreads();
    // Handler of the thread message WM_TZ_APP_COMMAND, WM_TZ_NET_MESSAGE or
    // another number (false: not the application's).
    bool OnThreadMessage(unsigned message, uintptr_t wParam, intptr_t lParam);
    void OnMessage(unsigned message, TzWParam wParam, TzLParam lParam) override {
        OnThreadMessage(message, wParam, lParam);
    }

    // ---- commands of the application --------------------------------------
    // Runs a command id of the application's table; false when the id is not
    // the application's.
    bool OnCommand(unsigned id);
    // Whether the id is a command of the application's table.
    bool HasCommand(unsigned id) const;
    // Whether the command is enabled now; true for ids the application does
    // not guard.
    bool IsCommandEnabled(unsigned id);
    void OnAppAbout();
    // The framework's Open: the window layer's open-file dialog in the
    // knowledge-base folder; the chosen file opens through the templates.
    void OnFileOpen();
    void OnMarkLog();
    void OnLogComment();
    void OnSupportMode();
    void OnFlushTrace();
    void OnOpenKnowledgeBase();
    void OnSelectDBFile();
    void OnOpenUserDBFile();
    void OnOpenReference();
    void OnSelectRefFile();
    void OnRunPhone();
    void OnRSODriver();

    const std::string& GetFirstPage() const { return m_firstPage; }
    // The first page of this run (the user's own topic of a knowledge base
    // without folders); not stored.
    void SetFirstPage(const std::string& page) { m_firstPage = page; }
    const std::string& GetHelpFile() const { return m_helpFile; }
    // Portable-device texts (besides GetU3Prefix, GetU3Drive and
    // GetU3DocumentPath).
    const std::string& GetU3ExecPath() const { return m_u3ExecPath; }
    const std::string& GetU3DataPath() const { return m_u3DataPath; }
    const std::string& GetU3DevicePath() const { return m_u3DevicePath; }
    const std::string& GetU3ConnectString() const { return m_u3ConnectString; }

    // Calls of IsOpt, IsSupOpt and GetComponent during this run, from every
    // thread.
    unsigned GetIsOptCount() const { return m_isOptCnt.Load(); }
    unsigned GetIsSupCount() const { return m_isSupCnt.Load(); }
    unsigned GetCompCount() const { return m_getComp.Load(); }
    // The run count, file- and link-table load flags and tables-valid flag
    // read by LoadStartFlags.
    int GetRunCount() const { return m_runCount; }
    bool GetLoadTzF() const { return m_loadTzF; }
    bool GetLoadTzL() const { return m_loadTzL; }
    int GetTzBaseValid() const { return m_tzBaseValid; }

    void CheckSpin(uint32_t bits) override;
    void LogEvent(uint32_t classFunc, int event) override;
    int LogEventFailure(uint32_t classFunc, uint32_t stepEvent, int code) override;
    int IsStarted() override { return m_started; }
    CTzTaskMgr* GetTaskMgr() override;
    CTzTaskMgr* GetTMgr() override { return GetTaskMgr(); }
    int RemoveThread(CTzTask* task) override;
    void GetTzBStatus(std::string& text) override;
    int SetOpt(uint32_t clear, uint32_t set) override;
    bool IsOpt(uint32_t bits) override;
    int SetSupOpt(uint32_t clear, uint32_t set) override;
    bool IsSupOpt(uint32_t bits) override;
    int FlushTrace(int unused) override;
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override;
    int CallDll2(const std::string& plugin, const std::string& exportName, void* arg1, void* arg2) override;
    void AddThread(CTzTask* task, bool ordinary) override;
    uint32_t GetOpt() override { return m_options; }
    unsigned GetNodeListMax() override { return m_nodeListMax; }
    CTzPrgDlg* GetPrgDlg() override;
    std::string GetSystemID() override { return m_systemID; }
    std::string GetSysSubDir() override { return m_sysSubDir; }
    std::string GetLibraryDrive() override { return m_libraryDrive; }
    std::string GetSystemDrive() override { return m_systemDrive; }
    std::string GetTzBaseID() override { return m_tzBaseID; }
    std::string GetSystemDir() override { return m_systemDir; }
    std::string GetUserBaseDir() override;
    unsigned IsMultiUser() override { return m_options & TZOPT_SYSTEM; }
    CTzCList* GetCList() override;
    CObject* GetComponent(const std::string& name) override;
    CTzNet* GetNet() override;
    // Null once EndPgm has run.
    CTzLog* GetLog() override;
    // The administration object of "TzBDLL02", or null. Its export
    // "GetSysAdmin" receives the address of a pointer to fill in (a pointer
    // does not fit an export's int result) and returns 1 or more when done.
    void* GetSysAdmin() override;
    // Null once EndPgm has run.
    CTzParm* GetParm() override;
    unsigned IsTestVersion() override { return m_options & TZOPT_TEST; }
    CTzUser* GetUser() override;
    CTzProj* GetProj() override;
    CTzVoice* GetVoice() override;
    int ShowTextInactive() override;
    int CallBaseDll(const std::string& exportName) override { return CallDll("TzBDLL", exportName, nullptr); }
    int CallAdminDll(const std::string& exportName) override { return CallDll("TzBDLL02", exportName, nullptr); }
    int CallPhoneDll(const std::string& exportName) override { return CallDll("TzBDLL30", exportName, nullptr); }
    int CallSpeechDll(const std::string& exportName) override { return CallDll("TzBDLL31", exportName, nullptr); }
    int CallTestDll(const std::string& exportName) override { return CallDll("TzBDLL50", exportName, nullptr); }
    void SetTzBaseValid(int valid) override;
    // Mode 0 (the end of the run) starts the backup program of
    // "TzBase"/"BackupCommand", else the program folder's "TzBackup" when it
    // is there, with the knowledge-base folder as its one argument; a program
    // in the knowledge-base folder itself is never run. Other modes are the
    // administration plug-in's backups.
    void RunBackup(int mode) override;
    bool SaveTzBTables(int noQuestion) override;
    void SetNodeListMax(unsigned length) override;
    // Each call formats the current time into a text of its own.
    std::string GetDateText() override;
    std::string GetTimeText() override;
    void GetDateTimeText(std::string& text) override;
    std::string GetProgramDir() override { return m_programDir; }
    std::string GetAppFolder() override { return m_appFolder; }
    std::string GetTzBaseDir() override { return m_tzBaseDir; }
    std::string GetPhnDir() override { return m_phnDir; }
    std::string GetDbdDir() override { return m_dbdDir; }
    // The system tables, created by the start-up programme with
    // TZOPT_KBASE and deleted by ExitInstance; null outside that time. The
    // link table of a start with a window loads while the window opens: its
    // getter waits for the load and hands it out whole.
    CTzL* GetLinkTable() override;
    CTzF* GetFileTable() override { return m_fileTable.get(); }
    CTzD* GetPathTable() override { return m_pathTable.get(); }
    // There is no machine registry here: the text is always left empty.
    void GetMachineRegString(const std::string& keyPath, const std::string& valueName, std::string& text) override;
    void LogMsg(std::string text, int level) override;
    void LogTiming(std::string first, std::string second, int level) override;
    bool DropsLogLine(int level) override;
    std::string GetRefFileName() override;
    std::string GetRefTreeFileName() override;
    std::string GetRefIndexFileName() override;
    std::string GetFlrFileName(const std::string& name) override;
    std::string GetRefFileNameOf(const std::string& name) override;
    std::string GetDBMFileName(const std::string& name) override;
    void GetDefaultTopic(std::string& text) override;
    void ShowTestNotice(int location) override;
    void OnAppCommand(unsigned command, intptr_t arg) override;
    // Takes over msg: it is handed on or deleted. Only the processes that a
    // node task hands to the application thread are run (TzIsAppProcess):
    // "LoadEventTable" through the component "TzEvent", the others through the
    // operations plug-in "TzBDLL05". Any other name is refused and logged.
    void RunProcess(unsigned command, CTzNetMsg* msg) override;
    bool StartPgm() override;
    void WaitOnTasks() override;
    bool EndPgm() override;
    void LoadStartFlags() override;
    CTzStore* GetStore() override { return m_store.Get(); }
    int GetProfileInt(const std::string& section, const std::string& key, int def) override;
    bool WriteProfileInt(const std::string& section, const std::string& key, int value) override;
    std::string GetProfileString(const std::string& section, const std::string& key, const std::string& def) override;
    bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value) override;
    bool IsU3Device() override { return m_u3Device; }
    void GetU3Prefix(std::string& text) override;
    void GetU3Drive(std::string& text) override { text = m_u3Drive; }
    void GetU3DocumentPath(std::string& text) override { text = m_u3DocumentPath; }
    bool GetParmValue(const std::string& name, std::string& text) override;
    int GetRegistryInt(const std::string& section, const std::string& key, int def) override;
    bool WriteRegistryInt(const std::string& section, const std::string& key, int value) override;
    std::string GetRegistryString(const std::string& section, const std::string& key, const std::string& def) override;
    bool WriteRegistryString(const std::string& section, const std::string& key, const std::string& value) override;
    bool TestSystemState(uint32_t bits) override;
    std::string GetFirstPagePath() override { return m_firstPage; }
    bool PostAppCommand(unsigned command, intptr_t arg) override;

private:
    bool StartInstance(TzAppWindows* windows, TzCommandLine& cmdLine, int showCommand);
    void SetProgramFolders(const std::string& programFile);
    void LoadDataFolders();
    void LoadU3Variables();
    void LogU3Variables();
    void StartStep(int step);
    bool LoadTables();
    // Loads the link table from "TzL.LL1", on a thread of its own when the
    // start shows a window; a failure is reported with `failure`.
    void LoadLinkTable(const std::string& failure);
    // The late load of the link table has ended (its thread is joined).
    void EndLinkTableLoad();
    void ChooseFirstPage(TzCommandLine& cmdLine);
    void SetCurrentDirectory();
    void CheckTables();
    void OpenAtStart(TzCommandLine& cmdLine);
    void StartBackup(const std::string& program, const std::string& baseFolder);
    // The backup program's native path; empty when there is none to run
    // (logged).
    std::string BackupProgram(const std::string& baseFolder);
    bool IsStoreActive();  // a settings store exists and holds the profile

    // The option words: task threads read them while the window thread sets
    // them.
    std::atomic<uint32_t> m_options{TZOPT_DEFAULT};
    std::atomic<uint32_t> m_supOpt{0};
    uint32_t m_spinCtrl = 0;
    // Counted from any thread, each thread on a slot of its own.
    TzSpreadCounter m_isOptCnt;
    TzSpreadCounter m_isSupCnt;
    TzSpreadCounter m_getComp;
    int m_started = 0;
    int m_runCount = 0;
    bool m_loadTzF = false;
    bool m_loadTzL = false;
    int m_tzBaseValid = 0;
    bool m_tablesSaved = false;
    unsigned m_nodeListMax = 0;

    std::string m_programDir, m_appFolder, m_tzBaseID, m_tzBaseDir, m_phnDir, m_dbdDir;
    std::string m_libraryDrive, m_systemDrive, m_sysSubDir, m_systemID, m_systemDir;
    bool m_u3Device = false;
    std::string m_u3Prefix, m_u3Drive, m_u3DocumentPath;
    std::string m_u3ExecPath, m_u3DataPath, m_u3ConnectString, m_u3DevicePath;
    std::string m_programFile, m_firstPage, m_helpFile;
    uint64_t m_startTick = 0;
    bool m_ended = false;  // EndPgm has run: log and parameters are not made again
    uint32_t m_idleFlags = 1;  // bit 0: the after-start-up notice is still to be posted
    TzAppWindows* m_windows = nullptr;  // the program's, not owned

    CTzTaskMgr* m_taskMgr = nullptr;  // the component manager's, not owned
    std::unique_ptr<CTzCList> m_cList;
    std::unique_ptr<CTzLog> m_log;
    std::unique_ptr<CTzD> m_pathTable;
    std::unique_ptr<CTzF> m_fileTable;
    std::unique_ptr<CTzL> m_linkTable;
    std::unique_ptr<TzLateLoad> m_linkLoad;  // while the link table loads after the start
    TzComponent<CTzParm> m_parm;
    TzComponent<CTzUser> m_user;
    TzComponent<CTzProj> m_proj;
    TzComponent<CTzPrgDlg> m_prgDlg;
    TzComponent<CTzNet> m_net;
    TzComponent<CTzStore> m_store;
};
