// The server thread on which every server of the network services runs: a
// task thread that owns the listening socket of its port, the accepted
// connections, one reusable incoming record and the network user list of
// the logon check. It reads and sends records through the socket classes
// (TzSockets.h), hands what arrives to the operations that the derived
// servers fill in, answers the server commands that other threads post to
// it (WM_TZ_SERVER_COMMAND) and builds status texts, which it shows in
// status windows (CTzSTM).
//
// The discussion server, the node server and the remote-administration
// server derive from it. The order of the virtual operations below is
// shared with all of them: never insert, remove or move one; derived
// servers append theirs after the last.
//
// Threads: the object lives on its own thread; socket notifications and
// server commands arrive there. Other threads only post to it, read the
// server name, and take the lock. m_SocketList's membership is guarded by
// TzLock/TzUnLock. The network user list "NUList.dbf" is shared by every
// server of the process: it is changed under a process-wide lock, on a copy
// read again whenever the file is not as this server last saw it; a new user
// is appended as one whole line while the list holds fewer than
// kMaxUserListRecords lines, and a known user at a new address has the
// record overwritten in place when its length stays, else the whole file is
// replaced atomically, at most once per kUserListRewriteInterval. A user is
// recorded when a logon is accepted (LoggedOn), never for a logon that is
// refused. The logon summaries of a server, accepted and refused, share one
// status window; the refused logons are also logged (with name and address
// at the default level, a flood from one address as one line per interval).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "tz/core/TzStanding.h"
#include "tz/core/TzTask.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzLogLimiter.h"
#include "tz/net/TzLogonThrottle.h"
#include "tz/net/TzNTask.h"  // the request codes of the node protocol
#include "tz/net/TzServerBudget.h"
#include "tz/net/TzSockets.h"
#include "tz/platform/Mutex.h"

class CTzApp;
class CTzNet;

// The one owner of a record that a server holds while it handles it.
using TzNetMsgPtr = std::unique_ptr<CTzNetMsg>;
// The payload deleter of a record posted to a thread (WM_TZ_NET_MESSAGE):
// the thread's handler owns the record, and one still queued when the
// thread ends is deleted with it.
void TzDropNetMsg(TzLParam record);

// Request codes the server base tells apart beyond those of the record
// (and RAO_LOGON_REQ of the node protocol).
inline constexpr uint32_t CMD_REQ = 32;

// Server flags.
inline constexpr int SRVF_SHUTTING_DOWN = 0x1;  // an orderly shut-down is under way

// The status window mode of the server status text.
inline constexpr int TZ_STM_SERVER_STATUS = 2;

// The name and port of a server kind (a NETOPT_*_SERVER bit): discussion
// "GDF" at the base port, node server "RSO" +1, remote administration "RAO"
// +2, "MNT" +3; any other bit counts as the discussion kind.
struct TzServerKind {
    const char* name;
    int port;
};
TzServerKind TzServerKindOf(uint32_t kindBit, int basePort);
// The address a server listens on: every address ("0.0.0.0") when the
// configured address is empty or names this computer (case ignored),
// otherwise the configured one.
std::string TzListenAddress(const std::string& netAddr, const std::string& computerName);

// What a server kind's name ("GDF", "RSO", "RAO", "MNT") stands for, as the
// user reads it: "Discussion server", "Node server", ...
std::string TzServerTitle(const std::string& kindName);
// The line a server logs for every user when it listens: its title, the
// address (with "all interfaces" for 0.0.0.0) and the port.
std::string TzListeningLine(const std::string& kindName, const std::string& address, int port);

// Told, on the server's thread, when a server starts listening (its kind
// name, address and port) and when it stops (port 0). One receiver for the
// process, such as the main window's status bar; none: nobody is told.
using TzListenNotice = std::function<void(const std::string& kindName, const std::string& address, int port)>;
void TzSetListenNotice(TzListenNotice notice);

// How many connections a server keeps open at most, unless the setting
// "Network"/"MaxConnections" names another number (from 1).
inline constexpr int kTzDefaultMaxConnections = 100;
// Of those, the connections from one peer address that have not logged on
// yet take at most this part (at least one): one peer cannot keep the others
// out. A connection that logged on no longer counts.
inline constexpr int kTzPeerShareDivisor = 4;
// And the connections from one address, logged on or not, take at most the
// number "Network"/"MaxConnectionsPerAddress" names (from 1), by default
// this part of the cap (rounded up), so that the others keep room.
inline constexpr int kTzPerAddressDivisor = 2;
int TzDefaultMaxPerAddress(int maxConnections);
// The connections of all addresses that have not logged on yet take at most
// this part of the cap: when the cap is reached and they hold that much, one
// of them may be closed for a new connection, so that room stays for the
// clients that log on: the oldest of the network block that holds the most
// of them (see CTzNetSrv::AdmitConnection).
inline constexpr int kTzWaitingDivisor = 2;
// This part of the cap is held for addresses from which a user proved a
// logon: a newcomer from any other address finds the cap reached that much
// earlier. At the cap an unproved connection of lower standing than the
// newcomer's makes room for it, whatever its state; a logged-on connection
// that proved nothing and of the newcomer's standing makes room once it has
// sent nothing for kTzIdleAtCap (see CTzNetSrv::AdmitConnection).
inline constexpr int kTzProvedReserveDivisor = 8;
inline constexpr std::chrono::seconds kTzIdleAtCap{10};
// At the discussion server, the connections that have proved no logon from
// an address that proved none take at most this part of the cap from one
// address, and this part from one network block; past it the one of the
// block idle longest (kTzIdleAtCap) makes room, or the newcomer is refused.
inline constexpr int kTzUnprovedAddressDivisor = 8;
inline constexpr int kTzUnprovedBlockDivisor = 4;
// The sessions that proved a logon of one user (an account) take at most
// this part of the cap (at least one): past it the account's own session
// idle longest makes room for its new one, so that a runaway or stolen
// account never holds the server; the others' sessions are kept.
inline constexpr int kTzAccountShareDivisor = 4;

// The longest user, group, organisation or computer name a logon may carry.
inline constexpr std::size_t kMaxLogonName = 60;
// A name that the user list and the log lines can hold: at most
// kMaxLogonName characters, no control character and no "<>".
bool TzIsSafeLogonName(const std::string& name);
// A user name as the log lines, the logon summary and the status listing
// show a session admitted by public access, whose token did not prove the
// name: the name and the mark " (public access, not proved)".
std::string TzUnprovedUserName(const std::string& name);

class CTzNetSrv : public CTzTask, public tz::net::TzServerSockOwner {
    TZ_DECLARE_DYNCREATE(CTzNetSrv)

public:
    using CTzClientSocket = tz::net::CTzClientSocket;
    using CTzListeningSocket = tz::net::CTzListeningSocket;

    // Loads (or creates) the user list; no port is opened yet.
    CTzNetSrv();
    // A listening socket left at this point is a logic error (logged);
    // whatever sockets are left are freed.
    ~CTzNetSrv() override;

    // ---- The ordered operations.
    /* 1 */ virtual void ToggleServer();
    // Accepts one waiting connection and lists it.
    /* 2 */ void ProcessPendingAccept() override;
    // Reads one record of the connection and dispatches it; false on every
    // path that closes or may close the connection.
    /* 3 */ bool ProcessPendingRead(CTzClientSocket* socket) override;
    /* 4 */ virtual void SetServerFlags(int clear, int set);
    /* 5 */ virtual bool TestServerFlags(int bits);
    /* 6 */ virtual std::string GetServerName();
    /* 7 */ virtual bool BroadcastMsg(const std::string& text, CTzNetMsg* msg);
    // Opens the derived server's port; the base has none (false).
    /* 8 */ virtual bool StartServer();
    // Opens the listening socket of a server kind (a NETOPT_*_SERVER bit)
    // on the configured address and port; false with the reason logged and,
    // for a refused kind or a failed socket, shown in a status window.
    /* 9 */ virtual bool OpenNetPort(uint32_t kind);
    /* 10 */ void CloseTzSession(CTzClientSocket* socket, CTzNetMsg* msg) override;
    /* 11 */ bool IsChatServer() override;
    /* 12 */ bool AddMessage(CTzClientSocket* socket, CTzNetMsg* msg) override;
    /* 13 */ virtual void OrderlyShutdown();
    // Takes the connection off the list without deleting it.
    /* 14 */ virtual void RemoveSocket(CTzClientSocket* socket);
    /* 15 */ virtual void RunTestFunction();
    /* 16 */ virtual void OnServerTimer();
    // Closes and deletes every connection (on the server thread).
    /* 17 */ virtual void CloseAllSockets();
    // Appends the network status lines; true.
    /* 18 */ virtual bool GetNetStatus(std::string& text);
    /* 19 */ virtual void Message(const std::string& text);
    // The next record of the connection in the server's one incoming record
    // (overwritten by the next read), or null without a socket. A failed
    // connection gives an empty CLOSE_REQ and is aborted.
    /* 20 */ virtual CTzNetMsg* ReadMsg(CTzClientSocket* socket);
    // False when nothing could be sent; the caller keeps the record.
    /* 21 */ virtual bool SendMsg(CTzClientSocket* socket, CTzNetMsg* msg);
    /* 22 */ virtual int DeleteNetContents();
    /* 23 */ virtual bool TzUnLock();
    /* 24 */ virtual int TzLock();  // 0 when taken
    /* 25 */ virtual void SessionRequest(CTzNetMsg* msg);
    // Shows the text in a status window of its own thread; the title (when
    // not empty) becomes its caption. False when it could not be started.
    /* 26 */ virtual bool ShowMessage(const std::string& text, const std::string& title);
    /* 27 */ virtual int HandleCmdRequest(CTzClientSocket* socket, CTzNetMsg* msg);
    /* 28 */ virtual void ClearDiscussion();
    /* 29 */ virtual CTzNetMsg* AssembleMsg(CTzClientSocket* socket, CTzNetMsg* msg);
    // Closes, unlists and deletes one connection.
    /* 30 */ virtual void CloseSocket(CTzClientSocket* socket);
    /* 31 */ virtual bool GetStatusReport(std::string& text);
    // The logon check: true lets the connection go on; false means refused,
    // the refusal sent, and the caller closes the connection.
    /* 32 */ virtual bool ProcessLogon(CTzClientSocket* socket, CTzNetMsg* msg);
    // Ends the thread: exit code 0 while listening, -8 otherwise.
    /* 33 */ virtual void StopServer();
    /* 34 */ virtual void OnServerCommand(unsigned command, TzLParam arg);
    /* 35 */ virtual void LogNetMsg(const std::string& label, CTzNetMsg* msg);
    /* 36 */ virtual void LogSocket(const std::string& label, CTzClientSocket* socket);

    // The user list: records a user of a recorded kind ("RSOUser",
    // "GDFUser", "NetUser", "ChatUser") at an address; true when the list
    // changed (new user, or a known user at a new address) and was written.
    bool FindNetUser(const std::string& kindKey, const std::string& userName, const std::string& address);

    // The discussion server records at most this many new users per peer
    // address for its life, in a count kept for at most kMaxCountedAddresses
    // addresses; the logons beyond go on unrecorded.
    static constexpr unsigned kMaxNewUsersPerAddress = 16;
    static constexpr std::size_t kMaxCountedAddresses = 4096;
    // The user list takes new users while it holds fewer lines than this;
    // the logons beyond go on unrecorded (one log line per interval tells).
    static constexpr std::size_t kMaxUserListRecords = 4096;
    // A known user at a new address whose record changes its length makes
    // the whole list be written again, by one server at most this often; a
    // move within it is not recorded (the record keeps the old address).
    static constexpr std::chrono::seconds kUserListRewriteInterval{60};
    // The logon summary window shows this many summaries, newest first.
    static constexpr std::size_t kShownLogonSummaries = 8;

    CTzApp* m_pApp;
    CTzMutex m_hMutex;
    CTzListeningSocket* m_pListenSocket = nullptr;
    std::list<CTzClientSocket*> m_SocketList;  // oldest first
    int m_nBasePort = 0;
    std::string m_strUserListPath;
    CTzDBFile m_UserList;
    std::string m_strServerName = "Net";
    CTzNetMsg m_MsgIn;
    std::string m_strLogLine;
    int m_nServerFlags = 0;
    int m_nMaxConnections = kTzDefaultMaxConnections;
    int m_nMaxPerAddress = TzDefaultMaxPerAddress(kTzDefaultMaxConnections);
    // What the servers of the process hold for their clients, against "Network"/"MaxServerMemory"
    // (MiB; TzServerBudget::kDefaultMiB); every admitted connection counts.
    std::shared_ptr<tz::net::TzServerBudget> m_budget =
        std::make_shared<tz::net::TzServerBudget>(tz::net::TzServerBudget::kDefaultMiB * tz::net::TzServerBudget::kMiB);
    // The lockout of failed logons it judges by (m_logonThrottle below).
    tz::net::TzLogonThrottle& Throttle() const { return *m_logonThrottle; }

protected:
    // Removes the first connection from the list, under the server's lock,
    // and answers it; null when there is none.
    CTzClientSocket* TakeFirstSocket();
    // The end of a stop: the thread ends before what it still has queued.
    void EndThread(int exitCode);
    // Whether a new connection may stay: not when the budget is full (for an
    // address that proved no logon), its address has its most open or its
    // share of them waiting for their logon, or the server has its most connections open (a proved
    // connection whose peer has left holds no place; an unproved one, and
    // an unproved session whose connection is closed and whose task still
    // runs (EndingUnproved) from an address of no lower standing than the
    // new one's, each hold one; an address that proved no
    // logon finds the most 1/kTzProvedReserveDivisor earlier). At the cap one
    // unproved connection makes room instead: first one whose peer has left
    // (it serves nobody) of no higher standing than the new one's; else one of lower standing than
    // the new one's (tz/core/TzStanding.h), whatever its state, idle
    // longest; else, of the same standing, the oldest waiting for its logon
    // (whatever its state) of the network block that holds the most waiting
    // (the new connection counted with its own), provided the waiting hold
    // their part of the cap and that block holds more than the new one's or
    // the new one's holds no other; else a logged-on one idle kTzIdleAtCap.
    // Otherwise its logon time starts and it counts against the budget.
    bool AdmitConnection(CTzClientSocket& socket);
    // A proved logon of the connection: past the account's share of the cap
    // (kTzAccountShareDivisor) its other proved sessions idle longest are
    // closed. On the server thread.
    void KeepAccountShare(CTzClientSocket& socket);
    // The sessions of connections that proved no logon, closed already,
    // whose tasks have not ended yet, from addresses of the standing given
    // or higher: they count at the cap, for a newcomer of that standing,
    // until they have ended (one of lower standing than the newcomer's
    // does not keep it out, as a live one would make room for it). On the
    // server thread.
    virtual std::size_t EndingUnproved(TzStanding::Rank /*atLeast*/) const { return 0; }
    // How many connections from one address may wait for their logon.
    std::size_t PeerShare() const;
    // How many connections of all addresses may wait for their logon.
    std::size_t WaitingShare() const;
    // How many places of the cap are held for addresses that proved a logon.
    std::size_t ProvedReserve() const;
    // The part (1/divisor) of the cap, at least one.
    std::size_t UnprovedShare(int divisor) const;
    // Hands on one record read from the connection (the caller keeps it):
    // a logon through the logon check, a close request, a command, anything
    // else to AddMessage; at the discussion port a record before the logon
    // other than a logon closes the connection instead. False on every path that closes or may close (and
    // delete) the connection.
    bool DispatchRecord(CTzClientSocket* socket, CTzNetMsg* msg);
    // The connection's logon is accepted: its logon time ends, its user is
    // recorded in the user list, and a new user (every user with
    // TZOPT_TEST) is summed up in the server's logon summary window. A
    // session that its task published as unproved (public access) is shown
    // marked so (TzUnprovedUserName).
    void LoggedOn(CTzClientSocket& socket);
    // A logon of the connection was refused (by the check here or by its
    // session task): logged with the name and the peer address at the
    // default level and summed up in the logon summary window; a flood from
    // one address as one line and summary per interval, with the count of
    // the refusals not told one by one. The reason, when not empty, follows.
    void NoteRefusedLogon(CTzClientSocket& socket, const std::string& user, const std::string& reason);
    // Tells the counts of refusals and unrecorded users whose interval has
    // passed (every count with `all`, without summaries: the server ends).
    void TellLogonCounts(bool all);
    // Counts a checked logon of the connection's user and address in the
    // lockout (TzLogonThrottle::Decide): a failed one towards a refusal of
    // their next logons (logged when one starts), a proved one clears their
    // failures, one whose check did not run counts for nothing. False (and
    // logged) when a refusal holds a proved logon back.
    bool CountLogon(CTzClientSocket& socket, bool proved, bool unchecked = false);
    // The request becomes the refusal of the logon, sent on the connection
    // (and noted as refused, with the reason when not empty); false. The
    // caller closes the connection.
    bool RefuseLogon(CTzClientSocket& socket, CTzNetMsg& msg, const std::string& user,
                     const std::string& reason = {});

    bool InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;

    // The lockout of failed logons: the network manager's, which every
    // server of the program shares, so that a user refused at one port is
    // refused at the others; a server made without a manager has its own.
    // Shared with the session tasks, which judge their logons by it when
    // their checks are decided; it outlives a task that ends after the
    // server.
    std::shared_ptr<tz::net::TzLogonThrottle> m_logonThrottle;
    // The limits of a record after the logon, by its code: what the
    // server's requests use (by default the general limits).
    tz::net::TzRecordLimits m_recordLimits;

    // Writes a line to the application's log and keeps it as the last line.
    void Log(const std::string& text, int level);
    // A line the peer at `source` can cause: within the server's limits of
    // such lines (m_logLimiter). From any thread; not kept as the last line.
    void LogFromPeer(const std::string& source, const std::string& text, int level) override;
    // The same for a line about a connection, by its peer address.
    void LogFromPeer(const CTzClientSocket& socket, const std::string& text, int level);
    // A line about a connection that its peer caused: within those limits
    // while the connection has proved nothing (IsProved), else written.
    void LogOfPeer(const CTzClientSocket& socket, const std::string& text, int level);
    // The limits of the lines peers can cause, shared with the session
    // tasks, which may log after the server has ended.
    std::shared_ptr<tz::net::TzLogLimiter> m_logLimiter = std::make_shared<tz::net::TzLogLimiter>();
    // Whether a line at this level is to be built for Log at all; a line it
    // drops is counted by the log here (see CTzApp::DropsLogLine).
    bool Logs(int level);
    void Timing(const char* mark, const char* name, uint32_t traceBit);
    CTzNet* Net() const;

    // Writes the process's proved pairs to the table of proofs in the
    // home (tz/core/TzProofTable.h), when due or at once.
    void SaveProofs(bool atOnce);

private:
    bool OpenPort(uint32_t kind);
    bool OpenListenSocket(CTzNet& net, uint32_t kind, const std::string& address, const TzServerKind& server);
    bool Dispatch(CTzClientSocket* socket);
    void ReadFailed(CTzClientSocket& socket);
    bool StartStatusWindow(const std::string& text, const std::string& caption, const std::string& name, int mode);
    bool CheckLogon(CTzClientSocket& socket, CTzNetMsg& msg);
    // The server tells the user where it listens, and that it stopped.
    void AnnounceListening(const std::string& kindName, const std::string& address, int port);
    void AnnounceStopped();
    std::string m_strListenKind;  // the kind announced as listening, empty when none

    // What the logon check keeps between logons (TzNetLogon.cpp): the state
    // of the copy of the user list, the discussion server's counts of new
    // users per address, the shared logon summary window.
    struct LogonRecords;
    enum class Listed { Unchanged, Added, Moved, NotAdded, ListFull, MoveDeferred };
    LogonRecords& Records();
    Listed RecordNetUser(const std::string& kindKey, const std::string& userName, const std::string& address,
                         bool mayAdd);
    Listed MoveNetUser(int line, const std::string& userName, const std::string& address);
    bool ReadUserList();
    bool AppendToUserList(std::size_t knownLength);
    bool OverwriteUserListLine(std::size_t offset, const std::string& before, const std::string& record);
    bool HasRoomForNewUser(const std::string& address) const;
    void NoteUnrecordedUser(const std::string& address, const std::string& user);
    void NoteFullUserList(const std::string& address, const std::string& user);
    void TellRefusalCount(const std::string& address, unsigned count, bool show);
    // The eight lines of a logon summary of the connection, the user shown
    // as given.
    std::string LogonSummary(const CTzClientSocket& socket, const std::string& shownUser,
                             const std::string& address) const;
    void ShowLogonSummary(const std::string& summary);
    // Closes the logon summary window; the server ends.
    void CloseLogonSummaries();
    std::shared_ptr<LogonRecords> m_pLogonRecords;
};
