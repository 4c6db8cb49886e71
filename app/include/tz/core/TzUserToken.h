// The token field (field 9) of a "User" record of the system user table.
//
// The field holds a salted Argon2id hash of the user's token in its encoded
// text form ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"); the writer of the
// table makes it with TzHashUserToken and the logon checks it with
// TzVerifyUserToken. A table of an earlier version may still hold the old
// check value (16 hexadecimal digits computed from the user identifier and
// the token); the logon accepts it once and replaces it with the hash.
//
// A token is checked only when it is exactly 8 characters long.
#pragma once

#include <atomic>
#include <cstddef>
#include <chrono>
#include <optional>
#include <string>

inline constexpr std::size_t TZ_USER_TOKEN_LENGTH = 8;

// The token item a client without a token sends in its logon. A logon whose
// token item is this or empty is tokenless: it proves nothing, and no check
// of it fails.
inline constexpr char TZ_NO_TOKEN_ITEM[] = "text2";
inline bool TzIsTokenless(const std::string& item) { return item.empty() || item == TZ_NO_TOKEN_ITEM; }

// The encoded hash of the token, or nothing when it could not be made (the
// library could not start, no memory, or a token that is not 8 characters).
std::optional<std::string> TzHashUserToken(const std::string& token);

// True when the field holds an encoded hash.
bool TzIsUserTokenHash(const std::string& field);

enum class TzTokenMatch {
    None,       // no match
    Hash,       // the field's hash matches the token
    OldCheck,   // the field's old check value matches: replace it with the hash
    Unchecked,  // the hash check's wait for its turn passed: it did not run
};
// The token was proved (Hash or OldCheck).
inline bool TzTokenMatched(TzTokenMatch match) { return match == TzTokenMatch::Hash || match == TzTokenMatch::OldCheck; }

// Where a check by hash comes from and how long it may wait for its turn
// (see below).
class TzCheckCancel;
struct TzCheckTurn {
    // The peer's address (a server's session); empty for the local checks.
    std::string source;
    // The user named, whose right token proves the user at the source
    // (tz/core/TzStanding.h).
    std::string user;
    // The user named has proved a logon from the source before.
    bool known = false;
    // The end of the wait, such as the end of the connection's logon time;
    // none: the limits' wait.
    std::optional<std::chrono::steady_clock::time_point> until;
    // What ends the wait from another thread; none: only its end does.
    const TzCheckCancel* cancel = nullptr;
};

// Checks the token against the field: a hash, or else an old check value
// computed with the identifier. None for an empty identifier (old check
// values only), a token that is not 8 characters, or an empty field. A
// check by hash waits for its turn (see below). A token that is not 8
// characters, from a source, is refused as TzRefuseUncheckedToken does.
TzTokenMatch TzVerifyUserToken(const std::string& field, const std::string& userID, const std::string& token,
                               const TzCheckTurn& turn = {});

// A token that no record can check (a name not in the user table, a token
// that is not 8 characters) from a source: refused after a hash check of
// its own against a stand-in, which waits its turn and takes the time of
// any check, so that the time of a refusal does not tell which names exist.
// It counts as a failure of the source, of no user. None (Unchecked when
// the check did not get its turn); None at once for a tokenless logon or a
// check without a source (the local logon).
TzTokenMatch TzRefuseUncheckedToken(const std::string& token, const TzCheckTurn& turn);

// The old check value of token and identifier, with the installation's
// settings "Configuration"/"TokenCheckOrder1" and "TokenCheckOrder2" (two
// permutations of the digits 0 to 7) and "Configuration"/"TokenCheckMix" (an
// 8-character mixing key); a setting that is not well formed is taken at its
// default. Nothing for an empty identifier or a token that is not 8
// characters. Only reading tables of earlier versions needs it.
std::optional<std::string> TzOldTokenCheck(const std::string& userID, const std::string& token);

// Access codes kept as settings (the support access code): the same salted
// Argon2id hash in its encoded text form, for a code of any length from 1.
// Nothing when the code is empty or no hash could be made.
std::optional<std::string> TzHashAccessCode(const std::string& code);
// True when the stored hash is one this program makes and the code matches
// it; false for an empty code or anything that is not such a hash.
bool TzVerifyAccessCode(const std::string& stored, const std::string& code);

// The token checks by hash (TzVerifyUserToken, TzVerifyAccessCode) cost tens
// of megabytes each while they run, so the process runs only a few at once:
// the rest wait for their turn, each until the end its TzCheckTurn names
// (a server's session: the end of its connection's logon time) or, naming
// none, at most the wait; a check whose wait passes is not run (the log says
// so, "KES131"). The waiting checks are in queues by source (a server names
// the peer's address; the local checks share the unnamed one) that take
// turns, one check each, and the checks of one queue go in the order they
// came, so that a flood of checks from one peer delays another peer's check
// by a few checks only; a known source goes first, and sources or network
// blocks whose checks failed wait behind the others (tz/core/TzCheckTurns.h).
// A source that has proved nothing has only a few checks waiting in its
// turns: one beyond them waits behind all others. A right token of a check
// with a source proves its user there, a wrong one counts against the
// source (TzProcessStanding).
// By default half the cores (at least 1, at most 4) run at once and a check
// without an end of its own waits at most 10 seconds. Tests may change both,
// also while checks wait (a waiting check keeps to the wait set last); with
// `atOnce` 0 no check runs and every one waits out its wait.
struct TzHashCheckLimits {
    unsigned atOnce = 1;
    std::chrono::milliseconds wait{10000};
};
TzHashCheckLimits TzGetHashCheckLimits();
void TzSetHashCheckLimits(const TzHashCheckLimits& limits);
// What one hash check holds while it runs (the hash's memory cost).
std::size_t TzHashCheckBytes();
// The memory the running checks may hold together (0: no bound, the
// default): fewer run at once than the limits allow when their memory would
// pass it, but one always may. The servers keep a part of their memory
// budget for the checks this way (tz/net/TzServerBudget.h).
void TzSetHashCheckMemory(std::size_t bytes);
// How many hash checks have run, and how many were refused for time, since
// the process started; how many wait now.
struct TzHashCheckCounts {
    unsigned long long run = 0;
    unsigned long long refused = 0;
    unsigned peakAtOnce = 0;
    unsigned waiting = 0;
};
TzHashCheckCounts TzGetHashCheckCounts();
// Forgets which sources and blocks had checks fail, and what was proved
// (tests start clean).
void TzForgetFailedHashChecks();
// Ends the wait of the checks that name it, from any thread: a check that
// has not had its turn leaves its queue and does not run (Unchecked, logged
// as cancelled); one that runs already finishes. For the owner of checks
// that nobody waits for any more, such as a closed connection's session.
class TzCheckCancel {
public:
    void Cancel();
    bool Cancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled{false};
};

// The support access code's setting ("Configuration"/"SupportCode") where
// none is stored: the hash of the code the program ships with. The System
// page of the settings sheet stores a new one.
inline constexpr const char* kTzSupportCodeDefault =
    "$argon2id$v=19$m=65536,t=2,p=1$y8yCUoZ1MUnL7qETI75QmA$0Bo0lMg7fmtHtMABzoJn3hDY/eBoHEiP4fNZEyeeubs";
