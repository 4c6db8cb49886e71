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

}  // namespace

int WsaFromErrno(int err) {
    for (const ErrnoNumber& n : kNumbers)
        if (n.err == err) return n.wsa;
    return err;
}

}  // namespace tz::net
