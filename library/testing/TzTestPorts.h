// Ports for the servers that tests and benchmarks start on this machine.
//
// A server of this system listens on a base port plus an offset per kind
// (discussion +0, node server +1, remote administration +2, maintenance +3),
// so it cannot simply take a port the system picks. The ports come from
// below the system's range of ephemeral ports (Linux: 32768 and up), where
// no outgoing connection takes one, in blocks of 40 that a process claims
// for its lifetime: the claim is an abstract local socket named after the
// block, which the kernel gives one process at a time within a network
// namespace (the scope of the ports) and frees when the process ends. So
// two test programs, of one run or of two runs at the same time, never share
// a block. A port that another program holds is passed over when it is
// given out, and a start that finds one taken after all starts again on
// other ports (StartOnFreePorts).
//
//   const int base = tz_test::StartOnFreePorts(2, [&](int base) {
//       app.WriteProfileInt("Network", "NetChatPort", base);
//       return StartServer();  // false when its port was taken
//   });
//   ASSERT_NE(base, 0);
#pragma once

#include <functional>

namespace tz_test {

// The system's ephemeral ports start here; test ports stay below.
inline constexpr int kTestPortsBegin = 20000;
inline constexpr int kTestPortsEnd = 32000;

// The first of `count` ports in a row (1 to 40) that nobody holds on any
// address right now. Each call gives ports that no earlier call of this
// process gave. 0 when no block is left.
int FreePorts(int count);

// How many times StartOnFreePorts tries.
inline constexpr int kStartTries = 8;

// Calls start(base) with the first of `count` ports from FreePorts until it
// returns true; start returns false when a port was taken after all (and
// leaves nothing running). Returns the base that started, 0 when none did.
int StartOnFreePorts(int count, const std::function<bool(int base)>& start);

// True when a socket of this process listens on the port (any IPv4 address).
bool ListensHere(int port);

// Waits until a socket of this process listens on the port (true) or
// `failed` tells that the start gave up (false). Bounded generously: a
// guard against a hang, never a timing claim.
bool WaitUntilListening(int port, const std::function<bool()>& failed);

}  // namespace tz_test
