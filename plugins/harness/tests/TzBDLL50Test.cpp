// The test plug-in through the real loader on the offscreen platform: the
// menus, the path boxes, the user cancel and the node scan.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzHarnessTestKit.h"
#include "TzScanState.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/Thread.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace {

class HarnessTest : public ::testing::Test {
protected:
    void SetUp() override { TzTestQApp(); }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : m_boxes.Boxes()) texts.push_back(b.text);
        return texts;
    }

    TzScriptedAnswerer m_boxes;
    TzHarnessApp m_app;
};

const char* const kFileBox =
    "FilePath\t= D:\\Prefix\\TzB\\Group\\htx\\Subj\\File.Ext\n\n"
    "Drive\t= D:\n"
    "Directory\t= D:\\Prefix\\TzB\\Group\\htx\\Subj\\\n"
    "File Name\t= File.Ext\n"
    "Topic\t= File\n"
    "Extension\t= Ext\n";
const char* const kKbBox =
    "FilePath\t= D:\\Prefix\\TzB\\Group\\htx\\Subj\\File.Ext\n\n"
    "Directory\t= D:\\Prefix\\TzB\\Group\\htx\\Subj\\\n"
    "Drive\t\t= D:\n"
    "m_TzBPrefix\t= Prefix\n"
    "m_TzBName\t= TzB\n"
    "m_GroupName\t= Group\n"
    "m_FileType\t= htx\n"
    "m_SubjectName\t= Subj\n"
    "File Name\t\t= File.Ext\n"
    "Topic\t\t= File\n"
    "Extension\t\t= Ext\n";

TEST_F(HarnessTest, PathTestShowsTheSamplePathSplitBothWays) {
    EXPECT_EQ(18, m_app.CallDll("TzBDLL50", "RunTzPath", nullptr));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kFileBox, kKbBox}));
}

TEST_F(HarnessTest, SmallTestsShowTheirMessageAndAnswerTheirOrdinal) {
    EXPECT_EQ(11, m_app.CallDll("TzBDLL50", "RunTest2", nullptr));
    EXPECT_EQ(16, m_app.CallDll("TzBDLL50", "RunStrTest", nullptr));
    const std::vector<std::string> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "TzBDLL50::RunTest was run - test 10");
    EXPECT_EQ(texts[1].rfind("DDS101 nDataLen = 0, nBufLen = ", 0), 0u) << texts[1];
    EXPECT_TRUE(m_app.LoggedPrefix("DDS101 nDataLen = 0"));
}

TEST_F(HarnessTest, VoiceLabWithoutItsMenuShowsNothing) {
    std::atomic<bool> popped{false};
    QTimer::singleShot(0, [&] { popped = QApplication::activePopupWidget() != nullptr; });
    EXPECT_EQ(13, m_app.CallDll("TzBDLL50", "RunVoiceLab", nullptr));
    QApplication::processEvents();
    EXPECT_FALSE(popped);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// ---- the menus and the main window

class HarnessMenuTest : public HarnessTest {
protected:
    void SetUp() override {
        HarnessTest::SetUp();
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        m_app.SetMainFrame(m_frame);
        m_boxesBefore = m_boxes.Boxes().size();  // the frame's own start-up boxes
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Chooses the item of that command in the popup once it shows; records
    // the popup's title and its item texts.
    void ChooseWhenShown(unsigned id) {
        QTimer::singleShot(0, [this, id] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return ChooseWhenShown(id);
            m_title = menu->title().toStdString();
            m_pos = menu->pos();
            for (QAction* a : menu->actions()) {
                if (!a->isSeparator()) m_items.push_back(a->text().toStdString());
                if (id != 0 && a->data().toUInt() == id) menu->setActiveAction(a);
            }
            QKeyEvent key(QEvent::KeyPress, id != 0 ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(menu, &key);
        });
    }

    std::vector<std::string> NewBoxTexts() const {
        std::vector<std::string> texts = BoxTexts();
        texts.erase(texts.begin(), texts.begin() + static_cast<long>(m_boxesBefore));
        return texts;
    }

    CTzMFrameWnd* m_frame = nullptr;
    size_t m_boxesBefore = 0;
    std::string m_title;
    QPoint m_pos;
    std::vector<std::string> m_items;
};

TEST_F(HarnessMenuTest, TestMenuChoiceTzPathRunsThePathTestThroughTheMainWindow) {
    ChooseWhenShown(32776);  // Tz&Path
    EXPECT_EQ(10, m_app.CallDll("TzBDLL50", "RunTest", nullptr));
    EXPECT_EQ(m_title, "Test");
    EXPECT_EQ(m_pos, QPoint(10, 10));
    ASSERT_FALSE(m_items.empty());
    EXPECT_EQ(m_items.front(), "Call TzBDLL 01");
    EXPECT_EQ(m_items.back(), "Tz&Path");
    EXPECT_EQ(NewBoxTexts(), (std::vector<std::string>{kFileBox, kKbBox}));
}

TEST_F(HarnessMenuTest, ProgramTestMenuPopupsShowTheirItems) {
    struct Case {
        const char* exportName;
        int ordinal;
        const char* title;
        const char* firstItem;
    };
    const Case cases[] = {
        {"RunTestPhone", 12, "Phone", "Run &Phone support"},
        {"RunTestDLL", 14, "Test DLL ", "Call TzBDLL 01"},
        {"RunTestOther", 15, "Other", "Switch to Ref Summary"},
        {"RunTestFunc", 17, "Functions", "Tz&Path"},
    };
    for (const Case& c : cases) {
        m_items.clear();
        ChooseWhenShown(0);
        EXPECT_EQ(c.ordinal, m_app.CallDll("TzBDLL50", c.exportName, nullptr)) << c.exportName;
        EXPECT_EQ(m_title, c.title) << c.exportName;
        ASSERT_FALSE(m_items.empty()) << c.exportName;
        EXPECT_EQ(m_items.front(), c.firstItem) << c.exportName;
    }
}

// ---- the user cancel

// A stand-in node server thread: it keeps every server command it gets.
class RecordingServer : public CTzThread {
public:
    struct Command {
        TzWParam command;
        std::string text;
        uint32_t type;
    };
    std::vector<Command> Taken() {
        std::lock_guard lock(m_mutex);
        return m_taken;
    }

protected:
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override {
        if (message != WM_TZ_SERVER_COMMAND) return CTzThread::OnThreadMessage(message, wParam, lParam);
        std::unique_ptr<CTzNetMsg> msg(reinterpret_cast<CTzNetMsg*>(lParam));
        std::lock_guard lock(m_mutex);
        m_taken.push_back({wParam, msg ? msg->m_strText : std::string(), msg ? msg->m_nType : 0u});
    }

private:
    std::mutex m_mutex;
    std::vector<Command> m_taken;
};

class CancelUserTest : public HarnessTest {
protected:
    void SetUp() override {
        HarnessTest::SetUp();
        ASSERT_TRUE(m_server.CreateThread(true));
        m_server.SetAutoDelete(false);
        m_server.ResumeThread();
        m_app.m_net = &m_net;
    }
    void TearDown() override {
        m_server.PostQuitMessage(0);
        m_server.WaitForEnd(20000);
    }
    // Answers the user-id dialog when it shows: with the id (as typed over
    // the preset one) and OK, or with Cancel.
    void AnswerWhenShown(bool ok, const char* typed = nullptr) {
        QTimer::singleShot(0, [=, this] {
            QDialog* dlg = TzFindDialog("dlg279");
            if (!dlg) return AnswerWhenShown(ok, typed);
            auto* combo = dlg->findChild<QComboBox*>(QStringLiteral("ctl1093"));
            m_preset = combo->currentText().toStdString();
            if (typed) combo->setEditText(QString::fromLatin1(typed));
            if (ok) dlg->accept();
            else dlg->reject();
        });
    }

    RecordingServer m_server;
    TzServerNet m_net;
    std::string m_preset;
};

TEST_F(CancelUserTest, ConfirmedIdIsPostedOnceAsSessionRequest) {
    m_net.m_server = &m_server;
    AnswerWhenShown(true);
    EXPECT_EQ(20, m_app.CallDll("TzBDLL50", "CancelUser", nullptr));
    EXPECT_EQ(m_preset, "Support");
    ASSERT_TRUE(TzPump([&] { return !m_server.Taken().empty(); }));
    const auto taken = m_server.Taken();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].command, SRV_CMD_SESSION_REQUEST);
    EXPECT_EQ(taken[0].type, CLOSE_REQ);
    EXPECT_EQ(taken[0].text, "Support");

    AnswerWhenShown(true, "ann");
    EXPECT_EQ(20, m_app.CallDll("TzBDLL50", "CancelUser", nullptr));
    ASSERT_TRUE(TzPump([&] { return m_server.Taken().size() == 2; }));
    EXPECT_EQ(m_server.Taken()[1].text, "ann");
}

// A server that ends before it takes the request (an urgent stop goes
// first and drops what was queued) frees it: the leak check sees none.
TEST_F(CancelUserTest, ARequestTheServerNeverTakesIsFreed) {
    RecordingServer ending;
    ASSERT_TRUE(ending.CreateThread(true));
    ending.SetAutoDelete(false);
    m_net.m_server = &ending;
    AnswerWhenShown(true, "ann");
    EXPECT_EQ(20, m_app.CallDll("TzBDLL50", "CancelUser", nullptr));
    ASSERT_TRUE(ending.PostUrgentThreadMessage(WM_QUIT, 0, 0));
    ending.ResumeThread();
    ASSERT_TRUE(ending.WaitForEnd(20000));
    EXPECT_TRUE(ending.Taken().empty());
}

TEST_F(CancelUserTest, RefusalsPostNothing) {
    // Cancelled.
    m_net.m_server = &m_server;
    AnswerWhenShown(false);
    EXPECT_EQ(-20, m_app.CallDll("TzBDLL50", "CancelUser", nullptr));
    // Not a system administrator: not even asked.
    m_app.m_admin.m_admin = 0;
    EXPECT_EQ(-20, m_app.CallDll("TzBDLL50", "CancelUser", nullptr));
    EXPECT_EQ(TzFindDialog("dlg279"), nullptr);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_NE(m_boxes.Boxes()[0].text.find("system administrator"), std::string::npos);
    // No network manager.
    m_app.m_admin.m_admin = 1;
    m_app.m_net = nullptr;
    AnswerWhenShown(true);
    EXPECT_EQ(-20, m_app.CallDll("TzBDLL50", "CancelUser", nullptr));
    // No node server: said so.
    m_app.m_net = &m_net;
    m_net.m_server = nullptr;
    AnswerWhenShown(true);
    EXPECT_EQ(-2, m_app.CallDll("TzBDLL50", "CancelUser", nullptr));
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_NE(m_boxes.Boxes()[1].text.find("No node server"), std::string::npos);
    QApplication::processEvents();
    EXPECT_TRUE(m_server.Taken().empty());
}

// ---- the node scan

TEST(ScanState, StepsThroughItsOwnCopyToTheEnd) {
    auto view = std::make_unique<CTzLStr>("Alpha beta\r\ngamma\r\n");
    TzScanState scan(*view);
    view.reset();  // the node view frees its buffer: the scan keeps going
    scan.NextWord();
    EXPECT_EQ(scan.word, "Alpha");
    scan.NextLine();
    EXPECT_EQ(scan.lineText, "beta\r\n");
    EXPECT_EQ(scan.line, 1);
    EXPECT_EQ(scan.column, 0);
    scan.word = "GAMMA";
    scan.pos = 0;
    scan.FindWord();
    EXPECT_EQ(scan.line, 1);
    EXPECT_GT(scan.pos, 16);
    scan.pos = 0;
    scan.ScanAll();
    EXPECT_EQ(scan.word, "");

    TzScanState none(std::nullopt);
    none.word = "kept";
    none.ScanAll();
    none.NextLine();
    EXPECT_EQ(none.word, "kept");
    EXPECT_EQ(none.pos, 0);
}

TEST_F(HarnessTest, ScanNodeWithoutANodeShowsNoBufferAndStopClosesIt) {
    EXPECT_EQ(21, m_app.CallDll("TzBDLL50", "ScanNode", nullptr));
    QDialog* dlg = nullptr;
    ASSERT_TRUE(TzPump([&] { return (dlg = TzFindDialog("dlg157")) != nullptr; }));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Scan Active Node"));
    auto* word = dlg->findChild<QLineEdit*>(QStringLiteral("ctl1066"));
    EXPECT_EQ(word->text(), QStringLiteral("No Screen Buffer"));
    dlg->findChild<QPushButton*>(QStringLiteral("ctl1452"))->click();
    EXPECT_EQ(word->text(), QStringLiteral("No Screen Buffer"));
    EXPECT_EQ(1, m_app.m_mgr->GetCount());

    m_app.m_mgr->StopThreads();
    EXPECT_TRUE(TzPump([&] { return TzFindDialog("dlg157") == nullptr && m_app.m_mgr->GetCount() == 0; }));
}

}  // namespace
