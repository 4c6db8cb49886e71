// The node task: the thread that serves one session of the node server, of
// the remote-administration server, or of the administered side's client.
// It owns the session's user and topic document, takes one request at a time
// (WM_TZ_NET_MESSAGE with the message in lParam), runs its handler and hands
// the answer on through its ports.
//
// Ownership of a message moves with it: ProcessMessage owns the request; a
// handler that hands it on (a port answered true) gives it away, otherwise
// ProcessMessage deletes it.
//
// Who may ask what:
//   - a node-server session ("RSO") serves nothing but LOGON_REQ and
//     CLOSE_REQ until a logon is accepted; CLOSE_SERVER_REQ ends the server
//     only for a checked system administrator and is a CLOSE_REQ otherwise;
//   - a remote-administration session ("RAO") serves CLOSE_REQ,
//     RAO_LOGON_REQ, RAO_SRV_LOGON_RPL and forwards the logon and the
//     replies of the administered side to the console only once a
//     RAO_LOGON_REQ was accepted (a refused one is answered, never
//     forwarded);
//   - the administered side's task serves RAO_SRV_LOGON_REQ and close (and
//     shows the server's RAO_LOGON_RPL) until it answered "Logon Accepted"
//     and the user consented; then also the console's stop and shutdown
//     commands, RUN_PROCESS, GET_ENVIRONMENT and the console's topic-file
//     requests, answered with the code plus 1 through the client. Its
//     document is a remote-administration document (kind 4), which may also
//     reach the system's own folder.
// RUN_PROCESS names only the seven operations of the operations library.
// A session admitted without a checked identity is read-only: its document
// never enters remote-update mode.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tz/core/TzNet.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzApp.h"

class CTzNetMsg;
class CTzSDoc;
class CTzUser;

// Request codes of the node-server protocol beyond those of the message.
inline constexpr uint32_t CLOSE_RPL = 0x002;
inline constexpr uint32_t CLOSE_SERVER_REQ = 0x003;
inline constexpr uint32_t CLOSE_SERVER_RPL = 0x004;
inline constexpr uint32_t RAO_LOGON_REQ = 0x012;
inline constexpr uint32_t RAO_LOGON_RPL = 0x013;
inline constexpr uint32_t RAO_SRV_LOGON_REQ = 0x014;
inline constexpr uint32_t RAO_SRV_LOGON_RPL = 0x015;
inline constexpr uint32_t RAO_SERVER_STOPPING = 0x016;
inline constexpr uint32_t RAO_CLIENT_STOP_REQ = 0x017;
inline constexpr uint32_t RAO_SHUTDOWN_REQ = 0x018;
inline constexpr uint32_t GET_LINK_LIST = 0x040;
inline constexpr uint32_t GET_GROUP_LIST = 0x041;
inline constexpr uint32_t GET_SUBJECT_LIST = 0x042;   // text: group filter; type bits 24-27: share levels
inline constexpr uint32_t GET_TOPIC_LIST = 0x043;     // type high word: directory id
inline constexpr uint32_t GET_NODE_FILE = 0x044;      // text: node name
inline constexpr uint32_t GET_NODE_LIST = 0x045;      // text: node name
inline constexpr uint32_t RUN_PROCESS = 0x080;
inline constexpr uint32_t RUN_PROCESS_RPL = 0x081;
inline constexpr uint32_t CREATE_FILE_FAILED = 0x082;
inline constexpr uint32_t GET_ENVIRONMENT = 0x102;
inline constexpr uint32_t GET_FILE_RPL = 0x101;      // a file read without update
inline constexpr uint32_t GET_FILE_UPD_RPL = 0x181;
inline constexpr uint32_t REPLACE_FILE_RPL = 0x281;
inline constexpr uint32_t REL_FILE_NODE_RPL = 0x401;

// Bits of the task's flag word, which the server thread reads and writes.
inline constexpr uint32_t TASKF_CLOSING = 0x1;     // answers are discarded by the server
inline constexpr uint32_t TASKF_LOGGED_ON = 0x10;  // a logon was answered; the server polls the session

// User option bit of a session user: its option words stay in memory.
inline constexpr uint32_t TZUSR_SESSION = 0x4;

// Document kinds of a session document.
inline constexpr int NTASK_DOC_TOPIC = 1;  // a knowledge-base topic
inline constexpr int NTASK_DOC_RAO = 4;    // a document of the administered side

namespace tz::net {

class TzLogonThrottle;

enum class TzSessionKind {
    Node,         // a node-server session ("RSO")
    RemoteAdmin,  // a remote-administration server session ("RAO")
    Administered  // the administered side's own task
};

// Where a node task's answers and shown lines go. The servers, the
// remote-administration client and the console implement it. Each Reply or
// Forward that answers true has taken the message.
class TzNTaskPorts {
public:
    virtual ~TzNTaskPorts() = default;
    // To the server thread that sends it on the session's connection.
    virtual bool ReplyToClient(CTzNetMsg* msg) = 0;
    // To the remote-administration client thread (administered side).
    virtual bool ReplyToRAOClient(CTzNetMsg* msg) = 0;
    // To the console document, with the session's number: an accepted
    // logon and the replies of a session whose logon was accepted.
    virtual bool ForwardReplyToConsole(CTzNetMsg* msg) = 0;
    // To the application thread with NET_RUN_PROCESS.
    virtual bool PostToApplication(CTzNetMsg* msg) = 0;
    virtual void DisplayOnRAOClient(const std::string& text) = 0;
    virtual void DisplayOnRAOServer(const std::string& text) = 0;
    // The user let a remote user in: the system-state bit 0x2, or the
    // consent question answered Yes.
    virtual bool HasUserConsent() = 0;
    // Ends the server the session belongs to.
    virtual void CloseServer() = 0;
    // The remote-administration client's runner (administered side): runs
    // the operation of that name of the operations library with the message,
    // which it may fill with its reply items; the operation's result, or a
    // negative value when it could not be run.
    virtual int RunOperation(const std::string& name, CTzNetMsg* msg) = 0;
    // The count of failed logons that the session's logons are judged by
    // when their checks are decided; none: they are not judged.
    virtual TzLogonThrottle* LogonThrottle() { return nullptr; }
    // A request taken off the task's queue has been run; its cost is the
    // TzRecordCost it had when it was taken.
    virtual void RequestDone(std::size_t /*cost*/) {}
    // A write to the session's connection was refused (its peer has gone):
    // a request that only reads has nobody to answer.
    virtual bool AnswersRefused() { return false; }
    // A line the session's peer at `source` can cause without proving
    // anything: within the server's limits of such lines; by default TzLog.
    virtual void LogFromPeer(const std::string& source, const std::string& text, int level);
};

// The operations a remote-administration console may name; only these are
// ever looked up in the operations library.
bool IsRemoteOperation(const std::string& name);

// A request text of file and node: the file runs up to the first blank.
void SplitFileNode(const std::string& text, std::string& file, std::string& node);

// Appends every line of the document's file to `list`.
void AppendFileLines(CTzSDoc& doc, std::vector<std::string>& list);

// Is the path (native), with its links and parent parts resolved, an
// existing entry strictly inside the folder? The folder is a real path (no
// links, parent parts or trailing slash), empty for none.
bool IsInsideRealFolder(const std::string& path, const std::string& folder);

// A request of a node session that only reads: its answer is all it does.
bool TzIsPlainRead(uint32_t code);

}  // namespace tz::net

class CTzNodeTask : public CTzTask, public CTzNTask {
    TZ_DECLARE_DYNCREATE(CTzNodeTask)

public:
    CTzNodeTask();
    ~CTzNodeTask() override;
    CTzNodeTask(const CTzNodeTask&) = delete;
    CTzNodeTask& operator=(const CTzNodeTask&) = delete;

    // Set before the thread runs.
    void Attach(tz::net::TzSessionKind kind, int taskNo, tz::net::TzNTaskPorts* ports);

    // Starts a task thread the way a server starts one for a connection:
    // created suspended at above-normal priority, automatic deletion off,
    // attached, named "TzN Task", registered with the task manager at the
    // server level when `registered` (the remote-administration client's own
    // task is not), then resumed. Null when the thread cannot be made. The
    // caller stops it (TASK_CMD_STOP), waits for its end and deletes it.
    static CTzNodeTask* Start(tz::net::TzSessionKind kind, int taskNo, tz::net::TzNTaskPorts* ports,
                              bool registered);

    // Makes the session user and document (InitInstance does it on the
    // task's thread); false when either cannot be made.
    bool MakeSession();

    // Runs one request; takes the message (null is logged and ignored).
    void ProcessMessage(CTzNetMsg* msg);

    // CTzNTask.
    CTzUser* GetUser() override { return m_pUser.get(); }
    int GetSessionNumber() override { return m_nTaskNo; }
    TzSessionInfo GetSessionInfo() override;
    void ClearSocket() override {}

    // From any thread: nobody waits for this session's answers any more (its
    // connection is closed or broken). A token check waiting for its turn
    // gives up, and the requests still queued are dropped unrun, but for a
    // close request, which still ends the session. A stop command
    // (TASK_CMD_STOP) to a cancelled session ends its thread next, whatever
    // it still has queued.
    void CancelSession() { m_cancel.Cancel(); }

    CTzSDoc* GetSDoc() const { return m_pSDoc.get(); }
    bool IsLogonAccepted() const { return m_logonAccepted; }
    // The last logon was refused only because its token check did not get
    // its turn in time (tz/TzUserToken.h): no token was found wrong. For the
    // ports, on the task's thread.
    bool IsLogonUnchecked() const { return m_logonUnchecked; }
    // The peer's address, which names the queue of the session's token
    // checks, and the end of its connection's logon time, within which they
    // wait for their turn (after an accepted logon, the checks' own wait);
    // set before the first record reaches the task.
    void SetPeerHost(const std::string& host) { m_peerHost = host; }
    void SetLogonEnd(std::optional<std::chrono::steady_clock::time_point> end) { m_logonEnd = end; }
    // Admitted with a checked identity (may modify when the rights allow).
    bool IsIdentityChecked() const { return m_identityChecked; }
    tz::net::TzSessionKind GetKind() const { return m_kind; }

    std::atomic<uint32_t> m_nTaskFlags{0};
    int m_nExitCode = 8;

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;

private:
    using Handler = bool (CTzNodeTask::*)(CTzNetMsg*);
    Handler ChooseHandler(uint32_t code);
    Handler ChooseNodeHandler(uint32_t code);
    Handler ChooseRAOHandler(uint32_t code);
    Handler ChooseAdministeredHandler(uint32_t code);

    // Logon and close.
    bool AcceptLogon(CTzNetMsg* msg);
    bool DecideLogon(CTzNetMsg* msg);
    bool AcceptClientLogOff(CTzNetMsg* msg);
    bool AcceptCloseServer(CTzNetMsg* msg);
    bool AcceptRAOLogon(CTzNetMsg* msg);
    bool AcceptRAOClose(CTzNetMsg* msg);
    bool AcceptRAOServerLogon(CTzNetMsg* msg);
    bool AcceptRAOServerLogonReply(CTzNetMsg* msg);
    bool ForwardReplyToConsole(CTzNetMsg* msg);
    bool GetIPAddress(CTzNetMsg* msg);

    // Lists of the knowledge base's tables (TzNTaskLists.cpp).
    bool GetLinkList(CTzNetMsg* msg);
    bool GetGroupList(CTzNetMsg* msg);
    bool GetSubjectList(CTzNetMsg* msg);
    bool GetTopicList(CTzNetMsg* msg);
    bool GetNodeFile(CTzNetMsg* msg);
    bool GetNodeList(CTzNetMsg* msg);
    // Whether the session's user may read the topics of the directory's
    // subject (remembered for one list), or of the named topic file.
    bool MayReadDirectory(uint16_t dirId);
    bool MayReadTopic(const std::string& fileName);

    // The administered side (TzNTaskAdmin.cpp).
    bool AcceptRAOLogonReply(CTzNetMsg* msg);
    bool AcceptRAOServerStop(CTzNetMsg* msg);
    bool AcceptClientStopRequest(CTzNetMsg* msg);
    bool AcceptShutdownRequest(CTzNetMsg* msg);
    bool RunProcess(CTzNetMsg* msg);
    bool GetEnvironment(CTzNetMsg* msg);
    // The system state lets a remote user in (system-state bit 0x2).
    static bool IsRemoteSupportAllowed();
    void StopRAOClient();
    bool ReplyToRAOClient(CTzNetMsg* msg);

    // Topic files of the administered side, answered with the code plus 1
    // through the remote-administration client (TzNTaskAdmin.cpp).
    bool GetFileForRAO(CTzNetMsg* msg);
    bool ReplaceFileForRAO(CTzNetMsg* msg);
    bool ReleaseFileForRAO(CTzNetMsg* msg);
    // Replaces the document's lines by list 1 and saves them: "OK", or "NG"
    // when the save failed.
    void ReplaceAndSave(CTzNetMsg* msg, const std::string& name);
    // A replace request for a served document: "NF" when it names another
    // file (`named` false), "NL" when the file is not locked, else
    // ReplaceAndSave.
    void ReplaceNamed(CTzNetMsg* msg, bool named, const std::string& name);

    // Topic files (TzNTaskFiles.cpp).
    bool GetFile(CTzNetMsg* msg);
    bool GetFileNodeList(CTzNetMsg* msg);
    bool CreateTopicFile(CTzNetMsg* msg);
    bool CreateDocument(CTzNetMsg* msg);
    bool ReplaceFile(CTzNetMsg* msg);
    bool ReleaseFile(CTzNetMsg* msg);
    void AnswerCreateFailed(CTzNetMsg* msg, const std::string& path);
    // Switches the document to a file a peer named; false when it cannot be
    // read or lies outside what the session may reach.
    bool SwitchFile(const std::string& file, const std::string& node);
    bool IsConfined(const std::string& path) const;
    // The folder (drive form) with its links and parent parts resolved,
    // once per session; empty when it cannot be resolved (not kept, so a
    // later call tries again).
    const std::string& RealFolder(const std::string& folder) const;

    // ProcessMessage's request itself: run (or dropped once the session is
    // cancelled), published, and its cost given back to the ports.
    void RunRequest(CTzNetMsg* msg);
    // Copies what other threads may read of the session (GetSessionInfo).
    void Publish();
    // A decided logon judged by the server's count of failed logons (when
    // the ports have one): a proved one may still be held back, a failed one
    // is counted. The verdict.
    bool JudgeLogon(bool accepted);
    // The user of a logon request, with its option words kept in memory.
    void SetUpSessionUser(const CTzNetMsg& msg, bool withId);
    // How the user's token check waits for its turn.
    TzCheckTurn TokenCheckTurn(const std::string& user);
    // Notes the answer to a logon (accepted, or refused with the token
    // checked or not).
    void NoteLogonOutcome(bool accepted);
    // The profile check of a logon; `checked` tells whether the identity
    // was proved by the token.
    bool CheckLogon(bool& checked);
    // The token of the session user matches the stored hash of the record
    // with the user's name and id.
    bool IsUserProved();
    // A node session whose last logon was accepted by public access, the
    // token not proving the name.
    bool IsUnprovedSession() const;
    // Until the session proved its user, the detail lines of its requests
    // go through the ports as lines the peer can cause.
    TzDetailLinesTo::Sink PeerLines() const;
    bool ReplyToClient(CTzNetMsg* msg);
    void DisplayOnRAOServer(const std::string& text);
    void DisplayOnRAOClient(const std::string& text);
    void StopTask();
    void LogSessionEnd();
    // A timing line of an operation, with support option bit 0x20.
    static void Timing(const char* mark, const char* operation);

    tz::net::TzSessionKind m_kind = tz::net::TzSessionKind::Node;
    int m_nTaskNo = 0;
    tz::net::TzNTaskPorts* m_ports = nullptr;
    int m_docKind = NTASK_DOC_TOPIC;
    mutable std::map<std::string, std::string> m_realFolders;
    std::map<uint16_t, bool> m_readableDirs;
    std::unique_ptr<CTzUser> m_pUser;
    std::unique_ptr<CTzSDoc> m_pSDoc;
    bool m_logonAccepted = false;
    bool m_logonUnchecked = false;
    bool m_identityChecked = false;
    std::string m_peerHost;
    std::optional<std::chrono::steady_clock::time_point> m_logonEnd;
    TzCheckCancel m_cancel;
    std::mutex m_infoMutex;
    TzSessionInfo m_info;  // under m_infoMutex
};
