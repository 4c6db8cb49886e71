// The token hasher of the test programs: a check of a fixed time that costs
// no CPU, so that a test's verdict never depends on how fast a busy machine
// runs the hash.
//
// Only a build with the tests has it (tzlib compiles it in with
// TZ_TEST_HASH_CHECKS, as the plug-ins' TZ_PLUGIN_TEST_DOORS); the shipped
// program has no such function and takes only hashes at the program's own
// cost (scripts/check-exports.sh checks that its library does not export it).
//
// While a check time is set, the tokens and access codes hashed from then on
// (TzHashUserToken, TzHashAccessCode) are salted Argon2id hashes at the least
// cost the hash allows, and a check of such a hash runs the real Argon2id at
// that cost (microseconds) and then sleeps the check time while it holds its
// turn: the checks keep their queues, their order and their memory share
// (TzHashCheckBytes), only the CPU they cost is gone. A hash at the program's
// own cost, made before or without the seam, is still checked in full; and
// a hash of the least cost is refused again once the seam is off.
#pragma once

#include <chrono>
#include <optional>

// Sets the check time (nothing: the program's own hash from now on).
void TzSetTestHashCheck(std::optional<std::chrono::milliseconds> checkTime);
std::optional<std::chrono::milliseconds> TzGetTestHashCheck();

// The hash of the program's own cost for its lifetime, for the tests that
// judge it (the hasher's, the user table's logons, a few end-to-end logons):
// what is hashed while it lives is a real hash.
class TzRealHashChecks {
public:
    TzRealHashChecks() : m_saved(TzGetTestHashCheck()) { TzSetTestHashCheck(std::nullopt); }
    ~TzRealHashChecks() { TzSetTestHashCheck(m_saved); }
    TzRealHashChecks(const TzRealHashChecks&) = delete;
    TzRealHashChecks& operator=(const TzRealHashChecks&) = delete;

private:
    std::optional<std::chrono::milliseconds> m_saved;
};

// The check time given for its lifetime, for a test that looks at the checks
// still waiting once one was decided: the next one then takes far longer
// than the test's own thread takes to look on a busy machine.
class TzTestHashCheckFor {
public:
    explicit TzTestHashCheckFor(std::chrono::milliseconds checkTime) : m_saved(TzGetTestHashCheck()) {
        TzSetTestHashCheck(checkTime);
    }
    ~TzTestHashCheckFor() { TzSetTestHashCheck(m_saved); }
    TzTestHashCheckFor(const TzTestHashCheckFor&) = delete;
    TzTestHashCheckFor& operator=(const TzTestHashCheckFor&) = delete;

private:
    std::optional<std::chrono::milliseconds> m_saved;
};
