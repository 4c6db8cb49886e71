// Records judged by their items before they are decoded: the decoder's item
// limits and the cost it counts for records not taken yet, and the node
// server under clients that send records of many empty items before their
// logon (each item costs a string decoded and one byte on the wire).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNullNet.h"
#include "TzTestFolder.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNetMsgCodec.h"
#include "tz/net/TzNodeServer.h"
#include "tz/net/TzTls.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using tz::net::TzNetMsgDecoder;

namespace {

std::string Encode(uint32_t type, const std::string& text, Lines list1, Lines list2 = {}) {
    CTzNetMsg msg;
    msg.m_nType = type;
    msg.m_strText = text;
    msg.m_List1 = std::move(list1);
    msg.m_List2 = std::move(list2);
    return tz::net::TzEncodeNetMsg(msg);
}

// A record of the extended form whose two lists hold `items` empty texts
// each: about one byte on the wire per item.
std::string EmptyItems(uint32_t code, std::size_t items) {
    return Encode(code | NETMSG_EXTENDED, "", Lines(items), Lines(items));
}

// Where the items of an extended record with an empty text begin: the type
// word (4 bytes), the text's prefix (1) and the first count (2, or 6 from
// 0xFFFF items on).
std::size_t ItemsStart(std::size_t items) { return 4 + 1 + (items < 0xFFFF ? 2 : 6); }

}  // namespace

// A record is refused at its count, before its items have arrived, when it
// declares more than the decoder takes: the items of both lists together.
TEST(RecordItems, ARecordDeclaringMoreItemsThanTakenFailsAtItsCount) {
    const struct {
        const char* name;
        std::size_t limit;  // 0: the decoder's own
        std::string record;
        std::size_t fed;    // bytes fed: the whole record, or up to its first items
        bool fails;
    } cases[] = {
        {"a logon of seven items before the logon", tz::net::kItemsBeforeLogon,
         Encode(LOGON_REQ, "Service request", {"Org", "t", "ann", "ANN", "", "Modify", "HOST1"}), 0, false},
        {"sixteen items in two lists", tz::net::kItemsBeforeLogon, EmptyItems(LOGON_REQ, 8), 0, false},
        {"seventeen in the first list", tz::net::kItemsBeforeLogon, Encode(GET_FILE, "", Lines(17)),
         ItemsStart(17) - 4 + 2, true},
        {"nine and nine in two lists", tz::net::kItemsBeforeLogon, EmptyItems(LOGON_REQ, 9),
         ItemsStart(9) + 9 + 2, true},
        {"2 x 999,999 after the logon", 0, EmptyItems(GET_FILE, 999999), ItemsStart(999999) + 999999 + 6, true},
        {"2 x 500,000 after the logon", 0, EmptyItems(GET_FILE, 500000), 0, false},
    };
    for (const auto& c : cases) {
        TzNetMsgDecoder d;
        if (c.limit) d.SetItemLimit(c.limit);
        const std::size_t fed = c.fed ? c.fed : c.record.size();
        EXPECT_EQ(d.Feed(std::string_view(c.record).substr(0, fed)), !c.fails) << c.name;
        EXPECT_EQ(d.Failed(), c.fails) << c.name;
        EXPECT_EQ(d.HasRecord(), !c.fails) << c.name;
        if (c.fails) EXPECT_NE(d.Error().find("items"), std::string::npos) << c.name << ": " << d.Error();
    }
}

// The records not taken yet are counted by what they cost decoded: a string
// for each item, though an empty item is one byte on the wire.
TEST(RecordItems, TheCostOfRecordsNotTakenCountsTheirItems) {
    TzNetMsgDecoder d;
    const std::string many = EmptyItems(GET_FILE, 50000);
    const std::string few = Encode(GET_FILE, std::string(100000, 'x'), {});
    ASSERT_TRUE(d.Feed(many + few));
    EXPECT_EQ(d.BytesReady(), many.size() + few.size());
    EXPECT_GE(d.CostReady(), 100000 * sizeof(std::string) + 100000);

    CTzNetMsg first;
    ASSERT_TRUE(d.Take(first));
    EXPECT_EQ(first.m_List1.size() + first.m_List2.size(), 100000u);
    // A decoded record costs no more than was counted for it.
    CTzNetMsg second;
    const std::size_t counted = d.CostReady();
    ASSERT_TRUE(d.Take(second));
    EXPECT_LE(tz::net::TzRecordCost(second), counted);
    EXPECT_EQ(d.CostReady(), 0u);
}

namespace {

// A block of ports of this process (the tests run as processes of their own).
int FreeBasePort() {
    constexpr int kBlock = 40;
    const int block = 37000 + static_cast<int>(getpid() % 200) * kBlock;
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

bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 6000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

class TestNet : public CTzNullNet {
public:
    uint32_t GetNetOpt(bool) override { return NETOPT_RSO_SERVER | NETOPT_CHECK_USER; }
    bool TestNetOpt(uint32_t bits) override { return (GetNetOpt(false) & bits) != 0; }
    void GetComputerName(std::string& name) override { name = "HOST1"; }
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

// A node client on a blocking TLS connection from the address given (the
// whole of 127.0.0.0/8 is this machine).
class Client {
public:
    ~Client() {
        if (m_ssl) SSL_free(m_ssl);
        if (m_fd >= 0) close(m_fd);
    }
    // Reads wait that many seconds at most.
    bool Connect(int port, const char* from, long waitSeconds = 30) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{waitSeconds, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        const int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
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
    bool Write(const std::string& bytes) {
        return SSL_write(m_ssl, bytes.data(), int(bytes.size())) == int(bytes.size());
    }
    // False when the connection ends before a whole record.
    bool Receive(CTzNetMsg& msg) {
        char buf[4096];
        while (!m_decoder.HasRecord()) {
            const int got = SSL_read(m_ssl, buf, sizeof buf);
            if (got <= 0) return false;
            m_decoder.Feed(std::string_view(buf, std::size_t(got)));
        }
        return m_decoder.Take(msg);
    }
    // The answer's text, or "(closed)".
    std::string Logon(const std::string& user, const std::string& id) {
        if (!Write(Encode(LOGON_REQ, "Service request", {"Org", "secret12", user, id, "", "Modify", "HOST1"})))
            return "(unsent)";
        CTzNetMsg reply;
        return Receive(reply) ? reply.m_strText : "(closed)";
    }
    // Reads until the server ends the connection or the wait is over.
    void Drain() {
        char buf[4096];
        while (SSL_read(m_ssl, buf, sizeof buf) > 0) {
        }
    }

private:
    int m_fd = -1;
    SSL* m_ssl = nullptr;
    TzNetMsgDecoder m_decoder;
};

std::string UserRecord(const std::string& id, const std::string& name) {
    return "0<>0<>001<>03/15/24<>12:00:00<>User<>" + id + "<>" + name + "<>" + *TzHashUserToken("secret12") +
           "<>YNNNNNYY<>\r\n";
}

class RecordCost : public ::testing::Test {
protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);  // a refused client may write to a closed connection
        m_kb.CopySample();
        m_kb.Write("TzBUsr.utf", UserRecord("ANN", "ann"));
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_SYSTEM;
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_identity = TzTestFolder("rcost-id");
        fs::create_directories(m_identity);
        tz::net::TzSetServerIdentityFolder(m_identity.string());
        m_previousWindows = TzSetMsgWindowFactory(&m_windows);
        m_base = FreeBasePort();
        ASSERT_NE(m_base, 0);
        m_app.WriteProfileInt("Network", "NetChatPort", m_base);
        m_app.WriteProfileString("Network", "NetAddr", "127.0.0.1");
        m_server = new CTzNodeServer;
        m_server->SetAutoDelete(false);
        ASSERT_TRUE(m_server->CreateThread(false));
        ASSERT_TRUE(Eventually([&] { return m_app.LoggedPrefix("SBS120 RSO Server has Started."); }));
    }
    void TearDown() override {
        if (m_server) {
            m_server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
            m_server->WaitForEnd(TZ_INFINITE);
            delete m_server;
        }
        m_app.mgr.StopThreads();
        TzSetMsgWindowFactory(m_previousWindows);
        tz::net::TzSetServerIdentityFolder({});
        fs::remove_all(m_identity);
    }
    int Port() const { return m_base + 1; }

    TzKbBuilder m_kb{TzTestFolder("rcost")};
    NodeApp m_app;
    fs::path m_identity;
    TzHeadlessMsgWindows m_windows;
    TzMsgWindowFactory* m_previousWindows = nullptr;
    int m_base = 0;
    CTzNodeServer* m_server = nullptr;
};

}  // namespace

// Four addresses send, again and again, a record of 2 x 999,999 empty items
// (about 2 MB) before their logon, each on a new connection once it was
// answered or a second passed. Each is refused at its first count, so
// decoding them never holds the server thread: a right logon from another
// address is answered within a second at the median.
TEST_F(RecordCost, RecordsOfManyItemsBeforeTheLogonLeaveARightLogonElsewhereQuick) {
    const std::string heavy = EmptyItems(GET_FILE, 999999);
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    std::vector<std::thread> hostile;
    for (const char* from : {"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"}) {
        hostile.emplace_back([&, from] {
            while (!done) {
                Client client;
                if (!client.Connect(Port(), from, 1)) continue;
                // The server may close the connection before the write ends.
                client.Write(heavy);
                ++sent;
                client.Drain();
                // Not a flood of handshakes: the records are what is measured.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ASSERT_TRUE(Eventually([&] { return sent >= 4; }));
    std::vector<double> millis;
    for (int i = 0; i < 9; ++i) {
        // The connection and its handshake are part of the logon.
        const auto start = std::chrono::steady_clock::now();
        Client right;
        ASSERT_TRUE(right.Connect(Port(), "127.0.0.2"));
        EXPECT_EQ(right.Logon("ann", "ANN"), "Logon Accepted") << i;
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    done = true;
    for (std::thread& t : hostile) t.join();
    std::sort(millis.begin(), millis.end());
    std::printf("right logons beside four senders of heavy records: median %.0f ms, slowest %.0f ms (%d sent)\n",
                millis[millis.size() / 2], millis.back(), sent.load());
    EXPECT_LT(millis[millis.size() / 2], 1000.0);
    EXPECT_TRUE(m_app.LoggedPrefix("IAX146 Connection 127.0.0.3:"));
}

// The handful of items holds until the logon only: the same request of a
// thousand items closes a connection that has not logged on (a request
// before the logon would otherwise only be dropped), and is answered on one
// that has.
TEST_F(RecordCost, ARequestOfManyItemsIsTakenOnlyAfterTheLogon) {
    Lines items(1000);
    items[0] = "NoSuchSystem";
    const std::string request = Encode(GET_IP_ADDRESS, "", items);
    Client early;
    ASSERT_TRUE(early.Connect(Port(), "127.0.0.2"));
    ASSERT_TRUE(early.Write(request));
    // The connection is gone: the logon behind the request is never read.
    EXPECT_NE(early.Logon("ann", "ANN"), "Logon Accepted");
    EXPECT_TRUE(m_app.LoggedPrefix("IAX146 Connection 127.0.0.2:"));

    Client late;
    ASSERT_TRUE(late.Connect(Port(), "127.0.0.2"));
    ASSERT_EQ(late.Logon("ann", "ANN"), "Logon Accepted");
    ASSERT_TRUE(late.Write(request));
    CTzNetMsg reply;
    ASSERT_TRUE(late.Receive(reply));
    EXPECT_EQ(reply.m_nType, GET_IP_ADDRESS);
    EXPECT_EQ(reply.m_List1.size(), 1000u);
}
