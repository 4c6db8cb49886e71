// The network operations test: the packets' bytes, and the task with its
// window on the offscreen platform, as server and as client over real
// connections on 127.0.0.1 (one test starts a second process of this
// program for the client side).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzHarnessTestKit.h"
#include "TzMntPacket.h"
#include "TzTestFolder.h"
#include "TzTestPorts.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzSocket.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMntServer = 0x1000;
constexpr uint32_t kMntClient = 0x2000;

// ---- the bytes

TEST(MntPacket, OneExchangeInTheArchiveForm) {
    TzMntRandom random;
    const TzMntPacket p = TzDrawPacket(random, 1, 3);
    EXPECT_EQ(p.text, "Received Packet 1 of 3 (Value=41,Copies=18467)");
    TzMntPacket small{7, 3, "Received Packet 1 of 1 (Value=7,Copies=3)"};
    const std::string bytes = TzEncodeClientPacket(small);
    EXPECT_EQ(bytes, std::string("\x07\x03\x00\x07\x07\x07\x29", 7) + small.text);
    EXPECT_EQ(TzArchiveText(TzSentPacketText(1, 1, 7, 3)), "\x25Sent Packet 1 of 1 (Value=7,Copies=3)");

    TzMntReceived in;
    ASSERT_EQ(TzDecodeClientPacket(bytes, in), TzMntDecode::ok);
    EXPECT_EQ(in.packet.text, small.text);
    EXPECT_EQ(in.badBytes, 0);
    EXPECT_EQ(TzDecodeClientPacket(bytes.substr(0, 5), in), TzMntDecode::truncated);
    EXPECT_EQ(TzDecodeClientPacket(std::string("\x01\x41\x9c", 3), in), TzMntDecode::overCap);  // 40001
}

TEST(MntPacket, TextLengthPrefixes) {
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    const Case cases[] = {{254, std::string("\xFE", 1)},
                          {255, std::string("\xFF\xFF\x00", 3)},
                          {65533, std::string("\xFF\xFD\xFF", 3)},
                          {65534, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)}};
    for (const Case& c : cases) {
        const std::string text(c.length, 'x');
        const std::string bytes = TzArchiveText(text);
        EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.length;
        std::size_t at = 0;
        std::string back;
        ASSERT_TRUE(TzReadArchiveText(bytes, at, back)) << c.length;
        EXPECT_EQ(back, text);
        EXPECT_EQ(at, bytes.size());
    }
}

// ---- the task and its window

// A network manager whose NetOpt cannot be changed.
struct TzLockedNet : TzServerNet {
    bool SetNetOpt(uint32_t, uint32_t) override { return false; }
};

class NetOprTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_folder = TzTestFolder("netopr");
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        tz::net::TzSetServerIdentityFolder(m_folder.string());
        m_app.m_net = &m_net;
        m_app.m_baseDir = m_folder.string() + "/";
        UseBase(tz_test::FreePorts(4));
        m_app.WriteProfileString("Network", "NetAddr", "127.0.0.1");
    }
    void TearDown() override {
        m_app.m_mgr->StopThreads();
        TzPump([] { return TzFindDialog("dlg278") == nullptr; });
        // Windows closed during the test go now, while its objects still live.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tz::net::TzSetServerIdentityFolder({});
        fs::remove_all(m_folder);
    }
    // Ports of this process's own (see TzTestPorts.h): the maintenance
    // server listens on the base + 3.
    int BasePort() const { return m_base; }
    void UseBase(int base) {
        m_base = base;
        m_app.WriteProfileInt("Network", "NetChatPort", m_base);
    }
    // Runs the server side: true once its port is open, on other ports when
    // another program took that one meanwhile.
    bool OpenServer(QDialog* dlg, int cycles) {
        const QLatin1String open("IGS101 Open MNT Server Port complete."), failed("IDX101 Open MNT Server Session failed.");
        auto run = [&](int base) {
            UseBase(base);
            Run(dlg, cycles, false);
            TzPump([&] { return Field(dlg, 1067) == open || Field(dlg, 1067) == failed; });
            return Field(dlg, 1067) == open || !m_app.LoggedPrefix("SCS120 StartServer failed in ");
        };
        if (!run(m_base)) tz_test::StartOnFreePorts(4, run);
        return Field(dlg, 1067) == open;
    }

    QDialog* StartTask() {
        EXPECT_EQ(19, m_app.CallDll("TzBDLL50", "RunNetOpr", nullptr));
        QDialog* dlg = nullptr;
        EXPECT_TRUE(TzPump([&] { return (dlg = TzFindDialog("dlg278")) != nullptr; }));
        return dlg;
    }
    static QString Field(QDialog* dlg, int id) {
        if (auto* e = dlg->findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(id))) return e->text();
        return dlg->findChild<QPlainTextEdit*>(QStringLiteral("ctl%1").arg(id))->toPlainText();
    }
    static void Run(QDialog* dlg, int cycles, bool client) {
        dlg->findChild<QLineEdit*>(QStringLiteral("ctl1066"))->setText(QString::number(cycles));
        auto* box = dlg->findChild<QCheckBox*>(QStringLiteral("ctl1012"));
        if (box->isChecked() != client) box->click();
        dlg->findChild<QAbstractButton*>(QStringLiteral("ctl1451"))->click();
    }
    static int Count(const QString& text, const char* what) { return text.count(QLatin1String(what)); }
    static bool StatusIs(QDialog* dlg, const char* status) {
        return TzPump([&] { return Field(dlg, 1067) == QLatin1String(status); });
    }

    // A plain connection of the test thread to the server's port.
    bool Connect(tz::net::CTzSocket& socket) {
        return socket.Connect("127.0.0.1", static_cast<uint16_t>(BasePort() + 3));
    }
    static bool Send(tz::net::CTzSocket& socket, const std::string& bytes) {
        CTzNetMsg msg;
        msg.m_nType = kTzMntRecordType;
        msg.m_strText = bytes;
        return socket.WriteMsg(msg);
    }
    static std::string Answer(tz::net::CTzSocket& socket) {
        CTzNetMsg msg;
        if (!socket.WaitForRecord(tz::net::TzSockClock::now() + std::chrono::seconds(10)) || !socket.ReadMsg(msg))
            return "(none)";
        std::size_t at = 0;
        std::string text;
        return TzReadArchiveText(msg.m_strText, at, text) ? text : "(bad)";
    }

    fs::path m_folder;
    TzScriptedAnswerer m_boxes;
    TzServerNet m_net;
    TzLockedNet m_lockedNet;
    int m_base = 0;
    TzHarnessApp m_app;
};

// The switch-32 trace: the start and end lines and the timing lines, in order.
std::vector<std::string> TraceLines(const TzHarnessApp& app) {
    std::vector<std::string> out;
    for (const std::string& t : app.Texts()) {
        const bool rule = t.size() > 10 && t.compare(t.size() - 10, 10, "----------") == 0;
        if (rule || t.rfind("S TzNetOprDlg::", 0) == 0 || t.rfind("E TzNetOprDlg::", 0) == 0) out.push_back(t);
    }
    return out;
}

TEST_F(NetOprTest, ServerAndClientRunsGrantTheirOwnPermissionAndSwitch32TracesThem) {
    m_app.m_supOpt = 0x20;
    ASSERT_EQ(m_net.m_netOpt, 0u);
    QDialog* dlg = StartTask();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Field(dlg, 1420), QStringLiteral("Test Network Oper dialog."));
    EXPECT_TRUE(dlg->findChild<QCheckBox*>(QStringLiteral("ctl1011"))->isChecked());
    ASSERT_TRUE(OpenServer(dlg, 1));
    EXPECT_EQ(m_net.m_netOpt, kMntServer);
    // The client reads its port afresh: one where nobody listens.
    UseBase(tz_test::FreePorts(4));
    Run(dlg, 1, true);
    EXPECT_TRUE(StatusIs(dlg, "IGS101 Run complete."));
    EXPECT_TRUE(TzPump([&] { return Field(dlg, 1420).contains(QLatin1String("IGS120 OpenNetPort failed in Connect")); }));
    EXPECT_FALSE(Field(dlg, 1420).contains(QLatin1String("No permission")));
    EXPECT_EQ(m_net.m_netOpt, kMntServer | kMntClient);
    EXPECT_EQ(Field(dlg, 1068), QStringLiteral("2"));

    dlg->reject();
    ASSERT_TRUE(TzPump([&] { return m_app.Logged("IFS902 ------- E CloseAllSockets ----------"); }));
    EXPECT_TRUE(m_app.Logged("IGS700 0 Packets containing 0 Characters were sent."));
    EXPECT_TRUE(m_app.Logged("IGS902 Start CTzNetSrv::CloseAllSockets."));
    const std::vector<std::string> expected = {
        "IGS101 ------- S OnRun ----------",         "S TzNetOprDlg::OnRun",
        "E TzNetOprDlg::OnRun",                      "IGS101 ------- E OnRun ----------",
        "IGS101 ------- S OnRun ----------",         "S TzNetOprDlg::OnRun",
        "IGS120 ------- S OpenNetPort ----------",   "S TzNetOprDlg::OpenNetPort",
        "E TzNetOprDlg::OpenNetPort",                "IGS120 ------- E OpenNetPort ----------",
        "E TzNetOprDlg::OnRun",                      "IGS101 ------- E OnRun ----------",
        "IGS902 ------- S CloseAllSockets ----------", "S TzNetOprDlg::CloseAllSockets",
        "E TzNetOprDlg::CloseAllSockets",            "IGS902 ------- E CloseAllSockets ----------",
        "IFS902 ------- S CloseAllSockets ----------", "S TzNetOprDlg::CloseAllSockets",
        "E TzNetOprDlg::CloseAllSockets",            "IFS902 ------- E CloseAllSockets ----------"};
    EXPECT_EQ(TraceLines(m_app), expected);
}

TEST_F(NetOprTest, ServerAndClientRunsAreRefusedWhenTheirPermissionCannotBeKept) {
    m_app.m_net = &m_lockedNet;
    QDialog* dlg = StartTask();
    ASSERT_NE(dlg, nullptr);
    Run(dlg, 1, false);
    EXPECT_TRUE(StatusIs(dlg, "IDX101 Open MNT Server Session failed."));
    Run(dlg, 1, true);
    EXPECT_TRUE(StatusIs(dlg, "IGS101 Run complete."));
    EXPECT_TRUE(TzPump([&] { return Field(dlg, 1420).contains(QLatin1String("IGS120 No permission to run")); }));
    EXPECT_TRUE(m_app.Logged("IGS120 StartServer not authorized"));
    dlg->reject();
    EXPECT_TRUE(TzPump([&] { return m_app.Logged("IFS122 CTzNetOprTask ExitInstance"); }));
}

TEST_F(NetOprTest, ServerReportsACorruptPayloadOnceAndRefusesASecondClientAndTooManyCopies) {
    m_net.m_netOpt = kMntServer;
    m_app.m_supOpt = 0x20;
    QDialog* dlg = StartTask();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(OpenServer(dlg, 3));

    tz::net::CTzSocket first;
    ASSERT_TRUE(Connect(first)) << first.LastMessage();
    std::string corrupt = TzEncodeClientPacket({5, 10, "Received Packet 1 of 3 (Value=5,Copies=10)"});
    corrupt[3] = corrupt[4] = corrupt[9] = 'x';
    ASSERT_TRUE(Send(first, corrupt));
    EXPECT_EQ(Answer(first), "Sent Packet 1 of 3 (Value=5,Copies=10)");

    tz::net::CTzSocket second;
    second.Connect("127.0.0.1", static_cast<uint16_t>(BasePort() + 3));
    EXPECT_TRUE(TzPump([&] { return Field(dlg, 1420).contains(QLatin1String("IFS128")); }));
    EXPECT_FALSE(second.WaitForRecord(tz::net::TzSockClock::now() + std::chrono::seconds(2)));

    ASSERT_TRUE(Send(first, TzEncodeClientPacket({6, 2, "Received Packet 2 of 3 (Value=6,Copies=2)"})));
    EXPECT_EQ(Answer(first), "Sent Packet 2 of 3 (Value=6,Copies=2)");
    ASSERT_TRUE(TzPump([&] { return Field(dlg, 1069) == QLatin1String("2"); }));
    EXPECT_EQ(Field(dlg, 1070), QStringLiteral("12"));
    const QString text = Field(dlg, 1420);
    EXPECT_EQ(Count(text, "IFS126"), 1) << text.toStdString();
    EXPECT_EQ(Count(text, "Received Packet"), 2);

    ASSERT_TRUE(Send(first, std::string("\x01\x41\x9c", 3)));  // 40001 copies
    EXPECT_TRUE(TzPump([&] { return Field(dlg, 1420).contains(QLatin1String("IFS127 Packet refused: 40001")); }));
    EXPECT_EQ(Answer(first), "(none)");
    // The refused packet ends the exchange, which switch 32 traces from the accept on.
    EXPECT_TRUE(m_app.Logged("IFS121 ------- S PacketSerialize ----------"));
    EXPECT_TRUE(m_app.Logged("IFS121 ------- E PacketSerialize ----------"));
    EXPECT_TRUE(m_app.Logged("E TzNetOprDlg::PacketSerialize"));
}

TEST_F(NetOprTest, SilentClientEndsTheExchangeAndStopClosesBothTasksWindows) {
    m_net.m_netOpt = kMntServer;
    m_app.WriteProfileInt("Network", "MntReadTime", 300);
    QDialog* dlg = StartTask();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(OpenServer(dlg, 1));
    tz::net::CTzSocket silent;
    ASSERT_TRUE(Connect(silent));
    EXPECT_TRUE(TzPump([&] { return Field(dlg, 1420).contains(QLatin1String("IFS125 No packet from the client")); }));

    EXPECT_EQ(21, m_app.CallDll("TzBDLL50", "ScanNode", nullptr));
    ASSERT_TRUE(TzPump([&] { return TzFindDialog("dlg157") != nullptr; }));
    EXPECT_GE(m_app.m_mgr->GetCount(), 2);  // and the server's status window
    m_app.m_mgr->StopThreads();
    EXPECT_TRUE(TzPump([&] {
        return !TzFindDialog("dlg157") && !TzFindDialog("dlg278") && m_app.m_mgr->GetCount() == 0;
    }));
    EXPECT_TRUE(m_app.Logged("IFS121 Start CTzNetOprTask StopSubTask."));
}

TEST_F(NetOprTest, WithSwitch0x10000TheServerAsksWhetherToWaitInsteadOfTimingOut) {
    m_net.m_netOpt = kMntServer;
    m_app.m_supOpt = 0x10000;
    m_app.WriteProfileInt("Network", "MntReadTime", 300);
    m_boxes.Answer(IDNO);
    QDialog* dlg = StartTask();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(OpenServer(dlg, 2));
    tz::net::CTzSocket silent;
    ASSERT_TRUE(Connect(silent));
    // 200 polls of 100 ms without a packet, then the question; No ends the exchange.
    ASSERT_TRUE(TzPumpUntil([&] { return !m_boxes.Boxes().empty(); }, 60000));
    const auto box = m_boxes.Boxes().front();
    EXPECT_EQ(box.text, "IFS124 Continue to wait for resply");
    EXPECT_EQ(box.style & MB_TYPEMASK, MB_YESNO);
    EXPECT_TRUE(StatusIs(dlg, "IFS101 Run complete."));
    EXPECT_FALSE(Field(dlg, 1420).contains(QLatin1String("IFS125")));
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
}

// ---- two processes

// The client side, when a parent run of this program asks for it: the
// results go to the file it names.
TEST_F(NetOprTest, ClientSideForASecondProcess) {
    const char* out = std::getenv("TZ_MNT_CLIENT_OUT");
    const char* cycles = std::getenv("TZ_MNT_CLIENT_CYCLES");
    if (!out || !cycles) GTEST_SKIP() << "only as the second process";
    m_app.WriteProfileInt("Network", "NetChatPort", std::atoi(std::getenv("TZ_MNT_CLIENT_PORT")));
    // No client permission yet: the Run grants it.
    QDialog* dlg = StartTask();
    ASSERT_NE(dlg, nullptr);
    Run(dlg, std::atoi(cycles), true);
    ASSERT_TRUE(TzPump([&] {
        return Field(dlg, 1069) == QLatin1String(cycles) && Field(dlg, 1067) == QLatin1String("IGS101 Run complete.");
    })) << Field(dlg, 1420).toStdString();
    std::ofstream(out) << Count(Field(dlg, 1420), "Sent Packet") << ' ' << Count(Field(dlg, 1420), "Received Packet")
                       << ' ' << Field(dlg, 1069).toStdString() << ' ' << Field(dlg, 1070).toStdString() << '\n';
}

TEST_F(NetOprTest, TwoProcessesExchangeThePackets) {
    if (std::getenv("TZ_MNT_CLIENT_OUT")) GTEST_SKIP();
    m_net.m_netOpt = kMntServer;
    QDialog* dlg = StartTask();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(OpenServer(dlg, 3));
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    for (int cycles : {3, 25}) {
        Run(dlg, cycles, false);  // the server's count for the next client
        ASSERT_TRUE(TzPump([&] { return Field(dlg, 1067) == QLatin1String("IGS101 Run complete."); }));
        const fs::path out = m_folder / ("client" + std::to_string(cycles) + ".txt");
        const std::string command = "TZ_MNT_CLIENT_OUT=" + out.string() + " TZ_MNT_CLIENT_CYCLES=" +
                                    std::to_string(cycles) + " TZ_MNT_CLIENT_PORT=" + std::to_string(BasePort()) +
                                    " " + exe + " --gtest_filter=NetOprTest.ClientSideForASecondProcess >" +
                                    (m_folder / "child.log").string() + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << cycles;
        std::ifstream in(out);
        int sent = -1, received = -1, packets = -1, chars = -1;
        in >> sent >> received >> packets >> chars;
        const int lines = cycles <= 20 ? cycles : 0;
        EXPECT_EQ(sent, lines) << cycles;
        EXPECT_EQ(received, 0) << cycles;
        EXPECT_EQ(packets, cycles);
        ASSERT_TRUE(TzPump([&] {
            return Field(dlg, 1069) == QString::number(cycles) && Field(dlg, 1070) == QString::number(chars);
        })) << cycles;
        const QString text = Field(dlg, 1420);
        EXPECT_EQ(Count(text, "Received Packet"), lines) << cycles;
        EXPECT_EQ(Count(text, "Sent Packet"), 0) << cycles;
    }
}

}  // namespace
