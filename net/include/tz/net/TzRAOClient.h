// The remote-administration client: the thread of the administered
// workstation in a session. It connects over TLS (the server's pinned
// certificate checked) to "Network"/"NetChatSrvr" at "Network"/"NetRAOPort"
// (906 by default), logs on with RAO_LOGON_REQ, starts a session task of its
// own (not registered with the task manager) that executes the console's
// requests, hands every record it reads to that task and sends every reply
// it is given (WM_TZ_NET_MESSAGE, owned message in lParam) to the server.
//
// Logon items: "text1", the user's token, the user name, the user's id; the
// server checks them with NETOPT_CHECK_USER. They travel inside TLS only.
//
// Life: starting (connect, logon sent) -> connected with its task ->
// connection dropped by a received CLOSE_REQ or a failed read (the thread
// stays, without connection) -> stopped (SRV_CMD_STOP: task stopped with a
// bounded wait, one leave notice when still connected, exit code 0, or -8
// without connection). A connection that fails ends the thread; the session
// log is told (TzRAOSessionLog::ConnectFailed).
//
// Boxes: only through TzMessageBox, never a window of this thread; none when
// remote support is allowed (system-state bit 0x2), which also offers no
// retry.
//
// Threads: everything runs on the client thread except RunOperation, which
// the session task calls on its own thread.
#pragma once

#include <memory>
#include <string>

#include "tz/core/TzDLM.h"
#include "tz/net/TzSockets.h"
#include "tz/platform/Thread.h"

class CTzApp;
class CTzNetMsg;
class CTzNodeTask;

namespace tz::net {

// The session log of the administered side, as the client and its task
// reach it. Calls come from their threads; an implementation hands the work
// to its own thread and never waits for it.
class TzRAOSessionLog {
public:
    virtual ~TzRAOSessionLog() = default;
    virtual void DisplayMessage(const std::string& text) = 0;
    // The connection could not be made; the reason as it was logged.
    virtual void ConnectFailed(const std::string& reason) = 0;
};

// Installs the session log (null: none); the previous one is no longer
// called once this returns. While one is installed the user has consented to
// the session.
void TzSetRAOSessionLog(TzRAOSessionLog* log);
void TzRAOSessionLogDisplay(const std::string& text);

// The thread exit code of a client that had no connection.
inline constexpr int kRAONoConnection = -8;

}  // namespace tz::net

class CTzRAOClient : public CTzThread, public tz::net::TzROSockOwner {
    TZ_DECLARE_DYNCREATE(CTzRAOClient)

public:
    CTzRAOClient();
    // A connection still open is a logic error (logged) and is closed; the
    // operations library is freed.
    ~CTzRAOClient() override;

    // Reads every record that has arrived (TzROSockOwner).
    void ProcessPendingRead() override;
    // Reads again from the thread's loop: the failure is found there and
    // the connection dropped.
    void ConnectionFailed() override;
    // Stops the task, sends the leave notice when connected and closes the
    // connection; true.
    bool CloseROSocket();
    // Stops the session task: TASK_CMD_STOP and a bounded wait for its end.
    void StopThreads();
    // Appends "SES124 Listen IP address = %s" and a line break when connected.
    bool ShowStatus(std::string& text);
    // Dials when NetOpt asks for it, connects and logs on.
    bool StartClient();
    // Sends and deletes a reply (the wParam is not looked at).
    void ProcessMessage(TzWParam wParam, CTzNetMsg* msg);
    // Ends the thread: exit code 0, or -8 without a connection.
    void StopClient();
    // The server commands: SRV_CMD_STOP stops, SRV_CMD_CHECK_STATUS shows a
    // status window; others are ignored.
    void CheckStatus(TzWParam command, TzLParam arg);

    // Runs the export `name` of the operations library with the message and
    // returns its result; 0 after "SDE120 Unable to load TzBDLL05.DLL" (the
    // load is tried again next time) or "SDE120 Unable to locate <name>".
    // The library is loaded once and kept until the object is deleted.
    int RunOperation(const std::string& name, CTzNetMsg* msg);

    bool IsConnected() const { return m_pSocket != nullptr; }
    CTzNodeTask* GetTask() const { return m_pTask; }
    // How long a stop waits for the session task (milliseconds).
    void SetTaskStopWait(unsigned ms) { m_taskStopWaitMs = ms; }
    // The codes the connection to the server takes.
    static tz::net::TzRecordLimits AdministeredRecordLimits();

    std::string m_strUserName;
    std::string m_strMode = "ROC";
    std::string m_strName = "RO Client";

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;

private:
    class Port;
    bool ConnectSocket(const std::string& server, int port);
    void BuildLogonRequest(CTzNetMsg& msg);
    void StartTask();
    void NotifySessionLog(const std::string& reason);
    void ReceiveMsg();
    void SendNMsg(CTzNetMsg& msg);
    void DropConnection();
    void Log(const std::string& text, int level);
    static bool BoxesAllowed();

    CTzApp* m_pApp;
    CTzNodeTask* m_pTask = nullptr;
    std::unique_ptr<Port> m_pPort;
    std::unique_ptr<tz::net::CTzROSocket> m_pSocket;
    bool m_bCanSend = false;  // cleared for good by a failed send
    CTzDLMList m_operations;  // the operations library, loaded on first use
    int m_nExitCode = 0;
    unsigned m_taskStopWaitMs = 10000;
};
