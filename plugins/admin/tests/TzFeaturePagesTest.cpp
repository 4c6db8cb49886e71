// The feature settings pages over a test application's profile: the option
// words of the lab, network and sleep pages keep the bits they do not show,
// the network page changes NetOpt through the manager, the support page's
// switches and the parameter object's date and time.
#include <gtest/gtest.h>

#include <string>

#include "../TzFeaturePages.h"
#include "../TzSettingsPS.h"
#include "TzTestApp.h"
#include "TzNullNet.h"
#include "tz/core/TzParm.h"
#include "tz/kb/TzOptions.h"

namespace {

class FeatureApp : public CTzTestApp {
public:
    CTzNet* GetNet() override { return net; }
    CTzParm* GetParm() override { return parm; }
    CTzNet* net = nullptr;
    CTzParm* parm = nullptr;
};

class FeaturePages : public ::testing::Test {
protected:
    void Show(CTzSettingsPage& page) {
        m_sheet.AddPage(&page);
        page.Load(&m_sheet);
    }
    FeatureApp m_app;
    CTzSettingsPS m_sheet{"TzB Settings", &m_app, 0};
};

TEST_F(FeaturePages, NetStoresOnlyItsBitsThroughTheManager) {
    CTzStoredOptNet net(m_app);
    m_app.net = &net;
    m_app.m_options = TZOPT_SUPPORT;  // the port is editable
    struct Edit {
        int id;
        bool tick;
    };
    struct Case {
        const char* what;
        int stored;  // -1: no NetOpt in the profile
        Edit edit;
        uint32_t written;
    };
    const Case cases[] = {
        {"an empty profile shows the default word", -1, {1401, false}, 0x500},
        {"away (0x80) and the other bits survive", 0x80 | 0x10000 | 0x1, {1401, false}, 0x80 | 0x10000},
        {"clearing Use LAN dials", 0x0, {1410, false}, 0x4},
        {"chat serving", 0x4, {1408, true}, 0x104},
    };
    for (const Case& c : cases) {
        if (c.stored >= 0) m_app.WriteProfileInt("Options", "NetOpt", c.stored);  // the first case has none
        CTzNetPg page;
        Show(page);
        if (c.stored < 0) {
            for (int id : {1402, 1404, 1012, 1419, 1011}) EXPECT_FALSE(page.FindField(id)->checked) << id;
            for (int id : {1401, 1408, 1411, 1410}) EXPECT_TRUE(page.FindField(id)->checked) << id;
        }
        page.EditCheck(c.edit.id, c.edit.tick);
        ASSERT_TRUE(page.Store()) << c.what;
        EXPECT_EQ(c.written, static_cast<uint32_t>(m_app.GetProfileInt("Options", "NetOpt", -1))) << c.what;
        EXPECT_EQ(c.written | 0x800, net.GetNetOpt(false)) << c.what;
    }
}

TEST_F(FeaturePages, TheChatPortGivesTheNextTwoPortsAndStaysInRange) {
    m_app.m_options = TZOPT_SUPPORT;
    struct Case {
        const char* typed;
        bool stored;
    };
    const Case cases[] = {{"1000", true}, {"65533", true}, {"65534", false}, {"0", false}};
    for (const Case& c : cases) {
        CTzNetPg page;
        Show(page);
        EXPECT_EQ("904", page.FindField(1409)->text);
        const int before = 904;
        page.EditText(1409, c.typed);
        EXPECT_EQ(c.stored, page.Store()) << c.typed;
        const int port = c.stored ? std::stoi(c.typed) : before;
        EXPECT_EQ(port, m_app.GetProfileInt("Network", "NetChatPort", 0)) << c.typed;
        if (c.stored) {
            EXPECT_EQ(port + 1, m_app.GetProfileInt("Network", "NetRSOPort", 0)) << c.typed;
            EXPECT_EQ(port + 2, m_app.GetProfileInt("Network", "NetRAOPort", 0)) << c.typed;
        }
        m_app.WriteProfileInt("Network", "NetChatPort", 904);
    }
    // Outside support mode too the port is editable while no server runs.
    m_app.m_options = 0;
    CTzNetPg page;
    Show(page);
    EXPECT_TRUE(page.FindField(1409)->enabled);
    EXPECT_FALSE(page.FindField(1402)->enabled);  // no local wizard
    EXPECT_EQ("C:\\Sys\\Pgm\\Dialer.exe", page.FindField(1414)->text);
}

TEST_F(FeaturePages, LabAndSleepKeepTheBitsWithoutBoxes) {
    struct Case {
        const char* key;
        uint32_t stored;
        int box;
        uint32_t written;
    };
    const Case cases[] = {
        {"LabOpt", 0x100 | 0x1, 1397, 0x100},                               // "Report Exceptions" cleared
        {"LabOpt", 0x0, 1005, 0x40000},                                     // "Extract by Phrase"
        {"SleepOpt", 0x1 | 0x80 | 0x20000 | 0x4, 1013, 0x1 | 0x80 | 0x20000},  // "Verify Spelling" cleared
        {"SleepOpt", 0x0, 1011, 0x10000},                                   // "Apply Recommendations"
    };
    for (const Case& c : cases) {
        m_app.WriteProfileInt("Options", c.key, static_cast<int>(c.stored));
        CTzLabPg lab;
        CTzSleepPg sleep;
        CTzSettingsPage& page = std::string(c.key) == "LabOpt" ? static_cast<CTzSettingsPage&>(lab) : sleep;
        Show(page);
        page.EditCheck(c.box, !page.FindField(c.box)->checked);
        page.Store();
        EXPECT_EQ(c.written, static_cast<uint32_t>(m_app.GetProfileInt("Options", c.key, 0))) << c.key << " " << c.box;
    }
}

TEST_F(FeaturePages, SupportSetsTheModesAndTraceOptionsAndLeavesApplyEnabled) {
    m_app.m_options = TZOPT_SUPPORT | TZOPT_PRODUCTION;
    m_app.m_supOpt = 0x10;
    CTzSupportPg page;
    Show(page);
    EXPECT_TRUE(page.FindField(1011)->checked);
    EXPECT_TRUE(page.FindField(1013)->checked);
    EXPECT_FALSE(page.FindField(1013)->enabled);
    EXPECT_TRUE(page.FindField(1433)->checked);
    EXPECT_TRUE(page.FindField(1049)->checked);  // fixed
    page.EditCheck(1011, false);
    page.EditCheck(1463, true);
    page.Store();
    EXPECT_EQ(TZOPT_PRODUCTION, m_app.m_options);
    EXPECT_EQ(0x10u | 0x10000u, m_app.m_supOpt);
    EXPECT_TRUE(m_app.Logged("CNS116 Support Options have changed."));
    EXPECT_FALSE(page.IsModified());
    EXPECT_TRUE(page.IsApplyMarked());

    // Only a trace box changed: the message still comes.
    m_app.ClearLines();
    CTzSupportPg again;
    Show(again);
    again.EditCheck(1000, true);
    again.Store();
    EXPECT_TRUE(m_app.Logged("CNS116 Support Options have changed."));
}

TEST_F(FeaturePages, TheParametersBoxStartsClearedEachTime) {
    CTzParm parm;
    m_app.parm = &parm;
    CTzParmPg page;
    Show(page);
    EXPECT_FALSE(page.FindField(1340)->checked);
    page.EditText(1338, "01/02/03");
    page.EditText(1339, "04:05:06");
    page.Store();
    EXPECT_EQ("01/02/03", parm.GetDateText());
    EXPECT_EQ("04:05:06", parm.GetTimeText());

    page.EditCheck(1340, true);
    page.Store();
    CTzParmPg again;
    Show(again);
    EXPECT_FALSE(again.FindField(1340)->checked);
    EXPECT_EQ(m_app.GetDateText(), again.FindField(1338)->text);  // the current date, live
}

}  // namespace
