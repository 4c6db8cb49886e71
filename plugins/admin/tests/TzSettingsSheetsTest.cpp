// The settings sheets of the plug-in's exports, opened offscreen through the
// loaded plug-in: caption, pages in order and the page shown first, each
// page visited once, then confirmed or cancelled.
#ifdef TZ_ADMIN_SHEET
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "../TzRefPages.h"
#include "../TzSettingsPS.h"
#include "../TzSettingsSheet.h"
#include "ScriptedAnswerer.h"
#include "TzQtTestApp.h"
#include "TzTestApp.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzVoice.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"

namespace {

class VoiceOn : public CTzVoice {
public:
    bool IsVoiceOpt() override { return true; }
};

// The features of the sheets' conditions: a voice component and a
// parameter object when the test gives them.
class SheetApp : public CTzTestApp {
public:
    CTzVoice* GetVoice() override { return voice; }
    CTzParm* GetParm() override { return parm; }
    CTzVoice* voice = nullptr;
    CTzParm* parm = nullptr;
};

// What the next modal sheet shows; every tab is shown once (so every page
// loads), then the sheet is confirmed or cancelled.
class SheetWatcher {
public:
    explicit SheetWatcher(bool confirm) {
        TzTestQApp();
        QObject::connect(&m_timer, &QTimer::timeout, [this, confirm] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* tabs = dlg ? dlg->findChild<QTabWidget*>() : nullptr;
            if (!tabs) return;
            caption = dlg->windowTitle().toStdString();
            first = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                pages += tabs->tabText(i).toStdString() + " ";
                tabs->setCurrentIndex(i);
                QApplication::processEvents();
                Measure(*dlg, *tabs);
            }
            if (confirm)
                dlg->accept();
            else
                dlg->reject();
        });
        m_timer.start(5);
    }
    std::string caption, pages;
    int first = -1;
    std::vector<QSize> sizes;           // the sheet's size on each page
    bool tabsFit = true;                // every tab in view, none behind arrows
    std::vector<std::string> cutTexts;  // field texts wider than their field

private:
    void Measure(QDialog& dlg, QTabWidget& tabs) {
        sizes.push_back(dlg.size());
        tabsFit = tabsFit && tabs.tabBar()->width() >= tabs.tabBar()->sizeHint().width();
        for (QLineEdit* edit : tabs.currentWidget()->findChildren<QLineEdit*>()) {
            if (!edit->isVisible() || edit->echoMode() != QLineEdit::Normal) continue;
            if (edit->fontMetrics().horizontalAdvance(edit->text()) > edit->contentsRect().width() - 8)
                cutTexts.push_back(edit->text().toStdString());
        }
    }
    QTimer m_timer;
};

// Every page of the sheet was seen at one size, its tabs in view and its
// texts whole.
void ExpectSteadyWholeSheet(const SheetWatcher& sheet, const std::string& name) {
    ASSERT_FALSE(sheet.sizes.empty()) << name;
    for (const QSize& size : sheet.sizes) EXPECT_EQ(size, sheet.sizes.front()) << name;
    EXPECT_TRUE(sheet.tabsFit) << name;
    EXPECT_EQ(sheet.cutTexts, std::vector<std::string>()) << name;
}

struct Request : CTzNetMsg {
    explicit Request(uint32_t type) { m_nType = type; }
};

class SettingsSheets : public ::testing::Test {
protected:
    void SetUp() override { TzSetPluginDir({}); }
    int Call(const char* name, void* arg) { return m_loader->CallDll("TzBDLL02", name, arg); }

    SheetApp m_app;
    TzScriptedAnswerer m_boxes;
    std::unique_ptr<CTzDLMList> m_loader = std::make_unique<CTzDLMList>();
};

TEST_F(SettingsSheets, TzBSettingsShowsThePagesOfTheFeatures) {
    {
        SheetWatcher sheet(false);
        EXPECT_EQ(21, Call("TzBSettings", nullptr));
        EXPECT_EQ("TzB Settings", sheet.caption);
        EXPECT_EQ("StartUp Display Report Logging Build Focus Sleep ", sheet.pages);
        EXPECT_EQ(0, sheet.first);
    }
    VoiceOn voice;
    CTzParm parm;
    m_app.voice = &voice;
    m_app.parm = &parm;
    m_app.m_options = TZOPT_LAB | TZOPT_NET;
    SheetWatcher sheet(true);
    EXPECT_EQ(21, Call("TzBSettings", nullptr));
    EXPECT_EQ("StartUp Display Report Logging Build Focus Lab Net Sleep Voice Parameters ", sheet.pages);
    ExpectSteadyWholeSheet(sheet, "TzBSettings");
}

TEST_F(SettingsSheets, EveryOtherSheetOpensWithItsPages) {
    m_app.m_options = TZOPT_SUPPORT;
    struct Case {
        const char* name;
        uint32_t type;
        bool confirm;
        int result;
        const char* caption;
        const char* pages;
        int first;
    };
    const Case cases[] = {
        {"RefSettings", 0, false, 22, "Ref Settings", "Ref File Edit Rec Export Fields Rec Import KWTree Logging View ", 2},
        {"RefImport", 0, true, 1, "Record Settings", "Rec Import ", 0},
        {"RefImport", 0, false, 2, "Record Settings", "Rec Import ", 0},
        {"RefExport", 0, false, 2, "Record Settings", "Rec Export ", 0},
        {"SystemSettings", 2, false, 40, "System Definition", "System TzB User Context Functions Defaults Support ", 2},
        {"ReferenceSettings", 0, false, 41, "Reference Definition", "System User Functions ", 0},
        {"ReferenceSettings", 1, false, 41, "Reference Definition", "System User Functions ", 1},
    };
    for (const Case& c : cases) {
        SheetWatcher sheet(c.confirm);
        Request request(c.type);
        EXPECT_EQ(c.result, Call(c.name, &request)) << c.name;
        EXPECT_EQ(c.caption, sheet.caption) << c.name;
        EXPECT_EQ(c.pages, sheet.pages) << c.name;
        EXPECT_EQ(c.first, sheet.first) << c.name;
        ExpectSteadyWholeSheet(sheet, c.name);
    }
}

TEST(SettingsSheet, ANumberOutOfRangeKeepsTheSheetOpenOnItsPage) {
    TzTestQApp();
    CTzTestApp app;
    TzScriptedAnswerer boxes;
    CTzDBFPg file;
    CTzImportPg import;
    CTzSettingsPS sheet("Ref Settings", &app, 0);
    sheet.AddPage(&file);
    sheet.AddPage(&import);
    CTzSettingsSheet dlg(sheet);
    auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("1195"));
    ASSERT_NE(nullptr, edit);
    auto type = [edit](const char* text) {
        edit->setText(QString::fromLatin1(text));
        Q_EMIT edit->textEdited(edit->text());
    };
    type("7501");
    dlg.Tabs()->setCurrentIndex(1);
    dlg.setResult(QDialog::Rejected);
    dlg.accept();
    EXPECT_EQ(QDialog::Rejected, dlg.result());
    EXPECT_EQ(0, dlg.Tabs()->currentIndex());
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ("Please enter an integer between 687 and 7500.", boxes.Texts().back());
    EXPECT_EQ(-1, app.GetProfileInt("Import", "MaxRecordSize", -1));
    type("7500");
    dlg.accept();
    EXPECT_EQ(QDialog::Accepted, dlg.result());
    EXPECT_EQ(7500, app.GetProfileInt("Import", "MaxRecordSize", -1));
}

}  // namespace
#endif
