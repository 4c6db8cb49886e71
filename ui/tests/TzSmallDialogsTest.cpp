// The small shared dialogs with their widgets on the offscreen platform: the
// Index List's selection by index key and value in another case, the Name
// Selection List's shown name, the Information Context's read-only controls
// and the Subject/File Map's lazy expansion, on a copy of the sample.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzCtxtDlg.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzFileListDlg.h"
#include "tz/ui/dialogs/TzIndxfDlg.h"
#include "tz/ui/dialogs/TzSubMapDlg.h"

namespace {

using Items = std::vector<std::string>;

// The Index List over a topic document of the test's own.
class IndexListOf : public CTzIndxfDlg {
public:
    explicit IndexListOf(CTzSDoc* sdoc) : m_sdoc(sdoc) {}

protected:
    CTzSDoc* ActiveSDoc() const override { return m_sdoc; }

private:
    CTzSDoc* m_sdoc;
};

template <class W>
W* Ctl(QWidget& dlg, int id) {
    W* w = dlg.findChild<W*>(TzCtrlName(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

Items TreeTexts(const QTreeWidgetItem* item) {
    Items out;
    for (int n = 0; n < item->childCount(); ++n) out.push_back(item->child(n)->text(0).toStdString());
    return out;
}

}  // namespace

class TzSmallDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
    }

    TzKbBuilder m_kb{TzTestFolder("smalldlgs")};
    CTzKbUserApp m_app;
    TzScriptedAnswerer m_boxes;
};

TEST_F(TzSmallDialogsTest, IndexListSelectsTheCurrentNodesEntryWhateverTheCase) {
    // Three index texts; the current node's names the second entry in
    // another case.
    m_kb.Write("Garden/HTX/Roses/Roses.htx",
               ";start(Roses)\r\n;author:ann\r\nClimbers and ramblers.\r\n;end(Roses)\r\n;=====\r\n"
               ";start(Climbers)\r\nOn the wall.\r\n;indxf() Roses.htx Climbers\r\n;end(Climbers)\r\n;=====\r\n"
               ";start(Aphids)\r\nSoap spray.\r\n;indxf() Pests.htx Aphids\r\n;end(Aphids)\r\n;=====\r\n"
               ";start(Pruning)\r\nIn March.\r\n;indxf() Zones.htx Pruning\r\n;end(Pruning)\r\n;=====\r\n"
               ";start(Wall)\r\nThe south wall.\r\n;indxf() ROSES.HTX climbers\r\n;end(Wall)\r\n;=====\r\n");
    CTzSDoc sdoc;
    ASSERT_TRUE(sdoc.OnOpenDocument("C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx"));
    for (std::string name : {"Climbers", "Aphids", "Pruning", "Wall"}) ASSERT_NE(sdoc.FindNode(&name), 0u) << name;
    ASSERT_EQ(sdoc.GetIndexEntries().size(), 3u);  // the Wall's text names the Climbers' entry

    IndexListOf dlg(&sdoc);
    dlg.OnInitDialog();
    auto* list = Ctl<QListWidget>(dlg, IDC_INDEX_LIST);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text().toStdString(), "Pests.htx\tAphids\tRoses.htx\tAphids");
    EXPECT_EQ(list->currentRow(), 1);
    emit list->itemDoubleClicked(list->currentItem());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strSelection, "Roses.htx\tClimbers\tRoses.htx\tClimbers");

    // Without a node document: an empty list, and OK returns nothing.
    IndexListOf none(nullptr);
    none.m_strSelection = "before";
    none.OnInitDialog();
    EXPECT_EQ(Ctl<QListWidget>(none, IDC_INDEX_LIST)->count(), 0);
    Ctl<QPushButton>(none, IDOK)->click();
    EXPECT_EQ(none.m_strSelection, "");
}

TEST_F(TzSmallDialogsTest, NameSelectionListShowsTheFirstNameElseThePreset) {
    CTzFileListDlg empty;
    empty.m_strName = "Notes.htx";
    empty.OnInitDialog();
    EXPECT_EQ(Ctl<QComboBox>(empty, IDC_NAMELIST_COMBO)->currentText().toStdString(), "Notes.htx");

    CTzFileListDlg names;
    names.m_strName = "Notes.htx";
    names.m_NameList = {"zeta.htx", "Beta.htx", "alpha.htx"};
    names.OnInitDialog();
    auto* combo = Ctl<QComboBox>(names, IDC_NAMELIST_COMBO);
    EXPECT_EQ(combo->currentText().toStdString(), "alpha.htx");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2).toStdString(), "zeta.htx");
    combo->setEditText(QStringLiteral("typed.htx"));
    Ctl<QPushButton>(names, IDOK)->click();
    EXPECT_EQ(names.m_strName, "typed.htx");
}

TEST_F(TzSmallDialogsTest, ContextWithBothDatesAndNoModifyRightIsDisplayOnly) {
    CTzCtxtDlg dlg;
    dlg.m_bModify = false;
    dlg.m_strBDate = "01/02/24";
    dlg.m_strCDate = "03/04/24";
    dlg.m_strItem = "Roses";
    dlg.m_strTitle = "Climbers";
    dlg.m_strEditor = "bob";
    dlg.m_nDefaultShareLevel = 2;
    dlg.OnInitDialog();
    for (int id : {IDC_CTXT_ITEM, IDC_CTXT_TITLE, IDC_CTXT_CDATE, IDC_CTXT_BDATE, IDC_CTXT_AUTHOR, IDC_CTXT_EDITOR})
        EXPECT_TRUE(Ctl<QLineEdit>(dlg, id)->isReadOnly()) << id;
    for (int id : {IDC_CTXT_CHANGE_TITLE, IDC_CTXT_ADD_CDATE, IDC_CTXT_ADD_BDATE})
        EXPECT_FALSE(Ctl<QCheckBox>(dlg, id)->isEnabled()) << id;
    EXPECT_EQ(Ctl<QLineEdit>(dlg, IDC_CTXT_AUTHOR)->text().toStdString(), "unspecified");
    EXPECT_EQ(Ctl<QLineEdit>(dlg, IDC_CTXT_EDITOR)->text().toStdString(), "bob");
    EXPECT_TRUE(Ctl<QRadioButton>(dlg, IDC_CTXT_SHARE)->isChecked());  // level 0: by the default
    EXPECT_FALSE(Ctl<QRadioButton>(dlg, IDC_CTXT_SHARE)->isEnabled());
    Ctl<QPushButton>(dlg, IDOK)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strCDate, "03/04/24");
    EXPECT_EQ(dlg.m_nShareLevel, 0);

    // With the right and no dates everything that may change is open.
    CTzCtxtDlg open;
    open.OnInitDialog();
    EXPECT_FALSE(Ctl<QLineEdit>(open, IDC_CTXT_TITLE)->isReadOnly());
    EXPECT_FALSE(Ctl<QLineEdit>(open, IDC_CTXT_BDATE)->isReadOnly());
    EXPECT_TRUE(Ctl<QCheckBox>(open, IDC_CTXT_ADD_CDATE)->isEnabled());
}

TEST_F(TzSmallDialogsTest, SubjectMapReadsASubjectsFilesOnceAndReturnsTheChoice) {
    CTzSubMapDlg dlg;
    dlg.m_strSubject = "garden";
    dlg.m_strFile = "kept.htx";
    dlg.OnInitDialog();
    QTreeWidget* tree = dlg.m_Tree;
    ASSERT_EQ(tree->topLevelItemCount(), 7);
    QTreeWidgetItem* garden = tree->currentItem();
    ASSERT_NE(garden, nullptr);
    EXPECT_EQ(garden->text(0).toStdString(), "Garden");
    EXPECT_EQ(TreeTexts(garden), Items{kTzSubMapPlaceholder});

    garden->setExpanded(true);
    EXPECT_EQ(TreeTexts(garden), (Items{"Garden.top", "USR.top", "WorkArea.htx"}));
    garden->setExpanded(false);
    garden->setExpanded(true);
    EXPECT_EQ(TreeTexts(garden), (Items{"Garden.top", "USR.top", "WorkArea.htx"}));

    // A subject chosen: the file stays as it was.
    EXPECT_FALSE(Ctl<QCheckBox>(dlg, IDC_SUBMAP_BROWSE)->isChecked());
    tree->setCurrentItem(tree->topLevelItem(0));
    Ctl<QPushButton>(dlg, IDOK)->click();
    EXPECT_EQ(dlg.m_strSubject, "Apples");
    EXPECT_EQ(dlg.m_strFile, "kept.htx");
    EXPECT_FALSE(dlg.m_bBrowse);

    // A file chosen (a double click is OK): its subject, its name, browse ticked.
    tree->setCurrentItem(garden->child(2));
    EXPECT_TRUE(Ctl<QCheckBox>(dlg, IDC_SUBMAP_BROWSE)->isChecked());
    emit tree->itemDoubleClicked(garden->child(2), 0);
    EXPECT_EQ(dlg.m_strSubject, "Garden");
    EXPECT_EQ(dlg.m_strFile, "WorkArea.htx");
    EXPECT_TRUE(dlg.m_bBrowse);
}
