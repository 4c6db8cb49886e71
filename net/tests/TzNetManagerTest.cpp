// The network manager's settings and tables: NetOpt, the defaults, the
// system name table, the discussion group names, the socket error texts and
// the dial-up and network-provider answers on Linux.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tz/platform/PathMap.h"

#include "ScriptedAnswerer.h"
#include "TzNetTestKit.h"
#include "tz/net/TzSockErr.h"

namespace fs = std::filesystem;

namespace {

struct Lookup {
    const char* name;
    bool found;
    const char* address;
};

class NetManager : public ::testing::Test {
protected:
    NetManager() { app.m_baseDir = "C:\\NetKB\\"; }
    ~NetManager() override { fs::remove_all(BaseFolder()); }
    static fs::path BaseFolder() { return fs::path(std::getenv("HOME")) / "NetKB"; }
    void WriteTable(const std::string& text) {
        fs::create_directories(BaseFolder());
        std::ofstream(BaseFolder() / "NetTable.dbf", std::ios::binary) << text;
    }
    NetTestApp app;
};

TEST_F(NetManager, NetOptDefaultsAndTheAlwaysSetRemoteAdministrationBit) {
    const struct {
        uint32_t appOptions;
        const char* stored;  // null: no value in the profile
        uint32_t netOpt;
    } cases[] = {
        // The profile keeps what a case stores: the cases without a value
        // come first.
        {0, nullptr, 0xD01},
        {TZOPT_WIZARD_LOCAL, nullptr, 0xD03},
        {TZOPT_WIZARD_LOCAL, "0", 0x800},
        {0, "516", 0xA04},
    };
    for (const auto& c : cases) {
        app.m_options = c.appOptions;
        if (c.stored) app.WriteProfileString("Options", "NetOpt", c.stored);
        CTzNetManager net;
        EXPECT_EQ(net.GetNetOpt(false), c.netOpt) << c.appOptions << " " << (c.stored ? c.stored : "-");
        EXPECT_TRUE(net.TestNetOpt(0x800));
    }
}

TEST_F(NetManager, SetNetOptWritesOnlyAChangedWordAndDefaultsAreWritten) {
    CTzNetManager net;
    EXPECT_TRUE(net.SetNetOpt(0x2, 0x1));  // no change: nothing written
    EXPECT_EQ(app.GetProfileString("Options", "NetOpt", "none"), "none");
    EXPECT_TRUE(net.SetNetOpt(0x1, 0x200));  // made on the default word
    EXPECT_EQ(app.GetProfileInt("Options", "NetOpt", -1), 0x700);
    EXPECT_EQ(net.GetNetOpt(true), 0xF00u);

    net.WriteNetDefaults(0, 0);
    EXPECT_EQ(app.GetProfileInt("Options", "NetOpt", -1), 0xF03);
    EXPECT_EQ(app.GetProfileInt("Network", "NetChatPort", -1), 904);
    std::string name;
    net.GetComputerName(name);
    ASSERT_FALSE(name.empty());
    EXPECT_LE(name.size(), 15u);
    EXPECT_EQ(app.GetProfileString("Network", "NetAddr", ""), name);
    EXPECT_EQ(app.GetProfileString("Network", "NetChatSrvr", ""), name);
}

TEST_F(NetManager, SystemNamesAreLookedUpInTheNameTable) {
    WriteTable(
        "0<>0<>001<>01/02/24<>10:20<>snt<>alpha<>10.0.0.5<>\r\n"
        "0<>0<>002<>01/02/24<>10:20<>XYZ<>gamma<>10.0.0.7<>\r\n"
        "1<>0<>003<>01/02/24<>10:20<>SNT<>delta<>10.0.0.9<>\r\n"
        "0<>0<>004<>01/02/24<>10:20<>SNT<>epsilon<>10.0.0.11<>\r\n");
    CTzNetManager net;
    const Lookup cases[] = {
        {"RSO:Alpha", true, "10.0.0.5"},  // prefix in capitals, type in small letters
        {"EPSILON", true, "10.0.0.11"},
        {"gamma", false, "0.0.0.0"},      // another record type
        {"RSO:Beta", false, "RSO:Beta"},  // missing: the name as passed
        {"delta", false, "delta"},        // a record not in use
    };
    for (const Lookup& c : cases) {
        std::string address = "old";
        EXPECT_EQ(net.LookupRSOAddress(address, c.name), c.found) << c.name;
        EXPECT_EQ(address, c.address) << c.name;
    }
    EXPECT_TRUE(app.Logged("KNS132 'Beta' not found in System Name Table."));
    EXPECT_TRUE(app.Logged("KNS132 RSO IPAddress '10.0.0.5' located."));

    // The system addresses one by one, as the discussion set-up lists them.
    std::vector<std::string> addresses;
    std::string address;
    int offset = 0;
    while (net.GetNextSystemAddress(address, offset)) addresses.push_back(address);
    EXPECT_EQ(addresses, (std::vector<std::string>{"10.0.0.5", "10.0.0.11"}));
    EXPECT_EQ(offset, 0);
    offset = -1;
    EXPECT_FALSE(net.GetNextSystemAddress(address, offset));
}

TEST_F(NetManager, AnEmptyNameTableIsReadAgainAtTheNextLookup) {
    CTzNetManager net;
    std::string address = "old";
    EXPECT_FALSE(net.LookupRSOAddress(address, "alpha"));
    EXPECT_EQ(address, "");
    EXPECT_TRUE(app.Logged("KNS132 NetTable is empty, Unable to Get IP Address."));
    EXPECT_TRUE(fs::exists(BaseFolder() / "NetTable.dbf"));  // made empty

    WriteTable("0<>0<>001<>d<>t<>SNT<>alpha<>10.1.1.1<>\r\n");
    EXPECT_TRUE(net.LookupRSOAddress(address, "alpha"));
    EXPECT_EQ(address, "10.1.1.1");

    WriteTable("0<>0<>001<>d<>t<>SNT<>alpha<>10.2.2.2<>\r\n");
    EXPECT_TRUE(net.LookupRSOAddress(address, "alpha"));
    EXPECT_EQ(address, "10.1.1.1");  // kept until reloaded
    EXPECT_TRUE(net.ReloadNetTable());
    EXPECT_TRUE(net.LookupRSOAddress(address, "alpha"));
    EXPECT_EQ(address, "10.2.2.2");
}

TEST_F(NetManager, GroupNamesStaySortedWithoutDuplicatesOrEmptyNames) {
    CTzNetManager net;
    EXPECT_TRUE(net.AddUser("Carol"));
    EXPECT_TRUE(net.AddUser("Alice"));
    EXPECT_TRUE(net.AddUser("bob"));
    EXPECT_FALSE(net.AddUser("BOB"));
    EXPECT_FALSE(net.AddUser(""));
    // The walks stop at the first name that sorts after the one asked for,
    // so each name is found only in its sorted place.
    for (const char* name : {"alice", "Bob", "CAROL"}) EXPECT_TRUE(net.IsUser(name)) << name;
    EXPECT_FALSE(net.IsUser(""));
    EXPECT_TRUE(net.RemoveUser("Bob"));
    EXPECT_FALSE(net.IsUser("bob"));
    EXPECT_FALSE(net.RemoveUser("Bob"));
    EXPECT_FALSE(net.RemoveUser(""));
    EXPECT_TRUE(net.IsUser("Carol"));
}

TEST_F(NetManager, SocketErrorsGiveTheirReasonTexts) {
    CTzNetManager net;
    const struct {
        int err;
        const char* text;
    } cases[] = {
        {EINVAL, "Reason[IP address incorrect]"},
        {ENOTSOCK, "Reason[Socket operation on nonsocket]"},
        {EADDRINUSE, "Reason[address in use]"},
        {EADDRNOTAVAIL, "Reason[address not avail]"},
        {ETIMEDOUT, "Reason[network time out]"},
        {ECONNREFUSED, "Reason[connection refused]"},
        {ENETDOWN, "Reason[The Windows Sockets implementation detected that the network subsystem failed]"},
        {EFAULT, "Reason[The nSockAddrLen argument is too small (less than the size of a SOCKADDR structure)]"},
        {EALREADY, "Reason[A blocking Windows Sockets call is in progress]"},
        {EAFNOSUPPORT, "Reason[The specified address family is not supported by this port]"},
        {ENOBUFS, "Reason[Not enough buffers available, too many connections]"},
        {ECONNRESET, "Reason[The connection was reset by the remote side]"},
        {ECONNABORTED, "Reason[The connection aborted due to timeout]"},
        {EACCES, "Reason[Permission denied: ports below 1024 need privileges; set the base port on the Net page]"},
        {EHOSTUNREACH, "Reason[Unknown]"},
    };
    std::string text;
    for (const auto& c : cases) {
        net.GetSocketErrorText(text, tz::net::WsaFromErrno(c.err));
        EXPECT_EQ(text, c.text) << c.err;
    }
    net.GetSocketErrorText(text, 10065);
    EXPECT_EQ(text, "Reason[Unknown]");
}

// A server on 127.0.0.1 that never answers: its listening queue is kept
// full with connections it never accepts, so a further connect gets no
// answer at all (its SYN is dropped) until the connect gives up.
class SilentServer {
public:
    SilentServer() {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(m_listener, 0) != 0) return;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        for (int i = 0; i < 16; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            m_fillers.push_back(fd);
            connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 200) == 0) {  // this one got no answer: the queue is full
                m_silent = true;
                break;
            }
        }
    }
    ~SilentServer() {
        for (int fd : m_fillers) close(fd);
        close(m_listener);
    }
    // 0 when the queue could not be filled.
    int Port() const { return m_silent ? m_port : 0; }

private:
    int m_listener = -1;
    int m_port = 0;
    bool m_silent = false;
    std::vector<int> m_fillers;
};

// The connection is up while the configured server answers a connect; a
// refusal is an answer. Without a dialler a server that does not answer is
// reported without a question. The network drive S: is the "Drives" mapping.
TEST_F(NetManager, DialTestsTheServerAndDriveQueriesAnswerFromTheMapping) {
    TzScriptedAnswerer boxes;
    CTzNetManager net;
    net.SetDialWait(50);
    app.WriteProfileString("Network", "NetChatSrvr", "127.0.0.1");
    app.WriteProfileInt("Network", "NetChatPort", 1);  // nobody listens: refused
    EXPECT_TRUE(net.DialInternet());
    EXPECT_TRUE(boxes.Boxes().empty());

    SilentServer silent;
    ASSERT_NE(silent.Port(), 0);
    app.WriteProfileInt("Network", "NetChatPort", silent.Port());
    EXPECT_FALSE(net.DialInternet());
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"KNC125 No modem Dialer name defined in Net Settings."}));
    EXPECT_FALSE(net.HangUp());
    EXPECT_FALSE(net.ListRasConnections());

    // Drive S: unmapped, then mapped to a folder of this user.
    const std::string previous = tz::DriveMapping('S');
    tz::SetDriveMapping('S', "");
    const int before = static_cast<int>(boxes.Boxes().size());
    EXPECT_FALSE(net.GetDriveConnection());
    EXPECT_FALSE(net.GetDriveUser());
    const auto unmapped = boxes.Boxes();
    std::vector<std::string> texts;
    for (std::size_t i = before; i < unmapped.size(); ++i) texts.push_back(unmapped[i].caption + "|" + unmapped[i].text);
    EXPECT_EQ(texts, (std::vector<std::string>{"|Device S: not connected.", "|Connection unavailable",
                                               "WNetGetConnection error|WNetGetConnection failed; \nResult is 2250",
                                               "WNetGetUser error|WNetGetUser failed; \nResult is 2250"}));

    fs::create_directories(BaseFolder() / "Share");
    const std::string share = (BaseFolder() / "Share").string();
    tz::SetDriveMapping('S', share);
    EXPECT_TRUE(net.GetDriveConnection());
    EXPECT_EQ(boxes.Texts().back(), "Connection for drive S: is " + share);
    EXPECT_TRUE(net.GetDriveUser());
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(boxes.Texts().back(), std::string("User name for drive S: is ") + me->pw_name);
    const std::size_t shown = boxes.Boxes().size();
    EXPECT_TRUE(net.EnumerateNetResources());
    EXPECT_EQ(boxes.Boxes().size(), shown);  // the entries are not shown
    fs::remove_all(BaseFolder() / "Share");
    EXPECT_FALSE(net.EnumerateNetResources());
    EXPECT_EQ(boxes.Boxes().back().caption, "WNetEnumResource error");
    tz::SetDriveMapping('S', previous);
}

// The dialler of "NetDialerName" (a recording stand-in) is run from its
// argument vector after the question; the dial waits for the server and
// asks to go on; Hang up ends the dialler.
class Dialler : public NetManager {
protected:
    Dialler() {
        fs::create_directories(Folder());
        const std::string script = "#!/bin/sh\n"
                                   "printf '%s\\n' \"$@\" > '" + Record() + ".part' && mv '" + Record() + ".part' '" +
                                   Record() + "'\n"
                                   "trap 'echo ended > \"" + Ended() + "\"; exit 0' TERM\n"
                                   "while :; do sleep 0.02; done\n";
        std::ofstream(Folder() / "dial er.sh", std::ios::binary) << script;
        fs::permissions(Folder() / "dial er.sh", fs::perms::owner_all);
        app.WriteProfileString("Network", "NetDialerName", "\"" + (Folder() / "dial er.sh").string() + "\" -d $HOME;x");
        app.WriteProfileString("Network", "NetChatSrvr", "127.0.0.1");
        app.WriteProfileInt("Network", "NetChatPort", silent.Port());
        net.SetDialWait(20);
    }
    static fs::path Folder() { return BaseFolder() / "dialler"; }
    static std::string Record() { return (Folder() / "args.txt").string(); }
    static std::string Ended() { return (Folder() / "ended.txt").string(); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool Appears(const std::string& path) {
        for (int i = 0; i < 1500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return fs::exists(path);
    }
    bool HangUpEnabled() {
        struct Ui : CTzCmdUpdate {
            int enabled = -1;
            void Enable(bool on) override { enabled = on; }
            void SetCheck(int) override {}
        } ui;
        net.OnUpdateHangUp(ui);
        return ui.enabled == 1;
    }
    SilentServer silent;
    TzScriptedAnswerer boxes;
    CTzNetManager net;
};

TEST_F(Dialler, DeclinedRunsNothingAndABadProgramIsReported) {
    ASSERT_NE(silent.Port(), 0);
    boxes.Answer(IDNO);
    EXPECT_FALSE(net.DialInternet());
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"KNR125 OK to dial the Internet?"}));
    EXPECT_EQ(boxes.Boxes()[0].style & MB_ICONQUESTION, MB_ICONQUESTION);

    app.WriteProfileString("Network", "NetDialerName", (Folder() / "no such dialler").string());
    boxes.Answer(IDYES);
    EXPECT_FALSE(net.DialInternet());
    EXPECT_EQ(boxes.Texts().back(), "KNC125 Modem Dialer name defined in Net Settings is Invalid.");
    EXPECT_FALSE(HangUpEnabled());
    EXPECT_FALSE(fs::exists(Record()));
}

TEST_F(Dialler, TheDiallerRunsUntilHangUpEndsIt) {
    boxes.Answer(IDYES);  // dial
    boxes.Answer(IDNO);   // stop waiting
    EXPECT_FALSE(net.DialInternet());
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"KNR125 OK to dial the Internet?",
                                                       "KNR125 Continue to wait for the Internet connection?"}));
    const std::string command = app.GetProfileString("Network", "NetDialerName", "");
    EXPECT_TRUE(app.Logged("KNC125 Run " + command));
    ASSERT_TRUE(Appears(Record()));
    EXPECT_EQ(Read(Record()), "-d\n$HOME;x\n");  // no shell: nothing expanded

    EXPECT_TRUE(HangUpEnabled());
    // A second dial while the dialler runs waits for it: no second dialler.
    boxes.Answer(IDNO);
    EXPECT_FALSE(net.DialInternet());
    EXPECT_EQ(boxes.Texts().back(), "KNR125 Continue to wait for the Internet connection?");
    EXPECT_EQ(boxes.Texts().size(), 3u);
    app.m_options = TZOPT_SUPPORT;
    EXPECT_TRUE(net.ListRasConnections());
    EXPECT_EQ(boxes.Texts().back(),
              "The following RAS connections are currently active\n\nEntry name: " + command + "\n");

    EXPECT_TRUE(net.HangUp());
    EXPECT_EQ(Read(Ended()), "ended\n");
    EXPECT_FALSE(HangUpEnabled());
    EXPECT_FALSE(net.HangUp());
    EXPECT_FALSE(net.ListRasConnections());
}

TEST_F(Dialler, TheDialEndsWhenTheServerAnswers) {
    for (int i = 0; i < 100; ++i) boxes.Answer(IDYES);  // dial, then go on waiting
    std::atomic<int> dialled{-1};
    std::thread dial([&] { dialled = net.DialInternet() ? 1 : 0; });
    const bool ran = Appears(Record());
    app.WriteProfileInt("Network", "NetChatPort", 1);  // the line is up: an answer, if only a refusal
    dial.join();
    ASSERT_TRUE(ran);
    EXPECT_EQ(dialled.load(), 1);
    EXPECT_TRUE(HangUpEnabled());
    EXPECT_TRUE(net.HangUp());
}

}  // namespace
