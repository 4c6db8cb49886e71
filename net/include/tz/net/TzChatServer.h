// The discussion server: the server thread of kind "GDF" that relays typed
// discussion lines between discussion clients. Connections belong to named
// groups (found without regard to case); each group keeps its lines since
// the server started or since its last clearing, and every connection is
// sent, in one "GDF_Dsply" reply per update, the lines of its group that it
// has not received yet.
//
// Limits: a group name is letters, digits, "_" and "-", at most 32
// characters; at most 64 groups; a group keeps its last 5,000 lines, which
// a late joiner receives.
//
// Moderator commands (CMD_REQ) are carried out only when a moderator is
// configured ("Network"/"ChatModerator", empty: none), and only for a
// connection that logged on under that name and either showed a token
// that was verified at logon or comes from this computer (a loopback peer).
//
// Threads: everything runs on the server's own thread; the constructor
// (which may create the "Support" group) runs on the thread that starts it.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tz/kb/TzEntries.h"
#include "tz/net/TzNetSrv.h"

// A group name the discussion accepts: 1 to 32 letters, digits, "_" or "-".
bool TzIsChatGroupName(const std::string& name);

class CTzChatServer : public CTzNetSrv {
    TZ_DECLARE_DYNCREATE(CTzChatServer)

public:
    // Posted to the server's own thread after every stored line.
    static constexpr unsigned kChatUpdateMsg = 0x5BE;
    // Posted to the main window for every new group; lParam a CTzNetMsg
    // (type 0x1000000, text the group name, peer "Adm") that it deletes.
    static constexpr unsigned kStartChatClientMsg = 0x81B4;
    static constexpr uint32_t kStartChatClientType = 0x1000000;
    static constexpr std::size_t kMaxGroupName = 32;
    static constexpr std::size_t kMaxGroups = 64;
    static constexpr std::size_t kMaxGroupLines = 5000;

    // Verifies a logon token of a user against the system user table.
    using TokenCheck = std::function<bool(const std::string& user, const std::string& token)>;

    CTzChatServer();
    ~CTzChatServer() override;

    // ---- Overrides of the base's ordered operations.
    // Appends the text to every group; no update follows. True.
    bool BroadcastMsg(const std::string& text, CTzNetMsg* msg) override;
    bool StartServer() override;
    // Appends the record's text to the connection's group (created when
    // missing) and schedules an update; false without connection or record.
    bool AddMessage(CTzClientSocket* socket, CTzNetMsg* msg) override;
    void RunTestFunction() override;
    void OnServerTimer() override;
    // Sends every connection its last lines in a CLOSE_REQ ending with the
    // shutdown line and drops it; 0 when the server was not listening.
    int DeleteNetContents() override;
    int HandleCmdRequest(CTzClientSocket* socket, CTzNetMsg* msg) override;
    void ClearDiscussion() override;
    // The connection's undelivered lines in msg ("GDF_Dsply", NUL_REQ), or
    // null when there are none or its group does not exist.
    CTzNetMsg* AssembleMsg(CTzClientSocket* socket, CTzNetMsg* msg) override;
    bool GetStatusReport(std::string& text) override;
    // The base's check, then the group-name rule and the group limit.
    bool ProcessLogon(CTzClientSocket* socket, CTzNetMsg* msg) override;
    void StopServer() override;
    // Forgets what the connection proved at logon.
    void RemoveSocket(CTzClientSocket* socket) override;

    // ---- Appended operations.
    virtual void StopSessionQuick(CTzClientSocket* socket);
    virtual void UpdateClients();
    virtual void OnUpdateClients();

    CTzGDQ* FindGroup(const std::string& group) const;
    // The group after position (null: the first), or null at the end.
    CTzGDQ* GetNextGroup(std::size_t& position) const;
    CTzGDQ* GetGDF(CTzClientSocket* socket);
    // The existing or new group; null for an empty name, a name the rule
    // refuses, or a new group beyond the limit.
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

    std::vector<CTzGDQ*> m_GroupList;  // creation order, owned
    TokenCheck m_TokenCheck;           // the system user table by default

protected:
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;

private:
    void AppendLine(CTzGDQ& group, const std::string& line);
    void WalkConnections(const char* code, bool dropAborted);
    bool RefuseGroup(CTzClientSocket& socket, CTzNetMsg& msg, const std::string& reason);
    // Sends the connection its last lines as a CLOSE_REQ, ends its sending
    // side once the peer has taken them (or at end), and deletes it.
    void ShutDownConnection(CTzClientSocket* socket, CTzNetMsg& work, tz::net::TzSockClock::time_point end);
    std::string Now();

    std::set<const CTzClientSocket*> m_Verified;  // showed a verified token at logon
};
