// Records judged by their items before they are decoded: the decoder's item
// limits and the cost it counts for records not taken yet, and the node
// server under clients that send records of many empty items before their
// logon (each item costs a string decoded and one byte on the wire).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "TzNodeTestKit.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNetMsgCodec.h"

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

    TzNodeTestApp m_app;
};

}  // namespace

// Four addresses send, again and again, a record of 2 x 999,999 empty items
// (about 2 MB) before their logon, each on a new connection once it was
// answered or a second passed. Each is refused at its first count, so
// decoding them never holds the server thread: a right logon from another
// address is answered within a second at the median.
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
        Client right;
        ASSERT_TRUE(right.Connect(Port(), "127.0.0.2"));
        EXPECT_EQ(right.Logon("ann", "ANN"), "Logon Accepted") << i;
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    done = true;
    for (std::thread& t : hostile) t.join();
    std::printf("right logons beside four senders of heavy records: median %.0f ms, slowest %.0f ms (%d sent)\n",
                TzMedian(millis), *std::max_element(millis.begin(), millis.end()), sent.load());
    EXPECT_LT(TzMedian(millis), 1000.0);
    EXPECT_TRUE(m_app.LoggedPrefix("IAX146 Connection 127.0.0.3:"));
}

// The handful of items holds until the logon only: the same request of a
// thousand items closes a connection that has not logged on (a request
// before the logon would otherwise only be dropped), and is answered on one
// that has.
TEST_F(RecordCost, ARequestOfManyItemsIsTakenOnlyAfterTheLogon) {
    Lines items(1000);
    items[0] = "NoSuchSystem";
    const std::string request = TzEncodeRecord(GET_IP_ADDRESS, "", items);
    Client early;
    ASSERT_TRUE(early.Connect(Port(), "127.0.0.2"));
    ASSERT_TRUE(early.WriteBytes(request));
    // The connection is gone: the logon behind the request is never read.
    EXPECT_NE(early.Logon("ann", "ANN"), "Logon Accepted");
    EXPECT_TRUE(m_app.LoggedPrefix("IAX146 Connection 127.0.0.2:"));

    Client late;
    ASSERT_TRUE(late.Connect(Port(), "127.0.0.2"));
    ASSERT_EQ(late.Logon("ann", "ANN"), "Logon Accepted");
    ASSERT_TRUE(late.WriteBytes(request));
    CTzNetMsg reply;
    ASSERT_TRUE(late.Receive(reply));
    EXPECT_EQ(reply.m_nType, GET_IP_ADDRESS);
    EXPECT_EQ(reply.m_List1.size(), 1000u);
}
