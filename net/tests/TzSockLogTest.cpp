#include "tz/net/TzSockets.h"

#include <gtest/gtest.h>

#include "TzTestApp.h"
#include "tz/kb/TzNetMsg.h"

using namespace tz::net;

TEST(SockLog, RecordLinesHideTheLogonTokenAndShowControlCharactersAsQuestionMarks) {
    CTzTestApp app;
    app.m_options = TZOPT_NET_LOG;
    for (uint32_t code : {0x10u, 0x12u, 0x14u, 0x1010u}) {
        CTzNetMsg msg;
        msg.m_nType = code;
        msg.m_strText = "Service\r\nrequest\x1b";
        msg.m_List1 = {"s3cret-token", "user\tname"};
        std::string all;
        for (const std::string& line : TzRecordLogLines("IAX120 TzClientSocket", msg)) all += line + "\n";
        EXPECT_EQ(all.find("s3cret"), std::string::npos) << code << ": " << all;
        EXPECT_NE(all.find("'Service??request?'"), std::string::npos) << all;
        EXPECT_NE(all.find("user?name"), std::string::npos) << all;
    }
    // Other records show their first item with the log option, and no item
    // without it.
    CTzNetMsg get;
    get.m_nType = GET_FILE;
    get.m_List1 = {"C:\\KB1\\a.htx"};
    EXPECT_EQ(TzRecordLogLines("X", get).size(), 2u);
    app.m_options = 0;
    EXPECT_EQ(TzRecordLogLines("X", get).size(), 1u);
}
