// The application's About box and "Log Comment" dialog on the offscreen
// platform, run through the program's window layer by the application's
// commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "tz/ui/dialogs/TzAppDlgs.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/core/TzMainApp.h"
#include "tz/platform/MessageBox.h"

namespace {

constexpr unsigned kCmdAbout = 57664;
constexpr unsigned kCmdLogComment = 32930;

// The program's application object with its log lines kept for the test.
class LoggingApp : public CTzMainApp {
public:
    std::vector<std::pair<std::string, int>> lines;
    void LogMsg(std::string text, int level) override { lines.emplace_back(std::move(text), level); }
};

// Acts as the user in the next modal dialog that shows, once.
class DialogUser {
public:
    explicit DialogUser(std::function<void(QDialog&)> act) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, act] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            m_timer.stop();
            name = dlg->objectName().toStdString();
            act(*dlg);
        });
        m_timer.start(5);
    }
    std::string name;  // object name of the dialog it met

private:
    QTimer m_timer;
};

void Click(QDialog& dlg, int id) { dlg.findChild<QPushButton*>(TzCtrlName(id))->click(); }

struct AppDlgs : ::testing::Test {
    AppDlgs() {
        TzTestQApp();
        app.SetWindows(&windows);
    }
    TzProgramWindows windows;
    LoggingApp app;
};

}  // namespace

TEST_F(AppDlgs, AboutBoxShowsProductNameAndVersion) {
    std::vector<std::string> texts;
    DialogUser user([&](QDialog& dlg) {
        for (QLabel* label : dlg.findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
        Click(dlg, IDOK);
    });
    ASSERT_TRUE(app.OnCommand(kCmdAbout));
    EXPECT_EQ(user.name, "dlg100");
    EXPECT_FALSE(std::string(TzProductVersion()).empty());
    const std::vector<std::string> expected = {"Lantern Notebook", std::string("WinVLO Version ") + TzProductVersion()};
    EXPECT_EQ(expected, texts);
    EXPECT_TRUE(app.lines.empty());
}

TEST_F(AppDlgs, CommentIsCutToFortyCharactersAndLoggedOnOk) {
    const std::string typed(50, 'x');
    std::string shown;
    DialogUser user([&](QDialog& dlg) {
        auto* edit = dlg.findChild<QLineEdit*>(TzCtrlName(IDC_TZ_COMMENT));
        edit->setText(QString::fromStdString("Backup done " + typed));
        shown = edit->text().toStdString();
        Click(dlg, IDOK);
    });
    ASSERT_TRUE(app.OnCommand(kCmdLogComment));
    EXPECT_EQ(user.name, "dlg160");
    const std::string kept = ("Backup done " + typed).substr(0, 40);
    EXPECT_EQ(shown, kept);
    const std::vector<std::pair<std::string, int>> expected = {{"TzS111 " + kept, 0}};
    EXPECT_EQ(expected, app.lines);
}

TEST_F(AppDlgs, CancelledCommentLogsNothing) {
    DialogUser user([](QDialog& dlg) {
        dlg.findChild<QLineEdit*>(TzCtrlName(IDC_TZ_COMMENT))->setText(QStringLiteral("never logged"));
        Click(dlg, IDCANCEL);
    });
    ASSERT_TRUE(app.OnCommand(kCmdLogComment));
    EXPECT_EQ(user.name, "dlg160");
    EXPECT_TRUE(app.lines.empty());
}
