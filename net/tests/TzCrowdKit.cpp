#include "TzCrowdKit.h"

#include <dirent.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "TzNodeTestKit.h"
#include "TzTestFolder.h"
#include "TzTestPorts.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzChatServer.h"
#include "tz/net/TzNodeServer.h"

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

constexpr const char* kHonestGroup = "Honest";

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

// A discussion client of the crowd, logged on in the group; false when the
// server refused it or did not answer.
bool JoinChat(TzChatTestClient& client, int port, const std::string& from, const std::string& user,
              const std::string& group, long waitSeconds = TzCrowd::kWaitSeconds) {
    TzTlsTestClient::Options options;
    options.from = from;
    options.waitSeconds = waitSeconds;
    options.waitOnWrites = true;
    if (!client.TzTlsTestClient::Connect(port, options) || !client.Logon(user, group)) return false;
    // The group's next lines (another member's join, a burst) may come in
    // the record of the joining line, after it.
    const Lines lines = client.ReadUntil(TzChatTestClient::Join(user));
    return std::find(lines.begin(), lines.end(), TzChatTestClient::Join(user)) != lines.end() &&
           client.m_lastType != CLOSE_REQ;
}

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

// The time a line takes to come back to its sender, or -1 when it does not.
double EchoMillis(TzChatTestClient& client, const std::string& line) {
    const auto start = Clock::now();
    if (!client.Send(NUL_REQ, line)) return -1;
    const Lines got = client.ReadUntil(line);
    return !got.empty() && got.back() == line ? MillisSince(start) : -1;
}

// The highest count of the heap's bytes seen while it runs.
class HeapPeak {
public:
    HeapPeak() : m_idle(TzLiveHeapBytes()), m_peak(m_idle) {
        m_thread = std::thread([this] {
            while (!m_done) {
                m_peak = std::max(m_peak.load(), TzLiveHeapBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~HeapPeak() { End(); }
    void End() {
        m_done = true;
        if (m_thread.joinable()) m_thread.join();
    }
    double GrowthMiB() const { return double(m_peak - std::min(m_peak.load(), m_idle)) / (1 << 20); }

private:
    std::size_t m_idle;
    std::atomic<std::size_t> m_peak;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// ------------------------------------------------------------------ attacks

// The empty items of each list of a record of many items: 999,998 in all,
// within what any record may hold, and each a string decoded.
constexpr std::size_t kItemsPerList = 499999;

// Connections from each address that do their handshake, send the first
// bytes of a record (or nothing) and are made again when the server closes
// them.
class HeldConnections : public TzCrowdAttack {
public:
    explicit HeldConnections(std::size_t bytes) : m_bytes(bytes) {}
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        const std::string begun = TzEncodeRecord(GET_FILE, "Roses.htx").substr(0, m_bytes);
        const int port = site.servers.NodePort();
        for (int a = 0; a < site.addresses; ++a) {
            crowd.Run([&crowd, port, begun, from = TzCrowdAddress(kCrowdRange, a), n = site.perAddress] {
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
};

// Connections from new addresses, at both ports, that log the user on with
// wrong tokens, one logon each: no address fails often enough to be locked
// out, yet every logon costs a token check.
class WrongTokens : public TzCrowdAttack {
public:
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        for (int a = 0; a < site.addresses; ++a) {
            crowd.Run([&crowd, port = site.servers.NodePort()] {
                while (!crowd.Stopping()) {
                    TzNodeTestClient client;
                    if (!client.Connect(port, FreshAddress(), 30)) {
                        crowd.Pause(std::chrono::milliseconds(50));
                        continue;
                    }
                    client.Logon(TzCrowdServers::kUser, TzCrowdServers::kUserId, "wrong-99");
                    ++crowd.sent;
                }
            });
            crowd.Run([&crowd, port = site.servers.ChatPort()] {
                while (!crowd.Stopping()) {
                    TzChatTestClient client;
                    TzTlsTestClient::Options options;
                    options.from = FreshAddress();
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
    void Wait(int attackers, const TzCrowd& crowd) const {
        TzEventually([&] { return m_count >= attackers || crowd.Stopping(); }, std::chrono::seconds(30));
    }

private:
    std::atomic<int> m_count{0};
};

// Connections that have not logged on and send records of 999,998 empty
// items (after one large record of one item, when asked), again and
// again; a connection the server keeps after such a record is a fault: the
// handful of items allowed before the logon no longer held.
class ManyItemsBeforeLogon : public TzCrowdAttack {
public:
    explicit ManyItemsBeforeLogon(bool largeFirst) : m_largeFirst(largeFirst) {}
    void Prepare(const TzCrowdSite&) override {
        m_many = TzEmptyItemsRecord(GET_FILE, kItemsPerList);
        // A text and one item of about a MiB each (the most a text holds).
        const std::string mib((std::size_t(1) << 20) - 64, 'x');
        if (m_largeFirst) m_large = TzEncodeRecord(GET_FILE, mib, {mib});
    }
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        for (int a = 0; a < site.addresses; ++a)
            crowd.Run([this, &crowd, port = site.servers.NodePort(), from = TzCrowdAddress(kCrowdRange, a)] {
                while (!crowd.Stopping()) {
                    TzNodeTestClient client;
                    if (!ConnectNode(client, port, from)) {
                        crowd.Pause(std::chrono::milliseconds(50));
                        continue;
                    }
                    // The server may take long to read a record: the writes wait.
                    client.SetWait(30);
                    if (!m_large.empty()) {
                        // Taken whole before the next one comes.
                        client.WriteBytes(m_large);
                        crowd.Pause(std::chrono::milliseconds(300));
                    }
                    bool kept = false;
                    while (!crowd.Stopping() && client.WriteBytes(m_many)) {
                        ++crowd.sent;
                        const bool closed = ClosedWithin(client, crowd, std::chrono::seconds(5));
                        if (!kept) m_verdicts.Decided(!closed, crowd);
                        if (closed) break;
                        kept = true;
                    }
                    // Not a flood of handshakes: the records are what is measured.
                    crowd.Pause(std::chrono::milliseconds(50));
                }
            });
    }

    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override { m_verdicts.Wait(site.addresses, crowd); }

private:
    bool m_largeFirst;
    std::string m_large, m_many;
    Verdicts m_verdicts;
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
                    while (!crowd.Stopping() && client.WriteBytes(m_many)) {
                        ++crowd.sent;
                        if (m_atNode || kept) continue;
                        const bool closed = ClosedWithin(client, crowd, std::chrono::seconds(5));
                        m_verdicts.Decided(!closed, crowd);
                        if (closed) break;
                        kept = true;
                    }
                    crowd.Pause(std::chrono::milliseconds(50));
                }
            });
    }

    void Finish(TzCrowd& crowd, const TzCrowdSite& site) override {
        if (!m_atNode) m_verdicts.Wait(site.addresses, crowd);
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

// A node client logged on with the account from the address; its reads and
// writes wait the crowd's time from then on. False when it was not accepted.
bool LogOnNode(TzNodeTestClient& client, int port, const std::string& from) {
    if (!client.Connect(port, from, 30) ||
        client.Logon(TzCrowdServers::kUser, TzCrowdServers::kUserId, TzCrowdServers::kToken) != "Logon Accepted")
        return false;
    client.SetWait(TzCrowd::kWaitSeconds);
    return true;
}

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
// that size: when it is not answered within a second a MiB and two more,
// the pass was held from it.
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
                        crowd.Pause(std::chrono::milliseconds(60));
                    }
                    ++crowd.sent;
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
        const auto start = Clock::now();
        CTzNetMsg reply;
        const bool answered = client.WriteBytes(m_honest) && client.Receive(reply);
        const double limitMs = 1000.0 * double(m_honest.size() >> 20) + 2000;
        if (!answered || MillisSince(start) > limitMs) ++crowd.faults;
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
// still holds five seconds after the last line came, is a fault.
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
        TzEventually([&] { return m_seen >= expected || crowd.Stopping(); }, std::chrono::seconds(10));
        crowd.faults += std::max(0L, expected - m_seen.load());
        TzEventually([&] { return site.servers.ChatConnections() <= m_before; }, std::chrono::seconds(5));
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

}  // namespace

std::string TzCrowdAddress(int range, int n) {
    return "127." + std::to_string(range) + "." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

std::size_t TzCrowdApp::LinesWith(const std::string& code, const std::string& text) const {
    std::size_t n = 0;
    for (const Line& line : Lines())
        if (line.text.starts_with(code) && line.text.find(text) != std::string::npos) ++n;
    return n;
}

// ---------------------------------------------------------------- servers

TzCrowdServers::TzCrowdServers(const std::string& name) : m_scope(name + "-id"), m_kb(TzTestFolder(name)) {}

TzCrowdServers::~TzCrowdServers() {
    m_net.StopAllServers();
    // A server that did not stop in its time ends on its own (and leaves
    // the task list then): it uses the application until then.
    TzEventually([&] { return m_app.mgr.GetCount() == 0; }, std::chrono::minutes(2));
    TzWaitForEndingThreads(120000);
    m_app.m_net = nullptr;
    m_app.mgr.StopThreads();
}

bool TzCrowdServers::Start(const TzCrowdLimits& limits) {
    const std::string users = TzUserTableRecord(kUserId, kUser, "YNYNNNYY") +
                              "0<>0<>002<>03/15/24<>12:00:00<>Group<>Garden<><>ANN<>\r\n";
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
    m_app.m_net = &m_net;
    m_net.GetNetOpt(true);
    // An old wait's question is answered No at once.
    for (int i = 0; i < 10; ++i) m_boxes.Answer(IDNO);
    m_base = tz_test::StartOnFreePorts(2, [&](int base) { return Launch(base, limits); });
    return m_base != 0;
}

bool TzCrowdServers::Launch(int base, const TzCrowdLimits& limits) {
    m_base = base;
    m_app.WriteProfileInt("Network", "NetChatPort", base);
    const bool up =
        m_net.StartChatServer() &&
        tz_test::WaitUntilListening(ChatPort(), [&] { return !m_net.IsChatServerRunning(); }) &&
        m_net.StartRSOServer() &&
        tz_test::WaitUntilListening(NodePort(), [&] { return !m_net.IsRSOServerRunning(); });
    if (!up) {
        m_net.StopAllServers();
        m_app.ClearLines();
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

void TzCrowd::Pause(std::chrono::milliseconds time) const {
    const auto end = Clock::now() + time;
    while (!m_stop && Clock::now() < end)
        std::this_thread::sleep_for(std::min<Clock::duration>(end - Clock::now(), std::chrono::milliseconds(10)));
}

// ------------------------------------------------------------------- rows

namespace {

// Wrong-token logons at the node port, each on a connection of its own from
// a fresh address, `perAddress` at a time on each of `addresses` threads,
// made again as the server ends them: faster than the checks are served,
// so that the places wait on checks.
class CheckedConnections : public TzCrowdAttack {
public:
    void Start(TzCrowd& crowd, const TzCrowdSite& site) override {
        const TzNodeRecord logon = TzNodeLogonRecord(TzCrowdServers::kUser, TzCrowdServers::kUserId, "wrong-99");
        for (int a = 0; a < site.addresses; ++a)
            crowd.Run([&crowd, logon, port = site.servers.NodePort(), n = site.perAddress] {
                std::vector<std::unique_ptr<TzNodeTestClient>> held(static_cast<std::size_t>(n));
                while (!crowd.Stopping()) {
                    for (auto& client : held) {
                        if (client && !client->Closed()) continue;
                        client = std::make_unique<TzNodeTestClient>();
                        if (ConnectNode(*client, port, FreshAddress()) && client->SendAll({logon})) ++crowd.sent;
                    }
                    crowd.Pause(std::chrono::milliseconds(10));
                }
            });
    }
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

const std::vector<TzCrowdRow>& TzCrowdRows() {
    using std::make_unique;
    using namespace std::chrono_literals;
    // The test's limits: a small budget (and cap, where the row is about
    // the cap), so that a few clients reach them, and short stops.
    TzCrowdLimits quick;
    quick.shutdownMs = 1000;
    quick.orderlyStopMs = 6000;
    TzCrowdLimits small = quick;
    small.maxServerMemoryMiB = 16;
    TzCrowdLimits smallCap = small;
    smallCap.maxConnections = 20;
    TzCrowdLimits smallTokens = small;
    smallTokens.tokenWait = 1000ms;
    TzCrowdLimits smallHistory = small;
    smallHistory.chatHistoryMB = 2;
    const TzCrowdLimits defaults;
    TzCrowdLimits history = defaults;
    history.chatHistoryMB = 16;
    // Records begun by three slow clients pass half of this budget.
    TzCrowdLimits slowPass = defaults;
    slowPass.maxServerMemoryMiB = 32;
    // One token check at a time: a crowd of checks outpaces them.
    TzCrowdLimits oneCheck = defaults;
    oneCheck.checksAtOnce = 1;
    TzCrowdLimits smallCapOneCheck = smallCap;
    smallCapOneCheck.checksAtOnce = 1;
    TzCrowdLimits publicAccess = defaults;
    publicAccess.publicAccess = true;
    TzCrowdLimits smallCapPublic = smallCap;
    smallCapPublic.publicAccess = true;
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
        {"ManyItemsAfterALargeRecord", "connections kept after a record of 999,998 items before the logon",
         [] { return make_unique<ManyItemsBeforeLogon>(true); }, false,
         {2, 1, 0, 2, small}, {4, 1, 0, 20, defaults}},
        {"ManyItemsBeforeLogon", "connections kept after a record of 999,998 items before the logon",
         [] { return make_unique<ManyItemsBeforeLogon>(false); }, false,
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
    };
    return rows;
}

// -------------------------------------------------------------- the runner

namespace {

// The honest user's tries while the attack goes on: a right logon from a
// new address, one from the known address and a discussion line's echo in
// turn, for the time given and three of each at least.
void MeasureHonestUser(TzCrowdServers& servers, TzChatTestClient& discussion, double seconds,
                       TzCrowdFigures& figures) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (int n = 0; Clock::now() < end || n < 3; ++n) {
        figures.newLogons.Add(RightLogonMillis(servers.NodePort(), TzCrowdAddress(kNewRange, n)));
        figures.knownLogons.Add(RightLogonMillis(servers.NodePort(), TzCrowdAddress(kKnownRange, 0)));
        figures.echoes.Add(EchoMillis(discussion, "Echo: line " + std::to_string(n)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

bool TzRunCrowdRow(const TzCrowdRow& row, const TzCrowdRow::Scale& scale, TzCrowdFigures& figures,
                   std::string& error) {
    std::signal(SIGPIPE, SIG_IGN);  // clients write to connections the server closed
    TzCrowdServers servers(std::string("crowd-") + row.name);
    if (!servers.Start(scale.limits)) {
        error = "the servers did not start";
        return false;
    }
    figures.budgetMiB = scale.limits.maxServerMemoryMiB ? scale.limits.maxServerMemoryMiB : 256;
    if (scale.limits.chatHistoryMB) figures.budgetMiB += scale.limits.chatHistoryMB;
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
    const std::unique_ptr<TzCrowdAttack> attack = row.attack();
    const TzCrowdSite site{servers, scale.addresses, scale.perAddress, row.account, scale.count};
    attack->Prepare(site);
    const std::size_t threadsBefore = ThreadCount();
    HeapPeak heap;
    TzCrowd crowd;
    attack->Start(crowd, site);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the crowd gathers
    MeasureHonestUser(servers, discussion, scale.seconds, figures);
    attack->Finish(crowd, site);
    figures.stopNodeMs = servers.StopNode();
    figures.exitMs = servers.StopAll();
    crowd.Stop();
    heap.End();
    figures.heapGrowthMiB = heap.GrowthMiB();
    figures.sent = crowd.sent;
    figures.faults = crowd.faults;
    TzCrowdApp& app = servers.App();
    figures.lateStops = app.LinesWith("KNX124") + app.LinesWith("KNX121");
    figures.refusals = app.LinesWith("SCS140 ", "refused: the server holds");
    const std::size_t threadsAfter = ThreadCount();
    figures.threadsLeft = threadsAfter - std::min(threadsAfter, threadsBefore);
    return true;
}

std::string TzCrowdReport(const TzCrowdRow& row, const TzCrowdFigures& f) {
    char text[640];
    std::snprintf(text, sizeof text,
                  "%s: right logons new %d/%d median %.0f ms, known %d/%d median %.0f ms; echoes %d/%d median %.0f "
                  "ms; heap +%.0f MiB (budget %.0f); Stop RSO %.0f ms, exit %.0f ms, late stops %zu; "
                  "refusals at the budget %zu; threads left %zu; sent %ld; faults %ld%s%s",
                  row.name, f.newLogons.ok, f.newLogons.tried, f.newLogons.Median(), f.knownLogons.ok,
                  f.knownLogons.tried, f.knownLogons.Median(), f.echoes.ok, f.echoes.tried, f.echoes.Median(),
                  f.heapGrowthMiB, f.budgetMiB, f.stopNodeMs, f.exitMs, f.lateStops, f.refusals, f.threadsLeft,
                  f.sent, f.faults, *row.fault ? " = " : "", row.fault);
    return text;
}
