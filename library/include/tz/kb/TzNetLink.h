// The client connection of a remote topic document to another system's node
// server: one message out, one message in, each in the message's archive
// form. The network layer implements it over a socket; the document only
// sends requests and reads replies through it.
#pragma once

#include <chrono>

class CTzNetMsg;

enum class TzNetReceive {
    Received,  // a message was read
    TimedOut,  // nothing came within the wait
    Closed,    // the connection is closed or broke
};

class CTzNetLink {
public:
    virtual ~CTzNetLink() = default;
    // Writes one message; true when written. The caller keeps the message.
    virtual bool Send(CTzNetMsg& msg) = 0;
    // Reads the next message into `msg` (emptied first), waiting at most
    // `wait`. After a time-out the connection is out of step with its peer:
    // the link closes, so that a late reply is never taken as the answer to
    // a later request, and every later call gives Closed.
    virtual TzNetReceive Receive(CTzNetMsg& msg, std::chrono::milliseconds wait) = 0;
};
