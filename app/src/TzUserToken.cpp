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

namespace {

constexpr char kHashPrefix[] = "$argon2id$";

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
// nothing when the turn did not come within the wait. A check against the
// stand-in (`standIn`) matches nothing and fails only its source.
std::optional<bool> VerifyInTurn(const std::string& hash, const std::string& secret, const TzCheckTurn& turn,
                                 bool standIn = false) {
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
    gate.Leave(turn, same);
    return same;
}

// The hash a token no record can check is checked against: of the costs
// this program hashes with, its secret thrown away when it was made.
constexpr char kStandInHash[] =
    "$argon2id$v=19$m=65536,t=2,p=1$m/GziBqF2Uk4kWBfasS/QA$eMwIajs1Q/xyUXDsRlaJfM8Je/GGcvGpq41yE82XnzU";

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
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, token.data(), token.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return std::string(out);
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
    return VerifyInTurn(kStandInHash, token, nobody, true) ? TzTokenMatch::None : TzTokenMatch::Unchecked;
}

TzTokenMatch TzVerifyUserToken(const std::string& field, const std::string& userID, const std::string& token,
                               const TzCheckTurn& turn) {
    if (token.size() != TZ_USER_TOKEN_LENGTH) return TzRefuseUncheckedToken(token, turn);
    if (field.empty()) return TzTokenMatch::None;
    if (TzIsUserTokenHash(field)) {
        if (field.size() >= crypto_pwhash_STRBYTES || !SodiumReady()) return TzTokenMatch::None;
        // The hash text names its own memory and time cost: only the costs
        // this program hashes with are verified, so that a hand-edited table
        // cannot make a logon take gigabytes or hours.
        if (crypto_pwhash_str_needs_rehash(field.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                           crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
            return TzTokenMatch::None;
        const std::optional<bool> same = VerifyInTurn(field, token, turn);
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
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, code.data(), code.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return std::string(out);
}

bool TzVerifyAccessCode(const std::string& stored, const std::string& code) {
    if (code.empty() || !TzIsUserTokenHash(stored) || stored.size() >= crypto_pwhash_STRBYTES || !SodiumReady())
        return false;
    // Only the costs this program hashes with are verified (see above).
    if (crypto_pwhash_str_needs_rehash(stored.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return false;
    return VerifyInTurn(stored, code, {}).value_or(false);
}

TzHashCheckLimits TzGetHashCheckLimits() { return HashGate::Instance().Limits(); }
void TzSetHashCheckLimits(const TzHashCheckLimits& limits) { HashGate::Instance().SetLimits(limits); }
std::size_t TzHashCheckBytes() { return crypto_pwhash_MEMLIMIT_INTERACTIVE; }
void TzSetHashCheckMemory(std::size_t bytes) { HashGate::Instance().SetMemory(bytes); }
TzHashCheckCounts TzGetHashCheckCounts() { return HashGate::Instance().Counts(); }
void TzForgetFailedHashChecks() { HashGate::Instance().ForgetFailures(); }
