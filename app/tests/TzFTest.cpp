#include <future>
#include <thread>

#include "ScriptedAnswerer.h"
#include "TzTablesFixture.h"
#include "TzTestFiles.h"
#include "tz/kb/TzNetMsg.h"

namespace {

using FileTableTest = TablesTest;

TEST_F(FileTableTest, AddFileKeepsNameOrderAndRefusesWhatIsNoTopicFile) {
    struct Case {
        const char* name;
        bool added;
    };
    for (const Case& c : {Case{"Index.IDX", false}, Case{"x.ldx", false}, Case{"a\\b.htx", false},
                          Case{"C:b.htx", false}, Case{"../b.htx", false}, Case{"", false}, Case{"   ", false},
                          Case{" .. ", false}, Case{"a\nb.htx", false}})
        EXPECT_FALSE(AddFile(c.name)) << c.name;
    EXPECT_EQ(files->GetCount(), 0);

    EXPECT_EQ(AddFile("  Zeta.htx "), 1);
    EXPECT_EQ(AddFile("alpha.htx"), 2);
    EXPECT_EQ(AddFile("Beta.top"), 3);
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"alpha.htx", "Beta.top", "Zeta.htx"}));
    EXPECT_TRUE(files->IsModified());
    EXPECT_TRUE(app->m_state->TestFlags(TZB_TABLES_CHANGED));

    // Same name, same directory: true, the id is not filled in.
    CTzFLE again;
    again.m_strName = "ZETA.htx";
    again.m_nDID = 1;
    again.m_nFID = 99;
    EXPECT_TRUE(files->AddFile(again));
    EXPECT_EQ(again.m_nFID, 99);
    // A read file ('3') is never moved to another directory.
    EXPECT_EQ(AddFile("zeta.htx", 2), 0);
    // An entry without a directory takes the given one and its flag.
    EXPECT_EQ(AddFile("Gamma.htx", 0, '1'), 4);
    EXPECT_EQ(AddFile("gamma.htx", 5, '3'), 4);
    CTzF::Position pos;
    const CTzFLE* gamma = files->FindByName("GAMMA.HTX", pos);
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->m_nDID, 5);
    EXPECT_EQ(gamma->m_cFlag, '3');
    EXPECT_EQ(files->GetDirId("gamma.htx"), 5);
}

TEST_F(FileTableTest, NewIdIsOneAboveTheHighestInUse) {
    AddFile("A.htx");
    AddFile("B.htx");
    AddFile("C.htx");
    ASSERT_TRUE(files->RemoveFile("b.htx"));
    // Count + 1 would be 3, which C.htx holds.
    EXPECT_EQ(AddFile("D.htx"), 4);
    std::string name;
    EXPECT_TRUE(files->GetFileName(3, name));
    EXPECT_EQ(name, "C.htx");

    // When 65535 is taken, the lowest free id is used.
    Write("TzB.FL1", "65535 3  1 Top.htx\r\n    1 3  1 A.htx\r\n");
    ASSERT_TRUE(files->ReadFileTable());
    EXPECT_EQ(AddFile("New.htx"), 2);
}

TEST_F(FileTableTest, FindFileSearchesTheWholeList) {
    AddFile("Beta.htx", 1, '1');
    AddFile("Delta.htx", 1, '1');
    CTzFLE e;
    e.m_strName = "Alpha.htx";  // sorts before the first entry
    EXPECT_FALSE(files->FindFile(e));

    e.m_strName = "DELTA.htx";
    e.m_nDID = 4;
    e.m_cFlag = '3';
    ASSERT_TRUE(files->FindFile(e));
    EXPECT_EQ(e.m_nFID, 2);
    const CTzFLE* held = files->FindById(2);
    EXPECT_EQ(held->m_strName, "DELTA.htx");
    EXPECT_EQ(held->m_nDID, 4);
    EXPECT_EQ(held->m_cFlag, '3');
}

TEST_F(FileTableTest, FindByNamePassesUnreadFilesAndStopsAtTheFirstGreaterName) {
    AddFile("A.htx", 1, '3');
    AddFile("B.htx", 2, '2');
    AddFile("C.htx", 3, '3');
    CTzF::Position pos;
    EXPECT_EQ(files->FindByName("b.htx", pos), nullptr);  // flag '2'
    EXPECT_EQ(CTzF::Position(pos), files->GetPositionAt(2));
    EXPECT_EQ(files->FindByName("Bb.htx", pos), nullptr);
    EXPECT_EQ(files->GetNext(pos)->m_strName, "C.htx");
    // The walk ran out: it does not start again at the first entry.
    EXPECT_FALSE(pos);
    EXPECT_EQ(files->GetNext(pos), nullptr);
    CTzF::Position fresh;
    EXPECT_EQ(files->GetNext(fresh)->m_strName, "A.htx");
    EXPECT_EQ(files->FindByName("Z.htx", pos), nullptr);
    EXPECT_FALSE(pos);
    EXPECT_EQ(files->GetDirId("B.htx"), 0);

    // After a sort by directory the name order is gone and so are some finds.
    AddFile("0.htx", 9, '3');
    files->SortByDirId();
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"A.htx", "B.htx", "C.htx", "0.htx"}));
    EXPECT_EQ(files->FindByName("0.htx", pos), nullptr);
    files->SortByName();
    EXPECT_NE(files->FindByName("0.htx", pos), nullptr);
    app->ClearLines();
    files->SortByName();
    EXPECT_TRUE(app->Logged("HLS110 No change to TzF sort order."));
}

TEST_F(FileTableTest, RenameKeepsEntriesAndEndsOnACaseOnlyChange) {
    AddFile("Alpha.htx");
    AddFile("Beta.htx");
    ASSERT_TRUE(files->RenameFile("alpha.htx", "ALPHA.htx"));
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"ALPHA.htx", "Beta.htx"}));

    ASSERT_TRUE(files->RenameFile("Alpha.htx", "Zeta.htx"));
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"Beta.htx", "Zeta.htx"}));
    EXPECT_EQ(files->FindById(1)->m_strName, "Zeta.htx");

    // A taken name: the entry keeps its old name, the tables are not valid.
    files->SetModified(false);
    EXPECT_FALSE(files->RenameFile("Beta.htx", "zeta.htx"));
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"Beta.htx", "Zeta.htx"}));
    EXPECT_EQ(app->m_validCalls, std::vector<int>{0});
    EXPECT_FALSE(files->RenameFile("Beta.htx", "x.idx"));
    EXPECT_EQ(files->GetCount(), 2);
}

TEST_F(FileTableTest, ArchiveFormBytesAndReload) {
    AddFile("b.top", 0, '1');
    AddFile("A.htx", 2, '3');
    ASSERT_TRUE(files->StoreFileList());
    EXPECT_FALSE(files->IsModified());
    const std::string expected = std::string("\x02\x00\x00\x00", 4) + std::string("\x02\x00\x02\x00", 4) + "3" +
                                 "\x05" "A.htx" + std::string("\x01\x00\x00\x00", 4) + "1" + "\x05" "b.top";
    EXPECT_EQ(Read("TzF.FL1"), expected);

    // Loading appends.
    ASSERT_TRUE(files->LoadFileList());
    EXPECT_EQ(files->GetCount(), 4);
    EXPECT_TRUE(app->Logged("HLS119 TzF: with 4 entries is loaded."));
}

TEST_F(FileTableTest, TruncatedArchiveLoadsNothingAndMarksTablesNotValid) {
    Write("TzF.FL1", std::string("\x03\x00\x00\x00\x01\x00\x02\x00" "3" "\x05" "A.h", 13));
    EXPECT_FALSE(files->LoadFileList());
    EXPECT_EQ(files->GetCount(), 0);
    EXPECT_TRUE(app->LoggedPrefix("HLE119 TzF: C:\\KB1\\TzF.FL1 is damaged, no entries loaded"));
    EXPECT_EQ(app->m_validCalls, std::vector<int>{0});
}

// A name that adding refuses ("..\\..\\Outside.htx") is refused by both
// loads as well, each logging the entry it skips.
TEST_F(FileTableTest, LoadsSkipNamesThatAddingRefuses) {
    const auto fixture = [](const std::string& name) {
        return TzReadFile(std::filesystem::path(TZ_SOURCE_DIR) / "app" / "tests" / "data" / "names" / name);
    };
    const std::vector<std::string> plain = {"Mint.htx", "Sage.htx"};
    Write("TzF.FL1", fixture("TzF.FL1"));
    ASSERT_TRUE(files->LoadFileList());
    EXPECT_EQ(FileNames(), plain);
    EXPECT_EQ(files->FindById(2), nullptr);
    EXPECT_TRUE(app->Logged("KBW502 Entry 2 of TzF.FL1 is not a file entry, skipped."));
    EXPECT_TRUE(app->Logged("HLS119 TzF: with 2 entries is loaded."));

    Write("TzB.FL1", fixture("TzB.FL1"));
    ASSERT_TRUE(files->ReadFileTable());
    EXPECT_EQ(FileNames(), plain);
    EXPECT_EQ(files->FindById(2), nullptr);
    EXPECT_TRUE(app->Logged("KBW501 Line 2 of C:\\KB1\\TzB.FL1 is not a file entry, skipped."));
}

TEST_F(FileTableTest, TextFormLinesAndReadBack) {
    Write("TzB.FL1",
          "   7 3  2 A.htx        \r\n"
          "  12 1  0 A long topic name.htx\r\n"
          "\r\n"
          "  x3 3 1 Bad.htx\r\n"
          "  13 3\r\n");
    ASSERT_TRUE(files->ReadFileTable());
    EXPECT_TRUE(app->Logged("KBP501 TzF: 2 Files loaded."));
    EXPECT_TRUE(app->Logged("KBW501 Line 4 of C:\\KB1\\TzB.FL1 is not a file entry, skipped."));
    EXPECT_TRUE(app->Logged("KBW501 Line 5 of C:\\KB1\\TzB.FL1 is not a file entry, skipped."));
    const CTzFLE* a = files->FindById(7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_cFlag, '3');
    EXPECT_EQ(a->m_nDID, 2);
    EXPECT_EQ(a->m_strName, "A.htx");
    EXPECT_EQ(files->FindById(12)->m_strName, "A long topic name.htx");

    ASSERT_TRUE(files->ExportFileTable());
    EXPECT_EQ(Read("TzB.FL1"), "   7 3  2 A.htx        \r\n  12 1  0 A long topic name.htx\r\n");

    files->RemoveAll();
    EXPECT_FALSE(files->ExportFileTable());
    EXPECT_EQ(Read("TzB.FL1"), "");
}

TEST_F(FileTableTest, TextFormReadBackExportsTheSameBytes) {
    // A name with a NUL byte: the export once stopped at the NUL, so the name
    // read back lost the blank before it and exported differently.
    Write("TzB.FL1", std::string("   3 0  2 A long name.htx \0tail\r\n   4 1  0 Old.top\r\n", 52));
    ASSERT_TRUE(files->ReadFileTable());
    files->ExportFileTable();
    const std::string exported = Read("TzB.FL1");
    ASSERT_TRUE(files->ReadFileTable());
    files->ExportFileTable();
    EXPECT_EQ(Read("TzB.FL1"), exported);
}

TEST_F(FileTableTest, SaveIfModifiedFollowsAutoSave) {
    AddFile("A.htx");
    ASSERT_TRUE(files->SaveIfModified());  // "AutoSave" missing: stores without asking
    EXPECT_FALSE(Read("TzF.FL1").empty());
    EXPECT_FALSE(files->IsModified());

    std::filesystem::remove(Kb("TzF.FL1"));
    app->WriteProfileString("StartUp", "AutoSave", "true");
    AddFile("B.htx");
    TzScriptedAnswerer answers;
    answers.Answer(IDNO);
    files->SaveIfModified();
    ASSERT_EQ(answers.Texts(), std::vector<std::string>{"HLS114 Save changes to File Table?"});
    EXPECT_EQ(answers.Boxes()[0].style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_FALSE(files->IsModified());
    EXPECT_FALSE(std::filesystem::exists(Kb("TzF.FL1")));
}

TEST_F(FileTableTest, StatusTextAndDirectoryListing) {
    std::string text;
    files->GetStatusText(text);
    EXPECT_EQ(text, "HLS126 File List is empty.\n");
    AddFile("Intro.htx", 2);
    AddFile(".htx", 2);
    AddFile("Notes", 2);
    AddFile("Other.htx", 3);
    files->RemoveFile("Other.htx");
    files->SetModified(false);
    files->GetStatusText(text);
    EXPECT_EQ(text,
              "HLS126 File List has 3 entries.\nHLS126 File List maximum nFID is 3.\n"
              "HLS126 File List is NOT modified.\n");

    CTzNetMsg msg;
    msg.m_nType = (2u << 16) | NETMSG_EXTENDED;
    msg.m_List1 = {"old"};
    files->ListDirFiles(&msg);
    EXPECT_EQ(msg.m_List1, (std::vector<std::string>{".htx", "Intro", "Notes"}));
}

TEST_F(FileTableTest, MoveTopicFileMovesTheFileAndItsDirectory) {
    LoadPaths({"C:\\KB1\\Home\\HTX\\Notes\\", "C:\\KB1\\Home\\HTX\\Work\\"});
    Write("Home/HTX/Notes/T.htx", "text");
    AddFile("T.htx", 1);
    ASSERT_TRUE(files->MoveTopicFile("T.htx", "C:\\KB1\\Home\\HTX\\Notes\\", "C:\\KB1\\Home\\HTX\\Work\\"));
    EXPECT_EQ(Read("Home/HTX/Work/T.htx"), "text");
    EXPECT_FALSE(std::filesystem::exists(Kb("Home/HTX/Notes/T.htx")));
    EXPECT_EQ(files->GetDirId("T.htx"), 2);
    EXPECT_TRUE(app->m_state->TestFlags(TZB_STRUCTURE_MODIFIED));

    // The target holds the file already; unknown target; a name with a folder.
    Write("Home/HTX/Notes/T.htx", "again");
    EXPECT_FALSE(files->MoveTopicFile("T.htx", "C:\\KB1\\Home\\HTX\\Notes\\", "C:\\KB1\\Home\\HTX\\Work\\"));
    EXPECT_EQ(Read("Home/HTX/Notes/T.htx"), "again");
    EXPECT_FALSE(files->MoveTopicFile("T.htx", "C:\\KB1\\Home\\HTX\\Notes\\", "C:\\KB1\\Elsewhere\\"));
    EXPECT_FALSE(files->MoveTopicFile("../T.htx", "C:\\KB1\\Home\\HTX\\Notes\\", "C:\\KB1\\Home\\HTX\\Work\\"));
}

// Answers the time-out question with No after letting the holder go.
class ReleasingAnswerer : public TzMessageBoxHandler {
public:
    explicit ReleasingAnswerer(std::promise<void>& release) : m_release(release) {
        m_previous = TzSetMessageBoxHandler(this);
    }
    ~ReleasingAnswerer() override { TzSetMessageBoxHandler(m_previous); }
    int Show(const std::string& text, const std::string&, unsigned style) override {
        m_text = text;
        m_style = style;
        m_release.set_value();
        return IDNO;
    }
    std::string m_text;
    unsigned m_style = 0;

private:
    std::promise<void>& m_release;
    TzMessageBoxHandler* m_previous = nullptr;
};

TEST_F(FileTableTest, LockTimeOutAsksAndWaitsAgain) {
    std::promise<void> locked, release;
    std::thread holder([&] {
        files->TzLock();
        locked.set_value();
        release.get_future().wait();
        files->TzUnLock();
    });
    locked.get_future().wait();
    ReleasingAnswerer answerer(release);
    EXPECT_EQ(files->TzLock(), 0);
    files->TzUnLock();
    holder.join();
    EXPECT_EQ(answerer.m_text, "HLS162 CTzF::TzLock Ignore Timeout.");
    EXPECT_EQ(answerer.m_style, unsigned(MB_YESNO));
}

}  // namespace
