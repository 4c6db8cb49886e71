#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TzArchiveBytes.h"
#include "TzTestApp.h"
#include "tz/kb/TzNetMsg.h"

namespace {

std::string Prefix(size_t n) {
    CTzNetMsg msg;
    msg.m_strText.assign(n, 'x');
    return TzStoreBytes(msg).substr(2, n < 255 ? 1 : 3);
}

}  // namespace

TEST(TzNetMsg, LogonRequestBytes) {
    CTzNetMsg msg;
    msg.m_nType = LOGON_REQ;
    msg.m_strText = "Topic";
    const std::string bytes = TzStoreBytes(msg);
    EXPECT_EQ(bytes, TzBytes({0x10, 0x00, 0x05, 'T', 'o', 'p', 'i', 'c', 0x00, 0x00}));

    CTzNetMsg in;
    EXPECT_EQ(TzLoadBytes(in, bytes), bytes.size());
    EXPECT_EQ(in.m_nType, LOGON_REQ);
    EXPECT_EQ(in.m_strText, "Topic");
    EXPECT_TRUE(in.m_List1.empty());
    EXPECT_TRUE(in.m_List2.empty());
}

TEST(TzNetMsg, PlainFormLeavesOutHighHalfAndSecondList) {
    CTzNetMsg msg;
    msg.m_nType = 0x70000 | GET_FILE;  // high half without the extended bit
    msg.m_strText = "a";
    msg.m_List1 = {"l1"};
    msg.m_List2 = {"dropped"};
    const std::string bytes = TzStoreBytes(msg);
    EXPECT_EQ(bytes, TzBytes({0x00, 0x01, 0x01, 'a', 0x01, 0x00, 0x02, 'l', '1'}));

    CTzNetMsg in;
    TzLoadBytes(in, bytes);
    EXPECT_EQ(in.m_nType, GET_FILE);
    EXPECT_EQ(in.m_List1, std::vector<std::string>{"l1"});
    EXPECT_TRUE(in.m_List2.empty());
}

TEST(TzNetMsg, ExtendedFormCarriesHighHalfAndSecondList) {
    CTzNetMsg msg;
    msg.m_nType = 0x50000 | NETMSG_EXTENDED;
    msg.m_strText = "t";
    msg.m_List1 = {"a", "b"};
    msg.m_List2 = {"c"};
    const std::string bytes = TzStoreBytes(msg);
    EXPECT_EQ(bytes, TzBytes({0x00, 0x10, 0x05, 0x00, 0x01, 't', 0x02, 0x00, 0x01, 'a', 0x01, 'b', 0x01, 0x00,
                              0x01, 'c'}));

    CTzNetMsg in;
    EXPECT_EQ(TzLoadBytes(in, bytes), bytes.size());
    EXPECT_EQ(in.m_nType, 0x51000u);
    EXPECT_EQ(in.m_strText, "t");
    EXPECT_EQ(in.m_List1, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(in.m_List2, std::vector<std::string>{"c"});
}

TEST(TzNetMsg, TextLengthPrefixes) {
    EXPECT_EQ(Prefix(0), TzBytes({0x00}));
    EXPECT_EQ(Prefix(254), TzBytes({0xFE}));
    EXPECT_EQ(Prefix(255), TzBytes({0xFF, 0xFF, 0x00}));
    EXPECT_EQ(Prefix(65533), TzBytes({0xFF, 0xFD, 0xFF}));
}

TEST(TzNetMsg, LoadAppendsToListsUntilReset) {
    CTzNetMsg out;
    out.m_nType = NEW_DOCUMENT | NETMSG_EXTENDED;
    out.m_strText = "new";
    out.m_List1 = {"x"};
    out.m_List2 = {"y"};
    const std::string bytes = TzStoreBytes(out);

    CTzNetMsg msg;
    msg.m_strPeer = "Clt";
    msg.m_strText = "old";
    msg.m_List1 = {"kept"};
    TzLoadBytes(msg, bytes);
    EXPECT_EQ(msg.m_strText, "new");
    EXPECT_EQ(msg.m_List1, (std::vector<std::string>{"kept", "x"}));
    EXPECT_EQ(msg.m_List2, std::vector<std::string>{"y"});

    const CTzMutex* before = msg.m_hMutex.get();
    msg.Reset();
    EXPECT_EQ(msg.m_nType, 0u);
    EXPECT_TRUE(msg.m_strText.empty());
    EXPECT_TRUE(msg.m_List1.empty());
    EXPECT_TRUE(msg.m_List2.empty());
    EXPECT_EQ(msg.m_strPeer, "Clt");
    ASSERT_NE(msg.m_hMutex, nullptr);
    EXPECT_NE(msg.m_hMutex.get(), before);
    TzLoadBytes(msg, bytes);
    EXPECT_EQ(msg.m_List1, std::vector<std::string>{"x"});
}

TEST(TzNetMsg, RequestNames) {
    const struct {
        uint32_t type;
        const char* name;
    } cases[] = {
        {0, "NUL_REQ"},
        {1, "CLOSE_REQ"},
        {16, "LOGON_REQ"},
        {70, "GET IP ADDRESS"},
        {256, "GET_FILE"},
        {0x10100, "GET_FILE"},  // the high half is not part of the code
        {272, "GET_FILE_F_NODE"},
        {288, "GET_FILE_NODE"},
        {320, "GET_FILE_NODE_LOCKED"},
        {512, "RPL_FILE_NODE"},
        {640, "REPLACE_FILE"},
        {1024, "REL_FILE_NODE"},
        {0x1000 | 1024, "REL_FILE_NODE"},
        {GET_FILE_UPD, "Unknown"},
        {NEW_DOCUMENT, "Unknown"},
        {17, "Unknown"},
    };
    for (const auto& c : cases) {
        CTzNetMsg msg;
        msg.m_nType = c.type;
        std::string name = "previous";
        msg.GetRequestName(name);
        EXPECT_EQ(name, c.name) << "type " << c.type;
    }
}

TEST(TzNetMsg, TraceLinesWithSupportOption) {
    CTzTestApp app;
    app.m_supOpt = 0x20;
    CTzNetMsg msg;
    msg.m_strPeer = "Svr";
    msg.m_nType = LOGON_REQ;
    msg.m_strText = "Topic";
    msg.m_List1 = {"a", "b"};
    const std::string bytes = TzStoreBytes(msg);
    auto lines = app.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "DDS102 Svr-TzNetMsg Out 16 [2/0]^Topic^");
    EXPECT_EQ(lines[0].level, 58);
    EXPECT_EQ(lines[1].text, "DDS102 Svr-TzNetMsg Out 16 [2/0] LOGON_REQ");
    EXPECT_EQ(lines[1].level, 58);

    // Type 0 coming in: the first line only.
    app.ClearLines();
    CTzNetMsg in;
    in.m_strPeer = "Clt";
    TzLoadBytes(in, TzBytes({0x00, 0x00, 0x02, 'h', 'i', 0x00, 0x00}));
    EXPECT_EQ(app.Texts(), std::vector<std::string>{"DDS102 Clt-TzNetMsg In 0 [0/0]^hi^"});

    // The whole type word is shown signed.
    app.ClearLines();
    CTzNetMsg big;
    big.m_nType = 0x80000000u | NETMSG_EXTENDED | GET_FILE;
    big.m_List2 = {"z"};
    TzStoreBytes(big);
    EXPECT_EQ(app.Texts(), (std::vector<std::string>{"DDS102 -TzNetMsg Out -2147479296 [0/1]^^",
                                                     "DDS102 -TzNetMsg Out -2147479296 [0/1] GET_FILE"}));

    app.ClearLines();
    app.m_supOpt = 0;
    TzStoreBytes(msg);
    EXPECT_TRUE(app.Lines().empty());
}

TEST(TzNetMsg, LifeLinesWithSupportFeature) {
    CTzTestApp app;
    app.m_options = TZOPT_SUPPORT;
    std::string id;
    {
        CTzNetMsg msg;
        EXPECT_EQ(msg.m_pApp, &app);
        id = std::to_string(reinterpret_cast<uintptr_t>(&msg));
    }
    auto lines = app.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "MHS101 TzNetMsg [" + id + "] is Constructed.");
    EXPECT_EQ(lines[0].level, 43);
    EXPECT_EQ(lines[1].text, "MHS999 TzNetMsg [" + id + "] is released.");
    EXPECT_EQ(lines[1].level, 43);

    app.ClearLines();
    app.m_options = 0;
    { CTzNetMsg quiet; }
    EXPECT_TRUE(app.Lines().empty());
}

TEST(TzNetMsg, TruncatedInputRaisesArchiveException) {
    CTzNetMsg out;
    out.m_nType = 0x30000 | NETMSG_EXTENDED | RPL_FILE_NODE;
    out.m_strText = "Node";
    out.m_List1 = {"line one", "line two"};
    out.m_List2 = {"extra"};
    const std::string bytes = TzStoreBytes(out);
    for (size_t n = 0; n < bytes.size(); ++n) {
        CTzNetMsg in;
        EXPECT_THROW(TzLoadBytes(in, bytes.substr(0, n)), CArchiveException) << "cut at " << n;
    }
}

TEST(TzNetMsg, OversizedListCountIsRefused) {
    CArchive::Limits limits;
    limits.maxCount = 100;
    CTzNetMsg in;
    // A count of 0x10000 in the 32-bit form, with no texts behind it.
    const std::string bytes = TzBytes({0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00});
    try {
        TzLoadBytes(in, bytes, limits);
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::tooLarge);
    }
    EXPECT_TRUE(in.m_List1.empty());
}
