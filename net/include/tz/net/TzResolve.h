// The name lookup of the client connections: never longer than the caller's
// time limit, and never a name server asked for this computer's own name.
#pragma once

#include <netinet/in.h>

#include <string>

#include "tz/net/TzSocketLoop.h"

namespace tz::net {

enum class TzLookup {
    Found,
    Unknown,   // the resolver knows no IPv4 address of the name
    TimedOut,  // the resolver did not answer by the time limit
};

// The IPv4 address of a host:
//   - a dotted address as it is;
//   - this computer's own name (as gethostname gives it, or its first
//     label, case ignored): the first IPv4 address of an interface that is
//     up and not the loopback, else 127.0.0.1; found once per run from the
//     interfaces, without the resolver;
//   - any other name through the system resolver, which runs on a thread of
//     its own while the caller waits at most until `end`; a lookup still
//     running then is left to end by itself.
TzLookup TzResolveHost(const std::string& host, TzSockClock::time_point end, in_addr& address);

// This computer's own name and the address it maps to (see above).
const std::string& TzOwnHostName();
in_addr TzOwnHostAddress();

}  // namespace tz::net
