// The discussion server under hostile clients, over real TLS connections:
// logons whose token checks cost much, lines that are too long or too many,
// members that never read, and a lockout earned at the node server's port.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "TzNetTestKit.h"
#include "TzTestHashChecks.h"
#include "TzNodeTestKit.h"
#include "TzTestPorts.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzUserToken.h"
#include "tz/net/TzChatServer.h"
#include "tz/net/TzLogonThrottle.h"
#include "tz/net/TzNetMsgCodec.h"
#include "tz/net/TzNodeServer.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
using Client = TzChatTestClient;

namespace {

constexpr const char* kGoodToken = "goodtok1";
constexpr const char* kBadToken = "badtok99";

// Logs at the refusals' level, as an operator's program would: the lines
// of every record (and their texts) are not made.
class LoadTestApp : public NetTestApp {
public:
    CTzNet* m_net = nullptr;
    CTzNet* GetNet() override { return m_net; }
    bool DropsLogLine(int level) override { return level > 10; }
};

// A discussion server, and a node server when a test asks for one, both
// made by the one network manager of the application, on a port pair of
// their own; the system user table names "Mod" with the token kGoodToken.
class ChatLoad : public ::testing::Test {
protected:
    ChatLoad() {
        const std::string kb = "ChatLoad" + std::to_string(getpid());
        app.m_baseDir = "C:\\" + kb + "\\";
        m_kb = fs::path(std::getenv("HOME")) / kb;
        app.m_mgr = &mgr;
        app.m_net = &net;
        app.m_options |= TZOPT_SYSTEM;  // the node server's sessions read the system user table
        port = TzFreePort(2);
        app.WriteProfileInt("Options", "NetOpt",
                            static_cast<int>(NETOPT_CHAT_SERVER | NETOPT_RSO_SERVER | NETOPT_CHECK_USER));
        app.WriteProfileInt("Network", "NetChatPort", port);
        app.WriteProfileString("Network", "NetAddr", "127.0.0.1");
        net.GetNetOpt(true);
        std::string hash;
        EXPECT_TRUE(CTzUser::EncodeToken("MODID", kGoodToken, hash));
        fs::create_directories(m_kb);
        std::ofstream(m_kb / "TzBUsr.utf", std::ios::binary)
            << "0<>0<>001<>d<>t<>User<>MODID<>Mod<>" << hash << "<>YYYYYYYY<>\r\n";
    }
    ~ChatLoad() override {
        StopChat();
        TzStopServer(node);
        // The servers' threads have ended: the limits they read go back.
        if (m_savedLimits) tz::net::TzSocketLimits() = *m_savedLimits;
        mgr.StopThreads();
        fs::remove_all(m_kb);
    }
    // The socket limits of this test, set before the servers start.
    void SetLimits(const tz::net::TzSockLimits& limits) {
        if (!m_savedLimits) m_savedLimits = tz::net::TzSocketLimits();
        tz::net::TzSocketLimits() = limits;
    }
    template <class Server>
    Server* Start() {
        auto* server = new Server;
        EXPECT_TRUE(server->CreateThread(true));
        server->SetAutoDelete(false);
        app.AddThread(server, false);
        server->ResumeThread();
        return server;
    }
    // The discussion server, after the node server when asked, once they
    // listen: on other ports when another program took one meanwhile.
    void StartServers(bool withNode) {
        auto start = [&](int base) {
            port = base;
            app.WriteProfileInt("Network", "NetChatPort", port);
            if (withNode) {
                node = Start<CTzNodeServer>();
                if (!tz_test::WaitUntilListening(NodePort(), [&] { return node->WaitForEnd(0); })) {
                    TzStopServer(node);
                    return false;
                }
            }
            chat = Start<CTzChatServer>();
            if (tz_test::WaitUntilListening(port, [&] { return chat->WaitForEnd(0); })) return true;
            TzStopServer(chat);
            TzStopServer(node);
            return false;
        };
        if (!start(port)) ASSERT_NE(tz_test::StartOnFreePorts(2, start), 0);
    }
    // How long the discussion server takes to stop, in seconds.
    double StopChat() {
        const auto start = Clock::now();
        TzStopServer(chat);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    int NodePort() const { return port + 1; }

    TzServerTestScope scope{"net-chatload"};
    LoadTestApp app;
    CTzTaskMgr mgr;
    CTzNetManager net;
    fs::path m_kb;
    int port = 0;
    CTzChatServer* chat = nullptr;
    CTzNodeServer* node = nullptr;
    std::optional<tz::net::TzSockLimits> m_savedLimits;
};

// One connection keeps pipelining logons with the right token, each of
// which costs a token check by hash. An honest client's lines come back to
// it meanwhile, and the server stops without checking what is still
// waiting.
TEST_F(ChatLoad, PipelinedRightTokenLogonsLeaveAnHonestEchoQuick) {
    constexpr int kBatch = 20, kLines = 7;
    ASSERT_NO_FATAL_FAILURE(StartServers(false));
    Client ann, flood;
    ASSERT_TRUE(ann.Connect(port, "127.0.0.1", "127.0.0.2"));
    ASSERT_TRUE(ann.Logon("Ann", "Room"));
    ann.ReadUntil(Client::Join("Ann"));
    ASSERT_TRUE(flood.Connect(port, "127.0.0.1", "127.0.0.3"));
    std::string batch;  // in one write, as a client that does not wait for answers
    for (int i = 0; i < kBatch; ++i)
        batch += TzEncodeRecord(LOGON_REQ, Client::Join("Mod"),
                                {"Org", kGoodToken, "Mod", "Flood", "", "Conversation", "ws1"});
    const unsigned long long runBefore = TzGetHashCheckCounts().run;
    std::atomic<bool> flooding{true};
    std::atomic<int> sent{0};
    std::thread sender([&] {
        while (flooding && flood.WriteBytes(batch)) {
            sent += kBatch;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    struct Joined {
        std::atomic<bool>& flooding;
        std::thread& sender;
        ~Joined() {
            flooding = false;
            if (sender.joinable()) sender.join();
        }
    } joined{flooding, sender};
    EXPECT_TRUE(TzEventually([&] { return TzGetHashCheckCounts().run > runBefore; }));  // the flood is under way

    std::vector<double> echoes;
    for (int i = 0; i < kLines; ++i) {
        const std::string line = "Ann: line " + std::to_string(i);
        const auto start = Clock::now();
        ASSERT_TRUE(ann.Send(NUL_REQ, line));
        const Lines got = ann.ReadUntil(line);  // at most the client's wait for a read
        echoes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        ASSERT_FALSE(got.empty()) << "no echo of line " << i << " within " << echoes.back() << " seconds";
        ASSERT_EQ(got.back(), line);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    flooding = false;
    sender.join();
    EXPECT_LT(TzMedian(echoes) * 1000, kTzHonestWaitMs) << "median echo in seconds; longest "
                                   << *std::max_element(echoes.begin(), echoes.end());
    // Checks waiting for their turn leave at once; one that runs ends.
    EXPECT_LT(StopChat(), 20.0);
    EXPECT_LT(TzGetHashCheckCounts().run - runBefore, static_cast<unsigned long long>(sent));
}

// Four clients, each logged on under a name of its own, send records of
// 999,999 empty items again and again: a line reads its text alone, so each
// such record closes its connection at its count, before its items are read
// (and the client logs on again). An honest client's lines come back to it
// meanwhile.
TEST_F(ChatLoad, RecordsOfManyItemsCloseTheirConnectionsAndLeaveAnHonestEchoQuick) {
    constexpr int kLines = 7;
    std::signal(SIGPIPE, SIG_IGN);  // the clients write to connections the server closed
    ASSERT_NO_FATAL_FAILURE(StartServers(false));
    const std::string heavy = TzEncodeRecord(NUL_REQ, "x", Lines(999999));
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    std::vector<std::thread> hostile;
    for (int i = 0; i < 4; ++i) {
        hostile.emplace_back([&, i] {
            const std::string name = "H" + std::to_string(i);
            // A closed connection may leave a write waiting: it gives up.
            Client::Options options;
            // Each from a block of its own: the first record each sends
            // puts its address, not the others', under a penalty.
            options.from = "127.0." + std::to_string(20 + i) + ".3";
            options.waitSeconds = 2;
            options.waitOnWrites = true;
            while (!done) {
                Client client;
                if (!client.TzTlsTestClient::Connect(port, options) || !client.Logon(name, "Heavy")) continue;
                client.ReadUntil(Client::Join(name));
                // Counted as begun: the server may close the connection
                // before the whole record is written.
                while (!done) {
                    ++sent;
                    if (!client.WriteBytes(heavy)) break;
                }
                client.Drain();
            }
        });
    }
    const TzJoinedThreads joined(done, hostile);
    ASSERT_TRUE(TzEventually([&] { return sent >= 4; }));
    // Not in the senders' blocks: their addresses are under penalties.
    Client ann;
    ASSERT_TRUE(ann.Connect(port, "127.0.0.1", "127.0.1.2"));
    ASSERT_TRUE(ann.Logon("Ann", "Room"));
    ann.ReadUntil(Client::Join("Ann"));
    std::vector<double> echoes;
    for (int i = 0; i < kLines; ++i) {
        const std::string line = "Ann: line " + std::to_string(i);
        const auto start = Clock::now();
        ASSERT_TRUE(ann.Send(NUL_REQ, line));
        const Lines got = ann.ReadUntil(line);
        echoes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        ASSERT_FALSE(got.empty()) << "no echo of line " << i << " within " << echoes.back() << " seconds";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::printf("an honest echo beside four senders of 999,999 items: median %.0f ms, longest %.0f ms (%d sent)\n",
                TzMedian(echoes) * 1000, *std::max_element(echoes.begin(), echoes.end()) * 1000, sent.load());
    EXPECT_LT(TzMedian(echoes) * 1000, kTzHonestWaitMs) << "median echo in seconds; longest "
                                   << *std::max_element(echoes.begin(), echoes.end());
    bool told = false;
    for (const std::string& text : app.Texts())
        told = told || (text.starts_with("IAX146 Connection 127.0.20.3:") &&
                        text.find("a record of code 0 with 999999 items or more, beyond the 16 taken") != std::string::npos);
    EXPECT_TRUE(told);
}

// Lines longer than a line may be are refused, and their sender alone is
// told; what the groups keep stays within their bounds and the server's
// budget, oldest lines going first, and so does what the server holds once
// the writers have gone.
TEST_F(ChatLoad, LongLinesAreRefusedAndTheHistoriesStayWithinTheBudget) {
    constexpr int kBudgetMB = 2, kGroups = 4, kBigLines = 4;
    constexpr std::size_t kSlack = std::size_t(3) << 20;  // the log, the allocator's and the test's own
    app.WriteProfileInt("Network", "ChatHistoryMB", kBudgetMB);
    ASSERT_NO_FATAL_FAILURE(StartServers(false));
    const std::size_t heapBefore = TzLiveHeapBytes();
    std::vector<std::string> last(kGroups);
    for (int g = 0; g < kGroups; ++g) {
        Client writer;
        const std::string name = "W" + std::to_string(g);
        ASSERT_TRUE(writer.Connect(port));
        ASSERT_TRUE(writer.Logon(name, "G" + std::to_string(g)));
        writer.ReadUntil(Client::Join(name));
        for (int i = 0; i < kBigLines; ++i) {
            ASSERT_TRUE(writer.Send(NUL_REQ, std::string(std::size_t(1) << 20, 'b')));
            CTzNetMsg notice;
            ASSERT_TRUE(writer.Receive(notice));
            ASSERT_EQ(notice.m_List1.size(), 1u);
            EXPECT_TRUE(notice.m_List1[0].starts_with("SAS141 The line of 1048576 bytes was not sent to the discussion"))
                << notice.m_List1[0];
        }
        // Group 0 gets more than a group keeps, the others less; sent
        // without waiting for the echoes.
        const int lines = g == 0 ? 80 : 40;
        std::string line;
        for (int i = 0; i < lines; ++i) {
            line = name + " #" + std::to_string(i) + " ";
            line.resize(CTzChatServer::kMaxLineBytes, 'x');
            ASSERT_TRUE(writer.Send(NUL_REQ, line));
        }
        ASSERT_EQ(writer.ReadUntil(line).back(), line);
        last[g] = name + ": has left";
        ASSERT_TRUE(writer.Send(CLOSE_REQ, last[g]));
    }
    EXPECT_TRUE(app.Logged("SAS141 GDF Client 'W0' at '127.0.0.1': a line of 1048576 bytes refused."));
    ASSERT_TRUE(TzEventually([&] {
        chat->TzLock();
        const bool none = chat->m_SocketList.empty();
        chat->TzUnLock();
        return none;
    }));
    const std::size_t heapGrowth = TzLiveHeapBytes() - std::min(TzLiveHeapBytes(), heapBefore);
    EXPECT_LE(heapGrowth, (std::size_t(kBudgetMB) << 20) + kSlack) << "bytes the process grew by";

    std::size_t kept = 0;
    for (int g = 0; g < kGroups; ++g) {
        Client late;
        const std::string name = "L" + std::to_string(g);
        ASSERT_TRUE(late.Connect(port));
        ASSERT_TRUE(late.Logon(name, "G" + std::to_string(g)));
        const Lines history = late.ReadUntil(Client::Join(name));
        ASSERT_GE(history.size(), 2u);
        EXPECT_EQ(history[history.size() - 2], last[g]);  // the newest lines stay
        std::size_t bytes = 0;
        for (const std::string& line : history) {
            EXPECT_LE(line.size(), CTzChatServer::kMaxLineBytes);
            bytes += line.size();
        }
        EXPECT_LE(bytes, CTzChatServer::kMaxGroupBytes) << "G" << g;
        kept += bytes;
    }
    EXPECT_LE(kept, std::size_t(kBudgetMB) << 20);
    EXPECT_GT(kept, std::size_t(kBudgetMB - 1) << 20);  // the budget is used, not cut short
}

// Members of a group that never read while another talks. Each is sent its
// lines only while it has room, so what waits for all of them stays within
// the server's budget; each is closed, with one line, once it has taken
// nothing for the record time, and no line is logged per send held back or
// refused. A member that reads gets every line; the closed ones are dropped.
TEST_F(ChatLoad, MembersThatNeverReadHoldTheirShareAndAreClosedOnce) {
    constexpr int kSilent = 4, kLines = 400;
    constexpr std::size_t kBudgetMiB = 4;
    tz::net::TzSockLimits limits;
    limits.maxOutput = std::size_t(2) << 20;
    // The members that read are never that long without taking a line,
    // however busy the machine (and each read waits far longer); the silent
    // ones reach it together.
    limits.record = std::chrono::seconds(15);
    SetLimits(limits);
    app.WriteProfileInt("Network", "MaxServerMemory", int(kBudgetMiB));
    ASSERT_NO_FATAL_FAILURE(StartServers(false));
    std::vector<std::unique_ptr<Client>> silent;
    for (int i = 0; i < kSilent; ++i) {
        silent.push_back(std::make_unique<Client>());
        ASSERT_TRUE(silent.back()->Connect(port, "127.0.0.1", "127.0.4." + std::to_string(i + 1)));
        ASSERT_TRUE(silent.back()->Logon("Quiet" + std::to_string(i), "Hall"));
    }
    Client ann, bob;
    for (auto [client, name, from] : {std::tuple{&ann, "Ann", "127.0.5.1"}, std::tuple{&bob, "Bob", "127.0.5.2"}}) {
        ASSERT_TRUE(client->Connect(port, "127.0.0.1", from));
        client->SetWait(90);
        ASSERT_TRUE(client->Logon(name, "Hall"));
        client->ReadUntil(Client::Join(name));
    }
    Lines said;
    for (int i = 0; i < kLines; ++i) {
        said.push_back("Ann " + std::to_string(i) + " ");
        said.back().resize(CTzChatServer::kMaxLineBytes - 64, 'x');
    }
    // What the members said, without the closed members' lines. Those go in
    // the group's order too, so they may follow a member's line in the record
    // that brings it (an update sends all a connection has not had).
    auto spoken = [](const Lines& lines) {
        Lines kept;
        for (const std::string& line : lines)
            if (!line.starts_with("IAS136 ")) kept.push_back(line);
        return kept;
    };
    Lines heard;
    std::thread listener([&] { heard = spoken(bob.ReadUntil(said.back())); });
    const std::size_t heapBefore = TzLiveHeapBytes();
    std::size_t peak = heapBefore;
    for (const std::string& line : said) {
        const bool sent = ann.Send(NUL_REQ, line);
        const Lines echo = sent ? spoken(ann.ReadUntil(line)) : Lines{};
        if (echo.empty() || echo.back() != line) {
            ADD_FAILURE() << "no echo of " << line.substr(0, 8);
            break;
        }
        peak = std::max(peak, TzLiveHeapBytes());
    }
    listener.join();
    EXPECT_EQ(heard, said);

    auto closed = [this] {
        Lines lines;
        for (const std::string& line : app.Texts())
            if (line.starts_with("IAX146 Connection 127.0.4.")) lines.push_back(line);
        return lines;
    };
    EXPECT_TRUE(TzEventually([&] { return closed().size() >= std::size_t(kSilent); }, std::chrono::seconds(60)));
    std::size_t waited = 0;
    const std::string took = " closed: the peer took nothing of the ";
    for (const std::string& line : closed()) {
        const std::size_t at = line.find(took);
        ASSERT_NE(at, std::string::npos) << line;
        waited += std::stoul(line.substr(at + took.size()));
    }
    EXPECT_EQ(closed().size(), std::size_t(kSilent));
    EXPECT_LE(waited, kBudgetMiB << 20) << "bytes that waited for the silent members";
    std::size_t sendLines = 0;
    for (const std::string& line : app.Texts()) sendLines += line.starts_with("SCX132") ? 1 : 0;
    EXPECT_EQ(sendLines, 0u);
    EXPECT_TRUE(TzEventually([&] {
        chat->TzLock();
        const std::size_t open = chat->m_SocketList.size();
        chat->TzUnLock();
        return open == 2;
    }));
    std::printf("silent members: %zu bytes waited for them when they were closed; the heap grew by %zu KiB at most\n",
                waited, (peak - std::min(peak, heapBefore)) >> 10);
}

// Past the server's budget the group that keeps most loses its oldest
// lines: flooded groups do not take a quiet group's history with them.
TEST_F(ChatLoad, PastTheBudgetTheGroupThatKeepsMostLosesItsOldestLines) {
    app.WriteProfileInt("Network", "ChatHistoryMB", 1);
    CTzChatServer s;
    ASSERT_EQ(s.HistoryBudget(), std::size_t(1) << 20);
    CTzChatServer::CTzClientSocket quiet(&s), loud1(&s), loud2(&s);
    quiet.m_strGroup = "Quiet";
    loud1.m_strGroup = "Loud1";
    loud2.m_strGroup = "Loud2";
    auto say = [&s](CTzChatServer::CTzClientSocket& socket, const std::string& line) {
        CTzNetMsg msg;
        msg.m_strText = line;
        return s.AddMessage(&socket, &msg);
    };
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(say(quiet, "quiet " + std::to_string(i)));
    std::string line;
    for (int i = 0; i < 40; ++i) {
        for (auto* loud : {&loud1, &loud2}) {
            line = loud->m_strGroup + " " + std::to_string(i) + " ";
            line.resize(CTzChatServer::kMaxLineBytes, 'x');
            ASSERT_TRUE(say(*loud, line));
            ASSERT_LE(s.KeptBytes(), s.HistoryBudget());
        }
    }
    EXPECT_FALSE(say(loud2, line + "!"));  // longer than a line may be
    EXPECT_EQ(s.FindGroup("Quiet")->m_Lines.size(), 11u);  // the welcome line and its ten
    for (const char* name : {"Loud1", "Loud2"}) {
        const auto& kept = s.FindGroup(name)->m_Lines;
        EXPECT_TRUE(kept.back().starts_with(std::string(name) + " 39 ")) << name;
        EXPECT_GT(kept.size(), 25u) << name;  // about half the budget each
        EXPECT_LT(kept.size(), 40u) << name;
    }
}

// The logons of a node client and of a discussion client, as each sends it.
void NodeLogon(Client& client, const char* token) {
    const TzNodeRecord logon = TzNodeLogonRecord("Mod", "MODID", token);
    ASSERT_TRUE(client.Send(logon.type, logon.text, logon.list1));
}
void ChatLogon(Client& client, const char* token) { ASSERT_TRUE(client.Logon("Mod", "Room", token)); }

// Wrong logons of "Mod" from the address at the port, one connection each,
// past the failures that start a refusal. One goes after the other is answered
// (an address that proved nothing has only a few checks waiting at once),
// so that every one is decided, and counted, before the next; those after
// the refusal began are refused.
void FailLogons(int port, const char* from, void (*logon)(Client&, const char*)) {
    constexpr int kWrong = tz::net::TzLogonThrottle::kFreeFailures + 7;
    for (int i = 0; i < kWrong; ++i) {
        Client guesser;
        ASSERT_TRUE(guesser.Connect(port, "127.0.0.1", from)) << i;
        logon(guesser, kBadToken);
        CTzNetMsg reply;
        guesser.Receive(reply);  // an answer or a refusal
    }
}

// The reply to a logon of "Mod" from the address at the port: its type and
// first list.
std::pair<uint32_t, Lines> LogonReply(int port, const char* from, void (*logon)(Client&, const char*),
                                      const char* token) {
    Client client;
    EXPECT_TRUE(client.Connect(port, "127.0.0.1", from));
    logon(client, token);
    CTzNetMsg reply;
    EXPECT_TRUE(client.Receive(reply)) << token;
    return {reply.m_nType, reply.m_List1};
}

// A user locked out at the node server's port from one address is refused at
// the discussion port from that address, right token or wrong, with the
// reply of any refused logon; from another address the user logs on.
TEST_F(ChatLoad, ALockoutAtTheNodePortHoldsAtTheDiscussionPort) {
    ASSERT_NO_FATAL_FAILURE(StartServers(true));
    net.LogonThrottle()->SetTestTime(Clock::now());  // the refusal holds
    ASSERT_NO_FATAL_FAILURE(FailLogons(NodePort(), "127.0.0.7", NodeLogon));
    ASSERT_TRUE(TzEventually([&] {
        return app.LoggedPrefix("SCS129 RSO Client 'Mod' at '127.0.0.7': too many failed logons; further logons");
    }));

    const auto right = LogonReply(port, "127.0.0.7", ChatLogon, kGoodToken);
    EXPECT_EQ(right.first, CLOSE_REQ);
    EXPECT_EQ(right.second, Lines{"SCS128 GDF Client 'Mod' Logon Rejected."});
    EXPECT_EQ(LogonReply(port, "127.0.0.7", ChatLogon, kBadToken), right);

    Client elsewhere;
    ASSERT_TRUE(elsewhere.Connect(port, "127.0.0.1", "127.0.0.8"));
    ASSERT_TRUE(elsewhere.Logon("Mod", "Room", kGoodToken));
    const Lines lines = elsewhere.ReadUntil(Client::Join("Mod"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), Client::Join("Mod"));
}

// And the other way: wrong tokens at the discussion port refuse the user's
// logons at the node server's port from that address.
TEST_F(ChatLoad, ALockoutAtTheDiscussionPortHoldsAtTheNodePort) {
    ASSERT_NO_FATAL_FAILURE(StartServers(true));
    net.LogonThrottle()->SetTestTime(Clock::now());  // the refusal holds
    ASSERT_NO_FATAL_FAILURE(FailLogons(port, "127.0.0.9", ChatLogon));
    ASSERT_TRUE(TzEventually([&] {
        return app.LoggedPrefix("SCS129 GDF Client 'Mod' at '127.0.0.9': too many failed logons; further logons");
    }));
    const auto right = LogonReply(NodePort(), "127.0.0.9", NodeLogon, kGoodToken);
    EXPECT_EQ(right.first & NETMSG_CODE_MASK, CLOSE_REQ);
    EXPECT_EQ(right.second, Lines{"SCS128 RSO Client 'Mod' Logon Rejected."});
}

// At the discussion port too a right token waits for its turn within its
// connection's logon time, not the checks' own wait, and from an address
// the user proved a logon from it goes before a flood of wrong ones from
// fresh addresses, whatever logons without a token under the name did.
TEST_F(ChatLoad, ARightTokenFromAKnownAddressWaitsForItsTurnAndGoesFirst) {
    constexpr int kFlood = 12;
    ASSERT_NO_FATAL_FAILURE(StartServers(false));
    const TzHashCheckLimitsFor held({1, std::chrono::milliseconds(100)});
    {
        // The user proves a logon from the address first.
        Client before;
        ASSERT_TRUE(before.Connect(port, "127.0.0.1", "127.3.0.1"));
        ASSERT_TRUE(before.Logon("Mod", "Room", kGoodToken));
        before.ReadUntil(Client::Join("Mod"));
    }
    {
        // A logon under the name without a token, from an address of the
        // flood, proves nothing: the user list may record it there, the
        // order does not follow it.
        Client tokenless;
        ASSERT_TRUE(tokenless.Connect(port, "127.0.0.1", "127.4.0.1"));
        ASSERT_TRUE(tokenless.Logon("Mod", "Room"));
        tokenless.ReadUntil(Client::Join("Mod"));
    }
    TzSetHashCheckLimits({0, std::chrono::milliseconds(100)});
    std::vector<std::unique_ptr<Client>> flood;
    for (int i = 1; i <= kFlood; ++i) {
        flood.push_back(std::make_unique<Client>());
        const std::string from = "127.4.0." + std::to_string(i);
        ASSERT_TRUE(flood.back()->Connect(port, "127.0.0.1", from)) << from;
        ASSERT_TRUE(flood.back()->Logon("Mod", "Flood", kBadToken));
    }
    ASSERT_TRUE(TzEventually([] { return TzGetHashCheckCounts().waiting == unsigned(kFlood); }));
    Client right;
    ASSERT_TRUE(right.Connect(port, "127.0.0.1", "127.3.0.1"));
    ASSERT_TRUE(right.Logon("Mod", "Room", kGoodToken));
    ASSERT_TRUE(TzEventually([] { return TzGetHashCheckCounts().waiting == unsigned(kFlood) + 1; }));
    // Past the checks' own wait, and nothing refused.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(TzGetHashCheckCounts().waiting, unsigned(kFlood) + 1);
    // The flood's next check takes far longer than this thread takes to
    // look once the right one is decided.
    const TzTestHashCheckFor slow(std::chrono::seconds(3));
    TzSetHashCheckLimits({1, std::chrono::milliseconds(100)});
    right.ReadUntil(Client::Join("Mod"));
    const unsigned stillWaiting = TzGetHashCheckCounts().waiting;
    TzSetHashCheckLimits({4, std::chrono::milliseconds(100)});
    EXPECT_GE(stillWaiting, unsigned(kFlood) - 1) << "checks of the flood still waiting when the right one was decided";
    EXPECT_TRUE(TzEventually([] { return TzGetHashCheckCounts().waiting == 0; }));
    EXPECT_FALSE(app.LoggedPrefix("KES131"));
    EXPECT_FALSE(app.LoggedPrefix("SAS128 GDF Client 'Mod' at '127.3.0.1': the token check did not get its turn"));
}

}  // namespace
