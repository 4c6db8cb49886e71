// The five socket classes of the network services and the calls they make on
// their owners. Two live in the server threads: CTzListeningSocket waits for
// connections on a server's port, CTzClientSocket is the server's end of one
// accepted connection. Three are client ends: CTzChatSocket of the discussion
// client document, CTzRSOSocket of a node document's remote-file session and
// CTzROSocket of the remote-administration client thread.
//
// Each owner creates its socket with new, keeps the only pointer and deletes
// it; nothing here deletes itself. The owner interfaces below are what the
// sockets call; the server threads, the documents and the client thread
// implement them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tz/kb/TzApp.h"
#include "tz/net/TzSocket.h"

class CTzApp;
class CTzNetMsg;
class CTzNTask;

namespace tz::net {
class CTzClientSocket;

// The server thread (the server-thread base) as its sockets see it.
class TzServerSockOwner {
public:
    virtual ~TzServerSockOwner() = default;
    // A connection waits on the listening socket: accept it.
    virtual void ProcessPendingAccept() = 0;
    // A record waits on the connection: read and handle one; true when one
    // was taken and the read loop may go on.
    virtual bool ProcessPendingRead(CTzClientSocket* socket) = 0;
    // The connection closed abnormally (the record is null then).
    virtual void CloseTzSession(CTzClientSocket* socket, CTzNetMsg* msg) = 0;
    virtual bool IsChatServer() = 0;
    // A record for the server to take; copy what is kept. True when taken.
    virtual bool AddMessage(CTzClientSocket* socket, CTzNetMsg* msg) = 0;
    // The peer has taken all that was written to it: a server that held
    // records back for it may write them now.
    virtual void OutputTaken(CTzClientSocket* /*socket*/) {}
    // The peer left (a reset, or the end of its stream) after sending
    // records: whether they are still read and handed on (by default), or
    // the connection fails at once with what it holds and what waits
    // unread, as nobody is left to take an answer.
    virtual bool HandsOnAfterPeerLeft(const CTzClientSocket& /*socket*/, CTzSocket::Leaving /*how*/) { return true; }
    // A line the peer at `source` can cause by what it sends or does: the
    // server writes it within its limits of such lines; by default TzLog.
    virtual void LogFromPeer(const std::string& source, const std::string& text, int level);
};

// The discussion client document and the node document: a record waits.
class TzClientSockOwner {
public:
    virtual ~TzClientSockOwner() = default;
    virtual void ProcessPendingCRead() = 0;
};

// The remote-administration client thread: a record waits.
class TzROSockOwner {
public:
    virtual ~TzROSockOwner() = default;
    virtual void ProcessPendingRead() = 0;
    // The connection failed (a record refused, the stream broken): called
    // from within the socket, so an owner that deletes it does so later.
    virtual void ConnectionFailed() {}
};

class CTzListeningSocket : public CTzSocket {
public:
    explicit CTzListeningSocket(TzServerSockOwner* owner) : m_pOwner(owner) {}
    ~CTzListeningSocket() override;

    // The most connections accepted in one turn of the owner's loop.
    static constexpr std::size_t kAcceptsPerTurn = 64;

    TzServerSockOwner* m_pOwner;

protected:
    void OnAccept(int error) override;
};

class CTzClientSocket : public CTzSocket {
public:
    explicit CTzClientSocket(TzServerSockOwner* owner);
    ~CTzClientSocket() override;

    // Readies an accepted connection for records and clears m_bClosed.
    void Init();
    // One record into the channel. After an abnormal close a silent no-op;
    // after Abort refused with a log line. Nothing is reported to the
    // caller: a failed connection reaches the owner as a close.
    void SendMsg(CTzNetMsg* msg);
    // The oldest complete record into msg; with none (the peer ended the
    // stream, or nothing whole has arrived) the receive exception line is
    // logged and msg keeps what it held.
    void ReceiveMsg(CTzNetMsg* msg);
    // Stops sending for good (IsAborted is then true).
    void Abort();
    bool IsAborted();
    // A record of the session dropped while the server stops: counted, and
    // logged with the first one in one line when the connection goes.
    void NoteDiscarded(int session, const CTzNetMsg& msg);

    int m_nSentCount = 0;              // discussion lines of its group delivered
    TzServerSockOwner* m_pOwner;
    CTzNTask* m_pTask = nullptr;       // the session task or null
    std::string m_strGroup;            // filled by the logon check
    std::string m_strUser;
    // Also filled by the logon check, for the user list and the logon
    // summary once the logon is accepted: the peer address (empty when it
    // could not be read), the organisation, the request type and the
    // network name the logon named.
    struct LogonItems {
        std::string address;
        std::string organisation;
        std::string requestType;
        std::string computer;
    };
    LogonItems m_logon;
    uint8_t m_bClosed = 0;             // set by an abnormal close
    // A logon of the connection was taken and its check is not decided yet
    // (set by the server's logon check, cleared by a refusal).
    bool m_bLogonChecked = false;
    // What the connection sent that was dropped for want of a logon (by
    // TzRecordCost), before any logon or after a refused one.
    std::size_t m_nDroppedWithoutLogon = 0;

    // The connection's logon was accepted on a right token: its user proved
    // the name. A logon without a token, with a wrong one or let in by
    // public access never is. On the server thread.
    bool IsProved() const { return m_bProved; }
    void SetProved() { m_bProved = true; }
    // While the connection has proved nothing, the detail lines of what it
    // causes go through the owner as lines the peer can cause (a sink for
    // TzDetailLinesTo; none once it proved).
    TzDetailLinesTo::Sink PeerLines() const;
    // When the server last took a record of the connection (its accept
    // before the first); on the server thread.
    TzSockClock::time_point LastRecord() const { return m_lastRecord; }
    void NoteRecord() { m_lastRecord = TzSockClock::now(); }
    // The peer broke the protocol and the connection ends for it: its
    // address is put under a penalty (the process's standing).
    void NoteFault();

protected:
    void OnReceive(int error) override;
    void OnSend(int error) override;
    void OnClose(int error) override;
    void OnFault() override { NoteFault(); }
    bool HandsOnAfterPeerLeft(Leaving how) const override;
    // Not after Abort: a session task's writer finds it refused.
    bool AcceptsWrites() const override { return !m_bAborted; }
    // Through the owner, as lines the peer can cause.
    void LogLine(const std::string& text, int level) override;

private:
    std::atomic<bool> m_bAborted{false};  // the store side is gone
    struct Discards {
        std::size_t count = 0;
        int session = 0;
        std::string first;  // the first record's line
    } m_discards;
    std::atomic<bool> m_bSendFailed{false};  // a failed send was logged: once per connection
    bool m_bProved = false;
    TzSockClock::time_point m_lastRecord = TzSockClock::now();
};

class CTzChatSocket : public CTzSocket {
public:
    explicit CTzChatSocket(TzClientSockOwner* owner) : m_pOwner(owner) {}

    TzClientSockOwner* m_pOwner;
    int m_bClosed = 0;  // set by an abnormal close

protected:
    void OnReceive(int error) override;
    void OnClose(int error) override;
};

class CTzRSOSocket : public CTzSocket {
public:
    explicit CTzRSOSocket(TzClientSockOwner* owner);
    ~CTzRSOSocket() override;

    TzClientSockOwner* m_pOwner;
    CTzApp* m_pApp;

protected:
    void OnReceive(int error) override;
    void OnClose(int error) override;
};

class CTzROSocket : public CTzSocket {
public:
    explicit CTzROSocket(TzROSockOwner* owner) : m_pOwner(owner) {}

    TzROSockOwner* m_pOwner;

protected:
    void OnReceive(int error) override;
    void OnClose(int error) override;
};

// The line of a failed send: the record's code, its item counts and a short
// excerpt of its text and of its first item (not of a logon's), whatever
// their length.
std::string TzFailedSendLine(const std::string& prefix, const CTzNetMsg& msg);

// The log lines of a record: "<prefix> <code> [<n1>/<n2>] '<text>'" and,
// with TZOPT_NET_LOG, one line per item of both lists. Texts from a peer
// show control characters as '?'; item 1 of a logon request never shows.
std::vector<std::string> TzRecordLogLines(const std::string& prefix, const CTzNetMsg& msg);

}  // namespace tz::net
