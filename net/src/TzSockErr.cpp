#include "tz/net/TzSockErr.h"

#include <cerrno>

namespace tz::net {

namespace {

struct ErrnoNumber {
    int err;
    int wsa;
};

constexpr ErrnoNumber kNumbers[] = {
    {EACCES, kWsaEAccess},         {EFAULT, kWsaEFault},
    {EINVAL, kWsaEInval},          {EWOULDBLOCK, kWsaEWouldBlock},
    {EINPROGRESS, kWsaEInProgress}, {EALREADY, kWsaEInProgress},
    {ENOTSOCK, kWsaENotSock},      {EAFNOSUPPORT, kWsaEAfNoSupport},
    {EADDRINUSE, kWsaEAddrInUse},  {EADDRNOTAVAIL, kWsaEAddrNotAvail},
    {ENETDOWN, kWsaENetDown},      {ECONNABORTED, kWsaEConnAborted},
    {ECONNRESET, kWsaEConnReset},  {ENOBUFS, kWsaENoBufs},
    {ETIMEDOUT, kWsaETimedOut},    {ECONNREFUSED, kWsaEConnRefused},
};

struct NumberReason {
    int wsa;
    const char* text;
};

constexpr NumberReason kReasons[] = {
    {kWsaEInval, "IP address incorrect]"},
    {kWsaENotSock, "Socket operation on nonsocket]"},
    {kWsaEAddrInUse, "address in use]"},
    {kWsaEAddrNotAvail, "address not avail]"},
    {kWsaETimedOut, "network time out]"},
    {kWsaEConnRefused, "connection refused]"},
    {kWsaNotInitialised, "A successful AfxSocketInit must occur before using this API]"},
    {kWsaENetDown, "The Windows Sockets implementation detected that the network subsystem failed]"},
    {kWsaEFault, "The nSockAddrLen argument is too small (less than the size of a SOCKADDR structure)]"},
    {kWsaEInProgress, "A blocking Windows Sockets call is in progress]"},
    {kWsaEAfNoSupport, "The specified address family is not supported by this port]"},
    {kWsaENoBufs, "Not enough buffers available, too many connections]"},
    {kWsaEConnReset, "The connection was reset by the remote side]"},
    {kWsaEConnAborted, "The connection aborted due to timeout]"},
    // Linux keeps the ports below 1024 for privileged programs.
    {kWsaEAccess, "Permission denied: ports below 1024 need privileges; set the base port on the Net page]"},
};

}  // namespace

std::string WsaReasonText(int wsa) {
    for (const NumberReason& r : kReasons)
        if (r.wsa == wsa) return r.text;
    return "Unknown]";
}

int WsaFromErrno(int err) {
    for (const ErrnoNumber& n : kNumbers)
        if (n.err == err) return n.wsa;
    return err;
}

}  // namespace tz::net
