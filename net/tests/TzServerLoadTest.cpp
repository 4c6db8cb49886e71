// The node server under many hostile clients at once, over real TLS
// connections on 127.0.0.x: clients that pipeline requests and never read
// the answers, silent connections from several addresses that would fill
// the connection cap, and many addresses flooding large records within
// their shares. What the server holds is measured on the heap, as the log
// is kept at the program's default level.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "TzNodeTestKit.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzServerBudget.h"
#include "tz/net/TzSocket.h"

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
using Client = TzNodeTestClient;

namespace {

constexpr int kDefaultLevel = 3;  // the log's level unless the profile names another

// Keeps the lines the program's log writes at its default level, and the
// refusals and close reasons (level 10), which the tests look for.
class LoadApp : public TzNodeTestApp {
public:
    bool DropsLogLine(int level) override { return level > 10; }
    void LogMsg(std::string text, int level) override {
        if (!DropsLogLine(level)) CTzKbTestApp::LogMsg(std::move(text), level);
    }
    // The lines at the default level that begin so.
    std::size_t DefaultLevelLines(const std::string& prefix) const {
        std::size_t n = 0;
        for (const Line& line : Lines())
            if (line.level <= kDefaultLevel && line.text.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    // The code (the first six characters) logged most often at the default
    // level, and how often.
    std::pair<std::string, std::size_t> MostRepeatedDefaultCode() const {
        std::map<std::string, std::size_t> counts;
        std::pair<std::string, std::size_t> most;
        for (const Line& line : Lines()) {
            if (line.level > kDefaultLevel) continue;
            const std::string code = line.text.substr(0, 6);
            if (++counts[code] > most.second) most = {code, counts[code]};
        }
        return most;
    }
};

class ServerLoad : public TzNodeServerFixture {
protected:
    ServerLoad() : TzNodeServerFixture("sload", "sload-id") {}
    TzNodeTestApp& App() override { return m_app; }
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);  // clients write to connections the server closed
        ASSERT_NO_FATAL_FAILURE(SetUpNodeServer(TzUserTableRecord("ANN", "ann", "YNYNNNYY") +
                                                    "0<>0<>002<>03/15/24<>12:00:00<>Group<>Garden<><>ANN<>\r\n",
                                                true));
    }
    void TearDown() override {
        Stop();
        // The server's threads have ended: the limits they read go back.
        if (m_savedLimits) tz::net::TzSocketLimits() = *m_savedLimits;
        TzNodeServerFixture::TearDown();
    }
    // The socket limits of this test, set before the server starts.
    void SetLimits(const tz::net::TzSockLimits& limits) {
        if (!m_savedLimits) m_savedLimits = tz::net::TzSocketLimits();
        tz::net::TzSocketLimits() = limits;
    }
    // The time a right logon from this address takes, or a negative time
    // when it is not accepted.
    double RightLogonMillis(const std::string& from) {
        const auto start = Clock::now();
        Client client;
        if (!client.Connect(Port(), from) || client.Logon("ann", "ANN") != "Logon Accepted") return -1;
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    LoadApp m_app;
    std::optional<tz::net::TzSockLimits> m_savedLimits;
};

// Clients that log on and then pipeline GET_FILE requests (each answered by
// the topic's lines) without ever reading an answer, each on a thread of
// its own until its connection ends.
class NeverReaders : public TzNodeFlood {
public:
    NeverReaders(int port, int count, const std::string& addressPrefix)
        : TzNodeFlood(port, count, addressPrefix, Batch()) {}
    std::size_t Sent() const { return Writes() * kBatch; }

private:
    static constexpr int kBatch = 64;
    static std::string Batch() {
        std::string batch;
        for (int i = 0; i < kBatch; ++i) batch += TzEncodeRecord(GET_FILE, "Roses.htx");
        return batch;
    }
};

}  // namespace

// Never-reading clients hold the server only within each connection's
// limits (their output waits at half the output limit, their requests stay
// unread), a right logon from another address gets in at once, no line is
// logged per record at the default level, the connections that read nothing
// for the record time are closed, and a stop ends within its stop time
// while such connections are held.
TEST_F(ServerLoad, ClientsThatNeverReadTheirAnswersStayWithinTheirLimits) {
    tz::net::TzSockLimits limits;
    limits.maxOutput = std::size_t(4) << 20;
    limits.maxInput = std::size_t(1) << 20;
    limits.record = std::chrono::seconds(2);
    SetLimits(limits);
    ASSERT_TRUE(Start());
    m_server->SetTaskStopWait(2000);
    constexpr int kClients = 4;
    const std::size_t before = TzLiveHeapBytes();
    std::size_t peak = before;
    std::vector<double> logons;
    {
        NeverReaders readers(Port(), kClients, "127.0.1.");
        ASSERT_EQ(readers.Connected(), std::size_t(kClients));
        // Until every connection is held back, then a while longer.
        const auto until = Clock::now() + std::chrono::milliseconds(1500);
        while (Clock::now() < until) {
            peak = std::max(peak, TzLiveHeapBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (int i = 0; i < 5; ++i) logons.push_back(RightLogonMillis("127.0.2.1"));
        peak = std::max(peak, TzLiveHeapBytes());
        std::printf("never-reading clients sent %zu requests; the heap grew by %zu MiB at most; right logons: "
                    "median %.0f ms\n",
                    readers.Sent(), (peak - std::min(peak, before)) >> 20, TzMedian(logons));
        EXPECT_GT(readers.Sent(), std::size_t(kClients) * 1000);
        // No line per record at the default level.
        EXPECT_EQ(m_app.DefaultLevelLines("IAS127"), 0u);
        // A line per logon at most (user profile, logon accepted).
        const auto [code, times] = m_app.MostRepeatedDefaultCode();
        EXPECT_LE(times, std::size_t(2 * (kClients + 5 + 1))) << code;
        // Each reads nothing for the record time: it is closed.
        EXPECT_TRUE(TzEventually([&] { return Sockets() == 0; }, std::chrono::seconds(30)));
        EXPECT_TRUE(m_app.LoggedPrefix("IAX146 Connection 127.0.1.1:"));
    }
    EXPECT_LT(peak - std::min(peak, before), std::size_t(kClients) * 2 * limits.maxOutput)
        << "the heap grew by " << ((peak - before) >> 20) << " MiB";
    for (double ms : logons) EXPECT_GE(ms, 0) << "a right logon was not accepted";
    EXPECT_LT(TzMedian(logons), kTzHonestWaitMs);

    // Held connections do not hold the stop back.
    NeverReaders again(Port(), kClients, "127.0.3.");
    ASSERT_EQ(again.Connected(), std::size_t(kClients));
    ASSERT_TRUE(TzEventually([&] { return again.Sent() > std::size_t(kClients) * 1000; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto took = Stop();
    // Its task stop wait, and room for a loaded machine; held by the
    // connections, it would not end at all.
    EXPECT_LT(took, std::chrono::milliseconds(2000 + 15000)) << took.count() << " ms";
}

// Silent TLS connections from four addresses, each within its share, that
// come back as soon as they are closed: a right logon from a fifth address
// is accepted: with the cap reached, the connections waiting for their
// logon hold only half of it, and the oldest silent one makes room.
TEST_F(ServerLoad, SilentConnectionsFromFourAddressesLeaveRoomForARightLogon) {
    tz::net::TzSockLimits limits;
    limits.logon = std::chrono::seconds(60);
    SetLimits(limits);
    constexpr int kCap = 20;
    m_app.WriteProfileInt("Network", "MaxConnections", kCap);
    ASSERT_TRUE(Start());
    std::atomic<bool> done{false};
    std::atomic<int> made{0};
    std::vector<std::thread> silent;
    for (int a = 0; a < 4; ++a) {
        silent.emplace_back([&, a] {
            const std::string from = "127.0.4." + std::to_string(a + 1);
            // A share of the cap from each address, each connection made
            // again as soon as the server has closed it.
            std::vector<std::unique_ptr<Client>> held(kCap / 4);
            while (!done) {
                for (auto& client : held) {
                    if (client && !client->Closed()) continue;
                    client = std::make_unique<Client>();
                    if (client->Connect(Port(), from)) ++made;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    // All the places that addresses that proved no logon may take.
    constexpr int kUnprovedPlaces = kCap - kCap / kTzProvedReserveDivisor;
    ASSERT_TRUE(TzEventually([&] { return made >= kUnprovedPlaces; }));
    int accepted = 0;
    std::vector<double> millis;
    for (int i = 0; i < 10; ++i) {
        const double ms = RightLogonMillis("127.0.5.1");
        if (ms >= 0) {
            ++accepted;
            millis.push_back(ms);
        }
    }
    done = true;
    for (std::thread& t : silent) t.join();
    std::printf("right logons accepted: %d of 10, median %.0f ms\n", accepted, TzMedian(millis));
    EXPECT_GE(accepted, 9);
    EXPECT_TRUE(m_app.LoggedPrefix("SCS140 RSO Connection from 127.0.4."));
}

// Four addresses hold their share of the cap each with connections that do
// the TLS handshake, send the first two bytes of a record and connect again
// as soon as they are closed; the cap is reached and they hold all of it. A
// right logon from a fifth address gets through: the connection closed for
// a new one belongs to the address that holds the most waiting for their
// logon, never one whose logon is being checked nor one within its
// handshake time, so the newcomer in its handshake keeps its place.
TEST_F(ServerLoad, ConnectionsBeginningARecordFromFourAddressesLeaveRoomForRightLogons) {
    tz::net::TzSockLimits limits;
    // Many times what a right logon's handshake and check take on a busy
    // machine; the crowd's connections end at them all the same.
    limits.handshake = std::chrono::seconds(5);
    limits.logon = std::chrono::seconds(10);
    SetLimits(limits);
    ASSERT_TRUE(Start());
    constexpr int kCap = kTzDefaultMaxConnections;
    const std::string begun = TzEncodeRecord(GET_FILE, "Roses.htx").substr(0, 2);
    std::atomic<bool> done{false};
    std::atomic<int> made{0};
    std::vector<std::thread> crowd;
    for (int a = 0; a < 4; ++a) {
        crowd.emplace_back([&, a] {
            const std::string from = "127.0.9." + std::to_string(a + 1);
            std::vector<std::unique_ptr<Client>> held(kCap / 4);
            while (!done) {
                for (auto& client : held) {
                    if (done) break;
                    if (client && !client->Closed()) continue;
                    client = std::make_unique<Client>();
                    if (client->Connect(Port(), from, 2) && client->WriteBytes(begun)) ++made;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    constexpr int kUnprovedPlaces = kCap - kCap / kTzProvedReserveDivisor;
    ASSERT_TRUE(TzEventually([&] { return made >= kUnprovedPlaces && Sockets() >= std::size_t(kUnprovedPlaces); }));
    constexpr int kTries = 20;
    int accepted = 0;
    std::vector<double> millis;
    for (int i = 0; i < kTries; ++i) {
        const double ms = RightLogonMillis("127.0.10.1");
        if (ms >= 0) {
            ++accepted;
            millis.push_back(ms);
        }
    }
    done = true;
    for (std::thread& t : crowd) t.join();
    std::printf("beside a crowd that begins records and comes back: right logons accepted %d of %d, median %.0f ms "
                "(%d crowd connections made)\n",
                accepted, kTries, TzMedian(millis), made.load());
    EXPECT_GE(accepted, kTries * 9 / 10);
}

// Clients from eight addresses, again and again, begin a record of 15 MiB
// before their logon and never end it: each connection is closed once its
// record passes what a record may have before the logon, what they hold all
// together stays a small part of the budget, no connection is refused for
// the budget, and a right logon from another address gets in.
TEST_F(ServerLoad, RecordsOfFifteenMiBBeforeTheLogonAreClosedAndLeaveTheBudgetToOthers) {
    constexpr std::size_t kBudgetMiB = 32;
    m_app.WriteProfileInt("Network", "MaxServerMemory", int(kBudgetMiB));
    ASSERT_TRUE(Start());
    // Fifteen items of 1 MiB: no more items than a logon may have.
    const std::string record =
        TzEncodeRecord(LOGON_REQ, "Service request", Lines(15, std::string(std::size_t(1) << 20, 'x')));
    const std::string begun = record.substr(0, record.size() - 1);
    std::atomic<bool> done{false};
    std::atomic<int> closed{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i) {
        senders.emplace_back([&, i] {
            const std::string from = "127.0.7." + std::to_string(i + 1);
            while (!done) {
                Client client;
                if (client.Connect(Port(), from, 5)) {
                    client.WriteBytes(begun);
                    if (client.Drain()) ++closed;
                }
                // Not a flood of handshakes: the records are what is measured.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    const TzJoinedThreads joined(done, senders);
    std::size_t most = 0;
    auto sample = [&] { most = std::max(most, m_server->m_budget->Held()); };
    EXPECT_TRUE(TzEventually([&] {
        sample();
        return closed >= 16;
    }));
    int accepted = 0;
    for (int i = 0; i < 10; ++i) {
        sample();
        if (RightLogonMillis("127.0.8.1") >= 0) ++accepted;
    }
    done = true;
    std::printf("records of 15 MiB before the logon: %d connections closed, the budget held %zu KiB at most, "
                "right logons accepted %d of 10\n",
                closed.load(), most >> 10, accepted);
    EXPECT_GE(accepted, 9);
    EXPECT_LT(most, (kBudgetMiB << 20) / 4);
    EXPECT_FALSE(m_app.LoggedPrefix("SCS140 RSO Connection from 127.0.8.1"));
    bool told = false;
    for (const auto& line : m_app.Lines())
        told = told || (line.text.starts_with("IAX146 Connection 127.0.7.") &&
                        line.text.find("longer than the 65536 bytes taken before the logon") != std::string::npos);
    EXPECT_TRUE(told);
}

// What the connections waiting for their logon hold never makes the budget
// refuse a newcomer; the same held by a logged-on connection does.
TEST(ServerBudget, WhatConnectionsWaitingForTheirLogonHoldNeverRefusesANewcomer) {
    auto budget = std::make_shared<tz::net::TzServerBudget>(std::size_t(1) << 20);
    tz::net::TzBudgetAccount waiting(budget), other(budget);
    waiting.SetAwaitingLogon(true);
    waiting.Add(tz::net::TzBudgetAccount::Input, std::size_t(2) << 20);
    other.Add(tz::net::TzBudgetAccount::Output, std::size_t(512) << 10);
    EXPECT_FALSE(budget->Full());
    EXPECT_EQ(budget->AwaitingLogon(), std::size_t(2) << 20);
    waiting.SetAwaitingLogon(false);  // its logon accepted
    EXPECT_TRUE(budget->Full());
    EXPECT_EQ(budget->AwaitingLogon(), 0u);
    waiting.Remove(tz::net::TzBudgetAccount::Input, std::size_t(2) << 20);
    EXPECT_FALSE(budget->Full());
}

// Clients of forty addresses, logged on, each send large records faster
// than the server takes them: what the server holds for them all stays
// within its memory budget ("Network"/"MaxServerMemory"), a connection
// holds about one record however large (the input limit counts the record
// begun and what its task has not run), and the memory goes back when they
// have closed.
TEST_F(ServerLoad, FortyAddressesFloodingLargeRecordsStayWithinTheServersBudget) {
    tz::net::TzSockLimits limits;
    limits.maxInput = std::size_t(256) << 10;
    SetLimits(limits);
    constexpr std::size_t kBudgetMiB = 24;
    m_app.WriteProfileInt("Network", "MaxServerMemory", int(kBudgetMiB));
    ASSERT_TRUE(Start());
    constexpr int kAddresses = 40;
    // A replacement of a topic that is not locked: answered "NL", small.
    const std::string record = TzEncodeRecord(REPLACE_FILE, "Roses.htx", Lines(32, std::string(64 << 10, 'x')));
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kAddresses; ++i) {
        auto client = std::make_unique<Client>();
        const std::string from = "127.0.6." + std::to_string(i + 1);
        ASSERT_TRUE(client->Connect(Port(), from)) << i;
        ASSERT_EQ(client->Logon("ann", "ANN"), "Logon Accepted") << i;
        clients.push_back(std::move(client));
    }
    const std::size_t before = TzLiveHeapBytes();
    std::atomic<int> sending{kAddresses};
    std::vector<std::thread> senders;
    for (auto& client : clients) {
        Client* c = client.get();
        senders.emplace_back([&, c] {
            for (int i = 0; i < 2 && c->WriteBytes(record); ++i) {
            }
            --sending;
        });
    }
    std::size_t peak = before;
    while (sending > 0) {
        peak = std::max(peak, TzLiveHeapBytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (std::thread& t : senders) t.join();
    const std::size_t grew = peak - std::min(peak, before);
    std::printf("forty addresses flooding: the heap grew by %zu MiB at most\n", grew >> 20);
    // The budget, and what each connection costs besides its records.
    EXPECT_LT(grew, (kBudgetMiB << 20) + kAddresses * (std::size_t(512) << 10)) << (grew >> 20) << " MiB";
    clients.clear();
    ASSERT_TRUE(TzEventually([&] { return Sockets() == 0; }));
    EXPECT_TRUE(
        TzEventually([&] { return TzLiveHeapBytes() < before + (std::size_t(4) << 20); }, std::chrono::seconds(10)))
        << ((TzLiveHeapBytes() - std::min(TzLiveHeapBytes(), before)) >> 20) << " MiB left";
}

// Past half the budget one logged-on connection at a time completes the
// record it began, holding the budget's pass. Three clients send records of
// 16 MiB slowly (about half a MiB a second): an honest client's record of
// 8 MiB gets its turn soon, for the pass goes in turn and a holder whose
// record comes too slowly while others wait gives it on.
TEST_F(ServerLoad, SlowSendersOfLargeRecordsDoNotHoldTheBudgetsPassFromAnHonestRecord) {
    constexpr std::size_t kBudgetMiB = 8;
    m_app.WriteProfileInt("Network", "MaxServerMemory", int(kBudgetMiB));
    ASSERT_TRUE(Start());
    auto record = [](std::size_t mib) {
        // A replacement of a topic that is not locked: answered "NL", small.
        return TzEncodeRecord(REPLACE_FILE, "Roses.htx", Lines(mib * 16, std::string(64 << 10, 'x')));
    };
    const std::string large = record(16);
    constexpr std::size_t kPiece = 64 << 10;
    constexpr auto kPause = std::chrono::milliseconds(114);  // a piece at a time: about 0.55 MiB a second
    std::vector<std::unique_ptr<Client>> slow;
    for (int i = 0; i < 3; ++i) {
        slow.push_back(std::make_unique<Client>());
        ASSERT_TRUE(slow.back()->Connect(Port(), "127.0.11." + std::to_string(i + 1)));
        ASSERT_EQ(slow.back()->Logon("ann", "ANN"), "Logon Accepted");
    }
    Client honest;
    ASSERT_TRUE(honest.Connect(Port(), "127.0.11.9"));
    ASSERT_EQ(honest.Logon("ann", "ANN"), "Logon Accepted");
    ASSERT_EQ(honest.Ask(GET_FILE, "Roses.htx"), "Roses.htx");
    std::atomic<bool> done{false};
    std::atomic<int> whole{0};  // slow records written to their end
    std::vector<std::thread> senders;
    for (auto& client : slow) {
        Client* c = client.get();
        senders.emplace_back([&, c] {
            for (std::size_t at = 0; at < large.size() && !done; at += kPiece) {
                if (!c->WriteBytes(large.substr(at, kPiece))) return;
                if (at + kPiece >= large.size()) ++whole;
                std::this_thread::sleep_for(kPause);
            }
        });
    }
    // Until the server is past half its budget.
    const bool tight = TzEventually([&] { return m_server->m_budget->Tight(); }, std::chrono::seconds(30));
    const auto start = Clock::now();
    const std::string answer = tight ? honest.Ask(REPLACE_FILE, "Roses.htx", Lines(8 * 16, std::string(64 << 10, 'x')))
                                     : "(not tight)";
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const int wholeBefore = whole;
    done = true;
    for (auto& client : slow) client->Shutdown();
    for (std::thread& t : senders) t.join();
    std::printf("an honest record of 8 MiB beside three slow senders of 16 MiB records: answered in %.0f ms\n", ms);
    ASSERT_TRUE(tight);
    EXPECT_EQ(answer, "NL");
    // About a second here; held behind the slow records, it would come once
    // one of them is whole, their pace alone taking half a minute: however
    // slow the machine, the answer comes while they are all still sending.
    EXPECT_EQ(wholeBefore, 0) << "slow records written whole before the honest one was answered";
}

// Never-reading clients of twenty addresses, logged on, pipeline requests:
// what the server holds grows no further than its memory budget
// ("Network"/"MaxServerMemory") beyond what it holds for them idle, for the
// budget counts all of it: the records read and not decoded (with their
// index), the requests decoded and waiting in the tasks (a connection past
// its share hands its task one at a time), an answer waiting to be written
// and the answers the peers have not taken. A right user's logon and
// request from another address go through meanwhile.
TEST_F(ServerLoad, NeverReadingClientsOfTwentyAddressesStayWithinTheBudget) {
    constexpr std::size_t kBudgetMiB = 32;
    m_app.WriteProfileInt("Network", "MaxServerMemory", int(kBudgetMiB));
    ASSERT_TRUE(Start());
    m_server->SetTaskStopWait(2000);
    {
        // The right user of the flood below has logged on from its address
        // before: at the budget, only an address that proved a logon is let in.
        Client right;
        ASSERT_TRUE(right.Connect(Port(), "127.0.8.1"));
        ASSERT_EQ(right.Logon("ann", "ANN"), "Logon Accepted");
    }
    // One of each address: what each may hold is many times its part of
    // the budget.
    constexpr int kClients = 20;
    std::vector<std::unique_ptr<Client>> clients(kClients);
    {
        // Logged on side by side: each logon checks a token.
        std::vector<std::thread> logons;
        for (int t = 0; t < 8; ++t)
            logons.emplace_back([&, t] {
                for (int i = t; i < kClients; i += 8) {
                    auto client = std::make_unique<Client>();
                    const std::string from = "127.0.7." + std::to_string(i + 1);
                    // Each session's document is read once: it is held idle.
                    if (client->Connect(Port(), from) && client->Logon("ann", "ANN") == "Logon Accepted" &&
                        client->Ask(GET_FILE, "Roses.htx") == "Roses.htx")
                        clients[i] = std::move(client);
                }
            });
        for (std::thread& t : logons) t.join();
    }
    for (int i = 0; i < kClients; ++i) ASSERT_TRUE(clients[i]) << i;
    std::string batch;
    for (int i = 0; i < 64; ++i) batch += TzEncodeRecord(GET_FILE, "Roses.htx");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::size_t idle = TzLiveHeapBytes();
    std::atomic<bool> done{false};
    std::vector<std::thread> senders;
    for (auto& client : clients) {
        Client* c = client.get();
        senders.emplace_back([&, c] {
            while (!done && c->WriteBytes(batch)) {
            }
        });
    }
    std::size_t peak = idle;
    auto sample = [&] { peak = std::max(peak, TzLiveHeapBytes()); };
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < until) {
        sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A right user from another address, while they flood.
    // Each read of the right user waits a minute at most: many times what a
    // busy machine takes beside the flood.
    int answered = 0;
    std::string unanswered;
    for (int i = 0; i < 3; ++i) {
        Client right;
        const std::string logon = right.Connect(Port(), "127.0.8.1", 60) ? right.Logon("ann", "ANN") : "(unconnected)";
        const std::string answer = logon == "Logon Accepted" ? right.Ask(GET_FILE, "Roses.htx") : logon;
        if (answer == "Roses.htx")
            ++answered;
        else
            unanswered += " " + answer;
        sample();
    }
    const std::size_t held = m_server->m_budget->Held();
    done = true;
    for (auto& client : clients) client->Shutdown();
    for (std::thread& t : senders) t.join();
    const std::size_t grew = peak - std::min(peak, idle);
    std::printf("never-reading clients of twenty addresses: the heap grew by %zu MiB at most beyond the idle "
                "sessions (budget %zu MiB, %zu MiB counted at the end); a right user answered %d of 3 times\n",
                grew >> 20, kBudgetMiB, held >> 20, answered);
    // The budget, and a little for the test's own clients.
    EXPECT_LT(grew, (kBudgetMiB << 20) + (std::size_t(4) << 20)) << (grew >> 20) << " MiB";
    EXPECT_EQ(answered, 3) << unanswered;
}
