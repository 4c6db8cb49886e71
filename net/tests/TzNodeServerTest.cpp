// The node server on a copy of the sample knowledge base, spoken to over real
// TLS connections on 127.0.0.1 by a raw client: sessions with their tasks,
// closing a session or the server, a peer that drops its connection, the
// orderly shutdown, cancelling a user's session, and the start condition.
#include "tz/net/TzNodeServer.h"
#include "tz/net/TzServerBudget.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TzNodeTestKit.h"
#include "TzTestHashChecks.h"
#include "TzTestPorts.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzCheckTurns.h"
#include "tz/core/TzStanding.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNetMsgCodec.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Client = TzNodeTestClient;
using Record = TzNodeRecord;

namespace {

// The sanitizers keep freed memory back for a while (AddressSanitizer's
// quarantine holds hundreds of megabytes) and add their own: a bound on the
// resident memory means nothing under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The resident memory of this process, in bytes.
long ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// The threads of this process.
std::size_t ProcessThreads() {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) n += entry.is_directory() ? 1 : 0;
    return n;
}

constexpr const char* kRosesRel = "Garden/HTX/Roses/Roses.htx";
constexpr const char* kModify = "YNNNNNYY";
constexpr const char* kAdmin = "YNYNNNYY";

class NodeApp : public TzNodeTestApp {
public:
    CTzParm* GetParm() override { return parm; }
    CTzParm* parm = nullptr;
};

class NodeServer : public TzNodeServerFixture {
protected:
    NodeServer() : TzNodeServerFixture("nsrv", "nsrv-id") {}
    TzNodeTestApp& App() override { return m_app; }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SetUpNodeServer(TzUserTableRecord("ANN", "ann", kAdmin) +
                                                    TzUserTableRecord("BOB", "bob", kModify) +
                                                    "0<>0<>002<>03/15/24<>12:00:00<>Group<>Garden<><>ANN<>\r\n",
                                                true));
        m_app.WriteProfileInt("Options", "HTXDocOpt", 0x1700106 | TZNDOC_SYSTEM_MEMBER);
    }
    void Command(unsigned command, CTzNetMsg* arg = nullptr) {
        ASSERT_TRUE(m_server->PostThreadMessage(WM_TZ_SERVER_COMMAND, command, reinterpret_cast<TzLParam>(arg)));
    }
    // The records the server has read, as its status report counts them
    // (the lines of each hundredth record of a peer that proved nothing are
    // limited).
    int RecordsRead() {
        std::string text;
        m_server->GetStatusReport(text);
        const std::size_t at = text.find(" RSO Server Messages processed.");
        const std::size_t start = text.rfind("SBS123 ", at);
        return at == std::string::npos || start == std::string::npos ? -1 : std::atoi(text.c_str() + start + 7);
    }
    // A client with a small receive buffer logs on and asks for many more
    // answers than its connection holds, reading none. Before Start: the
    // server holds 64 KiB of output for a connection (until TearDown).
    static constexpr int kUnreadRequests = 2000;
    void HoldLittleOutput() {
        std::signal(SIGPIPE, SIG_IGN);
        tz::net::TzSocketLimits().maxOutput = std::size_t(64) << 10;
    }
    void AskWithoutReading(Client& client, const std::string& user, const std::string& id, const std::string& token) {
        TzTlsTestClient::Options options;
        options.waitSeconds = 20;
        options.noDelay = true;
        options.receiveBuffer = 4096;
        ASSERT_TRUE(client.TzTlsTestClient::Connect(Port(), options));
        ASSERT_EQ(client.Logon(user, id, token), "Logon Accepted");
        client.SetWait(2);  // what the connection takes of them
        client.SendAll(std::vector<Record>(kUnreadRequests, Record{GET_IP_ADDRESS, std::string(4000, 'q'), {}}));
    }
    void TearDown() override {
        TzNodeServerFixture::TearDown();
        tz::net::TzSocketLimits() = m_savedLimits;
    }

    tz::net::TzSockLimits m_savedLimits = tz::net::TzSocketLimits();

    NodeApp m_app;
};

TEST_F(NodeServer, TwoSessionsContendForATopicAndLeaveWithTheirLocksReleased) {
    ASSERT_TRUE(Start());
    Client first, second;
    ASSERT_TRUE(first.Connect(Port()));
    ASSERT_TRUE(second.Connect(Port()));
    EXPECT_EQ(first.Logon("ann", "ANN"), "Logon Accepted");
    EXPECT_EQ(second.Logon("ann", "ANN"), "Logon Accepted");

    EXPECT_EQ(first.Ask(GET_FILE_UPD, "Roses.htx"), "Roses.htx");
    EXPECT_EQ(second.Ask(GET_FILE_UPD, "Roses.htx"), "NL");
    EXPECT_EQ(first.Ask(REL_FILE_NODE, "Roses.htx Roses"), "OK");
    EXPECT_EQ(second.Ask(GET_FILE_UPD, "Roses.htx"), "Roses.htx");

    // The second drops its connection while holding the topic: its session
    // ends as on a close request, and the topic is free again.
    second.Drop();
    ASSERT_TRUE(TzEventually([&] { return Sockets() == 1 && Tasks() == 1; }));
    EXPECT_EQ(first.Ask(GET_FILE_UPD, "Roses.htx"), "Roses.htx");

    // A close request gets no answer: the connection ends, and so does the
    // task with its lock.
    EXPECT_EQ(first.Ask(CLOSE_REQ, "ann leaves"), "(closed)");
    ASSERT_TRUE(TzEventually([&] { return Sockets() == 0 && Tasks() == 0; }));
    EXPECT_FALSE(Ended());
    EXPECT_TRUE(m_app.LoggedPrefix("SBS142 ann leaves"));
    Client third;
    ASSERT_TRUE(third.Connect(Port()));
    ASSERT_EQ(third.Logon("ann", "ANN"), "Logon Accepted");
    EXPECT_EQ(third.Ask(GET_FILE_UPD, "Roses.htx"), "Roses.htx");
}

TEST_F(NodeServer, ALogonWithANameItRefusesIsAnsweredAndTheServerServesOn) {
    ASSERT_TRUE(Start());
    const std::string longName(61, 'x');
    // Organisation, user name, user id, computer name.
    const Lines cases[] = {
        {"<>", "secret12", "ann", "ANN", "", "Modify", "HOST1"},
        {"Org", "secret12", "an\x01n", "ANN", "", "Modify", "HOST1"},
        {"Org", "secret12", "ann", longName, "", "Modify", "HOST1"},
        {"Org", "secret12", "ann", "ANN", "", "Modify", "HO<>ST"},
    };
    for (uint32_t type : {LOGON_REQ, RAO_LOGON_REQ}) {
        for (const Lines& items : cases) {
            SCOPED_TRACE(std::to_string(type) + " " + items[0] + "/" + items[2] + "/" + items[3] + "/" + items[6]);
            Client bad;
            ASSERT_TRUE(bad.Connect(Port()));
            ASSERT_TRUE(bad.Send(type, "Service request", items));
            CTzNetMsg refusal;
            ASSERT_TRUE(bad.Receive(refusal));
            EXPECT_EQ(refusal.m_nType & NETMSG_CODE_MASK, CLOSE_REQ);
            ASSERT_EQ(refusal.m_List1.size(), 1u);
            EXPECT_NE(refusal.m_List1[0].find("Logon Rejected."), std::string::npos);
            EXPECT_FALSE(bad.Receive(refusal));  // and the connection ends
        }
    }
    ASSERT_FALSE(Ended());
    Client good;
    ASSERT_TRUE(good.Connect(Port()));
    EXPECT_EQ(good.Logon("ann", "ANN"), "Logon Accepted");
    EXPECT_EQ(good.Ask(GET_FILE, "Roses.htx"), "Roses.htx");
}

// The user table hashed with the program's own hash: its logons run the
// real check end to end.
class NodeServerRealHash : public NodeServer {
protected:
    void SetUp() override {
        const TzRealHashChecks real;
        NodeServer::SetUp();
    }
};

TEST_F(NodeServerRealHash, TheLogonReplyCarriesNoToken) {
    ASSERT_TRUE(Start());
    for (const char* token : {"secret12", "wrongpw1"}) {
        SCOPED_TRACE(token);
        Client client;
        ASSERT_TRUE(client.Connect(Port()));
        ASSERT_TRUE(client.Send(LOGON_REQ, "Service request", {"Org", token, "ann", "ANN", "", "Modify", "HOST1"}));
        CTzNetMsg reply;
        ASSERT_TRUE(client.Receive(reply));
        EXPECT_EQ(reply.m_strText, std::string(token) == "secret12" ? "Logon Accepted" : "Logon NOT Accepted");
        ASSERT_GE(reply.m_List1.size(), 3u);
        EXPECT_EQ(reply.m_List1[1], "");  // the item stays, empty
        EXPECT_EQ(reply.m_List1[2], "ann");
        for (const std::string& item : reply.m_List1) EXPECT_EQ(item.find(token), std::string::npos);
    }
}

// Public sessions from one address, each with a token nobody proves: the
// lines each logon's check writes at the default level go through the
// peer's limit of such lines, a few and then a count.
TEST_F(NodeServer, PublicLogonsFromOneAddressAreNotLoggedOneByOne) {
    m_app.net.netOpt = NETOPT_RSO_SERVER | NETOPT_CHECK_USER | NETOPT_PUBLIC_ACCESS;
    ASSERT_TRUE(Start());
    constexpr int kLogons = 16;
    for (int i = 0; i < kLogons; ++i) {
        Client client;
        ASSERT_TRUE(client.Connect(Port(), "127.0.5.1"));
        EXPECT_EQ(client.Logon("guest", "GUEST", "nothing1"), "Logon Accepted");
    }
    const std::vector<std::string> lines = m_app.Texts();
    const auto profileLines = std::count_if(lines.begin(), lines.end(),
                                            [](const std::string& line) { return line.starts_with("KES116 "); });
    EXPECT_GT(profileLines, 0);
    EXPECT_LT(profileLines, kLogons / 2);
}

// A name no record has, and a token that is not 8 characters, are refused
// as a wrong token is, after a check as long as any, and count against the
// address only: the user who proved there keeps her standing, the address
// falls for the others.
TEST_F(NodeServer, AnUnknownNameOrAShortTokenIsRefusedAfterACheckAsAFailureOfTheAddress) {
    ASSERT_TRUE(Start());
    Client ann;
    ASSERT_TRUE(ann.Connect(Port(), "127.0.6.1"));
    ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    const auto run = TzGetHashCheckCounts().run;
    const Record wrong[] = {TzNodeLogonRecord("nobody", "NOBODY", "secret12"), TzNodeLogonRecord("bob", "BOB", "short")};
    for (const Record& logon : wrong) {
        Client client;
        ASSERT_TRUE(client.Connect(Port(), "127.0.6.1"));
        EXPECT_EQ(client.Logon(logon), "Logon NOT Accepted") << logon.list1[2] << "/" << logon.list1[1];
    }
    EXPECT_EQ(TzGetHashCheckCounts().run, run + std::size(wrong));
    const auto now = TzStanding::Clock::now();
    EXPECT_EQ(TzProcessStanding().Of("bob", "127.0.6.1", now), TzStanding::Rank::Failed);
    EXPECT_EQ(TzProcessStanding().Of("ann", "127.0.6.1", now), TzStanding::Rank::ProvedUser);
}

// The proved sessions of one account take a quarter of the cap: a new one
// past it has the account's own session idle longest closed for it, not
// the one that asked something since, and not another user's.
TEST_F(NodeServer, AnAccountPastItsShareOfTheCapHasItsOwnSessionIdleLongestMakeRoom) {
    m_app.WriteProfileInt("Network", "MaxConnections", 2 * kTzAccountShareDivisor);  // a share of two
    ASSERT_TRUE(Start());
    Client bob, first, second, third;
    ASSERT_TRUE(bob.Connect(Port(), "127.0.7.1"));
    ASSERT_EQ(bob.Logon("bob", "BOB"), "Logon Accepted");
    for (Client* ann : {&first, &second}) {
        ASSERT_TRUE(ann->Connect(Port(), "127.0.7.2"));
        ASSERT_EQ(ann->Logon("ann", "ANN"), "Logon Accepted");
    }
    ASSERT_EQ(second.Ask(GET_FILE, "Roses.htx"), "Roses.htx");
    ASSERT_TRUE(third.Connect(Port(), "127.0.7.3"));
    ASSERT_EQ(third.Logon("ann", "ANN"), "Logon Accepted");
    EXPECT_TRUE(TzEventually([&] { return first.Closed(); }));
    EXPECT_EQ(first.Ask(GET_FILE, "Roses.htx"), "(closed)");
    EXPECT_EQ(second.Ask(GET_FILE, "Roses.htx"), "Roses.htx");
    EXPECT_EQ(third.Ask(GET_FILE, "Roses.htx"), "Roses.htx");
    EXPECT_NE(bob.Ask(GET_FILE, "Roses.htx"), "(closed)");
    EXPECT_TRUE(m_app.LoggedPrefix("SCS140 RSO Connection from 127.0.7.2:"));
}

TEST_F(NodeServer, ConcurrentWrongLogonsAreAllAnsweredWhileOnlyAFewTokenChecksRun) {
    // All from one address, which may hold a quarter of the connections.
    m_app.WriteProfileInt("Network", "MaxConnections", 400);
    ASSERT_TRUE(Start());
    constexpr int kLogons = 50;
    const long idle = ResidentBytes();
    std::atomic<long> peak{idle};
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak.load(), ResidentBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<std::string> answers(kLogons);
    std::vector<std::thread> clients;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLogons; ++i)
        clients.emplace_back([&, i] {
            Client client;
            answers[i] = client.Connect(Port()) ? client.Logon("ann", "ANN", "wrongpw1") : "(unconnected)";
        });
    for (std::thread& client : clients) client.join();
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    sampler.join();

    for (const std::string& answer : answers) EXPECT_TRUE(answer == "Logon NOT Accepted" || answer == "(refused)") << answer;
    EXPECT_LT(took, std::chrono::seconds(60));
    EXPECT_LE(TzGetHashCheckCounts().peakAtOnce, TzGetHashCheckLimits().atOnce);
    // The checks' memory stays within their part of the servers' budget.
    using tz::net::TzServerBudget;
    const std::size_t checksPart = TzServerBudget::kDefaultMiB * TzServerBudget::kMiB / TzServerBudget::kChecksPart;
    EXPECT_LE(TzGetHashCheckCounts().peakAtOnce, std::max<std::size_t>(1, checksPart / TzHashCheckBytes()));
    if (!kSanitized) EXPECT_LT(peak - idle, 400L << 20) << "resident memory grew by " << ((peak - idle) >> 20) << " MiB";

    // The failures refuse further logons of the name and address for a while,
    // the right token too, and the log says so.
    Client next;
    ASSERT_TRUE(next.Connect(Port()));
    EXPECT_EQ(next.Logon("ann", "ANN"), "(refused)");
    EXPECT_TRUE(m_app.LoggedPrefix("SCS129 RSO Client 'ann' at '127.0.0.1': too many failed logons;"));
    EXPECT_TRUE(m_app.LoggedPrefix("SCS129 RSO Client 'ann' at '127.0.0.1' Logon Rejected: too many failed logons;"));
    EXPECT_FALSE(Ended());
}

TEST_F(NodeServer, SilentConnectionsEndAtTheLogonTimeOrMakeRoomForNewOnes) {
    // A refused connection is closed at once: the client's handshake may
    // write to a closed socket, which must not end this process.
    std::signal(SIGPIPE, SIG_IGN);
    auto& limits = tz::net::TzSocketLimits();
    const auto saved = limits.logon;
    // The logon time is taken at each accept: the clients that log on are
    // accepted under a time long enough for a token check on a busy machine,
    // the silent ones under the short time whose end the test waits for.
    constexpr auto kRoomToLogOn = std::chrono::seconds(120);
    struct Case {
        int cap;
        int silent;
        int logonSeconds;  // long enough for the handshakes before the check of the cap
    };
    for (const Case c : {Case{3, 2, 10}, Case{250, 200, 2}}) {
        SCOPED_TRACE(c.silent);
        TzForgetFailedHashChecks();  // the last case's silent addresses are under penalties
        limits.logon = kRoomToLogOn;
        m_app.WriteProfileInt("Network", "MaxConnections", c.cap);
        ASSERT_TRUE(Start());
        Client good;
        ASSERT_TRUE(good.Connect(Port()));
        ASSERT_EQ(good.Logon("ann", "ANN"), "Logon Accepted");
        limits.logon = std::chrono::seconds(c.logonSeconds);
        // Each from an address of its own, four to a block: one that
        // reaches its logon time while the others still connect puts a
        // penalty on its address (and its block) and on none still to come.
        std::vector<std::unique_ptr<Client>> silent;
        for (int i = 0; i < c.silent; ++i) {
            silent.push_back(std::make_unique<Client>());
            const std::string from = "127.0." + std::to_string(i / 4) + "." + std::to_string(2 + i % 4);
            ASSERT_TRUE(silent.back()->Connect(Port(), from.c_str())) << i;
        }
        if (c.silent + 1 == c.cap) {
            // With the cap reached, those waiting for their logon hold half of it at
            // most: a new connection takes the place of the oldest.
            Client extra;
            EXPECT_TRUE(extra.Connect(Port()));
            EXPECT_TRUE(TzEventually([&] { return m_app.LoggedPrefix("SCS140 RSO Connection from 127.0.0.2:"); }));
        }
        // Each silent one ends at its logon time; the session that logged on
        // is served all along.
        for (auto& client : silent) {
            CTzNetMsg none;
            EXPECT_FALSE(client->Receive(none));
        }
        ASSERT_TRUE(TzEventually([&] { return Sockets() == 1 && Tasks() == 1; }));
        EXPECT_EQ(good.Ask(GET_FILE, "Roses.htx"), "Roses.htx");
        limits.logon = kRoomToLogOn;
        Client late;
        ASSERT_TRUE(late.Connect(Port()));
        EXPECT_EQ(late.Logon("bob", "BOB"), "Logon Accepted");
        Stop();
    }
    limits.logon = saved;
}

// A TCP connection from the address given that never begins its TLS
// handshake.
class TcpOnly {
public:
    TcpOnly(int port, const std::string& from) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            connect(m_fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
            if (m_fd >= 0) close(m_fd);
            m_fd = -1;
        }
    }
    ~TcpOnly() {
        if (m_fd >= 0) close(m_fd);
    }
    TcpOnly(const TcpOnly&) = delete;
    TcpOnly& operator=(const TcpOnly&) = delete;
    bool Connected() const { return m_fd >= 0; }
    // The server has closed it.
    bool Closed() const {
        pollfd p{m_fd, POLLIN, 0};
        return m_fd < 0 || poll(&p, 1, 0) != 0;
    }

private:
    int m_fd = -1;
};

// With the cap reached and the connections waiting for their logon holding
// their part of it, a new connection of the same standing takes the place
// of the oldest connection of the network block that holds the most of
// them, whatever its state (a logon being checked, its handshake); a block
// that would hold as many as the most with the new one has it refused
// instead. (Each address here is a block of its own.)
TEST_F(NodeServer, AtTheCapANewConnectionTakesThePlaceOfTheOldestOfTheAddressHoldingTheMostWaiting) {
    std::signal(SIGPIPE, SIG_IGN);  // a refused client's handshake may write to a closed socket
    auto& limits = tz::net::TzSocketLimits();
    const tz::net::TzSockLimits saved = limits;
    // The limits go back once the server's threads, which read them, have
    // ended.
    struct Restore {
        std::function<void()> stop;
        tz::net::TzSockLimits& limits;
        tz::net::TzSockLimits saved;
        ~Restore() {
            stop();
            limits = saved;
        }
    } restore{[this] { Stop(); }, limits, saved};
    limits.logon = std::chrono::minutes(10);
    limits.handshake = std::chrono::minutes(1);
    // Two waiting connections from one address, four of all addresses; eight
    // places for addresses that proved nothing (one more is held for those
    // that did).
    m_app.WriteProfileInt("Network", "MaxConnections", 9);
    ASSERT_TRUE(Start());
    const TzHashCheckLimitsFor held({0, std::chrono::minutes(10)});
    // The oldest: a logon whose token check waits for its turn.
    Client checked;
    ASSERT_TRUE(checked.Connect(Port(), "127.12.1.1"));
    std::string checkedAnswer;
    std::thread logon([&] { checkedAnswer = checked.Logon("ann", "ANN"); });
    ASSERT_TRUE(TzEventually([] { return TzGetHashCheckCounts().waiting == 1; }));
    // Then one in its handshake, two from one address and one each from
    // four others: the cap.
    TcpOnly shaking(Port(), "127.12.2.1");
    ASSERT_TRUE(shaking.Connected());
    std::vector<std::unique_ptr<Client>> waiting;
    for (const char* from : {"127.12.3.1", "127.12.3.1", "127.12.4.1", "127.12.5.1", "127.12.6.1", "127.12.7.1"}) {
        waiting.push_back(std::make_unique<Client>());
        ASSERT_TRUE(waiting.back()->Connect(Port(), from)) << from;
    }
    ASSERT_TRUE(TzEventually([&] { return Sockets() == 8; }));

    // From an address with none waiting: the older one of the address that
    // holds two goes.
    Client fresh;
    ASSERT_TRUE(fresh.Connect(Port(), "127.12.8.1"));
    EXPECT_TRUE(TzEventually([&] { return waiting[0]->Closed(); }));
    EXPECT_TRUE(m_app.LoggedPrefix("SCS140 RSO Connection from 127.12.3.1:"));
    // From that address again, which would hold two again: refused.
    Client again;
    EXPECT_FALSE(again.Connect(Port(), "127.12.3.1", 5));
    const auto lines = m_app.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
        return line.text.rfind("SCS140 RSO Connection from 127.12.3.1:", 0) == 0 &&
               line.text.find(" refused: 8 connections are open") != std::string::npos;
    }));
    // From another new address, all holding one: the oldest goes, though
    // its logon is being checked (its check is not run); then the one in
    // its handshake.
    Client newer;
    ASSERT_TRUE(newer.Connect(Port(), "127.12.9.1"));
    logon.join();
    EXPECT_EQ(checkedAnswer, "(closed)");
    EXPECT_TRUE(TzEventually([] { return TzGetHashCheckCounts().waiting == 0; }));
    Client newest;
    ASSERT_TRUE(newest.Connect(Port(), "127.12.10.1"));
    EXPECT_TRUE(TzEventually([&] { return shaking.Closed(); }));
    for (std::size_t i = 1; i < waiting.size(); ++i) EXPECT_FALSE(waiting[i]->Closed()) << i;
}

TEST_F(NodeServer, OnePeersSilentConnectionsTakeOnlyItsShareAndLeaveAnotherPeerServedAtOnce) {
    std::signal(SIGPIPE, SIG_IGN);  // a refused client's handshake may write to a closed socket
    auto& limits = tz::net::TzSocketLimits();
    const auto saved = limits.logon;
    limits.logon = std::chrono::minutes(10);  // the silent ones hold on all through the test
    ASSERT_TRUE(Start());
    // A session of the same address that logged on takes nothing of the
    // address's share.
    Client early;
    ASSERT_TRUE(early.Connect(Port()));
    ASSERT_EQ(early.Logon("ann", "ANN"), "Logon Accepted");
    const int share = kTzDefaultMaxConnections / kTzPeerShareDivisor;
    std::vector<std::unique_ptr<Client>> silent;
    int admitted = 0;
    for (int i = 0; i < 200; ++i) {
        silent.push_back(std::make_unique<Client>());
        if (silent.back()->Connect(Port())) ++admitted;
    }
    EXPECT_EQ(admitted, share);
    EXPECT_TRUE(m_app.LoggedPrefix("SCS140 RSO Connection from 127.0.0.1:"));
    EXPECT_TRUE(TzEventually([&] { return Sockets() == std::size_t(share) + 1; }));

    Client other;
    ASSERT_TRUE(other.Connect(Port(), "127.0.0.2"));
    EXPECT_EQ(other.Logon("ann", "ANN"), "Logon Accepted");
    EXPECT_EQ(other.Ask(GET_FILE, "Roses.htx"), "Roses.htx");
    EXPECT_EQ(early.Ask(GET_FILE, "Roses.htx"), "Roses.htx");
    Stop();
    limits.logon = saved;
}

// Wrong logons of a user from one address, one after the other (an address
// that proved nothing has only a few checks waiting), until a refusal: the
// same user's right logon from another address is accepted, one from that
// address refused, and the log says the address is. The lockout's clock
// stands still until the test moves it past the refusal, which lets the
// address in again: however long the checks take, nothing races it.
TEST_F(NodeServer, FailedLogonsFromOneAddressRefuseThatAddressNotTheUserElsewhere) {
    ASSERT_TRUE(Start());
    tz::net::TzLogonThrottle& throttle = m_server->Throttle();
    const auto start = tz::net::TzLogonThrottle::Clock::now();
    throttle.SetTestTime(start);
    constexpr int kWrong = tz::net::TzLogonThrottle::kFreeFailures + 7;
    int notAccepted = 0;
    for (int i = 0; i < kWrong; ++i) {
        Client guesser;
        ASSERT_TRUE(guesser.Connect(Port())) << i;
        const std::string answer = guesser.Logon("ann", "ANN", "wrongpw1");
        EXPECT_TRUE(answer == "Logon NOT Accepted" || answer == "(refused)") << answer;
        notAccepted += answer == "Logon NOT Accepted";
    }
    EXPECT_GE(notAccepted, int(tz::net::TzLogonThrottle::kFreeFailures));

    Client ann;
    ASSERT_TRUE(ann.Connect(Port(), "127.0.0.2"));
    EXPECT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    Client again;
    ASSERT_TRUE(again.Connect(Port()));
    EXPECT_EQ(again.Logon("ann", "ANN"), "(refused)");
    EXPECT_TRUE(m_app.LoggedPrefix(
        "SCS129 RSO Client 'ann' at '127.0.0.1': too many failed logons; further logons from the address are "
        "refused for "));
    EXPECT_TRUE(m_app.LoggedPrefix(
        "SCS129 RSO Client 'ann' at '127.0.0.1' Logon Rejected: too many failed logons; logons from the address are"));
    throttle.SetTestTime(start + tz::net::TzLogonThrottle::kLongestRefusal);
    Client later;
    ASSERT_TRUE(later.Connect(Port()));
    EXPECT_EQ(later.Logon("ann", "ANN"), "Logon Accepted");
}

// Twenty wrong logons from five other addresses (of five blocks; each
// address that proved nothing has only four checks waiting) wait for their
// token checks, which run one at a time; a right one that comes after them
// has its check run after a few of theirs, not after all, and is accepted.
// The order is what is judged, not the time.
TEST_F(NodeServer, ARightLogonInAFloodOfWrongOnesFromOtherAddressesIsCheckedInItsTurn) {
    const TzHashCheckLimitsFor limits({1, std::chrono::minutes(10)});
    // A check takes far longer than this thread takes to look once the
    // right one is answered: the flood's checks that run meanwhile are few.
    const TzTestHashCheckFor slow(std::chrono::seconds(1));
    ASSERT_TRUE(Start());
    constexpr int kAddresses = 5, kFlood = kAddresses * int(TzCheckTurns::kMaxWaitingPerSource);
    Client right;
    ASSERT_TRUE(right.Connect(Port(), "127.0.0.2"));
    std::vector<std::unique_ptr<Client>> flood;
    for (int i = 0; i < kFlood; ++i) {
        flood.push_back(std::make_unique<Client>());
        const std::string from = "127.0." + std::to_string(3 + i % kAddresses) + ".1";
        ASSERT_TRUE(flood.back()->Connect(Port(), from.c_str())) << i;
    }
    std::vector<std::string> answers(kFlood);
    std::vector<std::thread> senders;
    for (int i = 0; i < kFlood; ++i)
        senders.emplace_back([&, i] { answers[i] = flood[i]->Logon("bob", "BOB", "wrongpw1"); });
    const bool queued = TzEventually([] { return TzGetHashCheckCounts().waiting >= unsigned(kFlood) - 2; });

    const std::string answer = queued ? right.Logon("ann", "ANN") : "(not tried)";
    const unsigned stillWaiting = TzGetHashCheckCounts().waiting;
    // The flood's checks still waiting run now, four at once.
    TzSetHashCheckLimits({4, std::chrono::milliseconds(0)});
    for (std::thread& sender : senders) sender.join();
    ASSERT_TRUE(queued);
    EXPECT_EQ(answer, "Logon Accepted");
    // In the order they came it would have waited for all of them; in turns
    // it waits for about one of each other address.
    EXPECT_GE(stillWaiting, 10u) << "checks of the flood still waiting when the right one was answered";
    for (const std::string& wrong : answers) EXPECT_TRUE(wrong == "Logon NOT Accepted" || wrong == "(refused)") << wrong;
    EXPECT_EQ(right.Ask(GET_FILE, "Roses.htx"), "Roses.htx");
}

// A token check that does not get its turn within its wait refuses the logon
// without counting it: six such refusals leave the user's next logon from
// the same address free. (On a connection logged on already, whose logon
// time has ended, a check waits the checks' own wait.)
TEST_F(NodeServer, ALogonWhoseTokenCheckTimesOutIsRefusedButNotCountedAsFailed) {
    ASSERT_TRUE(Start());
    Client ann;
    ASSERT_TRUE(ann.Connect(Port()));
    ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    {
        const TzHashCheckLimitsFor none({0, std::chrono::milliseconds(50)});
        for (unsigned i = 0; i <= tz::net::TzLogonThrottle::kFreeFailures; ++i)
            ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon NOT Accepted") << i;
    }
    EXPECT_TRUE(m_app.LoggedPrefix("KES131 A token check waited longer than"));
    EXPECT_TRUE(TzEventually([&] {
        return m_app.LoggedPrefix("SCS129 RSO Client 'ann' at '127.0.0.1': the token check did not get its turn in time;");
    }));
    EXPECT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    EXPECT_FALSE(m_app.LoggedPrefix("SCS129 RSO Client 'ann' at '127.0.0.1': too many failed logons"));
}

// Wrong tokens of ann's name from twelve addresses of one block wait with a
// right one of ann's while no check runs, longer than the checks' own wait:
// the right one waits within its connection's logon time, and when the
// checks run one at a time it is the first, before the flood's, whether the
// flood's addresses failed before (the right one comes from another block)
// or not (the right one comes from an address where ann proved a logon).
TEST_F(NodeServer, ARightTokenInAFloodOfWrongOnesWaitsForItsTurnAndGoesFirst) {
    constexpr int kFlood = 12;
    const struct {
        const char* name;
        const char* flood;  // the flood's addresses: this and 1 to kFlood
        bool failedBefore;
        const char* right;
    } cases[] = {
        {"known address", "127.4.0.", false, "127.3.0.1"},
        {"failed sources", "127.1.0.", true, "127.2.0.1"},
    };
    ASSERT_TRUE(Start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TzHashCheckLimitsFor held({1, std::chrono::milliseconds(100)});
        if (!c.failedBefore) {
            Client before;
            ASSERT_TRUE(before.Connect(Port(), c.right));
            ASSERT_EQ(before.Logon("ann", "ANN"), "Logon Accepted");
        }
        TzSetHashCheckLimits({0, std::chrono::milliseconds(100)});
        auto wrongLogons = [&] {
            std::vector<std::unique_ptr<Client>> flood;
            for (int i = 1; i <= kFlood; ++i) {
                flood.push_back(std::make_unique<Client>());
                const std::string from = c.flood + std::to_string(i);
                EXPECT_TRUE(flood.back()->Connect(Port(), from.c_str())) << from;
                const TzNodeRecord logon = TzNodeLogonRecord("ann", "ANN", "wrongpw1");
                EXPECT_TRUE(flood.back()->Send(logon.type, logon.text, logon.list1));
            }
            return flood;
        };
        auto answersOf = [](std::vector<std::unique_ptr<Client>>& flood) {
            for (auto& client : flood) {
                CTzNetMsg reply;
                EXPECT_TRUE(client->Receive(reply));
                EXPECT_EQ(reply.m_strText, "Logon NOT Accepted");
            }
        };
        if (c.failedBefore) {
            auto flood = wrongLogons();
            ASSERT_TRUE(TzEventually([] { return TzGetHashCheckCounts().waiting == unsigned(kFlood); }));
            TzSetHashCheckLimits({4, std::chrono::milliseconds(100)});
            answersOf(flood);
            TzSetHashCheckLimits({0, std::chrono::milliseconds(100)});
        }
        auto flood = wrongLogons();
        ASSERT_TRUE(TzEventually([] { return TzGetHashCheckCounts().waiting == unsigned(kFlood); }));
        Client right;
        ASSERT_TRUE(right.Connect(Port(), c.right));
        std::string answer;
        std::thread sender([&] { answer = right.Logon("ann", "ANN"); });
        ASSERT_TRUE(TzEventually([] { return TzGetHashCheckCounts().waiting == unsigned(kFlood) + 1; }));
        // Past the checks' own wait, and nothing refused.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(TzGetHashCheckCounts().waiting, unsigned(kFlood) + 1);
        // The flood's next check takes far longer than this thread takes
        // to look once the right one is answered.
        const TzTestHashCheckFor slow(std::chrono::seconds(3));
        TzSetHashCheckLimits({1, std::chrono::milliseconds(100)});
        sender.join();
        const unsigned stillWaiting = TzGetHashCheckCounts().waiting;
        TzSetHashCheckLimits({4, std::chrono::milliseconds(100)});
        EXPECT_EQ(answer, "Logon Accepted");
        EXPECT_GE(stillWaiting, unsigned(kFlood) - 1) << "checks of the flood still waiting when the right one was answered";
        answersOf(flood);
    }
    EXPECT_FALSE(m_app.LoggedPrefix("KES131"));
}

// Four hundred logons under names nobody knows, all from one address, on
// connections of a few clients at a time: each is refused (by its token
// check, then by the refusal of the address), none is recorded or summed
// up, and the process keeps about the threads it had. A right logon from
// another address is then accepted and its user appended to the list as one
// whole line after the lines that were there.
TEST_F(NodeServer, AFloodOfUnknownNamesLeavesTheThreadsAndTheUserListAsTheyWere) {
    constexpr int kNames = 400, kClients = 4;
    constexpr std::size_t kSlack = 4;  // a summary window, a thread that is just ending
    const std::string seed = "0<>0<>001<>03/15/24<>12:00:00<>RSOUser<>bob<>127.0.0.9<>\r\n"
                             "0<>0<>002<>03/15/24<>12:00:00<>GDFUser<>cid<>127.0.0.8<>\r\n";
    m_kb.Write("NUList.dbf", seed);
    m_app.WriteProfileInt("Network", "MaxConnections", 400);  // closed ones may not have gone yet
    ASSERT_TRUE(Start());
    const std::size_t idle = ProcessThreads();

    std::vector<std::string> odd(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            for (int i = c; i < kNames && odd[c].empty(); i += kClients) {
                Client client;
                const std::string name = "guest" + std::to_string(i);
                const std::string answer =
                    client.Connect(Port()) ? client.Logon(name, "G" + std::to_string(i)) : "(unconnected)";
                if (answer != "Logon NOT Accepted" && answer != "(refused)") odd[c] = name + ": " + answer;
            }
        });
    for (std::thread& client : clients) client.join();
    for (const std::string& answer : odd) EXPECT_EQ(answer, "");
    ASSERT_TRUE(TzEventually([&] { return Sockets() == 0 && Tasks() == 0; }));
    EXPECT_TRUE(TzEventually([&] { return ProcessThreads() <= idle + kSlack; }))
        << ProcessThreads() << " threads, " << idle << " before";
    EXPECT_EQ(m_kb.Read("NUList.dbf"), seed);

    Client ann;
    ASSERT_TRUE(ann.Connect(Port(), "127.0.0.2"));
    EXPECT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    ASSERT_TRUE(TzEventually([&] { return m_kb.Read("NUList.dbf") != seed; }));
    const std::string list = m_kb.Read("NUList.dbf");
    ASSERT_EQ(list.substr(0, seed.size()), seed);
    const std::string added = list.substr(seed.size());
    EXPECT_TRUE(added.starts_with("0<>0<>003<>") && added.ends_with("<>RSOUser<>ann<>127.0.0.2<>\r\n") &&
                added.find('\n') == added.size() - 1)
        << added;
    EXPECT_LE(ProcessThreads(), idle + kSlack + 1);  // and the session of ann
}

// Many clients at once, each sending all its requests before it reads any:
// every session's answers come in the order of its requests. A refusal names
// the file asked for, so each answer shows which request it belongs to.
TEST_F(NodeServer, ManyClientsAtOnceGetTheirRepliesInTheOrderOfTheirRequests) {
    ASSERT_TRUE(Start());
    constexpr int kClients = 12, kRequests = 60;
    auto asked = [](int client, int i) {
        return i % 4 == 0 ? std::string("Roses.htx") : "Missing" + std::to_string(client) + "x" + std::to_string(i) + ".htx";
    };
    std::vector<std::string> faults(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            Client client;
            if (!client.Connect(Port()) || client.Logon("ann", "ANN") != "Logon Accepted") {
                faults[c] = "no session";
                return;
            }
            for (int i = 0; i < kRequests; ++i)
                if (!client.Send(GET_FILE, asked(c, i))) {
                    faults[c] = "request " + std::to_string(i) + " unsent";
                    return;
                }
            for (int i = 0; i < kRequests; ++i) {
                CTzNetMsg reply;
                if (!client.Receive(reply)) {
                    faults[c] = "closed before answer " + std::to_string(i);
                    return;
                }
                const std::string named = reply.m_strText == "NF" && reply.m_List2.size() == 1 ? reply.m_List2[0]
                                                                                                : reply.m_strText;
                if (named != asked(c, i)) {
                    faults[c] = "answer " + std::to_string(i) + " is for " + named;
                    return;
                }
            }
        });
    for (std::thread& client : clients) client.join();
    for (int c = 0; c < kClients; ++c) EXPECT_EQ(faults[c], "") << "client " << c;
    EXPECT_TRUE(TzEventually([&] { return Sockets() == 0 && Tasks() == 0; }));
}

// Clients that end their connections while their tasks write long answers
// (more than the kernel takes at once, and more than the server keeps for a
// peer that does not read): every session ends with its task, and the
// server serves on.
TEST_F(NodeServer, ConnectionsEndedWhileTheirAnswersAreWrittenCloseCleanly) {
    std::signal(SIGPIPE, SIG_IGN);
    std::string roses = m_kb.Read(kRosesRel);
    std::string notes;
    for (int i = 0; i < 40000; ++i) notes += "Notes on planting, pruning and feeding the roses of the garden, line " + std::to_string(i) + ".\r\n";
    m_kb.Write(kRosesRel, roses + notes);
    auto& limits = tz::net::TzSocketLimits();
    const std::size_t savedOutput = limits.maxOutput;
    for (const std::size_t maxOutput : {savedOutput, std::size_t(1) << 20}) {
        SCOPED_TRACE(maxOutput);
        limits.maxOutput = maxOutput;
        ASSERT_TRUE(Start());
        std::vector<std::thread> clients;
        for (int c = 0; c < 6; ++c)
            clients.emplace_back([&, c] {
                Client client;
                if (!client.Connect(Port()) || client.Logon("ann", "ANN") != "Logon Accepted") return;
                for (int i = 0; i < 4; ++i) client.Send(GET_FILE, "Roses.htx");
                CTzNetMsg reply;
                if (c % 2 == 1) client.Receive(reply);  // some take one answer first
                std::this_thread::sleep_for(std::chrono::milliseconds(5 * c));
                client.Drop();
            });
        for (std::thread& client : clients) client.join();
        EXPECT_TRUE(TzEventually([&] { return Sockets() == 0 && Tasks() == 0; }));
        EXPECT_FALSE(Ended());
        Client next;
        ASSERT_TRUE(next.Connect(Port()));
        ASSERT_EQ(next.Logon("bob", "BOB"), "Logon Accepted");
        EXPECT_EQ(next.Ask(GET_FILE, "Missing.htx"), "NF");
        Stop();
    }
    limits.maxOutput = savedOutput;
}

TEST_F(NodeServer, ListsNameOnlyTopicsOfSubjectsTheUserMayRead) {
    // "Roses" (directory 2) is shared with its group Garden only, whose
    // member ann is and bob is not.
    ASSERT_TRUE(Start());
    Client ann, bob;
    ASSERT_TRUE(ann.Connect(Port()));
    ASSERT_TRUE(bob.Connect(Port()));
    ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    ASSERT_EQ(bob.Logon("bob", "BOB"), "Logon Accepted");
    auto list = [](Client& client, uint32_t type, const std::string& text) {
        CTzNetMsg reply;
        if (!client.Send(type | NETMSG_EXTENDED, text) || !client.Receive(reply)) return Lines{"(closed)"};
        return reply.m_List1;
    };
    auto names = [](const Lines& lines, const std::string& part) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    const uint32_t roses = GET_TOPIC_LIST | (2u << 16), garden = GET_TOPIC_LIST | (1u << 16);
    EXPECT_GT(names(list(ann, roses, ""), "Roses"), 0);
    EXPECT_TRUE(list(bob, roses, "").empty());
    EXPECT_FALSE(list(bob, garden, "").empty());  // an open subject

    const uint32_t allLinks = GET_LINK_LIST | (0x100u << 16);  // every link, whatever its group
    const Lines annLinks = list(ann, allLinks, ""), bobLinks = list(bob, allLinks, "");
    EXPECT_GT(names(annLinks, "Roses.htx"), 0);
    EXPECT_EQ(names(bobLinks, "Roses.htx"), 0);
    EXPECT_GT(bobLinks.size(), 0u);
    EXPECT_EQ(list(ann, GET_NODE_FILE, "Roses"), Lines{"Roses.htx"});
    EXPECT_TRUE(list(bob, GET_NODE_FILE, "Roses").empty());
    EXPECT_GT(names(list(ann, GET_NODE_LIST, "Roses"), "Roses.htx"), 0);
    EXPECT_EQ(names(list(bob, GET_NODE_LIST, "Roses"), "Roses.htx"), 0);
}

TEST_F(NodeServer, OnlyAnAdministratorAloneEndsTheServerWithCloseServer) {
    const struct {
        const char* user;
        const char* id;
        bool second;  // another connection is open
        const char* answer;
        bool ends;
    } cases[] = {
        {"ann", "ANN", false, "bye", true},
        {"ann", "ANN", true, "bye", false},
        {"bob", "BOB", false, "(closed)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.second ? " with a second connection" : ""));
        ASSERT_TRUE(Start());
        Client client, other;
        if (c.second) {
            ASSERT_TRUE(other.Connect(Port()));
        }
        ASSERT_TRUE(client.Connect(Port()));
        ASSERT_EQ(client.Logon(c.user, c.id), "Logon Accepted");
        ASSERT_TRUE(client.Send(CLOSE_SERVER_REQ | NETMSG_EXTENDED | 0x50000, "bye"));
        CTzNetMsg reply;
        const bool answered = client.Receive(reply);
        EXPECT_EQ(answered ? reply.m_strText : "(closed)", c.answer);
        if (answered) {
            EXPECT_EQ(reply.m_nType, CLOSE_REQ | NETMSG_EXTENDED | 0x50000u);
        }
        if (c.ends) {
            EXPECT_TRUE(m_server->WaitForEnd(TZ_INFINITE));
        } else {
            ASSERT_TRUE(TzEventually([&] { return Sockets() == (c.second ? 1u : 0u); }));
            EXPECT_FALSE(Ended());
        }
        Stop();
    }
}

TEST_F(NodeServer, AfterAnOrderlyShutdownSessionsAreToldAndNewConnectionsRefused) {
    ASSERT_TRUE(Start());
    Client ann, bob;
    ASSERT_TRUE(ann.Connect(Port()));
    ASSERT_TRUE(bob.Connect(Port()));
    ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    ASSERT_EQ(bob.Logon("bob", "BOB"), "Logon Accepted");
    Command(SRV_CMD_ORDERLY_SHUTDOWN);
    for (int task : {1, 2}) {
        const std::string notice = "KYS138 TzNTask[" + std::to_string(task) + "] 0 [0/0] 'RSO Server is stopping at  [";
        EXPECT_TRUE(TzEventually([&] { return m_app.LoggedPrefix(notice); })) << notice;
    }
    Client late;
    EXPECT_FALSE(late.Connect(Port()));
    // What a session still sends is dropped, and said in one line when its
    // connection goes, however many records it sent.
    ASSERT_TRUE(ann.SendAll({{GET_LINK_LIST, "after", {}}, {GET_LINK_LIST, "again", {}}, {GET_LINK_LIST, "more", {}}}));
    ann.Drop();
    const std::string discarded = "SCX130 Discard Msg[1] 64 [0/0] 'after' (3 records discarded while the server stopped)";
    EXPECT_TRUE(TzEventually([&] { return m_app.Logged(discarded); })) << discarded;
    EXPECT_FALSE(Ended());
    const auto texts = m_app.Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("SCX130"); }),
              1);
}

TEST_F(NodeServer, AnOrderlyShutdownWithoutSessionsStopsTheServer) {
    ASSERT_TRUE(Start());
    Command(SRV_CMD_ORDERLY_SHUTDOWN);
    EXPECT_TRUE(m_server->WaitForEnd(TZ_INFINITE));
    EXPECT_TRUE(m_app.Logged("SBS127 RSO Server is Stopping."));
}

TEST_F(NodeServer, SessionRequestCancelsOnlyOnAPlainCloseRequestTypeWord) {
    ASSERT_TRUE(Start());
    Client ann;
    ASSERT_TRUE(ann.Connect(Port()));
    ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    for (uint32_t type : {NUL_REQ, CLOSE_REQ | 0x1000u, CLOSE_REQ | 0x10000u}) {
        auto* request = new CTzNetMsg;
        request->m_nType = type;
        request->m_strText = "ANN";
        Command(SRV_CMD_SESSION_REQUEST, request);
    }
    auto* unknown = new CTzNetMsg;
    unknown->m_nType = CLOSE_REQ;
    unknown->m_strText = "cy";
    Command(SRV_CMD_SESSION_REQUEST, unknown);
    // Commands run in order: the session is still there after the others.
    EXPECT_EQ(ann.Ask(GET_FILE_UPD, "Roses.htx"), "Roses.htx");
    // The network manager finds a copy of the session's user through the
    // server; a toggle of its option bits is made on the session's thread.
    // The task publishes its lock after the answer.
    std::optional<TzSessionInfo> user;
    EXPECT_TRUE(TzEventually([&] {
        user = m_server->FindSessionUser("Ann");
        return user && user->lockedFile.find("Roses.htx") != std::string::npos;
    }));
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->userName, "ann");
    EXPECT_FALSE(m_server->FindSessionUser("cy").has_value());
    EXPECT_FALSE(m_server->ToggleSessionUserOpt("cy", 0x8000));
    ASSERT_TRUE(m_server->ToggleSessionUserOpt("ANN", 0x8000));
    EXPECT_TRUE(TzEventually(
        [&] { return (m_server->FindSessionUser("ann")->userOpt & 0x8000) != (user->userOpt & 0x8000); }));
    auto* cancel = new CTzNetMsg;
    cancel->m_nType = CLOSE_REQ;
    cancel->m_strText = "ANN";
    Command(SRV_CMD_SESSION_REQUEST, cancel);
    CTzNetMsg none;
    EXPECT_FALSE(ann.Receive(none));
    ASSERT_TRUE(TzEventually([&] { return Sockets() == 0 && Tasks() == 0; }));
    for (const char* text : {"SBS138 Session not found for user[cy].", "SBS138 Session cancelled for user[ANN]."}) {
        EXPECT_TRUE(m_windows.WaitFor(
            [&](const auto& windows) {
                return std::any_of(windows.begin(), windows.end(), [&](const auto& w) { return w.text == text; });
            },
            60000))
            << text;
    }
}

TEST_F(NodeServer, IsMadeByItsClassNameAsTheNetworkManagerDoes) {
    const CRuntimeClass* cls = CRuntimeClass::FromName("CTzNodeServer");
    ASSERT_NE(cls, nullptr);
    std::unique_ptr<CObject> made(cls->CreateObject());
    EXPECT_NE(dynamic_cast<TzNodeSessions*>(made.get()), nullptr);
}

TEST_F(NodeServer, AReplyWithoutItsConnectionIsDiscarded) {
    ASSERT_TRUE(Start());
    auto* reply = new CTzNetMsg;
    reply->m_nType = GET_FILE;
    reply->m_strText = "late";
    ASSERT_TRUE(m_server->PostThreadMessage(WM_TZ_NET_MESSAGE, 7, reinterpret_cast<TzLParam>(reply)));
    EXPECT_TRUE(TzEventually([&] { return m_app.LoggedPrefix("SBX130 Reply for TzNTask[7] without connection"); }));
}

TEST_F(NodeServer, EveryHundredthMessageLogsTheCounts) {
    ASSERT_TRUE(Start());
    Client ann;
    ASSERT_TRUE(ann.Connect(Port()));
    ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    for (int i = 0; i < 99; ++i) ASSERT_TRUE(ann.Send(NUL_REQ, "n"));
    EXPECT_TRUE(TzEventually([&] { return m_app.Logged("SBS131 1/100 RSO Sessions/Server Messages processed."); }));
    EXPECT_FALSE(m_app.LoggedPrefix("SBS131 1/200"));
}

// A node client that can end its stream and still read.
class HalfClosingClient : public Client {
public:
    void EndSending() { ::shutdown(m_fd, SHUT_WR); }
};

// A session sends many requests in one write and leaves at once: by ending
// its stream (it reads on until the server closes), or by dropping its
// connection with answers unread. Every request is read and handed on (the
// hundredth-message lines count them), then the session and its connection
// end.
TEST_F(NodeServer, ABurstOfRequestsAndALeaveAreAllHandedOnAndEndTheSession) {
    std::signal(SIGPIPE, SIG_IGN);  // a read of the client that ended its stream may write to it
    ASSERT_TRUE(Start());
    constexpr int kRecords = 300;  // the logon and the burst
    int session = 0;
    for (const bool drop : {false, true}) {
        ++session;
        HalfClosingClient ann;
        ASSERT_TRUE(ann.Connect(Port()));
        ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
        ASSERT_TRUE(ann.SendAll(std::vector<Record>(kRecords - 1, Record{NUL_REQ, "n", {}})));
        if (drop) {
            ann.Drop();
        } else {
            ann.EndSending();
            EXPECT_TRUE(ann.Drain()) << "the server did not end the connection";
        }
        const std::string counted = "SBS131 " + std::to_string(session) + "/" + std::to_string(kRecords * session) +
                                    " RSO Sessions/Server Messages processed.";
        EXPECT_TRUE(TzEventually([&] { return m_app.Logged(counted); }, std::chrono::seconds(20))) << counted;
        EXPECT_TRUE(TzEventually([&] { return Sockets() == 0 && Tasks() == 0; }, std::chrono::seconds(20)));
    }
}

// A peer sends a logon and requests and ends its stream while no token
// check runs. One whose user proved nothing at its address before has its
// check given up and its connection ended, with what it sent not run; ann,
// who proved a logon from her address, has hers checked when the checks run
// again, and her request run (one that changes something: a plain read of
// a peer that left has nobody to answer).
TEST_F(NodeServer, APeerThatEndsItsStreamWhileItsTokenIsCheckedHasItsCheckGivenUpUnlessItsUserIsKnown) {
    std::signal(SIGPIPE, SIG_IGN);
    ASSERT_TRUE(Start());
    const TzHashCheckLimitsFor checks({1, std::chrono::minutes(10)});
    {
        Client ann;
        ASSERT_TRUE(ann.Connect(Port(), "127.0.41.1"));
        ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    }
    ASSERT_TRUE(TzEventually([&] { return Sockets() == 0; }));
    TzSetHashCheckLimits({0, std::chrono::minutes(10)});
    const auto waiting = [](unsigned n) { return [n] { return TzGetHashCheckCounts().waiting == n; }; };
    const auto ran = [&](const std::string& text) {
        const std::vector<std::string> lines = m_app.Texts();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.starts_with("KYS138 TzNTask[") && line.ends_with("'" + text + "'");
        });
    };

    HalfClosingClient eve;
    ASSERT_TRUE(eve.Connect(Port(), "127.0.40.1"));
    ASSERT_TRUE(eve.SendAll({TzNodeLogonRecord("bob", "BOB", "wrongpw1")}));
    ASSERT_TRUE(TzEventually(waiting(1)));
    ASSERT_TRUE(eve.SendAll(std::vector<Record>(20, Record{REL_FILE_NODE, "e", {}})));
    eve.EndSending();
    EXPECT_TRUE(TzEventually([&] { return waiting(0)() && Sockets() == 0 && Tasks() == 0; }, std::chrono::seconds(20)));
    EXPECT_FALSE(m_app.LoggedPrefix("SCS129 RSO Client 'bob' at '127.0.40.1': the token check did not get its turn"));

    HalfClosingClient ann;
    ASSERT_TRUE(ann.Connect(Port(), "127.0.41.1"));
    ASSERT_TRUE(ann.SendAll({TzNodeLogonRecord("ann", "ANN"), Record{REL_FILE_NODE, "a", {}}}));
    ASSERT_TRUE(TzEventually(waiting(1)));
    ann.EndSending();
    // Time for the server to see the end before the check may run (were it
    // slower, the check would only run sooner).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Sockets(), 1u);
    TzSetHashCheckLimits({1, std::chrono::minutes(10)});
    EXPECT_TRUE(TzEventually([&] { return ran("a"); }));
    EXPECT_TRUE(TzEventually([&] { return Sockets() == 0 && Tasks() == 0; }, std::chrono::seconds(20)));
    EXPECT_FALSE(ran("e"));
}

// Connections that come while the server's thread is busy wait in the
// system's queue until it accepts them, a crowd's worth of them: none has
// its attempt dropped, to be tried again only a second or more later. (The
// system completes a connection it queues before the server accepts it.)
TEST_F(NodeServer, ConnectionsThatComeWhileTheServerIsBusyWaitForItsAccept) {
    ASSERT_TRUE(Start());
    constexpr int kBurst = 40;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(Port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_server->TzLock();  // the server's thread stops at the first accept
    std::vector<pollfd> burst;
    for (int i = 0; i < kBurst; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        burst.push_back({fd, POLLOUT, 0});
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int connected = 0;
    while (connected < kBurst && std::chrono::steady_clock::now() < until) {
        poll(burst.data(), burst.size(), 100);
        connected = int(std::count_if(burst.begin(), burst.end(), [](const pollfd& p) {
            int error = 0;
            socklen_t size = sizeof error;
            return (p.revents & POLLOUT) && getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }));
    }
    m_server->TzUnLock();
    for (const pollfd& p : burst) close(p.fd);
    EXPECT_EQ(connected, kBurst);
}

// Plain reads sent after a refused logon have nobody to answer them: the
// server drops them as it reads them, and the session runs only the logons
// and what follows the accepted one (each request it runs has its line).
TEST_F(NodeServer, PlainReadsAfterARefusedLogonAreNotHandedToTheSession) {
    ASSERT_TRUE(Start());
    Client ann;
    ASSERT_TRUE(ann.Connect(Port()));
    ASSERT_NE(ann.Logon("ann", "ANN", "wrongpw1"), "Logon Accepted");
    ASSERT_TRUE(ann.SendAll(std::vector<Record>(299, Record{NUL_REQ, "n", {}})));
    ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    ASSERT_TRUE(ann.SendAll(std::vector<Record>(99, Record{NUL_REQ, "n", {}})));
    // Every record read (the counts' line of the 400th), and the last run.
    EXPECT_TRUE(TzEventually([&] { return m_app.Logged("SBS131 1/400 RSO Sessions/Server Messages processed."); }));
    auto run = [&] {
        const std::vector<std::string> lines = m_app.Texts();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("KYS138 TzNTask[") && line.ends_with("'n'");
        });
    };
    EXPECT_TRUE(TzEventually([&] { return run() >= 99; }));
    // A record read before the server had the refusal may still be run.
    EXPECT_LT(run(), 99 + 10);
}

// Requests without a logon are dropped unanswered, a logon's worth of them
// (64 KiB); past that the connection ends as its peer's fault, and the
// rest is not read.
TEST_F(NodeServer, RequestsWithoutALogonPastALogonsWorthEndTheConnection) {
    std::signal(SIGPIPE, SIG_IGN);
    constexpr int kRequests = 2000;  // some 250 KiB
    ASSERT_TRUE(Start());
    Client ann;
    ASSERT_TRUE(ann.Connect(Port()));
    ASSERT_NE(ann.Logon("ann", "ANN", "wrongpw1"), "Logon Accepted");
    ann.SendAll(std::vector<Record>(kRequests, Record{NUL_REQ, std::string(100, 'n'), {}}));
    EXPECT_TRUE(ann.Drain()) << "the server did not end the connection";
    EXPECT_TRUE(TzEventually([&] { return Sockets() == 0; }));
    EXPECT_TRUE(m_app.LoggedPrefix("SCS130 Connection ["));
    EXPECT_LT(RecordsRead(), kRequests / 2);
}

// A session asks for answers it never reads, many more than its
// connection holds, and leaves. Once a write to its connection is refused,
// the requests still waiting in its session only read and have nobody to
// answer: they are not run (each request run has its line, after the
// refusal's line when it runs later).
TEST_F(NodeServer, ReadsWaitingForAPeerThatLeftAreNotRun) {
    HoldLittleOutput();
    ASSERT_TRUE(Start());
    Client ann;
    ASSERT_NO_FATAL_FAILURE(AskWithoutReading(ann, "ann", "ANN", "secret12"));
    ann.Drop();  // with the answers unread: a reset
    EXPECT_TRUE(TzEventually([&] { return Sockets() == 0 && Tasks() == 0; }, std::chrono::seconds(30)));
    // The session's lines are in the order it ran: none of the requests
    // after the refused write.
    const std::vector<std::string> lines = m_app.Texts();
    const auto refused = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("SBX130 CTzNodeServer::ProcessMessage Error sending socket.");
    });
    ASSERT_NE(refused, lines.end());
    const std::string run = "KYS138 TzNTask[1] " + std::to_string(GET_IP_ADDRESS) + " ";
    EXPECT_EQ(std::count_if(refused, lines.end(), [&](const std::string& l) { return l.starts_with(run); }), 0);
}

// A public session asks for answers it never reads, many more than its
// connection holds, and breaks off (a reset, with the answers unread). It
// proved nothing and nobody takes the answers: what it sent and the server
// had not handed on yet goes with the connection, not read through for
// nobody (the server counts each record it reads).
TEST_F(NodeServer, WhatAnUnprovedSessionThatBrokeOffSentGoesWithItsConnection) {
    HoldLittleOutput();
    m_app.net.netOpt = NETOPT_RSO_SERVER | NETOPT_CHECK_USER | NETOPT_PUBLIC_ACCESS;
    ASSERT_TRUE(Start());
    Client guest;
    ASSERT_NO_FATAL_FAILURE(AskWithoutReading(guest, "guest", "GUEST", "nothing1"));
    // Answers wait unread at the client, so that its end is a reset (a busy
    // server may not have answered any yet).
    ASSERT_TRUE(TzEventually([&] { return RecordsRead() >= 100; }));
    const int before = RecordsRead();
    guest.Drop();
    EXPECT_TRUE(TzEventually([&] { return Sockets() == 0 && Tasks() == 0; }, std::chrono::seconds(30)));
    // What a busy server read before it had the reset is not the fault.
    std::printf("records read of %d sent: %d before the drop, %d in all (in hundreds)\n", kUnreadRequests, before,
                RecordsRead());
    EXPECT_LT(RecordsRead() - before, kUnreadRequests / 4);
}

// Another program takes the server's port between the choice of the port
// and the start (as any program on the machine may): the server starts
// again on other ports, and its clients reach it there, not the other
// program.
TEST_F(NodeServer, AStartOnAPortAnotherProgramTookMovesToOtherPorts) {
    const int taken = Port();
    const int other = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(taken));
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(other, 4), 0);
    ASSERT_TRUE(Start());
    EXPECT_NE(Port(), taken);
    EXPECT_TRUE(tz_test::ListensHere(Port()));
    Client ann;
    ASSERT_TRUE(ann.Connect(Port()));
    EXPECT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    close(other);
}

TEST_F(NodeServer, StartsOnlyWithTheUserCheckOrPublicAccess) {
    for (uint32_t opt : {0u, NETOPT_CHECK_USER, NETOPT_PUBLIC_ACCESS}) {
        SCOPED_TRACE(opt);
        m_app.ClearLines();
        m_app.net.netOpt = NETOPT_RSO_SERVER | opt;
        EXPECT_EQ(Start(), opt != 0);
        if (opt == 0) {
            EXPECT_TRUE(m_server->WaitForEnd(TZ_INFINITE));
            EXPECT_TRUE(m_app.LoggedPrefix("SBS121 RSO Server not started"));
        }
        Stop();
    }
}

TEST_F(NodeServer, StatusPanesAreSetOnlyWithTheUserCheckOption) {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> panes;
    CTzNodeServer::SetStatusPaneSetter([&](int pane, const std::string& text) {
        std::lock_guard lock(mutex);
        panes.emplace_back(pane, text);
    });
    for (bool check : {false, true}) {
        SCOPED_TRACE(check);
        if (check) m_app.m_options |= TZOPT_RSO_USER_CHECK;
        ASSERT_TRUE(Start());
        Client ann;
        ASSERT_TRUE(ann.Connect(Port()));
        ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
        Stop();
        std::lock_guard lock(mutex);
        if (!check) {
            EXPECT_TRUE(panes.empty());
        } else {
            ASSERT_GE(panes.size(), 8u);  // at the start and after the accept, at least
            EXPECT_EQ(panes[4], std::make_pair(1, std::string(" 1")));
            EXPECT_EQ(panes[5], std::make_pair(2, std::string("S =  1")));
            EXPECT_EQ(panes[6], std::make_pair(3, std::string("M =    0")));
            EXPECT_EQ(panes[7], std::make_pair(4, std::string(" ")));
        }
    }
    CTzNodeServer::SetStatusPaneSetter({});
}

}  // namespace

TEST_F(NodeServer, TheVXAEditionWritesEveryLogLineThrough) {
    const std::pair<const char*, bool> cases[] = {{"vXa", true}, {"VXA", true}, {"VXB", false}, {"", false}};
    for (const auto& [edition, writeAll] : cases) {
        SCOPED_TRACE(edition);
        m_app.WriteProfileString("Configuration", "Edition", edition);
        CTzParm parm;
        CTzLog log;
        log.SetWriteAll(false);
        m_app.parm = &parm;
        m_app.m_log = &log;
        ASSERT_TRUE(Start());
        EXPECT_EQ(log.TestOptions(TZLOG_WRITE_ALL), writeAll);
        Stop();
        m_app.m_log = nullptr;
        m_app.parm = nullptr;
    }
}

// ---------------------------------------------------------------------------
// One hostile client

// Sessions that log on again and again without waiting for the answers
// (right and wrong tokens, and under public access names nobody proves),
// ending in a name the server refuses, while the status listing is asked
// over and over and every connection line is logged: the server thread
// reads only what the tasks published of their sessions, never their users
// or documents, which the tasks replace at every logon.
TEST_F(NodeServer, StatusListingsAndConnectionLinesWhileSessionsLogOnAgainAndAgain) {
    m_app.net.netOpt = NETOPT_RSO_SERVER | NETOPT_CHECK_USER | NETOPT_PUBLIC_ACCESS;
    ASSERT_TRUE(Start());
    std::atomic<bool> done{false};
    std::thread asker([&] {
        for (int i = 0; i < 150 && !done; ++i) {
            m_server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_CHECK_STATUS, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    constexpr int kClients = 6, kRounds = 3;
    std::vector<std::string> faults(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            const std::string from = "127.0.0." + std::to_string(2 + c % 3);
            for (int round = 0; round < kRounds; ++round) {
                Client client;
                if (!client.Connect(Port(), from.c_str())) {
                    faults[c] = "unconnected";
                    return;
                }
                const Record lock{GET_FILE_UPD, "Roses.htx", {}};
                client.SendAll({TzNodeLogonRecord("ann", "ANN", "secret12"), lock,
                                TzNodeLogonRecord("bob", "BOB", "wrongpw1"),
                                TzNodeLogonRecord("guest" + std::to_string(c), "G", "whatever"),
                                TzNodeLogonRecord("bob", "BOB", "secret12"),
                                TzNodeLogonRecord("bad<>name", "B", "secret12")});
                int answers = 0;
                CTzNetMsg reply;
                while (client.Receive(reply)) ++answers;
                // Five answers and the refusal, or fewer when a test run
                // on a slow machine closed it at its logon time.
                if (answers == 0) faults[c] = "no answer in round " + std::to_string(round);
            }
        });
    for (std::thread& client : clients) client.join();
    done = true;
    asker.join();
    for (int c = 0; c < kClients; ++c) EXPECT_EQ(faults[c], "") << "client " << c;
    EXPECT_TRUE(m_app.LoggedPrefix("SCS128 RSO Client 'bad<>name' Logon Rejected: name not allowed."));
    Client last;
    ASSERT_TRUE(last.Connect(Port()));
    EXPECT_EQ(last.Logon("ann", "ANN"), "Logon Accepted");
    EXPECT_EQ(last.Ask(GET_FILE, "Roses.htx"), "Roses.htx");
}

// A client that sends wrong tokens and then the right one, all in one
// write: each logon is read only once the one before it was answered, and
// judged when its check is decided, so the failures before the right token
// have refused it by then, and it clears nothing.
TEST_F(NodeServer, PipelinedWrongTokensAndThenTheRightOneAreRefused) {
    ASSERT_TRUE(Start());
    m_server->Throttle().SetTestTime(tz::net::TzLogonThrottle::Clock::now());  // the refusal holds
    std::vector<Record> logons(40, TzNodeLogonRecord("bob", "BOB", "wrongpw1"));
    logons.push_back(TzNodeLogonRecord("bob", "BOB", "secret12"));
    Client guesser;
    ASSERT_TRUE(guesser.Connect(Port()));
    ASSERT_TRUE(guesser.SendAll(logons));
    std::vector<std::string> answers;
    CTzNetMsg reply;
    while (guesser.Receive(reply)) answers.push_back(reply.m_strText);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "Logon Accepted"), 0);
    EXPECT_LE(answers.size(), std::size_t(tz::net::TzLogonThrottle::kFreeFailures) + 2);
    EXPECT_TRUE(m_app.LoggedPrefix("SCS129 RSO Client 'bob' at '127.0.0.1': too many failed logons;"));
    // Still refused: the right token of the pipeline cleared nothing.
    Client again;
    ASSERT_TRUE(again.Connect(Port()));
    EXPECT_EQ(again.Logon("bob", "BOB"), "(refused)");
}

// Guesses checked side by side, each decided after the failures that start
// the refusal: the right token among the last of them is held back. (Their
// address is one where another user proved a logon: its checks waiting are
// not bounded.)
TEST_F(NodeServer, ARightTokenDecidedAfterTheRefusalStartedIsHeldBack) {
    ASSERT_TRUE(Start());
    m_server->Throttle().SetTestTime(tz::net::TzLogonThrottle::Clock::now());  // the refusal holds
    constexpr int kWrong = tz::net::TzLogonThrottle::kFreeFailures + 1;
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<std::thread> senders;
    std::vector<std::string> answers(kWrong + 1);
    {
        const TzHashCheckLimitsFor held({1, std::chrono::minutes(10)});
        Client ann;
        ASSERT_TRUE(ann.Connect(Port()));
        ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
        TzSetHashCheckLimits({0, std::chrono::minutes(10)});
        for (int i = 0; i <= kWrong; ++i) {
            clients.push_back(std::make_unique<Client>());
            ASSERT_TRUE(clients.back()->Connect(Port())) << i;
        }
        // All wait for their turns; the right one comes last in the queue.
        for (int i = 0; i < kWrong; ++i)
            senders.emplace_back([&, i] { answers[i] = clients[i]->Logon("bob", "BOB", "wrongpw1"); });
        ASSERT_TRUE(TzEventually([] { return TzGetHashCheckCounts().waiting == unsigned(kWrong); }));
        senders.emplace_back([&] { answers[kWrong] = clients[kWrong]->Logon("bob", "BOB"); });
        ASSERT_TRUE(TzEventually([] { return TzGetHashCheckCounts().waiting == unsigned(kWrong) + 1; }));
        TzSetHashCheckLimits({1, std::chrono::minutes(10)});
        for (std::thread& sender : senders) sender.join();
    }
    for (int i = 0; i < kWrong; ++i) EXPECT_EQ(answers[i], "Logon NOT Accepted") << i;
    EXPECT_EQ(answers[kWrong], "Logon NOT Accepted");
    EXPECT_TRUE(m_app.LoggedPrefix("SCS129 RSO Client 'bob' at '127.0.0.1' Logon Rejected: too many failed logons;"));
}

// One client pipelines wrong logons that end in a name the server refuses,
// again and again, while another address logs on: the server thread never
// waits for the hostile session's task (whose stop would otherwise be
// waited for as long as the server allows at its end), so the right logons
// are all answered and accepted. The answer times are printed, not judged.
TEST_F(NodeServer, AHostileClientsRefusedNamesDoNotStallTheServerForAnotherAddress) {
    ASSERT_TRUE(Start());
    m_server->SetTaskStopWait(10 * 60 * 1000);
    std::atomic<bool> done{false};
    std::thread hostile([&] {
        std::vector<Record> records(40, TzNodeLogonRecord("bob", "BOB", "wrongpw1"));
        records.push_back(TzNodeLogonRecord("bad<>name", "B", "x"));
        while (!done) {
            Client client;
            if (!client.Connect(Port()) || !client.SendAll(records)) continue;
            CTzNetMsg reply;
            while (client.Receive(reply)) {
            }
        }
    });
    std::vector<double> millis;
    std::vector<std::string> answers;
    for (int i = 0; i < 12; ++i) {
        Client right;
        ASSERT_TRUE(right.Connect(Port(), "127.0.0.2"));
        const auto start = std::chrono::steady_clock::now();
        answers.push_back(right.Logon("ann", "ANN"));
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    done = true;
    hostile.join();
    for (const std::string& answer : answers) EXPECT_EQ(answer, "Logon Accepted");
    EXPECT_FALSE(m_app.LoggedPrefix("SBX135"));
    std::sort(millis.begin(), millis.end());
    std::printf("right logons beside the hostile client: median %.0f ms, slowest %.0f ms\n", millis[millis.size() / 2],
                millis.back());
}

// One connection that sends records far faster than its task takes them
// (its logon's token check is held): the server reads no more of it than the
// input limit and a record at a time, so what it holds stays small however
// much the client tries to send before its logon time ends it.
TEST_F(NodeServer, OneConnectionFloodingRecordsBeforeItsLogonKeepsTheServersMemorySmall) {
    std::signal(SIGPIPE, SIG_IGN);
    auto& limits = tz::net::TzSocketLimits();
    const auto savedLogon = limits.logon;
    limits.logon = std::chrono::seconds(4);
    const TzHashCheckLimitsFor held({0, std::chrono::minutes(10)});
    ASSERT_TRUE(Start());
    CTzNetMsg big;
    big.m_nType = GET_FILE;
    big.m_strText = "Roses.htx";
    big.m_List1.assign(15, std::string(std::size_t(1) << 20, 'x'));
    const std::string bytes = tz::net::TzEncodeNetMsg(big);
    big.m_List1.clear();
    Client flood;
    ASSERT_TRUE(flood.Connect(Port()));
    ASSERT_TRUE(flood.SendAll({TzNodeLogonRecord("bob", "BOB", "wrongpw1")}));
    ASSERT_TRUE(TzEventually([] { return TzGetHashCheckCounts().waiting == 1; }));

    const std::size_t before = TzLiveHeapBytes();
    std::atomic<bool> sending{true};
    std::size_t sent = 0;
    std::thread sender([&] {
        // 1.5 GiB, or as much as gets through before the connection ends.
        while (sent < (std::size_t(3) << 29) && flood.WriteBytes(bytes)) sent += bytes.size();
        sending = false;
    });
    std::size_t peak = before;
    while (sending) {
        peak = std::max(peak, TzLiveHeapBytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sender.join();
    limits.logon = savedLogon;
    std::printf("the heap grew by %zu MiB at most while %zu MiB were sent\n", (peak - std::min(peak, before)) >> 20,
                sent >> 20);
    EXPECT_LT(peak - std::min(peak, before), std::size_t(256) << 20)
        << "the heap grew by " << ((peak - before) >> 20) << " MiB while " << (sent >> 20) << " MiB were sent";
    EXPECT_LT(sent, std::size_t(3) << 29);
    EXPECT_TRUE(TzEventually([&] { return Sockets() == 0; }));
}

// At the cap, the place held for addresses that proved a logon taken by
// ann's sessions: a new address of her block (which proved nothing itself,
// so it may not use the held place) has a connection of a crowd that proved
// nothing make room for it, and gets in. One crowd connection is closed for
// it, not one for nothing and the newcomer refused all the same.
TEST_F(NodeServer, ANewAddressOfAProvedBlockTakesACrowdsPlaceWhileProvedSessionsHoldTheHeldOne) {
    std::signal(SIGPIPE, SIG_IGN);  // a closed client's handshake may write to a closed socket
    constexpr int kCap = 9;  // eight places, and one held for addresses that proved a logon
    m_app.WriteProfileInt("Network", "MaxConnections", kCap);
    ASSERT_TRUE(Start());
    Client ann, annAgain;
    ASSERT_TRUE(ann.Connect(Port(), "127.0.0.2"));
    ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    std::vector<std::unique_ptr<Client>> crowd;
    for (int i = 0; i < kCap - 2; ++i) {
        crowd.push_back(std::make_unique<Client>());
        ASSERT_TRUE(crowd.back()->Connect(Port(), "127.13." + std::to_string(i + 1) + ".1")) << i;
    }
    ASSERT_TRUE(annAgain.Connect(Port(), "127.0.0.2"));  // her logon still to come
    ASSERT_TRUE(TzEventually([&] { return Sockets() == std::size_t(kCap); }));

    Client fresh;
    ASSERT_TRUE(fresh.Connect(Port(), "127.0.0.3"));
    EXPECT_EQ(fresh.Logon("ann", "ANN"), "Logon Accepted");
    EXPECT_EQ(Sockets(), std::size_t(kCap));
    EXPECT_EQ(std::count_if(crowd.begin(), crowd.end(), [](const auto& c) { return c->Closed(); }), 1);
}

// One address holds at most its part of the connections, logged on or not;
// another address still gets in.
TEST_F(NodeServer, OneAddressHoldsAtMostItsPartOfTheConnectionsLoggedOnOrNot) {
    std::signal(SIGPIPE, SIG_IGN);  // the refused client's handshake may write to a closed socket
    m_app.WriteProfileInt("Network", "MaxConnections", 8);
    ASSERT_TRUE(Start());
    const int most = TzDefaultMaxPerAddress(8);
    std::vector<std::unique_ptr<Client>> sessions;
    // Two users, so that neither passes an account's share of the cap.
    for (int i = 0; i < most; ++i) {
        sessions.push_back(std::make_unique<Client>());
        ASSERT_TRUE(sessions.back()->Connect(Port())) << i;
        ASSERT_EQ(i % 2 ? sessions.back()->Logon("bob", "BOB") : sessions.back()->Logon("ann", "ANN"), "Logon Accepted")
            << i;
    }
    Client extra;
    EXPECT_FALSE(extra.Connect(Port()) && extra.Logon("ann", "ANN") == "Logon Accepted");
    EXPECT_TRUE(TzEventually([&] {
        return m_app.LoggedPrefix("SCS140 RSO Connection from 127.0.0.1:") &&
               m_app.LoggedPrefix("SCS140 RSO Connection from 127.0.0.1");
    }));
    Client other;
    ASSERT_TRUE(other.Connect(Port(), "127.0.0.2"));
    EXPECT_EQ(other.Logon("bob", "BOB"), "Logon Accepted");
}

// Public sessions that log on, send a burst of reads in one write and leave,
// again and again, faster than the server reads what they sent: a
// connection whose peer has left and that proved nothing keeps its place at
// the cap, and so does its session until its task has ended, so the server
// never holds more sessions (connections and task threads) than its cap
// allows. A right logon from the proved user's address gets in meanwhile.
TEST_F(NodeServer, PublicSessionsThatBurstAndLeaveHoldNoMoreTasksThanTheCap) {
    std::signal(SIGPIPE, SIG_IGN);  // a refused client's handshake may write to a closed socket
    constexpr int kCap = 16, kClients = 8, kRounds = 30, kBurst = 2000;
    constexpr std::size_t kSlack = 12;  // the sampler, a summary window, threads just starting or ending
    m_app.net.netOpt = NETOPT_RSO_SERVER | NETOPT_CHECK_USER | NETOPT_PUBLIC_ACCESS;
    m_app.WriteProfileInt("Network", "MaxConnections", kCap);
    ASSERT_TRUE(Start());
    {
        Client ann;  // ann proves her address first
        ASSERT_TRUE(ann.Connect(Port(), "127.0.0.2"));
        ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    }
    ASSERT_TRUE(TzEventually([&] { return Sockets() == 0 && Tasks() == 0; }));
    const std::size_t idle = ProcessThreads();

    std::vector<Record> burst{TzNodeLogonRecord("guest", "GUEST", "nothing1")};
    burst.resize(kBurst + 1, Record{GET_FILE, "Roses.htx", {}});
    std::atomic<int> running{kClients};
    std::atomic<std::size_t> peakThreads{0}, peakSockets{0};
    std::thread sampler([&] {
        while (running > 0) {
            peakThreads = std::max(peakThreads.load(), ProcessThreads());
            peakSockets = std::max(peakSockets.load(), Sockets());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            const std::string from = "127.0.5." + std::to_string(1 + c % 4);
            for (int round = 0; round < kRounds; ++round) {
                Client client;
                if (client.Connect(Port(), from)) client.SendAll(burst);
            }
            --running;
        });
    Client ann;
    ASSERT_TRUE(ann.Connect(Port(), "127.0.0.2"));
    EXPECT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    for (std::thread& client : clients) client.join();
    sampler.join();
    std::printf("public sessions that burst and leave: at most %zu threads (%zu idle), %zu connections\n",
                peakThreads.load(), idle, peakSockets.load());
    // The clients' and the test's own threads, ann's session, and the cap's.
    EXPECT_LE(peakThreads.load(), idle + kClients + 1 + kCap + kSlack) << idle << " threads idle";
    EXPECT_LE(peakSockets.load(), std::size_t(kCap) + 2);
    ann.Drop();
    EXPECT_TRUE(TzEventually([&] { return Sockets() == 0 && Tasks() == 0; }));
}

// What users proved is written to the server's home as it stops and read
// as it starts: after a restart (the process's standing forgotten) the
// pair is known again, and an address that only failed is not.
TEST_F(NodeServer, WhatUsersProvedCountsAgainAfterARestart) {
    ASSERT_TRUE(Start());
    Client ann, wrong;
    ASSERT_TRUE(ann.Connect(Port(), "127.0.0.2"));
    ASSERT_EQ(ann.Logon("ann", "ANN"), "Logon Accepted");
    ASSERT_TRUE(wrong.Connect(Port(), "127.0.0.3"));
    ASSERT_NE(wrong.Logon("bob", "BOB", "wrongpw1"), "Logon Accepted");
    Stop();
    TzForgetFailedHashChecks();
    ASSERT_FALSE(TzProcessStanding().Proved("ann", "127.0.0.2"));

    ASSERT_TRUE(Start());
    EXPECT_TRUE(TzProcessStanding().Proved("ann", "127.0.0.2"));
    EXPECT_EQ(TzProcessStanding().Of("127.0.0.3", TzStanding::Clock::now()), TzStanding::Rank::ProvedBlock);
    TzForgetFailedHashChecks();
}
