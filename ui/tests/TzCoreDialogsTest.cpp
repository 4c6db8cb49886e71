// The desktop's windows of the application core on the offscreen platform:
// the progress window, the status monitor windows driven from their own
// threads, and the logon dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "ScriptedAnswerer.h"
#include "TzQtTestApp.h"
#include "TzTestApp.h"
#include "tz/ui/dialogs/TzCoreDialogs.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzOptions.h"
#include "tz/core/TzPrgDlg.h"
#include "tz/ui/frame/TzQtPrgWnd.h"
#include "tz/ui/dialogs/TzQtUserDlg.h"
#include "tz/core/TzSTM.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzUserToken.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/platform/Clock.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Thread.h"

namespace {

constexpr unsigned kWaitMs = 60000;

// The application of these tests: its task services go to a task manager.
class DialogsTestApp : public CTzTestApp {
public:
    CTzTaskMgr* m_mgr = nullptr;
    CTzTaskMgr* GetTaskMgr() override { return m_mgr; }
    CTzTaskMgr* GetTMgr() override { return m_mgr; }
    int RemoveThread(CTzTask* task) override { return m_mgr ? m_mgr->RemoveThread(task) : 0; }
    void AddThread(CTzTask* task, bool ordinary) override {
        if (m_mgr) m_mgr->AddThread(task, ordinary);
    }
};

struct CoreDialogsTest : ::testing::Test {
    CoreDialogsTest() { TzTestQApp(); }

    // The top-level window of that template; null when there is none.
    static QDialog* Window(int templateId) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == TzDlgName(templateId)) return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    static std::string MsgText(QDialog* dlg) {
        return dlg->findChild<QPlainTextEdit*>(TzCtrlName(IDC_TZ_MSG_TEXT))->toPlainText().toStdString();
    }
    static void Click(QWidget* dlg, int id) { dlg->findChild<QPushButton*>(TzCtrlName(id))->click(); }

    TzQtUiLoop loop;
    DialogsTestApp app;
    TzCoreDialogs dialogs;
};

// Does what the user does in the next modal dialog that shows.
class DialogUser {
public:
    explicit DialogUser(std::function<void(QDialog&)> act) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, act] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                objectName = dlg->objectName().toStdString();
                caption = dlg->windowTitle().toStdString();
                act(*dlg);
            }
        });
        m_timer.start(5);
    }
    std::string objectName;
    std::string caption;

private:
    QTimer m_timer;
};

}  // namespace

// ---------------------------------------------------------------- progress

TEST_F(CoreDialogsTest, ProgressWindowShowsEachLineAtOnceAndCancelHidesItUntilTheNext) {
    CTzPrgDlg first;
    CTzPrgDlg second;
    auto* a = dynamic_cast<TzQtProgressWindow*>(first.GetWindow());
    auto* b = dynamic_cast<TzQtProgressWindow*>(second.GetWindow());
    ASSERT_TRUE(a && b);
    ASSERT_NE(a->Dialog(), b->Dialog());  // each dialog has a window of its own
    EXPECT_TRUE(a->Dialog()->isVisible());
    EXPECT_EQ(a->Dialog()->windowTitle().toStdString(), "Progress Report");
    auto line = [](TzQtProgressWindow* w) {
        return w->Dialog()->findChild<QLineEdit*>(TzCtrlName(IDC_TZ_PROGRESS_TEXT))->text().toStdString();
    };

    first.SetProgressText("Build Pointer List");
    second.SetProgressText("Saving");
    EXPECT_EQ(line(a), "Build Pointer List");  // no event loop needed
    EXPECT_EQ(line(b), "Saving");

    Click(a->Dialog(), IDCANCEL);
    EXPECT_FALSE(a->Dialog()->isVisible());
    EXPECT_TRUE(b->Dialog()->isVisible());
    first.SetProgressText("Notes.htx");
    EXPECT_TRUE(a->Dialog()->isVisible());
    EXPECT_EQ(line(a), "Notes.htx");
}

TEST_F(CoreDialogsTest, ProgressLinesFromAWorkerArriveThroughTheLoop) {
    auto dlg = std::make_unique<CTzPrgDlg>();
    auto* window = dynamic_cast<TzQtProgressWindow*>(dlg->GetWindow());
    ASSERT_NE(window, nullptr);
    std::thread worker([&] {
        dlg->SetProgressText("Topic01.htx");
        dlg->SetProgressText("Topic02.htx");
    });
    worker.join();
    QLineEdit* line = window->Dialog()->findChild<QLineEdit*>(TzCtrlName(IDC_TZ_PROGRESS_TEXT));
    EXPECT_TRUE(TzPumpUntil([&] { return line->text() == QStringLiteral("Topic02.htx"); }, kWaitMs));

    QPointer<QDialog> widget = window->Dialog();
    std::thread([&] { dlg.reset(); }).join();  // destroyed on another thread: the window goes with it
    EXPECT_TRUE(TzPumpUntil([&] { return widget.isNull(); }, kWaitMs));
}

// ---------------------------------------------------------- status monitors

TEST_F(CoreDialogsTest, MessageWindowRefreshesOnOkAndEndsItsThreadOnCancel) {
    CTzTaskMgr mgr;
    app.m_mgr = &mgr;
    auto* stm = static_cast<CTzSTM*>(TzBeginThread(TZ_RUNTIME_CLASS(CTzSTM), THREAD_PRIORITY_BELOW_NORMAL, true));
    stm->SetAutoDelete(false);
    stm->m_nDlgId = IDD_TZ_REMINDER;
    stm->m_strText = "Water the roses\r\nand the tulips";
    stm->m_strName = "Msg";
    app.AddThread(stm, true);
    const TzThreadHandle monitor = stm->GetHandle();  // outlives the object, which deletes itself
    stm->ResumeThread();

    QDialog* dlg = nullptr;
    ASSERT_TRUE(TzPumpUntil([&] { return (dlg = Window(IDD_TZ_REMINDER)) && !MsgText(dlg).empty(); }, kWaitMs));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Reminder");
    EXPECT_EQ(MsgText(dlg), "Water the roses\nand the tulips");

    Click(dlg, IDOK);  // refreshes instead of closing
    ASSERT_TRUE(TzPumpUntil([&] { return MsgText(dlg) == "KZS123 No additional information available."; }, kWaitMs));
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Reminder");
    EXPECT_EQ(mgr.GetCount(), 1u);

    QPointer<QDialog> widget = dlg;
    Click(dlg, IDCANCEL);
    EXPECT_TRUE(TzPumpUntil([&] { return widget.isNull() && mgr.GetCount() == 0; }, kWaitMs));
    EXPECT_TRUE(TzPumpUntil([&] { return monitor.WaitForEnd(0); }, kWaitMs));
    EXPECT_TRUE(app.Logged("KZS999 CTzSTM is released."));
    app.m_mgr = nullptr;
}

TEST_F(CoreDialogsTest, TaskStatusWindowRefreshesOnCommandAndCloseBoxOrStopEndsIt) {
    tz::SetClock([] { return std::time_t{1704190800}; });  // 01/02/24 10:20
    CTzTaskMgr mgr;
    app.m_mgr = &mgr;
    for (bool byCloseBox : {true, false}) {
        SCOPED_TRACE(byCloseBox ? "close box" : "stop command");
        CTzSTM* stm = mgr.ShowTaskStatus();
        ASSERT_NE(stm, nullptr);
        const TzThreadHandle monitor = stm->GetHandle();
        QDialog* dlg = nullptr;
        ASSERT_TRUE(TzPumpUntil([&] { return (dlg = Window(IDD_TZ_STATUS)) && !MsgText(dlg).empty(); }, kWaitMs));

        ASSERT_TRUE(mgr.PostToTask(stm, WM_TZ_TASK_COMMAND, TASK_CMD_REFRESH, 0));
        const QString caption = QStringLiteral("KZS123 ShowActiveTasks At 01/02/24 10:20");
        ASSERT_TRUE(TzPumpUntil([&] { return dlg->windowTitle() == caption; }, kWaitMs));
        EXPECT_NE(MsgText(dlg).find("TzTaskMgr ShowActiveTasks"), std::string::npos) << MsgText(dlg);

        app.ClearLines();
        QPointer<QDialog> widget = dlg;
        if (byCloseBox)
            dlg->close();
        else
            ASSERT_TRUE(mgr.PostToTask(stm, WM_TZ_TASK_COMMAND, TASK_CMD_STOP, 0));
        EXPECT_TRUE(TzPumpUntil([&] { return widget.isNull() && mgr.GetCount() == 0; }, kWaitMs));
        EXPECT_TRUE(TzPumpUntil([&] { return monitor.WaitForEnd(0); }, kWaitMs));
        EXPECT_TRUE(app.Logged("KZS999 CTzSTM is released."));
    }
    app.m_mgr = nullptr;
    tz::SetClock({});
}

// -------------------------------------------------------------------- logon

TEST_F(CoreDialogsTest, SystemMemberIsAskedForTheTokenInTheLogonDialog) {
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / ("dialogs-logon-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "KB1");
    tz::SetDriveMapping('C', root.string());
    app.m_baseDir = "C:\\KB1\\";
    app.m_options |= TZOPT_SYSTEM;
    app.WriteProfileInt("Options", "HTXDocOpt", 0x1700106 | 0x20000);
    app.WriteProfileString("TzBUser", "UserName", "Ann");
    app.WriteProfileString("TzBUser", "UserID", "ANN");
    std::ofstream(root / "KB1" / "TzBUsr.utf", std::ios::binary)
        << "0<>0<>001<>03/15/24<>12:00:00<>User<>ANN<>Ann<>" + *TzHashUserToken("secret12") + "<>YY<>\r\n";

    struct Case {
        const char* password;
        bool ok;
        bool member;  // still a member of the system after the logon
    } cases[] = {{"secret12", true, true}, {"secret12", false, false}, {"wrong123", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + (c.ok ? " OK" : " Cancel"));
        TzScriptedAnswerer boxes;
        boxes.Answer(IDNO);  // not the administrator: work locally
        bool hidden = false;
        std::string shownId;
        DialogUser user([&](QDialog& dlg) {
            auto* id = dlg.findChild<QLineEdit*>(TzCtrlName(IDC_TZ_USER_ID));
            auto* password = dlg.findChild<QLineEdit*>(TzCtrlName(IDC_TZ_USER_PASSWORD));
            shownId = id->text().toStdString();
            hidden = password->echoMode() == QLineEdit::Password;
            password->setText(QString::fromLatin1(c.password));
            Click(&dlg, c.ok ? IDOK : IDCANCEL);
        });
        CTzUser logon;
        ASSERT_TRUE(logon.LogonUser());
        EXPECT_EQ(user.objectName, "dlg231");
        EXPECT_EQ(user.caption, "Enter User ID and Password");
        EXPECT_EQ(shownId, "Ann");
        EXPECT_TRUE(hidden);
        EXPECT_EQ(logon.IsSystemMember() != 0, c.member);
        EXPECT_EQ(boxes.Boxes().size(), c.member ? 0u : 1u);
        if (c.member) {
            EXPECT_TRUE(logon.IsAuthor());
        }
    }
    tz::SetDriveMapping('C', std::getenv("HOME"));
    std::filesystem::remove_all(root);
}
