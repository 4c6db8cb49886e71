// The node document's connection to another system's node server: the TLS
// client socket, which tells the document when a record arrives unasked,
// and the link through which the topic document sends its requests and
// reads the replies it awaits. The node document owns it; closing the
// connection deletes it.
#pragma once

#include <chrono>

#include "tz/kb/TzNetLink.h"
#include "tz/net/TzSockets.h"

class CTzNDoc;

class TzRSOConnection final : public tz::net::TzClientSockOwner, public CTzNetLink {
public:
    explicit TzRSOConnection(CTzNDoc& doc) : m_doc(doc), m_socket(this) {}

    tz::net::CTzRSOSocket& Socket() { return m_socket; }
    // Sending stops for good after a failed write.
    bool CanSend() const { return m_canSend; }
    void StopSending() { m_canSend = false; }
    // The connection ended (the peer closed it or it failed).
    bool Ended() const { return !m_socket.IsOpen() || m_socket.AtEnd() || m_socket.FailedWith() != 0; }

    // A record arrived: the node document reads it.
    void ProcessPendingCRead() override;
    // The topic document's requests go out as the node document sends.
    bool Send(CTzNetMsg& msg) override;
    // A reply awaited at most `wait`; a wait that ends without one closes
    // the connection (and deletes this object).
    TzNetReceive Receive(CTzNetMsg& msg, std::chrono::milliseconds wait) override;

private:
    CTzNDoc& m_doc;
    tz::net::CTzRSOSocket m_socket;
    bool m_canSend = true;
};
