// The discussion server: the server thread of kind "GDF" that relays typed
// discussion lines between discussion clients. Connections belong to named
// groups (found without regard to case); each group keeps its lines since
// the server started or since its last clearing, and every connection is
// sent, in one "GDF_Dsply" reply per update, the lines of its group that it
// has not received yet.
//
// Limits: a group name is letters, digits, "_" and "-", at most 32
// characters; at most 64 groups. When all are open, a group without a
// member (the one idle longest) gives up its place and its lines for a new
// one (logged once, "SAS143"); an address keeps at most kMaxGroupsPerAddress
// of the groups it opened (a new one from it takes the place of its own idle
// one), and a group that cannot be opened refuses the logon ("SAS128").
//
// Standing of groups: a group is proved once a connection that proved its
// logon token took part in it (and the server's own groups, AddGroup, are);
// the others are unproved. Idle unproved groups give up their places first;
// an idle proved group gives up its place only for a proved connection (a
// logon whose group waits for a place of that kind is let on to its token
// check and opens its group once proved). The main window is asked for a
// discussion window (kStartChatClientMsg) once per group, when it is
// proved: a group that only unproved connections used opens none. This
// program's own discussion windows (TzIsOwnChatConnection) are no members:
// they do not hold a group against giving up its place, and are closed when
// it does.
//
// A line is at most kMaxLineBytes long: a
// longer one is not taken, and its sender alone is told so ("SAS141").
// A group keeps its last lines, which a late joiner receives: at most 5,000
// and at most kMaxGroupBytes; all groups together keep at most the history
// budget ("Network"/"ChatHistoryMB", 16 MiB), past which the group that
// keeps most loses its oldest lines; a connection that has not had lines
// about to go is sent them first. A wrong token does not refuse a logon (any
// name may take part); it only leaves the connection unproved, and counts
// as a failed logon.
//
// Clients that do not read: a connection is sent its lines only while it
// has room (CTzSocket::MayWrite: less than half the output limit waits, and
// no more than its share of a tight memory budget); the rest wait in its
// group and go once the peer has taken what waits (OutputTaken) or with the
// next update. When the group drops lines such a connection has not had, its
// next lines begin with one that says how many it missed ("SAS145"). A peer that takes nothing for the record time is closed by
// its socket (one line), and a failed connection is dropped after the
// update that follows its closing line.
//
// A client that leaves: every line it sent before the end of its stream is
// taken (the socket tells them all), then its connection is closed. A
// connection that sends anything but a logon (or a close) before its logon
// is closed; a record of a code other than a line, a logon, a close or a
// command fails its connection at its code.
//
// Logon tokens: a logon that shows a token has it checked on a thread of
// its own (TokenChecks in the .cpp), in its peer address's turn among the
// process's token checks, so that the discussion thread never waits for a
// check. The connection hands on no further record until its check is
// decided; the decision (counted in the lockout shared by the program's
// servers) comes back to the server thread, which then lets the logon go on,
// or refuses it while the lockout holds the user at that address. A
// connection that goes, and the server's end, cancel its check.
//
// Moderator commands (CMD_REQ) are carried out only when a moderator is
// configured ("Network"/"ChatModerator", empty: none), and only for a
// connection that logged on under that name and either showed a token
// that was verified at logon or is one of this program's own discussion
// windows (TzIsOwnChatConnection); another peer of this computer proves
// nothing by its address.
//
// Threads: everything runs on the server's own thread but the token checks;
// the constructor (which may create the "Support" group) runs on the thread
// that starts it.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tz/core/TzUserToken.h"
#include "tz/kb/TzEntries.h"
#include "tz/net/TzNetSrv.h"
#include "tz/net/TzStopTimes.h"

// A group name the discussion accepts: 1 to 32 letters, digits, "_" or "-".
bool TzIsChatGroupName(const std::string& name);

class CTzChatServer : public CTzNetSrv {
    TZ_DECLARE_DYNCREATE(CTzChatServer)

public:
    // Posted to the server's own thread after a stored line, unless one is
    // queued already (one update serves all the lines before it).
    static constexpr unsigned kChatUpdateMsg = 0x5BE;
    // The operator agreed to clear a group (lParam: its name, a std::string
    // the server deletes), and the questions of a clearing are over (wParam:
    // the away bit was on, and goes back on).
    static constexpr unsigned kClearGroupMsg = 0x5BF;
    static constexpr unsigned kClearDoneMsg = 0x5C0;
    // Posted to the main window for every proved group (once); lParam a
    // CTzNetMsg (type 0x1000000, text the group name, peer "Adm") that it
    // deletes.
    static constexpr unsigned kStartChatClientMsg = 0x81B4;
    static constexpr uint32_t kStartChatClientType = 0x1000000;
    static constexpr std::size_t kMaxGroupName = 32;
    static constexpr std::size_t kMaxGroups = 64;
    // The groups one address keeps open of those it opened.
    static constexpr std::size_t kMaxGroupsPerAddress = 4;
    static constexpr std::size_t kMaxGroupLines = 5000;
    // The longest line taken: a typed line with its handle, or a few
    // paragraphs pasted with their line breaks.
    static constexpr std::size_t kMaxLineBytes = 16 * 1024;
    // What one group keeps of its lines at most (a late joiner's history).
    static constexpr std::size_t kMaxGroupBytes = std::size_t(1) << 20;
    // What all groups keep together unless "Network"/"ChatHistoryMB" names
    // another number of MiB (from 1).
    static constexpr int kDefaultHistoryMB = 16;

    // Checks a logon token of a user: the check waits for its turn as the
    // TzCheckTurn says (the peer's address, whether the user logged on
    // rightly from it before, the end of the connection's logon time) and
    // leaves when its cancel is set. By default against the system user
    // table. Runs on a thread of its own.
    using TokenCheck = std::function<TzTokenMatch(const std::string& user, const std::string& token,
                                                  const TzCheckTurn& turn)>;

    CTzChatServer();
    ~CTzChatServer() override;

    // ---- Overrides of the base's ordered operations.
    // Appends the text to every group; no update follows. True.
    bool BroadcastMsg(const std::string& text, CTzNetMsg* msg) override;
    bool StartServer() override;
    // Reads and handles one record, unless the connection's logon is being
    // checked: then nothing (false) until the check is decided.
    bool ProcessPendingRead(CTzClientSocket* socket) override;
    // A peer that leaves while its logon is being checked has left the
    // discussion: unless it proved the user from its address before, its
    // check is cancelled and what it sent goes with its connection, unread.
    bool HandsOnAfterPeerLeft(const CTzClientSocket& socket, tz::net::CTzSocket::Leaving how) override;
    // Appends the record's text to the connection's group (created when
    // missing) and schedules an update; false without connection or record,
    // without a group (nothing is scheduled then), while the connection's
    // logon is being checked, and for a text longer than a line may be (its
    // sender is told).
    bool AddMessage(CTzClientSocket* socket, CTzNetMsg* msg) override;
    void RunTestFunction() override;
    void OnServerTimer() override;
    // Sends every connection its last lines in a CLOSE_REQ ending with the
    // shutdown line and drops it, within the shutdown time for all of them
    // together; 0 when the server was not listening.
    int DeleteNetContents() override;
    // The shutdown time (milliseconds), shorter than the network manager's
    // wait for a stopped server (TzStopTimes.h).
    void SetShutdownTime(unsigned ms) { m_shutdownMs = ms; }
    unsigned ShutdownTime() const { return m_shutdownMs; }
    int HandleCmdRequest(CTzClientSocket* socket, CTzNetMsg* msg) override;
    // Asks the operator, on the window thread, which groups to clear; the
    // server serves on meanwhile and clears each group as it is agreed to.
    void ClearDiscussion() override;
    // The connection's undelivered lines in msg ("GDF_Dsply", NUL_REQ), or
    // null when there are none, its group does not exist or its logon is
    // being checked.
    CTzNetMsg* AssembleMsg(CTzClientSocket* socket, CTzNetMsg* msg) override;
    bool GetStatusReport(std::string& text) override;
    // The base's check, then the group-name rule and the group limit; a
    // token is checked off this thread (the logon goes on when that is
    // decided).
    bool ProcessLogon(CTzClientSocket* socket, CTzNetMsg* msg) override;
    void StopServer() override;
    // Forgets what the connection proved at logon, and cancels its check.
    void RemoveSocket(CTzClientSocket* socket) override;
    // Sends the connection the lines held back while it had no room.
    void OutputTaken(CTzClientSocket* socket) override;

    // ---- Appended operations.
    virtual void StopSessionQuick(CTzClientSocket* socket);
    virtual void UpdateClients();
    virtual void OnUpdateClients();

    CTzGDQ* FindGroup(const std::string& group) const;
    // The group after position (null: the first), or null at the end.
    CTzGDQ* GetNextGroup(std::size_t& position) const;
    // The connection's group, opened (OpenGroup) when it does not exist.
    CTzGDQ* GetGDF(CTzClientSocket* socket);
    // The existing or new group, a new one as the server's own (proved);
    // null for an empty name, a name the rule refuses, or a new group when
    // every group has a member. With all groups open, the one without a
    // member that is idle longest goes (an unproved one first).
    CTzGDQ* AddGroup(const std::string& group);
    int AddWelcomeMsg(const std::string& group);
    int ClearMsgQue(const std::string& group);
    void RemoveAllGroups();
    void CheckInput();
    void PollInput();
    int SetSysAdmin(CTzClientSocket* socket, const std::string& parameter, const std::string& requester);
    int StopRSO(CTzClientSocket* socket, const std::string& parameter, const std::string& requester);
    int StartRSO(CTzClientSocket* socket, const std::string& parameter, const std::string& requester);

    // True when the connection may give moderator commands (see above).
    bool IsModerator(CTzClientSocket* socket, const std::string& requester);

    // What all groups keep now (their lines' bytes and a string's overhead
    // each); the budget it stays within. On the server's thread.
    std::size_t KeptBytes() const { return m_nKeptBytes; }
    std::size_t HistoryBudget() const { return m_nHistoryBudget; }

    std::vector<CTzGDQ*> m_GroupList;  // creation order, owned
    TokenCheck m_TokenCheck;           // the system user table by default

protected:
    int ExitInstance() override;
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;

private:
    class TokenChecks;
    // Appends a line to the group, then keeps the group and the server
    // within their bounds.
    void AppendLine(CTzGDQ& group, const std::string& line);
    // Drops the group's oldest lines (count at most); its connections' sent
    // counts follow the shift.
    void DropOldest(CTzGDQ& group, std::size_t count);
    void DeliverBeforeDropping(const CTzGDQ& group, std::size_t count);
    void KeepWithinBudget(const CTzGDQ& added);
    // Tells the sender that its line was not taken.
    void RefuseLine(CTzClientSocket& socket, std::size_t length);
    // Starts the check of the logon's token; false when it could not start.
    bool StartTokenCheck(CTzClientSocket& socket, const CTzNetMsg& msg, const std::string& token);
    // A check decided (WM_TZ_NET_CONNECTION): the logon goes on or is refused.
    void OnTokenChecked(unsigned serial, TzTokenMatch match);
    void FinishLogon(CTzClientSocket& socket, CTzNetMsg& record, TzTokenMatch match);
    // Reads on what waited while the logon was checked.
    void ReadOn(CTzClientSocket* socket);
    void WalkConnections(const char* code, bool dropAborted);
    bool RefuseGroup(CTzClientSocket& socket, CTzNetMsg& msg, const std::string& reason);
    // Sends the connection its last lines as a CLOSE_REQ (what its peer
    // does not take at once waits for the shutdown's sending).
    void SendLastLines(CTzClientSocket* socket, CTzNetMsg& work);
    std::string Now();
    // Sends the connection its undelivered lines when it has room; true
    // when a reply went.
    bool SendLines(CTzClientSocket* socket, CTzNetMsg& work);
    // Drops the connections that failed or were aborted.
    void DropEnded();
    // A clearing asked on this thread (no window loop).
    void ClearDiscussionHere(bool wasAway);
    // The operator agreed to clear the group; one not active is told.
    void ClearAsked(const std::string& group);
    void ClearingDone(bool wasAway);
    // Posts the update unless one waits in the queue; the connection's
    // budget account holds it while it waits.
    void PostUpdate(CTzClientSocket& socket);
    // The update has left the queue.
    void UpdateTaken();
    // What a queued message costs: the message and its room in the queue.
    static constexpr std::size_t kQueuedUpdateCost = 64;
    // The connection's group; a new one is opened for it, its address
    // noted: an address with its most groups open gives up its own idle
    // one first. Null, with the refusal, when none can be opened.
    CTzGDQ* OpenGroup(CTzClientSocket& socket, std::string* refusal);
    // A new group of that standing (null when no place can be made for it).
    CTzGDQ* NewGroup(const std::string& group, bool proved);
    // The group without a member (opened from the address, when given) that
    // gives up its place and its lines: the unproved one idle longest, else,
    // when a proved one may go, the proved one idle longest. False when none.
    bool GiveUpIdleGroup(const std::string* opener, bool provedMayGo);
    // The group that GiveUpIdleGroup would give up; null when none.
    CTzGDQ* FindIdleGroup(const std::string* opener, bool provedMayGo) const;
    // Whether the connection's new group would find a place once its
    // logon is proved.
    bool PlaceForProved(const CTzClientSocket& socket) const;
    // Closes this program's own windows that are still in the group.
    void CloseOwnWindows(const CTzGDQ& group);
    // A proved connection took part in the group: it is proved from now on,
    // and the main window is asked for its discussion window.
    void ProveGroup(CTzGDQ& group);
    void AskForWindow(const CTzGDQ& group);
    // The connection is in the group.
    static bool InGroup(const CTzClientSocket& socket, const CTzGDQ& group);
    // A connection of the group, not one of this program's own windows.
    bool HasMember(const CTzGDQ& group) const;
    // The connection proved its logon with a right token.
    bool IsProved(const CTzClientSocket& socket) const { return m_Verified.count(&socket) != 0; }
    bool IsOwnWindow(const CTzClientSocket& socket) const { return m_ownWindows.count(&socket) != 0; }
    std::size_t GroupsOpenedFrom(const std::string& address) const;

    // What the server keeps of a group besides its lines.
    struct GroupState {
        std::size_t bytes = 0;                 // what its lines cost
        std::string opener;                    // the address that opened it
        tz::net::TzSockClock::time_point used{};  // its last line, or a member's leaving
        bool proved = false;                   // a proved connection took part (or the server's own)
        bool windowAsked = false;              // the main window was asked for its window
    };

    std::set<const CTzClientSocket*> m_Verified;  // showed a verified token at logon
    std::set<const CTzClientSocket*> m_ownWindows;  // this program's own discussion windows
    // The lines each connection lost unsent, told with its next lines.
    std::map<const CTzClientSocket*, std::size_t> m_missed;
    std::unique_ptr<TokenChecks> m_tokenChecks;
    unsigned m_shutdownMs = tz::net::kChatShutdownMs;
    std::map<const CTzGDQ*, GroupState> m_groups;
    std::size_t m_nKeptBytes = 0;
    bool m_updatePosted = false;                                 // an update waits in the queue
    std::shared_ptr<tz::net::TzBudgetAccount> m_updateAccount;   // who holds it
    std::size_t m_nHistoryBudget = std::size_t(kDefaultHistoryMB) << 20;
};
