// Parameters: named path answers, the home page, and the SystemState word
// shared by every parameters object through the profile.
#include <gtest/gtest.h>

#include <string>

#include "ProfileGuard.h"
#include "TzTestApp.h"
#include "tz/core/TzMainApp.h"
#include "tz/core/TzParm.h"
#include "tz/platform/Profile.h"

TEST(Parm, GetParmValueAnswersTheNamedQuestions) {
    CTzTestApp app;
    app.m_appFolder = "D:\\Prog\\";
    app.m_programDir = "D:\\Prog\\Bin\\";
    struct Case {
        const char* page;
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"C:\\KB1\\Home\\HTX\\Notes\\Ideas.htx", "TzBFolder", "C:\\KB1"},
        {"C:\\KB1\\Home\\HTX\\Notes\\Ideas.htx", "TzBBase", "C:\\"},
        {"C:\\KB1\\Home\\HTX\\Notes\\Ideas.htx", "TzBPrefix", ""},
        {"C:\\KB1\\Home\\HTX\\Notes\\Ideas.htx", "tzbdrive", "C:"},
        {"C:\\KB1\\Home\\HTX\\Notes\\Ideas.htx", "homepage", "C:\\KB1\\Home\\HTX\\Notes\\Ideas.htx"},
        {"E:\\Users\\Ann\\KB2\\Home\\HTX\\Notes\\Ideas.htx", "TzBFolder", "E:\\Users\\Ann\\KB2"},
        {"E:\\Users\\Ann\\KB2\\Home\\HTX\\Notes\\Ideas.htx", "TzBBase", "E:\\Users\\Ann\\"},
        {"E:\\Users\\Ann\\KB2\\Home\\HTX\\Notes\\Ideas.htx", "TzBPrefix", "Users\\Ann"},
        {"E:\\Users\\Ann\\KB2\\Home\\HTX\\Notes\\Ideas.htx", "AppFolder", "D:\\Prog\\"},
        {"E:\\Users\\Ann\\KB2\\Home\\HTX\\Notes\\Ideas.htx", "AppDrive", "D:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + c.name);
        CTzParm parm;
        parm.SetHome(c.page);
        std::string text = "old";
        EXPECT_TRUE(parm.GetParmValue(c.name, text));
        EXPECT_EQ(c.text, text);
    }
    CTzParm parm;
    std::string text = "old";
    EXPECT_FALSE(parm.GetParmValue("NoSuchName", text));
    EXPECT_EQ("old", text);
}

TEST(Parm, SetHomeStoresThePageOnceStarted) {
    CTzTestApp app;  // started
    CTzParm parm;
    parm.SetHome("C:\\KB1\\Home\\HTX\\Notes\\Ideas.htx");
    EXPECT_EQ("Ideas.htx", parm.GetHomePage());
    EXPECT_EQ("Ideas.htx", app.GetProfileString("StartUp", "FirstPage", ""));
    EXPECT_EQ("C:\\", app.GetProfileString("TzBase", "TzBFolder", ""));
}

TEST(Parm, SetHomeDuringStartUpLeavesTheFirstPage) {
    TzProfileGuard profile;
    CTzMainApp app;  // not started yet
    CTzParm parm;
    parm.SetHome("C:\\KB1\\Home\\HTX\\Notes\\Ideas.htx");
    EXPECT_EQ("none", app.GetProfileString("StartUp", "FirstPage", "none"));
}

TEST(Parm, TwoParameterObjectsKeepEachOthersSystemStateBits) {
    CTzTestApp app;
    app.WriteProfileInt("Configuration", "SystemState", 0x2);
    CTzParm first;
    CTzParm second;
    EXPECT_TRUE(first.SetSystemState(0, 0x10, 0));
    EXPECT_TRUE(second.SetSystemState(0, 0x4, 0));
    EXPECT_EQ(0x16, app.GetProfileInt("Configuration", "SystemState", 0));
    EXPECT_TRUE(second.TestSystemState(0x10));
    EXPECT_TRUE(first.SetSystemState(0x2, 0, 0));
    EXPECT_EQ(0x14, app.GetProfileInt("Configuration", "SystemState", 0));
    // Setting a bit that is set changes nothing.
    EXPECT_TRUE(first.SetSystemState(0, 0x10, 0));
    EXPECT_EQ(0x14, app.GetProfileInt("Configuration", "SystemState", 0));
    EXPECT_FALSE(first.TestSystemState(0x2));
    EXPECT_TRUE(first.TestSystemState(0x6));
}

TEST(Parm, DateAndTimeAreLiveUntilFixed) {
    CTzTestApp app;
    CTzParm parm;
    EXPECT_EQ(app.GetDateText(), parm.GetDateText());
    EXPECT_EQ(app.GetDateText(), parm.GetStartDate());
    parm.SetDateTime("12/24/26", "18:00:00", 0);
    EXPECT_EQ("12/24/26", parm.GetDateText());
    EXPECT_EQ("18:00:00", parm.GetTimeText());
    EXPECT_TRUE(parm.SetParmOpt(0, 0x5));
    EXPECT_TRUE(parm.SetParmOpt(0x1, 0));
    EXPECT_TRUE(parm.TestParmOpt(0x6));
    EXPECT_FALSE(parm.TestParmOpt(0x1));
}

TEST(Parm, ApplicationForwardsToItsParameters) {
    TzProfileGuard profile;
    TzProfile().WriteInt("Configuration", "SystemState", 0x10000);
    TzProfile().WriteString("Configuration", "U3Prefix", "Portable");
    CTzMainApp app;
    std::string text = "old";
    EXPECT_FALSE(app.GetParmValue("AppFolder", text));  // no parameters yet
    EXPECT_FALSE(app.TestSystemState(0x10000));
    ASSERT_NE(nullptr, app.GetParm());
    EXPECT_TRUE(app.TestSystemState(0x10000));
    app.GetU3Prefix(text);
    EXPECT_EQ("Portable", text);
    EXPECT_TRUE(app.GetParmValue("AppFolder", text));
}
