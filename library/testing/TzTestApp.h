// An application object for tests: options, log lines kept in memory, a
// profile in memory, folders set by the test. Services that need subsystems a
// test does not have answer empty, 0 or FALSE.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tz/kb/TzApp.h"
#include "tz/platform/SpreadCounter.h"

class CTzTestApp : public CTzApp {
public:
    struct Line {
        std::string text;
        int level;
    };

    CTzTestApp();

    // What the test inspects or sets.
    std::vector<Line> Lines() const;
    std::vector<std::string> Texts() const;
    bool Logged(const std::string& text) const;  // a line with exactly this text
    bool LoggedPrefix(const std::string& prefix) const;
    void ClearLines();
    uint32_t m_options = 0;
    uint32_t m_supOpt = 0;
    TzSpreadCounter m_isOptCount;  // counted from any thread
    TzSpreadCounter m_isSupCount;
    std::string m_baseDir;      // knowledge-base folder, drive form ("C:\KB1\")
    std::string m_programDir;
    std::string m_appFolder;
    CTzLog* m_log = nullptr;    // when a test wires a real log, lines also go to it
    CTzUser* m_user = nullptr;

    void CheckSpin(uint32_t) override {}
    void LogEvent(uint32_t classFunc, int event) override;
    int LogEventFailure(uint32_t classFunc, uint32_t stepEvent, int code) override;
    int IsStarted() override { return 1; }
    CTzTaskMgr* GetTaskMgr() override { return nullptr; }
    CTzTaskMgr* GetTMgr() override { return nullptr; }
    int RemoveThread(CTzTask*) override { return 0; }
    void GetTzBStatus(std::string& text) override { text.clear(); }
    int SetOpt(uint32_t clear, uint32_t set) override;
    bool IsOpt(uint32_t bits) override;
    int SetSupOpt(uint32_t clear, uint32_t set) override;
    bool IsSupOpt(uint32_t bits) override;
    int FlushTrace(int) override { return 0; }
    int CallDll(const std::string&, const std::string&, void*) override { return 0; }
    int CallDll2(const std::string&, const std::string&, void*, void*) override { return 0; }
    void AddThread(CTzTask*, bool) override {}
    uint32_t GetOpt() override { return m_options; }
    unsigned GetNodeListMax() override { return m_nodeListMax; }
    CTzPrgDlg* GetPrgDlg() override { return nullptr; }
    std::string GetSystemID() override { return {}; }
    std::string GetSysSubDir() override { return "\\Sys\\TzB\\"; }
    std::string GetLibraryDrive() override { return "C:"; }
    std::string GetSystemDrive() override { return "C:"; }
    std::string GetTzBaseID() override { return "KB1"; }
    std::string GetSystemDir() override { return m_baseDir; }
    std::string GetUserBaseDir() override { return m_baseDir; }
    unsigned IsMultiUser() override { return m_options & TZOPT_SYSTEM; }
    CTzCList* GetCList() override { return nullptr; }
    CObject* GetComponent(const std::string&) override { return nullptr; }
    CTzNet* GetNet() override { return nullptr; }
    CTzLog* GetLog() override { return m_log; }
    void* GetSysAdmin() override { return nullptr; }
    CTzParm* GetParm() override { return nullptr; }
    unsigned IsTestVersion() override { return m_options & TZOPT_TEST; }
    CTzUser* GetUser() override { return m_user; }
    CTzProj* GetProj() override { return nullptr; }
    CTzVoice* GetVoice() override { return nullptr; }
    int ShowTextInactive() override { return 0; }
    int CallBaseDll(const std::string& e) override { return CallDll("TzBDLL", e, nullptr); }
    int CallAdminDll(const std::string& e) override { return CallDll("TzBDLL02", e, nullptr); }
    int CallPhoneDll(const std::string& e) override { return CallDll("TzBDLL30", e, nullptr); }
    int CallSpeechDll(const std::string& e) override { return CallDll("TzBDLL31", e, nullptr); }
    int CallTestDll(const std::string& e) override { return CallDll("TzBDLL50", e, nullptr); }
    void SetTzBaseValid(int) override {}
    void RunBackup(int) override {}
    bool SaveTzBTables(int) override { return false; }
    void SetNodeListMax(unsigned length) override {
        if (length > m_nodeListMax) m_nodeListMax = length;
    }
    std::string GetDateText() override;
    std::string GetTimeText() override;
    void GetDateTimeText(std::string& text) override;
    std::string GetProgramDir() override { return m_programDir; }
    std::string GetAppFolder() override { return m_appFolder; }
    std::string GetTzBaseDir() override { return m_baseDir; }
    std::string GetPhnDir() override { return m_baseDir + "PHN\\"; }
    std::string GetDbdDir() override { return m_baseDir + "DBD\\"; }
    CTzL* GetLinkTable() override { return nullptr; }
    CTzF* GetFileTable() override { return nullptr; }
    CTzD* GetPathTable() override { return nullptr; }
    void GetMachineRegString(const std::string&, const std::string&, std::string& text) override { text.clear(); }
    void LogMsg(std::string text, int level) override;
    void LogTiming(std::string first, std::string second, int level) override;
    std::string GetRefFileName() override { return m_baseDir + "RefFile.flr"; }
    std::string GetRefTreeFileName() override { return m_baseDir + "RefFile.flk"; }
    std::string GetRefIndexFileName() override { return m_baseDir + "RefFile.fli"; }
    std::string GetFlrFileName(const std::string& n) override { return m_baseDir + n + ".flr"; }
    std::string GetRefFileNameOf(const std::string& n) override { return m_baseDir + n + ".Ref"; }
    std::string GetDBMFileName(const std::string& n) override { return GetDbdDir() + n + "\\" + n + ".DBD"; }
    void GetDefaultTopic(std::string& text) override { text = "KB1"; }
    void ShowTestNotice(int) override {}
    void OnAppCommand(unsigned, intptr_t) override {}
    void RunProcess(unsigned, CTzNetMsg*) override {}
    bool StartPgm() override { return true; }
    void WaitOnTasks() override {}
    bool EndPgm() override { return true; }
    void LoadStartFlags() override {}
    CTzStore* GetStore() override { return nullptr; }
    int GetProfileInt(const std::string& s, const std::string& k, int def) override { return GetRegistryInt(s, k, def); }
    bool WriteProfileInt(const std::string& s, const std::string& k, int v) override { return WriteRegistryInt(s, k, v); }
    std::string GetProfileString(const std::string& s, const std::string& k, const std::string& def) override {
        return GetRegistryString(s, k, def);
    }
    bool WriteProfileString(const std::string& s, const std::string& k, const std::string& v) override {
        return WriteRegistryString(s, k, v);
    }
    bool IsU3Device() override { return false; }
    void GetU3Prefix(std::string& text) override { text.clear(); }
    void GetU3Drive(std::string& text) override { text.clear(); }
    void GetU3DocumentPath(std::string& text) override { text.clear(); }
    bool GetParmValue(const std::string&, std::string&) override { return false; }
    int GetRegistryInt(const std::string& section, const std::string& key, int def) override;
    bool WriteRegistryInt(const std::string& section, const std::string& key, int value) override;
    std::string GetRegistryString(const std::string& section, const std::string& key, const std::string& def) override;
    bool WriteRegistryString(const std::string& section, const std::string& key, const std::string& value) override;
    bool TestSystemState(uint32_t) override { return false; }
    // Removes the value, so that readers get their default again.
    void DeleteProfileValue(const std::string& section, const std::string& key);

private:
    void Record(std::string text, int level);
    static std::string Key(const std::string& section, const std::string& key);
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
    std::map<std::string, std::string> m_profile;
    unsigned m_nodeListMax = 0;
};
