// The proved pairs of the servers' standing (tz/core/TzStanding.h) kept
// across a restart: a text table in the servers' home ("NUProved.dbf"),
// written whole and atomically, one record a pair in the layout of the
// system's tables:
//   "0" <> "0" <> id <> date <> time <> user <> address <> seconds <>
// where date and time are the pair's last proof in local time, for a
// reader, and seconds the same as seconds since 1970 (UTC), which a load
// reads. At most TzStanding::kMaxKept records are written, the latest; a
// load takes as many at most from a file of kMaxProofTableBytes at most,
// and skips a record whose user or address is not one (an address is an
// IPv4 or IPv6 address in text) or whose time is not a number. A time in
// the future counts as now.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

#include "tz/core/TzStanding.h"

inline constexpr const char* kProofTableName = "NUProved.dbf";
inline constexpr std::size_t kMaxProofTableBytes = std::size_t(1) << 20;

// Writes the standing's proved pairs to the file; false (and why in
// *error, when given) when it could not, the old file kept then.
bool TzSaveProofs(const std::string& path, const TzStanding& standing, std::string* error = nullptr);
// Notes the pairs of the file in the standing (TzStanding::Restore); how
// many records it took. A missing file takes none.
std::size_t TzLoadProofs(const std::string& path, TzStanding& standing);

// When the pairs are written again: once proofs were noted since the last
// write, kEvery after it at the soonest (a right logon moves its pair's
// time), at once when asked. Safe from any thread; one for the process's
// servers, which share one standing and one home.
class TzProofSaver {
public:
    static constexpr std::chrono::seconds kEvery{10};
    using Clock = TzStanding::Clock;

    // Writes the pairs of the process's standing to the file when due;
    // true when it wrote them.
    bool Save(const std::string& path, Clock::time_point now, bool atOnce);

private:
    std::mutex m_mutex;
    unsigned long long m_saved = 0;  // TzStanding::ProofsNoted at the last write
    Clock::time_point m_last{};
};

TzProofSaver& TzProcessProofSaver();
