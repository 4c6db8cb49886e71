// The Item Pointer dialog on the offscreen platform: its set-up for each
// mode and pointer kind, and what its check boxes, radio buttons and browse
// buttons do.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <optional>
#include <string>
#include <vector>

#include "TzQtTestApp.h"
#include "TzTestApp.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzPtrDlg.h"
#include "tz/platform/MessageBox.h"

namespace {

// The dialog with the active topic and the file chooser answered by the test.
class TestPtrDlg : public CTzPtrDlg {
public:
    std::optional<std::string> topic;
    std::optional<std::string> answer;
    std::vector<TzFileChoice> asked;

    template <class W = QWidget>
    W* Ctl(int id) const {
        return findChild<W*>(TzCtrlName(id));
    }
    QLineEdit* Edit(int id) const { return Ctl<QLineEdit>(id); }
    std::string Text(int id) const { return Edit(id)->text().toStdString(); }
    void Click(int id) const { Ctl<QAbstractButton>(id)->click(); }
    std::string Focus() const { return focusWidget() ? focusWidget()->objectName().toStdString() : ""; }

protected:
    std::optional<std::string> ActiveTopicFile() const override { return topic; }
    std::optional<std::string> ChooseFile(const TzFileChoice& choice) override {
        asked.push_back(choice);
        return answer;
    }
};

enum Mode { Add, Change, Remove, Show };

struct PtrDlgTest : ::testing::Test {
    PtrDlgTest() { TzTestQApp(); }
    CTzTestApp app;
};

}  // namespace

TEST_F(PtrDlgTest, SetUpFollowsModeKindModifyAliasAndRemote) {
    struct Case {
        const char* what;
        Mode mode;
        uint8_t kind;
        bool modify, remote;
        const char* node;
        const char* file;
        const char* link;
        const char* topic;
        // Expected.
        const char* caption;
        bool modifyBox, editable, aliasBox, remoteBox, radios, browseShown, alias;
        const char* fileLabel;
        const char* linkLabel;
        const char* fileName;
        const char* linkName;
        const char* focus;
    } cases[] = {
        {"new topic pointer", Add, 1, true, false, "Roses", "", "", nullptr,
         "Add Item Pointer", true, true, true, true, true, false, false,
         "File name", "Link name", "Roses.htx", "", "ctl1039"},
        {"node name of 9 characters", Add, 1, true, false, "Longnames", "", "", nullptr,
         "Add Item Pointer", true, true, true, true, true, false, false,
         "File name", "Link name", "Topic01.htx", "", "ctl1039"},
        {"given file name is kept", Add, 1, true, false, "Roses", "Garden.htx", "", nullptr,
         "Add Item Pointer", true, true, true, true, true, false, false,
         "File name", "Link name", "Garden.htx", "", "ctl1039"},
        {"new web pointer", Add, 4, true, false, "Roses", "x", "y", nullptr,
         "Add Item Pointer", true, true, false, false, true, false, false,
         "File name", "Link name", "Web", CTzPtrDlg::kSampleWebAddress, "ctl1020"},
        {"new run pointer", Add, 8, true, false, "", "", "", nullptr,
         "Add Item Pointer", true, true, false, false, true, true, false,
         "Program name", "File name", "NotePad", "File01.txt", "ctl1039"},
        {"modify the open topic's pointer", Change, 1, true, false, "N1", "Notes.htx", "Roses;;txt", "NOTES.HTX",
         "Modify Item Pointer", true, true, true, true, false, false, true,
         "File name", "Link name", "Notes.htx", "Roses;;txt", "ctl1039"},
        {"modify without the modify right", Change, 1, false, false, "N1", "Notes.htx", "Roses", "Other.htx",
         "Modify Item Pointer", false, false, false, false, false, false, false,
         "File name", "Link name", "Notes.htx", "Roses", "ctl1039"},
        {"remove a run pointer", Remove, 8, false, false, "N1", "NotePad", "a.txt", nullptr,
         "Remove Item Pointer", false, false, false, false, false, true, false,
         "Program name", "File name", "NotePad", "a.txt", "ctl1039"},
        {"show clears modify", Show, 1, true, true, "N1", "Notes.htx", "Roses", nullptr,
         "Show Item Pointer", false, false, false, false, false, false, false,
         "File name", "Link name", "Notes.htx", "Roses", "ctl1039"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPtrDlg dlg;
        dlg.m_bAddMode = c.mode == Add;
        dlg.m_bRemoveMode = c.mode == Remove;
        dlg.m_bShowMode = c.mode == Show;
        dlg.m_nPtrType = c.kind;
        dlg.m_bModify = c.modify;
        dlg.m_bRemote = c.remote;
        dlg.m_strNodeName = c.node;
        dlg.m_strFileName = c.file;
        dlg.m_strLinkName = c.link;
        dlg.m_strSystemName = "rso:Far";
        if (c.topic) dlg.topic = c.topic;
        ASSERT_TRUE(dlg.OnInitDialog());

        EXPECT_EQ(dlg.windowTitle().toStdString(), c.caption);
        EXPECT_EQ(dlg.Ctl(IDC_PTR_MODIFY)->isEnabled(), c.modifyBox);
        EXPECT_EQ(dlg.Ctl<QCheckBox>(IDC_PTR_MODIFY)->isChecked(), c.modify && c.mode != Show);
        EXPECT_EQ(dlg.m_bModify != 0, c.modify && c.mode != Show);
        EXPECT_EQ(dlg.Edit(IDC_PTR_FILE)->isReadOnly(), !c.editable);
        EXPECT_EQ(dlg.Edit(IDC_PTR_LINK)->isReadOnly(), !c.editable);
        EXPECT_EQ(dlg.Ctl(IDC_PTR_ALIAS)->isEnabled(), c.aliasBox);
        EXPECT_EQ(dlg.Ctl(IDC_PTR_REMOTE)->isEnabled(), c.remoteBox);
        EXPECT_EQ(dlg.Ctl<QCheckBox>(IDC_PTR_ALIAS)->isChecked(), c.alias);
        EXPECT_EQ(dlg.Ctl<QCheckBox>(IDC_PTR_REMOTE)->isChecked(), c.remote);
        EXPECT_TRUE(dlg.Edit(IDC_PTR_SYSTEM)->isReadOnly());
        EXPECT_TRUE(dlg.Edit(IDC_PTR_NODE)->isReadOnly());
        for (int id : {IDC_PTR_TZB, IDC_PTR_HTML, IDC_PTR_RUN}) EXPECT_EQ(dlg.Ctl(id)->isEnabled(), c.radios) << id;
        EXPECT_FALSE(dlg.Ctl(IDC_PTR_DBF)->isEnabled());
        const int radio = c.kind == 1 ? IDC_PTR_TZB : c.kind == 4 ? IDC_PTR_HTML : IDC_PTR_RUN;
        EXPECT_TRUE(dlg.Ctl<QRadioButton>(radio)->isChecked());
        for (int id : {IDC_PTR_BROWSE_PROGRAM, IDC_PTR_BROWSE_DATA}) {
            EXPECT_EQ(!dlg.Ctl(id)->isHidden(), c.browseShown) << id;
            EXPECT_EQ(dlg.Ctl(id)->isEnabled(), c.modify && c.mode != Show) << id;
        }
        EXPECT_EQ(dlg.Ctl<QLabel>(IDC_PTR_FILE_LABEL)->text().toStdString(), c.fileLabel);
        EXPECT_EQ(dlg.Ctl<QLabel>(IDC_PTR_LINK_LABEL)->text().toStdString(), c.linkLabel);
        EXPECT_EQ(dlg.Text(IDC_PTR_FILE), c.fileName);
        EXPECT_EQ(dlg.Text(IDC_PTR_LINK), c.linkName);
        EXPECT_EQ(dlg.Text(IDC_PTR_SYSTEM), "rso:Far");
        EXPECT_EQ(dlg.Focus(), c.focus);
    }
}

TEST_F(PtrDlgTest, LinkExtensionAndLevelsShowAndOkReadsTheControls) {
    TestPtrDlg dlg;
    dlg.m_bModify = 1;
    dlg.m_strFileName = "Notes.htx";
    dlg.m_strLinkName = "Roses;;rtf;;x";
    dlg.m_strLinkExt = "old";
    dlg.m_nSecLevel1 = 3;
    dlg.m_nSecLevel2 = 200;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.Text(IDC_PTR_LINK_EXT), "rtf;;x");
    EXPECT_EQ(dlg.Text(IDC_PTR_LEVEL1), "3");
    EXPECT_EQ(dlg.Text(IDC_PTR_LEVEL2), "200");

    dlg.Edit(IDC_PTR_LINK)->setText(QStringLiteral("Tulips"));
    dlg.Click(IDOK);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strLinkName, "Tulips");
    EXPECT_EQ(dlg.m_strFileName, "Notes.htx");
    EXPECT_EQ(dlg.m_nSecLevel2, 200);
}

TEST_F(PtrDlgTest, AliasSwitchesToTheOpenTopicAndBack) {
    TestPtrDlg dlg;
    dlg.m_bModify = 1;
    dlg.m_strFileName = "Garden.htx";
    dlg.OnInitDialog();
    dlg.Click(IDC_PTR_ALIAS);  // no open topic: nothing changes
    EXPECT_FALSE(dlg.Ctl<QCheckBox>(IDC_PTR_ALIAS)->isChecked());
    EXPECT_EQ(dlg.m_bAlias, 0u);

    dlg.topic = "Notes.htx";
    dlg.Edit(IDC_PTR_LINK)->setText(QStringLiteral("Typed"));
    dlg.Click(IDC_PTR_ALIAS);
    EXPECT_EQ(dlg.m_bAlias, 1u);
    EXPECT_EQ(dlg.Text(IDC_PTR_FILE), "Notes.htx");
    EXPECT_EQ(dlg.Text(IDC_PTR_LINK), "Typed");  // what the user typed stays
    EXPECT_TRUE(dlg.Ctl<QCheckBox>(IDC_PTR_ALIAS)->isChecked());
    EXPECT_EQ(dlg.Focus(), "ctl1020");

    dlg.Click(IDC_PTR_ALIAS);
    EXPECT_EQ(dlg.m_bAlias, 0u);
    EXPECT_FALSE(dlg.Ctl<QCheckBox>(IDC_PTR_ALIAS)->isChecked());
    EXPECT_EQ(dlg.Focus(), "ctl1039");
}

TEST_F(PtrDlgTest, RemoteSystemOpensTheSystemNameWithASample) {
    TestPtrDlg dlg;
    dlg.m_bModify = 1;
    dlg.OnInitDialog();
    dlg.Click(IDC_PTR_REMOTE);
    EXPECT_FALSE(dlg.Edit(IDC_PTR_SYSTEM)->isReadOnly());
    EXPECT_EQ(dlg.Text(IDC_PTR_SYSTEM), CTzPtrDlg::kSampleSystemName);
    EXPECT_EQ(dlg.Focus(), "ctl1418");
    dlg.Edit(IDC_PTR_SYSTEM)->setText(QStringLiteral("rso:North"));
    dlg.Click(IDC_PTR_REMOTE);
    EXPECT_TRUE(dlg.Edit(IDC_PTR_SYSTEM)->isReadOnly());
    EXPECT_EQ(dlg.m_strSystemName, "rso:North");
    EXPECT_EQ(dlg.m_bRemote, 0u);
}

TEST_F(PtrDlgTest, ChoosingAnotherKindFillsItsSamplesAndKeepsTypedText) {
    TestPtrDlg dlg;
    dlg.m_bAddMode = 1;
    dlg.m_bModify = 1;
    dlg.OnInitDialog();
    dlg.Edit(IDC_PTR_INFO)->setText(QStringLiteral("note"));
    dlg.Click(IDC_PTR_RUN);
    EXPECT_EQ(dlg.m_nPtrType, TZ_PTRDLG_RUN);
    EXPECT_EQ(dlg.Text(IDC_PTR_FILE), "NotePad");
    EXPECT_EQ(dlg.Text(IDC_PTR_INFO), "note");
    EXPECT_FALSE(dlg.Ctl(IDC_PTR_BROWSE_PROGRAM)->isHidden());
    dlg.Click(IDC_PTR_TZB);
    EXPECT_EQ(dlg.Text(IDC_PTR_FILE), "NotePad");  // a file name is there already
    EXPECT_TRUE(dlg.Ctl(IDC_PTR_BROWSE_PROGRAM)->isHidden());
    EXPECT_TRUE(dlg.Ctl(IDC_PTR_ALIAS)->isEnabled());
}

TEST_F(PtrDlgTest, BrowsingStartsFromTheProfileOrTheFieldAndStoresTheChoice) {
    struct Case {
        const char* what;
        bool add;
        int button;
        const char* stored;  // "Files" profile value before
        const char* answer;  // null: cancelled
        const char* start;
        const char* title;
        const char* ext;
        const char* field;   // file name (1426) or link name (1427) after
    } cases[] = {
        {"program from the profile", true, IDC_PTR_BROWSE_PROGRAM, "\"C:\\Program Files\\ed.exe\"", "C:\\My Tools\\ed.exe",
         "C:\\Program Files\\ed.exe", "Run Pointer Program Name", "exe", "\"C:\\My Tools\\ed.exe\""},
        {"program from the field", true, IDC_PTR_BROWSE_PROGRAM, "", "C:\\bin\\vi", "NotePad",
         "Run Pointer Program Name", "exe", "C:\\bin\\vi"},
        {"data file outside add mode", false, IDC_PTR_BROWSE_DATA, "C:\\x.txt", "C:\\Docs\\a b.rtf", "File01.txt",
         "Run Pointer File Name", "txt", "\"C:\\Docs\\a b.rtf\""},
        {"cancelled", true, IDC_PTR_BROWSE_DATA, "C:\\x.txt", nullptr, "C:\\x.txt", "Run Pointer File Name", "txt",
         "File01.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* key = c.button == IDC_PTR_BROWSE_PROGRAM ? "RunExeFile" : "RunDataFile";
        app.WriteProfileString("Files", key, c.stored);
        TestPtrDlg dlg;
        dlg.m_bAddMode = c.add;
        dlg.m_bModify = 1;
        dlg.m_nPtrType = TZ_PTRDLG_RUN;
        dlg.m_strFileName = "NotePad";
        dlg.m_strLinkName = "File01.txt";
        if (c.answer) dlg.answer = c.answer;
        dlg.OnInitDialog();
        dlg.Click(c.button);
        ASSERT_EQ(dlg.asked.size(), 1u);
        EXPECT_EQ(dlg.asked[0].startName, c.start);
        EXPECT_EQ(dlg.asked[0].title, c.title);
        EXPECT_EQ(dlg.asked[0].defaultExt, c.ext);
        const int edit = c.button == IDC_PTR_BROWSE_PROGRAM ? IDC_PTR_FILE : IDC_PTR_LINK;
        EXPECT_EQ(dlg.Text(edit), c.field);
        EXPECT_EQ(app.GetProfileString("Files", key, ""), c.answer ? c.field : c.stored);
    }
}
