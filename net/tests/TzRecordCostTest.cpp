// Records judged by their items before they are decoded: the decoder's item
// limits and the cost it counts for records not taken yet, and the node
// server under clients that send records of many empty items before their
// logon or after it (each item costs a string decoded and one byte on the
// wire).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TzNodeTestKit.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNetMsgCodec.h"
#include "tz/net/TzNodeServer.h"

using Lines = std::vector<std::string>;
using tz::net::TzNetMsgDecoder;

namespace {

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
         TzEncodeRecord(LOGON_REQ, "Service request", {"Org", "t", "ann", "ANN", "", "Modify", "HOST1"}), 0, false},
        {"sixteen items in two lists", tz::net::kItemsBeforeLogon, TzEmptyItemsRecord(LOGON_REQ, 8), 0, false},
        {"seventeen in the first list", tz::net::kItemsBeforeLogon, TzEncodeRecord(GET_FILE, "", Lines(17)),
         ItemsStart(17) - 4 + 2, true},
        {"nine and nine in two lists", tz::net::kItemsBeforeLogon, TzEmptyItemsRecord(LOGON_REQ, 9),
         ItemsStart(9) + 9 + 2, true},
        {"2 x 999,999 after the logon", 0, TzEmptyItemsRecord(GET_FILE, 999999), ItemsStart(999999) + 999999 + 6, true},
        {"2 x 500,000 after the logon", 0, TzEmptyItemsRecord(GET_FILE, 500000), 0, false},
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

// Each code has its items and bytes, and before the logon every record is
// a logon's size: a record that breaks its limit fails the stream as soon as
// its count or the prefix of a text that would break it arrives, with the
// limit in the reason.
TEST(RecordItems, TheLimitsOfARecordFollowItsCode) {
    const tz::net::TzRecordLimits before = tz::net::TzLimitsBeforeLogon();
    const tz::net::TzRecordLimits node = CTzNodeServer::NodeRecordLimits();
    const std::string longText = TzEncodeRecord(GET_FILE, std::string(std::size_t(1) << 20, 'x'));
    const std::string manyKiB = TzEncodeRecord(LOGON_REQ, "Service request", Lines(15, std::string(8 << 10, 'x')));
    const struct {
        const char* name;
        const tz::net::TzRecordLimits& limits;
        std::string record;
        std::size_t fed;    // bytes fed: the whole record, or up to where it fails
        const char* why;    // in the reason of the failure; null: taken
    } cases[] = {
        {"a logon before the logon", before,
         TzEncodeRecord(LOGON_REQ, "Service request", {"Org", "t", "ann", "ANN", "", "Modify", "HOST1"}), 0, nullptr},
        {"60,000 bytes before the logon", before, TzEncodeRecord(LOGON_REQ, std::string(60000, 'x')), 0, nullptr},
        {"a text of 1 MiB before the logon, at its prefix", before, longText, 10,
         "code 256 longer than the 65536 bytes taken before the logon"},
        {"15 items of 8 KiB before the logon", before, manyKiB, 70000,
         "code 16 longer than the 65536 bytes taken before the logon"},
        {"a replacement of 999,999 lines at the node port", node, TzEncodeRecord(REPLACE_FILE, "Roses.htx", Lines(999999)),
         0, nullptr},
        {"a file request of 16 items at the node port", node, TzEncodeRecord(GET_FILE, "Roses.htx", Lines(16)), 0,
         nullptr},
        {"a file request of 17 items at the node port", node, TzEncodeRecord(GET_FILE, "Roses.htx", Lines(17)),
         4 + 10 + 2, "code 256 with 17 items or more, beyond the 16 taken for that code at this port"},
        {"an address request of 999,999 items at the node port", node, TzEncodeRecord(GET_IP_ADDRESS, "", Lines(999999)),
         2 + 1 + 6, "code 70 with 999999 items or more, beyond the 16 taken for that code at this port"},
    };
    for (const auto& c : cases) {
        TzNetMsgDecoder d;
        d.SetLimits(c.limits);
        const std::size_t fed = c.fed ? c.fed : c.record.size();
        EXPECT_EQ(d.Feed(std::string_view(c.record).substr(0, fed)), !c.why) << c.name;
        EXPECT_EQ(d.HasRecord(), !c.why) << c.name;
        if (c.why) EXPECT_NE(d.Error().find(c.why), std::string::npos) << c.name << ": " << d.Error();
    }
}

// A large record is decoded as its bytes arrive, a read's worth at a time,
// so taking it costs no more than a few moves; once taken, the decoder
// holds nothing of it.
TEST(RecordItems, ALargeRecordIsDecodedAsItsBytesArrive) {
    const std::string record = TzEncodeRecord(REPLACE_FILE, "Roses.htx", Lines(999999));
    constexpr std::size_t kRead = 64 << 10;
    TzNetMsgDecoder d;
    std::size_t most = 0;  // the items one read decoded at most
    for (std::size_t at = 0; at + 1 < record.size(); at += kRead) {
        const std::size_t loaded = d.ItemsLoaded();
        ASSERT_TRUE(d.Feed(std::string_view(record).substr(at, std::min(kRead, record.size() - 1 - at))));
        most = std::max(most, d.ItemsLoaded() - loaded);
    }
    EXPECT_FALSE(d.HasRecord());
    // All but the last item, an empty one whose one byte is still to come.
    EXPECT_EQ(d.ItemsLoaded(), 999999u - 1);
    EXPECT_LE(most, kRead);
    EXPECT_GE(d.MemoryHeld(), 999999u * sizeof(std::string));
    ASSERT_TRUE(d.Feed(std::string_view(record).substr(record.size() - 1)));
    CTzNetMsg msg;
    ASSERT_TRUE(d.Take(msg));
    EXPECT_EQ(msg.m_nType, REPLACE_FILE);
    EXPECT_EQ(msg.m_strText, "Roses.htx");
    EXPECT_EQ(msg.m_List1.size(), 999999u);
    EXPECT_LT(d.MemoryHeld(), std::size_t(128) << 10);
}

// The records not taken yet are counted by what they cost decoded: a string
// for each item, though an empty item is one byte on the wire.
TEST(RecordItems, TheCostOfRecordsNotTakenCountsTheirItems) {
    TzNetMsgDecoder d;
    const std::string many = TzEmptyItemsRecord(GET_FILE, 50000);
    const std::string few = TzEncodeRecord(GET_FILE, std::string(100000, 'x'), {});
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

using Client = TzNodeTestClient;

class RecordCost : public TzNodeServerFixture {
protected:
    RecordCost() : TzNodeServerFixture("rcost", "rcost-id") {}
    TzNodeTestApp& App() override { return m_app; }
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);  // a refused client may write to a closed connection
        ASSERT_NO_FATAL_FAILURE(SetUpNodeServer(TzUserTableRecord("ANN", "ann", "YNNNNNYY")));
        ASSERT_TRUE(Start());
    }
    // A line logged that begins so and has that text in it.
    bool Logged(const std::string& prefix, const std::string& part) const {
        for (const auto& line : m_app.Lines())
            if (line.text.rfind(prefix, 0) == 0 && line.text.find(part) != std::string::npos) return true;
        return false;
    }

    TzNodeTestApp m_app;
};

}  // namespace

// Four addresses send, again and again, a record of 2 x 999,999 empty items
// (about 2 MB) before their logon, each on a new connection once it was
// answered or a second passed. Each is refused at its first count, so
// decoding them never holds the server thread: a right logon from another
// address is answered while they go on.
TEST_F(RecordCost, RecordsOfManyItemsBeforeTheLogonLeaveARightLogonElsewhereQuick) {
    const std::string heavy = TzEmptyItemsRecord(GET_FILE, 999999);
    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    std::vector<std::thread> hostile;
    for (const char* from : {"127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"}) {
        hostile.emplace_back([&, from] {
            while (!done) {
                Client client;
                if (!client.Connect(Port(), from, 1)) continue;
                // The server may close the connection before the write ends.
                client.WriteBytes(heavy);
                ++sent;
                client.Drain();
                // Not a flood of handshakes: the records are what is measured.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ASSERT_TRUE(TzEventually([&] { return sent >= 4; }));
    std::vector<double> millis;
    for (int i = 0; i < 9; ++i) {
        // The connection and its handshake are part of the logon.
        const auto start = std::chrono::steady_clock::now();
        // From another block: the senders' addresses are under penalties,
        // and so is their block, which nobody proved.
        Client right;
        ASSERT_TRUE(right.Connect(Port(), "127.0.1.2"));
        EXPECT_EQ(right.Logon("ann", "ANN"), "Logon Accepted") << i;
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    done = true;
    for (std::thread& t : hostile) t.join();
    std::printf("right logons beside four senders of heavy records: median %.0f ms, slowest %.0f ms (%d sent)\n",
                TzMedian(millis), *std::max_element(millis.begin(), millis.end()), sent.load());
    EXPECT_LT(TzMedian(millis), kTzHonestWaitMs);
    EXPECT_TRUE(m_app.LoggedPrefix("IAX146 Connection 127.0.0.3:"));
}

// The handful of items holds until the logon: a replacement of a thousand
// lines closes a connection that has not logged on (a request before the
// logon would otherwise only be dropped), and is answered on one that has.
// After the logon a request keeps to the items its code reads: an address
// request of a thousand items closes the connection.
TEST_F(RecordCost, ARequestOfManyItemsIsTakenOnlyAfterTheLogonAndOnlyByACodeThatUsesThem) {
    const std::string replace = TzEncodeRecord(REPLACE_FILE, "Roses.htx", Lines(1000, "line"));
    Lines items(1000);
    items[0] = "NoSuchSystem";
    const std::string address = TzEncodeRecord(GET_IP_ADDRESS, "", items);
    Client early;
    ASSERT_TRUE(early.Connect(Port(), "127.0.0.2"));
    ASSERT_TRUE(early.WriteBytes(replace));
    // The connection is gone: the logon behind the request is never read.
    EXPECT_NE(early.Logon("ann", "ANN"), "Logon Accepted");
    EXPECT_TRUE(m_app.LoggedPrefix("IAX146 Connection 127.0.0.2:"));

    Client late;
    ASSERT_TRUE(late.Connect(Port(), "127.0.0.3"));
    ASSERT_EQ(late.Logon("ann", "ANN"), "Logon Accepted");
    ASSERT_TRUE(late.WriteBytes(replace));
    CTzNetMsg reply;
    ASSERT_TRUE(late.Receive(reply));
    EXPECT_EQ(reply.m_nType & NETMSG_CODE_MASK, REPLACE_FILE);
    late.WriteBytes(address);
    EXPECT_TRUE(late.Drain());
    EXPECT_TRUE(Logged("IAX146 Connection 127.0.0.3:", "a record of code 70 with 1000 items or more, beyond the 16 "
                                                     "taken for that code at this port"));
}

// The limits belong to the connection: after a replacement of 2 MiB (more
// than a connection's decoder keeps room for), an address request of a
// thousand items still closes it.
TEST_F(RecordCost, TheLimitsOfAConnectionHoldAfterALargeRecord) {
    Lines items(1000);
    items[0] = "NoSuchSystem";
    Client client;
    ASSERT_TRUE(client.Connect(Port(), "127.0.0.2"));
    ASSERT_EQ(client.Logon("ann", "ANN"), "Logon Accepted");
    ASSERT_TRUE(client.WriteBytes(TzEncodeRecord(REPLACE_FILE, "Roses.htx", Lines(2048, std::string(1024, 'x')))));
    CTzNetMsg reply;
    ASSERT_TRUE(client.Receive(reply));
    EXPECT_EQ(reply.m_nType & NETMSG_CODE_MASK, REPLACE_FILE);
    client.WriteBytes(TzEncodeRecord(GET_IP_ADDRESS, "", items));
    EXPECT_TRUE(client.Drain());
    EXPECT_TRUE(Logged("IAX146 Connection 127.0.0.2:", "beyond the 16 taken for that code at this port"));
}

// Two connections logged on with a read right send, again and again,
// records of 999,999 empty items: file requests, which read none of them,
// close their connections at the count; replacements, whose code carries a
// topic's lines, are taken, decoded a read at a time as they arrive. A right
// user's requests are answered meanwhile.
TEST_F(RecordCost, RecordsOfManyItemsAfterTheLogonLeaveARightUsersRequestsQuick) {
    const std::string fileRequest = TzEncodeRecord(GET_FILE, "Roses.htx", Lines(999999));
    const std::string replacement = TzEncodeRecord(REPLACE_FILE, "Roses.htx", Lines(999999));
    std::atomic<bool> done{false};
    std::atomic<int> sent{0}, answered{0};
    std::vector<std::thread> hostile;
    // The hostile clients now connected, so that the end stops their reads.
    std::mutex connectedMutex;
    std::set<Client*> connected;
    auto stopHostile = [&] {
        done = true;
        std::lock_guard lock(connectedMutex);
        for (Client* client : connected) client->Shutdown();
    };
    for (int i = 0; i < 2; ++i) {
        const std::string from = "127.0.0." + std::to_string(i + 3);
        const bool replaces = i % 2 == 1;
        hostile.emplace_back([&, from, replaces] {
            while (!done) {
                Client client;
                // A replacement's answer waits for its decode and write,
                // however slow the machine: a client that gave up on it
                // would send the record again and again, never answered.
                if (!client.Connect(Port(), from, 60) || client.Logon("ann", "ANN") != "Logon Accepted") continue;
                {
                    std::lock_guard lock(connectedMutex);
                    if (done) break;
                    connected.insert(&client);
                }
                struct Leave {
                    std::mutex& mutex;
                    std::set<Client*>& set;
                    Client* client;
                    ~Leave() {
                        std::lock_guard lock(mutex);
                        set.erase(client);
                    }
                } leave{connectedMutex, connected, &client};
                CTzNetMsg reply;
                while (!done && client.WriteBytes(replaces ? replacement : fileRequest)) {
                    ++sent;
                    if (!client.Receive(reply)) break;
                    if (replaces) ++answered;
                }
            }
        });
    }
    const TzJoinedThreads joined(done, hostile);
    ASSERT_TRUE(TzEventually([&] { return sent >= 2; }));
    Client right;
    ASSERT_TRUE(right.Connect(Port(), "127.0.0.2"));
    ASSERT_EQ(right.Logon("ann", "ANN"), "Logon Accepted");
    std::vector<double> millis;
    for (int i = 0; i < 9; ++i) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(right.Ask(GET_FILE, "Roses.htx"), "(closed)") << i;
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The replacements are taken too, however slow the build decodes them.
    EXPECT_TRUE(TzEventually([&] { return answered > 0; }));
    stopHostile();
    for (std::thread& t : hostile) t.join();
    std::printf("a right user's requests beside two senders of 999,999 items: median %.0f ms, slowest %.0f ms "
                "(%d sent, %d replacements answered)\n",
                TzMedian(millis), *std::max_element(millis.begin(), millis.end()), sent.load(), answered.load());
    EXPECT_LT(TzMedian(millis), kTzHonestWaitMs);
    EXPECT_TRUE(Logged("IAX146 Connection 127.0.0.3:", "a record of code 256 with 999999 items or more"));
}
