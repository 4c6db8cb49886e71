// The main frame's support menu behind the support access code, on the
// offscreen platform: the real logon dialog is answered by a scripted user
// and the menu that comes up is read and closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QThread>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbTestApp.h"
#include "TzQtTestApp.h"
#include "TzTestFiles.h"
#include "tz/core/TzUserDlg.h"
#include "tz/core/TzUserToken.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzOptions.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/dialogs/TzQtUserDlg.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kSupport = 33073;

// Types `code` into the password field of every logon dialog and presses OK;
// reads the texts of every pop-up menu that comes up and closes it.
class SupportUser {
public:
    explicit SupportUser(std::string code) : m_code(std::move(code)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }
    int dialogs = 0;
    std::string userId;
    std::vector<std::string> menu;  // the texts of the last menu
    bool supportModeChecked = false;

private:
    void Answer() {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menu.clear();
            for (QAction* a : popup->actions()) menu.push_back(a->isSeparator() ? "-" : a->text().toStdString());
            if (popup->actions().size() > 13) supportModeChecked = popup->actions()[13]->isChecked();
            popup->close();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        ++dialogs;
        userId = modal->findChild<QLineEdit*>(TzCtrlName(IDC_TZ_USER_ID))->text().toStdString();
        auto* password = modal->findChild<QLineEdit*>(TzCtrlName(IDC_TZ_USER_PASSWORD));
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        password->setText(QString::fromStdString(m_code));
        modal->findChild<QPushButton*>(TzCtrlName(IDOK))->click();
    }
    std::string m_code;
    QTimer m_timer;
};

}  // namespace

class TzMFrameSupportTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_oldFactory = TzSetUserDlgFactory(&CTzQtUserDlg::Make);
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        m_frame->GetWidget()->show();
        const auto hash = TzHashAccessCode("36275");
        ASSERT_TRUE(hash);
        m_app.WriteProfileString("Configuration", "SupportCode", *hash);
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TzSetUserDlgFactory(m_oldFactory);
    }
    // Ctrl+Alt+S: the frame's action that carries the key.
    void PressSupportKey() {
        for (QAction* a : m_frame->GetWidget()->actions())
            if (a->data().toUInt() == kSupport && a->shortcuts().contains(QKeySequence("Ctrl+Alt+S"))) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no action with Ctrl+Alt+S";
    }

    TzProcessStateGuard m_state;
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    CTzKbUserApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
    TzUserDlgFactory m_oldFactory = nullptr;
};

TEST_F(TzMFrameSupportTest, AWrongCodeShowsNothingAndIsLoggedTheRightOneShowsTheMenuOncePerRun) {
    {
        SupportUser user("12345");
        PressSupportKey();
        EXPECT_EQ(user.dialogs, 1);
        EXPECT_EQ(user.userId, "Support");
        EXPECT_TRUE(user.menu.empty());
        EXPECT_TRUE(m_boxes.Texts().empty());
        EXPECT_TRUE(m_app.Logged("WAS911 Support access code refused."));
        EXPECT_FALSE(m_frame->m_bSupportUnlocked);
    }
    {
        SupportUser user("36275");
        PressSupportKey();
        EXPECT_EQ(user.dialogs, 1);
        EXPECT_TRUE(m_frame->m_bSupportUnlocked);
        ASSERT_EQ(user.menu.size(), 16u);
        EXPECT_EQ(user.menu[0], "&Mark Log\tCtrl+M");
        EXPECT_EQ(user.menu[13], "&Support Mode");
        EXPECT_EQ(user.menu[15], "Show &Buffer Sizes");
        EXPECT_EQ(user.supportModeChecked, (m_app.GetOpt() & TZOPT_SUPPORT) != 0);
    }
    {
        // The second time in the run: no question, straight to the menu.
        SupportUser user("wrong");
        m_frame->OnSupport();
        EXPECT_EQ(user.dialogs, 0);
        EXPECT_EQ(user.menu.size(), 16u);
    }
}

// Until the settings store another, the code the program ships with opens
// the menu.
TEST_F(TzMFrameSupportTest, WithoutASettingTheShippedCodeIsAccepted) {
    m_app.DeleteProfileValue("Configuration", "SupportCode");
    EXPECT_TRUE(CTzMFrameWnd::CheckSupportCode(&m_app, "36275"));
    EXPECT_FALSE(CTzMFrameWnd::CheckSupportCode(&m_app, "36276"));
}

TEST_F(TzMFrameSupportTest, TheCodeIsCheckedAgainstTheSaltedHashOfTheSetting) {
    const std::string hash = *TzHashAccessCode("36275");
    EXPECT_NE(hash.find("$argon2id$"), std::string::npos);
    EXPECT_NE(hash, *TzHashAccessCode("36275"));  // salted
    struct Case {
        const char* what;
        std::string setting;
        const char* code;
        bool accepted;
        const char* logged;
    } cases[] = {
        {"right code", hash, "36275", true, nullptr},
        {"wrong code", hash, "36276", false, "WAS911 Support access code refused."},
        {"empty code", hash, "", false, "WAS911 Support access code refused."},
        {"the code in clear is no setting", "36275", "36275", false, "WAS911 Support access code refused."},
        {"an emptied setting", "", "36275", false, "WAS911 No support access code is set."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_app.WriteProfileString("Configuration", "SupportCode", c.setting);
        EXPECT_EQ(CTzMFrameWnd::CheckSupportCode(&m_app, c.code), c.accepted);
        if (c.logged) {
            EXPECT_TRUE(m_app.Logged(c.logged));
        }
    }
}

// ---------------------------------------------------------------- log viewer

namespace {

// Chooses `path` in every file dialog that comes up.
class FileChooser {
public:
    explicit FileChooser(std::string path) : m_path(std::move(path)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            title = dlg->windowTitle().toStdString();
            dlg->selectFile(QString::fromStdString(m_path));
            static_cast<QDialog*>(dlg)->accept();
        });
        m_timer.start(5);
    }
    std::string title;

private:
    std::string m_path;
    QTimer m_timer;
};

}  // namespace

// The file dialog answers with the scripted choice; the editor is a script
// that writes how many arguments it got and the first one, then ends.
TEST_F(TzMFrameSupportTest, TheChosenLogReachesTheEditorAsOneArgumentAndTodaysGetsTheStatusLine) {
    const fs::path dir = fs::temp_directory_path() / ("tzlogview-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Written whole under another name, then renamed: never seen half-written.
    const fs::path out = dir / "args.txt";
    const fs::path editor = dir / "editor.sh";
    TzWriteFile(editor, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + out.string() + ".part' && mv '" +
                            out.string() + ".part' '" + out.string() + "'\n");
    fs::permissions(editor, fs::perms::owner_all);
    m_app.WriteProfileString("Function", "TextEditor", editor.string());
    m_app.m_baseDir = dir.string() + "/";
    CTzLog log;
    m_app.m_log = &log;

    auto view = [&](const fs::path& file) {
        fs::remove(out);
        m_app.ClearLines();
        TzWriteFile(file, "a log line\r\n");
        FileChooser chooser(file.string());
        m_frame->OnViewLogRecords();
        EXPECT_EQ(chooser.title, "Knowledge Base Log File Name");
        // The editor runs on its own; wait for its answer (bounded, not timed).
        for (int i = 0; i < 3000 && !fs::exists(out); ++i) QThread::msleep(10);
        return fs::exists(out) ? TzReadFile(out) : std::string("(editor not run)");
    };
    auto statusLineFirst = [&](const std::string& viewed) {
        const std::vector<std::string> lines = m_app.Texts();
        const auto viewedAt = std::find(lines.begin(), lines.end(), "WAS157 View Log Records for " + viewed);
        EXPECT_NE(viewedAt, lines.end());
        return std::any_of(lines.begin(), viewedAt, [](const std::string& l) { return l.rfind("KKS997 Log events", 0) == 0; });
    };

    for (const char* name : {"my log; 'old' \"copy\".Log", "two  blanks.Log", "semi;colon;.log"}) {
        SCOPED_TRACE(name);
        const fs::path odd = dir / name;
        EXPECT_EQ(view(odd), "1\n" + odd.string() + "\n");
        EXPECT_FALSE(statusLineFirst(odd.string()));
        EXPECT_FALSE(m_app.LoggedPrefix("KKS997"));
    }

    const std::string today = CTzMFrameWnd::TodaysLogPath(&m_app);
    EXPECT_EQ(view(today), "1\n" + today + "\n");
    EXPECT_TRUE(statusLineFirst(today));
    m_app.m_log = nullptr;
    fs::remove_all(dir);
}
