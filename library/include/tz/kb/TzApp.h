// The application object's services: the one ordered set of virtual
// operations through which the library, the program and every plug-in log,
// test options, reach components, tables and the plug-in loader, read the
// profile and ask for folders, dates and times.
//
// The order of the operations below is an interface between the program and
// its plug-ins: never insert, remove or move one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tz/platform/WinApp.h"

class CTzCList;
class CTzD;
class CTzF;
class CTzL;
class CTzLog;
class CTzMFrame;
class CTzNet;
class CTzNetMsg;
class CTzParm;
class CTzPrgDlg;
class CTzProj;
class CTzStore;
class CTzTask;
class CTzTaskMgr;
class CTzUser;
class CTzVoice;

#include "tz/kb/TzOptions.h"

// Box results and styles of the message-box stand-in are in
// tz/platform/MessageBox.h.

class CTzApp : public CWinApp {
public:
    // The application object constructed last is known to TzGetApp while it
    // lives, which then finds it without a cast.
    CTzApp();
    ~CTzApp() override;

    /* 1 */ virtual void CheckSpin(uint32_t bits) = 0;
    /* 2 */ virtual void LogEvent(uint32_t classFunc, int event) = 0;
    /* 3 */ virtual int LogEventFailure(uint32_t classFunc, uint32_t stepEvent, int code) = 0;
    /* 4 */ virtual int IsStarted() = 0;
    /* 5 */ virtual CTzTaskMgr* GetTaskMgr() = 0;
    /* 6 */ virtual CTzTaskMgr* GetTMgr() = 0;
    /* 7 */ virtual int RemoveThread(CTzTask* task) = 0;
    /* 8 */ virtual void GetTzBStatus(std::string& text) = 0;
    /* 9 */ virtual int SetOpt(uint32_t clear, uint32_t set) = 0;
    /* 10 */ virtual bool IsOpt(uint32_t bits) = 0;
    /* 11 */ virtual int SetSupOpt(uint32_t clear, uint32_t set) = 0;
    /* 12 */ virtual bool IsSupOpt(uint32_t bits) = 0;
    /* 13 */ virtual int FlushTrace(int unused) = 0;
    /* 14 */ virtual int CallDll(const std::string& plugin, const std::string& exportName, void* arg) = 0;
    /* 15 */ virtual int CallDll2(const std::string& plugin, const std::string& exportName, void* arg1, void* arg2) = 0;
    /* 16 */ virtual void AddThread(CTzTask* task, bool ordinary) = 0;
    /* 17 */ virtual uint32_t GetOpt() = 0;
    /* 18 */ virtual unsigned GetNodeListMax() = 0;
    /* 19 */ virtual CTzPrgDlg* GetPrgDlg() = 0;
    /* 20 */ virtual std::string GetSystemID() = 0;
    /* 21 */ virtual std::string GetSysSubDir() = 0;
    /* 22 */ virtual std::string GetLibraryDrive() = 0;
    /* 23 */ virtual std::string GetSystemDrive() = 0;
    /* 24 */ virtual std::string GetTzBaseID() = 0;
    /* 25 */ virtual std::string GetSystemDir() = 0;
    /* 26 */ virtual std::string GetUserBaseDir() = 0;
    /* 27 */ virtual unsigned IsMultiUser() = 0;
    /* 28 */ virtual CTzCList* GetCList() = 0;
    /* 29 */ virtual CObject* GetComponent(const std::string& name) = 0;
    /* 30 */ virtual CTzNet* GetNet() = 0;
    /* 31 */ virtual CTzLog* GetLog() = 0;
    /* 32 */ virtual void* GetSysAdmin() = 0;
    /* 33 */ virtual CTzParm* GetParm() = 0;
    /* 34 */ virtual unsigned IsTestVersion() = 0;
    /* 35 */ virtual CTzUser* GetUser() = 0;
    /* 36 */ virtual CTzProj* GetProj() = 0;
    /* 37 */ virtual CTzVoice* GetVoice() = 0;
    /* 38 */ virtual int ShowTextInactive() = 0;
    /* 39 */ virtual int CallBaseDll(const std::string& exportName) = 0;
    /* 40 */ virtual int CallAdminDll(const std::string& exportName) = 0;
    /* 41 */ virtual int CallPhoneDll(const std::string& exportName) = 0;
    /* 42 */ virtual int CallSpeechDll(const std::string& exportName) = 0;
    /* 43 */ virtual int CallTestDll(const std::string& exportName) = 0;
    /* 44 */ virtual void SetTzBaseValid(int valid) = 0;
    /* 45 */ virtual void RunBackup(int mode) = 0;
    /* 46 */ virtual bool SaveTzBTables(int noQuestion) = 0;
    /* 47 */ virtual void SetNodeListMax(unsigned length) = 0;
    /* 48 */ virtual std::string GetDateText() = 0;
    /* 49 */ virtual std::string GetTimeText() = 0;
    /* 50 */ virtual void GetDateTimeText(std::string& text) = 0;
    /* 51 */ virtual std::string GetProgramDir() = 0;
    /* 52 */ virtual std::string GetAppFolder() = 0;
    /* 53 */ virtual std::string GetTzBaseDir() = 0;
    /* 54 */ virtual std::string GetPhnDir() = 0;
    /* 55 */ virtual std::string GetDbdDir() = 0;
    /* 56 */ virtual CTzL* GetLinkTable() = 0;
    /* 57 */ virtual CTzF* GetFileTable() = 0;
    /* 58 */ virtual CTzD* GetPathTable() = 0;
    /* 59 */ virtual void GetMachineRegString(const std::string& keyPath, const std::string& valueName,
                                             std::string& text) = 0;
    /* 60 */ virtual void LogMsg(std::string text, int level) = 0;
    /* 61 */ virtual void LogTiming(std::string first, std::string second, int level) = 0;
    /* 62 */ virtual std::string GetRefFileName() = 0;
    /* 63 */ virtual std::string GetRefTreeFileName() = 0;
    /* 64 */ virtual std::string GetRefIndexFileName() = 0;
    /* 65 */ virtual std::string GetFlrFileName(const std::string& name) = 0;
    /* 66 */ virtual std::string GetRefFileNameOf(const std::string& name) = 0;
    /* 67 */ virtual std::string GetDBMFileName(const std::string& name) = 0;
    /* 68 */ virtual void GetDefaultTopic(std::string& text) = 0;
    /* 69 */ virtual void ShowTestNotice(int location) = 0;
    /* 70 */ virtual void OnAppCommand(unsigned command, intptr_t arg) = 0;
    /* 71 */ virtual void RunProcess(unsigned command, CTzNetMsg* msg) = 0;
    /* 72 */ virtual bool StartPgm() = 0;
    /* 73 */ virtual void WaitOnTasks() = 0;
    /* 74 */ virtual bool EndPgm() = 0;
    /* 75 */ virtual void LoadStartFlags() = 0;
    /* 76 */ virtual CTzStore* GetStore() = 0;
    /* 77 */ virtual int GetProfileInt(const std::string& section, const std::string& key, int def) = 0;
    /* 78 */ virtual bool WriteProfileInt(const std::string& section, const std::string& key, int value) = 0;
    /* 79 */ virtual std::string GetProfileString(const std::string& section, const std::string& key,
                                                  const std::string& def) = 0;
    /* 80 */ virtual bool WriteProfileString(const std::string& section, const std::string& key,
                                             const std::string& value) = 0;
    /* 81 */ virtual bool IsU3Device() = 0;
    /* 82 */ virtual void GetU3Prefix(std::string& text) = 0;
    /* 83 */ virtual void GetU3Drive(std::string& text) = 0;
    /* 84 */ virtual void GetU3DocumentPath(std::string& text) = 0;
    /* 85 */ virtual bool GetParmValue(const std::string& name, std::string& text) = 0;
    /* 86 */ virtual int GetRegistryInt(const std::string& section, const std::string& key, int def) = 0;
    /* 87 */ virtual bool WriteRegistryInt(const std::string& section, const std::string& key, int value) = 0;
    /* 88 */ virtual std::string GetRegistryString(const std::string& section, const std::string& key,
                                                   const std::string& def) = 0;
    /* 89 */ virtual bool WriteRegistryString(const std::string& section, const std::string& key,
                                              const std::string& value) = 0;
    /* 90 */ virtual bool TestSystemState(uint32_t bits) = 0;
    // Added after the fixed operations above, in this order.
    // The first-page topic's path of this run (drive form); empty without one.
    /* 91 */ virtual std::string GetFirstPagePath() { return {}; }
    // Posts WM_TZ_APP_COMMAND with the command and argument to the
    // application thread (applied at its next message); false when there is
    // no such thread.
    /* 92 */ virtual bool PostAppCommand(unsigned command, intptr_t arg) { (void)command; (void)arg; return false; }
    // Asked before a log line's text is built: true when a line at this
    // level would go nowhere, so the caller builds and passes nothing. A
    // line so dropped is still counted as LogMsg would count it. By default
    // every line goes to LogMsg.
    /* 93 */ virtual bool DropsLogLine(int level) { (void)level; return false; }

    // The main frame, set by the window layer once it has loaded the frame
    // (and cleared before it goes); null without a window. Not one of the
    // ordered operations above.
    void SetMainFrame(CTzMFrame* frame) { m_pMainFrame = frame; }
    CTzMFrame* GetMainFrame() const { return m_pMainFrame; }

private:
    CTzMFrame* m_pMainFrame = nullptr;  // the window layer's, not owned
};

// The current application object as a CTzApp; null when there is none (or it
// is not one), in which case library code logs nothing and tests no option.
CTzApp* TzGetApp();

// Shortcuts used throughout the library: they do nothing (or answer false)
// when there is no application object.
void TzLog(const std::string& text, int level);
// Whether a log line at this level is to be built and passed to TzLog (see
// CTzApp::DropsLogLine; a dropped line is counted by this call).
bool TzLogs(int level);
bool TzIsOpt(uint32_t bits);

// While one of these lives on a thread, the lines at the detail levels
// (kFirst to kLast: the traces above the level of refusals, 10) that the
// thread writes through TzLog are handed to its sink instead: a server
// passes the lines that a peer's records cause to its limit of such lines.
// The lines the sink writes itself, and the lower levels (each bounded on
// its own), are written as ever. Scopes nest: the innermost holds.
class TzDetailLinesTo {
public:
    static constexpr int kFirst = 11;
    static constexpr int kLast = 99;
    using Sink = std::function<void(const std::string& text, int level)>;
    // An empty sink leaves the lines as they are. Lines from level `first`
    // on go to the sink (a scope around a peer's logon check takes the
    // default level's lines too).
    explicit TzDetailLinesTo(Sink sink, int first = kFirst);
    ~TzDetailLinesTo();
    TzDetailLinesTo(const TzDetailLinesTo&) = delete;
    TzDetailLinesTo& operator=(const TzDetailLinesTo&) = delete;
    // True when the line was handed to this thread's sink.
    static bool Route(const std::string& text, int level);

private:
    Sink m_sink;
    int m_first;
    TzDetailLinesTo* m_outer;
};
bool TzIsSupOpt(uint32_t bits);
