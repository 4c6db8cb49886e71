// The times of the servers' stops. Each wait in a stop is shorter than the
// wait of whoever waits for it, so that a stop ends within its own time
// whatever the clients do:
//   - the node server's orderly shutdown lets its sessions end on their own
//     for kNodeShutdownMs, then closes the rest and waits kTaskStopWaitMs at
//     most for all their tasks together; the network manager forces the
//     stop only after kOrderlyStopMs;
//   - a server's stop (its connections' last lines, its tasks' end) takes
//     less than the kStopWaitMs the network manager waits for the thread;
//   - the manager asks all its threads at once when it ends them all, so
//     the program's exit waits kAllStoppedMs for them at most.
#pragma once

namespace tz::net {

inline constexpr unsigned kNodeShutdownMs = 10000;
inline constexpr unsigned kTaskStopWaitMs = 3000;
inline constexpr unsigned kChatShutdownMs = 3000;
inline constexpr unsigned kStopWaitMs = 5000;
inline constexpr unsigned kOrderlyStopMs = 15000;
inline constexpr unsigned kAllStoppedMs = kOrderlyStopMs + kStopWaitMs;

static_assert(kNodeShutdownMs + kTaskStopWaitMs < kOrderlyStopMs,
              "the node server ends its orderly shutdown before the manager forces it");
static_assert(kTaskStopWaitMs < kStopWaitMs, "a server's tasks end before the manager stops waiting for it");
static_assert(kChatShutdownMs < kStopWaitMs,
              "the discussion server's connections end before the manager stops waiting for it");
static_assert(kAllStoppedMs <= 20000, "the program's exit waits 20 s at most for its servers");

}  // namespace tz::net
