#include "tz/net/TzNetMsgCodec.h"

#include <gtest/gtest.h>

#include <string>

#include "tz/kb/TzNetMsg.h"

using namespace tz::net;

namespace {

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(char(b));
    return s;
}

struct Golden {
    const char* name;
    uint32_t type;
    std::string text;
    std::vector<std::string> list1;
    std::vector<std::string> list2;
    std::string bytes;  // the record's archive form
};

std::vector<Golden> GoldenRecords() {
    std::vector<Golden> g;
    g.push_back({"logon", 16, "Topic", {}, {}, Bytes({0x10, 0, 5}) + "Topic" + Bytes({0, 0})});
    g.push_back({"short form drops the second list", 256, "", {"a"}, {"dropped"},
                 Bytes({0x00, 0x01, 0, 1, 0, 1}) + "a"});
    g.push_back({"extended", 0x51000, "T", {"x"}, {"yz"},
                 Bytes({0x00, 0x10, 0x05, 0x00, 1}) + "T" + Bytes({1, 0, 1}) + "x" + Bytes({1, 0, 2}) + "yz"});
    g.push_back({"text of 254", 1, std::string(254, 'a'), {}, {},
                 Bytes({1, 0, 0xFE}) + std::string(254, 'a') + Bytes({0, 0})});
    g.push_back({"text of 255", 1, std::string(255, 'b'), {}, {},
                 Bytes({1, 0, 0xFF, 0xFF, 0x00}) + std::string(255, 'b') + Bytes({0, 0})});
    g.push_back({"text of 65534", 1, std::string(65534, 'c'), {}, {},
                 Bytes({1, 0, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}) + std::string(65534, 'c') + Bytes({0, 0})});
    std::string list(0xFFFF, '\0');
    g.push_back({"list of 0xFFFF", 2, "", std::vector<std::string>(0xFFFF), {},
                 Bytes({2, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}) + list});
    return g;
}

void ExpectMsg(const CTzNetMsg& m, const Golden& g) {
    EXPECT_EQ(m.m_nType, g.type) << g.name;
    EXPECT_EQ(m.m_strText, g.text) << g.name;
    EXPECT_EQ(m.m_List1, g.list1) << g.name;
    EXPECT_EQ(m.m_List2, (g.type & NETMSG_EXTENDED) ? g.list2 : std::vector<std::string>{}) << g.name;
}

}  // namespace

TEST(NetMsgCodec, GoldenRecordsEncodeAndDecodeWholeAndByteByByte) {
    for (const Golden& g : GoldenRecords()) {
        CTzNetMsg msg;
        msg.m_nType = g.type;
        msg.m_strText = g.text;
        msg.m_List1 = g.list1;
        msg.m_List2 = g.list2;
        EXPECT_EQ(TzEncodeNetMsg(msg), g.bytes) << g.name;

        TzNetMsgDecoder whole;
        ASSERT_TRUE(whole.Feed(g.bytes)) << g.name;
        CTzNetMsg a;
        ASSERT_TRUE(whole.Take(a)) << g.name;
        ExpectMsg(a, g);
        EXPECT_FALSE(whole.HasRecord());
        EXPECT_FALSE(whole.HasPartial());

        TzNetMsgDecoder bytewise;
        for (size_t i = 0; i < g.bytes.size(); ++i) {
            EXPECT_FALSE(bytewise.HasRecord()) << g.name << " complete early at " << i;
            ASSERT_TRUE(bytewise.Feed(std::string_view(g.bytes).substr(i, 1))) << g.name;
        }
        CTzNetMsg b;
        ASSERT_TRUE(bytewise.Take(b)) << g.name;
        ExpectMsg(b, g);
    }
}

TEST(NetMsgCodec, RecordsOfOneChunkAreAllReadyAndAPartialOneWaits) {
    const std::string logon = Bytes({0x10, 0, 5}) + "Topic" + Bytes({0, 0});
    const std::string close = Bytes({1, 0, 0, 0, 0});
    TzNetMsgDecoder d;
    ASSERT_TRUE(d.Feed(logon + close + close.substr(0, 3)));
    EXPECT_EQ(d.RecordsReady(), 2u);
    EXPECT_TRUE(d.HasPartial());
    CTzNetMsg m1, m2, m3;
    ASSERT_TRUE(d.Take(m1));
    ASSERT_TRUE(d.Take(m2));
    EXPECT_EQ(m1.m_nType, LOGON_REQ);
    EXPECT_EQ(m2.m_nType, CLOSE_REQ);
    EXPECT_FALSE(d.Take(m3));
    ASSERT_TRUE(d.Feed(close.substr(3)));
    ASSERT_TRUE(d.Take(m3));
    EXPECT_EQ(m3.m_nType, CLOSE_REQ);
}

// Small records cost far more decoded than on the wire: past the bound the
// later ones wait as bytes, and follow the takes in order; a malformed one
// behind them fails the stream only once those before it are decoded.
TEST(NetMsgCodec, RecordsDecodedAheadStayWithinTheBoundAndFollowTheTakes) {
    const std::string close = Bytes({1, 0, 0, 0, 0});
    constexpr std::size_t kRecords = 2000;
    const std::size_t one = TzRecordCost(close.size(), 0);
    const std::size_t bound = 8 * one;
    std::string stream;
    for (std::size_t i = 0; i < kRecords; ++i) stream += close;
    const std::string repeatedWide = Bytes({1, 0, 0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF});
    TzNetMsgDecoder d(bound);
    ASSERT_TRUE(d.Feed(stream + repeatedWide));
    EXPECT_EQ(d.RecordsReady(), 8u);
    EXPECT_FALSE(d.HasPartial());  // the waiting bytes are no record begun
    EXPECT_LT(d.MemoryHeld(), bound + 2 * stream.size());
    std::size_t taken = 0;
    CTzNetMsg m;
    while (d.Take(m)) {
        ++taken;
        EXPECT_EQ(m.m_nType, CLOSE_REQ);
        EXPECT_LE(d.CostReady(), bound);
        if (!d.DecodeWaiting()) break;
    }
    while (d.Take(m)) ++taken;
    EXPECT_EQ(taken, kRecords);
    EXPECT_TRUE(d.Failed());
    EXPECT_FALSE(d.DecodeWaiting());
}

TEST(NetMsgCodec, WideTextsBecomeEightBitText) {
    // Marker FF FEFF, length 2, then "Hi" in UTF-16.
    TzNetMsgDecoder d;
    ASSERT_TRUE(d.Feed(Bytes({1, 0, 0xFF, 0xFE, 0xFF, 2, 'H', 0, 'i', 0, 0, 0})));
    CTzNetMsg m;
    ASSERT_TRUE(d.Take(m));
    EXPECT_EQ(m.m_strText, "Hi");
}

TEST(NetMsgCodec, OverLimitsAndMalformedStreamsFailAtOnceKeepingEarlierRecords) {
    const std::string good = Bytes({1, 0, 0, 0, 0});
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"list count above a million", Bytes({1, 0, 0, 0xFF, 0xFF, 0x41, 0x42, 0x0F, 0x00})},
        {"text above 1 MiB", Bytes({1, 0, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x10, 0x00})},
        {"64-bit text length", Bytes({1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"repeated wide marker", Bytes({1, 0, 0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF})},
        // 16 texts of 1 MiB: each text is in limits, the record is not; the
        // 16th text's prefix is enough to tell.
        {"record above 16 MiB", [] {
             const std::string prefix = Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x10, 0x00});
             std::string s = Bytes({0, 0, 0, 16, 0});
             for (int i = 0; i < 15; ++i) s += prefix + std::string(size_t(1) << 20, 'x');
             return s + prefix;
         }()},
    };
    for (const auto& c : cases) {
        TzNetMsgDecoder d;
        // Failure comes as soon as the offending prefix is there: no waiting
        // for (or buffering of) the announced bytes.
        EXPECT_FALSE(d.Feed(good + c.bytes)) << c.name;
        EXPECT_TRUE(d.Failed()) << c.name;
        EXPECT_FALSE(d.Error().empty()) << c.name;
        EXPECT_FALSE(d.Feed(good)) << c.name;
        EXPECT_EQ(d.RecordsReady(), 1u) << c.name;
        EXPECT_FALSE(d.HasPartial()) << c.name;
    }
}
