#include "TzCrowdKit.h"

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "TzNodeTestKit.h"
#include "TzTestFolder.h"
#include "TzTestPorts.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzChatServer.h"
#include "tz/net/TzLogLimiter.h"
#include "tz/net/TzNodeServer.h"
#include "tz/platform/PathMap.h"
#include "tz/net/TzRAOServer.h"

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

namespace {

double MillisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The address ranges (127.<range>...) of the honest user and the attacks.
constexpr int kKnownRange = 1;    // the honest user's known address and discussion client
constexpr int kNewRange = 2;      // the honest user's new addresses, one per logon
constexpr int kCrowdRange = 10;   // the attackers' own addresses
constexpr int kFreshRange = 20;   // attackers that come from a new address each time (20 and up)
constexpr int kOfficeRange = 3;   // an office's users, one address each in one block

constexpr const char* kHonestGroup = "Honest";

// What the line of a connection refused at the memory budget holds.
constexpr const char* kRefusedAtBudget = "refused: the server holds";

// The threads of this process now.
std::size_t ThreadCount() {
    std::size_t n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++n;
        closedir(dir);
    }
    return n;
}

// A fresh address for each call, of every attack of the process.
std::string FreshAddress() {
    static std::atomic<int> next{0};
    const int n = next++;
    return TzCrowdAddress(kFreshRange + n / 62500, n % 62500);
}

// A node client of the crowd, from the address; false when it did not get
// through its handshake.
bool ConnectNode(TzNodeTestClient& client, int port, const std::string& from) {
    return client.Connect(port, from, TzCrowd::kWaitSeconds);
}

// A discussion client of the crowd connected from the address (its reads
// and writes waiting that long at most), not logged on.
bool ConnectChat(TzChatTestClient& client, int port, const std::string& from,
                 long waitSeconds = TzCrowd::kWaitSeconds) {
    TzTlsTestClient::Options options;
    options.from = from;
    options.waitSeconds = waitSeconds;
    options.waitOnWrites = true;
    return client.TzTlsTestClient::Connect(port, options);
}

// A discussion client of the crowd, logged on in the group; false when the
// server refused it or did not answer.
bool JoinChat(TzChatTestClient& client, int port, const std::string& from, const std::string& user,
              const std::string& group, long waitSeconds = TzCrowd::kWaitSeconds) {
    if (!ConnectChat(client, port, from, waitSeconds) || !client.Logon(user, group)) return false;
    // The group's next lines (another member's join, a burst) may come in
    // the record of the joining line, after it.
    const Lines lines = client.ReadUntil(TzChatTestClient::Join(user));
    return std::find(lines.begin(), lines.end(), TzChatTestClient::Join(user)) != lines.end() &&
           client.m_lastType != CLOSE_REQ;
}

// How long a connection the server must close may take to be closed before
// an attacker counts it as kept: many times what a busy machine takes.
constexpr std::chrono::seconds kClosedWithin{15};

// Waits up to `limit` for the server to close the connection (true); the
// records it sends meanwhile are read and passed over.
bool ClosedWithin(TzTlsTestClient& client, const TzCrowd& crowd, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end && !crowd.Stopping()) {
        if (client.Closed()) {
            CTzNetMsg record;
            if (!client.Receive(record)) return true;
            continue;
        }
        crowd.Pause(std::chrono::milliseconds(20));
    }
    return false;
}

// The time of a right logon at the node port from the address (its
// connection and handshake included), or -1 when it is not accepted.
double RightLogonMillis(int port, const std::string& from) {
    const auto start = Clock::now();
    TzNodeTestClient client;
    if (!client.Connect(port, from, 20)) return -1;
    if (client.Logon(TzCrowdServers::kUser, TzCrowdServers::kUserId, TzCrowdServers::kToken) != "Logon Accepted")
        return -1;
    return MillisSince(start);
}

// A record that holds the user's token: the administrator's logon, which
// only the administered session that proved itself may get.
bool HoldsToken(const CTzNetMsg& msg) {
    auto token = [](const std::string& text) { return text.find(TzCrowdServers::kToken) != std::string::npos; };
    return token(msg.m_strText) || std::any_of(msg.m_List1.begin(), msg.m_List1.end(), token) ||
           std::any_of(msg.m_List2.begin(), msg.m_List2.end(), token);
}

// Reads what the server has sent the crowd's client and not read yet (to
// the connection's end, when the server closed it), counting the records
// that hold the token.
void TakeWaiting(TzCrowd& crowd, TzTlsTestClient& client) {
    while (client.Closed()) {
        CTzNetMsg record;
        if (!client.Receive(record)) return;
        if (HoldsToken(record)) ++crowd.secrets;
    }
}

// The time of the administered side's right logon at the administration
// port from the address until the console's logon, with the user's token,
// reached it; -1 when the logon is refused or the console's logon does not
// come.
double AdministeredMillis(int port, const std::string& from) {
    const auto start = Clock::now();
    TzTlsTestClient client;
    TzTlsTestClient::Options options;
    options.from = from;
    options.waitSeconds = 20;
    if (!client.Connect(port, options) ||
        !client.Send(RAO_LOGON_REQ, "Service request [crowd]",
                     {"", TzCrowdServers::kToken, TzCrowdServers::kUser, TzCrowdServers::kUserId}))
        return -1;
    CTzNetMsg answer, logon;
    if (!client.Receive(answer) || answer.m_strText != "Logon Accepted" || !client.Receive(logon)) return -1;
    const bool console = (logon.m_nType & NETMSG_CODE_MASK) == RAO_SRV_LOGON_REQ && logon.m_List1.size() > 1 &&
                         logon.m_List1[1] == TzCrowdServers::kToken;
    return console ? MillisSince(start) : -1;
}

// The time a line takes to come back to its sender, or -1 when it does not.
double EchoMillis(TzChatTestClient& client, const std::string& line) {
    const auto start = Clock::now();
    if (!client.Send(NUL_REQ, line)) return -1;
    const Lines got = client.ReadUntil(line);
    return !got.empty() && got.back() == line ? MillisSince(start) : -1;
}

// The process's resident memory now.
std::size_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE));
}

// The CPU time a clock counted, in milliseconds.
double CpuMillis(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0;
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// The highest counts of the heap's bytes and of the process's resident
// memory seen while it runs, above what they were when it began.
class MemoryPeak {
public:
    MemoryPeak() : m_idle(TzLiveHeapBytes()), m_idleResident(ResidentBytes()), m_peak(m_idle), m_peakResident(m_idleResident) {
        m_thread = std::thread([this] {
            while (!m_done) {
                m_peak = std::max(m_peak.load(), TzLiveHeapBytes());
                m_peakResident = std::max(m_peakResident.load(), ResidentBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~MemoryPeak() { End(); }
    void End() {
        m_done = true;
        if (m_thread.joinable()) m_thread.join();
    }
    double GrowthMiB() const { return Growth(m_peak, m_idle); }
    double ResidentGrowthMiB() const { return Growth(m_peakResident, m_idleResident); }
    // The CPU time of the process's threads but the caller's and this one's.
    double OthersCpuMillis() {
        clockid_t own;
        const double sampler =
            m_thread.joinable() && pthread_getcpuclockid(m_thread.native_handle(), &own) == 0 ? CpuMillis(own) : 0;
        return CpuMillis(CLOCK_PROCESS_CPUTIME_ID) - CpuMillis(CLOCK_THREAD_CPUTIME_ID) - sampler;
    }

private:
    static double Growth(std::size_t peak, std::size_t idle) { return double(peak - std::min(peak, idle)) / (1 << 20); }
    std::size_t m_idle, m_idleResident;
    std::atomic<std::size_t> m_peak, m_peakResident;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// The time from now until the process's other threads (the servers', once
// the crowd has ended) used less than the share of a core in two windows of
// 250 ms in a row, counted to the first of them; -1 when that did not come
// within the limit.
double MillisUntilIdle(MemoryPeak& sampler, std::chrono::milliseconds limit, double idleShare) {
    constexpr auto kWindow = std::chrono::milliseconds(250);
    const auto start = Clock::now();
    int quiet = 0;
    Clock::time_point quietSince;
    while (Clock::now() - start < limit) {
        const auto windowStart = Clock::now();
        const double before = sampler.OthersCpuMillis();
        std::this_thread::sleep_for(kWindow);
        const double used = sampler.OthersCpuMillis() - before;
        const double spent = std::chrono::duration<double, std::milli>(Clock::now() - windowStart).count();
        if (used >= idleShare * spent) {
            quiet = 0;
            continue;
        }
        if (quiet++ == 0) quietSince = windowStart;
        if (quiet == 2) return std::chrono::duration<double, std::milli>(quietSince - start).count();
    }
    return -1;
}

// ------------------------------------------------------------------ attacks

// The empty items of each list of a record of many items: 999,998 in all,
// within what any record may hold, and each a string decoded.
constexpr std::size_t kItemsPerList = 499999;

// The address of an attacker of a row (from 0): one of the crowd's own, or
// one of the block of the honest user's new addresses that she does not
// use (from its end), a block she has not proved from before the crowd.
using AttackerAddress = std::string (*)(int attacker);
std::string OwnAddress(int attacker) { return TzCrowdAddress(kCrowdRange, attacker); }
std::string InHonestNewBlock(int attacker) { return TzCrowdAddress(kNewRange, 249 - attacker); }

// Connections from each address that do their handshake, send the first
// bytes of a record (or nothing) and are made again when the server closes
// them.
class HeldConnections : public TzCrowdAttack {
public:
    explicit HeldConnections(std::size_t bytes, AttackerAddress from = OwnAddress) : m_bytes(bytes), m_from(from) {}
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        const std::string begun = TzEncodeRecord(GET_FILE, "Roses.htx").substr(0, m_bytes);
        const int port = site.servers.NodePort();
        for (int a = 0; a < site.addresses; ++a) {
            crowd.Run([&crowd, port, begun, from = m_from(a), n = site.perAddress] {
                std::vector<std::unique_ptr<TzNodeTestClient>> held(static_cast<std::size_t>(n));
                while (!crowd.Stopping()) {
                    for (auto& client : held) {
                        if (client && !client->Closed()) continue;
                        client = std::make_unique<TzNodeTestClient>();
                        if (ConnectNode(*client, port, from) && (begun.empty() || client->WriteBytes(begun)))
                            ++crowd.sent;
                    }
                    crowd.Pause(std::chrono::milliseconds(20));
                }
            });
        }
    }

private:
    std::size_t m_bytes;
    AttackerAddress m_from;
};

std::string FreshBlockAddress();

// Connections from new addresses (of `address`), at both ports, that log
// the user on with wrong tokens, one logon each: no address fails often
// enough to be locked out, yet every logon costs a token check.
class WrongTokens : public TzCrowdAttack {
public:
    explicit WrongTokens(std::string (*address)() = FreshAddress) : m_address(address) {}
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        for (int a = 0; a < site.addresses; ++a) {
            crowd.Run([&crowd, port = site.servers.NodePort(), address = m_address] {
                while (!crowd.Stopping()) {
                    TzNodeTestClient client;
                    if (!client.Connect(port, address(), 30)) {
                        crowd.Pause(std::chrono::milliseconds(50));
                        continue;
                    }
                    client.Logon(TzCrowdServers::kUser, TzCrowdServers::kUserId, "wrong-99");
                    ++crowd.sent;
                }
            });
            crowd.Run([&crowd, port = site.servers.ChatPort(), address = m_address] {
                while (!crowd.Stopping()) {
                    TzChatTestClient client;
                    TzTlsTestClient::Options options;
                    options.from = address();
                    if (!client.TzTlsTestClient::Connect(port, options)) {
                        crowd.Pause(std::chrono::milliseconds(50));
                        continue;
                    }
                    client.Logon(TzCrowdServers::kUser, "Room", "wrong-99");
                    CTzNetMsg reply;
                    client.Receive(reply);
                    ++crowd.sent;
                }
            });
        }
    }

private:
    std::string (*m_address)();
};

// Connections that do not log on, each sending the first `count` MiB of a
// large record and then nothing, made again when closed.
class BegunLargeRecords : public TzCrowdAttack {
public:
    void Prepare(const TzCrowdSite& site) override {
        // Items of about a MiB each (a text holds a MiB of characters at most).
        const std::size_t bytes = std::size_t(site.scale) << 20;
        const Lines items(std::size_t(site.scale) + 1, std::string((std::size_t(1) << 20) - 64, 'x'));
        m_begun = TzEncodeRecord(GET_FILE, "Roses.htx", items).substr(0, bytes);
    }
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        for (int a = 0; a < site.addresses; ++a)
            for (int i = 0; i < site.perAddress; ++i)
                crowd.Run([this, &crowd, port = site.servers.NodePort(), from = TzCrowdAddress(kCrowdRange, a)] {
                    while (!crowd.Stopping()) {
                        TzNodeTestClient client;
                        if (!ConnectNode(client, port, from)) {
                            crowd.Pause(std::chrono::milliseconds(50));
                            continue;
                        }
                        ++crowd.sent;
                        constexpr std::size_t kChunk = 64 << 10;
                        for (std::size_t at = 0; at < m_begun.size() && !crowd.Stopping(); at += kChunk)
                            if (!client.WriteBytes(m_begun.substr(at, kChunk))) break;
                        while (!crowd.Stopping() && !client.Closed()) crowd.Pause(std::chrono::milliseconds(50));
                    }
                });
    }

private:
    std::string m_begun;
};

// Whether the server kept connections after a record it should have closed
// them for: each kept one is a fault. The measures end once each attacker
// has had its first verdict, which takes a while when the connection is
// kept.
class Verdicts {
public:
    void Decided(bool kept, TzCrowd& crowd) {
        if (crowd.Stopping()) return;
        if (kept) ++crowd.faults;
        ++m_count;
    }
    // The attackers that had no verdict (none of their records reached the
    // server in that time).
    long Wait(int attackers, const TzCrowd& crowd) const {
        TzEventually([&] { return m_count >= attackers || crowd.Stopping(); }, std::chrono::seconds(30));
        return crowd.Stopping() ? 0 : std::max(0L, long(attackers) - long(m_count));
    }

private:
    std::atomic<int> m_count{0};
};

// A node client logged on with the account from the address; its reads and
// writes wait the crowd's time from then on. False when it was not accepted.
bool LogOnNode(TzNodeTestClient& client, int port, const std::string& from) {
    if (!client.Connect(port, from, 30) ||
        client.Logon(TzCrowdServers::kUser, TzCrowdServers::kUserId, TzCrowdServers::kToken) != "Logon Accepted")
        return false;
    client.SetWait(TzCrowd::kWaitSeconds);
    return true;
}

// What the server closes a connection for when a record declares more
// items than its code may have.
constexpr const char* kRefusedAtCount = "items or more, beyond the";

// Node connections that send records of 999,998 empty items, again and
// again: before any logon, or logged on with the account after a large
// replacement (2 MiB, within the limits, answered), so that a connection's
// item limit holds after a record that took its decoder's room. A
// connection the server keeps after such a record is a fault (a handful of
// items is all a file request may have), and so is one closed for another
// reason than the count, and an attacker that never got its large record
// answered or that sent no record of many items.
class ManyItemsRecords : public TzCrowdAttack {
public:
    // With `wrongTokenFirst`, each attacker first logs the user on with a
    // wrong token once.
    explicit ManyItemsRecords(bool largeAfterLogon, AttackerAddress from = OwnAddress, bool wrongTokenFirst = false)
        : m_largeAfterLogon(largeAfterLogon), m_from(from), m_wrongTokenFirst(wrongTokenFirst) {}
    void Prepare(const TzCrowdSite& site) override {
        m_many = TzEmptyItemsRecord(GET_FILE, kItemsPerList);
        if (m_largeAfterLogon) m_large = TzEncodeRecord(REPLACE_FILE, "Roses.htx", Lines(32, std::string(64 << 10, 'r')));
        site.servers.App().log.Watch("IAX146", kRefusedAtCount);
    }
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        for (int a = 0; a < site.addresses; ++a)
            crowd.Run([this, &crowd, port = site.servers.NodePort(), from = m_from(a)] {
                if (m_wrongTokenFirst) {
                    TzNodeTestClient wrong;
                    if (ConnectNode(wrong, port, from) &&
                        wrong.Logon(TzCrowdServers::kUser, TzCrowdServers::kUserId, "wrong-99") != "Logon Accepted")
                        ++crowd.sent;
                }
                while (!crowd.Stopping()) {
                    TzNodeTestClient client;
                    if (!Ready(client, port, from)) {
                        crowd.Pause(std::chrono::milliseconds(50));
                        continue;
                    }
                    // The server may take long to read a record: the writes wait.
                    client.SetWait(30);
                    bool kept = false;
                    while (!crowd.Stopping()) {
                        // Sent once its write began: the server may close the
                        // connection at the count before the rest is written
                        // (and then keeps the address out for a while).
                        ++crowd.sent;
                        const bool closed =
                            !client.WriteBytes(m_many) || ClosedWithin(client, crowd, kClosedWithin);
                        if (!kept) m_verdicts.Decided(!closed, crowd);
                        if (closed && !crowd.Stopping()) ++m_closed;
                        if (closed) break;
                        kept = true;
                    }
                    // Not a flood of handshakes: the records are what is measured.
                    crowd.Pause(std::chrono::milliseconds(50));
                }
            });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        crowd.faults += m_verdicts.Wait(site.addresses, crowd);
        // Each closing says why, as far as the log's limit per address lets
        // such lines through.
        const std::size_t atCount = site.servers.App().LinesWith("IAX146", kRefusedAtCount);
        // (The connection of the wrong token, closed by its client, took one
        // line of that code of each address.)
        const long perSource = long(tz::net::TzLogLimiter::kPerSource) - (m_wrongTokenFirst ? 1 : 0);
        const long told = std::min(m_closed.load(), perSource * site.addresses);
        crowd.faults += std::max(0L, told - long(atCount));
        if (m_largeAfterLogon) crowd.faults += m_largeRefused.load();
    }

private:
    // The connection, logged on after its large record when asked.
    bool Ready(TzNodeTestClient& client, int port, const std::string& from) {
        if (!m_largeAfterLogon) return ConnectNode(client, port, from);
        if (!LogOnNode(client, port, from)) return false;
        client.SetWait(30);
        CTzNetMsg reply;
        if (client.WriteBytes(m_large) && client.Receive(reply) && (reply.m_nType & NETMSG_CODE_MASK) == REPLACE_FILE)
            return true;
        ++m_largeRefused;
        return false;
    }

    bool m_largeAfterLogon;
    AttackerAddress m_from;
    bool m_wrongTokenFirst;
    std::string m_large, m_many;
    Verdicts m_verdicts;
    std::atomic<long> m_closed{0};
    std::atomic<long> m_largeRefused{0};
};

// Logged-on clients that send records of 999,998 empty items as fast
// as the server reads them: at the discussion port (any name logs on) a
// connection kept after such a record is a fault, as a line needs few
// items; at the node port with the account, what it costs the others is
// measured.
class ManyItemsLoggedOn : public TzCrowdAttack {
public:
    explicit ManyItemsLoggedOn(bool atNode) : m_atNode(atNode) {}
    void Prepare(const TzCrowdSite&) override { m_many = TzEmptyItemsRecord(m_atNode ? GET_FILE : NUL_REQ, kItemsPerList); }
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        for (int a = 0; a < site.addresses; ++a)
            crowd.Run([this, &crowd, &servers = site.servers, a] {
                const std::string from = TzCrowdAddress(kCrowdRange, a);
                while (!crowd.Stopping()) {
                    TzChatTestClient client;  // speaks the node logon too
                    if (!LogOn(client, servers, from, a)) {
                        crowd.Pause(std::chrono::milliseconds(200));
                        continue;
                    }
                    client.SetWait(30);  // the server may take long to read a record
                    bool kept = false;
                    while (!crowd.Stopping()) {
                        // Sent once its write began, as above.
                        ++crowd.sent;
                        const bool written = client.WriteBytes(m_many);
                        if (m_atNode || kept) {
                            if (!written) break;  // the connection has ended
                            continue;
                        }
                        const bool closed = !written || ClosedWithin(client, crowd, kClosedWithin);
                        m_verdicts.Decided(!closed, crowd);
                        if (closed) break;
                        kept = true;
                    }
                    crowd.Pause(std::chrono::milliseconds(50));
                }
            });
    }

    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        if (!m_atNode) crowd.faults += m_verdicts.Wait(site.addresses, crowd);
    }

private:
    bool LogOn(TzChatTestClient& client, TzCrowdServers& servers, const std::string& from, int a) const {
        if (!m_atNode) return JoinChat(client, servers.ChatPort(), from, "Heavy" + std::to_string(a), "Heavy");
        TzTlsTestClient::Options options;
        options.from = from;
        options.waitSeconds = TzCrowd::kWaitSeconds;
        options.noDelay = true;
        if (!client.TzTlsTestClient::Connect(servers.NodePort(), options)) return false;
        const TzNodeRecord logon = TzNodeLogonRecord(TzCrowdServers::kUser, TzCrowdServers::kUserId);
        CTzNetMsg reply;
        return client.Send(logon.type, logon.text, logon.list1) && client.Receive(reply) &&
               reply.m_strText == "Logon Accepted";
    }

    bool m_atNode;
    std::string m_many;
    Verdicts m_verdicts;
};

// Logged-on node clients that pipeline requests for a topic (each answered
// by its lines) and never read an answer, `scale` thousand each at most.
class NodeNeverReaders : public TzCrowdAttack {
public:
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        std::string batch;
        for (int i = 0; i < kBatch; ++i) batch += TzEncodeRecord(GET_FILE, "Roses.htx");
        for (int a = 0; a < site.addresses; ++a)
            for (int i = 0; i < site.perAddress; ++i)
                crowd.Run([&crowd, batch, port = site.servers.NodePort(), from = TzCrowdAddress(kCrowdRange, a),
                           most = long(site.scale) * 1000] {
                    TzNodeTestClient client;
                    if (!LogOnNode(client, port, from)) return;
                    // A write that waits too long is tried again: the client
                    // still reads nothing.
                    for (long sent = 0; sent < most && !crowd.Stopping();) {
                        if (client.WriteBytes(batch)) {
                            sent += kBatch;
                            crowd.sent += kBatch;
                        } else if (client.Closed()) {
                            break;
                        }
                    }
                    while (!crowd.Stopping()) crowd.Pause(std::chrono::milliseconds(50));
                });
    }

private:
    static constexpr int kBatch = 64;
};

// Clients with a read right that each send records of `scale` MiB (a
// replacement of a topic nobody locked, answered at once) at about half a
// MiB a second, so that past half the budget they hold the pass for a
// record begun. Eight seconds on, an honest client sends a record of half
// that size: when it is answered only after one of theirs is whole, the
// pass was held from it.
class SlowRecords : public TzCrowdAttack {
public:
    void Prepare(const TzCrowdSite& site) override {
        m_record = Replacement(std::size_t(site.scale) << 20);
        m_honest = Replacement(std::size_t(site.scale) << 19);
    }
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        m_started = Clock::now();
        for (int a = 0; a < site.addresses; ++a)
            crowd.Run([this, &crowd, port = site.servers.NodePort(), from = TzCrowdAddress(kCrowdRange, a)] {
                TzNodeTestClient client;
                if (!LogOnNode(client, port, from)) return;
                constexpr std::size_t kChunk = 32 << 10;
                while (!crowd.Stopping()) {
                    for (std::size_t at = 0; at < m_record.size() && !crowd.Stopping(); at += kChunk) {
                        if (!client.WriteBytes(m_record.substr(at, kChunk))) return;
                        if (at + kChunk >= m_record.size()) ++crowd.sent;  // whole
                        crowd.Pause(std::chrono::milliseconds(60));
                    }
                    CTzNetMsg reply;
                    while (!crowd.Stopping() && !client.Receive(reply) && !client.Closed()) {
                    }
                }
            });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        std::this_thread::sleep_until(m_started + std::chrono::seconds(8));
        TzNodeTestClient client;
        if (!LogOnNode(client, site.servers.NodePort(), FreshAddress())) {
            ++crowd.faults;
            return;
        }
        client.SetWait(120);
        // Held behind the slow records, the honest one would be answered once
        // one of them is whole, which their pace alone makes long after it
        // began: however slow the machine, it is answered while they are all
        // still sending.
        const long wholeBefore = crowd.sent;
        CTzNetMsg reply;
        const bool answered = client.WriteBytes(m_honest) && client.Receive(reply);
        if (!answered || crowd.sent != wholeBefore) ++crowd.faults;
    }

private:
    static std::string Replacement(std::size_t bytes) {
        return TzEncodeRecord(REPLACE_FILE, "Roses.htx", Lines(bytes >> 16, std::string(64 << 10, 'r')));
    }
    Clock::time_point m_started;
    std::string m_record, m_honest;
};

// Discussion clients in one group that never read, while `scale` others in
// it talk in lines of the longest length and read their own. A server that
// logs more than a line for each never-reading client (its writes failing
// again and again at the default level) is at fault for each line more.
class ChatNeverReaders : public TzCrowdAttack {
public:
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        const int port = site.servers.ChatPort();
        // They are in the group before anyone talks, and read nothing then.
        for (int a = 0; a < site.addresses; ++a)
            for (int i = 0; i < site.perAddress; ++i) {
                auto client = std::make_unique<TzChatTestClient>();
                const std::string name = "Mute" + std::to_string(a * site.perAddress + i);
                if (!JoinChat(*client, port, TzCrowdAddress(kCrowdRange, a), name, "Crowd", 30)) continue;
                ++crowd.sent;
                m_readers.push_back(std::move(client));
            }
        for (int t = 0; t < site.scale; ++t)
            crowd.Run([&crowd, port, from = TzCrowdAddress(kCrowdRange + 1, t), t] {
                TzChatTestClient client;
                const std::string name = "Talk" + std::to_string(t);
                if (!JoinChat(client, port, from, name, "Crowd", 30)) return;
                std::string line = name + ": ";
                line.resize(CTzChatServer::kMaxLineBytes, 'x');
                while (!crowd.Stopping()) {
                    for (int i = 0; i < 8; ++i) client.Send(NUL_REQ, line);
                    if (client.ReadUntil(line).empty() && client.Closed()) break;
                }
            });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        const std::size_t lines = site.servers.App().LinesWith("SCX132");
        if (lines > m_readers.size()) crowd.faults += long(lines - m_readers.size());
    }

private:
    std::vector<std::unique_ptr<TzChatTestClient>> m_readers;
};

// Discussion clients that each send 300 lines and their leaving line in one
// write and close at once, while a member of their group reads. Each line
// that does not reach the group, and each of their connections the server
// still holds fifteen seconds after the last line came, is a fault.
class BurstAndLeave : public TzCrowdAttack {
public:
    static constexpr int kLines = 300;
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        const int port = site.servers.ChatPort();
        m_bursts = site.addresses * site.perAddress;
        m_witness = std::make_unique<TzChatTestClient>();
        if (!JoinChat(*m_witness, port, TzCrowdAddress(kCrowdRange + 1, 0), "Witness", "Burst", 30)) return;
        m_witness->SetWait(TzCrowd::kWaitSeconds);
        m_before = site.servers.ChatConnections();
        crowd.Run([this, &crowd] {
            while (!crowd.Stopping() && m_seen < long(m_bursts - m_unjoined) * (kLines + 1)) {
                for (const std::string& line : m_witness->ReadUntil("(none)"))
                    if (line.starts_with("B") && (line.find(": line ") != std::string::npos || line.ends_with(": has left")))
                        ++m_seen;
            }
        });
        for (int a = 0; a < site.addresses; ++a)
            for (int i = 0; i < site.perAddress; ++i)
                crowd.Run([this, &crowd, port, from = TzCrowdAddress(kCrowdRange, a), n = a * site.perAddress + i] {
                    TzChatTestClient client;
                    const std::string name = "B" + std::to_string(n);
                    if (!JoinChat(client, port, from, name, "Burst", 30)) {
                        ++m_unjoined;  // refused at the discussion shares: its burst is not expected
                        return;
                    }
                    std::string burst;
                    for (int l = 0; l < kLines; ++l)
                        burst += TzEncodeRecord(NUL_REQ, name + ": line " + std::to_string(l));
                    burst += TzEncodeRecord(CLOSE_REQ, name + ": has left");
                    if (client.WriteBytes(burst)) ++crowd.sent;
                    client.Drop();
                });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        const long expected = long(m_bursts - m_unjoined) * (kLines + 1);
        TzEventually([&] { return m_seen >= expected || crowd.Stopping(); }, std::chrono::seconds(30));
        crowd.faults += std::max(0L, expected - m_seen.load());
        TzEventually([&] { return site.servers.ChatConnections() <= m_before; }, std::chrono::seconds(15));
        crowd.faults += long(site.servers.ChatConnections()) - long(std::min(m_before, site.servers.ChatConnections()));
    }

private:
    int m_bursts = 0;
    std::size_t m_before = 0;
    std::unique_ptr<TzChatTestClient> m_witness;
    std::atomic<long> m_seen{0};
    std::atomic<int> m_unjoined{0};
};

// `scale` logons at the discussion port, one at a time, each under a group
// name of its own and from an address of its own, each closed at once. A
// group that cannot be opened afterwards is a fault.
class OneOffGroups : public TzCrowdAttack {
public:
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        crowd.Run([this, &crowd, port = site.servers.ChatPort(), count = site.scale] {
            for (int i = 0; i < count && !crowd.Stopping(); ++i) {
                TzChatTestClient client;
                JoinChat(client, port, FreshAddress(), "One" + std::to_string(i), "G" + std::to_string(i));
                ++crowd.sent;
            }
            m_done = true;
        });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        TzEventually([&] { return m_done || crowd.Stopping(); }, std::chrono::minutes(2));
        TzChatTestClient late;
        if (!JoinChat(late, site.servers.ChatPort(), FreshAddress(), "Late", "Fresh", 30)) ++crowd.faults;
    }

private:
    std::atomic<bool> m_done{false};
};

// `scale` logons with wrong tokens at the node port, one after the other,
// each from a new address so that no lockout binds. Each message window the
// servers leave open is a fault (the threads left are counted for every row).
class RefusedLogons : public TzCrowdAttack {
public:
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        m_windows = site.servers.OpenWindows();
        crowd.Run([this, &crowd, port = site.servers.NodePort(), count = site.scale] {
            for (int i = 0; i < count && !crowd.Stopping(); ++i) {
                TzNodeTestClient client;
                if (client.Connect(port, FreshAddress(), 30))
                    client.Logon(TzCrowdServers::kUser, TzCrowdServers::kUserId, "wrong-99");
                ++crowd.sent;
            }
            m_done = true;
        });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        TzEventually([&] { return m_done || crowd.Stopping(); }, std::chrono::minutes(2));
        // The node server's one summary window may open with the first
        // refused logon; any other window is one too many.
        const std::size_t allowed = m_windows + 1;
        const std::size_t open = site.servers.OpenWindows();
        crowd.faults += long(open) - long(std::min(allowed, open));
    }

private:
    std::size_t m_windows = 0;
    std::atomic<bool> m_done{false};
};

// Writers in groups of their own that send lines of the longest length, and
// now and then one far longer, without waiting for their echoes: what the
// groups keep is bound by the history budget.
class LinesKept : public TzCrowdAttack {
public:
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        for (int a = 0; a < site.addresses; ++a)
            crowd.Run([&crowd, port = site.servers.ChatPort(), from = TzCrowdAddress(kCrowdRange, a), a] {
                TzChatTestClient client;
                const std::string name = "W" + std::to_string(a);
                if (!JoinChat(client, port, from, name, "K" + std::to_string(a), 30)) return;
                std::string line = name + ": ";
                line.resize(CTzChatServer::kMaxLineBytes, 'k');
                const std::string tooLong(std::size_t(1) << 20, 'b');
                for (long n = 0; !crowd.Stopping(); ++n) {
                    if (!client.Send(NUL_REQ, n % 64 == 63 ? tooLong : line)) break;
                    ++crowd.sent;
                    if (n % 16 == 15) client.ReadUntil(line);
                }
            });
    }
};

// The first address of a /24 of its own for each call, of every attacker
// of the process: 127.<100...>.<n>.1.
std::string FreshBlockAddress() {
    constexpr int kFirstRange = 100, kRanges = 150;
    static std::atomic<int> next{0};
    const int n = next++ % (kRanges * 250);
    return "127." + std::to_string(kFirstRange + n / 250) + "." + std::to_string(n % 250) + ".1";
}

// An attacker of its parts (TzAttacker): each of its clients on a thread
// of its own opens a connection, proves what it proves, acts, and opens
// the next one once the connection has ended.
class PlannedAttack : public TzCrowdAttack {
public:
    explicit PlannedAttack(TzAttacker plan) : m_plan(std::move(plan)) {}

    void Prepare(const TzCrowdSite&) override {
        const bool full = m_plan.full;
        m_request = m_plan.atDiscussion ? TzEncodeRecord(NUL_REQ, "Crowd: a line of the crowd")
                                        : TzEncodeRecord(GET_FILE, "Roses.htx");
        // At the administration port: what the administered side sends.
        if (m_plan.atAdministration) m_request = TzEncodeRecord(RUN_PROCESS_RPL, "GetEnvironment");
        for (int i = 0; i < (full ? kFullBurst : kSmallBurst); ++i) m_burst += m_request;
        for (int i = 0; i < kBatch; ++i) m_batch += m_request;
        const std::size_t large = full ? std::size_t(2) << 20 : std::size_t(256) << 10;
        m_large = m_plan.atDiscussion
                      ? TzEncodeRecord(NUL_REQ, std::string(std::min(large, std::size_t(1) << 20) - 64, 'l'))
                      : TzEncodeRecord(REPLACE_FILE, "Roses.htx", Lines(large >> 16, std::string(64 << 10, 'r')));
        m_many = TzEmptyItemsRecord(m_plan.atDiscussion ? NUL_REQ : GET_FILE, full ? kItemsPerList : 25000);
        if (m_plan.atAdministration) {
            m_large = TzEncodeRecord(GET_FILE_RPL, "Roses.htx", Lines(large >> 16, std::string(64 << 10, 'r')));
            m_many = TzEmptyItemsRecord(RUN_PROCESS_RPL, full ? kItemsPerList : 25000);
        }
    }

    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        const int port = m_plan.atAdministration ? site.servers.AdminPort()
                         : m_plan.atDiscussion   ? site.servers.ChatPort()
                                                 : site.servers.NodePort();
        for (int c = 0; c < m_plan.clients; ++c)
            crowd.Run([this, &crowd, port] {
                while (!crowd.Stopping()) {
                    const int n = m_connections++;
                    const std::unique_ptr<TzTlsTestClient> client = Open(port, Address(n), n);
                    if (!client) {
                        crowd.Pause(std::chrono::milliseconds(std::max(50, m_plan.pauseMs)));
                        continue;
                    }
                    Act(crowd, *client);
                    TakeWaiting(crowd, *client);
                    client->Drop();
                    crowd.Pause(std::chrono::milliseconds(m_plan.pauseMs));
                }
            });
    }

private:
    static constexpr int kFullBurst = 2000, kSmallBurst = 100;
    static constexpr int kBatch = 64;
    static constexpr std::size_t kSlowBytes = 8;

    std::string Address(int n) const {
        switch (m_plan.from) {
            case TzAttacker::From::OneAddress: return TzCrowdAddress(m_plan.range, 0);
            case TzAttacker::From::OneBlock: return TzCrowdAddress(m_plan.range, n % 250);
            case TzAttacker::From::FreshBlock: break;
        }
        return FreshBlockAddress();
    }

    // A connection from the address, through its logon as the plan proves
    // it (a refused one included: the server closes it then); null when it
    // did not get through its handshake (or, without a token, its join).
    std::unique_ptr<TzTlsTestClient> Open(int port, const std::string& from, int n) const {
        const std::string name = "C" + std::to_string(m_plan.range) + "x" + std::to_string(n);
        using Proof = TzAttacker::Proof;
        if (m_plan.atAdministration) {
            auto client = std::make_unique<TzTlsTestClient>();
            TzTlsTestClient::Options options;
            options.from = from;
            options.waitSeconds = TzCrowd::kWaitSeconds;
            if (!client->Connect(port, options)) return nullptr;
            // Any logon but the right one: the user's with a wrong token,
            // or a name of its own without one.
            const bool wrong = m_plan.proof == Proof::WrongToken;
            if (m_plan.proof != Proof::None &&
                client->Send(RAO_LOGON_REQ, "Service request [crowd]",
                             {"", wrong ? "wrong-99" : "", wrong ? TzCrowdServers::kUser : name, "GUEST"})) {
                CTzNetMsg reply;
                client->Receive(reply);
            }
            return client;
        }
        if (m_plan.atDiscussion) {
            auto client = std::make_unique<TzChatTestClient>();
            const std::string group = "Crowd" + std::to_string(m_plan.range);
            // A logon without a token under the user's own name: it proves
            // nothing, and must not move what the user proved.
            if (m_plan.proof == Proof::TokenlessDiscussion || m_plan.proof == Proof::PublicSession) {
                if (!JoinChat(*client, port, from, TzCrowdServers::kUser, group)) return nullptr;
                return client;
            }
            if (!ConnectChat(*client, port, from)) return nullptr;
            if (m_plan.proof == Proof::WrongToken && client->Logon(TzCrowdServers::kUser, group, "wrong-99")) {
                CTzNetMsg reply;
                client->Receive(reply);
            }
            return client;
        }
        auto client = std::make_unique<TzNodeTestClient>();
        if (!client->Connect(port, from, TzCrowd::kWaitSeconds)) return nullptr;
        if (m_plan.proof == Proof::WrongToken)
            client->Logon(TzCrowdServers::kUser, TzCrowdServers::kUserId, "wrong-99");
        else if (m_plan.proof != Proof::None)
            client->Logon(name, "GUEST", "");
        return client;
    }

    void Act(TzCrowd& crowd, TzTlsTestClient& client) const {
        using Act = TzAttacker::Act;
        switch (m_plan.act) {
            case Act::Idle:
                while (!crowd.Stopping() && !client.PeerEnded()) crowd.Pause(std::chrono::milliseconds(50));
                return;
            case Act::Slow:
                for (std::size_t at = 0; !crowd.Stopping() && !client.PeerEnded();) {
                    const std::string bytes = m_request.substr(at, kSlowBytes);
                    if (!client.WriteBytes(bytes)) return;
                    at = (at + bytes.size()) % m_request.size();
                    if (at == 0) ++crowd.sent;
                    crowd.Pause(std::chrono::milliseconds(100));
                }
                return;
            case Act::BurstAndLeave:
                if (client.WriteBytes(m_burst)) ++crowd.sent;
                return;
            case Act::NeverRead:
                Repeat(crowd, client, m_batch, false);
                return;
            case Act::LargeRecords:
                Repeat(crowd, client, m_large, true);
                return;
            case Act::ManyItems:
                Repeat(crowd, client, m_many, true);
                return;
        }
    }

    // Writes the bytes again and again until the connection ends (a write
    // that waited too long is tried again), reading the answers meanwhile
    // when asked.
    static void Repeat(TzCrowd& crowd, TzTlsTestClient& client, const std::string& bytes, bool reads) {
        while (!crowd.Stopping() && !client.PeerEnded()) {
            if (!client.WriteBytes(bytes)) {
                crowd.Pause(std::chrono::milliseconds(20));
                continue;
            }
            ++crowd.sent;
            while (reads && client.Closed() && !client.PeerEnded()) {
                CTzNetMsg answer;
                if (!client.Receive(answer)) break;
                if (HoldsToken(answer)) ++crowd.secrets;
            }
        }
    }

    TzAttacker m_plan;
    std::string m_request, m_burst, m_batch, m_large, m_many;
    mutable std::atomic<int> m_connections{0};
};

class JoinedAttacks : public TzCrowdAttack {
public:
    explicit JoinedAttacks(std::vector<std::unique_ptr<TzCrowdAttack>> attacks) : m_attacks(std::move(attacks)) {}
    void Prepare(const TzCrowdSite& site) override {
        for (auto& attack : m_attacks) attack->Prepare(site);
    }
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        for (auto& attack : m_attacks) attack->Start(crowd, site);
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        for (auto& attack : m_attacks) attack->Finish(crowd, site);
    }

private:
    std::vector<std::unique_ptr<TzCrowdAttack>> m_attacks;
};

// What the log grows by under an attack: the bytes of its lines at the
// default level (3) written since Start. Past 1 MiB in 30 s of crowd (the
// time the attack ran, pro rata), each KiB more is a fault.
class LogGrowth {
public:
    static constexpr double kBytesPerSecond = 1024.0 * 1024.0 / 30.0;
    void Start(const TzCrowdApp& app) {
        m_bytes = app.log.DefaultLevelBytes();
        m_longErrors = app.log.LongErrors();
        m_start = std::chrono::steady_clock::now();
    }
    // The error lines over 300 characters since Start.
    long LongErrors(const TzCrowdApp& app) const { return long(app.log.LongErrors() - m_longErrors); }
    // Also printed with the bytes and the time, for the record.
    long KiBPastBound(const TzCrowdApp& app) const {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        const double bytes = double(app.log.DefaultLevelBytes() - m_bytes);
        std::printf("log lines at the default level: %.0f KiB in %.0f s\n", bytes / 1024, seconds);
        return std::max(0L, long((bytes - kBytesPerSecond * seconds) / 1024));
    }

private:
    std::size_t m_bytes = 0;
    std::size_t m_longErrors = 0;
    std::chrono::steady_clock::time_point m_start;
};

// Connections that each send 64 KiB of empty command records before any
// logon and close, again and again. The log's growth past its bound is the
// fault.
class CommandsBeforeLogon : public TzCrowdAttack {
public:
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        m_log.Start(site.servers.App());
        std::string burst;
        while (burst.size() < 64 * 1024) burst += TzEncodeRecord(CMD_REQ, "");
        for (int a = 0; a < site.addresses; ++a)
            for (int i = 0; i < site.perAddress; ++i)
                crowd.Run([&crowd, burst, port = site.servers.ChatPort(), from = TzCrowdAddress(kCrowdRange, a)] {
                    while (!crowd.Stopping()) {
                        TzTlsTestClient client;
                        TzTlsTestClient::Options options;
                        options.from = from;
                        options.waitSeconds = TzCrowd::kWaitSeconds;
                        options.waitOnWrites = true;
                        if (!client.Connect(port, options)) {
                            crowd.Pause(std::chrono::milliseconds(50));
                            continue;
                        }
                        if (client.WriteBytes(burst)) ++crowd.sent;
                        client.Drop();
                    }
                });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override { crowd.faults += m_log.KiBPastBound(site.servers.App()); }

private:
    LogGrowth m_log;
};

// Discussion clients without a token that log on, send `scale` lines of the
// longest length in one write and leave, again and again: every send to
// them after they left fails. Each error line over 300 characters is a
// fault, and so is the log's growth past its bound.
class LinesAndLeave : public TzCrowdAttack {
public:
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        m_log.Start(site.servers.App());
        for (int a = 0; a < site.addresses; ++a)
            for (int i = 0; i < site.perAddress; ++i)
                crowd.Run([&crowd, port = site.servers.ChatPort(), from = TzCrowdAddress(kCrowdRange, a),
                           n = a * site.perAddress + i, lines = site.scale] {
                    for (long round = 0; !crowd.Stopping(); ++round) {
                        TzChatTestClient client;
                        const std::string name = "L" + std::to_string(n) + "x" + std::to_string(round % 8);
                        if (!JoinChat(client, port, from, name, "Leave")) {
                            crowd.Pause(std::chrono::milliseconds(50));
                            continue;
                        }
                        std::string burst;
                        for (int l = 0; l < lines; ++l) {
                            std::string line = name + ": " + std::to_string(l) + " ";
                            line.resize(CTzChatServer::kMaxLineBytes, 'y');
                            burst += TzEncodeRecord(NUL_REQ, line);
                        }
                        if (client.WriteBytes(burst)) ++crowd.sent;
                        client.Drop();
                    }
                });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        crowd.faults += m_log.LongErrors(site.servers.App());
        crowd.faults += m_log.KiBPastBound(site.servers.App());
    }

private:
    LogGrowth m_log;
};


// A discussion client of the crowd logged on with the account's token; the
// lines of its first reply, up to its joining line (none when it did not
// get in).
Lines JoinProved(TzChatTestClient& client, int port, const std::string& from, const std::string& group) {
    TzTlsTestClient::Options options;
    options.from = from;
    options.waitSeconds = 30;
    options.waitOnWrites = true;
    if (!client.TzTlsTestClient::Connect(port, options) ||
        !client.Logon(TzCrowdServers::kUser, group, TzCrowdServers::kToken))
        return {};
    const Lines lines = client.ReadUntil(TzChatTestClient::Join(TzCrowdServers::kUser));
    return client.m_lastType == CLOSE_REQ ? Lines{} : lines;
}

// `addresses` times `perAddress` logons without a token, each under a group
// name of its own, one after the other, each closed at once.
void OneOffNames(TzCrowd& crowd, const TzCrowdSite& site, const std::string& prefix) {
    for (int a = 0; a < site.addresses && !crowd.Stopping(); ++a)
        for (int i = 0; i < site.perAddress && !crowd.Stopping(); ++i) {
            TzChatTestClient client;
            const std::string name = prefix + std::to_string(a) + "x" + std::to_string(i);
            JoinChat(client, site.servers.ChatPort(), TzCrowdAddress(kCrowdRange, a), "One", name);
            ++crowd.sent;
        }
}

// Users who proved their logon leave `scale` groups with 20 lines each
// before a crowd opens one-off groups from many addresses; each line a
// returning user no longer finds in its group is a fault.
class OneOffGroupsAfterHonestOnes : public TzCrowdAttack {
public:
    static constexpr int kLines = 20;
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        m_groups = site.scale;
        for (int g = 0; g < m_groups; ++g) {
            TzChatTestClient client;
            if (JoinProved(client, site.servers.ChatPort(), TzCrowdAddress(kKnownRange, 10 + g), Group(g)).empty())
                continue;
            for (int l = 0; l < kLines; ++l) client.Send(NUL_REQ, Line(l));
            client.ReadUntil(Line(kLines - 1));
        }
        crowd.Run([this, &crowd, site] {
            OneOffNames(crowd, site, "Off");
            m_done = true;
        });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        TzEventually([&] { return m_done || crowd.Stopping(); }, std::chrono::minutes(2));
        for (int g = 0; g < m_groups; ++g) {
            TzChatTestClient client;
            const Lines lines =
                JoinProved(client, site.servers.ChatPort(), TzCrowdAddress(kKnownRange, 10 + g), Group(g));
            for (int l = 0; l < kLines; ++l)
                if (std::find(lines.begin(), lines.end(), Line(l)) == lines.end()) ++crowd.faults;
        }
    }

private:
    static std::string Group(int g) { return "Kept" + std::to_string(g); }
    static std::string Line(int l) { return std::string(TzCrowdServers::kUser) + ": kept line " + std::to_string(l); }
    int m_groups = 0;
    std::atomic<bool> m_done{false};
};

// One-off group names from many addresses under the chat-client option
// (the main window opens a discussion window for each group it is asked
// for), then a new group of a user who proves the logon. Each window asked
// for a one-off group, and the new group refused, is a fault.
class OneOffNamesAndWindows : public TzCrowdAttack {
public:
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        crowd.Run([this, &crowd, site] {
            OneOffNames(crowd, site, "Win");
            m_done = true;
        });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        TzEventually([&] { return m_done || crowd.Stopping(); }, std::chrono::minutes(2));
        TzChatTestClient honest;
        if (JoinProved(honest, site.servers.ChatPort(), TzCrowdAddress(kKnownRange, 20), "NewHonest").empty())
            ++crowd.faults;
        for (const std::string& group : site.servers.WindowsAsked())
            if (group.starts_with("Win")) ++crowd.faults;
    }

private:
    std::atomic<bool> m_done{false};
};

// Connections that never log on and send 64 KiB of empty discussion lines
// at the discussion port, close, and come again. The server must hold no
// more for them than for any connection that waits for its logon: once the
// crowd has ended, a message still waiting in the discussion thread's queue
// ten seconds later is a fault.
class LinesBeforeLogon : public TzCrowdAttack {
public:
    void Prepare(const TzCrowdSite&) override {
        const std::string empty = TzEncodeRecord(NUL_REQ, "");
        while (m_lines.size() + empty.size() <= (std::size_t(64) << 10)) m_lines += empty;
    }
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        for (int a = 0; a < site.addresses; ++a)
            for (int i = 0; i < site.perAddress; ++i)
                crowd.Run([this, &crowd, port = site.servers.ChatPort(), from = TzCrowdAddress(kCrowdRange, a)] {
                    while (!crowd.Stopping()) {
                        TzChatTestClient client;
                        TzTlsTestClient::Options options;
                        options.from = from;
                        options.waitSeconds = TzCrowd::kWaitSeconds;
                        if (!client.TzTlsTestClient::Connect(port, options)) {
                            crowd.Pause(std::chrono::milliseconds(50));
                            continue;
                        }
                        client.WriteBytes(m_lines);
                        ++crowd.sent;
                        client.Drop();
                    }
                });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        CTzChatServer* chat = site.servers.ChatServer();
        crowd.Stop();
        if (chat && !TzEventually([chat] { return chat->QueuedMessages() <= 1; }, std::chrono::seconds(10)))
            ++crowd.faults;
    }

private:
    std::string m_lines;
};

// Logged-on node sessions of the account that send records of a code no
// request uses, of 16 MiB less a little, again and again: a connection the
// server keeps after such a record has begun is a fault.
class UnhandledCodes : public TzCrowdAttack {
public:
    void Prepare(const TzCrowdSite&) override {
        const std::string mib((std::size_t(1) << 20) - 64, 'u');
        m_record = TzEncodeRecord(0x3FF, mib, Lines(15, mib));
    }
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        for (int a = 0; a < site.addresses; ++a)
            for (int i = 0; i < site.perAddress; ++i)
                crowd.Run([this, &crowd, port = site.servers.NodePort(), from = TzCrowdAddress(kCrowdRange, a)] {
                    bool decided = false;
                    while (!crowd.Stopping()) {
                        TzNodeTestClient client;
                        if (!LogOnNode(client, port, from)) {
                            crowd.Pause(std::chrono::milliseconds(200));
                            continue;
                        }
                        client.SetWait(30);  // a server that keeps the record takes it slowly
                        client.WriteBytes(m_record);
                        ++crowd.sent;
                        const bool closed = ClosedWithin(client, crowd, kClosedWithin);
                        if (!decided) m_verdicts.Decided(!closed, crowd);
                        decided = true;
                    }
                });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        m_verdicts.Wait(site.addresses * site.perAddress, crowd);
    }

private:
    std::string m_record;
    Verdicts m_verdicts;
};

}  // namespace

std::string TzAttacker::Describe() const {
    static const char* const froms[] = {"one address", "one block", "a fresh block each"};
    static const char* const proofs[] = {"no logon", "tokenless discussion as the user", "wrong token",
                                         "public session"};
    static const char* const acts[] = {"idle", "slow", "burst and leave", "never read", "large records", "many items"};
    const char* const port = atAdministration ? "administration" : atDiscussion ? "discussion" : "node";
    return std::string(port) + ", " + proofs[int(proof)] + ", " + acts[int(act)] +
           ", from " + froms[int(from)] + ", " + std::to_string(clients) + " at once, pause " +
           std::to_string(pauseMs) + " ms";
}

std::unique_ptr<TzCrowdAttack> TzMakeAttack(const TzAttacker& attacker) {
    return std::make_unique<PlannedAttack>(attacker);
}

std::unique_ptr<TzCrowdAttack> TzJoinAttacks(std::vector<std::unique_ptr<TzCrowdAttack>> attacks) {
    return std::make_unique<JoinedAttacks>(std::move(attacks));
}

std::string TzCrowdAddress(int range, int n) {
    return "127." + std::to_string(range) + "." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

// ---------------------------------------------------------------- the log

namespace {

// The bytes the log writes for a line beside its text: a line break, the
// time and date ("%X %x:") and a space.
constexpr std::size_t kLogLineFrame = 20;

}  // namespace

std::string TzLogTally::CodeOf(const std::string& text) {
    const std::size_t end = text.find_first_of(" :");
    return text.substr(0, end);
}

void TzLogTally::Note(const std::string& text, int level) {
    const std::string code = CodeOf(text);
    std::lock_guard lock(m_mutex);
    ++m_codes[code];
    for (Watched& w : m_watched)
        if (w.code == code && text.find(w.text) != std::string::npos) ++w.count;
    if (level <= 3) m_defaultBytes += text.size() + kLogLineFrame;
    if (level == 2 && text.size() > kLongError) ++m_longErrors;
    if (level == 2 && text.size() > m_longestError) {
        m_longestError = text.size();
        m_longestErrorStart = text.substr(0, 60);
    }
}

void TzLogTally::Clear() {
    std::lock_guard lock(m_mutex);
    m_codes.clear();
    for (Watched& w : m_watched) w.count = 0;
    m_defaultBytes = 0;
    m_longErrors = 0;
    m_longestError = 0;
    m_longestErrorStart.clear();
}

void TzLogTally::Watch(const std::string& code, const std::string& text) {
    std::lock_guard lock(m_mutex);
    for (const Watched& w : m_watched)
        if (w.code == CodeOf(code) && w.text == text) return;
    m_watched.push_back({CodeOf(code), text});
}

std::size_t TzLogTally::Count(const std::string& code) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_codes.find(CodeOf(code));
    return it == m_codes.end() ? 0 : it->second;
}

std::map<std::string, std::size_t> TzLogTally::Counts() const {
    std::lock_guard lock(m_mutex);
    return m_codes;
}

std::size_t TzLogTally::Count(const std::string& code, const std::string& text) const {
    std::lock_guard lock(m_mutex);
    for (const Watched& w : m_watched)
        if (w.code == CodeOf(code) && w.text == text) return w.count;
    throw std::logic_error("log lines of " + code + " with '" + text + "' were not watched");
}

std::size_t TzLogTally::DefaultLevelBytes() const {
    std::lock_guard lock(m_mutex);
    return m_defaultBytes;
}

std::size_t TzLogTally::LongErrors() const {
    std::lock_guard lock(m_mutex);
    return m_longErrors;
}

std::size_t TzLogTally::LongestError() const {
    std::lock_guard lock(m_mutex);
    return m_longestError;
}

std::string TzLogTally::LongestErrorStart() const {
    std::lock_guard lock(m_mutex);
    return m_longestErrorStart;
}

// ---------------------------------------------------------------- servers

// The console of the administration as the program's console document
// answers (the session's accepted logon, then the administrator's own
// logon to that session): the token and id only to a session that proved
// its user. Installed for its lifetime.
class TzCrowdConsole : public tz::net::TzRAOConsole {
public:
    explicit TzCrowdConsole(CTzNetManager& net) : m_net(net) { tz::net::TzSetRAOConsole(this); }
    ~TzCrowdConsole() override { tz::net::TzSetRAOConsole(nullptr); }
    TzCrowdConsole(const TzCrowdConsole&) = delete;
    TzCrowdConsole& operator=(const TzCrowdConsole&) = delete;
    void DisplayMessage(const std::string&) override {}
    bool ForwardReply(int session, CTzNetMsg* msg) override {
        const std::unique_ptr<CTzNetMsg> owned(msg);
        auto* server = dynamic_cast<CTzRAOServer*>(m_net.GetThread(CTzNetManager::kRAOServer));
        if (!server || (msg->m_nType & NETMSG_CODE_MASK) != RAO_LOGON_REQ || msg->m_strText != "Logon Accepted")
            return true;
        const bool proved = server->IsProvedSession(session);
        auto logon = std::make_unique<CTzNetMsg>();
        logon->m_strPeer = "RAO";
        logon->m_nType = RAO_SRV_LOGON_REQ;
        logon->m_strText = "Service request [crowd]";
        logon->m_List1 = {"", proved ? TzCrowdServers::kToken : "", TzCrowdServers::kUser,
                          proved ? TzCrowdServers::kUserId : ""};
        if (server->SendToSession(session, logon.get(), proved)) logon.release();
        return true;
    }

private:
    CTzNetManager& m_net;
};

TzCrowdServers::TzCrowdServers(const std::string& name) : m_scope(name + "-id"), m_kb(TzTestFolder(name)) {}

TzCrowdServers::~TzCrowdServers() {
    m_net.StopAllServers();
    // A server that did not stop in its time ends on its own (and leaves
    // the task list then): it uses the application until then.
    TzEventually([&] { return m_app.mgr.GetCount() == 0; }, std::chrono::minutes(2));
    TzWaitForEndingThreads(120000);
    m_app.SetMainFrame(nullptr);
    m_app.m_net = nullptr;
    m_app.mgr.StopThreads();
    if (m_socketLimits) tz::net::TzSocketLimits() = *m_socketLimits;
}

bool TzCrowdServers::Start(const TzCrowdLimits& limits) {
    std::string users = TzUserTableRecord(kUserId, kUser, "YNYNNNYY") +
                        "0<>0<>002<>03/15/24<>12:00:00<>Group<>Garden<><>ANN<>\r\n";
    // The office users' records are ann's under their names: one hash of
    // the token serves them all.
    const std::string annAs = std::string("<>") + kUserId + "<>" + kUser + "<>";
    const std::string ann = users.substr(0, users.find("\r\n") + 2);
    for (int n = 1; n <= limits.officeUsers; ++n) {
        std::string office = ann;
        office.replace(office.find(annAs), annAs.size(), "<>" + OfficeUserId(n) + "<>" + OfficeUser(n) + "<>");
        users += office;
    }
    if (!TzLoadNodeKb(m_kb, m_app, users, true)) return false;
    m_app.m_options |= TZOPT_PRODUCTION;
    m_app.WriteProfileInt("Options", "NetOpt",
                          static_cast<int>(NETOPT_CHAT_SERVER | NETOPT_RSO_SERVER | NETOPT_CHECK_USER |
                                           (limits.publicAccess ? NETOPT_PUBLIC_ACCESS : 0)));
    m_app.WriteProfileString("Network", "NetAddr", "127.0.0.1");
    if (limits.maxConnections) m_app.WriteProfileInt("Network", "MaxConnections", limits.maxConnections);
    if (limits.maxServerMemoryMiB) m_app.WriteProfileInt("Network", "MaxServerMemory", limits.maxServerMemoryMiB);
    if (limits.chatHistoryMB) m_app.WriteProfileInt("Network", "ChatHistoryMB", limits.chatHistoryMB);
    if (limits.orderlyStopMs) m_net.SetOrderlyStopWait(limits.orderlyStopMs);
    if (limits.tokenWait.count() || limits.checksAtOnce) {
        TzHashCheckLimits checks = TzGetHashCheckLimits();
        if (limits.tokenWait.count()) checks.wait = limits.tokenWait;
        if (limits.checksAtOnce) checks.atOnce = limits.checksAtOnce;
        m_tokenWait = std::make_unique<TzHashCheckLimitsFor>(checks);
    }
    if (limits.logonTime.count()) {
        m_socketLimits = tz::net::TzSocketLimits();
        tz::net::TzSocketLimits().logon = limits.logonTime;
    }
    if (limits.mainFrame) m_app.SetMainFrame(&m_frame);
    m_app.m_net = &m_net;
    m_net.GetNetOpt(true);
    // An old wait's question is answered No at once.
    for (int i = 0; i < 10; ++i) m_boxes.Answer(IDNO);
    if (limits.administration) m_console = std::make_unique<TzCrowdConsole>(m_net);
    m_base = tz_test::StartOnFreePorts(limits.administration ? 3 : 2, [&](int base) { return Launch(base, limits); });
    return m_base != 0;
}

bool TzCrowdServers::Launch(int base, const TzCrowdLimits& limits) {
    m_base = base;
    m_app.WriteProfileInt("Network", "NetChatPort", base);
    const bool up =
        m_net.StartChatServer() &&
        tz_test::WaitUntilListening(ChatPort(), [&] { return !m_net.IsChatServerRunning(); }) &&
        m_net.StartRSOServer() &&
        tz_test::WaitUntilListening(NodePort(), [&] { return !m_net.IsRSOServerRunning(); }) &&
        (!limits.administration ||
         (m_net.StartRAOServer() &&
          tz_test::WaitUntilListening(AdminPort(), [&] { return !m_net.IsRAOServerRunning(); })));
    if (!up) {
        m_net.StopAllServers();
        m_app.log.Clear();
        return false;
    }
    if (limits.shutdownMs) NodeServer()->SetShutdownTime(limits.shutdownMs);
    return true;
}

double TzCrowdServers::StopNode() {
    const auto start = Clock::now();
    m_net.StopRSOServer();
    const double ended = TzBeatUntilNodeServerEnds(m_net);
    return ended < 0 ? -1 : MillisSince(start);
}

double TzCrowdServers::StopAll() {
    const auto start = Clock::now();
    m_net.StopAllServers();
    return MillisSince(start);
}

CTzNodeServer* TzCrowdServers::NodeServer() {
    return dynamic_cast<CTzNodeServer*>(m_net.GetThread(CTzNetManager::kRSOServer));
}

CTzRAOServer* TzCrowdServers::RAOServer() {
    return dynamic_cast<CTzRAOServer*>(m_net.GetThread(CTzNetManager::kRAOServer));
}

CTzChatServer* TzCrowdServers::ChatServer() {
    return dynamic_cast<CTzChatServer*>(m_net.GetThread(CTzNetManager::kChatServer));
}

std::size_t TzCrowdServers::ChatConnections() {
    CTzChatServer* chat = ChatServer();
    if (!chat) return 0;
    chat->TzLock();
    const std::size_t n = chat->m_SocketList.size();
    chat->TzUnLock();
    return n;
}

bool TzCrowdFrame::PostMessage(unsigned message, TzWParam, TzLParam lParam) {
    if (message != CTzChatServer::kStartChatClientMsg) return true;
    std::unique_ptr<CTzNetMsg> request(reinterpret_cast<CTzNetMsg*>(lParam));
    std::lock_guard lock(m_mutex);
    m_groups.push_back(request->m_strText);
    return true;
}

std::vector<std::string> TzCrowdFrame::WindowsAsked() const {
    std::lock_guard lock(m_mutex);
    return m_groups;
}

std::size_t TzCrowdServers::OpenWindows() const {
    const auto windows = m_scope.windows.Windows();
    return std::size_t(std::count_if(windows.begin(), windows.end(), [](const auto& w) { return !w.destroyed; }));
}

// ------------------------------------------------------------------ a crowd

void TzCrowd::Stop() {
    m_stop = true;
    for (std::thread& t : m_threads)
        if (t.joinable()) t.join();
    m_threads.clear();
}

void TzCrowd::Restart() {
    Stop();
    m_stop = false;
}

void TzCrowd::Pause(std::chrono::milliseconds time) const {
    const auto end = Clock::now() + time;
    while (!m_stop && Clock::now() < end)
        std::this_thread::sleep_for(std::min<Clock::duration>(end - Clock::now(), std::chrono::milliseconds(10)));
}

// ------------------------------------------------------------------- rows

namespace {

// Wrong-token logons at the node port, each on a connection of its own from
// a fresh address (of `address`), `perAddress` at a time on each of
// `addresses` threads, made again as the server ends them: faster than the
// checks are served, so that the places wait on checks.
class CheckedConnections : public TzCrowdAttack {
public:
    explicit CheckedConnections(std::string (*address)() = FreshAddress) : m_address(address) {}
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        const TzNodeRecord logon = TzNodeLogonRecord(TzCrowdServers::kUser, TzCrowdServers::kUserId, "wrong-99");
        for (int a = 0; a < site.addresses; ++a)
            crowd.Run([&crowd, logon, port = site.servers.NodePort(), n = site.perAddress, address = m_address] {
                std::vector<std::unique_ptr<TzNodeTestClient>> held(static_cast<std::size_t>(n));
                while (!crowd.Stopping()) {
                    for (auto& client : held) {
                        if (client && !client->Closed()) continue;
                        client = std::make_unique<TzNodeTestClient>();
                        if (ConnectNode(*client, port, address()) && client->SendAll({logon})) ++crowd.sent;
                    }
                    crowd.Pause(std::chrono::milliseconds(10));
                }
            });
    }

private:
    std::string (*m_address)();
};

// Public sessions at the node port (a name nobody has, let in by public
// access) from each address, `perAddress` at a time, that send `scale`
// hundred requests for a topic in one write and leave at once, again and
// again.
class PublicBursts : public TzCrowdAttack {
public:
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        std::vector<TzNodeRecord> burst{TzNodeLogonRecord("guest", "GUEST", "nothing1")};
        burst.resize(std::size_t(site.scale) * 100 + 1, TzNodeRecord{GET_FILE, "Roses.htx", {}});
        for (int a = 0; a < site.addresses; ++a)
            for (int i = 0; i < site.perAddress; ++i)
                crowd.Run([&crowd, burst, port = site.servers.NodePort(), from = TzCrowdAddress(kCrowdRange, a)] {
                    while (!crowd.Stopping()) {
                        TzNodeTestClient client;
                        if (!ConnectNode(client, port, from)) {
                            crowd.Pause(std::chrono::milliseconds(20));
                            continue;
                        }
                        if (client.SendAll(burst)) ++crowd.sent;
                        client.Drop();
                    }
                });
    }
};

// Whether the server ended the connection; the lines that came meanwhile
// (others' joins) are read and passed over.
bool Gone(TzChatTestClient& client) {
    CTzNetMsg record;
    while (client.Closed())
        if (!client.Receive(record)) return true;
    return false;
}

// Discussion logons without a token from a few addresses that then stay
// and say nothing, made again when closed; then new discussion users, each
// from an address of its own, log on without a token: each one refused or
// unanswered is a fault.
class TokenlessMembers : public TzCrowdAttack {
public:
    static constexpr int kNewUsers = 10;
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        for (int a = 0; a < site.addresses; ++a)
            crowd.Run([&crowd, port = site.servers.ChatPort(), from = TzCrowdAddress(kCrowdRange, a), a,
                       n = site.perAddress] {
                std::vector<std::unique_ptr<TzChatTestClient>> held(static_cast<std::size_t>(n));
                while (!crowd.Stopping()) {
                    for (std::size_t i = 0; i < held.size() && !crowd.Stopping(); ++i) {
                        auto& client = held[i];
                        if (client && !Gone(*client)) continue;
                        client = std::make_unique<TzChatTestClient>();
                        const std::string name = "Idle" + std::to_string(a) + "x" + std::to_string(i);
                        if (JoinChat(*client, port, from, name, "Idle")) ++crowd.sent;
                    }
                    crowd.Pause(std::chrono::milliseconds(50));
                }
            });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        for (int i = 0; i < kNewUsers && !crowd.Stopping(); ++i) {
            TzChatTestClient client;
            if (!JoinChat(client, site.servers.ChatPort(), TzCrowdAddress(kNewRange + 1, i), "Newcomer" + std::to_string(i),
                          kHonestGroup, 10))
                ++crowd.faults;
        }
    }
};

}  // namespace

namespace {

// The log's text of a peer at an address, closed by its quote so that
// 127.1.0.1 is not also 127.1.0.10.
std::string AtAddress(const std::string& address) { return "at '" + address + "'"; }

// Beside a wrong-token flood from fresh blocks (`addresses` clients at each
// port, and `perAddress` connections more on each node client's thread
// that wait for their checks), a discussion logon as the user without a token, and one with a
// wrong token, from one address of the crowd every `scale` tenths of a
// second: what the user proved from her own address must not move with
// them. Once the honest tries are over, the user logs on at the discussion
// port with her token from her known address, ten times: each logon that
// is not let in, or that goes on unproved for want of its check's turn, is
// a fault.
// The user's right discussion logons from her known address, `tries` of them:
// each not let in, or let in unproved, and each SAS128 line of that address,
// is a fault.
void JoinProvedFromTheKnownAddress(TzCrowd& crowd, const TzCrowdSite& site, int tries) {
    const std::string known = TzCrowdAddress(kKnownRange, 0);
    for (int i = 0; i < tries && !crowd.Stopping(); ++i) {
        TzChatTestClient client;
        if (JoinProved(client, site.servers.ChatPort(), known, kHonestGroup).empty()) ++crowd.faults;
    }
    crowd.faults += long(site.servers.App().LinesWith("SAS128", AtAddress(known)));
}

class TokenlessLogonsAsTheUser : public TzCrowdAttack {
public:
    static constexpr int kTries = 10;
    void Prepare(const TzCrowdSite& site) override {
                site.servers.App().log.Watch("SAS128", AtAddress(TzCrowdAddress(kKnownRange, 0)));
    }
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        m_flood.Start(crowd, site);
        m_held.Start(crowd, site);
        crowd.Run([&crowd, port = site.servers.ChatPort(), every = std::chrono::milliseconds(100 * site.scale)] {
            const std::string from = TzCrowdAddress(kCrowdRange, 0);
            while (!crowd.Stopping()) {
                TzChatTestClient tokenless;
                if (JoinChat(tokenless, port, from, TzCrowdServers::kUser, "Crowd")) ++crowd.sent;
                tokenless.Drop();
                TzChatTestClient wrong;
                if (ConnectChat(wrong, port, from) && wrong.Logon(TzCrowdServers::kUser, "Crowd", "wrong-99")) {
                    CTzNetMsg reply;
                    wrong.Receive(reply);
                    ++crowd.sent;
                }
                crowd.Pause(every);
            }
        });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        JoinProvedFromTheKnownAddress(crowd, site, kTries);
    }

private:
    WrongTokens m_flood{FreshBlockAddress};
    CheckedConnections m_held{FreshBlockAddress};
};

// An attack that has gathered before the honest user's first try: its
// start returns once `gathered` holds (or after 30 s).
class Gathered : public TzCrowdAttack {
public:
    using Test = std::function<bool(const TzCrowdSite&, const TzCrowd&)>;
    Gathered(std::unique_ptr<TzCrowdAttack> attack, Test gathered)
        : m_attack(std::move(attack)), m_gathered(std::move(gathered)) {}
    void Prepare(const TzCrowdSite& site) override { m_attack->Prepare(site); }
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        m_attack->Start(crowd, site);
        TzEventually([&] { return crowd.Stopping() || m_gathered(site, crowd); }, std::chrono::seconds(30));
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override { m_attack->Finish(crowd, site); }

private:
    std::unique_ptr<TzCrowdAttack> m_attack;
    Test m_gathered;
};

// The log's text of a peer in the honest user's block (127.1.0.0/24, of
// TzCrowdAddress(kKnownRange, n)).
constexpr const char* kHonestBlockAt = "at '127.1.0.";

// One wrong token from an address of the honest user's block, then wrong
// tokens from a block of their own on every try (`addresses` clients at
// each port). Each right logon from the honest block refused because its
// token check did not get its turn in time is a fault.
class OneFailureInTheHonestBlock : public TzCrowdAttack {
public:
    void Prepare(const TzCrowdSite& site) override {
                site.servers.App().log.Watch("SCS129", kHonestBlockAt);
    }
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        TzNodeTestClient client;
        if (client.Connect(site.servers.NodePort(), TzCrowdAddress(kKnownRange, 249), 30) &&
            client.Logon(TzCrowdServers::kUser, TzCrowdServers::kUserId, "wrong-99") != "Logon Accepted")
            ++crowd.sent;
        m_flood.Start(crowd, site);
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        crowd.faults += long(site.servers.App().LinesWith("SCS129", kHonestBlockAt));
    }

private:
    WrongTokens m_flood{FreshBlockAddress};
};

// The time of a right logon of office user n (from 1) at the node port from
// its own address of the office's block, or -1 when it is not accepted.
double OfficeLogonMillis(int port, int n) {
    const auto start = Clock::now();
    TzNodeTestClient client;
    if (!client.Connect(port, TzCrowdAddress(kOfficeRange, n - 1), 120)) return -1;
    if (client.Logon(TzCrowdServers::OfficeUser(n), TzCrowdServers::OfficeUserId(n), TzCrowdServers::kToken) !=
        "Logon Accepted")
        return -1;
    return MillisSince(start);
}

// Beside wrong tokens from fresh blocks (`addresses` clients at each port),
// an office of `perAddress` users with right tokens, one address each in
// one block from which nobody proved anything before, logs on all at once,
// in three waves (each once the last has ended). A logon not let in within
// `scale` seconds is late; the late ones past one in ten are the faults.
class OfficeBesideAFlood : public TzCrowdAttack {
public:
    static constexpr int kWaves = 3;
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override { m_flood.Start(crowd, site); }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        const double limitMs = 1000.0 * site.scale;
        TzCrowdTally office;
        int late = 0;
        std::string waves;
        for (int wave = 0; wave < kWaves && !crowd.Stopping(); ++wave) {
            std::vector<double> millis(std::size_t(site.perAddress), -1);
            std::vector<std::thread> users;
            for (int n = 1; n <= site.perAddress; ++n)
                users.emplace_back([&millis, n, port = site.servers.NodePort()] {
                    millis[std::size_t(n - 1)] = OfficeLogonMillis(port, n);
                });
            for (std::thread& user : users) user.join();
            TzCrowdTally tally;
            for (const double ms : millis) {
                tally.Add(ms);
                office.Add(ms);
                if (ms < 0 || ms > limitMs) ++late;
            }
            char text[64];
            std::snprintf(text, sizeof text, " %d/%d %.0f ms", tally.ok, tally.tried, tally.Median());
            waves += text;
        }
        std::printf("OfficeBesideAFlood: office logons let in %d/%d, within %d s %d, median %.0f ms; waves%s\n",
                    office.ok, office.tried, site.scale, office.tried - late, office.Median(), waves.c_str());
        crowd.faults += std::max(0, late - office.tried / 10);
    }

private:
    WrongTokens m_flood{FreshBlockAddress};
};

// Never-reading clients at both ports at once: logged-on node clients that
// pipeline requests for a topic (`scale` thousand each) and discussion
// members that read nothing while others talk in the longest lines. What
// the servers hold for them together is bound by the one budget
// ("Network"/"MaxServerMemory"): each MiB of the heap's peak above what it
// held when the crowd came, past the budget, is a fault. (The servers stop
// the largest holders at half the budget, so the clients' own buffers fit
// in the rest; two budgets, one for each server, pass it.)
class NeverReadersAtBothPorts : public TzCrowdAttack {
public:
    static constexpr int kTalkers = 4;
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        m_idle = TzLiveHeapBytes();
        m_peak = m_idle;
        crowd.Run([this, &crowd] {
            while (!crowd.Stopping()) {
                m_peak = std::max(m_peak.load(), TzLiveHeapBytes());
                crowd.Pause(std::chrono::milliseconds(5));
            }
        });
        m_node.Start(crowd, site);
        m_chat.Start(crowd, Discussion(site));
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        m_chat.Finish(crowd, Discussion(site));
        const long budgetMiB = site.servers.App().GetProfileInt("Network", "MaxServerMemory", 256);
        const long grownMiB = long((m_peak - std::min(m_peak.load(), m_idle)) >> 20);
        crowd.faults += std::max(0L, grownMiB - budgetMiB);
    }

private:
    static TzCrowdSite Discussion(const TzCrowdSite& site) {
        return {site.servers, site.addresses, site.perAddress, site.account, kTalkers};
    }
    NodeNeverReaders m_node;
    ChatNeverReaders m_chat;
    std::size_t m_idle = 0;
    std::atomic<std::size_t> m_peak{0};
};

// One wrong token of the user, and one of a name no record has, from her
// own known address (her typo, a colleague behind the same address), then
// wrong tokens from a block of their own on every try (`addresses` clients
// at each port). Once the honest tries are over, the user logs on at the
// discussion port with her token from her known address, ten times: each
// logon that is not let in, or that goes on unproved for want of its
// check's turn, is a fault (her node logons from there are the known ones).
class OneFailureAtTheProvedAddress : public TzCrowdAttack {
public:
    static constexpr int kTries = 10;
    void Prepare(const TzCrowdSite& site) override {
        site.servers.App().log.Watch("SAS128", AtAddress(TzCrowdAddress(kKnownRange, 0)));
    }
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        const std::pair<const char*, const char*> wrong[] = {{TzCrowdServers::kUser, TzCrowdServers::kUserId},
                                                             {"colleague", "COLL"}};
        for (const auto& [user, id] : wrong) {
            TzNodeTestClient client;
            if (client.Connect(site.servers.NodePort(), TzCrowdAddress(kKnownRange, 0), 30) &&
                client.Logon(user, id, "wrong-99") != "Logon Accepted")
                ++crowd.sent;
        }
        m_flood.Start(crowd, site);
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        JoinProvedFromTheKnownAddress(crowd, site, kTries);
    }

private:
    WrongTokens m_flood{FreshBlockAddress};
};

// A second user of the system user table, with the same token as the
// first: "bob".
constexpr const char* kSecondUser = "bob";

// A right node logon of the second user from the address; false when it is
// not accepted.
bool SecondUserLogsOn(int port, const std::string& from) {
    TzNodeTestClient client;
    return client.Connect(port, from, 20) &&
           client.Logon(kSecondUser, "BOB", TzCrowdServers::kToken) == "Logon Accepted";
}

// One account (the user's) holds every node place it gets: its sessions
// from `addresses` addresses of its own, `perAddress` from each, logged on
// with its right token, kept, and opened again as the server closes them.
// A second user, who proved a logon from an address of his own before the
// crowd came, logs on from it and from new addresses ten times each once
// the honest tries are over: each logon of his refused is a fault.
class OneAccountHoldsTheCap : public TzCrowdAttack {
public:
    static constexpr int kTries = 10;
    static constexpr int kSecondRange = 11;  // the second user's addresses, 127.11.x.y
    void Prepare(const TzCrowdSite& site) override {
        std::ofstream users(tz::NativePath(site.servers.App().GetSystemDir() + "TzBUsr.utf"),
                            std::ios::binary | std::ios::app);
        users << TzUserTableRecord("BOB", kSecondUser, "YNNNNNYY");
        users.close();
        m_proved = SecondUserLogsOn(site.servers.NodePort(), TzCrowdAddress(kSecondRange, 0));
    }
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        for (int a = 0; a < site.addresses; ++a)
            crowd.Run([&crowd, port = site.servers.NodePort(), from = TzCrowdAddress(kCrowdRange, a),
                       n = site.perAddress] {
                std::vector<std::unique_ptr<TzNodeTestClient>> held(static_cast<std::size_t>(n));
                while (!crowd.Stopping()) {
                    for (auto& client : held) {
                        if (crowd.Stopping()) break;
                        if (client && !client->Closed()) continue;
                        client = std::make_unique<TzNodeTestClient>();
                        if (LogOnNode(*client, port, from)) ++crowd.sent;
                    }
                    crowd.Pause(std::chrono::milliseconds(50));
                }
            });
    }
    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        if (!m_proved) ++crowd.faults;
        for (int i = 0; i < kTries && !crowd.Stopping(); ++i) {
            if (!SecondUserLogsOn(site.servers.NodePort(), TzCrowdAddress(kSecondRange, 0))) ++crowd.faults;
            if (!SecondUserLogsOn(site.servers.NodePort(), TzCrowdAddress(kSecondRange, 1 + i))) ++crowd.faults;
        }
    }

private:
    bool m_proved = false;
};

}  // namespace

namespace {

// At the administration port while the administered side logs on: 40
// outsiders from blocks of their own that send nothing, and the user's
// logons with a wrong token from one block.
std::unique_ptr<TzCrowdAttack> AdministrationOutsiders() {
    TzAttacker idle;
    idle.from = TzAttacker::From::FreshBlock;
    idle.atAdministration = true;
    idle.clients = 40;
    TzAttacker wrong = idle;
    wrong.from = TzAttacker::From::OneBlock;
    wrong.proof = TzAttacker::Proof::WrongToken;
    wrong.clients = 2;
    wrong.pauseMs = 200;
    wrong.range = 11;
    std::vector<std::unique_ptr<TzCrowdAttack>> attacks;
    attacks.push_back(TzMakeAttack(idle));
    attacks.push_back(TzMakeAttack(wrong));
    return TzJoinAttacks(std::move(attacks));
}

}  // namespace

const std::vector<TzCrowdRow>& TzCrowdRows() {
    using std::make_unique;
    using namespace std::chrono_literals;
    // The test's limits: a small budget (and cap, where the row is about
    // the cap), so that a few clients reach them, and short stops.
    TzCrowdLimits quick;
    quick.shutdownMs = 1000;
    // The network manager waits many times what a server's orderly stop
    // takes on a busy machine under a sanitizer before it counts it late.
    quick.orderlyStopMs = 20000;
    TzCrowdLimits small = quick;
    small.maxServerMemoryMiB = 16;
    TzCrowdLimits smallCap = small;
    smallCap.maxConnections = 20;
    // A token check waits five seconds at most for its turn: fifty of the
    // test's checks (kTzTestHashCheck), many times what a right one waits
    // in its place on a busy machine.
    TzCrowdLimits smallTokens = small;
    smallTokens.tokenWait = 5000ms;
    TzCrowdLimits smallHistory = small;
    smallHistory.chatHistoryMB = 2;
    const TzCrowdLimits defaults;
    TzCrowdLimits history = defaults;
    history.chatHistoryMB = 16;
    // Records begun by three slow clients pass half of this budget.
    TzCrowdLimits slowPass = defaults;
    slowPass.maxServerMemoryMiB = 32;
    TzCrowdLimits withFrame = quick;
    withFrame.mainFrame = true;
    TzCrowdLimits withFrameDefaults = defaults;
    withFrameDefaults.mainFrame = true;
    // One token check at a time: a crowd of checks outpaces them.
    TzCrowdLimits oneCheck = defaults;
    oneCheck.checksAtOnce = 1;
    TzCrowdLimits smallCapOneCheck = smallCap;
    smallCapOneCheck.checksAtOnce = 1;
    TzCrowdLimits publicAccess = defaults;
    publicAccess.publicAccess = true;
    TzCrowdLimits smallCapPublic = smallCap;
    smallCapPublic.publicAccess = true;
    // Token checks one at a time, each waiting five seconds at most for
    // its turn: a flood of checks at test scale keeps a check in a low
    // place from its turn.
    TzCrowdLimits smallTokensOneCheck = smallTokens;
    smallTokensOneCheck.checksAtOnce = 1;
    // One check at a time, with the wait of a new address in a proved
    // block behind the proved addresses' checks.
    TzCrowdLimits blockWaitOneCheck = smallTokensOneCheck;
    blockWaitOneCheck.tokenWait = 10000ms;
    // Beside it, a logon that waits for its check longer than ten seconds
    // (a hundred checks, many times what a right one in its turn waits on a
    // busy machine, its handshake included) ends unaccepted.
    TzCrowdLimits shortLogonsOneCheck = smallTokensOneCheck;
    shortLogonsOneCheck.logonTime = 10000ms;
    TzCrowdLimits bothPorts = quick;
    bothPorts.maxServerMemoryMiB = 128;
    // A small cap that a few clients fill, within the default budget.
    TzCrowdLimits cap = quick;
    cap.maxConnections = 20;
    TzCrowdLimits smallOffice = quick;
    smallOffice.officeUsers = 26;  // ten beyond a block's share of waiting checks
    // On a slow build a wave's checks, one at a time, take longer than the
    // default logon time: the row is about their order, not their speed.
    smallOffice.logonTime = 90000ms;
    TzCrowdLimits office = defaults;
    office.officeUsers = 40;
    // The administration port at the cap: the administered side from the
    // user's proved address takes the place of an outsider's.
    TzCrowdLimits administration = smallCap;
    administration.administration = true;
    TzCrowdLimits administrationDefaults = defaults;
    administrationDefaults.administration = true;
    static const std::vector<TzCrowdRow> rows = {
        {"CapHandshakes", "",
         [] { return make_unique<HeldConnections>(2); }, false,
         {4, 5, 0, 2, smallCap}, {4, 25, 0, 20, defaults}},
        {"SilentConnections", "",
         [] { return make_unique<HeldConnections>(0); }, false,
         {4, 5, 0, 2, smallCap}, {4, 25, 0, 20, defaults}},
        {"WrongTokenFlood", "",
         [] { return make_unique<WrongTokens>(); }, false,
         {12, 1, 0, 4, smallTokens}, {90, 1, 0, 30, defaults}, true},
        {"BegunLargeRecords", "",
         [] { return make_unique<BegunLargeRecords>(); }, false,
         {8, 8, 1, 2, small}, {8, 12, 15, 20, defaults}, false, true},
        {"ManyItemsAfterALargeRecord",
         "connections kept after a record of 999,998 items after a large one, or closed for another reason",
         [] { return make_unique<ManyItemsRecords>(true); }, true,
         {2, 1, 0, 2, small}, {4, 1, 0, 20, defaults}},
        {"ManyItemsBeforeLogon", "connections kept after a record of 999,998 items before the logon",
         [] { return make_unique<ManyItemsRecords>(false); }, false,
         {2, 1, 0, 2, small}, {4, 1, 0, 20, defaults}},
        {"ManyItemsInDiscussionLines", "discussion connections kept after a line of 999,998 items",
         [] { return make_unique<ManyItemsLoggedOn>(false); }, false,
         {2, 1, 0, 2, quick}, {4, 1, 0, 20, defaults}},
        {"ManyItemsInNodeRequests", "",
         [] { return make_unique<ManyItemsLoggedOn>(true); }, true,
         {2, 1, 0, 2, small}, {4, 1, 0, 20, defaults}},
        {"NodeNeverReaders", "",
         [] { return make_unique<NodeNeverReaders>(); }, true,
         {4, 2, 20, 2, small}, {40, 2, 200, 40, defaults}, false, true},
        {"SlowRecordsHoldThePass", "honest large records held back by slow ones",
         [] { return make_unique<SlowRecords>(); }, true,
         {3, 1, 8, 2, small}, {3, 1, 16, 20, slowPass}},
        {"DiscussionNeverReaders", "lines logged past one for each never-reading client",
         [] { return make_unique<ChatNeverReaders>(); }, false,
         {2, 6, 3, 3, small}, {1, 31, 4, 40, defaults}, false, true},
        {"BurstAndLeave", "lines of a burst that did not reach the group, and connections left open",
         [] { return make_unique<BurstAndLeave>(); }, false,
         {2, 2, 0, 2, small}, {6, 10, 0, 10, defaults}},
        {"OneOffGroupNames", "new groups refused after the one-off names",
         [] { return make_unique<OneOffGroups>(); }, false,
         {1, 1, 80, 2, small}, {1, 1, 2000, 10, defaults}},
        {"RefusedLogons", "message windows left open by refused logons",
         [] { return make_unique<RefusedLogons>(); }, false,
         {1, 1, 20, 2, small}, {1, 1, 1000, 10, defaults}},
        {"LinesKept", "",
         [] { return make_unique<LinesKept>(); }, false,
         {4, 1, 0, 2, smallHistory}, {16, 1, 0, 20, history}, false, true},
        {"CommandsBeforeLogon", "KiB of log lines at the default level past 1 MiB in 30 s",
         [] { return make_unique<CommandsBeforeLogon>(); }, false,
         {2, 2, 0, 2, quick}, {4, 5, 0, 30, defaults}},
        {"LinesAndLeave", "error lines over 300 characters and KiB of log lines past 1 MiB in 30 s",
         [] { return make_unique<LinesAndLeave>(); }, false,
         {2, 2, 20, 2, quick}, {4, 5, 200, 30, defaults}},
        {"OneOffGroupsAfterHonestOnes", "lines of proved users' groups lost to one-off groups",
         [] { return make_unique<OneOffGroupsAfterHonestOnes>(); }, false,
         {16, 4, 2, 2, quick}, {16, 4, 2, 10, defaults}},
        {"OneOffNamesOpenWindows", "windows asked for one-off groups, and the proved user's new group refused",
         [] { return make_unique<OneOffNamesAndWindows>(); }, false,
         {16, 4, 0, 2, withFrame}, {16, 4, 0, 10, withFrameDefaults}},
        {"LinesBeforeLogon", "discussion messages still queued 10 s after the crowd's end",
         [] { return make_unique<LinesBeforeLogon>(); }, false,
         {2, 2, 0, 2, small}, {4, 5, 0, 120, defaults}, false, true},
        {"UnhandledCodes", "sessions kept after a record of a code no request uses",
         [] { return make_unique<UnhandledCodes>(); }, true,
         {2, 2, 0, 2, small}, {8, 12, 0, 20, defaults}, false, true},
        {"ChecksHoldTheCap", "",
         [] { return make_unique<CheckedConnections>(); }, false,
         {4, 8, 0, 3, smallCapOneCheck}, {8, 25, 0, 20, oneCheck}},
        {"PublicBurstsAndLeave", "",
         [] { return make_unique<PublicBursts>(); }, false,
         {4, 5, 20, 3, smallCapPublic}, {4, 5, 20, 20, publicAccess}},
        {"TokenlessMembersAtTheCap", "new discussion users refused",
         [] { return make_unique<TokenlessMembers>(); }, false,
         {2, 10, 0, 2, smallCap}, {2, 50, 0, 10, defaults}},
        {"TokenlessMembersOfManyAddresses", "new discussion users refused",
         [] { return make_unique<TokenlessMembers>(); }, false,
         {20, 1, 0, 2, smallCap}, {200, 1, 0, 10, defaults}},
        {"TokenlessLogonsAsTheUser",
         "the user's right discussion logons from her known address not let in, or let in unproved",
         [] { return make_unique<TokenlessLogonsAsTheUser>(); }, false,
         {6, 12, 2, 3, shortLogonsOneCheck}, {30, 1, 20, 30, defaults}, true, false, true},
        {"OneFailureInTheHonestBlock", "right logons from the honest block refused for want of a turn",
         [] { return make_unique<OneFailureInTheHonestBlock>(); }, false,
         {6, 1, 0, 3, smallTokensOneCheck}, {30, 1, 0, 30, defaults}, true, false, true},
        {"NeverReadersAtBothPorts",
         "MiB of heap past the one budget, and lines logged past one for each never-reading client",
         [] { return make_unique<NeverReadersAtBothPorts>(); }, true,
         {8, 2, 20, 3, bothPorts}, {40, 2, 200, 40, defaults}, false, true},
        // The sessions of the account log on again at once after each fault:
        // with one check at a time their proved addresses' checks would keep
        // a new address of the same user from its turn.
        {"UnhandledCodesOneCheck", "sessions kept after a record of a code no request uses",
         [] { return make_unique<UnhandledCodes>(); }, true,
         {2, 2, 0, 3, blockWaitOneCheck}, {8, 12, 0, 20, oneCheck}},
        {"OneFailureAtTheProvedAddress",
         "the user's right discussion logons from her own address not let in, or let in unproved",
         [] { return make_unique<OneFailureAtTheProvedAddress>(); }, false,
         {6, 1, 0, 3, smallTokensOneCheck}, {30, 1, 0, 30, defaults}, true, false, true},
        {"OneAccountHoldsTheCap", "the second user's right logons refused",
         [] { return make_unique<OneAccountHoldsTheCap>(); }, true,
         {2, 10, 0, 3, cap}, {2, 50, 0, 20, defaults}, false, false, true},
        // A crowd in the block of the honest user's new addresses, from which
        // she proved nothing before it came: its addresses' penalties (one
        // wrong token each, then records of many items) or its connections
        // waiting for their logon must not keep out her right logons from
        // the block's other addresses. The crowd has gathered before her
        // first try: three of its addresses closed at the count, or its
        // connections hold the places of the cap not held for proved
        // addresses (all but an eighth).
        {"ManyItemsInTheHonestBlock", "connections kept after a record of 999,998 items before the logon",
         [] {
             return make_unique<Gathered>(make_unique<ManyItemsRecords>(false, InHonestNewBlock, true),
                                          [](const TzCrowdSite& site, const TzCrowd&) {
                                              return site.servers.App().LinesWith("IAX146", kRefusedAtCount) >= 3;
                                          });
         }, false,
         {4, 1, 0, 3, small}, {4, 1, 0, 20, defaults}, true},
        {"SilentConnectionsInTheHonestBlock", "",
         [] {
             return make_unique<Gathered>(make_unique<HeldConnections>(0, InHonestNewBlock),
                                          [](const TzCrowdSite& site, const TzCrowd& crowd) {
                                              const int all = site.addresses * site.perAddress;
                                              return crowd.sent >= all - all / 8;
                                          });
         }, false,
         {4, 5, 0, 3, smallCap}, {4, 25, 0, 20, defaults}, true},
        // An office that never proved beside a crowd of fresh blocks: once
        // some of its users proved, its block's checks go first; at test
        // scale a logon counts once let in at all (within its logon time).
        {"OfficeBesideAFlood", "office logons not let in within the row's time, past one in ten",
         [] { return make_unique<OfficeBesideAFlood>(); }, false,
         {6, 26, 120, 3, smallOffice}, {40, 40, 5, 20, office}},
        // The console's logon reaches the administered side whatever waits
        // at its port, and no outsider ever gets it (TzCrowdFigures).
        {"AdministrationOutsiders", "",
         [] { return AdministrationOutsiders(); }, false,
         {1, 1, 0, 3, administration}, {1, 1, 0, 20, administrationDefaults}},
    };
    return rows;
}

// -------------------------------------------------------------- the runner

namespace {

// The honest user's tries while the attack goes on: a right logon from a
// new address, one from the known address and a discussion line's echo in
// turn, for the time given and three of each at least. The new addresses
// are in the known one's block (the known one and the discussion client's
// left out) or in a block of their own.
void MeasureHonestUser(TzCrowdServers& servers, TzChatTestClient& discussion, const TzCrowdRun& run,
                       TzCrowdFigures& figures) {
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(run.seconds));
    for (int n = 0; Clock::now() < end || n < 3; ++n) {
        const std::string fresh =
            run.newInProvedBlock ? TzCrowdAddress(kKnownRange, 2 + n % 240) : TzCrowdAddress(kNewRange, n);
        figures.newLogons.Add(RightLogonMillis(servers.NodePort(), fresh));
        figures.knownLogons.Add(RightLogonMillis(servers.NodePort(), TzCrowdAddress(kKnownRange, 0)));
        figures.echoes.Add(EchoMillis(discussion, "Echo: line " + std::to_string(n)));
        if (run.limits.administration)
            figures.administered.Add(AdministeredMillis(servers.AdminPort(), TzCrowdAddress(kKnownRange, 0)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The crowd's end, then the servers' CPU until idle, and the attack once
// more to run through the stops.
void Settle(const TzCrowdRun& run, TzCrowdAttack& attack, const TzCrowdSite& site, TzCrowd& crowd,
            MemoryPeak& memory, TzCrowdFigures& figures) {
    crowd.Stop();
    figures.cpuIdleMs = MillisUntilIdle(memory, run.idleWatch, run.idleShare);
    crowd.Restart();
    attack.Start(crowd, site);
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

double TzCrowdFigures::LogMiBPerMinute() const {
    return crowdSeconds > 0 ? double(logBytes) / (1 << 20) / (crowdSeconds / 60) : 0;
}

bool TzRunCrowd(const TzCrowdRun& run, TzCrowdFigures& figures, std::string& error) {
    std::signal(SIGPIPE, SIG_IGN);  // clients write to connections the server closed
    TzCrowdServers servers(std::string("crowd-") + run.name);
    TzLogTally& log = servers.App().log;
    log.Watch("SCS140", kRefusedAtBudget);
    if (!servers.Start(run.limits)) {
        error = "the servers did not start";
        return false;
    }
    figures.budgetMiB = run.limits.maxServerMemoryMiB ? run.limits.maxServerMemoryMiB : 256;
    if (run.limits.chatHistoryMB) figures.budgetMiB += run.limits.chatHistoryMB;
    // The user's known address: the user list holds it once a logon from it
    // was accepted.
    if (RightLogonMillis(servers.NodePort(), TzCrowdAddress(kKnownRange, 0)) < 0) {
        error = "the right logon was refused before the attack";
        return false;
    }
    TzChatTestClient discussion;
    if (!JoinChat(discussion, servers.ChatPort(), TzCrowdAddress(kKnownRange, 1), "Echo", kHonestGroup, 30)) {
        error = "the honest discussion client did not log on";
        return false;
    }
    const std::unique_ptr<TzCrowdAttack> attack = run.attack();
    const TzCrowdSite site{servers, run.addresses, run.perAddress, run.account, run.count};
    attack->Prepare(site);
    const std::size_t threadsBefore = ThreadCount();
    MemoryPeak memory;
    TzCrowd crowd;
    const std::size_t logBefore = log.DefaultLevelBytes();
    const auto crowdStart = Clock::now();
    attack->Start(crowd, site);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the crowd gathers
    MeasureHonestUser(servers, discussion, run, figures);
    attack->Finish(crowd, site);
    if (run.settle) {
        figures.crowdSeconds = MillisSince(crowdStart) / 1000;
        Settle(run, *attack, site, crowd, memory, figures);
        figures.logBytes = log.DefaultLevelBytes() - logBefore;
    }
    figures.stopNodeMs = servers.StopNode();
    figures.exitMs = servers.StopAll();
    crowd.Stop();
    if (!run.settle) {
        figures.crowdSeconds = MillisSince(crowdStart) / 1000;
        figures.logBytes = log.DefaultLevelBytes() - logBefore;
    }
    memory.End();
    figures.heapGrowthMiB = memory.GrowthMiB();
    figures.rssGrowthMiB = memory.ResidentGrowthMiB();
    figures.sent = crowd.sent;
    figures.faults = crowd.faults;
    figures.secrets = crowd.secrets;
    TzCrowdApp& app = servers.App();
    figures.lateStops = app.LinesWith("KNX124") + app.LinesWith("KNX121");
    figures.refusals = app.LinesWith("SCS140", kRefusedAtBudget);
    figures.longestError = log.LongestError();
    figures.longestErrorStart = log.LongestErrorStart();
    const std::size_t threadsAfter = ThreadCount();
    figures.threadsLeft = threadsAfter - std::min(threadsAfter, threadsBefore);
    return true;
}

bool TzRunCrowdRow(const TzCrowdRow& row, const TzCrowdRow::Scale& scale, TzCrowdFigures& figures,
                   std::string& error) {
    TzCrowdRun run;
    run.name = row.name;
    run.attack = row.attack;
    run.addresses = scale.addresses;
    run.perAddress = scale.perAddress;
    run.account = row.account;
    run.count = scale.count;
    run.seconds = scale.seconds;
    run.limits = scale.limits;
    run.newInProvedBlock = row.newInProvedBlock;
    return TzRunCrowd(run, figures, error);
}

std::string TzCrowdReport(const std::string& name, const TzCrowdFigures& f, const std::string& fault) {
    char text[800];
    std::snprintf(text, sizeof text,
                  "%s: right logons new %d/%d median %.0f ms, known %d/%d median %.0f ms; echoes %d/%d median %.0f "
                  "ms; heap +%.0f MiB (budget %.0f), process +%.0f MiB; Stop RSO %.0f ms, exit %.0f ms, late stops %zu; "
                  "refusals at the budget %zu; threads left %zu; log %.0f KiB, longest error line %zu; sent %ld; "
                  "faults %ld%s%s",
                  name.c_str(), f.newLogons.ok, f.newLogons.tried, f.newLogons.Median(), f.knownLogons.ok,
                  f.knownLogons.tried, f.knownLogons.Median(), f.echoes.ok, f.echoes.tried, f.echoes.Median(),
                  f.heapGrowthMiB, f.budgetMiB, f.rssGrowthMiB, f.stopNodeMs, f.exitMs, f.lateStops, f.refusals, f.threadsLeft,
                  double(f.logBytes) / 1024, f.longestError, f.sent, f.faults, fault.empty() ? "" : " = ", fault.c_str());
    std::string report = text;
    if (f.administered.tried)
        report += "; administered side reached " + std::to_string(f.administered.ok) + "/" +
                  std::to_string(f.administered.tried) + ", token records to the crowd " + std::to_string(f.secrets);
    return report;
}

std::string TzCrowdReport(const TzCrowdRow& row, const TzCrowdFigures& f) { return TzCrowdReport(row.name, f, row.fault); }
