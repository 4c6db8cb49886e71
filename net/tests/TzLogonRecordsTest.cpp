// What the servers keep and tell of logons: the network user list's bound
// and its records changed in place, the refused logons in the log at the
// default level (a flood from one address as one line per interval) and in
// the logon summary window, and a session let in by public access marked as
// not proved in the log, the summary and the status listing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <openssl/ssl.h>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNetTestKit.h"
#include "TzNullNet.h"
#include "TzTestFolder.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/core/TzUserToken.h"
#include "tz/net/TzNetMsgCodec.h"
#include "tz/net/TzNetSrv.h"
#include "tz/net/TzNodeServer.h"
#include "tz/net/TzRefusalTally.h"
#include "tz/net/TzTls.h"
#include "tz/platform/Clock.h"

namespace fs = std::filesystem;
using tz::net::CTzClientSocket;
using tz::net::TzRefusalTally;

namespace {

constexpr unsigned kWaitMs = 60000;
constexpr std::time_t kJan2 = 1704190800;  // 01/02/24 10:20 UTC
constexpr int kDefaultLevel = 3;           // the log level written by default

bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

uint64_t Inode(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The lines logged at the default level or below that hold the text.
std::vector<std::string> DefaultLines(const CTzTestApp& app, const std::string& part) {
    std::vector<std::string> found;
    for (const auto& line : app.Lines())
        if (line.level <= kDefaultLevel && line.text.find(part) != std::string::npos) found.push_back(line.text);
    return found;
}

// ---------------------------------------------------------------------------
// The tally of events by key

TEST(RefusalTally, TellsTheFirstOfAKeyAndCountsTheRestUntilItsIntervalHasPassed) {
    using namespace std::chrono_literals;
    TzRefusalTally tally(10s);
    const auto t0 = TzRefusalTally::Clock::time_point{} + 1h;
    struct Step {
        const char* key;
        std::chrono::seconds at;
        bool tell;
        unsigned untold;
    };
    const Step steps[] = {
        {"a", 0s, true, 0},   {"a", 1s, false, 0}, {"a", 9s, false, 0}, {"b", 9s, true, 0},
        {"a", 10s, true, 2},  // the interval has passed: told, with the two counted before
        {"a", 11s, false, 0},
    };
    for (const Step& s : steps) {
        const auto verdict = tally.Note(s.key, t0 + s.at);
        EXPECT_EQ(verdict.tell, s.tell) << s.key << " at " << s.at.count();
        EXPECT_EQ(verdict.untold, s.untold) << s.key << " at " << s.at.count();
    }
    EXPECT_TRUE(tally.Due(t0 + 15s).empty());  // "a" was told at 10 s
    const auto due = tally.Due(t0 + 20s);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].key, "a");
    EXPECT_EQ(due[0].count, 1u);
    // Nothing counted since: the keys are forgotten once their interval passed.
    EXPECT_TRUE(tally.Due(t0 + 40s).empty());
    EXPECT_EQ(tally.Keys(), 0u);

    // Keys beyond the most kept share one; a final Due tells every count.
    for (std::size_t i = 0; i < TzRefusalTally::kMaxKeys; ++i) tally.Note("k" + std::to_string(i), t0 + 50s);
    EXPECT_TRUE(tally.Note("late1", t0 + 51s).tell);
    EXPECT_FALSE(tally.Note("late2", t0 + 51s).tell);
    EXPECT_EQ(tally.Keys(), TzRefusalTally::kMaxKeys + 1);
    const auto all = tally.Due(t0 + 52s, true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].key, TzRefusalTally::kOtherKeys);
    EXPECT_EQ(all[0].count, 1u);
}

// ---------------------------------------------------------------------------
// The network user list

// A server without a thread or port, for the user list and the logon lines.
class ListServer : public CTzNetSrv {
public:
    explicit ListServer(const char* name) { m_strServerName = name; }
    using CTzNetSrv::LoggedOn;
    using CTzNetSrv::TellLogonCounts;
};

class LogonRecords : public ::testing::Test {
protected:
    LogonRecords() {
        app.m_baseDir = kb.Base();
        app.m_mgr = &mgr;
        previous = TzSetMsgWindowFactory(&windows);
        tz::SetClock([] { return kJan2; });
    }
    ~LogonRecords() override {
        mgr.StopThreads();  // the summary windows
        tz::SetClock({});
        TzSetMsgWindowFactory(previous);
    }
    fs::path ListPath() const { return kb.Kb("NUList.dbf"); }
    static std::string Record(int id, const std::string& user, const std::string& address,
                              const char* when = "12/31/23<>08:00:00") {
        char number[16];
        std::snprintf(number, sizeof number, "%03d", id);
        return std::string("0<>0<>") + number + "<>" + when + "<>GDFUser<>" + user + "<>" + address + "<>\r\n";
    }
    // A logon the check accepted on a connection from the address.
    void LogOn(ListServer& server, const std::string& user, const std::string& address) {
        CTzClientSocket socket(&server);
        socket.m_strUser = user;
        socket.m_logon.address = address;
        server.LoggedOn(socket);
    }

    TzKbBuilder kb{TzTestFolder("logon-list")};
    NetTestApp app;
    CTzTaskMgr mgr;
    TzHeadlessMsgWindows windows;
    TzMsgWindowFactory* previous = nullptr;
};

// A known user at a new address of the same length has the bytes of the
// record overwritten: the same file, the same length, the other records as
// they were. One whose record changes its length has the list written
// again, but not twice within the interval.
TEST_F(LogonRecords, AKnownUsersNewAddressIsWrittenInPlaceAndRewritesAreBounded) {
    const std::string ann = Record(1, "Ann", "10.0.0.5"), bea = Record(2, "Bea", "10.0.0.6"),
                      cid = Record(3, "Cid", "10.0.0.7");
    kb.Write("NUList.dbf", ann + bea + cid);
    ListServer server("GDF");
    const uint64_t inode = Inode(ListPath());

    EXPECT_TRUE(server.FindNetUser("GDFUser", "bea", "10.0.0.9"));
    const std::string moved = Record(2, "Bea", "10.0.0.9", "01/02/24<>10:20:00");
    EXPECT_EQ(kb.Read("NUList.dbf"), ann + moved + cid);
    EXPECT_EQ(Inode(ListPath()), inode);

    // Another length: written again once...
    EXPECT_TRUE(server.FindNetUser("GDFUser", "Cid", "10.0.0.100"));
    const std::string cidMoved = Record(3, "Cid", "10.0.0.100", "01/02/24<>10:20:00");
    EXPECT_EQ(kb.Read("NUList.dbf"), ann + moved + cidMoved);
    const uint64_t rewritten = Inode(ListPath());
    // ...and not again within the interval; the record keeps its address.
    EXPECT_FALSE(server.FindNetUser("GDFUser", "Cid", "10.0.0.7"));
    EXPECT_FALSE(server.FindNetUser("GDFUser", "Ann", "10.0.0.50"));
    EXPECT_EQ(kb.Read("NUList.dbf"), ann + moved + cidMoved);
    EXPECT_EQ(Inode(ListPath()), rewritten);
    // A move that keeps the length is still recorded in place.
    EXPECT_TRUE(server.FindNetUser("GDFUser", "Ann", "10.0.0.8"));
    EXPECT_EQ(kb.Read("NUList.dbf"), Record(1, "Ann", "10.0.0.8", "01/02/24<>10:20:00") + moved + cidMoved);
    EXPECT_EQ(Inode(ListPath()), rewritten);
}

// One name logging on from two addresses in turn: each logon changes one
// record in place, none writes the file again.
TEST_F(LogonRecords, OneNameAlternatingBetweenTwoAddressesNeverRewritesTheList) {
    std::string seed;
    for (int i = 1; i <= 200; ++i) seed += Record(i, "user" + std::to_string(i), "10.0.10." + std::to_string(i % 10));
    kb.Write("NUList.dbf", seed);
    const uint64_t inode = Inode(ListPath());
    ListServer server("RSO");
    for (int i = 0; i < 50; ++i) LogOn(server, "user150", i % 2 ? "127.0.0.2" : "127.0.0.3");
    const std::string list = kb.Read("NUList.dbf");
    EXPECT_EQ(Inode(ListPath()), inode);
    ASSERT_EQ(list.size(), seed.size());
    std::size_t line = 0, at = 0;
    for (; line < 149; ++line) at = seed.find("\r\n", at) + 2;
    const std::size_t end = seed.find("\r\n", at) + 2;
    EXPECT_EQ(list.substr(0, at), seed.substr(0, at));
    EXPECT_EQ(list.substr(at, end - at), Record(150, "user150", "127.0.0.2", "01/02/24<>10:20:00"));
    EXPECT_EQ(list.substr(end), seed.substr(end));
}

// A list that holds its most records takes no new user: the file stays as
// it was, and one line tells it for all the names of the interval. A known
// user's new address is still recorded.
TEST_F(LogonRecords, AFullListTakesNoNewUserAndSaysSoOncePerInterval) {
    std::string seed;
    for (std::size_t i = 1; i <= CTzNetSrv::kMaxUserListRecords; ++i)
        seed += Record(int(i), "u" + std::to_string(i), "10.0.0.1");
    kb.Write("NUList.dbf", seed);
    for (const char* name : {"GDF", "RSO"}) {
        SCOPED_TRACE(name);
        app.ClearLines();
        ListServer server(name);
        for (int i = 0; i < 20; ++i) LogOn(server, "new" + std::to_string(i), "127.0.0." + std::to_string(2 + i));
        EXPECT_EQ(kb.Read("NUList.dbf"), seed);
        std::size_t told = 0;
        for (const std::string& text : app.Texts()) told += text.find("not recorded in the user list") != std::string::npos;
        EXPECT_EQ(told, 1u);
        server.TellLogonCounts(true);
        EXPECT_TRUE(app.Logged(std::string("SCS128 ") + name +
                               " 19 more new users not recorded: the user list holds its most records (4096)."));
    }
    ListServer server("GDF");
    EXPECT_TRUE(server.FindNetUser("GDFUser", "u7", "10.0.0.2"));
    EXPECT_EQ(kb.Read("NUList.dbf").size(), seed.size());
}

// ---------------------------------------------------------------------------
// Refused logons and sessions let in by public access at the node server

class TestNet : public CTzNullNet {
public:
    uint32_t GetNetOpt(bool) override { return netOpt; }
    bool TestNetOpt(uint32_t bits) override { return (netOpt & bits) != 0; }
    void GetComputerName(std::string& name) override { name = "HOST1"; }
    std::atomic<uint32_t> netOpt{NETOPT_RSO_SERVER | NETOPT_CHECK_USER};
};

class NodeApp : public CTzKbTestApp {
public:
    CTzNet* GetNet() override { return &net; }
    CTzTaskMgr* GetTaskMgr() override { return &mgr; }
    CTzTaskMgr* GetTMgr() override { return &mgr; }
    void AddThread(CTzTask* task, bool ordinary) override { mgr.AddThread(task, ordinary); }
    int RemoveThread(CTzTask* task) override { return mgr.RemoveThread(task); }
    TestNet net;
    CTzTaskMgr mgr;
};

int FreeBasePort() {
    constexpr int kBlock = 40;
    const int block = 33000 + static_cast<int>(getpid() % 300) * kBlock;
    for (int base = block; base + 2 <= block + kBlock; ++base) {
        bool free = true;
        for (int i = 0; i < 2 && free; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(base + i));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(fd);
        }
        if (free) return base;
    }
    return 0;
}

// A node client from a loopback address of its choice.
class Client {
public:
    ~Client() {
        if (m_ssl) SSL_free(m_ssl);
        if (m_fd >= 0) close(m_fd);
    }
    bool Connect(int port, const char* from) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{30, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from, &source.sin_addr);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        m_ssl = SSL_new(tz::net::TzClientContext().get());
        SSL_set_fd(m_ssl, m_fd);
        return SSL_connect(m_ssl) == 1;
    }
    // The answer's text, "(refused)" for the server's own refusal.
    std::string Logon(const std::string& user, const std::string& id, const std::string& token) {
        CTzNetMsg msg;
        msg.m_nType = LOGON_REQ;
        msg.m_strText = "Service request";
        msg.m_List1 = {"Org", token, user, id, "", "ReadOnly", "WS9"};
        const std::string bytes = tz::net::TzEncodeNetMsg(msg);
        if (SSL_write(m_ssl, bytes.data(), int(bytes.size())) != int(bytes.size())) return "(unsent)";
        CTzNetMsg reply;
        char buf[4096];
        while (!m_decoder.HasRecord()) {
            const int got = SSL_read(m_ssl, buf, sizeof buf);
            if (got <= 0) return "(closed)";
            m_decoder.Feed(std::string_view(buf, std::size_t(got)));
        }
        m_decoder.Take(reply);
        return (reply.m_nType & NETMSG_CODE_MASK) == CLOSE_REQ ? "(refused)" : reply.m_strText;
    }

private:
    int m_fd = -1;
    SSL* m_ssl = nullptr;
    tz::net::TzNetMsgDecoder m_decoder;
};

std::string UserRecord(const std::string& id, const std::string& name, const std::string& rights) {
    return "0<>0<>001<>03/15/24<>12:00:00<>User<>" + id + "<>" + name + "<>" + *TzHashUserToken("secret12") +
           "<>" + rights + "<>\r\n";
}

class NodeLogons : public ::testing::Test {
protected:
    void SetUp() override {
        m_kb.CopySample();
        m_kb.Write("TzBUsr.utf", UserRecord("ANN", "ann", "YNNNNNYY") + UserRecord("BOB", "bob", "YNNNNNYY"));
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_SYSTEM;
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_identity = TzTestFolder("logon-id");
        fs::create_directories(m_identity);
        tz::net::TzSetServerIdentityFolder(m_identity.string());
        m_previousWindows = TzSetMsgWindowFactory(&m_windows);
        m_base = FreeBasePort();
        ASSERT_NE(m_base, 0);
        m_app.WriteProfileInt("Network", "NetChatPort", m_base);
        m_app.WriteProfileString("Network", "NetAddr", "127.0.0.1");
    }
    void TearDown() override {
        Stop();
        m_app.mgr.StopThreads();
        TzSetMsgWindowFactory(m_previousWindows);
        tz::net::TzSetServerIdentityFolder({});
        fs::remove_all(m_identity);
    }
    bool Start() {
        m_server = new CTzNodeServer;
        m_server->SetAutoDelete(false);
        if (!m_server->CreateThread(false)) return false;
        return Eventually([&] { return m_app.LoggedPrefix("SBS120 RSO Server has Started."); });
    }
    void Stop() {
        if (!m_server) return;
        m_server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
        m_server->WaitForEnd(TZ_INFINITE);
        delete m_server;
        m_server = nullptr;
    }
    std::string LogOn(const char* from, const std::string& user, const std::string& id, const std::string& token) {
        Client client;
        return client.Connect(m_base + 1, from) ? client.Logon(user, id, token) : "(unconnected)";
    }
    // The text of the latest window with that caption that holds the part.
    bool WindowShows(const std::string& caption, const std::string& part) {
        return m_windows.WaitFor(
            [&](const std::vector<TzHeadlessMsgWindows::Shown>& shown) {
                for (const auto& w : shown)
                    if (w.caption == caption && w.text.find(part) != std::string::npos) return true;
                return false;
            },
            kWaitMs);
    }

    TzKbBuilder m_kb{TzTestFolder("logon-node")};
    NodeApp m_app;
    fs::path m_identity;
    TzHeadlessMsgWindows m_windows;
    TzMsgWindowFactory* m_previousWindows = nullptr;
    int m_base = 0;
    CTzNodeServer* m_server = nullptr;
};

// A wrong token, an unknown name and a name the check does not allow are
// each logged at the default level with the name and the address, and shown
// in the logon summary window; twelve refusals from one address make one
// such line, and their count is told (here when the server ends). No token
// reaches the log.
TEST_F(NodeLogons, RefusedLogonsAreLoggedWithNameAndAddressAndAFloodAsOneLine) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(LogOn("127.0.0.3", "ann", "ANN", "wrongpw1"), "Logon NOT Accepted");
    EXPECT_EQ(LogOn("127.0.0.4", "zed", "ZED", "secret12"), "Logon NOT Accepted");
    EXPECT_EQ(LogOn("127.0.0.6", "bad<>name", "B", "secret12"), "(refused)");
    for (int i = 0; i < 12; ++i) {
        const std::string answer = LogOn("127.0.0.5", "bob", "BOB", "wrongpw1");
        EXPECT_TRUE(answer == "Logon NOT Accepted" || answer == "(refused)") << answer;
    }
    ASSERT_TRUE(Eventually([&] { return !DefaultLines(m_app, "'127.0.0.5'").empty(); }));
    EXPECT_TRUE(Eventually([&] { return m_app.Logged("SCS128 RSO Logon NOT Accepted for 'ann' at '127.0.0.3'."); }));
    EXPECT_TRUE(Eventually([&] { return m_app.Logged("SCS128 RSO Logon NOT Accepted for 'zed' at '127.0.0.4'."); }));
    EXPECT_EQ(DefaultLines(m_app, "127.0.0.6"),
              std::vector<std::string>{
                  "SCS128 RSO Logon NOT Accepted for '(a name not allowed)' at '127.0.0.6': name not allowed."});
    EXPECT_TRUE(WindowShows("Logon Request", "Logon \t: NOT Accepted\r\nOrganization \t: Org\r\nUser Name \t: ann\r\n"
                                             "Group Name \t: ANN\r\nIP Address \t: 127.0.0.3\r\n"));
    EXPECT_EQ(DefaultLines(m_app, "127.0.0.5"),
              std::vector<std::string>{"SCS128 RSO Logon NOT Accepted for 'bob' at '127.0.0.5'."});
    EXPECT_TRUE(DefaultLines(m_app, "NOT Accepted for ann").empty());  // no line without the address

    Stop();
    EXPECT_EQ(DefaultLines(m_app, "127.0.0.5"),
              (std::vector<std::string>{
                  "SCS128 RSO Logon NOT Accepted for 'bob' at '127.0.0.5'.",
                  "SCS128 RSO 11 more logons from '127.0.0.5' NOT Accepted (not logged one by one)."}));
    for (const std::string& text : m_app.Texts()) EXPECT_EQ(text.find("wrongpw1"), std::string::npos) << text;
}

// With public access a logon whose token does not prove the name is let in
// as nobody in particular: the log line, the logon summary and the status
// listing mark it so; a proved session beside it is shown by its name.
TEST_F(NodeLogons, ASessionLetInByPublicAccessIsMarkedAsNotProved) {
    m_app.net.netOpt = NETOPT_RSO_SERVER | NETOPT_CHECK_USER | NETOPT_PUBLIC_ACCESS;
    ASSERT_TRUE(Start());
    Client guest, bob;
    ASSERT_TRUE(guest.Connect(m_base + 1, "127.0.0.2"));
    ASSERT_TRUE(bob.Connect(m_base + 1, "127.0.0.3"));
    EXPECT_EQ(guest.Logon("ann", "ANN", "wrongpw1"), "Logon Accepted");
    EXPECT_EQ(bob.Logon("bob", "BOB", "secret12"), "Logon Accepted");

    EXPECT_EQ(DefaultLines(m_app, "KYS123"),
              (std::vector<std::string>{"KYS123 Logon Accepted for ann (public access, not proved).",
                                        "KYS123 Logon Accepted for bob."}));
    EXPECT_TRUE(WindowShows("Logon Request", "User Name \t: ann (public access, not proved)\r\n"));
    EXPECT_TRUE(WindowShows("Logon Request", "User Name \t: bob\r\n"));
    ASSERT_TRUE(m_server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_WHO_AM_I, 0));
    ASSERT_TRUE(WindowShows("SCS134 NetSrv WhoAmI", "SCS125 Client IP address = 127.0.0.2 User = ann (public access, "
                                                    "not proved)\r\n"));
    EXPECT_TRUE(WindowShows("SCS134 NetSrv WhoAmI", "SCS125 Client IP address = 127.0.0.3 User = bob"));
}

}  // namespace
