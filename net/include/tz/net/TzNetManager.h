// The network manager: one object per process, created by the application
// under the class name "CTzNet" while the feature switch TZOPT_NET is set. It
// owns the NetOpt word and the "Network" profile keys, starts and stops the
// four network threads (discussion server, node server, remote-administration
// server and client), relays the main frame's heartbeat to them and to the
// task-list window, keeps the system name table "NetTable.dbf" and the list
// of discussion groups with a window open here, and answers the dial-up and
// network-provider queries.
//
// The four threads are made by run-time class name ("CTzChatServer",
// "CTzNodeServer", "CTzRAOServer", "CTzRAOClient"); a class that is not
// registered cannot start. Commands reach a thread only as posted thread
// messages (WM_TZ_SERVER_COMMAND). A thread is never suspended in the middle
// of its work, and its object is deleted only once its thread has ended: a
// stop posts SRV_CMD_STOP and waits a bounded time for the end; a thread that
// does not end in time is handed to CTzThread::DeleteWhenEnded.
//
// Threads: the operations run on the user-interface thread, except
// GetNetOpt, TestNetOpt, DialInternet, LookupRSOAddress, GetNextSystemAddress,
// GetSocketErrorText, GetComputerName and TzLock/TzUnLock, which server and
// task threads call too.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "tz/core/TzNet.h"
#include "tz/kb/TzDBFile.h"
#include "tz/net/TzLogonThrottle.h"
#include "tz/net/TzStopTimes.h"
#include "tz/platform/Mutex.h"
#include "tz/platform/Process.h"

class CTzApp;
class CTzSTM;

// What the node server offers the manager of its sessions, from any thread:
// a copy of what the first session of that user name (case ignored)
// published, and a toggle of bits of that session user's option word, which
// the session's own thread makes. The node server looks under its own lock,
// the one that guards its session list.
class TzNodeSessions {
public:
    virtual ~TzNodeSessions() = default;
    virtual std::optional<TzSessionInfo> FindSessionUser(const std::string& userName) = 0;
    virtual bool ToggleSessionUserOpt(const std::string& userName, uint32_t bits) = 0;
};

class CTzNetManager : public CTzNet {
public:
    // The four network threads.
    enum Thread { kChatServer, kRSOServer, kRAOServer, kRAOClient, kThreadCount };

    // Takes the current application object, reads NetOpt and the computer
    // name. Starts no thread.
    CTzNetManager();
    // Stops no thread (StopAllServers comes first).
    ~CTzNetManager() override = default;
    CTzNetManager(const CTzNetManager&) = delete;
    CTzNetManager& operator=(const CTzNetManager&) = delete;

    // The ordered operations (tz/core/TzNet.h).
    bool LookupRSOAddress(std::string& address, const std::string& systemName) override;
    void GetComputerName(std::string& name) override;
    bool OnNetTimer(unsigned timerId, intptr_t unused) override;
    CTzThread* GetRSOServer() override;
    void WriteNetDefaults(intptr_t unused1, intptr_t unused2) override;
    bool TestNetOpt(uint32_t bits) override;
    bool WhoAmI() override;
    bool HangUp() override;
    int Reserved() override { return 0; }
    bool SetNetOpt(uint32_t clear, uint32_t set) override;
    uint32_t GetNetOpt(bool reload) override;
    bool DialInternet() override;
    bool IsRSOServerRunning() override { return IsRunning(kRSOServer); }
    bool IsRAOServerRunning() override { return IsRunning(kRAOServer); }
    bool StopRSOServer() override;
    bool StopRAOServer() override { return ForcedStop(kRAOServer); }
    bool StartRSOServer() override { return StartThread(kRSOServer); }
    bool StartRAOServer() override { return StartThread(kRAOServer); }
    void ShowTaskList() override;
    bool AddUser(const std::string& group) override;
    bool RemoveUser(const std::string& group) override;
    bool IsUser(const std::string& group) override;
    bool IsChatServerRunning() override { return IsRunning(kChatServer); }
    int TzLock() override;
    void TzUnLock() override;
    bool CheckStatus(std::string& text) override;
    void OnUpdateHangUp(CTzCmdUpdate& ui) override;
    bool StopChatServer() override { return ForcedStop(kChatServer); }
    bool StartChatServer() override { return StartThread(kChatServer); }
    void StopRAOClient() override { ForcedStop(kRAOClient); }
    bool IsRAOClientRunning() override { return IsRunning(kRAOClient); }
    bool StartRAOClient() override { return StartThread(kRAOClient); }
    bool EnumerateNetResources() override;
    bool GetDriveUser() override;
    std::optional<TzSessionInfo> FindSessionUser(const std::string& userName) override;
    bool ToggleSessionUserOpt(const std::string& userName, uint32_t bits) override;
    bool GetDriveConnection() override;
    bool StopAllServers() override;
    bool StartServers() override;
    bool ReloadNetTable() override;
    void GetSocketErrorText(std::string& text, int wsaError) override;
    bool GetNextSystemAddress(std::string& address, int& offset) override;
    CTzThread* GetRAOClient() override;

    // The main frame's commands and their update rules.
    // "Chat Server": stops a running discussion server, else clears a dead
    // thread object and starts one.
    void ToggleChatServer();
    void OnUpdateChatServer(CTzCmdUpdate& ui);
    // "Publish TzB": the same for the node server.
    void ToggleRSOServer();
    void OnUpdateRSOServer(CTzCmdUpdate& ui);
    // The remote-administration server thread while it runs, else null.
    CTzThread* GetRAOServer();
    // "Clear Discussion" and the discussion server's test function: posted
    // to the discussion server when it runs; always logged.
    void ClearDiscussion();
    void RunTestFunction();
    // Loads the name table once; false (logged) while it is empty.
    bool LoadNetTable();

    // Dial-up and the network provider. The connection counts as up while
    // the configured server ("Network"/"NetChatSrvr", port "NetChatPort")
    // answers a connect; when it does not, DialInternet runs the dialler
    // program of "Network"/"NetDialerName" and waits for the server, and
    // HangUp ends that program. The network drives are the profile's
    // "Drives" mapping.
    // True when the dial-up services are complete (always, here), decided
    // once per process.
    bool LoadNetLibraries();
    // True while the dialler this manager started still runs; its command
    // is listed as the active entry, shown with TZOPT_SUPPORT.
    bool ListRasConnections();
    // The box of a failed network-provider call: error and the call's name;
    // false when the provider's own error could not be fetched.
    bool ReportNetError(int error, const std::string& callName);

    // The lock that the callers of DialInternet hold around the call, so
    // that one thread dials at a time.
    CTzMutex& DialMutex() { return m_hDialMutex; }

    // The lockout of failed logons that the servers of this manager share
    // (each takes it when it is made), by user and address as each counts
    // them, so that a user refused at one port is refused at the others.
    std::shared_ptr<tz::net::TzLogonThrottle> LogonThrottle() const { return m_logonThrottle; }

    // The thread member (null when absent): for the commands and the tests.
    CTzThread* GetThread(Thread which) const { return m_threads[which]; }
    // The task-list window the heartbeat refreshes, or null.
    CTzSTM* GetTaskListTask() const { return m_pTaskListTask; }
    // How long a stop waits for a thread to end before it hands the thread
    // its own deletion (milliseconds; longer than a server's own stop).
    void SetStopWait(unsigned ms) { m_stopWaitMs = ms; }
    unsigned StopWait() const { return m_stopWaitMs; }
    // How long the node server's orderly stop may take before it is forced
    // (milliseconds; longer than the server's own shutdown time and its
    // tasks' end, see TzStopTimes.h).
    void SetOrderlyStopWait(unsigned ms) { m_orderlyStopMs = ms; }
    unsigned OrderlyStopWait() const { return m_orderlyStopMs; }
    // The dial wait: how long one test of the connection may take and how
    // long a dial waits between two tests (milliseconds, 10 000 by default).
    void SetDialWait(unsigned ms) { m_dialWaitMs = ms; }

private:
    bool IsRunning(Thread which) const;
    bool StartThread(Thread which);
    bool ForcedStop(Thread which);
    // The forced stop in two steps, so that threads are asked together and
    // then waited for side by side. Ask: true when the running thread was
    // asked and waits for EndForcedStop; otherwise the stop is over, its
    // result in `result` (a thread that had ended is freed). End: waits
    // until the tick count `until` at most.
    bool AskForcedStop(Thread which, bool& result);
    void EndForcedStop(Thread which, uint64_t until);
    // The end of the node server's orderly stop, if one runs: once its
    // thread has ended (waiting up to waitMs for it) the stop is reported
    // and the object freed; past the orderly stop time it is forced. True
    // when the stop is over. Under m_rsoStopMutex.
    bool FinishRSOStop(unsigned waitMs);
    // StopRSOServer under m_rsoStopMutex.
    bool AskRSOStop();
    // The node server's thread object, read under m_threadsMutex (the
    // discussion thread stops it too).
    CTzThread* RSOServerObject();
    // After a stop: the object's thread has ended or will delete it; the
    // task manager forgets it and the member is cleared.
    void Release(Thread which, bool deleteNow);
    bool PostToThread(Thread which, unsigned command);
    void StartNetworkTimer();
    void Log(const std::string& text, int level);
    // SetNetOpt, and WriteNetDefaults with writeAlways: the stored word
    // changed (TzStoreNetOpt) and the copy replaced, under m_netOptMutex.
    bool ChangeNetOpt(uint32_t clear, uint32_t set, bool writeAlways);
    // Whether the configured server answers a connect within the dial wait.
    bool ServerAnswers();
    // The wait after a dial: six tests a dial wait apart, then the question;
    // Yes waits again.
    bool WaitForConnection(const char* question);
    // The folder drive S: maps to; empty when it is not mapped.
    static std::string NetDrive();

    CTzApp* m_pApp;
    std::string m_strComputerName;
    CTzThread* m_threads[kThreadCount] = {};
    // Held while a thread object is set or let go, and while another thread
    // (the discussion server) looks into the node server's sessions, so that
    // the object is not deleted under that look.
    std::mutex m_threadsMutex;
    CTzSTM* m_pTaskListTask = nullptr;  // the task manager's, never owned
    int m_nTaskListTicks = 0;
    std::list<std::string> m_lstUsers;
    CTzMutex m_hLock;
    CTzMutex m_hDialMutex;  // taken by the callers of DialInternet
    // A copy of the stored NetOpt word for the readers; SetNetOpt and a
    // reload replace it under m_netOptMutex.
    std::atomic<uint32_t> m_nNetOpt{0};
    std::mutex m_netOptMutex;
    bool m_bLibrariesPending = true;
    bool m_bDialSupported = false;
    std::atomic<bool> m_bDialled{false};
    unsigned m_stopWaitMs = tz::net::kStopWaitMs;
    // The node server's orderly stop: when it was asked (tick count, 0 while
    // none runs); the discussion thread asks it too, so its steps hold the
    // lock, which the discussion thread never waits for.
    std::mutex m_rsoStopMutex;
    uint64_t m_rsoStopSince = 0;
    unsigned m_orderlyStopMs = tz::net::kOrderlyStopMs;
    std::atomic<unsigned> m_dialWaitMs{10000};
    // The dialler program started by DialInternet, with its command line;
    // HangUp (user-interface thread) and a dial (any thread) meet here.
    std::mutex m_dialerMutex;
    TzChildProcess m_dialer;
    std::string m_strDialer;
    const std::shared_ptr<tz::net::TzLogonThrottle> m_logonThrottle = std::make_shared<tz::net::TzLogonThrottle>();
    // The name table, read lazily by node tasks too: guarded by its own lock.
    std::mutex m_tableMutex;
    CTzDBFile m_NetTable;
};

// Dials the internet through `net`, holding the dial lock while it does when
// `net` is the network manager. False when the dial failed.
bool TzDialInternet(CTzNet& net);
