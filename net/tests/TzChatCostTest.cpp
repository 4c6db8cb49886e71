// What clients cost the servers beyond what they are owed: records before a
// logon, records of codes a port does not take, the queue of the discussion
// thread, a member that does not take its lines, the discussion server's end
// with a peer that never reads, and the operator's clearing boxes.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzNetTestKit.h"
#include "TzNodeTestKit.h"
#include "tz/core/TzStanding.h"
#include "tz/net/TzChatServer.h"
#include "tz/net/TzLogLimiter.h"
#include "tz/net/TzLogonThrottle.h"
#include "tz/net/TzNetMsgCodec.h"
#include "tz/platform/UiQueue.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Client = TzChatTestClient;

namespace {

class ChatApp : public NetTestApp {
public:
    CTzNet* m_net = nullptr;
    CTzNet* GetNet() override { return m_net; }
    bool TestSystemState(uint32_t bits) override { return (bits & 0x2) != 0; }
};

class ChatCost : public ::testing::Test {
protected:
    ChatCost() {
        std::signal(SIGPIPE, SIG_IGN);  // clients write to connections the server closed
        app.m_baseDir = "C:\\ChatCostKB\\";
        app.m_mgr = &mgr;
        app.m_net = &net;
        port = TzFreePort();
        app.WriteProfileInt("Options", "NetOpt", static_cast<int>(NETOPT_CHAT_SERVER));
        app.WriteProfileInt("Network", "NetChatPort", port);
        net.GetNetOpt(true);
    }
    ~ChatCost() override {
        TzStopServer(server);
        mgr.StopThreads();
        fs::remove_all(fs::path(std::getenv("HOME")) / "ChatCostKB");
    }
    void Start(const std::function<void(CTzChatServer&)>& prepare = {}) {
        server = TzStartChatServer(app, port, prepare);
        ASSERT_NE(server, nullptr);
    }
    std::size_t Connections() {
        server->TzLock();
        const std::size_t n = server->m_SocketList.size();
        server->TzUnLock();
        return n;
    }
    // A client logged on in the group, its joining line read.
    void Join(Client& client, const std::string& user, const std::string& group = "Team") {
        ASSERT_TRUE(client.Connect(port));
        ASSERT_TRUE(client.Logon(user, group));
        ASSERT_FALSE(client.ReadUntil(Client::Join(user)).empty());
    }

    TzServerTestScope scope{"net-chat-cost"};
    ChatApp app;
    CTzTaskMgr mgr;
    CTzNetManager net;
    int port = 0;
    CTzChatServer* server = nullptr;
};

std::size_t CountPrefix(const Lines& lines, const std::string& prefix) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

// A line of the given number, as long as a line may be.
std::string LongLine(const std::string& who, int n) {
    std::string line = who + " " + std::to_string(n) + " ";
    line.resize(CTzChatServer::kMaxLineBytes, 'x');
    return line;
}

}  // namespace

// Before its logon a connection may only log on (or leave): a line or a
// command closes it, so a crowd that never logs on queues nothing. The
// fault puts a penalty on the connection's address.
TEST_F(ChatCost, ARecordBeforeTheLogonClosesTheConnection) {
    Start();
    for (uint32_t code : {NUL_REQ, CMD_REQ}) {
        SCOPED_TRACE(code);
        const std::string from = "127.0.6." + std::to_string(code);
        Client early;
        ASSERT_TRUE(early.Connect(port, "127.0.0.1", from));
        const auto sent = TzStanding::Clock::now();
        early.SetWait(20);
        std::string bytes;
        for (int i = 0; i < 200; ++i) bytes += TzEncodeRecord(code, "", code == CMD_REQ ? Lines{"a", "b", "c"} : Lines{});
        early.WriteBytes(bytes);  // may fail: the server closes at the first record
        EXPECT_TRUE(early.Drain());  // closed, long before its logon time
        ASSERT_TRUE(TzEventually([&] { return Connections() == 0; }, std::chrono::seconds(20)));
        EXPECT_EQ(TzProcessStanding().Of(from, sent), TzStanding::Rank::Penalised);
    }
    // A logon is still served.
    Client member;
    Join(member, "Ann");
}

// A member that proved nothing (no token) causes detail lines with every
// line it sends; with the log at its most detail they are still a few per
// code, not one per line.
TEST_F(ChatCost, AnUnprovedMembersLinesAreNotLoggedOneByOne) {
    constexpr int kLines = 60;
    Start();
    Client member;
    Join(member, "Ann");
    std::string bytes;
    for (int i = 0; i < kLines; ++i) bytes += TzEncodeRecord(NUL_REQ, "Ann: " + std::to_string(i));
    ASSERT_TRUE(member.WriteBytes(bytes));
    ASSERT_FALSE(member.ReadUntil("Ann: " + std::to_string(kLines - 1)).empty());
    std::size_t read = 0;
    for (const std::string& line : app.Texts())
        read += line.starts_with("SCS131 TzNetSrv::ReadMsg [") && line.find("'Ann: ") != std::string::npos;
    EXPECT_LE(read, std::size_t(tz::net::TzLogLimiter::kPerSource));
}

// However many lines a member pipelines, the discussion thread has one
// update waiting at most: the queue does not grow with the lines.
TEST_F(ChatCost, PipelinedLinesLeaveOneUpdateQueued) {
    constexpr int kLines = 3000;
    Start();
    Client member;
    Join(member, "Ann");
    std::string bytes;
    for (int i = 0; i < kLines; ++i) bytes += TzEncodeRecord(NUL_REQ, "Ann: " + std::to_string(i));
    std::atomic<bool> done{false};
    std::size_t most = 0;
    std::thread watch([&] {
        while (!done) {
            most = std::max(most, server->QueuedMessages());
            std::this_thread::yield();
        }
    });
    ASSERT_TRUE(member.WriteBytes(bytes));
    const Lines lines = member.ReadUntil("Ann: " + std::to_string(kLines - 1));
    done = true;
    watch.join();
    EXPECT_EQ(CountPrefix(lines, "Ann: "), std::size_t(kLines));
    EXPECT_LE(most, 4u);
}

// The decoder refuses a code its limits do not list as soon as the code has
// arrived, before its body is kept; before the logon the same codes hold.
TEST(RecordCodes, ACodeNotListedFailsTheStreamAtItsCode) {
    tz::net::TzRecordLimits limits;
    limits.listedOnly = true;
    limits.codes = {{NUL_REQ, 16, tz::net::kMaxRecordBytes}, {LOGON_REQ, 16, tz::net::kMaxRecordBytes}};
    const std::string unlisted = TzEncodeRecord(0x3FF, std::string(200000, 'x'));
    for (const tz::net::TzRecordLimits& given : {limits, tz::net::TzLimitsBeforeLogon(limits)}) {
        tz::net::TzNetMsgDecoder decoder;
        decoder.SetLimits(given);
        EXPECT_TRUE(decoder.Feed(TzEncodeRecord(NUL_REQ, "a line")));
        EXPECT_FALSE(decoder.Feed(unlisted.substr(0, 2)));
        EXPECT_NE(decoder.Error().find("code 1023, which is not taken"), std::string::npos) << decoder.Error();
        EXPECT_EQ(decoder.RecordsReady(), 1u);  // what came before stays
        EXPECT_LT(decoder.MemoryHeld(), std::size_t(4096));
    }
}

// A logged-on member's record of a code the discussion does not take ends
// its connection at its code; the others are served on.
TEST_F(ChatCost, ARecordOfACodeTheDiscussionDoesNotTakeEndsTheConnection) {
    Start();
    Client member, other;
    Join(member, "Ann");
    Join(other, "Bob");
    member.SetWait(20);
    // The write may fail: the server closes at the code.
    member.WriteBytes(TzEncodeRecord(0x300, std::string(CTzChatServer::kMaxLineBytes + 1, 'z')).substr(0, 4096));
    EXPECT_TRUE(member.Drain());
    ASSERT_TRUE(other.Send(NUL_REQ, "Bob: still here"));
    const Lines lines = other.ReadUntil("Bob: still here");
    EXPECT_EQ(lines.back(), "Bob: still here");
}

// A member whose connection does not take its lines while the group drops
// them is told how many it missed, in one line before its next lines.
TEST(ChatMissed, AMemberIsToldHowManyLinesItMissed) {
    NetTestApp app;
    app.m_baseDir = "C:\\ChatMissedKB\\";  // the server's user list goes there
    struct Remove {
        ~Remove() { fs::remove_all(fs::path(std::getenv("HOME")) / "ChatMissedKB"); }
    } remove;
    CTzChatServer s;
    CTzChatServer::CTzClientSocket slow(&s);
    slow.m_strGroup = "Slow";
    s.m_SocketList.push_back(&slow);
    struct Unlist {
        CTzChatServer& server;
        ~Unlist() { server.m_SocketList.clear(); }
    } unlist{s};
    CTzNetMsg line;
    line.m_strText = "first";
    ASSERT_TRUE(s.AddMessage(&slow, &line));
    slow.m_nSentCount = 2;  // the welcome line and "first" went out
    const std::size_t kept = CTzChatServer::kMaxGroupLines;
    for (std::size_t i = 0; i < kept + 100; ++i) {
        line.m_strText = "line " + std::to_string(i);
        ASSERT_TRUE(s.AddMessage(&slow, &line));
    }
    CTzNetMsg sent;
    ASSERT_NE(s.AssembleMsg(&slow, &sent), nullptr);
    ASSERT_EQ(sent.m_List1.size(), kept + 1);
    EXPECT_EQ(sent.m_List1[0],
              "SAS145 100 lines of the discussion did not reach you: your connection did not take them in time.");
    EXPECT_EQ(sent.m_List1[1], "line 100");
    // Told once.
    line.m_strText = "after";
    ASSERT_TRUE(s.AddMessage(&slow, &line));
    ASSERT_NE(s.AssembleMsg(&slow, &sent), nullptr);
    EXPECT_EQ(sent.m_List1, Lines{"after"});
}

// At the end every connection is sent its last lines side by side: one peer
// that never reads, listed first, does not cost the others theirs.
TEST_F(ChatCost, TheEndDeliversEveryLastLineWithAPeerThatNeverReads) {
    constexpr int kLines = 384;  // 6 MiB: more than the kernel's buffers of a connection take
    constexpr int kReaders = 3;
    Start([](CTzChatServer& s) { s.SetShutdownTime(6000); });
    // Small receive buffers: what the peers do not read waits in the server.
    TzTlsTestClient::Options small;
    small.receiveBuffer = 4096;
    auto join = [&](Client& client, const std::string& user) {
        ASSERT_TRUE(client.TzTlsTestClient::Connect(port, small));
        ASSERT_TRUE(client.Logon(user, "Team"));
        ASSERT_FALSE(client.ReadUntil(Client::Join(user)).empty());
    };
    Client stuck;
    join(stuck, "Stuck");
    std::vector<std::unique_ptr<Client>> readers;
    for (int i = 0; i < kReaders; ++i) {
        readers.push_back(std::make_unique<Client>());
        join(*readers.back(), "Reader" + std::to_string(i));
    }
    Client watcher;
    Join(watcher, "Watcher");
    std::string bytes;
    for (int i = 0; i < kLines; ++i) bytes += TzEncodeRecord(NUL_REQ, LongLine("Stuck", i));
    std::thread send([&] { stuck.WriteBytes(bytes); });
    // Once the watcher has the last line, so has every reader's connection.
    const Lines watched = watcher.ReadUntil(LongLine("Stuck", kLines - 1));
    send.join();
    ASSERT_EQ(CountPrefix(watched, "Stuck "), std::size_t(kLines));

    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0));
    std::vector<Lines> got(kReaders);
    std::vector<std::thread> reading;
    for (int i = 0; i < kReaders; ++i) reading.emplace_back([&, i] { got[i] = readers[i]->ReadUntil(""); });
    for (std::thread& t : reading) t.join();
    std::printf("%d readers had their last lines (%d of 16 KiB) %lld ms after the stop, beside a peer that never reads\n",
                kReaders, kLines,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - stopped)
                                           .count()));
    for (int i = 0; i < kReaders; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CountPrefix(got[i], "Stuck "), std::size_t(kLines));
        ASSERT_FALSE(got[i].empty());
        EXPECT_TRUE(got[i].back().starts_with("The server has shutdown [")) << got[i].back().substr(0, 40);
    }
}

// The operator's question whether to clear a group is asked on the window
// thread: while it is open the discussion serves on, and the group is
// cleared once the operator agrees.
TEST_F(ChatCost, TheDiscussionServesOnWhileTheClearingBoxIsOpen) {
    struct HeldAnswerer : TzMessageBoxHandler {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> texts;
        bool released = false;
        int Show(const std::string& text, const std::string&, unsigned) override {
            std::unique_lock lock(mutex);
            texts.push_back(text);
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
            return IDYES;
        }
        std::size_t Shown() {
            std::lock_guard lock(mutex);
            return texts.size();
        }
        void Release() {
            std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        }
    } answerer;
    TzMessageBoxHandler* previous = TzSetMessageBoxHandler(&answerer);
    std::atomic<bool> stop{false};
    std::atomic<bool> looping{false};
    std::thread window([&] {
        TzUiQueue queue;
        looping = true;
        while (!stop) queue.RunUntil([&] { return stop.load(); }, 50);
    });
    ASSERT_TRUE(TzEventually([&] { return looping.load(); }));
    Start();
    Client member;
    Join(member, "Ann");
    ASSERT_TRUE(server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_CLEAR_DISCUSSION, 0));
    ASSERT_TRUE(TzEventually([&] { return answerer.Shown() == 1; }));
    member.SetWait(10);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(member.Send(NUL_REQ, "Ann: while asked"));
    EXPECT_EQ(member.ReadUntil("Ann: while asked"), Lines{"Ann: while asked"});
    std::printf("an echo while the clearing box is open: %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - asked)
                                           .count()));
    answerer.Release();
    const Lines cleared = member.ReadUntil("Welcome to Team Group Discussion");
    ASSERT_FALSE(cleared.empty());
    EXPECT_TRUE(cleared[0].starts_with("Discussion messages cleared by Moderator [")) << cleared[0];
    EXPECT_EQ(answerer.texts, Lines{"SAS129 OK to Clear all prior Discussion messages for 'Team'?"});
    TzStopServer(server);
    stop = true;
    window.join();
    TzSetMessageBoxHandler(previous);
}

// ------------------------------------------------------------------ the node port

namespace {

class NodeCost : public TzNodeServerFixture {
protected:
    NodeCost() : TzNodeServerFixture("ncost", "ncost-id") {
        std::signal(SIGPIPE, SIG_IGN);  // the client writes to a connection the server closed
    }
    TzNodeTestApp& App() override { return m_app; }
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(SetUpNodeServer(TzUserTableRecord("ANN", "ann", "YNYNNNYY"), true)); }
    TzNodeTestApp m_app;
};

}  // namespace

// A logged-on session that begins a record of a code no request of the port
// uses is closed at its code: its body is never awaited nor kept. Its
// address is put under a penalty, though its user proved a logon from it;
// the same user from another address is served, and that address, whose
// session ends in order, stands as it proved.
TEST_F(NodeCost, ARecordOfACodeNoRequestUsesEndsTheSessionAtItsCode) {
    ASSERT_TRUE(Start());
    TzNodeTestClient odd, good;
    ASSERT_TRUE(odd.Connect(Port(), "127.0.7.1", 20));
    ASSERT_EQ(odd.Logon("ann", "ANN"), "Logon Accepted");
    const std::string record = TzEncodeRecord(0x3FF, std::string(tz::net::kMaxTextChars, 'x'),
                                              Lines(8, std::string(tz::net::kMaxTextChars, 'y')));
    const auto sent = TzStanding::Clock::now();
    odd.WriteBytes(record.substr(0, 65536));  // may fail: the server closes at the code
    EXPECT_TRUE(odd.Drain());
    EXPECT_EQ(TzProcessStanding().Of("ann", "127.0.7.1", sent), TzStanding::Rank::Penalised);
    ASSERT_TRUE(good.Connect(Port(), "127.0.7.2"));
    EXPECT_EQ(good.Logon("ann", "ANN"), "Logon Accepted");
    EXPECT_EQ(good.Ask(CLOSE_REQ, ""), "(closed)");
    EXPECT_EQ(TzProcessStanding().Of("ann", "127.0.7.2", TzStanding::Clock::now()), TzStanding::Rank::ProvedUser);
}

// A logon without a token, or with the placeholder the program's clients
// send when their user has none, proves nothing and is no failed logon:
// however many there were, the user's right logon from the address is let in.
TEST_F(NodeCost, LogonsWithoutATokenCountAsNoFailure) {
    ASSERT_TRUE(Start());
    const int logons = static_cast<int>(tz::net::TzLogonThrottle::kFreeFailures) + 3;
    for (int i = 0; i < logons; ++i) {
        TzNodeTestClient tokenless;
        ASSERT_TRUE(tokenless.Connect(Port(), "127.0.7.9", 20));
        EXPECT_NE(tokenless.Logon("ann", "ANN", i % 2 ? "" : "text2"), "Logon Accepted") << i;
    }
    TzNodeTestClient right;
    ASSERT_TRUE(right.Connect(Port(), "127.0.7.9", 20));
    EXPECT_EQ(right.Logon("ann", "ANN"), "Logon Accepted");
    EXPECT_EQ(TzProcessStanding().Of("ann", "127.0.7.9", TzStanding::Clock::now()), TzStanding::Rank::ProvedUser);
}

// While its address's penalty runs, a connection is refused at accept with
// one line however often it tries, whatever its address proved; the same
// user from another address of the block logs on.
TEST_F(NodeCost, APenalisedAddressIsRefusedAtAccept) {
    ASSERT_TRUE(Start());
    {
        TzNodeTestClient first;
        ASSERT_TRUE(first.Connect(Port(), "127.0.8.1", 20));
        ASSERT_EQ(first.Logon("ann", "ANN"), "Logon Accepted");
    }
    // A penalty that runs for the whole test.
    TzProcessStanding().NoteFault("127.0.8.1", TzStanding::Clock::now() + std::chrono::hours(1));
    for (int i = 0; i < 8; ++i) {
        TzNodeTestClient refused;
        EXPECT_FALSE(refused.Connect(Port(), "127.0.8.1", 20) && refused.Logon("ann", "ANN") == "Logon Accepted") << i;
    }
    TzNodeTestClient other;
    ASSERT_TRUE(other.Connect(Port(), "127.0.8.2", 20));
    EXPECT_EQ(other.Logon("ann", "ANN"), "Logon Accepted");
    const auto texts = m_app.Texts();
    const auto lines = std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
        return text.starts_with("SCS140 RSO Connection from 127.0.8.1:") && text.find("protocol faults") != std::string::npos;
    });
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, long(tz::net::TzLogLimiter::kPerSource));
}
