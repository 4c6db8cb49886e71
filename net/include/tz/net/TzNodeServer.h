// The node server: the server thread of kind "RSO" that publishes this
// knowledge base to other workstations. It listens on the base port + 1,
// gives every accepted connection a node task of its own (CTzNodeTask),
// hands each record read from a connection to that connection's task and
// sends the task's replies back on the connection. The task does the work;
// this thread only moves records, counts them, polls once a second and ends
// sessions.
//
// Replies: a task writes its replies on its connection itself (see Port in
// the .cpp), so this thread mostly reads and routes.
//
// Ownership: the server owns the listening socket, every accepted socket and
// every task object. Every record has one owner at a time, held in a
// TzNetMsgPtr: a record read from a connection is the routing's until
// PostToTask hands it to the session's task (which then owns it); a reply a
// task posts is the server's from the moment it is taken off the queue.
// Sending never takes a record: SendMsg, like the base's, leaves it to its
// owner, so a refusal sent on the way (the logon check) frees nothing.
// A reply names its session by the task number (wParam); a reply whose
// session has no connection any more is logged and deleted, never sent.
//
// A connection's records are handed to its task only as fast as the task
// runs them: before the logon one at a time, after it up to the input limit
// (TzSockLimits::maxInput), and one at a time again while the server's
// budget is tight and the connection holds more than its share; the rest
// wait unread in the connection, which stops reading at that limit, so one
// client never makes the server hold more than that (and one record) for
// it. A reply counts in the connection's budget while the task writes it.
//
// Sessions end by the client's CLOSE_REQ (the task answers CLOSE_RPL, nothing
// goes to the client), by a connection that the peer closes or breaks (as a
// CLOSE_REQ), by an administrator's CLOSE_SERVER_REQ, by a failed send, by
// SessionRequest, or with the server. A task is stopped with TASK_CMD_STOP
// posted ahead of its queue and its session cancelled (a token check it
// waits for gives up, and what it still has queued is freed unrun); the
// server does not wait for it but frees it once its thread has ended. Until
// then the session's task counts in the connection's budget account, and a
// session that proved no logon keeps its place at the cap
// (EndingUnproved), so a crowd that opens sessions and leaves holds no more
// tasks than the cap allows. Only the server's own end waits (bounded) for
// its tasks, so no task outlives the server it reports to.
//
// The server starts only while NetOpt has NETOPT_CHECK_USER or
// NETOPT_PUBLIC_ACCESS; otherwise it shows why and ends.
//
// Threads: every operation runs on the server thread. Tasks write on their
// own connections through its writer and otherwise only post to the server
// (through their ports), never touching its lists; the network manager's
// FindSessionUser and ToggleSessionUserOpt run on other threads under the
// server lock, and read only what the tasks published of their sessions.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "tz/net/TzNTask.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzNetSrv.h"
#include "tz/net/TzStopTimes.h"

class CTzNodeServer : public CTzNetSrv, public TzNodeSessions {
    TZ_DECLARE_DYNCREATE(CTzNodeServer)

public:
    // The status-bar panes 1 to 4 ("%2d" connections, "S = %2d" sessions,
    // "M = %4d" messages, " "), set only with TZOPT_RSO_USER_CHECK. The main
    // window installs the setter; without one nothing is shown.
    using StatusPaneSetter = std::function<void(int pane, const std::string& text)>;
    static void SetStatusPaneSetter(StatusPaneSetter setter);

    CTzNodeServer();
    ~CTzNodeServer() override;

    // The limits of a record after the logon at the node port, by its code.
    static tz::net::TzRecordLimits NodeRecordLimits();

    // ---- Overrides of the base's ordered operations.
    // Accepts a connection and starts its task; a task that cannot be
    // started closes the connection.
    void ProcessPendingAccept() override;
    // Reads one record and routes it (see the .cpp); true when it was passed on.
    bool ProcessPendingRead(CTzClientSocket* socket) override;
    // Gives every session task a copy (type word and text); true when at
    // least one task was reached. The text argument is not read.
    bool BroadcastMsg(const std::string& text, CTzNetMsg* msg) override;
    bool StartServer() override;
    // Marks the session closing. Without a record (the peer closed or broke
    // the connection) the task is handed a CLOSE_REQ, once, as if the client
    // had sent it.
    void CloseTzSession(CTzClientSocket* socket, CTzNetMsg* msg) override;
    // Posts the record to the connection's task, which then owns it; false
    // (the caller keeps it) without socket, task or a successful post.
    bool AddMessage(CTzClientSocket* socket, CTzNetMsg* msg) override;
    void OrderlyShutdown() override;
    void OnServerTimer() override;
    void Message(const std::string& text) override;
    // A new record (the caller owns it) or null when the socket is aborted
    // or no whole record waits. A connection at its end or failed reads as
    // a CLOSE_REQ and is aborted.
    CTzNetMsg* ReadMsg(CTzClientSocket* socket) override;
    // Sends the record (true); a record to a closing session is dropped
    // unsent (true). The caller keeps the record either way.
    bool SendMsg(CTzClientSocket* socket, CTzNetMsg* msg) override;
    int DeleteNetContents() override;
    // Cancels the first session of the user named by the text of a record
    // whose type word is exactly CLOSE_REQ; takes the record always.
    void SessionRequest(CTzNetMsg* msg) override;
    // Closes, unlists and deletes the connection and stops its task.
    void CloseSocket(CTzClientSocket* socket) override;
    // Unlists the connection, also from the connections by task number.
    void RemoveSocket(CTzClientSocket* socket) override;
    bool GetStatusReport(std::string& text) override;
    void StopServer() override;
    void LogNetMsg(const std::string& label, CTzNetMsg* msg) override;

    // ---- Appended operations.
    virtual std::list<CTzNodeTask*>& GetTaskList();
    virtual void AppendMsgLine(std::string& text, CTzNetMsg* msg, CTzNodeTask* task);
    virtual void UpdateStatusBar();
    // A reply posted by the task numbered `taskNo` (WM_TZ_NET_MESSAGE);
    // takes the record.
    virtual void ProcessMessage(int taskNo, CTzNetMsg* msg);
    virtual void StopThreads();
    // A session whose peer broke off has its requests run only when it
    // proved its user: nobody takes the answers, and a session that proved
    // nothing has no changes owed to it. One whose peer ended its stream
    // has them read and run also when a logon of it was accepted, or is
    // being checked for a user who proved a logon at its address before;
    // otherwise nothing it sent is read, and a check it waits for is given
    // up with the session.
    bool HandsOnAfterPeerLeft(const CTzClientSocket& socket, tz::net::CTzSocket::Leaving how) override;
    virtual void StopNTask(CTzNodeTask* task);

    // TzNodeSessions: the first session of that user name, from any thread.
    std::optional<TzSessionInfo> FindSessionUser(const std::string& userName) override;
    bool ToggleSessionUserOpt(const std::string& userName, uint32_t bits) override;

    // One record of the first logged-on session with data waiting.
    void CheckForInput();
    // How long a stop waits for its tasks' end, all of them together
    // (milliseconds).
    void SetTaskStopWait(unsigned ms) { m_taskStopWaitMs = ms; }
    unsigned TaskStopWait() const { return m_taskStopWaitMs; }
    // How long an orderly shutdown lets the open sessions end on their own
    // before it closes them and stops (milliseconds); set before it starts.
    void SetShutdownTime(unsigned ms) { m_shutdownMs = ms; }
    unsigned ShutdownTime() const { return m_shutdownMs; }

    std::list<CTzNodeTask*> m_TaskList;
    uint32_t m_nMessages = 0;
    uint32_t m_nSessions = 0;

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;

    // The kind of session every accepted connection gets; a
    // remote-administration session also reports to the console.
    tz::net::TzSessionKind m_sessionKind = tz::net::TzSessionKind::Node;

    // Routes one record read from the connection: a logon through the logon
    // check, a close request to the task with the session marked closing, a
    // command to HandleCmdRequest, anything else to the task. True when it
    // was passed on; the connection may be closed and deleted on return.
    bool RouteRecord(CTzClientSocket* socket, TzNetMsgPtr msg);

private:
    class Port;
    class StopTimer;
    // What a session's port tells the server about its connection
    // (WM_TZ_NET_CONNECTION, the task number in wParam).
    enum ConnectionNotice : int {
        kLogonAccepted = 1,  // a logon reply, accepted or not, is being written
        kLogonRefused,
        kLogonUnchecked,     // refused only because its token check did not run in time
        kResume,             // bytes wait for the peer, or the send failed
        kClose,              // the connection took no reply: close it
        kRoom                // the task has run what it held: read on
    };
    void OnConnectionNotice(int taskNo, ConnectionNotice notice);
    // A line about the session of that number that its peer caused: within
    // the limits of such lines until the session proved its user.
    void LogOfTask(int taskNo, const std::string& text, int level);
    static bool IsAcceptedLogon(const CTzNetMsg& reply);
    CTzClientSocket* SocketOfTask(int taskNo);
    CTzClientSocket* SocketOf(CTzNodeTask* task);
    // A request that only reads: its answer is all it does.
    static bool IsPlainRead(uint32_t code);
    // Counts a record dropped for want of a logon; past a logon's worth
    // ends the connection (true).
    bool DroppedTooMuch(CTzClientSocket& socket, const CTzNetMsg& msg);
    static CTzNodeTask* TaskOf(CTzClientSocket* socket);
    // The connection's session is closing: its peer left, or asked to close.
    static bool IsClosing(CTzClientSocket& socket);
    // Posts the stop to the task (off the list already) and frees it once
    // its thread ended within the wait; one that does not end is cut off
    // from this server and deletes itself when it ends.
    void PostStop(CTzNodeTask* task);
    // Waits for the task's end until `until` at most and frees it (at the
    // server's end).
    void Reap(CTzNodeTask* task, std::chrono::steady_clock::time_point until);
    // Frees the stopped tasks whose threads have ended, without waiting.
    void ReapEnded();
    // Unlists the port of a task that has ended (or is let go), with its
    // place at the cap; null when it has none.
    std::unique_ptr<Port> TakePort(CTzNodeTask* task);
    std::size_t EndingUnproved(TzStanding::Rank atLeast) const override;
    Port* PortOf(CTzClientSocket* socket);
    // Whether the next record of the connection may be handed to its task
    // now; when not, the task tells when it may (kRoom).
    bool MayHandOn(CTzClientSocket& socket);
    // Reads and routes what the connection has waiting, as far as it may.
    void ReadOn(CTzClientSocket* socket);
    // The task of the first listed connection whose session user has that
    // name (case ignored); under the server lock.
    CTzNodeTask* FindSessionTask(const std::string& userName);
    static std::string RecordLine(const CTzNetMsg* msg);
    bool Route(CTzClientSocket* socket);
    // Hands the record to the connection's task, which then owns it; false
    // (the record freed) without socket, task or a successful post.
    bool PostToTask(CTzClientSocket* socket, TzNetMsgPtr msg);
    // The task's answer to a logon: an accepted one ends the connection's
    // logon time; an accepted or refused one is counted for the refusal of
    // repeated failures, one whose token check did not run is not.
    void NoteLogonReply(CTzClientSocket& socket, ConnectionNotice answer);

    std::map<CTzNodeTask*, std::unique_ptr<Port>> m_ports;
    // The listed connection of each task number that has a task; kept with
    // the connection list, on the server thread.
    std::unordered_map<int, CTzClientSocket*> m_socketOfTask;
    // Tasks asked to stop whose threads may not have ended yet; freed when
    // they have (ReapEnded), with their ports.
    std::list<CTzNodeTask*> m_stopping;
    // The ports of m_stopping's tasks marked m_endingUnproved.
    std::size_t m_endingUnproved = 0;
    unsigned m_taskStopWaitMs = tz::net::kTaskStopWaitMs;
    // While an orderly shutdown runs: its end, when the sessions still open
    // are closed (on the server thread's socket loop).
    std::unique_ptr<StopTimer> m_shutdownTimer;
    unsigned m_shutdownMs = tz::net::kNodeShutdownMs;
    // Stops the server once an orderly shutdown has no connection left.
    void EndShutdownWhenDone();
};
