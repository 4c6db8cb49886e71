#include "tz/core/TzUserToken.h"

#include <sodium.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "tz/core/TzCheckTurns.h"
#include "tz/core/TzStanding.h"
#include "tz/kb/TzApp.h"
#ifdef TZ_TEST_HASH_CHECKS
#include "TzTestHashChecks.h"
#endif

namespace {

constexpr char kHashPrefix[] = "$argon2id$";

// The cost of a hash: the program's own, and in a build with the tests the
// least, which the test programs hash with while their check time is set
// (TzTestHashChecks.h).
struct HashCost {
    unsigned long long ops;
    std::size_t memory;
};
constexpr HashCost kProgramCost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
#ifdef TZ_TEST_HASH_CHECKS
constexpr HashCost kTestCost{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
std::atomic<long long> g_testCheckMs{-1};  // none set
#endif

HashCost CostToHash() {
#ifdef TZ_TEST_HASH_CHECKS
    if (g_testCheckMs.load() >= 0) return kTestCost;
#endif
    return kProgramCost;
}

bool HasCost(const std::string& hash, HashCost cost) {
    return crypto_pwhash_str_needs_rehash(hash.c_str(), cost.ops, cost.memory) == 0;
}

// Whether a stored hash is checked: only one of the cost this program hashes
// with is, so that a hand-edited table cannot make a logon take gigabytes or
// hours. What the check then waits besides: nothing, but for a hash of the
// tests' cost, the test's check time.
std::optional<std::chrono::milliseconds> CheckableHash(const std::string& hash) {
    if (HasCost(hash, kProgramCost)) return std::chrono::milliseconds(0);
#ifdef TZ_TEST_HASH_CHECKS
    const long long ms = g_testCheckMs.load();
    if (ms >= 0 && HasCost(hash, kTestCost)) return std::chrono::milliseconds(ms);
#endif
    return std::nullopt;
}

std::optional<std::string> HashSecret(const std::string& secret) {
    char out[crypto_pwhash_STRBYTES];
    const HashCost cost = CostToHash();
    if (crypto_pwhash_str(out, secret.data(), secret.size(), cost.ops, cost.memory) != 0) return std::nullopt;
    return std::string(out);
}

bool SodiumReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

// ------------------------------------------------------------ the gate

TzHashCheckLimits DefaultLimits() {
    TzHashCheckLimits limits;
    limits.atOnce = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
    return limits;
}

// Lets at most `atOnce` hash checks run; the others wait in their order
// (TzCheckTurns), each until its turn comes, it is cancelled or its wait
// ends: at its own end when it names one, else when the limits' wait has
// passed.
class HashGate {
public:
    static HashGate& Instance() {
        static HashGate gate;
        return gate;
    }

    // False when the turn did not come.
    bool Enter(const TzCheckTurn& turn) {
        std::unique_lock lock(m_mutex);
        const TzCheckTurns::Ticket me = m_waiting.Join(turn.source, turn.known, std::chrono::steady_clock::now(), turn.user);
        auto cancelled = [&turn] { return turn.cancel && turn.cancel->Cancelled(); };
        auto myTurn = [&] {
            return !cancelled() && m_running < AtOnce() &&
                   m_waiting.Next(std::chrono::steady_clock::now()) == me;
        };
        // Without an end of its own, the wait as it is set now: a shorter
        // one set meanwhile ends it.
        const auto entered = std::chrono::steady_clock::now();
        auto end = [&] { return turn.until ? *turn.until : entered + m_limits.wait; };
        while (!myTurn() && !cancelled() && std::chrono::steady_clock::now() < end())
            m_changed.wait_until(lock, end());
        const bool served = myTurn();
        m_waiting.Leave(me, served);
        m_changed.notify_all();
        if (!served) {
            ++m_counts.refused;
            return false;
        }
        ++m_running;
        ++m_counts.run;
        m_counts.peakAtOnce = std::max(m_counts.peakAtOnce, m_running);
        return true;
    }
    // A check that ran leaves; whether the secret matched counts for its
    // source's standing.
    void Leave(const TzCheckTurn& turn, bool matched) {
        NoteOutcome(turn, matched);
        std::lock_guard lock(m_mutex);
        --m_running;
        m_changed.notify_all();
    }
    void ForgetFailures() {
        TzProcessStanding().Forget();
        StandingChanged();
    }
    void StandingChanged() {
        std::lock_guard lock(m_mutex);
        m_waiting.StandingChanged();
        m_changed.notify_all();
    }
    static void NoteOutcome(const TzCheckTurn& turn, bool matched) {
        const auto now = std::chrono::steady_clock::now();
        if (matched)
            TzProcessStanding().NoteProved(turn.user, turn.source, now);
        else
            TzProcessStanding().NoteFailed(turn.user, turn.source, now);
    }
    // A waiting check's cancel was set: the waits look again.
    void Wake() {
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }
    TzHashCheckLimits Limits() {
        std::lock_guard lock(m_mutex);
        return m_limits;
    }
    void SetLimits(const TzHashCheckLimits& limits) {
        std::lock_guard lock(m_mutex);
        m_limits = limits;
        m_changed.notify_all();
    }
    void SetMemory(std::size_t bytes) {
        std::lock_guard lock(m_mutex);
        m_memory = bytes;
        m_changed.notify_all();
    }
    TzHashCheckCounts Counts() {
        std::lock_guard lock(m_mutex);
        TzHashCheckCounts counts = m_counts;
        counts.waiting = m_waiting.Waiting();
        return counts;
    }

private:
    // Under m_mutex: how many checks may run now, by the limits and by the
    // memory they may hold (one at least, unless the limits say none).
    unsigned AtOnce() const {
        if (!m_memory) return m_limits.atOnce;
        const auto fit = static_cast<unsigned>(std::max<std::size_t>(1, m_memory / TzHashCheckBytes()));
        return std::min(m_limits.atOnce, fit);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    TzCheckTurns m_waiting{TzProcessStanding()};
    unsigned m_running = 0;
    std::size_t m_memory = 0;
    TzHashCheckLimits m_limits = DefaultLimits();
    TzHashCheckCounts m_counts;
};

// A hash check with its turn at the gate: whether the secret matches, or
// nothing when the turn did not come within the wait; `after` is what the
// check waits besides (TzTestHashChecks.h). A check against the stand-in
// (`standIn`) matches nothing and fails only its source.
std::optional<bool> VerifyInTurn(const std::string& hash, const std::string& secret, const TzCheckTurn& turn,
                                 std::chrono::milliseconds after, bool standIn = false) {
    HashGate& gate = HashGate::Instance();
    const auto entered = std::chrono::steady_clock::now();
    if (!gate.Enter(turn)) {
        if (turn.cancel && turn.cancel->Cancelled()) {
            if (CTzApp* app = TzGetApp()) app->LogMsg("KES131 A token check was cancelled before its turn.", 43);
            return std::nullopt;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - entered);
        if (CTzApp* app = TzGetApp())
            app->LogMsg("KES131 A token check waited longer than " + std::to_string(waited.count()) +
                            " seconds for its turn and was refused.",
                        2);
        return std::nullopt;
    }
    const bool same = crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) == 0 && !standIn;
    if (after.count() > 0) std::this_thread::sleep_for(after);
    gate.Leave(turn, same);
    return same;
}

// The hash a token no record can check is checked against: of the costs
// this program hashes with, its secret thrown away when it was made.
constexpr char kStandInHash[] =
    "$argon2id$v=19$m=65536,t=2,p=1$m/GziBqF2Uk4kWBfasS/QA$eMwIajs1Q/xyUXDsRlaJfM8Je/GGcvGpq41yE82XnzU";

// The stand-in of the cost that checks run at now: the program's, and in a
// build with the tests the tests' own while their check time is set, so that
// a refused unknown name costs a test what any check costs it.
std::string StandInHash() {
#ifdef TZ_TEST_HASH_CHECKS
    if (g_testCheckMs.load() >= 0) {
        static const std::string testStandIn = [] {
            unsigned char secret[16];
            randombytes_buf(secret, sizeof secret);
            return HashSecret(std::string(reinterpret_cast<const char*>(secret), sizeof secret))
                .value_or(std::string(kStandInHash));
        }();
        return testStandIn;
    }
#endif
    return kStandInHash;
}

// ------------------------------------------------------------ old check

// Defaults of the installation settings of the old check. They are no
// secret: the old check value only scrambles the token, which is why tables
// holding one are moved to the hash.
constexpr char kDefaultOrder1[] = "52741036";
constexpr char kDefaultOrder2[] = "36015472";
constexpr char kDefaultMix[] = "Hl7qWx2K";

bool IsPermutation(const std::string& s) {
    if (s.size() != 8) return false;
    bool seen[8] = {};
    for (char c : s) {
        if (c < '0' || c > '7' || seen[c - '0']) return false;
        seen[c - '0'] = true;
    }
    return true;
}

std::string Setting(const char* key, const char* def, bool (*valid)(const std::string&)) {
    CTzApp* app = TzGetApp();
    std::string value = app ? app->GetProfileString("Configuration", key, def) : std::string(def);
    return valid(value) ? value : std::string(def);
}

bool IsMixKey(const std::string& s) { return s.size() == 8; }

int Signed(char c) { return static_cast<signed char>(c); }

}  // namespace

std::optional<std::string> TzOldTokenCheck(const std::string& userID, const std::string& token) {
    if (userID.empty() || token.size() != TZ_USER_TOKEN_LENGTH) return std::nullopt;
    const std::string order1 = Setting("TokenCheckOrder1", kDefaultOrder1, IsPermutation);
    const std::string order2 = Setting("TokenCheckOrder2", kDefaultOrder2, IsPermutation);
    const std::string mix = Setting("TokenCheckMix", kDefaultMix, IsMixKey);

    std::string id;
    while (id.size() < 8) id += userID;
    id.resize(8);

    std::string check;
    for (int i = 0; i < 8; ++i) {
        int sum = Signed(token[order1[i] - '0']) + Signed(id[order2[i] - '0']) + Signed(mix[i]);
        if (sum > 256) sum -= 256;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(sum));
        check += digits;
    }
    return check;
}

// ----------------------------------------------------------------- hash

std::optional<std::string> TzHashUserToken(const std::string& token) {
    if (token.size() != TZ_USER_TOKEN_LENGTH || !SodiumReady()) return std::nullopt;
    return HashSecret(token);
}

bool TzIsUserTokenHash(const std::string& field) { return field.rfind(kHashPrefix, 0) == 0; }

void TzCheckCancel::Cancel() {
    m_cancelled = true;
    HashGate::Instance().Wake();
}

TzTokenMatch TzRefuseUncheckedToken(const std::string& token, const TzCheckTurn& turn) {
    if (turn.source.empty() || TzIsTokenless(token) || !SodiumReady()) return TzTokenMatch::None;
    TzCheckTurn nobody = turn;
    nobody.user.clear();
    nobody.known = false;
    const std::string standIn = StandInHash();
    const auto after = CheckableHash(standIn).value_or(std::chrono::milliseconds(0));
    return VerifyInTurn(standIn, token, nobody, after, true) ? TzTokenMatch::None : TzTokenMatch::Unchecked;
}

TzTokenMatch TzVerifyUserToken(const std::string& field, const std::string& userID, const std::string& token,
                               const TzCheckTurn& turn) {
    if (token.size() != TZ_USER_TOKEN_LENGTH) return TzRefuseUncheckedToken(token, turn);
    if (field.empty()) return TzTokenMatch::None;
    if (TzIsUserTokenHash(field)) {
        if (field.size() >= crypto_pwhash_STRBYTES || !SodiumReady()) return TzTokenMatch::None;
        // The hash text names its own memory and time cost (CheckableHash).
        const auto after = CheckableHash(field);
        if (!after) return TzTokenMatch::None;
        const std::optional<bool> same = VerifyInTurn(field, token, turn, *after);
        if (!same) return TzTokenMatch::Unchecked;
        return *same ? TzTokenMatch::Hash : TzTokenMatch::None;
    }
    std::optional<std::string> check = TzOldTokenCheck(userID, token);
    bool same = check && check->size() == field.size() && sodium_memcmp(check->data(), field.data(), field.size()) == 0;
    if (!same) return TzTokenMatch::None;
    if (!turn.source.empty()) {
        TzProcessStanding().NoteProved(turn.user, turn.source, std::chrono::steady_clock::now());
        HashGate::Instance().StandingChanged();
    }
    return TzTokenMatch::OldCheck;
}

std::optional<std::string> TzHashAccessCode(const std::string& code) {
    if (code.empty() || !SodiumReady()) return std::nullopt;
    return HashSecret(code);
}

bool TzVerifyAccessCode(const std::string& stored, const std::string& code) {
    if (code.empty() || !TzIsUserTokenHash(stored) || stored.size() >= crypto_pwhash_STRBYTES || !SodiumReady())
        return false;
    // Only the costs this program hashes with are verified (CheckableHash).
    const auto after = CheckableHash(stored);
    if (!after) return false;
    return VerifyInTurn(stored, code, {}, *after).value_or(false);
}

TzHashCheckLimits TzGetHashCheckLimits() { return HashGate::Instance().Limits(); }
void TzSetHashCheckLimits(const TzHashCheckLimits& limits) { HashGate::Instance().SetLimits(limits); }
// The program's cost, also while the tests hash at the least: their checks
// keep the memory share the program's take.
std::size_t TzHashCheckBytes() { return kProgramCost.memory; }
void TzSetHashCheckMemory(std::size_t bytes) { HashGate::Instance().SetMemory(bytes); }
TzHashCheckCounts TzGetHashCheckCounts() { return HashGate::Instance().Counts(); }
void TzForgetFailedHashChecks() { HashGate::Instance().ForgetFailures(); }

#ifdef TZ_TEST_HASH_CHECKS
void TzSetTestHashCheck(std::optional<std::chrono::milliseconds> checkTime) {
    g_testCheckMs = checkTime ? std::max<long long>(0, checkTime->count()) : -1;
}
std::optional<std::chrono::milliseconds> TzGetTestHashCheck() {
    const long long ms = g_testCheckMs.load();
    if (ms < 0) return std::nullopt;
    return std::chrono::milliseconds(ms);
}
#endif
