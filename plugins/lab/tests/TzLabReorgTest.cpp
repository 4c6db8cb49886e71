// The lab view's reorganisation commands on a copy of the mini knowledge
// base, through the lab plug-in loaded by name: the Knowledge Item dialog is
// scripted, the "File Name" dialog is answered on screen, message boxes are
// recorded.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "TzKbTables.h"
#include "TzLabTestKit.h"
#include "TzMiniKb.h"
#include "tz/core/TzBSelf.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzItemDlg.h"
#include "tz/kb/TzPList.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace fs = std::filesystem;

namespace {

// The Knowledge Item dialog's answer: OK with this subject and topic file,
// or Cancel; the captions it was opened with are kept.
struct ItemScript {
    bool ok = false;
    std::string subject;
    std::string topicFile;
    std::vector<std::string> captions;
};
ItemScript g_item;

class ScriptedItemDlg : public CTzItemDlg {
public:
    int DoModal() override {
        g_item.captions.push_back(m_strFirstCaption);
        if (!g_item.ok) return IDCANCEL;
        m_strSubject = g_item.subject;
        m_strTopicFile = g_item.topicFile;
        return IDOK;
    }
};
std::unique_ptr<CTzItemDlg> MakeScriptedItemDlg(CTzSDoc*) { return std::make_unique<ScriptedItemDlg>(); }

// Types `name` into the next modal "File Name" dialog and presses OK.
void AnswerFileName(const std::string& name) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, name] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        if (auto* edit = dialog->findChild<QLineEdit*>()) edit->setText(QString::fromStdString(name));
        if (auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(IDOK))) ok->click();
    });
    timer->start(5);
}

// A topic with a pointer no link uses and a node whose title repeats its name.
const char* const kNorm =
    ";start(Norm)\r\n;title() Normalize me\r\nSee ^Kept^ and ^Echo^.\r\n;end(Norm)\r\n;===========================\r\n"
    ";start(Echo)\r\n;title() ECHO\r\nA title that repeats the name.\r\n;end(Echo)\r\n;===========================\r\n"
    ";start(Kept)\r\n;file() Beta.htx\r\n;end(Kept)\r\n;===========================\r\n"
    ";start(Unused)\r\n;file() Alpha.htx\r\n;end(Unused)\r\n;===========================\r\n";

}  // namespace

class TzLabReorg : public TzLabFixture<TzMiniKb> {
protected:
    TzLabReorg() : TzLabFixture("labreorg") {}
    void SetUp() override {
        g_item = ItemScript{};
        m_previousItemDlg = TzSetItemDlgFactory(&MakeScriptedItemDlg);
        m_kb.Write("Lab/HTX/Spare/Norm.htx", kNorm);
        m_app.m_withRacf = true;
        m_app.m_plugins.insert("TzBDLL15");
        StartApp();
        ListTopicFiles();
        m_app.MakeLinkTable();
        m_kb.Write("AList.dbf", "");
        m_app.m_actions = std::make_unique<CTzAList>();
        OpenFrame();
    }
    void TearDown() override {
        TzSetItemDlgFactory(m_previousItemDlg);
        TzLabFixture::TearDown();
    }
    std::vector<std::string> TakeBoxes() {
        std::vector<std::string> texts;
        const auto boxes = m_boxes.Boxes();
        for (size_t n = m_boxesTaken; n < boxes.size(); ++n) texts.push_back(boxes[n].text + " | " + boxes[n].caption);
        m_boxesTaken = boxes.size();
        return texts;
    }
    // Compares with a golden of tests/data/reorg; TZ_WRITE_GOLDENS=1 writes it.
    void ExpectGolden(const std::string& name, const std::string& text) {
        const fs::path path = fs::path(TZ_SOURCE_DIR) / "plugins/lab/tests/data/reorg" / name;
        if (std::getenv("TZ_WRITE_GOLDENS")) {
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << text;
            return;
        }
        EXPECT_EQ(text, TzReadFile(path)) << name;
    }

    TzItemDlgFactory m_previousItemDlg = nullptr;
    size_t m_boxesTaken = 0;
};

// The ways a command stops early: nothing on disk or in the lists changes,
// and the message named for the case is shown.
TEST_F(TzLabReorg, CommandsThatStopEarlyChangeNothing) {
    CTzLabV* lab = StartLab("C:\\KB1\\Home\\HTX\\Home\\Beta.htx");
    ASSERT_NE(lab, nullptr);
    CTzSDoc* doc = lab->GetSDoc();
    const std::string before = Snapshot();

    // Move File on a modified topic only beeps: no dialog, no box.
    doc->SetModified(true);
    g_item.ok = true;
    g_item.subject = "Spare";
    Run(lab, 33177);
    doc->SetModified(false);
    EXPECT_TRUE(g_item.captions.empty());

    // Cancelled dialogs: Move File silently, Plan File Move plans nothing.
    g_item.ok = false;
    Run(lab, 33177);
    Run(lab, 33135);
    EXPECT_EQ(g_item.captions, (std::vector<std::string>{"VAS236 Select Target Subject for Move File",
                                                         "VAS236 Select Target Subject for Move File"}));
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(m_app.m_actions->GetTable().CountLines(), 0);

    // Move Node: cancelled, then no pointer list; Copy Pointer with no
    // pointer selected; Select Relocation Target without a pointer list.
    Run(lab, 33150);
    g_item.ok = true;
    g_item.topicFile = "Tests.htx";
    Run(lab, 33150);
    Run(lab, 33151);
    Run(lab, 33159);
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{
                               "VAS234 Node Move cancelled by user! | Move Node",
                               "VAS234 There is no Pointer List active. | Move Node",
                               "VAS235 Pointer was not selected. | Copy Pointer",
                               "VAS242 There is no Pointer List active. | Select Target File",
                           }));
    EXPECT_EQ(lab->GetRelocationTarget(), "");
    // Without a target the node selection is the plain link map: no list.
    Run(lab, 33186);
    EXPECT_EQ(lab->GetActionList(), nullptr);
    EXPECT_NE(lab->ScreenText().find("Node 'Chain 1' has a maximum depth/width of "), std::string::npos);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(doc->GetFileName(), "Beta.htx");
    EXPECT_EQ(*doc->GetNodeName(), "Chain 1");
}

// Normalize Topic: the unused pointer goes, then the title that repeats its
// node's name; APPLY is on for the one call only and never stored.
TEST_F(TzLabReorg, NormalizeTopicDeletesUnusedPointersThenRedundantTitles) {
    m_app.MakePointerList();
    CTzLabV* lab = StartLab("C:\\KB1\\Lab\\HTX\\Spare\\Norm.htx");
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(m_app.m_plist->BuildList(false));
    Run(lab, 33158);
    EXPECT_EQ(lab->ScreenText(), "VAS264 Begin NormalizeTopic for Norm\r\n"
                                 "VAS229 1 Unused Pointer(s) Deleted from 'Norm.htx'.\r\n"
                                 "VAS246 1 Redundant Title(s) removed from 'Norm.htx'\r\n"
                                 "VAS264 End   NormalizeTopic for Norm\r\n");
    EXPECT_EQ(m_kb.Read("Lab/HTX/Spare/Norm.htx"),
              ";start(Norm)\r\n;title() Normalize me\r\nSee ^Kept^ and ^Echo^.\r\n;end(Norm)\r\n;===========================\r\n"
              ";start(Echo)\r\nA title that repeats the name.\r\n;end(Echo)\r\n;===========================\r\n"
              ";start(Kept)\r\n;file() Beta.htx\r\n;end(Kept)\r\n;===========================\r\n");
    EXPECT_FALSE(lab->TestLabOption(LABOPT_APPLY));
    EXPECT_EQ(m_app.GetProfileInt("Options", "LabOpt", -1), 0);
    EXPECT_EQ(lab->GetSDoc()->GetFileName(), "Norm.htx");

    // Once more: nothing left to remove, no redundant-title line.
    Run(lab, 33158);
    EXPECT_EQ(lab->ScreenText().find("VAS246"), std::string::npos) << lab->ScreenText();
}

// Standardize Topic asks the sleep-mode plug-in to scan the open topic,
// interactively and with the repair of pointers to pointers.
TEST_F(TzLabReorg, StandardizeTopicCallsTheTopicScan) {
    CTzLabV* lab = StartLab("C:\\KB1\\Home\\HTX\\Home\\Beta.htx");
    ASSERT_NE(lab, nullptr);
    Run(lab, 33277);
    EXPECT_TRUE(m_app.Logged("SLP ScanOneTopic 1001000"));
}

// Planned on the mini knowledge base: a file move and a file-name change
// into the main list, a node relocation into a target topic into the view's
// relocation list; the two runs carry them out.
TEST_F(TzLabReorg, PlannedMovesRenamesAndRelocationsAreCarriedOut) {
    m_app.MakePointerList();
    CTzLabV* lab = StartLab("C:\\KB1\\Home\\HTX\\Home\\Aardvark.htx");
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(m_app.m_plist->BuildList(false));
    CTzSDoc* doc = lab->GetSDoc();

    // Aardvark.htx to the empty subject.
    g_item.ok = true;
    g_item.subject = "Spare";
    Run(lab, 33135);
    // Notes.htx becomes Jottings.htx.
    ASSERT_TRUE(doc->ChangeFile("Notes.htx", {}));
    AnswerFileName("Jottings.htx");
    Run(lab, 33152);
    // The cycle of Beta.htx relocates to Tests.htx.
    ASSERT_TRUE(doc->ChangeFile("Beta.htx", "Cycle A"));
    g_item.topicFile = "Tests.htx";
    Run(lab, 33159);
    EXPECT_EQ(lab->GetRelocationTarget(), "Tests.htx");
    const std::string cycle = "Cycle A";
    ASSERT_NE(doc->FindNode(&cycle), 0);
    Run(lab, 33186);
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{
                               "VAS236 File Move for 'Aardvark.htx' scheduled by user. | MoveFile",
                               "VAS238 File Name Change for 'Notes.htx' scheduled by user. | ChangeFileName",
                               "VAS242 Target File for reorganization is set to 'Tests.htx'. | Select Target File",
                           }));
    // Planned twice, the file move is refused.
    ASSERT_TRUE(doc->ChangeFile("Aardvark.htx", {}));
    Run(lab, 33135);
    EXPECT_TRUE(TakeBoxes().empty());
    ASSERT_TRUE(doc->ChangeFile("Beta.htx", "Cycle A"));

    ASSERT_TRUE(m_app.m_actions->SaveModified());
    ASSERT_NE(lab->GetActionList(), nullptr);
    ASSERT_TRUE(lab->GetActionList()->SaveModified());
    std::string lists = m_kb.Read("AList.dbf") + "--\n" + m_kb.Read("AList01.dbf");
    // The records' time stamps vary.
    lists = std::regex_replace(lists, std::regex(R"(\d\d/\d\d/\d\d<>\d\d:\d\d:\d\d<>)"), "dd/mm/yy<>hh:mm:ss<>");
    ExpectGolden("PlannedLists.txt", lists);
    ExpectGolden("PlannedBefore.txt", Snapshot());

    // Not while the content is not backed up; then both runs.
    auto* state = dynamic_cast<CTzBSelf*>(m_app.GetComponent("TzBMgr"));
    ASSERT_NE(state, nullptr);
    state->SetFlags(0, TZB_CONTENT_MODIFIED);
    Run(lab, 33161);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{
                               "VAS244 TzB needs to be BackedUp prior to this function!. | Process Action List 01"});
    state->SetFlags(TZB_CONTENT_MODIFIED, 0);
    Run(lab, 33161);
    Run(lab, 33136);
    const std::vector<std::string> boxes = TakeBoxes();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "KTS120 3 entries processed. | "), boxes.end())
        << testing::PrintToString(boxes);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "KTS120 2 entries processed. | "), boxes.end())
        << testing::PrintToString(boxes);
    ExpectGolden("PlannedAfter.txt", Snapshot());
}

// The interactive commands carried out at once: Move File moves the topic
// and returns to it, Copy Pointer copies the node document's selected
// pointer, Move Node moves the current node and leaves a pointer behind.
TEST_F(TzLabReorg, MoveFileCopyPointerAndMoveNodeRunAtOnce) {
    m_app.MakePointerList();
    CTzLabV* lab = StartLab("C:\\KB1\\Home\\HTX\\Home\\Aardvark.htx");
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(m_app.m_plist->BuildList(false));
    CTzSDoc* doc = lab->GetSDoc();

    g_item.ok = true;
    g_item.subject = "Spare";
    Run(lab, 33177);
    EXPECT_TRUE(fs::exists(m_kb.Kb("Lab/HTX/Spare/Aardvark.htx")));
    EXPECT_FALSE(fs::exists(m_kb.Kb("Home/HTX/Home/Aardvark.htx")));
    EXPECT_EQ(doc->GetFileName(), "Aardvark.htx");
    EXPECT_TRUE(doc->TestMode(SDOC_MODE_LOGGING));

    ASSERT_TRUE(doc->ChangeFile("Beta.htx", {}));
    lab->GetNodeDoc()->SetExtraText("Aardvark");
    g_item.topicFile = "Tests.htx";
    Run(lab, 33151);
    EXPECT_NE(m_kb.Read("Lab/HTX/Tests/Tests.htx").find(";start(Aardvark)\r\n;file() Aardvark.htx\r\n"),
              std::string::npos);
    EXPECT_NE(m_kb.Read("Home/HTX/Home/Beta.htx").find(";start(Aardvark)\r\n"), std::string::npos)
        << "the source keeps its pointer";

    const std::string self = "Self";
    ASSERT_NE(doc->FindNode(&self), 0);
    Run(lab, 33150);
    EXPECT_NE(m_kb.Read("Lab/HTX/Tests/Tests.htx").find(";start(Self)\r\n"), std::string::npos);
    EXPECT_NE(m_kb.Read("Home/HTX/Home/Beta.htx").find(";start(Self)\r\n;file() Tests.htx"), std::string::npos);
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{
                               "VAS256 File Move for 'Aardvark.htx' complete. | MoveFile",
                               "VAS235 Copy Pointer 'Aardvark' from File 'Beta.htx' to File 'Tests.htx'. | Copy Pointer",
                               "VAS235 Pointer 'Aardvark' was added to Target 'Tests.htx'. | Copy Pointer",
                               "VAS234 Move Node 'Self' from File 'Beta.htx' to File 'Tests.htx'. | Move Node",
                               // The fixture's link table is empty: the move's own partial failure.
                               "DIE234 Remove LLE Failed for Self in Beta.htx File. | Move Node",
                           }));
}
