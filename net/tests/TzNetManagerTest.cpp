// The network manager's settings and tables: NetOpt, the defaults, the
// system name table, the discussion group names, the socket error texts and
// the dial-up and network-provider answers on Linux.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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
        {0, nullptr, 0x801},
        {TZOPT_WIZARD_LOCAL, nullptr, 0x803},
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
    EXPECT_TRUE(net.SetNetOpt(0x1, 0x200));
    EXPECT_EQ(app.GetProfileInt("Options", "NetOpt", -1), 0xA00);
    EXPECT_EQ(net.GetNetOpt(true), 0xA00u);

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

// Linux has no dial-up: the connection is always up, nothing is hung up,
// there are no dial-up entries, and the network-provider queries say that
// the service does not exist here.
TEST_F(NetManager, DialUpAndNetworkProviderAnswersOnLinux) {
    TzScriptedAnswerer boxes;
    CTzNetManager net;
    EXPECT_TRUE(net.DialInternet());
    EXPECT_TRUE(net.DialInternet());
    EXPECT_FALSE(net.HangUp());
    EXPECT_FALSE(net.ListRasConnections());
    EXPECT_TRUE(boxes.Boxes().empty());

    struct Ui : CTzCmdUpdate {
        int enabled = -1;
        void Enable(bool on) override { enabled = on; }
        void SetCheck(int) override {}
    } ui;
    net.OnUpdateHangUp(ui);
    EXPECT_EQ(ui.enabled, 0);

    EXPECT_FALSE(net.GetDriveConnection());
    EXPECT_FALSE(net.GetDriveUser());
    EXPECT_FALSE(net.EnumerateNetResources());
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 3u);
    const char* calls[] = {"WNetGetConnection error", "WNetGetUser error", "WNetOpenEnum error"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i].caption, calls[i]);
        EXPECT_EQ(shown[i].text,
                  "Linux failed with code 50;\nThere are no network drives or network-provider services on this "
                  "system.");
    }
    EXPECT_TRUE(net.ReportNetError(2250, "WNetGetConnection"));
    EXPECT_EQ(boxes.Boxes().back().text, "WNetGetConnection failed; \nResult is 2250");

    app.m_options = TZOPT_SUPPORT;
    EXPECT_FALSE(net.ListRasConnections());
    EXPECT_EQ(boxes.Boxes().back().text, "The following RAS connections are currently active\n\n");
}

}  // namespace
