// The action-list run on the sample knowledge base, through the lab
// plug-in loaded by name: Process Action List on the main list and Process
// Relocation List on the view's own list; the topic files, the file, link
// and pointer tables and the list itself are compared with goldens.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TzKbBuilder.h"
#include "TzKbTables.h"
#include "TzLabTestKit.h"
#include "tz/core/TzBSelf.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzPList.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace fs = std::filesystem;

namespace {

const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";
const std::string kStamp = "03/05/24<>13:04:05<>";

std::string Record(const char* state, const char* id, const std::string& rest) {
    return std::string(state) + "<>0<>" + id + "<>" + kStamp + rest + "\r\n";
}

}  // namespace

// The sample knowledge base with its tables, a pointer list, access control
// and the main action list; the lab plug-in through the loader.
class TzLabActions : public TzLabFixture<TzKbBuilder> {
protected:
    TzLabActions() : TzLabFixture("labactions") {}
    void SetUp() override {
        m_kb.CopySample();
        m_app.m_withRacf = true;
        StartApp();
        if (m_app.GetFileTable()->GetCount() == 0) ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        m_app.MakeLinkTable();
        ASSERT_TRUE(m_app.GetLinkTable()->LoadLinkList());
        m_app.MakePointerList();
        OpenFrame();
    }
    // The lab view on the garden's first page; the main list loaded from
    // "AList.dbf" as it is then.
    CTzLabV* StartLab(const std::string& list) {
        m_kb.Write("AList.dbf", list);
        m_app.m_actions = std::make_unique<CTzAList>();
        CTzLabV* view = TzLabFixture::StartLab(kGarden);
        // Built while the view is open: current enough to delete unused pointers.
        EXPECT_TRUE(m_app.m_plist->BuildList(false));
        return view;
    }
    std::string LastBox() const {
        const auto texts = m_boxes.Texts();
        return texts.empty() ? std::string() : texts.back();
    }
    // Compares with a golden of tests/data/actions; TZ_WRITE_GOLDENS=1 writes it.
    void ExpectGolden(const std::string& name, const std::string& text) {
        const fs::path path = fs::path(TZ_SOURCE_DIR) / "plugins/lab/tests/data/actions" / name;
        if (std::getenv("TZ_WRITE_GOLDENS")) {
            std::ofstream(path, std::ios::binary) << text;
            return;
        }
        EXPECT_EQ(text, TzReadFile(path)) << name;
    }
};

// A list with nothing pending changes nothing; an action of no known name
// stays pending, uncounted, run after run.
TEST_F(TzLabActions, NothingPendingAndUnknownActionsStayAsTheyAre) {
    const std::string list = Record("1", "001", "RemovePointer<>Roses<>Garden.top<><>") +
                             Record("3", "002", "MoveFile<>Heaps.htx<>C:\\KB1\\Compost\\HTX\\Heaps\\<>C:\\KB1\\Garden\\HTX\\Roses\\<>") +
                             Record("0", "003", "CopyFile<>Roses.htx<>Roses.htx<>Tomatoes.htx<>");
    CTzLabV* lab = StartLab(list);
    ASSERT_NE(lab, nullptr);
    const std::string before = Snapshot();
    const std::string where = Current(lab);
    for (int run = 0; run < 2; ++run) {
        Run(lab, 33136);
        EXPECT_EQ(LastBox(), "KTS120 0 entries processed.");
    }
    EXPECT_EQ(m_kb.Read("AList.dbf"), list);
    EXPECT_FALSE(m_app.m_actions->IsModified());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Current(lab), where);

    // An empty list says so.
    m_kb.Write("AList.dbf", "");
    ASSERT_TRUE(m_app.m_actions->Reload());
    Run(lab, 33136);
    EXPECT_EQ(LastBox(), "KTS120 Action List is empty.");
}

// "MoveFile" moves only the file the file table lists in the record's
// directory: a record naming another directory fails, and the file of that
// name there stays.
TEST_F(TzLabActions, MoveFileOnlyFromTheListedDirectory) {
    const std::string elsewhere = "Compost/HTX/Compost/Heaps.htx";
    m_kb.Write(elsewhere, ";start(Heaps)\r\n;title() Not the listed one\r\n;end(Heaps)\r\n");
    CTzLabV* lab = StartLab("");
    ASSERT_NE(lab, nullptr);
    CTzAList& list = *m_app.m_actions;
    ASSERT_TRUE(list.AddAction("MoveFile", "Heaps.htx", "C:\\KB1\\Compost\\HTX\\Compost\\",
                               "C:\\KB1\\Garden\\HTX\\Roses\\"));
    Run(lab, 33136);
    EXPECT_EQ(LastBox(), "KTS120 1 entries processed.");
    EXPECT_TRUE(fs::exists(m_kb.Kb(elsewhere)));
    EXPECT_TRUE(fs::exists(m_kb.Kb("Compost/HTX/Heaps/Heaps.htx")));
    EXPECT_FALSE(fs::exists(m_kb.Kb("Garden/HTX/Roses/Heaps.htx")));
    ASSERT_TRUE(list.GetTable().GetLine(1));
    EXPECT_EQ(*list.GetTable().GetField(1), "3");

    // The listed directory: moved, and the table follows.
    ASSERT_TRUE(list.AddAction("MoveFile", "Heaps.htx", "C:\\KB1\\Compost\\HTX\\Heaps\\", "C:\\KB1\\Garden\\HTX\\Roses\\"));
    Run(lab, 33136);
    EXPECT_FALSE(fs::exists(m_kb.Kb("Compost/HTX/Heaps/Heaps.htx")));
    EXPECT_TRUE(fs::exists(m_kb.Kb("Garden/HTX/Roses/Heaps.htx")));
    EXPECT_TRUE(fs::exists(m_kb.Kb(elsewhere)));
    EXPECT_EQ(m_app.GetFileTable()->GetDirId("Heaps.htx"), m_app.GetPathTable()->FindDirIndex("C:\\KB1\\Garden\\HTX\\Roses\\"));
    ASSERT_TRUE(list.GetTable().GetLine(2));
    EXPECT_EQ(*list.GetTable().GetField(1), "1");
}

// All six actions on the sample knowledge base, planned into the view's
// relocation list: every record is stamped done or failed, and the topics
// and tables come out as the golden has them.
TEST_F(TzLabActions, AllSixActionsProcessed) {
    CTzLabV* lab = StartLab("");
    ASSERT_NE(lab, nullptr);
    const struct {
        const char* action;
        const char* a1;
        const char* a2;
        const char* a3;
    } plan[] = {
        {"MoveFile", "Roses.htx", "C:\\KB1\\Garden\\HTX\\Roses\\", "C:\\KB1\\Garden\\HTX\\Vegetables\\"},
        {"MoveNode", "Turning", "Heaps.htx", "Tomatoes.htx"},
        {"CopyPointer", "Varieties", "Apples.htx", "Tomatoes.htx"},
        {"RemovePointer", "Tomatoes Want It", "Heaps.htx", ""},
        {"ChangeFileName", "Apples.htx", "Apples.htx", "AppleTrees.htx"},
        {"NormalizeTopic", "Tomatoes.htx", "Tomatoes.htx", "Target.htx"},
        {"NormalizeTopic", "Missing.htx", "Missing.htx", "Target.htx"},
        {"ChangeFileName", "Heaps.htx", "Heaps.htx", "..\\Heaps.htx"},
    };
    {
        CTzAList planner(1);  // as the link maps plan into "AList01.dbf"
        for (const auto& p : plan)
            ASSERT_TRUE(planner.AddAction(p.action, p.a1, p.a2, p.a3)) << p.action << " " << p.a1;
    }
    Run(lab, 33288);  // Load Action List: the view's relocation list
    EXPECT_NE(lab->ScreenText().find("Action List Loaded"), std::string::npos);
    const std::string where = Current(lab);
    ExpectGolden("AllSixBefore.txt", Snapshot());

    // Not while the content is not backed up.
    auto* state = dynamic_cast<CTzBSelf*>(m_app.GetComponent("TzBMgr"));
    ASSERT_NE(state, nullptr);
    state->SetFlags(0, TZB_CONTENT_MODIFIED);
    Run(lab, 33161);
    EXPECT_EQ(LastBox(), "VAS244 TzB needs to be BackedUp prior to this function!.");
    state->SetFlags(TZB_CONTENT_MODIFIED, 0);

    Run(lab, 33161);
    EXPECT_EQ(LastBox(), "KTS120 8 entries processed.");
    EXPECT_EQ(Current(lab), where);
    CTzDBFile stamped;
    ASSERT_TRUE(stamped.LoadTzStr(m_kb.Kb("AList01.dbf").string(), false));
    std::string states;
    for (int n = 1; n <= stamped.CountLines(); ++n) {
        ASSERT_TRUE(stamped.GetLine(n));
        states += *stamped.GetField(1);
    }
    EXPECT_EQ(states, "11111133");
    ExpectGolden("AllSixAfter.txt", Snapshot());
}

// "ChangeFileName" asks before it reads every topic: cancelled, the record
// fails and nothing changes; a change of letter case only renames the file
// and its own file-table entry in place.
TEST_F(TzLabActions, ChangeFileNameCancelledOrOnlyTheLetterCase) {
    CTzLabV* lab = StartLab("");
    ASSERT_NE(lab, nullptr);
    CTzAList& list = *m_app.m_actions;
    CTzF& files = *m_app.GetFileTable();
    uint16_t id = 0;
    ASSERT_TRUE(files.GetFileId(id, "Heaps.htx"));
    const int count = files.GetCount();
    const std::string before = Snapshot();

    ASSERT_TRUE(list.AddAction("ChangeFileName", "Heaps.htx", "Heaps.htx", "HEAPS.htx"));
    m_boxes.Answer(IDCANCEL);
    Run(lab, 33136);
    EXPECT_EQ(m_boxes.Boxes().front().text, "KTS122 Starting to read all files: ENTER to Continue");
    EXPECT_EQ(m_boxes.Boxes().front().caption, "ChangeFileName");
    EXPECT_EQ(Snapshot(), before);
    ASSERT_TRUE(list.GetTable().GetLine(1));
    EXPECT_EQ(*list.GetTable().GetField(1), "3");

    ASSERT_TRUE(list.AddAction("ChangeFileName", "Heaps.htx", "Heaps.htx", "HEAPS.htx"));
    Run(lab, 33136);
    ASSERT_TRUE(list.GetTable().GetLine(2));
    EXPECT_EQ(*list.GetTable().GetField(1), "1");
    EXPECT_TRUE(fs::exists(m_kb.Kb("Compost/HTX/Heaps/HEAPS.htx")));
    EXPECT_EQ(files.GetCount(), count);
    std::string name;
    files.GetFileName(id, name);
    EXPECT_EQ(name, "HEAPS.htx");
    // The pointer keeps naming the title node, in its new spelling.
    EXPECT_NE(m_kb.Read("Compost/HTX/Compost/Compost.top").find(";file() HEAPS.htx HEAPS\r\n"), std::string::npos);
    EXPECT_NE(m_kb.Read("Garden/HTX/Vegetables/Tomatoes.htx").find(";file() HEAPS.htx Turning\r\n"),
              std::string::npos);
}
