// The protocol side of a discussion window, without widgets: the connection
// to a discussion server over TLS (the server's certificate checked against
// the trusted fingerprint), the logon with its seven items, sending typed
// lines, receiving every complete record that has arrived and handing each
// line of it to the display, and leaving. The discussion document owns one
// and shows what it displays; tests drive it headless.
//
// Threads: one thread, the one that connects; its socket loop delivers the
// receive notifications.
//
// Wire form: every record is a CTzNetMsg. Client to server: the logon
// (LOGON_REQ, text the joining line, 7 items: organisation, the user's
// token or "text2", handle, group, "", "Conversation", computer name), typed
// lines and the leaving line (NUL_REQ, text handle + ": " + line, no items).
// Server to client: each item of the first list is one line to show; a
// record with bit 0 of its type set (CLOSE_REQ) ends the connection.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzSockets.h"

class CTzApp;

// The log file of a discussion: folder + "GDF\" + group + "\" + "G%y%m%d"
// of the day + n + ".net", for the first n from 1 to 9 whose file does not
// exist; the ninth when all do.
std::string TzNextChatLogPath(const std::string& folder, const std::string& group, std::time_t day);

// Takes the next log file of the group (TzNextChatLogPath) and creates it
// empty with its folders; on success the profile records it under
// "GDFGroup"/<group> and the handle under "GDFHandle"/<group>. False, and
// path empty, when it cannot be made.
bool TzOpenNewChatLog(const std::string& folder, const std::string& group, const std::string& handle,
                      std::string& path);

// The log file that "Log Records" proposes: number 1 of the day in the
// group's log folder under the knowledge-base folder.
std::string TzChatLogProposal(const std::string& baseDir, const std::string& group, std::time_t day);

class CTzNet;
// "I am Away": toggles NetOpt bit 0x80 (read afresh); true when it is now set.
bool TzToggleAway(CTzNet& net);

// The server's host: the server text up to its first ':' (all of it
// without one); what follows is not used.
std::string TzChatHostOf(const std::string& serverText);

// Whether the server's end of a connection is one of this program's own
// discussion clients (a window on this computer): its two ends are those of
// a connection such a client holds open now, which no other program can
// hold at the same time.
bool TzIsOwnChatConnection(const tz::net::CTzSocket& serverEnd);

class CTzChatClient : public tz::net::TzClientSockOwner {
public:
    using Display = std::function<void(const std::string& line)>;

    explicit CTzChatClient(Display display);
    ~CTzChatClient() override;
    CTzChatClient(const CTzChatClient&) = delete;
    CTzChatClient& operator=(const CTzChatClient&) = delete;

    // Connects to the server's host at the port and sends the logon with the
    // joining line. False (and nothing sent) for a group name the discussion
    // refuses, an existing connection or a failed connection; reason then
    // holds the text to show.
    bool Connect(const std::string& serverText, int port, std::string& reason);
    bool IsConnected() const { return m_pSocket != nullptr; }
    // The connection, for its status; null when not connected.
    const tz::net::CTzChatSocket* Socket() const { return m_pSocket.get(); }
    // Sends handle + ": " + text; the first line of a connection goes as the
    // logon. Nothing without a connection that can send.
    void SendText(const std::string& text);
    // Reads what has arrived first, then sends the record; true when sent.
    bool SendNetMsg(CTzNetMsg& msg);
    // Reads and shows every complete record that has arrived.
    void CheckForInput();
    // Shows and sends the leaving line (unless the connection closed
    // abnormally), then takes the connection down. Nothing when not connected.
    void Leave();

    // The receive notification of the connection.
    void ProcessPendingCRead() override;

    std::string m_strGroup;
    std::string m_strHandle;
    bool m_bLoggedOn = false;
    bool m_bAutoChat = false;
    bool m_bCanSend = false;  // cleared for good by a failed send

private:
    void ReceiveMsg();
    void LogonToServer(CTzNetMsg& msg);
    void TakeDown();
    void Log(const std::string& text, int level);
    std::string Now() const;

    CTzApp* m_pApp;
    Display m_display;
    std::unique_ptr<tz::net::CTzChatSocket> m_pSocket;
    std::string m_ends;  // the connection's ends, listed as this program's own while it is open
};
