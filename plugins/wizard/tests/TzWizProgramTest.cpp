// The plug-in loaded by name: its exports, and the program's first start in
// a fresh home, walked through the Qt pages by a scripted user.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <cctype>
#include <chrono>
#include <thread>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestApp.h"
#include "TzWindowSteps.h"
#include "tz/core/TzCmdLine.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/core/TzMainApp.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzSDoc.h"
#include "tz/gui/QtMessageBox.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/Wnd.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Profile.h"

namespace fs = std::filesystem;

TEST(TzWizExports, Wiz00NeedsTheAdministrationObjectAndNoPageShowsWithoutTheProgramsBoxes) {
    TzTestQApp();
    TzQtUiLoop loop;
    CTzTestApp app;  // hands out no administration object
    CTzDLMList plugins;
    EXPECT_EQ(plugins.CallDll("TzBDLL01", "Wiz00", nullptr), -2);
    EXPECT_EQ(plugins.CallDll("TzBDLL01", "Test01", nullptr), 1);
    // Boxes that no window shows: the run ends at once, as cancelled.
    EXPECT_EQ(plugins.CallDll("TzBDLL01", "Wiz01", nullptr), 3);
    EXPECT_TRUE(app.LoggedPrefix("LAS139 "));
}

namespace {
// Acts on the wizard's pages as they come up: for each page number shown,
// the next of its steps (a missing step cancels).
class WizardUser {
public:
    using Step = std::function<void(QDialog&)>;
    WizardUser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Act(); });
        m_timer.start(5);
    }
    void On(int page, Step step) { m_steps[page].push_back(std::move(step)); }
    // Leaves the dialogs that come up from now on alone.
    void Stop() { m_timer.stop(); }
    std::vector<int> shown;

    static void Type(QDialog& dlg, int id, const QString& text) {
        auto* edit = dlg.findChild<QLineEdit*>(QString::number(id));
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(text);
        emit edit->textEdited(text);
    }
    static void Press(QDialog& dlg, int id) {
        auto* button = dlg.findChild<QAbstractButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }

private:
    void Act() {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Each page is a new dialog, often at the address of the one before.
        if (!dlg || dlg->property("handled").toBool()) return;
        dlg->setProperty("handled", true);
        // Other dialogs of the start (the tip of the day) are closed.
        if (!dlg->objectName().startsWith(QStringLiteral("TzWizPage"))) return dlg->reject();
        const int page = dlg->objectName().mid(9).toInt();
        shown.push_back(page);
        auto& steps = m_steps[page];
        if (steps.empty()) return Press(*dlg, 2);
        Step step = steps.front();
        steps.erase(steps.begin());
        step(*dlg);
    }
    std::map<int, std::vector<Step>> m_steps;
    QTimer m_timer;
};

// The program's boxes, answered as a patient user would: each with its
// default button, and the one that asks to wait for the table build once the
// build's task has ended. (Being the program's box handler, it lets the
// wizard show its pages.)
class PatientUser : public TzQtMessageBoxHandler {
public:
    int Show(const std::string& text, const std::string&, unsigned style) override {
        texts.push_back(text);
        if (text.rfind("LBS130 ", 0) == 0) WaitForTasks();
        return TzDefaultButton(style);
    }
    std::vector<std::string> texts;

    static void WaitForTasks() {
        CTzApp* app = TzGetApp();
        CTzTaskMgr* tasks = app ? app->GetTaskMgr() : nullptr;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (tasks && tasks->GetCount() > 0 && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

// The file of that name anywhere under the folder, without regard to case.
bool HasFile(const fs::path& folder, const std::string& name) {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        if (lower(e.path().filename().string()) == lower(name)) return true;
    return false;
}
}  // namespace

// The program's start as its main does it, in this test's own fresh home.
class TzWizFirstStart : public ::testing::Test {
protected:
    void Start() {
        app = std::make_unique<CTzMainApp>();
        commands = std::make_unique<TzAppCommandTarget>(*app);
        app->SetOpt(TZOPT_NET | TZOPT_SYSTEM | TZOPT_VOICE | TZOPT_LISTEN | TZOPT_PROJECT, 0);
        app->LoadFolders(TzProgramFileOf((fs::path(TzGetPluginDir()).parent_path() / "WinVLO").string()));
        TzInstallSampleBase(TZ_SOURCE_DIR "/samples/KB1", app->GetTzBaseDir());  // the first time only
        TzCommandLine cmdLine;
        ASSERT_TRUE(app->InitInstance(&windows, cmdLine, SW_SHOWNORMAL));
        ASSERT_NE(app->GetMainFrame(), nullptr);
    }
    void Stop() {
        if (!app) return;
        // As a user closes the program: after its background work ended and
        // the work's last posts reached the window (their code lives in the
        // plug-ins, which the exit unloads).
        PatientUser::WaitForTasks();
        QCoreApplication::sendPostedEvents();
        if (auto* frame = dynamic_cast<CWnd*>(app->GetMainFrame())) frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app->ExitInstance();
        commands.reset();
        app.reset();
    }
    void TearDown() override { Stop(); }

    // The file name of the active node document, in lower case.
    std::string FirstPageName() {
        auto* frame = dynamic_cast<CTzMFrameWnd*>(app->GetMainFrame());
        CTzNDocLink* doc = frame ? frame->GetActiveNodeDoc() : nullptr;
        CTzSDoc* sdoc = doc ? doc->GetSDoc() : nullptr;
        if (!sdoc) return {};
        std::string name = fs::path(tz::NativePath(sdoc->GetPathName())).filename().string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }
    // The organisation on the System page of the system definition sheet.
    QString SystemPageOrganisation() {
        QString shown;
        bool looked = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!sheet || looked) return;
            looked = true;
            if (auto* edit = sheet->findChild<QLineEdit*>(QStringLiteral("1080"))) shown = edit->text();
            sheet->reject();
        });
        look.start(5);
        app->CallDll("TzBDLL02", "SystemSettings", nullptr);
        return shown;
    }
    // Whether the menu command is enabled as its menu shows it.
    bool CommandEnabled(unsigned id) {
        auto* frame = dynamic_cast<CTzMFrameWnd*>(app->GetMainFrame());
        if (!frame) return false;
        std::vector<QMenu*> menus;
        for (QAction* a : static_cast<QMainWindow*>(frame->GetWidget())->menuBar()->actions())
            if (a->menu()) menus.push_back(a->menu());
        for (size_t n = 0; n < menus.size(); ++n)
            for (QAction* a : menus[n]->actions()) {
                if (a->menu()) menus.push_back(a->menu());
                if (a->data().isValid() && a->data().toUInt() == id) {
                    emit menus[n]->aboutToShow();
                    return a->isEnabled();
                }
            }
        ADD_FAILURE() << id << " is on no menu";
        return false;
    }

    QApplication* qapp = TzTestQApp();
    TzQtUiLoop loop;
    PatientUser boxes;
    TzProgramWindows windows;
    std::unique_ptr<CTzMainApp> app;
    std::unique_ptr<TzAppCommandTarget> commands;
};

TEST_F(TzWizFirstStart, WalksTheWelcomeAndSetUpPagesThenTheNextStartRunsNoWizard) {
    WizardUser user;
    using W = WizardUser;
    user.On(17, [](QDialog& d) { W::Press(d, 1431); });
    user.On(11, [](QDialog& d) {
        W::Type(d, 1091, QStringLiteral("Ann Smith"));
        W::Type(d, 1093, QStringLiteral("ANN"));
        W::Press(d, 1431);
    });
    user.On(12, [](QDialog& d) {
        W::Type(d, 1080, QStringLiteral("Acme"));
        W::Press(d, 1430);  // back to 11, which shows what was typed
    });
    user.On(11, [](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("1091"))->text(), QStringLiteral("Ann Smith"));
        W::Press(d, 1431);
    });
    user.On(12, [](QDialog& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("1080"))->text(), QStringLiteral("Acme"));
        W::Press(d, 1431);
    });
    user.On(13, [](QDialog& d) { W::Press(d, 1431); });
    user.On(14, [](QDialog& d) {
        auto* finish = d.findChild<QAbstractButton*>(QStringLiteral("1431"));
        EXPECT_EQ(finish->text(), QStringLiteral("Finish"));
        W::Press(d, 1431);
    });
    Start();
    EXPECT_EQ(user.shown, (std::vector<int>{17, 11, 12, 11, 12, 13, 14}));
    // The new user's topic was made and its tables built without a box.
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);

    TzIniProfile& profile = TzProfile();
    EXPECT_EQ(profile.GetString("TzBUser", "UserName", ""), "Ann Smith");
    EXPECT_EQ(profile.GetString("TzBUser", "UserID", ""), "ANN");
    EXPECT_EQ(profile.GetString("License", "OrgName", ""), "Acme");
    EXPECT_EQ(profile.GetString("TzBase", "TzBOwnerName", ""), "Ann Smith");
    EXPECT_EQ(profile.GetString("TzBase", "TzBaseID", ""), "KB1");
    EXPECT_EQ(app->GetUser()->GetUserName(), "Ann Smith");
    EXPECT_EQ(app->GetUser()->GetUserID(), "ANN");
    EXPECT_TRUE(HasFile(tz::NativePath(app->GetTzBaseDir()), "ANN.top"));
    // The start ends on the new user's own topic.
    EXPECT_EQ(FirstPageName(), "ann.top");
    // The organisation is the one the system definition shows (and the
    // discussion logon sends).
    user.Stop();
    EXPECT_EQ(SystemPageOrganisation(), QStringLiteral("Acme"));
    Stop();

    WizardUser again;
    Start();
    EXPECT_TRUE(again.shown.empty());
    EXPECT_EQ(app->GetUser()->GetUserName(), "Ann Smith");
    EXPECT_TRUE(boxes.texts.empty()) << ::testing::PrintToString(boxes.texts);
}

// What the feature page chooses holds at every later start; a profile that
// never chose starts with the initial switches.
TEST_F(TzWizFirstStart, FeatureSwitchesChosenInTheWizardSurviveARestart) {
    {
        WizardUser user;
        user.On(17, [](QDialog& d) { WizardUser::Press(d, 2); });
        Start();
    }
    EXPECT_EQ(app->GetOpt() & (TZOPT_DBM | TZOPT_DBFILE | TZOPT_REFERENCE), TZOPT_DEFAULT & (TZOPT_DBM | TZOPT_DBFILE | TZOPT_REFERENCE));
    EXPECT_FALSE(CommandEnabled(33069)) << "the database manager is off";
    EXPECT_FALSE(CommandEnabled(33281)) << "the reference manager is off";
    {
        WizardUser user;
        using W = WizardUser;
        user.On(10, [](QDialog& d) {
            W::Press(d, 1468);  // "System Feature Wizard"
            W::Press(d, 1431);
        });
        user.On(18, [](QDialog& d) {
            W::Press(d, 1460);  // "Data Base Manager" on
            W::Press(d, 1000);  // "Reference function" on
            W::Press(d, 1431);
        });
        app->CallDll("TzBDLL01", "Wiz00", nullptr);
        EXPECT_EQ(user.shown, (std::vector<int>{10, 18}));
    }
    EXPECT_TRUE(app->IsOpt(TZOPT_DBM));
    Stop();

    WizardUser none;
    Start();
    EXPECT_TRUE(app->IsOpt(TZOPT_DBM));
    EXPECT_TRUE(app->IsOpt(TZOPT_REFERENCE));
    EXPECT_FALSE(app->IsOpt(TZOPT_DBFILE));
    EXPECT_TRUE(CommandEnabled(33069));
    EXPECT_TRUE(CommandEnabled(33281));
}
