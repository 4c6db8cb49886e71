#include "tz/net/TzSockErr.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace tz::net;

TEST(SockErr, ErrnoValuesBecomeWindowsSocketsNumbers) {
    const struct {
        int err;
        int wsa;
    } cases[] = {
        {EINVAL, 10022},        {ENOTSOCK, 10038},     {EADDRINUSE, 10048}, {EADDRNOTAVAIL, 10049},
        {ETIMEDOUT, 10060},     {ECONNREFUSED, 10061}, {ENETDOWN, 10050},   {EFAULT, 10014},
        {EINPROGRESS, 10036},   {EALREADY, 10036},     {EAFNOSUPPORT, 10047}, {ENOBUFS, 10055},
        {ECONNRESET, 10054},    {ECONNABORTED, 10053}, {EACCES, 10013},     {EWOULDBLOCK, 10035},
    };
    for (const auto& c : cases) EXPECT_EQ(WsaFromErrno(c.err), c.wsa) << c.err;
    EXPECT_EQ(WsaFromErrno(0), 0);
    EXPECT_EQ(WsaFromErrno(ENOENT), ENOENT);
}
