// The server thread base over real TLS connections on 127.0.0.1: ports of
// the server kinds, the quit codes, two clients served at once, the server
// commands' status windows, the logon check and the network user list.
#include "tz/net/TzNetSrv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>


#include "TzNetTestKit.h"
#include "TzTestFolder.h"
#include "TzTestPorts.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/net/TzNetMsgCodec.h"
#include "tz/net/TzSockErr.h"
#include "tz/net/TzTls.h"
#include "tz/platform/Clock.h"

namespace fs = std::filesystem;
using tz::net::CTzClientSocket;

namespace {

constexpr unsigned kWaitMs = 60000;
constexpr std::time_t kJan2 = 1704190800;  // 01/02/24 10:20 UTC
constexpr uint32_t kAllKinds = NETOPT_CHAT_SERVER | NETOPT_RSO_SERVER | NETOPT_RAO_SERVER | NETOPT_MNT_SERVER;

// Polls until done; a generous bound, never a timing claim.
bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The first of four free ports in a row, of this process's own (see
// TzTestPorts.h): the servers of a base listen on it and the three above.
int FreeBasePort() { return tz_test::FreePorts(4); }

uint64_t Inode(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class SrvTestApp : public NetTestApp {
public:
    CTzNet* m_net = nullptr;
    CTzNet* GetNet() override { return m_net; }
};

// A session task that holds a topic file locked.
class LockingTask : public CTzNTask {
public:
    explicit LockingTask(std::string file) : m_file(std::move(file)) {}
    CTzUser* GetUser() override { return nullptr; }
    TzSessionInfo GetSessionInfo() override {
        TzSessionInfo info;
        info.lockedFile = m_file;
        return info;
    }

private:
    std::string m_file;
};

struct Seen {
    uint32_t type;
    std::string text;
    std::vector<std::string> list1;
    std::string user;
};

// The test server: opens the port of its kind, takes every record in
// AddMessage and answers all but the close requests with "OK " and the
// text. An abnormal close is read once more, which turns a failed
// connection into a close request; a close request closes the connection.
// A logon the check lets through is accepted, as the servers accept theirs.
class TestNetSrv : public CTzNetSrv {
public:
    static constexpr unsigned kAttachTasks = 0x8301;  // the connections get locking tasks

    TestNetSrv(uint32_t kind, const char* name, bool openPort = true) : m_kind(kind), m_openPort(openPort) {
        m_strServerName = name;
    }
    ~TestNetSrv() override {
        for (LockingTask* t : m_tasks) delete t;
    }

    std::atomic<bool> started{false};

    std::vector<Seen> Received() {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    std::size_t Connections() {
        TzLock();
        const std::size_t n = m_SocketList.size();
        TzUnLock();
        return n;
    }

    bool ProcessLogon(CTzClientSocket* socket, CTzNetMsg* msg) override {
        if (!CTzNetSrv::ProcessLogon(socket, msg)) return false;
        LoggedOn(*socket);
        return true;
    }

protected:
    bool StartServer() override {
        const bool ok = !m_openPort || OpenNetPort(m_kind);
        started = true;
        return ok;
    }
    bool AddMessage(CTzClientSocket* socket, CTzNetMsg* msg) override {
        if (!socket || !msg) return false;
        {
            std::lock_guard lock(m_mutex);
            m_seen.push_back({msg->m_nType, msg->m_strText, msg->m_List1, socket->m_strUser});
        }
        const uint32_t code = msg->m_nType & NETMSG_CODE_MASK;
        if (code == NUL_REQ || code == CLOSE_REQ) return true;
        CTzNetMsg reply;
        reply.m_nType = msg->m_nType;
        reply.m_strText = "OK " + msg->m_strText;
        return SendMsg(socket, &reply);
    }
    void CloseTzSession(CTzClientSocket* socket, CTzNetMsg* msg) override {
        if (msg)
            CloseSocket(socket);
        else
            ProcessPendingRead(socket);
    }
    int DeleteNetContents() override {
        CloseAllSockets();
        delete m_pListenSocket;
        m_pListenSocket = nullptr;
        return CTzNetSrv::DeleteNetContents();
    }
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override {
        if (message != kAttachTasks) return CTzNetSrv::OnThreadMessage(message, wParam, lParam);
        int n = 0;
        TzLock();
        for (CTzClientSocket* socket : m_SocketList) {
            m_tasks.push_back(new LockingTask("C:\\KB1\\T" + std::to_string(++n) + ".top"));
            socket->m_pTask = m_tasks.back();
        }
        TzUnLock();
    }

private:
    uint32_t m_kind;
    bool m_openPort;
    std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::vector<LockingTask*> m_tasks;
};

// A client of the test thread, whose reads wait 10 s at most.
class Peer : public TzTlsTestClient {
public:
    bool Connect(int port) {
        Options options;
        options.waitSeconds = 10;
        return TzTlsTestClient::Connect(port, options);
    }
    // True when the server ends the connection (reading until it does).
    bool ClosedByPeer() { return Drain(); }
};

std::vector<std::string> Logon(const std::string& user, const std::string& group = "Staff") {
    return {"Org", "token", user, group, "", "Conversation", "ws1"};
}

class NetSrv : public ::testing::Test {
protected:
    NetSrv() {
        app.m_baseDir = "C:\\SrvKB\\";
        app.m_mgr = &mgr;
        app.m_net = &net;
        previous = TzSetMsgWindowFactory(&windows);
        tz::SetClock([] { return kJan2; });
        folder = TzTestFolder("net-srv");
        fs::create_directories(folder);
        tz::net::TzSetServerIdentityFolder(folder.string());
        app.WriteProfileInt("Options", "NetOpt", static_cast<int>(kAllKinds));
        UseBase(FreeBasePort());
        app.WriteProfileString("Network", "NetAddr", "127.0.0.1");
        net.GetNetOpt(true);
    }
    ~NetSrv() override {
        StopAll();
        mgr.StopThreads();  // the status windows
        tz::SetClock({});
        TzSetMsgWindowFactory(previous);
        tz::net::TzSetServerIdentityFolder({});
        fs::remove_all(folder);
        fs::remove_all(fs::path(std::getenv("HOME")) / "SrvKB");
    }

    // A server on its own thread, listening once this returns when it opens
    // its port. When another program took a port of the base meanwhile,
    // every server of the test starts again on other ports.
    TestNetSrv* Start(uint32_t kind, const char* name, bool openPort = true) {
        TestNetSrv* s = Launch(kind, name, openPort);
        if (!openPort || tz_test::ListensHere(TzServerKindOf(kind, base).port)) return s;
        const std::vector<Started> again = started;
        StopAll();
        const int moved = tz_test::StartOnFreePorts(4, [&](int other) {
            UseBase(other);
            for (const Started& k : again) {
                Launch(k.kind, k.name, k.openPort);
                if (k.openPort && !tz_test::ListensHere(TzServerKindOf(k.kind, base).port)) {
                    StopAll();
                    return false;
                }
            }
            return true;
        });
        EXPECT_NE(moved, 0);
        return servers.empty() ? nullptr : static_cast<TestNetSrv*>(servers.back());
    }
    TestNetSrv* Launch(uint32_t kind, const char* name, bool openPort) {
        auto* s = new TestNetSrv(kind, name, openPort);
        EXPECT_TRUE(s->CreateThread(true));
        s->SetAutoDelete(false);
        app.AddThread(s, false);
        servers.push_back(s);
        started.push_back({kind, name, openPort});
        s->ResumeThread();
        EXPECT_TRUE(Eventually([s] { return s->started.load(); }));
        return s;
    }
    void StopAll() {
        for (CTzNetSrv* s : servers) {
            s->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
            s->WaitForEnd(TZ_INFINITE);
            delete s;
        }
        servers.clear();
        started.clear();
    }
    void UseBase(int port) {
        base = port;
        app.WriteProfileInt("Network", "NetChatPort", base);
    }
    // The window with that caption once it has shown its text.
    bool WaitWindow(const std::string& caption, std::size_t count = 1) {
        return windows.WaitFor(
            [&](const auto& shown) {
                std::size_t n = 0;
                for (const auto& w : shown) n += w.caption == caption && w.textsShown > 0;
                return n >= count;
            },
            kWaitMs);
    }
    std::vector<std::string> TextsOf(const std::string& caption) const {
        std::vector<std::string> texts;
        for (const auto& w : windows.Windows())
            if (w.caption == caption) texts.push_back(w.text);
        return texts;
    }
    std::string UserList() const {
        std::ifstream in(fs::path(std::getenv("HOME")) / "SrvKB" / "NUList.dbf", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string Host() {
        std::string name;
        CTzNetManager().GetComputerName(name);
        return name;
    }

    SrvTestApp app;
    CTzTaskMgr mgr;
    CTzNetManager net;
    TzHeadlessMsgWindows windows;
    TzMsgWindowFactory* previous = nullptr;
    fs::path folder;
    int base = 0;
    std::vector<CTzNetSrv*> servers;
    struct Started {
        uint32_t kind;
        const char* name;
        bool openPort;
    };
    std::vector<Started> started;  // how each of servers was started
};

TEST(NetSrvPorts, KindsGiveTheirNameAndPortAndTheComputerNameListensEverywhere) {
    const struct {
        uint32_t kind;
        const char* name;
        int port;
    } kinds[] = {
        {NETOPT_CHAT_SERVER, "GDF", 2000}, {NETOPT_RSO_SERVER, "RSO", 2001}, {NETOPT_RAO_SERVER, "RAO", 2002},
        {NETOPT_MNT_SERVER, "MNT", 2003},  {NETOPT_AUTOSTART, "GDF", 2000},
    };
    for (const auto& k : kinds) {
        const TzServerKind got = TzServerKindOf(k.kind, 2000);
        EXPECT_STREQ(got.name, k.name) << k.kind;
        EXPECT_EQ(got.port, k.port) << k.kind;
    }
    EXPECT_EQ(TzListenAddress("", "WorkStation1"), "0.0.0.0");
    EXPECT_EQ(TzListenAddress("WORKSTATION1", "WorkStation1"), "0.0.0.0");
    EXPECT_EQ(TzListenAddress("127.0.0.1", "WorkStation1"), "127.0.0.1");
}

// On the test thread, without starting the servers' threads.
TEST_F(NetSrv, OpenNetPortListensOnTheKindsPortAndReportsEveryRefusal) {
    ASSERT_NE(base, 0);
    auto rso = std::make_unique<TestNetSrv>(NETOPT_RSO_SERVER, "RSO");
    int refused = 0;  // opens on a port that another program took meanwhile
    ASSERT_NE(tz_test::StartOnFreePorts(4,
                                        [&](int other) {
                                            UseBase(other);
                                            if (rso->OpenNetPort(NETOPT_RSO_SERVER)) return true;
                                            ++refused;
                                            return false;
                                        }),
              0);
    ASSERT_NE(rso->m_pListenSocket, nullptr);
    EXPECT_EQ(rso->m_pListenSocket->LocalPort(), base + 1);
    EXPECT_EQ(rso->m_nBasePort, base);
    EXPECT_TRUE(app.Logged("SCS120 RSO Server at 127.0.0.1 port '" + std::to_string(base + 1) + "'"));
    // A second opening changes nothing.
    CTzNetSrv::CTzListeningSocket* first = rso->m_pListenSocket;
    EXPECT_FALSE(rso->OpenNetPort(NETOPT_RSO_SERVER));
    EXPECT_EQ(rso->m_pListenSocket, first);

    // The same port again: in use.
    TestNetSrv other(NETOPT_RSO_SERVER, "RSO");
    EXPECT_FALSE(other.OpenNetPort(NETOPT_RSO_SERVER));
    EXPECT_EQ(other.m_pListenSocket, nullptr);
    const std::string failed = "SCS120 StartServer failed in Create with RC '10048'";
    const std::string where = "SCS120 IP Address[127.0.0.1] Port[" + std::to_string(base + 1) + "] RC[10048]";
    EXPECT_TRUE(app.Logged(failed));
    std::string reason;
    net.GetSocketErrorText(reason, tz::net::kWsaEAddrInUse);
    // The port, its holder and where to choose another.
    const std::string advice = "SCS120 Port " + std::to_string(base + 1) +
                               " is held by another program: the Node server listens on the port in the \"Chat Server "
                               "Port\" box plus 1; choose another port in the \"Chat Server Port\" box on the \"Net\" "
                               "page of Tools > Settings.";
    EXPECT_TRUE(app.Logged(advice));

    // A kind the option word lacks.
    net.SetNetOpt(NETOPT_MNT_SERVER, 0);
    EXPECT_FALSE(other.OpenNetPort(NETOPT_MNT_SERVER));
    EXPECT_EQ(other.m_pListenSocket, nullptr);
    EXPECT_TRUE(app.Logged("SCS120 StartServer not authorized"));

    ASSERT_TRUE(WaitWindow("Status", 2 + refused));
    std::vector<std::string> shown = TextsOf("Status");  // in the order their threads ran
    std::erase_if(shown, [&](const std::string& text) {
        return text.find("] RC[") != std::string::npos && text.find(where) == std::string::npos;
    });
    EXPECT_EQ(std::multiset<std::string>(shown.begin(), shown.end()),
              (std::multiset<std::string>{failed + " \n" + where + " \r\nSCS120 " + reason + " \r\n" + advice,
                                          "SCS120 StartServer not authorized"}));
    for (const auto& w : windows.Windows()) EXPECT_EQ(w.templateId, IDD_TZ_STATUS);

    // A server deleted with its port still open logs the logic error.
    rso.reset();
    EXPECT_TRUE(app.Logged("SCE999 TzNetSrv logic error."));
}

TEST_F(NetSrv, StopServerEndsWithZeroWhileListeningElseMinusEight) {
    for (bool openPort : {true, false}) {
        TestNetSrv* s = Start(NETOPT_RSO_SERVER, "RSO", openPort);
        ASSERT_TRUE(s->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0));
        ASSERT_TRUE(s->WaitForEnd(kWaitMs));
        uint32_t code = 0;
        ASSERT_TRUE(s->GetExitCode(code));
        EXPECT_EQ(static_cast<int>(code), openPort ? 0 : -8);
        EXPECT_FALSE(mgr.IsRegistered(s));  // unregistered at its end
    }
}

TEST_F(NetSrv, TwoClientsAreServedAtOnceAndTheCommandsShowTheStatus) {
    TestNetSrv* s = Start(NETOPT_CHAT_SERVER, "GDF");
    Peer ann, bob;
    ASSERT_TRUE(ann.Connect(base));
    ASSERT_TRUE(bob.Connect(base));
    ASSERT_TRUE(ann.Send(LOGON_REQ, "hello", Logon("Ann", "Red")));
    ASSERT_TRUE(bob.Send(LOGON_REQ, "hi", Logon("Bob", "Blue")));
    ASSERT_TRUE(bob.Send(0x51, "from bob"));
    ASSERT_TRUE(ann.Send(0x51, "from ann"));
    CTzNetMsg got;
    for (const char* text : {"OK hello", "OK from ann"}) {
        ASSERT_TRUE(ann.Receive(got));
        EXPECT_EQ(got.m_strText, text);
    }
    for (const char* text : {"OK hi", "OK from bob"}) {
        ASSERT_TRUE(bob.Receive(got));
        EXPECT_EQ(got.m_strText, text);
    }
    for (const Seen& seen : s->Received()) {
        if (seen.text.starts_with("from ")) {
            EXPECT_EQ(seen.user, seen.text == "from ann" ? "Ann" : "Bob");
        }
    }

    // New users: recorded and summed up, newest first, in one window.
    const std::string list = UserList();
    EXPECT_NE(list.find("<>GDFUser<>Ann<>127.0.0.1<>\r\n"), std::string::npos) << list;
    EXPECT_NE(list.find("<>GDFUser<>Bob<>127.0.0.1<>\r\n"), std::string::npos) << list;
    auto summary = [](const std::string& user, const std::string& group) {
        return "Organization \t: Org\r\nUser Name \t: " + user + "\r\nGroup Name \t: " + group +
               "\r\nIP Address \t: 127.0.0.1\r\nServer Type \t: GDF\r\nRequest Type \t: Conversation\r\n"
               "Network Name \t: ws1\r\nDate/Time \t: 01/02/24 10:20\r\n";
    };
    const std::string annSummary = summary("Ann", "Red"), bobSummary = summary("Bob", "Blue");
    ASSERT_TRUE(WaitWindow("Logon Request"));
    ASSERT_TRUE(windows.WaitFor(
        [&](const auto& shown) {
            for (const auto& w : shown)
                if (w.caption == "Logon Request" && (w.text == annSummary + "\r\n" + bobSummary ||
                                                     w.text == bobSummary + "\r\n" + annSummary))
                    return true;
            return false;
        },
        kWaitMs))
        << TextsOf("Logon Request")[0];
    EXPECT_EQ(TextsOf("Logon Request").size(), 1u);

    const std::string head = "\r\nSCS124 Network Name = " + Host() + "\r\nSCS124 Listen IP address = 127.0.0.1";
    const std::string clients = "\r\nSCS124 Server IP address = 127.0.0.1"
                                "\r\nSCS125 Client IP address = 127.0.0.1 User = Red"
                                "\r\nSCS125 Client IP address = 127.0.0.1 User = Blue";
    ASSERT_TRUE(s->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_WHO_AM_I, 0));
    ASSERT_TRUE(WaitWindow("SCS134 NetSrv WhoAmI"));
    EXPECT_EQ(TextsOf("SCS134 NetSrv WhoAmI"), std::vector<std::string>{head + clients});

    // Two sessions holding file locks.
    ASSERT_TRUE(s->PostThreadMessage(TestNetSrv::kAttachTasks, 0, 0));
    ASSERT_TRUE(s->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_CHECK_STATUS, 0));
    ASSERT_TRUE(WaitWindow("SCS134 NetSrv CheckStatus"));
    EXPECT_EQ(TextsOf("SCS134 NetSrv CheckStatus"),
              std::vector<std::string>{head +
                                       "\r\nSCS124 Server IP address = 127.0.0.1"
                                       "\r\nSCS125 Client IP address = 127.0.0.1 User = Red"
                                       "\r\nSCS125 File C:\\KB1\\T1.top is Locked for User = Red"
                                       "\r\nSCS125 Client IP address = 127.0.0.1 User = Blue"
                                       "\r\nSCS125 File C:\\KB1\\T2.top is Locked for User = Blue"
                                       "\r\nSCS125 2 File Locks are held."});
    EXPECT_TRUE(app.Logged("SCS125 2 File Locks are held."));
}

// Refused logons get a close request with the refusal text, then the
// connection ends; accepted ones are answered.
TEST_F(NetSrv, LogonRefusals) {
    Start(NETOPT_CHAT_SERVER, "GDF");
    Start(NETOPT_RSO_SERVER, "RSO");
    const std::string tooLong(61, 'a');
    const struct {
        int port;
        std::vector<std::string> items;
        std::string refusal;  // empty: accepted
    } cases[] = {
        {base, Logon("Bad Risk"), "SCS128 GDF Client 'Bad Risk' Logon Rejected."},
        {base, Logon("bad risk"), ""},
        {base + 1, Logon("Bad Risk"), ""},
        {base, Logon("Ann<>1"), "SCS128 GDF Client 'Ann<>1' Logon Rejected."},
        {base, Logon("Ann\r\n"), "SCS128 GDF Client 'Ann?" "?' Logon Rejected."},
        {base, Logon(tooLong), "SCS128 GDF Client '" + tooLong.substr(0, 60) + "' Logon Rejected."},
        {base, Logon("Ann", "Red<>"), "SCS128 GDF Client 'Ann' Logon Rejected."},
        {base, {"Org\x01", "t", "Ann"}, "SCS128 GDF Client 'Ann' Logon Rejected."},
        {base, {"", "t", "Ann", "", "", "Modify", std::string(61, 'w')}, "SCS128 GDF Client 'Ann' Logon Rejected."},
        {base, {"", "t", std::string(60, 'b')}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items[2].substr(0, 20) + " on " + std::to_string(c.port - base));
        Peer peer;
        ASSERT_TRUE(peer.Connect(c.port));
        ASSERT_TRUE(peer.Send(LOGON_REQ, "join", c.items));
        CTzNetMsg reply;
        ASSERT_TRUE(peer.Receive(reply));
        if (!c.refusal.empty()) {
            EXPECT_EQ(reply.m_nType, CLOSE_REQ);
            EXPECT_EQ(reply.m_List1, std::vector<std::string>{c.refusal});
            EXPECT_TRUE(peer.ClosedByPeer());
        } else {
            EXPECT_EQ(reply.m_strText, "OK join");
        }
    }
}

TEST_F(NetSrv, ALogonWithoutAPeerAddressIsRefusedAndNotRecorded) {
    TestNetSrv s(NETOPT_CHAT_SERVER, "GDF");
    CTzClientSocket unconnected(&s);
    CTzNetMsg msg;
    msg.m_nType = LOGON_REQ;
    msg.m_strText = "join";
    msg.m_List1 = Logon("Ann");
    EXPECT_FALSE(s.ProcessLogon(&unconnected, &msg));
    EXPECT_TRUE(app.Logged("SCS128 Invalid Logon request."));
    EXPECT_EQ(msg.m_nType, CLOSE_REQ);
    EXPECT_EQ(msg.m_List1, std::vector<std::string>{"SCS128 GDF Client 'Ann' Logon Rejected."});
    EXPECT_EQ(msg.m_strText, "join");
    EXPECT_EQ(UserList(), "");
}

TEST_F(NetSrv, UserListRecordsNewUsersAndNewAddresses) {
    TestNetSrv chat(NETOPT_CHAT_SERVER, "GDF");
    TestNetSrv node(NETOPT_RSO_SERVER, "RSO");
    const struct {
        TestNetSrv* server;
        const char* kind;
        const char* user;
        const char* address;
        bool changed;
    } steps[] = {
        {&chat, "GDFUser", "Ann", "10.0.0.5", true},
        {&chat, "GDFUser", "ANN", "10.0.0.5", false},  // same user, other case
        {&node, "RSOUser", "ann", "10.0.0.9", true},   // new address, kind kept
        {&chat, "RAOUser", "Zed", "10.0.0.7", false},  // remote administration: not recorded
        {&node, "RSOUser", "", "10.0.0.8", true},      // no user name: recorded empty
    };
    for (const auto& s : steps)
        EXPECT_EQ(s.server->FindNetUser(s.kind, s.user, s.address), s.changed) << s.kind << " " << s.user;
    EXPECT_EQ(UserList(),
              "0<>0<>001<>01/02/24<>10:20:00<>GDFUser<>Ann<>10.0.0.9<>\r\n"
              "0<>0<>002<>01/02/24<>10:20:00<>RSOUser<><>10.0.0.8<>\r\n");
}

// A new user is appended to the file as it stands (the same file, its bytes
// before left as they were, a last line without its end ended first); what
// another writer put into the file in between is read before the next
// record; a known user at a new address is changed in place.
TEST_F(NetSrv, TheUserListGrowsByWholeLinesAndSeesWhatOthersWroteInBetween) {
    TestNetSrv chat(NETOPT_CHAT_SERVER, "GDF");
    const fs::path path = fs::path(std::getenv("HOME")) / "SrvKB" / "NUList.dbf";
    auto write = [&](const std::string& bytes, std::ios::openmode mode) {
        std::ofstream(path, std::ios::binary | mode) << bytes;
    };
    auto inode = [&] { return Inode(path); };
    auto line = [](const char* id, const char* user, const char* address) {
        return std::string("0<>0<>") + id + "<>01/02/24<>10:20:00<>GDFUser<>" + user + "<>" + address + "<>\r\n";
    };
    const std::string old = "0<>0<>001<>01/01/24<>09:00:00<>GDFUser<>Old<>10.0.0.1<>";  // not ended
    write(old, std::ios::trunc);
    const auto before = inode();

    EXPECT_TRUE(chat.FindNetUser("GDFUser", "Ann", "10.0.0.5"));
    EXPECT_EQ(UserList(), old + "\r\n" + line("002", "Ann", "10.0.0.5"));
    EXPECT_EQ(inode(), before);

    write(line("003", "Bea", "10.0.0.6"), std::ios::app);
    EXPECT_FALSE(chat.FindNetUser("GDFUser", "BEA", "10.0.0.6"));
    EXPECT_TRUE(chat.FindNetUser("GDFUser", "Cid", "10.0.0.7"));
    const std::string grown =
        line("002", "Ann", "10.0.0.5") + line("003", "Bea", "10.0.0.6") + line("004", "Cid", "10.0.0.7");
    EXPECT_EQ(UserList(), old + "\r\n" + grown);
    EXPECT_EQ(inode(), before);

    EXPECT_TRUE(chat.FindNetUser("GDFUser", "old", "10.0.0.2"));
    EXPECT_EQ(UserList(), "0<>0<>001<>01/02/24<>10:20:00<>GDFUser<>Old<>10.0.0.2<>\r\n" + grown);
}

// The logon summaries of a server share one window, newest first; a known
// user adds none. Once the window is closed the next new user opens
// another, which shows the latest again, and the server's end closes it.
TEST_F(NetSrv, LogonSummariesShareOneWindowThatTheNextNewUserOpensAgain) {
    TestNetSrv* s = Start(NETOPT_CHAT_SERVER, "GDF");
    Peer peer;
    ASSERT_TRUE(peer.Connect(base));
    auto logOn = [&](const std::string& user) {
        CTzNetMsg reply;
        return peer.Send(LOGON_REQ, "join", Logon(user)) && peer.Receive(reply) && reply.m_strText == "OK join";
    };
    auto summary = [](const std::string& user) {
        return "Organization \t: Org\r\nUser Name \t: " + user +
               "\r\nGroup Name \t: Staff\r\nIP Address \t: 127.0.0.1\r\nServer Type \t: GDF\r\n"
               "Request Type \t: Conversation\r\nNetwork Name \t: ws1\r\nDate/Time \t: 01/02/24 10:20\r\n";
    };
    using Shown = TzHeadlessMsgWindows::Shown;
    auto summaryWindows = [](const std::vector<Shown>& shown) {
        std::vector<Shown> ours;
        for (const Shown& w : shown)
            if (w.caption == "Logon Request") ours.push_back(w);
        return ours;
    };
    auto shows = [&](std::size_t n, const std::string& text) {
        return windows.WaitFor(
            [&](const std::vector<Shown>& shown) {
                const std::vector<Shown> ours = summaryWindows(shown);
                return ours.size() > n && ours[n].text == text;
            },
            kWaitMs);
    };

    for (const char* user : {"Ann", "Bob", "Cid", "ann"}) ASSERT_TRUE(logOn(user)) << user;
    ASSERT_TRUE(shows(0, summary("Cid") + "\r\n" + summary("Bob") + "\r\n" + summary("Ann")));
    mgr.StopThreads();  // closes it as its close box does
    ASSERT_TRUE(summaryWindows(windows.Windows())[0].destroyed);

    ASSERT_TRUE(logOn("Dee"));
    ASSERT_TRUE(shows(1, summary("Dee") + "\r\n" + summary("Cid") + "\r\n" + summary("Bob") + "\r\n" +
                             summary("Ann")));
    EXPECT_EQ(summaryWindows(windows.Windows()).size(), 2u);

    ASSERT_TRUE(s->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0));
    ASSERT_TRUE(s->WaitForEnd(kWaitMs));
    EXPECT_TRUE(windows.WaitFor([&](const std::vector<Shown>& shown) { return summaryWindows(shown)[1].destroyed; },
                                kWaitMs));
}

TEST_F(NetSrv, TwoServersLoggingUsersOnAtOnceLoseNoRecord) {
    constexpr int kUsers = 40;
    TestNetSrv chat(NETOPT_CHAT_SERVER, "GDF");
    TestNetSrv node(NETOPT_RSO_SERVER, "RSO");
    auto logOn = [](TestNetSrv* server, const char* prefix) {
        for (int i = 0; i < kUsers; ++i) server->FindNetUser(std::string(server->m_strServerName) + "User",
                                                              prefix + std::to_string(i), "10.0.0.1");
    };
    std::thread a(logOn, &chat, "chat");
    std::thread b(logOn, &node, "node");
    a.join();
    b.join();
    CTzDBFile list;
    list.SetText(UserList());
    std::set<std::string> users, numbers;
    for (int n = 1; n <= list.CountLines(); ++n) {
        list.GetLine(n);
        users.insert(*list.GetField(7));
        numbers.insert(*list.GetField(3));
    }
    EXPECT_EQ(users.size(), 2u * kUsers);
    EXPECT_EQ(numbers.size(), 2u * kUsers);  // every record numbered apart
}

// A malformed record on one connection: the connection that failed reads as
// a close request (without anything of the record) and is closed, while the
// other client is still served.
TEST_F(NetSrv, AMalformedRecordClosesItsOwnConnectionOnly) {
    TestNetSrv* s = Start(NETOPT_CHAT_SERVER, "GDF");
    Peer bad, good;
    ASSERT_TRUE(bad.Connect(base));
    ASSERT_TRUE(good.Connect(base));
    ASSERT_TRUE(bad.Send(LOGON_REQ, "bad", Logon("Bad")));
    CTzNetMsg got;
    ASSERT_TRUE(bad.Receive(got));
    ASSERT_TRUE(Eventually([s] { return s->Connections() == 2; }));
    // A list count above the limit.
    const std::string broken("\x51\x00\x00\xFF\xFF\x41\x42\x0F\x00", 9);
    ASSERT_TRUE(bad.WriteBytes(broken));
    EXPECT_TRUE(bad.ClosedByPeer());
    ASSERT_TRUE(Eventually([s] { return s->Connections() == 1; }));
    EXPECT_TRUE(app.Logged("SCX131 CTzNetSrv::ReadMsg Error reading socket."));
    const std::vector<Seen> seen = s->Received();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].type, CLOSE_REQ);
    EXPECT_EQ(seen[1].text, "");
    EXPECT_TRUE(seen[1].list1.empty());

    ASSERT_TRUE(good.Send(LOGON_REQ, "good", Logon("Good")));
    ASSERT_TRUE(good.Receive(got));
    EXPECT_EQ(got.m_strText, "OK good");
}

}  // namespace
