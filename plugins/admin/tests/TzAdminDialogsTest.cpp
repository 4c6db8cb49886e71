// The administration plug-in's own dialogs, as real widgets offscreen: the
// user authorisations, the settings sheet over page models, and the
// knowledge-base backup dialog driving a real copy.
#ifdef TZ_ADMIN_SHEET
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "../TzBackup.h"
#include "../TzBackupDlg.h"
#include "../TzSettingsPS.h"
#include "../TzSettingsPage.h"
#include "../TzSettingsSheet.h"
#include "../TzUAllowDlg.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNullFrame.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/MessageTarget.h"
#include "tz/platform/UiQueue.h"

namespace fs = std::filesystem;

namespace {

class RightsUser : public CTzUser {
public:
    int sysAdmin = 1;
    int IsSystemAdmin() const override { return sysAdmin; }
};

struct Record : CTzNetMsg {
    Record(const std::string& name, const std::string& rights) {
        m_strText = name;
        m_List1 = {rights, rights};
    }
};

QCheckBox* Box(QWidget& dlg, int id) { return dlg.findChild<QCheckBox*>(QString::number(id)); }

TEST(UserAllowsDialog, ShowsReadsAndWritesTheNineRights) {
    TzTestQApp();
    RightsUser admin;
    admin.SetName("ann");
    CTzTestApp app;
    app.m_user = &admin;

    Record record("bob", "yNnY");
    {
        CTzUAllowDlg dlg(&app, &record);
        std::string shown;
        for (int id : TzUserAllows::kIds) shown += Box(dlg, id)->isChecked() ? 'Y' : 'N';
        EXPECT_EQ("YNNYNNNNN", shown);
        EXPECT_EQ("bob", dlg.findChild<QLineEdit*>("1091")->text().toStdString());
        EXPECT_EQ("yNnY", dlg.findChild<QLineEdit*>("1376")->text().toStdString());
        dlg.accept();  // no click: the second value stays
    }
    EXPECT_EQ("yNnY", record.m_List1[1]);
    {
        CTzUAllowDlg dlg(&app, &record);
        Box(dlg, 1012)->click();
        Box(dlg, 1012)->click();
        dlg.accept();
    }
    EXPECT_EQ("YNNYNNNNN", record.m_List1[1]);
    {
        CTzUAllowDlg dlg(&app, &record);
        Box(dlg, 1075)->click();
        dlg.reject();
    }
    EXPECT_EQ("YNNYNNNNN", record.m_List1[1]);
}

TEST(UserAllowsDialog, WhoMayChangeWhichRights) {
    TzTestQApp();
    struct Case {
        int sysAdmin;
        const char* record;
        const char* editable;  // per box, in rights order
    };
    const Case cases[] = {
        {1, "bob", "YYYYYYYYY"},
        {1, "ann", "YYYYYYYYY"},
        {0, "bob", "NNNNNNYYY"},
        {0, "ANN", "NNNNNNNNN"},  // his own record
    };
    for (const Case& c : cases) {
        RightsUser user;
        user.SetName("ann");
        user.sysAdmin = c.sysAdmin;
        CTzTestApp app;
        app.m_user = &user;
        Record record(c.record, "NNNNNNNNN");
        CTzUAllowDlg dlg(&app, &record);
        std::string editable;
        for (int id : TzUserAllows::kIds) editable += Box(dlg, id)->isEnabled() ? 'Y' : 'N';
        EXPECT_EQ(c.editable, editable) << c.record;
    }
}

// A page over one boolean profile value and one bit of an option word; it
// counts its stores and may ask for a restart.
class FlagPage : public CTzSettingsPage {
public:
    explicit FlagPage(std::string caption, bool restart = false)
        : CTzSettingsPage(std::move(caption)), m_restart(restart) {
        AddCheck(1001, "Show extensions");
        AddCheck(1002, "Option bit");
        AddText(1003, "Name");
    }
    int stores = 0;

protected:
    void OnLoad() override {
        FindField(1001)->checked = IsTrue(App()->GetProfileString("Display", "Extension", ""));
        FindField(1002)->checked = (App()->GetProfileInt("Options", "TestOpt", 0) & 0x4) != 0;
        FindField(1003)->text = App()->GetProfileString("Display", "Name", "");
    }
    void OnStore() override {
        ++stores;
        App()->WriteProfileString("Display", "Extension", BoolText(FindField(1001)->checked));
        uint32_t clear = 0, set = 0;
        MasksOf(0x4, FindField(1002)->checked ? 0x4 : 0, clear, set);
        const auto word = static_cast<uint32_t>(App()->GetProfileInt("Options", "TestOpt", 0));
        App()->WriteProfileInt("Options", "TestOpt", static_cast<int>(ApplyMasks(word, clear, set)));
        App()->WriteProfileString("Display", "Name", FindField(1003)->text);
        if (m_restart) RequestRestart();
    }

private:
    bool m_restart;
};

class PostFrame : public CTzNullMFrame {
public:
    bool PostMessage(unsigned message, TzWParam, TzLParam) override {
        posted.push_back(message);
        return true;
    }
    std::vector<unsigned> posted;
};

TEST(SettingsSheetDialog, StoresChangedShownPagesOnceAndClosesForARestart) {
    TzTestQApp();
    CTzTestApp app;
    PostFrame frame;
    app.SetMainFrame(&frame);
    app.WriteProfileString("Display", "Extension", "true");  // not "TRUE": off
    app.WriteProfileInt("Options", "TestOpt", 0x13);
    FlagPage shown("Display", true), never("Report");
    {
        CTzSettingsPS sheet("TzB Settings", &app, 0);
        sheet.AddPage(&shown);
        sheet.AddPage(&never);
        CTzSettingsSheet dlg(sheet);
        EXPECT_EQ("TzB Settings", dlg.windowTitle().toStdString());
        ASSERT_EQ(2, dlg.Tabs()->count());
        EXPECT_FALSE(dlg.ApplyButton()->isEnabled());
        // Every page has its controls: the shown page's are the ones to use.
        QWidget& page = *dlg.Tabs()->currentWidget();
        QCheckBox* extension = Box(page, 1001);
        ASSERT_NE(nullptr, extension);
        EXPECT_FALSE(extension->isChecked());
        extension->click();
        extension->click();  // back to off, but the page was edited
        Box(page, 1002)->click();
        EXPECT_TRUE(dlg.ApplyButton()->isEnabled());
        dlg.Apply();
        EXPECT_FALSE(dlg.ApplyButton()->isEnabled());
        EXPECT_EQ("FALSE", app.GetProfileString("Display", "Extension", ""));
        EXPECT_EQ(0x17, app.GetProfileInt("Options", "TestOpt", 0));  // other bits kept
        dlg.accept();
        EXPECT_EQ(1, shown.stores);
        EXPECT_FALSE(never.IsLoaded());
        EXPECT_EQ(0, never.stores);
        EXPECT_TRUE(frame.posted.empty());
        EXPECT_EQ(1, sheet.m_bRestart);
    }
    EXPECT_EQ(std::vector<unsigned>{WM_CLOSE}, frame.posted);

    // Cancel stores nothing.
    FlagPage again("Display");
    {
        CTzSettingsPS sheet("TzB Settings", &app, 5);  // beyond the last page
        sheet.AddPage(&again);
        CTzSettingsSheet dlg(sheet);
        dlg.findChild<QLineEdit*>("1003")->setText("x");
        Box(dlg, 1002)->click();
        dlg.reject();
    }
    EXPECT_EQ(0, again.stores);
    EXPECT_EQ(0x17, app.GetProfileInt("Options", "TestOpt", 0));
    app.SetMainFrame(nullptr);
}

// Fills in the next modal backup dialog and presses OK.
class BackupAnswer {
public:
    explicit BackupAnswer(std::function<void(QDialog&)> fill) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, fill] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            m_timer.stop();
            fill(*dlg);
        });
        m_timer.start(5);
    }

private:
    QTimer m_timer;
};

class BackupApp : public CTzKbUserApp {
public:
    bool GetParmValue(const std::string& name, std::string& text) override {
        if (name != "TzBFolder") return false;
        text = "C:\\KB1";
        return true;
    }
};

TEST(BackupDialog, RunTzBBackupCopiesTheSampleIntoTheChosenFolder) {
    TzTestQApp();
    TzKbBuilder kb(TzTestFolder("backupdlg"));
    kb.CopySample();
    BackupApp app;
    TzUiQueue ui;
    TzScriptedAnswerer boxes;
    static_cast<CTzBSelf*>(app.GetComponent("TzBMgr"))->SetFlags(0, TZB_CONTENT_MODIFIED);
    std::string errors;
    BackupAnswer answer([&errors](QDialog& dlg) {
        errors = dlg.findChild<QLabel*>("1189") ? "shown" : "";
        dlg.findChild<QLineEdit*>("1066")->setText("C:\\My Backups\\");
        dlg.findChild<QRadioButton*>("1435")->click();
        dlg.accept();
    });
    CTzNetMsg request;
    request.m_nType = 1;
    EXPECT_EQ(37, TzRunBackup(&app, &request, TzBackupForm::Kind::KnowledgeBase, &CTzBackupDialog::Ask));
    ASSERT_TRUE(ui.RunUntil([] { return TzBackupsPending() == 0; }, 60000));
    EXPECT_EQ("shown", errors);
    EXPECT_TRUE(app.Logged("LBS132 Run XCOPY C:\\KB1\\*.* C:\\My Backups\\ /s/v/n/y"));
    EXPECT_EQ("C:\\My Backups\\", app.GetProfileString("Files", "BackupPath2", ""));
    EXPECT_EQ(kb.Read("TzB.PTH"), [&] {
        std::ifstream in(kb.Root() / "My Backups" / "TzB.PTH", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }());
    EXPECT_EQ(0u, static_cast<CTzBSelf*>(app.GetComponent("TzBMgr"))->GetFlags() & TZB_CONTENT_MODIFIED);
}

}  // namespace
#endif
