// The small dialogs and the Knowledge Item and locate dialogs on the
// offscreen platform, on a copy of the sample knowledge base: their set-up,
// what their controls do, the length rule that keeps a dialog open, and what
// OK hands back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzF.h"
#include "tz/core/TzFocus.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/dialogs/TzAliasDlg.h"
#include "tz/ui/dialogs/TzCoreDialogs.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/dialogs/TzLocateDlg.h"
#include "tz/ui/dialogs/TzNDisplayDlg.h"
#include "tz/ui/dialogs/TzQtItemDlg.h"

namespace {

template <class W = QWidget>
W* Ctl(QWidget& dlg, int id) {
    W* w = dlg.findChild<W*>(TzCtrlName(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}
void Click(QWidget& dlg, int id) { Ctl<QAbstractButton>(dlg, id)->click(); }
std::string Text(QWidget& dlg, int id) { return Ctl<QLineEdit>(dlg, id)->text().toStdString(); }
std::vector<std::string> Items(QWidget& dlg, int id) {
    std::vector<std::string> items;
    QComboBox* combo = Ctl<QComboBox>(dlg, id);
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
}
std::string Current(QWidget& dlg, int id) { return Ctl<QComboBox>(dlg, id)->currentText().toStdString(); }
// Chooses an item as the user does: the selection made, then its notification.
void Choose(QWidget& dlg, int id, const char* text) {
    QComboBox* combo = Ctl<QComboBox>(dlg, id);
    const int index = combo->findText(QString::fromLatin1(text));
    ASSERT_GE(index, 0) << text;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}
void Type(QWidget* widget, const char* text) {
    for (const char* p = text; *p; ++p) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar::fromLatin1(*p)));
        QCoreApplication::sendEvent(widget, &press);
    }
}

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
    }

    // A group of 9 characters, with its subject "Notes", in the path table.
    void AddLongGroup(const std::string& name = "Longgroup") {
        m_kb.Write("TzB.PTH", m_kb.Read("TzB.PTH") + "C:\\KB1\\" + name + "\\HTX\\Notes\\\r\n");
        ASSERT_EQ(m_app.LoadTables(), 1);
    }
    // A group name longer than any folder name the dialogs take.
    static std::string TooLong() { return std::string(65, 'g'); }

    TzKbBuilder m_kb{TzTestFolder("dialogs")};
    CTzKbUserApp m_app;
    TzScriptedAnswerer m_boxes;
};

}  // namespace

TEST_F(DialogsTest, SmallDialogsExchangeTheirFieldsAndKeepToTheirLimits) {
    CTzFindDlg find;
    find.m_strFind = std::string(81, 'f');
    find.OnInitDialog();
    Click(find, IDOK);
    EXPECT_EQ(find.result(), 0);  // still open
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Please enter no more than 80 characters."});
    Ctl<QLineEdit>(find, IDC_FIND_TEXT)->setText(QStringLiteral("roses and thorns"));
    Click(find, IDOK);
    EXPECT_EQ(find.result(), QDialog::Accepted);
    EXPECT_EQ(find.m_strFind, "roses and thorns");

    CTzNDisplayDlg display;
    display.OnInitDialog();
    QLineEdit* wrap = Ctl<QLineEdit>(display, IDC_NDISPLAY_WRAP);
    Type(wrap, "YN");  // the second letter is refused
    EXPECT_EQ(wrap->text().toStdString(), "Y");
    EXPECT_TRUE(display.m_bChanged);
    CTzNDisplayDlg twice;
    twice.m_bKeepCursor = true;
    twice.OnInitDialog();
    EXPECT_FALSE(twice.m_bChanged);
    Click(twice, IDC_NDISPLAY_KEEP_CURSOR);
    Click(twice, IDC_NDISPLAY_KEEP_CURSOR);
    Click(twice, IDOK);
    EXPECT_TRUE(twice.m_bKeepCursor);
    EXPECT_TRUE(twice.m_bChanged);

    CTzAliasDlg alias;
    alias.m_strAliasNodeName = "Roses";
    alias.OnInitDialog();
    EXPECT_TRUE(Ctl<QLineEdit>(alias, IDC_ALIAS_NODE)->isReadOnly());
    EXPECT_EQ(Text(alias, IDC_ALIAS_NODE), "Roses");
    Ctl<QLineEdit>(alias, IDC_ALIAS_NAME)->setText(QStringLiteral("Red^Roses"));
    Click(alias, IDOK);
    EXPECT_EQ(alias.result(), 0);
    EXPECT_EQ(m_boxes.Texts().back(), "CAS228 Alias Name = 'Red^Roses' is Invalid.");
    Ctl<QLineEdit>(alias, IDC_ALIAS_NAME)->setText(QStringLiteral("Red Roses"));
    Click(alias, IDOK);
    EXPECT_EQ(alias.result(), QDialog::Accepted);
    EXPECT_EQ(alias.m_strAliasName, "Red Roses");
}

TEST_F(DialogsTest, LocateShowsItsChoicesAgainAndRefillsItsLists) {
    m_app.WriteProfileString("Locate", "Reference", "GardenHub");
    {
        CTzLocateDlg dlg;
        dlg.m_strGroup = "Garden";
        dlg.m_strSubject = "Garden";
        dlg.m_strTopic = "Garden";
        dlg.OnInitDialog();  // phrase empty, reference given
        EXPECT_EQ(dlg.windowTitle().toStdString(), "Set Filter Criteria");
        EXPECT_FALSE(Ctl(dlg, IDC_LOC_FIND)->isEnabled());
        EXPECT_EQ(Text(dlg, IDC_LOC_REF), "GardenHub");
        EXPECT_TRUE(Ctl<QRadioButton>(dlg, IDC_LOC_PRIVATE)->isChecked());
        EXPECT_TRUE(Ctl<QRadioButton>(dlg, IDC_LOC_IN_TZB)->isChecked());
        EXPECT_EQ(Items(dlg, IDC_LOC_GROUP), (std::vector<std::string>{"Compost", "Garden", "Orchard"}));

        Choose(dlg, IDC_LOC_GROUP, "Orchard");
        EXPECT_EQ(Items(dlg, IDC_LOC_SUBJECT), (std::vector<std::string>{"Apples", "Orchard"}));
        EXPECT_EQ(Current(dlg, IDC_LOC_SUBJECT), "Apples");
        EXPECT_EQ(Items(dlg, IDC_LOC_TOPIC), std::vector<std::string>{"Apples"});

        Click(dlg, IDC_LOC_PUBLIC);
        Click(dlg, IDC_LOC_IN_SUBJECT);
        Click(dlg, IDC_LOC_HELP);
        EXPECT_EQ(m_boxes.Texts().back().substr(0, 6), "CSS120");
        Ctl<QComboBox>(dlg, IDC_LOC_TOPIC)->setEditText(QStringLiteral("apples"));
        Click(dlg, IDOK);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.m_strGroup, "Orchard");
        EXPECT_EQ(dlg.m_strSubject, "Apples");
        EXPECT_EQ(dlg.m_strTopicFile, "Apples.htx");
        EXPECT_EQ(dlg.m_strRef, "GardenHub");
    }
    EXPECT_EQ(m_app.m_ann.GetFocus()->GetFocusByte(), TZLOC_LEVEL_PUBLIC);
    EXPECT_EQ(m_app.m_ann.GetFocus()->GetFocusValue(), uint32_t(TZLOC_SCOPE_SUBJECT));

    CTzLocateDlg again;
    again.m_strFind = "apples";
    again.m_strRef.clear();
    again.OnInitDialog();
    EXPECT_EQ(again.windowTitle().toStdString(), "Set Locate Criteria");
    EXPECT_FALSE(Ctl(again, IDC_LOC_REF)->isEnabled());
    EXPECT_TRUE(Ctl<QRadioButton>(again, IDC_LOC_PUBLIC)->isChecked());
    EXPECT_TRUE(Ctl<QRadioButton>(again, IDC_LOC_IN_SUBJECT)->isChecked());
}

TEST_F(DialogsTest, LocateTakesTheFoldersOfThePathTableAndRefusesBadReferences) {
    AddLongGroup();
    {
        // A group folder longer than a new group's 8 characters is chosen.
        CTzLocateDlg dlg;
        dlg.m_strFind = "x";
        dlg.OnInitDialog();
        Choose(dlg, IDC_LOC_GROUP, "Longgroup");
        Click(dlg, IDOK);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.m_strGroup, "Longgroup");
    }
    AddLongGroup(TooLong());
    CTzLocateDlg dlg;
    dlg.m_strFind = "x";
    dlg.OnInitDialog();
    Choose(dlg, IDC_LOC_GROUP, TooLong().c_str());
    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(m_boxes.Texts().back(), "Please enter no more than 64 characters.");
    Choose(dlg, IDC_LOC_GROUP, "Garden");
    const std::string reference = m_app.GetProfileString("Locate", "Reference", "none");
    Ctl<QLineEdit>(dlg, IDC_LOC_REF)->setText(QStringLiteral("..\\Hub"));
    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(m_boxes.Texts().back(), "CSS121 Reference Name = '..\\Hub' is Invalid.");
    EXPECT_EQ(m_app.GetProfileString("Locate", "Reference", "none"), reference);
}

TEST_F(DialogsTest, ItemDialogSetUpFollowsTheSwitches) {
    struct Case {
        const char* what;
        bool remote, isNew, placesChoosable, showUpdate, focusMode;
        int level, defaultLevel;
        // Expected.
        std::vector<std::string> groups, topics;
        bool topicEnabled, editNewEnabled, editNew, updateShown;
        int tick;
        const char* focus;
    } cases[] = {
        {"new node here", false, true, true, true, false, 0, 127, {"Compost", "Garden", "Orchard"},
         {"Garden", "USR", "WorkArea"}, true, true, true, true, 127, ""},
        {"remote topic", true, false, true, false, false, 2, 0, {"Garden"}, {"Garden"}, false, false, false, false, 2, ""},
        {"places fixed", false, false, false, true, true, 5, 127, {"Compost", "Garden", "Orchard"},
         {"Garden", "USR", "WorkArea"}, false, false, false, false, 0, "ctl1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTzSDoc doc;
        if (c.remote) doc.SetMode(0, SDOC_MODE_REMOTE);
        CTzQtItemDlg dlg(&doc);
        dlg.m_strGroup = "Garden";
        dlg.m_strSubject = "Garden";
        dlg.m_strTopic = "Garden";
        dlg.m_strThisItem = "Seeds";
        dlg.m_strFirstCaption = "Create New Knowledge Node";
        dlg.m_bNew = c.isNew;
        dlg.m_bPlacesChoosable = c.placesChoosable;
        dlg.m_bShowUpdatePermission = c.showUpdate;
        dlg.m_bFocusMode = c.focusMode;
        dlg.m_nSecLevel = uint8_t(c.level);
        dlg.m_nDefaultSecLevel = uint8_t(c.defaultLevel);
        dlg.show();
        EXPECT_EQ(dlg.OnInitDialog(), c.placesChoosable);
        EXPECT_EQ(dlg.windowTitle().toStdString(), "Create New Knowledge Node");
        EXPECT_EQ(Items(dlg, IDC_ITEM_GROUP), c.groups);
        EXPECT_EQ(Items(dlg, IDC_ITEM_TOPIC), c.topics);
        EXPECT_EQ(Current(dlg, IDC_ITEM_TOPIC), "Garden");
        EXPECT_FALSE(Ctl(dlg, IDC_ITEM_NEW)->isEnabled());
        EXPECT_EQ(Ctl<QCheckBox>(dlg, IDC_ITEM_NEW)->isChecked(), c.isNew);
        EXPECT_EQ(Ctl(dlg, IDC_ITEM_TOPIC)->isEnabled(), c.topicEnabled);
        EXPECT_EQ(Ctl(dlg, IDC_ITEM_GROUP)->isEnabled(), c.placesChoosable);
        EXPECT_EQ(Ctl(dlg, IDC_ITEM_EDIT_NEW)->isEnabled(), c.editNewEnabled);
        EXPECT_EQ(Ctl<QCheckBox>(dlg, IDC_ITEM_EDIT_NEW)->isChecked(), c.editNew);
        EXPECT_EQ(Ctl(dlg, IDC_ITEM_UPDATE_BOX)->isVisible(), c.updateShown);
        EXPECT_EQ(Ctl<QRadioButton>(dlg, IDC_ITEM_PRIVATE)->isChecked(), c.tick == 1);
        EXPECT_EQ(Ctl<QRadioButton>(dlg, IDC_ITEM_SHARE)->isChecked(), c.tick == 2);
        EXPECT_EQ(Ctl<QRadioButton>(dlg, IDC_ITEM_PUBLIC)->isChecked(), c.tick == 127);
        EXPECT_EQ(Text(dlg, IDC_ITEM_AUTHOR), "unspecified");
        EXPECT_EQ(Ctl<QLabel>(dlg, IDC_ITEM_WARNING)->text().toStdString(),
                  "WARNING: The control tables are incomplete; run Build TzB Tables.");
        const QWidget* focus = dlg.focusWidget();
        if (*c.focus) {
            EXPECT_EQ(focus ? focus->objectName().toStdString() : "", c.focus);
        }
    }
}

TEST_F(DialogsTest, ItemDialogResolvesTheTopicAndRefusesWhatItCannotPlace) {
    CTzSDoc doc;
    CTzQtItemDlg dlg(&doc);
    dlg.m_strGroup = "Garden";
    dlg.m_strSubject = "Garden";
    dlg.m_strTopic = "Garden";
    dlg.m_strTopicFile = "Garden.top";
    dlg.m_bNew = true;
    dlg.OnInitDialog();
    Choose(dlg, IDC_ITEM_GROUP, "Garden");
    Choose(dlg, IDC_ITEM_SUBJECT, "Roses");
    EXPECT_EQ(Items(dlg, IDC_ITEM_TOPIC), (std::vector<std::string>{"Garden", "Roses"}));  // the new text first
    Ctl<QComboBox>(dlg, IDC_ITEM_TOPIC)->setEditText(QStringLiteral("No place"));
    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(m_boxes.Texts().back(), "CAS149 Topic Name = 'No place' is Invalid.");
    Click(dlg, IDC_ITEM_SHARE);
    EXPECT_EQ(Text(dlg, IDC_ITEM_LEVEL), "2");
    Ctl<QComboBox>(dlg, IDC_ITEM_TOPIC)->setEditText(QStringLiteral("roses"));
    Click(dlg, IDOK);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strSubject, "Roses");
    EXPECT_EQ(dlg.m_strTopicFile, "Roses.htx");
    EXPECT_TRUE(dlg.m_bSecLevelGiven);
    EXPECT_EQ(dlg.m_nSecLevel, 2);
    EXPECT_TRUE(dlg.m_bEditNew);

    // A 9-character group of the path table is a folder the dialog takes;
    // the data exchange refuses only what no folder name could be.
    AddLongGroup();
    CTzQtItemDlg wide(&doc);
    wide.m_strGroup = "Longgroup";
    wide.m_strSubject = "Notes";
    wide.OnInitDialog();
    EXPECT_EQ(Current(wide, IDC_ITEM_GROUP), "Longgroup");
    Click(wide, IDOK);
    EXPECT_EQ(wide.result(), QDialog::Accepted);
    EXPECT_EQ(wide.m_strGroup, "Longgroup");

    AddLongGroup(TooLong());
    CTzQtItemDlg tooLong(&doc);
    tooLong.m_strGroup = TooLong();
    tooLong.m_strSubject = "Notes";
    tooLong.OnInitDialog();
    Click(tooLong, IDOK);
    EXPECT_EQ(tooLong.result(), 0);
    EXPECT_EQ(m_boxes.Texts().back(), "Please enter no more than 64 characters.");
}

TEST_F(DialogsTest, CoreDialogsInstallTheKnowledgeItemDialog) {
    {
        TzCoreDialogs dialogs;
        std::unique_ptr<CTzItemDlg> dlg = TzCreateItemDlg(nullptr);
        EXPECT_NE(dynamic_cast<CTzQtItemDlg*>(dlg.get()), nullptr);
    }
    std::unique_ptr<CTzItemDlg> headless = TzCreateItemDlg(nullptr);
    EXPECT_NE(dynamic_cast<CTzHeadlessItemDlg*>(headless.get()), nullptr);
}
