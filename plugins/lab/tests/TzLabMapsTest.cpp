// The lab's link map and weighing commands on the mini knowledge base,
// through the lab plug-in loaded by name and read back from its screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "TzKbTables.h"
#include "TzLabTestKit.h"
#include "TzMiniKb.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPList.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzLocateDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

// Answers each modal dialog with the next step as it comes; Cancel when none
// is left.
class ScriptedUser {
public:
    using Step = std::function<void(QWidget&)>;
    ScriptedUser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }
    static void Click(QWidget& dlg, int id) { dlg.findChild<QPushButton*>(TzCtrlName(id))->click(); }
    std::deque<Step> steps;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        Step step = steps.empty() ? Step([](QWidget& dlg) { Click(dlg, IDCANCEL); }) : steps.front();
        if (!steps.empty()) steps.pop_front();
        step(*modal);
    }
    QTimer m_timer;
};

}  // namespace

class TzLabMaps : public TzLabFixture<TzMiniKb> {
protected:
    TzLabMaps() : TzLabFixture("labmaps") {}
    void SetUp() override {
        AddBetaHub();
        m_app.m_dateTime = "12/15/26 06:00";
        TzLabFixture::SetUp();
    }
    // The lab view on a node of Beta, with the options word set.
    CTzLabV* StartLab(const std::string& node, uint32_t options) {
        return StartLabAt(kTzLabBeta, "Beta.htx", node, options);
    }
    // The screen against its golden file (the date and clock time of action
    // records as "dd/mm/yy" and "hh:mm:ss"); TZ_WRITE_GOLDENS=1 writes it.
    void ExpectGolden(CTzLabV* lab, const std::string& name) {
        const auto path = std::filesystem::path(TZ_SOURCE_DIR) / "plugins/lab/tests/data" / name;
        const std::string screen = std::regex_replace(
            lab->ScreenText(), std::regex(R"(<>\d\d/\d\d/\d\d<>\d\d:\d\d:\d\d<>)"), "<>dd/mm/yy<>hh:mm:ss<>");
        if (std::getenv("TZ_WRITE_GOLDENS")) std::ofstream(path, std::ios::binary) << screen;
        EXPECT_EQ(screen, TzReadFile(path)) << name;
    }
};

TEST_F(TzLabMaps, MapLinksInNodeDrawsTheTreeAndListsTheCluster) {
    CTzLabV* lab = StartLab("Hub", LABOPT_ENDPOINT_NAME);
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(lab->RunCommand(33142));
    ExpectGolden(lab, "MapLinksHub.txt");
    EXPECT_EQ(Current(lab), "Beta.htx/Hub");
    EXPECT_TRUE(lab->TestLabOption(LABOPT_REFERENCES));
    EXPECT_EQ(lab->GetActionList(), nullptr);
    // The work list is never written back.
    EXPECT_EQ(TzReadFile(m_kb.Kb("AList01.dbf")), "");
}

TEST_F(TzLabMaps, TreeLinesWithoutEndpointNamesShowOnlyTheLetters) {
    CTzLabV* lab = StartLab("Hub", 0);
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(lab->RunCommand(33142));
    ExpectGolden(lab, "MapLinksHubPlain.txt");
}

TEST_F(TzLabMaps, WeighNodesListsTheHeaviestLightestFirst) {
    CTzLabV* lab = StartLab("Hub", 0);
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(lab->RunCommand(33278));
    ExpectGolden(lab, "WeighNodesBeta.txt");
    EXPECT_EQ(Current(lab), "Beta.htx/Hub");
}

// Twelve candidates A01..A12, each linking to the next: the ten heaviest,
// lightest first; the title node and the index node are no candidates.
TEST_F(TzLabMaps, WeighNodesShowsTenOfTwelveCandidates) {
    std::string topic = ";start(Beta)\r\n;title() Beta\r\nThe title node: ^A01^.\r\n;end(Beta)\r\n"
                        ";start(NodeIndex)\r\nIndex: ^A01^\r\n;end(NodeIndex)\r\n";
    for (int i = 1; i <= 12; ++i) {
        char name[8];
        char next[8];
        std::snprintf(name, sizeof name, "A%02d", i);
        std::snprintf(next, sizeof next, "A%02d", i + 1);
        topic += std::string(";start(") + name + ")\r\n" + (i < 12 ? "Next: ^" + std::string(next) + "^.\r\n"
                                                                      : std::string("Last.\r\n")) +
                 ";end(" + name + ")\r\n";
    }
    m_kb.Write(kTzLabBetaFile, topic);
    CTzLabV* lab = StartLab("A05", 0);
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(lab->RunCommand(33278));
    const std::string screen = lab->ScreenText();
    std::string expected = " Cnt  Node Name\r\n\r\n";
    for (int weight = 3; weight <= 12; ++weight) {
        char line[32];
        std::snprintf(line, sizeof line, "[%03d] A%02d\r\n", weight, 13 - weight);
        expected += line;
    }
    expected += "\r\nWeightNodes run for Beta.htx at 12/15/26 06:00\r\n";
    EXPECT_NE(screen.find(expected), std::string::npos) << screen;
    EXPECT_EQ(Current(lab), "Beta.htx/A05");
}

TEST_F(TzLabMaps, WeighLinkedNodesWeighsTheFilePointersClusters) {
    CTzLabV* lab = StartLab("Hub", 0);
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(lab->RunCommand(33291));
    ExpectGolden(lab, "WeighLinkedHub.txt");
    EXPECT_EQ(Current(lab), "Beta.htx/Hub");
}

TEST_F(TzLabMaps, CheckReferenceCountCountsOwnAndOtherTopics) {
    m_app.MakePointerList();
    CTzLabV* lab = StartLab("Chain 1", 0);
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(lab->RunCommand(33279));
    ExpectGolden(lab, "ReferenceCountChain1.txt");
    EXPECT_EQ(Current(lab), "Beta.htx/Chain 1");
}

// Notes points to Chain 1 under its own name and two of its nodes link to
// that pointer: they count as references from other topics; a link to a
// pointer of another name that leads to the same node does not.
TEST_F(TzLabMaps, CheckReferenceCountCountsReferencesFromAnotherTopic) {
    const char* const notes = "Home/HTX/Notes/Notes.htx";
    m_kb.Write(notes, m_kb.Read(notes) +
                          ";start(Chain 1)\r\n;file() Beta.htx Chain 1\r\n;end(Chain 1)\r\n"
                          ";start(Uses Chain)\r\nSee ^Chain 1^.\r\n;end(Uses Chain)\r\n"
                          ";start(Also Chain)\r\nAgain ^chain 1^ and ^Other^.\r\n;end(Also Chain)\r\n"
                          ";start(Other)\r\n;file() Beta.htx Chain 1\r\n;end(Other)\r\n");
    // The file table of the base's topics, and a pointer list built from them.
    CTzD* paths = m_app.GetPathTable();
    for (int n = 1; n <= paths->GetDirCount(); ++n)
        for (const auto& e : std::filesystem::directory_iterator(tz::NativePath(*paths->GetDirAt(n))))
            if (e.path().extension() == ".htx")
                TzAddFile(*m_app.GetFileTable(), e.path().filename().string(), static_cast<uint16_t>(n));
    ASSERT_TRUE(m_app.MakePointerList().BuildList(false));
    CTzLabV* lab = StartLab("Chain 1", 0);
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(lab->RunCommand(33279));
    const std::string screen = lab->ScreenText();
    EXPECT_NE(screen.find("There are 1 references to 'Chain 1' from 'Beta.htx'."), std::string::npos) << screen;
    EXPECT_NE(screen.find("'Chain 1' is referenced by 'Notes.htx   ' 'Also Chain'\r\n"
                          "'Chain 1' is referenced by 'Notes.htx   ' 'Uses Chain'"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("There are 2 references to 'Chain 1' from other Topics."), std::string::npos) << screen;
    EXPECT_EQ(Current(lab), "Beta.htx/Chain 1");
}

// Explore KeyWords over the whole base: the report on the screen, and the
// same text as the node "Keyword List" of the chosen reference topic.
TEST_F(TzLabMaps, ExploreKeywordsReportsAndStoresTheKeywordList) {
    CTzL& links = m_app.MakeLinkTable();
    CTzLabV* lab = StartLab("Hub", 0);
    ASSERT_NE(lab, nullptr);
    uint16_t beta = 0;
    ASSERT_TRUE(m_app.GetFileTable()->GetFileId(beta, "Beta.htx"));
    // "Rose" six times (once in lower case), "bed" five times, one-letter
    // words and stop words.
    uint32_t id = 0;
    for (const char* name : {"Rose bed A", "Rose bed B", "rose bed C", "Rose bed D", "Rose bed E", "Rose of the garden"}) {
        CTzLLE entry;
        entry.m_nLID = ++id;
        entry.m_nFID = beta;
        entry.m_strName = name;
        ASSERT_TRUE(links.AddLink(entry));
    }
    ScriptedUser user;
    user.steps.push_back([](QWidget& dlg) {
        dlg.findChild<QLineEdit*>(TzCtrlName(IDC_LOC_REF))->setText("WorkArea");
        ScriptedUser::Click(dlg, IDOK);
    });
    ASSERT_TRUE(lab->RunCommand(33230));
    ExpectGolden(lab, "ExploreKeywords.txt");
    const std::string area = m_kb.Read("Home/HTX/Home/WorkArea.htx");
    EXPECT_NE(area.find(";start(Keyword List)"), std::string::npos) << area;
    EXPECT_NE(area.find("Keywords per TzL entry"), std::string::npos) << area;
}

// No entry in the chosen scope: the averages show 0 and the report is still
// stored.
TEST_F(TzLabMaps, ExploreKeywordsWithoutEntriesShowsZeroAverages) {
    CTzL& links = m_app.MakeLinkTable();
    CTzLLE entry;
    entry.m_nLID = 1;
    entry.m_nFID = 999;  // a file the file table does not know
    entry.m_strName = "Rose bed";
    ASSERT_TRUE(links.AddLink(entry));
    CTzLabV* lab = StartLab("Hub", 0);
    ASSERT_NE(lab, nullptr);
    ScriptedUser user;
    user.steps.push_back([](QWidget& dlg) {
        dlg.findChild<QLineEdit*>(TzCtrlName(IDC_LOC_REF))->setText("WorkArea");
        ScriptedUser::Click(dlg, IDOK);
    });
    ASSERT_TRUE(lab->RunCommand(33230));
    const std::string screen = lab->ScreenText();
    EXPECT_NE(screen.find("0 unique Keywords from 0 total in 0 entries: 0 added.\r\n"
                          "Keywords excluded ..........: 0\r\n"
                          "Average Keyword occurance ..: 0\r\n"
                          "Keywords per TzL entry .....: 0"),
              std::string::npos)
        << screen;
    EXPECT_NE(m_kb.Read("Home/HTX/Home/WorkArea.htx").find(";start(Keyword List)"), std::string::npos);
}
