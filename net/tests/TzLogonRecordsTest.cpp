// What the servers keep and tell of logons: the network user list's bound
// and its records changed in place, the refused logons in the log at the
// default level (a flood from one address as one line per interval) and in
// the logon summary window, and a session let in by public access marked as
// not proved in the log, the summary and the status listing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "TzKbBuilder.h"
#include "TzNetTestKit.h"
#include "TzNodeTestKit.h"
#include "TzTestFolder.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/net/TzNetSrv.h"
#include "tz/net/TzRefusalTally.h"
#include "tz/platform/Clock.h"

namespace fs = std::filesystem;
using tz::net::CTzClientSocket;
using tz::net::TzRefusalTally;

namespace {

constexpr unsigned kWaitMs = 60000;
constexpr std::time_t kJan2 = 1704190800;  // 01/02/24 10:20 UTC
constexpr int kDefaultLevel = 3;           // the log level written by default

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

class NodeLogons : public TzNodeServerFixture {
protected:
    NodeLogons() : TzNodeServerFixture("logon-node", "logon-id") {}
    TzNodeTestApp& App() override { return m_app; }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SetUpNodeServer(TzUserTableRecord("ANN", "ann", "YNNNNNYY") +
                                                TzUserTableRecord("BOB", "bob", "YNNNNNYY")));
    }
    // A node client's logon from the address, as a reader at workstation "WS9".
    static std::string LogonFrom(TzNodeTestClient& client, const std::string& user, const std::string& id,
                                 const std::string& token) {
        return client.Logon(TzNodeLogonRecord(user, id, token, "ReadOnly", "WS9"));
    }
    std::string LogOn(const char* from, const std::string& user, const std::string& id, const std::string& token) {
        TzNodeTestClient client;
        return client.Connect(Port(), from) ? LogonFrom(client, user, id, token) : "(unconnected)";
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

    TzNodeTestApp m_app;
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
    ASSERT_TRUE(TzEventually([&] { return !DefaultLines(m_app, "'127.0.0.5'").empty(); }));
    EXPECT_TRUE(TzEventually([&] { return m_app.Logged("SCS128 RSO Logon NOT Accepted for 'ann' at '127.0.0.3'."); }));
    EXPECT_TRUE(TzEventually([&] { return m_app.Logged("SCS128 RSO Logon NOT Accepted for 'zed' at '127.0.0.4'."); }));
    EXPECT_EQ(DefaultLines(m_app, "127.0.0.6"),
              std::vector<std::string>{
                  "SCS128 RSO Logon NOT Accepted for '(a name not allowed)' at '127.0.0.6': name not allowed."});
    EXPECT_TRUE(WindowShows("Logon Request", "Logon \t: NOT Accepted\r\nOrganization \t: Org\r\nUser Name \t: ann\r\n"
                                             "Group Name \t: ANN\r\nIP Address \t: 127.0.0.3\r\n"));
    EXPECT_EQ(DefaultLines(m_app, "127.0.0.5"),
              std::vector<std::string>{"SCS128 RSO Logon NOT Accepted for 'bob' at '127.0.0.5'."});
    EXPECT_TRUE(DefaultLines(m_app, "NOT Accepted for ann").empty());  // no line without the address

    Stop();
    // The refusals' lines (the lines of the connections' ends are counted
    // apart).
    std::vector<std::string> refusals = DefaultLines(m_app, "127.0.0.5");
    std::erase_if(refusals, [](const std::string& line) { return !line.starts_with("SCS128"); });
    EXPECT_EQ(refusals,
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
    TzNodeTestClient guest, bob;
    ASSERT_TRUE(guest.Connect(Port(), "127.0.0.2"));
    ASSERT_TRUE(bob.Connect(Port(), "127.0.0.3"));
    EXPECT_EQ(LogonFrom(guest, "ann", "ANN", "wrongpw1"), "Logon Accepted");
    EXPECT_EQ(LogonFrom(bob, "bob", "BOB", "secret12"), "Logon Accepted");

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
