// The discussion server over real TLS connections: groups and their
// histories, the relay, the group-name rule and limits, the moderator
// commands, clearing and the shutdown.
#include "tz/net/TzChatServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <strings.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

#include "TzNetTestKit.h"
#include "TzTestHashChecks.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzStanding.h"
#include "tz/core/TzUser.h"
#include "tz/net/TzLogLimiter.h"
#include "tz/net/TzNetMsgCodec.h"
#include "tz/net/TzTls.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// The threads of this process.
std::size_t ProcessThreads() {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) n += entry.is_directory() ? 1 : 0;
    return n;
}

// Polls until done; a generous bound, never a timing claim.
bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ChatTestApp : public NetTestApp {
public:
    CTzNet* m_net = nullptr;
    CTzNet* GetNet() override { return m_net; }
    bool TestSystemState(uint32_t bits) override { return (bits & 0x2) != 0; }
};

// The main window: records the groups whose windows the server asks for.
class RecordingFrame : public CTzNullMFrame {
public:
    bool PostMessage(unsigned message, TzWParam, TzLParam lParam) override {
        if (message != CTzChatServer::kStartChatClientMsg) return true;
        auto* msg = reinterpret_cast<CTzNetMsg*>(lParam);
        std::lock_guard lock(m_mutex);
        m_groups.push_back(msg->m_strText);
        EXPECT_EQ(msg->m_nType, CTzChatServer::kStartChatClientType);
        EXPECT_EQ(msg->m_strPeer, "Adm");
        delete msg;
        return true;
    }
    Lines Groups() {
        std::lock_guard lock(m_mutex);
        return m_groups;
    }

private:
    std::mutex m_mutex;
    Lines m_groups;
};

using Client = TzChatTestClient;

bool HasPrefix(const Lines& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

class ChatServer : public ::testing::Test {
protected:
    ChatServer() {
        app.m_baseDir = "C:\\ChatKB\\";
        app.m_mgr = &mgr;
        app.m_net = &net;
        app.SetMainFrame(&frame);
        port = TzFreePort();
        app.WriteProfileInt("Options", "NetOpt", static_cast<int>(NETOPT_CHAT_SERVER));
        app.WriteProfileInt("Network", "NetChatPort", port);
        net.GetNetOpt(true);
    }
    ~ChatServer() override {
        Stop();
        mgr.StopThreads();
        app.SetMainFrame(nullptr);
        fs::remove_all(fs::path(std::getenv("HOME")) / "ChatKB");
    }
    // A server, made here and started on its own thread after prepare ran.
    // It listens on `port` once this returns: on other ports, when another
    // program took that one meanwhile.
    CTzChatServer* Start(const std::function<void(CTzChatServer&)>& prepare = {}) {
        server = TzStartChatServer(app, port, prepare);
        EXPECT_NE(server, nullptr);
        return server;
    }
    void Stop() { TzStopServer(server); }
    // The server's connections now.
    std::size_t Connections() {
        server->TzLock();
        const std::size_t n = server->m_SocketList.size();
        server->TzUnLock();
        return n;
    }

    TzServerTestScope scope{"net-chat"};
    TzHeadlessMsgWindows& windows = scope.windows;
    ChatTestApp app;
    CTzTaskMgr mgr;
    CTzNetManager net;
    RecordingFrame frame;
    int port = 0;
    CTzChatServer* server = nullptr;
};

TEST(ChatGroupName, LettersDigitsUnderscoreAndDashUpTo32) {
    const struct {
        std::string name;
        bool ok;
    } cases[] = {
        {"Team", true},  {"a_b-9", true},  {std::string(32, 'x'), true}, {std::string(33, 'x'), false},
        {"", false},     {"..", false},    {"a/b", false},               {"a\\b", false},
        {"a b", false},  {"T\xe9", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TzIsChatGroupName(c.name), c.ok) << c.name;
}

TEST_F(ChatServer, GroupsRelayEachLineOnceClearAndShutDown) {
    app.WriteProfileString("Network", "ChatModerator", "Ann");
    Start([](CTzChatServer& s) {
        s.m_TokenCheck = [](const std::string& user, const std::string& token, const TzCheckTurn&) {
            return user == "Ann" && token == "goodtok1" ? TzTokenMatch::Hash : TzTokenMatch::None;
        };
    });
    Client ann, bob, cy;
    ASSERT_TRUE(ann.Connect(port));
    ASSERT_TRUE(ann.Logon("Ann", "Team", "goodtok1"));
    const Lines annFirst = ann.ReadUntil(Client::Join("Ann"));
    EXPECT_EQ(annFirst, (Lines{"Welcome to Team Group Discussion", Client::Join("Ann")}));

    // Another letter case is the same group; the history ends with the joining line.
    ASSERT_TRUE(bob.Connect(port));
    ASSERT_TRUE(bob.Logon("Bob", "TEAM"));
    EXPECT_EQ(bob.ReadUntil(Client::Join("Bob")),
              (Lines{"Welcome to Team Group Discussion", Client::Join("Ann"), Client::Join("Bob")}));
    EXPECT_EQ(bob.m_records, 1);
    EXPECT_EQ(ann.ReadUntil(Client::Join("Bob")), Lines{Client::Join("Bob")});

    ASSERT_TRUE(cy.Connect(port));
    ASSERT_TRUE(cy.Logon("Cy", "Other"));
    EXPECT_EQ(cy.ReadUntil(Client::Join("Cy")), (Lines{"Welcome to Other Group Discussion", Client::Join("Cy")}));

    ASSERT_TRUE(bob.Send(NUL_REQ, "Bob: hi"));
    EXPECT_EQ(bob.ReadUntil("Bob: hi"), Lines{"Bob: hi"});
    ASSERT_TRUE(cy.Send(NUL_REQ, "Cy: hello"));
    ASSERT_TRUE(ann.Send(NUL_REQ, "Ann: end"));
    EXPECT_EQ(ann.ReadUntil("Ann: end"), (Lines{"Bob: hi", "Ann: end"}));
    EXPECT_EQ(bob.ReadUntil("Ann: end"), Lines{"Ann: end"});
    ASSERT_TRUE(cy.Send(NUL_REQ, "Cy: end"));
    EXPECT_EQ(cy.ReadUntil("Cy: end"), (Lines{"Cy: hello", "Cy: end"}));

    // The moderator (her token proved) clears the group: the notice, then the welcome lines.
    ASSERT_TRUE(ann.Send(CMD_REQ, "clear discussion", {"text1", "text2", "Ann", "text4"}));
    for (Client* c : {&ann, &bob}) {
        const Lines lines = c->ReadUntil("Welcome to Team Group Discussion");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(lines[0].starts_with("Discussion messages cleared by Moderator ["));
    }
    Client late;
    ASSERT_TRUE(late.Connect(port));
    ASSERT_TRUE(late.Logon("Dee", "team"));
    const Lines lateLines = late.ReadUntil(Client::Join("Dee"));
    ASSERT_EQ(lateLines.size(), 3u);
    EXPECT_TRUE(lateLines[0].starts_with("Discussion messages cleared by Moderator ["));

    Stop();
    for (Client* c : {&ann, &bob, &cy, &late}) {
        const Lines last = c->ReadUntil("");
        ASSERT_FALSE(last.empty());
        EXPECT_TRUE(last.back().starts_with("The server has shutdown [")) << last.back();
        EXPECT_EQ(c->m_lastType, CLOSE_REQ);
    }
    EXPECT_EQ(frame.Groups(), Lines{"Team"});  // the group the moderator proved herself in
}

// A thousand logons under new names from one address, pipelined on one
// connection: every one joins the discussion, but the user list records only
// the first few of them, as whole lines (the refusal to record more is
// logged once), one window sums them up, and the process keeps about the
// threads it had. A new name from another address is then recorded after
// them.
TEST_F(ChatServer, AFloodOfNewNamesFromOneAddressIsRecordedOnlyInPartAndStartsNoThreads) {
    constexpr int kNames = 1000, kBatch = 100;
    constexpr std::size_t kSlack = 4;  // the summary window, a thread that is just ending
    const fs::path list = fs::path(std::getenv("HOME")) / "ChatKB" / "NUList.dbf";
    Start();
    Client flood;
    ASSERT_TRUE(flood.Connect(port));
    const std::size_t idle = ProcessThreads();
    auto name = [](int i) { return "guest" + std::to_string(i); };
    for (int first = 0; first < kNames; first += kBatch) {
        for (int i = first; i < first + kBatch; ++i) ASSERT_TRUE(flood.Logon(name(i), "Team"));
        const std::string last = Client::Join(name(first + kBatch - 1));
        const Lines lines = flood.ReadUntil(last);
        ASSERT_NE(std::find(lines.begin(), lines.end(), last), lines.end()) << first;
    }
    EXPECT_TRUE(Eventually([&] { return ProcessThreads() <= idle + kSlack; }))
        << ProcessThreads() << " threads, " << idle << " before";

    // Each line of the list from its kind on; a line not ended, or of
    // another kind, whole in brackets.
    auto records = [](const std::string& bytes) {
        Lines fields;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t end = bytes.find("\r\n", at);
            const std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end + 2 - at);
            const std::size_t kind = line.find("<>GDFUser<>");
            fields.push_back(kind == std::string::npos || end == std::string::npos ? "(" + line + ")"
                                                                                 : line.substr(kind));
            at = end == std::string::npos ? bytes.size() : end + 2;
        }
        return fields;
    };
    Lines recorded;
    for (unsigned i = 0; i < CTzNetSrv::kMaxNewUsersPerAddress; ++i)
        recorded.push_back("<>GDFUser<>" + name(int(i)) + "<>127.0.0.1<>\r\n");
    const std::string before = ReadFile(list);
    const Lines listed = records(before);
    ASSERT_EQ(listed.size(), recorded.size());
    EXPECT_EQ(listed, recorded);
    std::size_t refusals = 0;
    for (const std::string& line : app.Texts())
        refusals += line.starts_with("SCS128 GDF Client '") && line.find("not recorded") != std::string::npos;
    EXPECT_EQ(refusals, 1u);
    EXPECT_TRUE(app.Logged("SCS128 GDF Client '" + name(int(CTzNetSrv::kMaxNewUsersPerAddress)) +
                           "' at '127.0.0.1' not recorded in the user list: 16 new users from the address are "
                           "recorded, no more are."));

    Client zed;
    ASSERT_TRUE(zed.Connect(port, "127.0.0.1", "127.0.0.2"));
    ASSERT_TRUE(zed.Logon("Zed", "Team"));
    const Lines lines = zed.ReadUntil(Client::Join("Zed"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), Client::Join("Zed"));
    ASSERT_TRUE(Eventually([&] { return ReadFile(list) != before; }));
    const std::string after = ReadFile(list);
    ASSERT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(records(after.substr(before.size())), Lines{"<>GDFUser<>Zed<>127.0.0.2<>\r\n"});

    EXPECT_TRUE(windows.WaitFor(
        [](const std::vector<TzHeadlessMsgWindows::Shown>& shown) {
            return std::any_of(shown.begin(), shown.end(), [](const auto& w) {
                return w.caption == "Logon Request" &&
                       w.text.starts_with("Organization \t: Org\r\nUser Name \t: Zed\r\n");
            });
        },
        60000));
    std::size_t summaryWindows = 0;
    for (const auto& w : windows.Windows()) summaryWindows += w.caption == "Logon Request";
    EXPECT_EQ(summaryWindows, 1u);
}

TEST_F(ChatServer, LogonsWithRefusedNamesAreClosed) {
    Start([](CTzChatServer& s) {
        for (int i = 1; i < 64; ++i) s.AddGroup("G" + std::to_string(i));
    });
    const struct {
        std::string user, group;
        bool accepted;
    } cases[] = {
        {"Bad Risk", "Team", false},         {"Ann", "a\\b", false}, {"Ann", "..", false},
        {"Ann", std::string(33, 'g'), false}, {"Ann", "Team", true},  {"Ann", "G5", true},
    };
    for (const auto& c : cases) {
        Client client;
        ASSERT_TRUE(client.Connect(port));
        ASSERT_TRUE(client.Logon(c.user, c.group));
        CTzNetMsg reply;
        ASSERT_TRUE(client.Receive(reply)) << c.group;
        EXPECT_EQ((reply.m_nType & 1) == 0, c.accepted) << c.user << "/" << c.group;
        if (!c.accepted) {
            EXPECT_EQ(reply.m_List1.size(), 1u);
        }
    }
    Stop();
    // The server's own groups; "Team", opened without proof, asks for none.
    const Lines asked = frame.Groups();
    EXPECT_EQ(asked.size(), 63u);
    EXPECT_EQ(asked.back(), "G63");
}

// A discussion client that can end its stream and still read.
class HalfClosingClient : public Client {
public:
    void EndSending() { ::shutdown(m_fd, SHUT_WR); }
};

// A client sends many lines and its leaving line in one write and leaves at
// once: by ending its stream (it reads on until the server closes), or by
// dropping its connection with lines unread (the server finds it reset).
// Every line reaches the group, in order, and its connection is closed.
TEST_F(ChatServer, ABurstOfLinesAndALeaveReachTheGroupAndEndTheConnection) {
    constexpr int kLines = 300;
    std::signal(SIGPIPE, SIG_IGN);  // a read of the client that ended its stream may write to it
    Start();
    Client ann;
    ASSERT_TRUE(ann.Connect(port));
    ASSERT_TRUE(ann.Logon("Ann", "Team"));
    ann.ReadUntil(Client::Join("Ann"));
    for (const bool drop : {false, true}) {
        const std::string name = drop ? "Dropper" : "Ender";
        HalfClosingClient bob;
        ASSERT_TRUE(bob.Connect(port));
        ASSERT_TRUE(bob.Logon(name, "Team"));
        bob.ReadUntil(Client::Join(name));
        EXPECT_EQ(ann.ReadUntil(Client::Join(name)).back(), Client::Join(name));
        Lines sent;
        std::string burst;
        for (int i = 0; i < kLines; ++i) sent.push_back(name + ": line " + std::to_string(i));
        sent.push_back(name + ": has just left the discussion");
        for (const std::string& line : sent) burst += TzEncodeRecord(NUL_REQ, line);
        ASSERT_TRUE(bob.WriteBytes(burst));
        if (drop) {
            bob.Drop();
        } else {
            bob.EndSending();
            EXPECT_TRUE(bob.Drain()) << "the server did not end the connection";
        }
        Lines got = ann.ReadUntil(sent.back());
        // The closing line of a connection found reset may come with them.
        std::erase_if(got, [&](const std::string& line) { return line.starts_with("IAS136 " + name); });
        EXPECT_EQ(got, sent) << name;
        EXPECT_TRUE(TzEventually([&] { return Connections() == 1; }, std::chrono::seconds(20))) << name;
    }
}

// Records sent before a logon cost the log a bounded number of lines, not
// one each: none of them at the default level, and their other lines
// within the limits of what one address may cause.
TEST_F(ChatServer, ACrowdOfRecordsBeforeTheLogonWritesABoundedNumberOfLogLines) {
    std::signal(SIGPIPE, SIG_IGN);
    Start();
    std::string burst;
    while (burst.size() < 64 * 1024) burst += TzEncodeRecord(CMD_REQ, "");
    for (int c = 0; c < 8; ++c) {
        // Each from a block of its own: the first record puts a penalty on
        // the address, and on a block once several of its addresses have one.
        Client client;
        ASSERT_TRUE(client.Connect(port, "127.0.0.1", "127.0." + std::to_string(20 + c) + ".1"));
        client.WriteBytes(burst);  // the server may close it on the way
        client.Drop();
    }
    EXPECT_TRUE(TzEventually([&] { return Connections() == 0; }, std::chrono::seconds(20)));
    Stop();
    std::size_t atDefault = 0, commands = 0;
    for (const auto& line : app.Lines()) {
        if (line.text.starts_with("SAS130")) ++commands;
        if (line.text.starts_with("SAS130") && line.level <= 3) ++atDefault;
    }
    EXPECT_EQ(atDefault, 0u);
    // The first few and the one line that counts the rest.
    EXPECT_LE(commands, tz::net::TzLogLimiter::kPerSource + 1);
}

// Each send to a member that has gone fails; the failure is logged once per
// connection, with a short excerpt of the record, however long its line.
TEST_F(ChatServer, AFailedSendIsLoggedOncePerConnectionWithAShortExcerpt) {
    std::signal(SIGPIPE, SIG_IGN);
    Start();
    Client ann;
    ASSERT_TRUE(ann.Connect(port));
    ASSERT_TRUE(ann.Logon("Ann", "Team"));
    ann.ReadUntil(Client::Join("Ann"));
    for (int round = 0; round < 3; ++round) {
        const std::string name = "Gone" + std::to_string(round);
        Client bob;
        ASSERT_TRUE(bob.Connect(port));
        ASSERT_TRUE(bob.Logon(name, "Team"));
        bob.ReadUntil(Client::Join(name));
        ann.ReadUntil(Client::Join(name));
        std::string burst;
        for (int i = 0; i < 100; ++i) {
            std::string line = name + ": " + std::to_string(i) + " ";
            line.resize(CTzChatServer::kMaxLineBytes, 'x');
            burst += TzEncodeRecord(NUL_REQ, line);
        }
        ASSERT_TRUE(bob.WriteBytes(burst));
        bob.Drop();
        EXPECT_TRUE(TzEventually([&] { return Connections() == 1; }, std::chrono::seconds(20))) << name;
    }
    std::size_t failed = 0;
    for (const auto& line : app.Lines()) {
        if (line.text.starts_with("IAX120")) ++failed;
        if (line.level == 2) EXPECT_LE(line.text.size(), 300u) << line.text.substr(0, 80);
    }
    EXPECT_LE(failed, 3u);
}

// A member that never reads, in a group at its bounds: each new line drops
// the group's oldest, which that member never had. It has no room for
// them, so they are not sent to it, nor does it make every line an update
// of all members: one line asks for one update.
TEST_F(ChatServer, AMemberWithoutRoomDoesNotMakeEveryLineAnUpdate) {
    std::signal(SIGPIPE, SIG_IGN);
    constexpr int kFill = 600, kLines = 200;
    const tz::net::TzSockLimits saved = tz::net::TzSocketLimits();
    tz::net::TzSocketLimits().maxOutput = std::size_t(64) << 10;
    Start();
    Client quiet, ann;
    Client::Options options;
    options.waitSeconds = 20;
    options.receiveBuffer = 4096;
    ASSERT_TRUE(quiet.TzTlsTestClient::Connect(port, options));
    ASSERT_TRUE(quiet.Logon("Quiet", "Team"));
    ASSERT_TRUE(ann.Connect(port));
    ASSERT_TRUE(ann.Logon("Ann", "Team"));
    ann.ReadUntil(Client::Join("Ann"));
    const std::string body(CTzChatServer::kMaxLineBytes - 64, 'a');
    auto say = [&](int i) {
        const std::string line = "Ann " + std::to_string(i) + " " + body;
        return ann.Send(NUL_REQ, line) && !ann.ReadUntil(line).empty();
    };
    auto updates = [&] {
        const Lines texts = app.Texts();
        return std::count_if(texts.begin(), texts.end(),
                             [](const std::string& line) { return line.starts_with("SAS139 "); });
    };
    // The group reaches its bounds, and what waits for Quiet its room.
    for (int i = 0; i < kFill; ++i) ASSERT_TRUE(say(i)) << i;
    const auto before = updates();
    for (int i = kFill; i < kFill + kLines; ++i) ASSERT_TRUE(say(i)) << i;
    EXPECT_LE(updates() - before, kLines + kLines / 2);  // each line would make two
    Stop();
    tz::net::TzSocketLimits() = saved;
}

// A client that sends its logon, its lines and its leaving line in one
// write and ends its stream, without waiting for the logon's answer: once
// the logon is accepted every line reaches the group, in order, and the
// connection is closed.
TEST_F(ChatServer, ALogonSentWithItsLinesHandsThemOnOnceAccepted) {
    constexpr int kLines = 300;
    std::signal(SIGPIPE, SIG_IGN);
    Start();
    Client ann;
    ASSERT_TRUE(ann.Connect(port));
    ASSERT_TRUE(ann.Logon("Ann", "Team"));
    ann.ReadUntil(Client::Join("Ann"));
    HalfClosingClient bob;
    ASSERT_TRUE(bob.Connect(port));
    Lines sent{Client::Join("Bob")};
    for (int i = 0; i < kLines; ++i) sent.push_back("Bob: line " + std::to_string(i));
    sent.push_back("Bob: has just left the discussion");
    std::string burst = TzEncodeRecord(LOGON_REQ, Client::Join("Bob"),
                                       {"Org", "", "Bob", "Team", "", "Conversation", "ws1"});
    for (std::size_t i = 1; i < sent.size(); ++i) burst += TzEncodeRecord(NUL_REQ, sent[i]);
    ASSERT_TRUE(bob.WriteBytes(burst));
    bob.EndSending();
    EXPECT_TRUE(bob.Drain()) << "the server did not end the connection";
    EXPECT_EQ(ann.ReadUntil(sent.back()), sent);
    EXPECT_TRUE(TzEventually([&] { return Connections() == 1; }, std::chrono::seconds(20)));
}

// One-off group names, each logged on once and left at once, from a few
// addresses: with all groups open, the group without a member that is idle
// longest gives up its place and its lines, and one address keeps at most a
// few of the groups it opened. A new group is refused, with the reason, only
// when the address's own groups all have members, or all groups have.
TEST_F(ChatServer, GroupsWithoutMembersMakeRoomAndOneAddressOpensOnlyAFew) {
    constexpr int kAddresses = 20;
    constexpr int kOneOff = int(CTzChatServer::kMaxGroupsPerAddress) * kAddresses;  // more than the groups
    static_assert(kOneOff > int(CTzChatServer::kMaxGroups));
    Start();
    auto from = [](int block, int n) { return "127.0." + std::to_string(block) + "." + std::to_string(n + 1); };
    // The first reply to a logon: its lines, or the refusal's reason.
    auto logOn = [&](Client& client, const std::string& address, const std::string& user,
                     const std::string& group) -> std::pair<bool, Lines> {
        Client::Options options;
        options.from = address;
        options.noDelay = true;  // the logon does not wait for the handshake's acknowledgement
        if (!client.TzTlsTestClient::Connect(port, options) || !client.Logon(user, group)) return {false, {"(unsent)"}};
        CTzNetMsg reply;
        if (!client.Receive(reply)) return {false, {"(closed)"}};
        return {(reply.m_nType & NETMSG_CODE_MASK) != CLOSE_REQ, reply.m_List1};
    };
    for (int i = 0; i < kOneOff; ++i) {
        Client once;
        const auto [accepted, lines] = logOn(once, from(7, i % kAddresses), "Guest", "Once" + std::to_string(i));
        ASSERT_TRUE(accepted) << i << ": " << (lines.empty() ? "" : lines.front());
    }
    // The first name again: a new group, without the old one's lines.
    {
        Client again;
        ASSERT_TRUE(again.Connect(port, "127.0.0.1", from(9, 0)));
        ASSERT_TRUE(again.Logon("Again", "Once0"));
        EXPECT_EQ(again.ReadUntil(Client::Join("Again")),
                  (Lines{"Welcome to Once0 Group Discussion", Client::Join("Again")}));
    }

    // An address whose groups all have members opens no more; it may join one.
    const std::size_t perAddress = CTzChatServer::kMaxGroupsPerAddress;
    std::vector<std::unique_ptr<Client>> members;
    auto stay = [&](const std::string& address, const std::string& group) {
        members.push_back(std::make_unique<Client>());
        return logOn(*members.back(), address, "Member", group).first;
    };
    for (std::size_t g = 0; g < perAddress; ++g) ASSERT_TRUE(stay(from(8, 0), "Own" + std::to_string(g)));
    ASSERT_TRUE(stay(from(8, 0), "Own0"));
    Client fifth;
    const auto [opened, reason] = logOn(fifth, from(8, 0), "Member", "OwnMore");
    EXPECT_FALSE(opened);
    const std::string expected = "SAS128 No more Discussion Groups can be opened from " + from(8, 0) + ": the " +
                                 std::to_string(perAddress) + " groups it opened have members, and one address " +
                                 "opens at most " + std::to_string(perAddress) + ".";
    EXPECT_EQ(reason, Lines{expected});
    EXPECT_TRUE(app.Logged(expected));

    // Every group has a member: a new one is refused, from any address. (The
    // members come from blocks of their own: the members that proved no
    // logon hold a part of the cap per block.)
    for (std::size_t g = 0; g < CTzChatServer::kMaxGroups - perAddress; ++g)
        ASSERT_TRUE(stay(from(20 + int(g / perAddress), 0), "Full" + std::to_string(g)));
    Client late;
    const auto [lateOpened, lateReason] = logOn(late, from(9, 1), "Late", "OneMore");
    EXPECT_FALSE(lateOpened);
    EXPECT_EQ(lateReason, Lines{"SAS128 No more Discussion Groups can be opened."});
    // When a member leaves, its group makes room.
    members.back()->Drop();
    EXPECT_TRUE(TzEventually([&] {
        Client attempt;
        return logOn(attempt, from(9, 2), "Later", "OneMore").first;
    }, std::chrono::seconds(20)));
}

// A token check that proves "Ann" with "goodtok1" only.
void ProveAnn(CTzChatServer& s) {
    s.m_TokenCheck = [](const std::string& user, const std::string& token, const TzCheckTurn&) {
        return strcasecmp(user.c_str(), "Ann") == 0 && token == "goodtok1" ? TzTokenMatch::Hash : TzTokenMatch::None;
    };
}

// The first reply to a logon (its lines, or the refusal's reason) from the
// address.
std::pair<bool, Lines> FirstReply(Client& client, int port, const std::string& address, const std::string& user,
                                  const std::string& group, const std::string& token = "") {
    Client::Options options;
    options.from = address;
    options.waitSeconds = 30;
    if (!client.TzTlsTestClient::Connect(port, options) || !client.Logon(user, group, token))
        return {false, {"(unsent)"}};
    CTzNetMsg reply;
    if (!client.Receive(reply)) return {false, {"(closed)"}};
    return {(reply.m_nType & NETMSG_CODE_MASK) != CLOSE_REQ, reply.m_List1};
}

std::string Address(int block, int n) { return "127.0." + std::to_string(block) + "." + std::to_string(n + 1); }

// One-off groups from many addresses make room for each other, not at the
// cost of a group a proved user left with its lines; each group given up is
// logged once where an operator sees it, and only the proved group asked
// for a discussion window.
TEST_F(ChatServer, OneOffGroupsGiveWayToEachOtherAndKeepAProvedGroupsLines) {
    Start(ProveAnn);
    {
        Client ann;
        ASSERT_TRUE(FirstReply(ann, port, Address(3, 0), "Ann", "Kept", "goodtok1").first);
        for (const char* line : {"Ann: one", "Ann: two"}) ASSERT_TRUE(ann.Send(NUL_REQ, line));
        ann.ReadUntil("Ann: two");
    }
    constexpr int kAddresses = 20;  // 80 one-off groups: 17 more than the places left
    const int perAddress = int(CTzChatServer::kMaxGroupsPerAddress);
    for (int a = 0; a < kAddresses; ++a)
        for (int i = 0; i < perAddress; ++i) {
            Client once;
            const std::string group = "Off" + std::to_string(a * perAddress + i);
            ASSERT_TRUE(FirstReply(once, port, Address(7, a), "Guest", group).first);
        }
    Client back;
    const auto [accepted, lines] = FirstReply(back, port, Address(3, 0), "Ann", "Kept", "goodtok1");
    ASSERT_TRUE(accepted);
    for (const char* line : {"Ann: one", "Ann: two"}) EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1);

    Lines givenUp;
    for (const auto& line : app.Lines())
        if (line.text.starts_with("SAS143 ")) {
            EXPECT_EQ(line.level, 3) << line.text;
            givenUp.push_back(line.text);
        }
    EXPECT_EQ(givenUp.size(), 80u - (CTzChatServer::kMaxGroups - 1));
    for (const std::string& text : givenUp) EXPECT_TRUE(text.starts_with("SAS143 Discussion Group 'Off")) << text;
    EXPECT_EQ(frame.Groups(), Lines{"Kept"});
}

// With every place held by an idle proved group, a logon without proof
// opens no group, and a proved one takes the place of the proved group idle
// longest.
TEST_F(ChatServer, AnIdleProvedGroupMakesRoomOnlyForAProvedLogon) {
    Start(ProveAnn);
    const int perAddress = int(CTzChatServer::kMaxGroupsPerAddress);
    for (int g = 0; g < int(CTzChatServer::kMaxGroups); ++g) {
        Client ann;
        const std::string group = "P" + std::to_string(g);
        ASSERT_TRUE(FirstReply(ann, port, Address(4, g / perAddress), "Ann", group, "goodtok1").first);
        // She leaves once her check is decided: one that leaves before it
        // proves nothing.
        ann.ReadUntil(Client::Join("Ann"));
    }
    for (const char* token : {"", "badtok99"}) {
        Client guest;
        const auto [opened, reason] = FirstReply(guest, port, Address(9, 0), "Guest", "Crowd", token);
        EXPECT_FALSE(opened) << token;
        EXPECT_EQ(reason, Lines{"SAS128 No more Discussion Groups can be opened."}) << token;
    }
    Client ann;
    const auto [opened, lines] = FirstReply(ann, port, Address(9, 1), "Ann", "Fresh", "goodtok1");
    ASSERT_TRUE(opened) << (lines.empty() ? "" : lines.front());
    EXPECT_EQ(lines.front(), "Welcome to Fresh Group Discussion");
    std::size_t givenUp = 0;
    for (const std::string& text : app.Texts())
        if (text.starts_with("SAS143 ")) {
            ++givenUp;
            EXPECT_TRUE(text.starts_with("SAS143 Discussion Group 'P")) << text;
        }
    EXPECT_EQ(givenUp, 1u);
}

TEST_F(ChatServer, ASilentConnectionEndsAtTheLogonTimeAndRepeatedBadTokensAreRefused) {
    auto& limits = tz::net::TzSocketLimits();
    const auto saved = limits.logon;
    // Many times what a logon without a token takes on a busy machine.
    limits.logon = std::chrono::seconds(6);
    Start([](CTzChatServer& s) {
        s.m_TokenCheck = [](const std::string&, const std::string& token, const TzCheckTurn&) {
            return token == "goodtok1" ? TzTokenMatch::Hash : TzTokenMatch::None;
        };
    });
    server->Throttle().SetTestTime(tz::net::TzLogonThrottle::Clock::now());  // a refusal holds
    Client silent, ann;
    const auto connected = TzStanding::Clock::now();
    ASSERT_TRUE(silent.Connect(port, "127.0.0.1", "127.0.9.1"));
    ASSERT_TRUE(ann.Connect(port));
    ASSERT_TRUE(ann.Logon("Ann", "Room"));
    ann.ReadUntil(Client::Join("Ann"));
    CTzNetMsg none;
    EXPECT_FALSE(silent.Receive(none));  // cut off at the logon time
    // The silent one's address is under a penalty from then on; the member's is not.
    EXPECT_EQ(TzProcessStanding().Of("127.0.9.1", connected), TzStanding::Rank::Penalised);
    EXPECT_EQ(TzProcessStanding().Of("127.0.0.1", connected), TzStanding::Rank::Unknown);
    for (int i = 0; i < 2000 && Connections() != 1; ++i) {
        server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_TICK, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Connections(), 1u);
    ASSERT_TRUE(ann.Send(NUL_REQ, "still here"));  // past its logon time, logged on
    EXPECT_TRUE(HasPrefix(ann.ReadUntil("still here"), "still here"));

    // Repeated tokens that do not verify refuse the name's next logons.
    for (int i = 0; i < 6; ++i) {
        Client bad;
        ASSERT_TRUE(bad.Connect(port));
        ASSERT_TRUE(bad.Logon("Mod", "Room", "badtok99"));
        bad.ReadUntil(Client::Join("Mod"));
    }
    Client refused;
    ASSERT_TRUE(refused.Connect(port));
    ASSERT_TRUE(refused.Logon("Mod", "Room", "goodtok1"));
    CTzNetMsg reply;
    ASSERT_TRUE(refused.Receive(reply));
    EXPECT_EQ(reply.m_nType & NETMSG_CODE_MASK, CLOSE_REQ);
    Stop();
    limits.logon = saved;
}

// A peer that leaves while its logon's token is being checked has left the
// discussion: its check is cancelled, not run for nobody, and the
// connection ends with the line it sent. A user proved at the address
// before keeps her check and her line.
TEST_F(ChatServer, APeerThatLeavesWhileItsTokenIsCheckedHasItsCheckCancelledUnlessItsUserIsKnown) {
    std::signal(SIGPIPE, SIG_IGN);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    Start([cancelled](CTzChatServer& s) {
        s.m_TokenCheck = [cancelled](const std::string&, const std::string& token, const TzCheckTurn& turn) {
            if (token == "goodtok1") {
                // The known user's check outlasts her stream; a match proves
                // the user at the address, as the table's check does.
                if (turn.known) std::this_thread::sleep_for(std::chrono::milliseconds(500));
                TzProcessStanding().NoteProved(turn.user, turn.source, TzStanding::Clock::now());
                return TzTokenMatch::Hash;
            }
            const auto asked = [&turn] { return turn.cancel && turn.cancel->Cancelled(); };
            for (int i = 0; i < 3000 && !asked(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            *cancelled = asked();
            return TzTokenMatch::None;
        };
    });
    Client ann, bob;
    ASSERT_TRUE(ann.Connect(port, "127.0.0.1", "127.0.31.1"));
    ASSERT_TRUE(ann.Logon("Ann", "Room", "goodtok1"));
    ann.ReadUntil(Client::Join("Ann"));
    ann.Drop();
    ASSERT_TRUE(bob.Connect(port, "127.0.0.1", "127.0.32.1"));
    ASSERT_TRUE(bob.Logon("Bob", "Room"));
    bob.ReadUntil(Client::Join("Bob"));

    Client eve;
    ASSERT_TRUE(eve.Connect(port, "127.0.0.1", "127.0.33.1"));
    ASSERT_TRUE(eve.Logon("Eve", "Room", "slowtok1"));
    ASSERT_TRUE(eve.Send(NUL_REQ, "Eve: a line for nobody"));
    eve.Drop();
    EXPECT_TRUE(TzEventually([&] { return cancelled->load(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(TzEventually([&] { return Connections() == 1; }, std::chrono::seconds(20)));

    HalfClosingClient again;
    ASSERT_TRUE(again.Connect(port, "127.0.0.1", "127.0.31.1"));
    ASSERT_TRUE(again.Logon("Ann", "Room", "goodtok1"));
    ASSERT_TRUE(again.Send(NUL_REQ, "Ann: a line kept"));
    again.EndSending();
    const Lines got = bob.ReadUntil("Ann: a line kept");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "Ann: a line kept");
    EXPECT_EQ(std::count(got.begin(), got.end(), "Eve: a line for nobody"), 0);
}

TEST_F(ChatServer, AGroupKeepsItsLast5000LinesForALateJoiner) {
    CTzChatServer s;
    ASSERT_NE(s.AddGroup("Big"), nullptr);
    ASSERT_EQ(s.AddWelcomeMsg("Big"), 1);
    for (int i = 1; i <= 5002; ++i) s.BroadcastMsg("line " + std::to_string(i), nullptr);
    CTzChatServer::CTzClientSocket late(&s);
    late.m_strGroup = "BIG";
    CTzNetMsg msg;
    ASSERT_NE(s.AssembleMsg(&late, &msg), nullptr);
    ASSERT_EQ(msg.m_List1.size(), CTzChatServer::kMaxGroupLines);
    EXPECT_EQ(msg.m_List1.front(), "line 3");
    EXPECT_EQ(msg.m_List1.back(), "line 5002");
    EXPECT_EQ(msg.m_strText, "GDF_Dsply");
    EXPECT_EQ(s.AssembleMsg(&late, &msg), nullptr);  // nothing new
}

// Who may clear: the configured moderator only, logged on under that name
// with a verified token. A peer of this computer proves nothing by its
// address (this program's own windows are known otherwise: the client's
// tests).
TEST_F(ChatServer, ModeratorCommandsNeedTheNameAndAVerifiedToken) {
    const struct {
        const char* moderator;
        const char* user;
        const char* token;
        bool cleared;
    } cases[] = {
        {"", "Mod", "goodtok1", false},      // none configured
        {"Mod", "Other", "goodtok1", false}, // another name
        {"Mod", "Mod", "", false},           // the name alone, from this computer
        {"Mod", "Mod", "badtoken", false},   // a token that does not verify
        {"Mod", "MOD", "goodtok1", true},    // a verified token
    };
    for (const auto& c : cases) {
        app.WriteProfileString("Network", "ChatModerator", c.moderator);
        port = TzFreePort();
        app.WriteProfileInt("Network", "NetChatPort", port);
        Start([](CTzChatServer& s) {
            s.m_TokenCheck = [](const std::string& user, const std::string& token, const TzCheckTurn&) {
                const bool proved = strcasecmp(user.c_str(), "Mod") == 0 && token == "goodtok1";
                return proved ? TzTokenMatch::Hash : TzTokenMatch::None;
            };
        });
        Client client;
        ASSERT_TRUE(client.Connect(port, "127.0.0.1"));
        ASSERT_TRUE(client.Logon(c.user, "Room", c.token));
        client.ReadUntil(Client::Join(c.user));
        ASSERT_TRUE(client.Send(CMD_REQ, "Clear Discussion", {"text1", "text2", "Mod", "text4"}));
        ASSERT_TRUE(client.Send(NUL_REQ, "probe"));
        const Lines lines = client.ReadUntil("probe");
        EXPECT_EQ(HasPrefix(lines, "Discussion messages cleared by Moderator"), c.cleared)
            << c.moderator << "/" << c.user << "/" << c.token;
        Stop();
    }
}

// The token of a logon is checked against the system user table.
TEST_F(ChatServer, TheDefaultTokenCheckReadsTheSystemUserTable) {
    const TzRealHashChecks real;  // the program's own hash, end to end
    std::string hash;
    ASSERT_TRUE(CTzUser::EncodeToken("MODID", "goodtok1", hash));
    const fs::path kb = fs::path(std::getenv("HOME")) / "ChatKB";
    fs::create_directories(kb);
    {
        std::ofstream out(kb / "TzBUsr.utf", std::ios::binary);
        out << "0<>0<>001<>d<>t<>User<>MODID<>Mod<>" << hash << "<>YYY<>\r\n"
            << "1<>0<>002<>d<>t<>User<>OLDID<>Old<>" << hash << "<>YYY<>\r\n";  // not active
    }
    CTzChatServer s;
    const struct {
        const char* user;
        const char* token;
        bool verified;
    } cases[] = {
        {"Mod", "goodtok1", true}, {"MOD", "goodtok1", true}, {"Mod", "badtok99", false},
        {"Mod", "text2", false},   {"Old", "goodtok1", false}, {"Ann", "goodtok1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TzTokenMatched(s.m_TokenCheck(c.user, c.token, {})), c.verified) << c.user << "/" << c.token;

    // From a peer, a name no record has and a token that is not 8 characters
    // are refused after a check each, as long as any, and count against the
    // address alone; a tokenless logon is not checked.
    TzCheckTurn peer;
    peer.source = "127.0.4.1";
    peer.user = "Mod";
    ASSERT_EQ(s.m_TokenCheck("Mod", "goodtok1", peer), TzTokenMatch::Hash);
    const auto run = TzGetHashCheckCounts().run;
    const std::pair<const char*, const char*> refused[] = {{"Ann", "goodtok1"}, {"Mod", "short"}, {"Mod", "goodtok12"}};
    for (const auto& [user, token] : refused) {
        peer.user = user;
        EXPECT_EQ(s.m_TokenCheck(user, token, peer), TzTokenMatch::None) << user << "/" << token;
    }
    EXPECT_EQ(s.m_TokenCheck("Ann", "text2", peer), TzTokenMatch::None);
    EXPECT_EQ(TzGetHashCheckCounts().run, run + std::size(refused));
    const auto now = TzStanding::Clock::now();
    EXPECT_EQ(TzProcessStanding().Of("Ann", "127.0.4.1", now), TzStanding::Rank::Failed);
    EXPECT_EQ(TzProcessStanding().Of("Mod", "127.0.4.1", now), TzStanding::Rank::ProvedUser);
}

TEST_F(ChatServer, SeveralCommandsInOneTextOrAMissingParameterDoNothing) {
    app.WriteProfileString("Network", "ChatModerator", "Mod");
    Start();
    Client client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Logon("Mod", "Room"));
    client.ReadUntil(Client::Join("Mod"));
    ASSERT_TRUE(client.Send(CMD_REQ, "Clear Discussion\r\nSet SysAdmin", {"text1", "text2", "Mod", "text4"}));
    ASSERT_TRUE(client.Send(CMD_REQ, "Run Test", {"text1", "text2", "Mod"}));
    ASSERT_TRUE(client.Send(NUL_REQ, "probe"));
    EXPECT_EQ(client.ReadUntil("probe"), Lines{"probe"});
}

TEST_F(ChatServer, StatusReportCountsConnectionsGroupsAndLines) {
    CTzChatServer s;
    s.AddGroup("Red");
    s.AddWelcomeMsg("Red");
    s.AddGroup("Blue");
    std::string text;
    ASSERT_TRUE(s.GetStatusReport(text));
    std::string when;
    app.GetDateTimeText(when);
    EXPECT_EQ(text, "SAS123 At " + when +
                        " \r\n"
                        "SAS123   0 Chat Server Connections are active.\r\n"
                        "SAS123   2 Chat Groups are active.\r\n"
                        "SAS123   1 Chat Server Messages are active for 'Red'.\r\n"
                        "SAS123   0 Chat Server Messages are active for 'Blue'.\r\n");
    EXPECT_EQ(s.FindGroup("rED"), s.m_GroupList.front());
    EXPECT_EQ(s.AddGroup("RED"), s.m_GroupList.front());
    EXPECT_EQ(s.m_GroupList.size(), 2u);
}

}  // namespace
