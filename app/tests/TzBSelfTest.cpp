#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KbFixture.h"
#include "ScriptedAnswerer.h"
#include "tz/kb/TzBOwner.h"
#include "tz/core/TzComponent.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/kb/TzPList.h"
#include "tz/core/TzWords.h"
#include "tz/kb/TzNode.h"
#include "tz/core/TzUser.h"

namespace {

std::string Bytes(uint32_t word) {
    return std::string{static_cast<char>(word & 0xFF), static_cast<char>((word >> 8) & 0xFF),
                       static_cast<char>((word >> 16) & 0xFF), static_cast<char>(word >> 24)};
}

using KbState = KbFolder;

TEST_F(KbState, NewBaseStartsModifiedAndWritesNothingUntilAChange) {
    KbTestApp app;
    CTzBSelf* state = app.State();
    std::string status;
    state->GetStatusText(status);
    EXPECT_EQ(status, "MIS123 TzB Structure has been modified.\nMIS123 TzB Tables are Not valid.\n");
    EXPECT_FALSE(std::filesystem::exists(Kb("TzBSelf.bin")));

    // An empty file counts as missing.
    Write(Kb("TzBSelf.bin"), "");
    CTzBSelf again;
    EXPECT_EQ(again.GetFlags(), TZB_STRUCTURE_MODIFIED);
}

TEST_F(KbState, FlagChangesAreWrittenAsFourLittleEndianBytes) {
    KbTestApp app;
    CTzBSelf* state = app.State();
    const auto file = Kb("TzBSelf.bin");

    ASSERT_TRUE(state->SetFlags(TZB_STRUCTURE_MODIFIED, TZB_TABLES_VALID));
    EXPECT_EQ(Read(file), Bytes(0x1));
    // Description brings content along.
    ASSERT_TRUE(state->SetFlags(0, TZB_DESCRIPTION_MODIFIED));
    EXPECT_EQ(Read(file), std::string("\x01\x00\x06\x00", 4));

    // A change that changes nothing writes nothing.
    std::filesystem::remove(file);
    EXPECT_TRUE(state->SetFlags(0, TZB_TABLES_VALID));
    EXPECT_FALSE(std::filesystem::exists(file));

    // SetFlagOnce takes only the content and tables-changed bits, and writes once.
    EXPECT_FALSE(state->SetFlagOnce(TZB_STRUCTURE_MODIFIED));
    EXPECT_TRUE(state->SetFlagOnce(TZB_TABLES_CHANGED));
    EXPECT_EQ(Read(file), Bytes(0xE0001));
    std::filesystem::remove(file);
    EXPECT_TRUE(state->SetFlagOnce(TZB_TABLES_CHANGED));
    EXPECT_FALSE(std::filesystem::exists(file));

    // A bit in both masks ends up set.
    EXPECT_TRUE(state->SetFlags(TZB_TABLES_CHANGED | TZB_TABLES_VALID, TZB_TABLES_CHANGED));
    EXPECT_EQ(Read(file), Bytes(0xE0000));

    // A new record reads the stored word.
    CTzBSelf reread;
    EXPECT_EQ(reread.GetFlags(), 0xE0000u);
    EXPECT_TRUE(app.Logged("MIS120 TzBSelf loaded."));
}

TEST_F(KbState, StoreFailureKeepsTheWordInMemory) {
    KbTestApp app;
    app.m_baseDir = "Q:\\KB1\\";  // unmapped drive: nothing can be written
    CTzBSelf* state = app.State();
    EXPECT_FALSE(state->SetTablesValid(true));
    EXPECT_TRUE(state->TestFlags(TZB_TABLES_VALID));
}

TEST_F(KbState, DamagedFileIsLoggedAndTheTablesCountAsNotValid) {
    for (const std::string& bytes : {std::string("\x01\x00\x05", 3), std::string("\x01\x00\x05\x00\x07\x07", 6)}) {
        Write(Kb("TzBSelf.bin"), bytes);
        KbTestApp app;
        CTzBSelf* state = app.State();
        EXPECT_EQ(state->GetFlags(), 0u) << bytes.size();
        EXPECT_TRUE(app.LoggedPrefix("MIE120 TzBSelf damaged")) << bytes.size();
        std::string status;
        state->GetStatusText(status);
        EXPECT_EQ(status, "MIS123 TzB Tables are Not valid.\n");
        EXPECT_EQ(Read(Kb("TzBSelf.bin")), bytes);  // left for inspection until the next change
    }
}

TEST_F(KbState, SaveTzBTablesClearsTablesChangedWhenEveryTableWasSaved) {
    KbTestApp app;
    CTzBSelf* state = app.State();
    ASSERT_TRUE(state->SetFlagOnce(TZB_TABLES_CHANGED));
    EXPECT_TRUE(state->SaveTzBTables());
    EXPECT_FALSE(state->TestFlags(TZB_TABLES_CHANGED));

    // With a path table present, its modified mark goes too.
    CTzD paths;
    app.m_pathTable = &paths;
    ASSERT_TRUE(state->SetFlagOnce(TZB_TABLES_CHANGED));
    EXPECT_TRUE(state->SaveTzBTables());
    EXPECT_FALSE(state->TestFlags(TZB_TABLES_CHANGED));
    EXPECT_TRUE(app.Logged("KAS120 E TzD SaveModified."));
    app.m_pathTable = nullptr;
}

// The state record with real file and link tables, pointer list and word
// lists.
class TablesKbApp : public KbTestApp {
public:
    CObject* GetComponent(const std::string& name) override {
        if (name == "TzPList") return m_pointers;
        if (name == "TzWords") return m_words;
        if (name == "TzAuxWords") return m_auxWords;
        return KbTestApp::GetComponent(name);
    }
    CTzPList* m_pointers = nullptr;
    CTzWords* m_words = nullptr;
    CTzWords* m_auxWords = nullptr;
};

TEST_F(KbState, SaveTzBTablesStoresTheFileAndLinkTables) {
    TablesKbApp app;
    CTzBSelf* state = app.State();
    CTzF files;
    CTzL links;
    app.m_fileTable = &files;
    app.m_linkTable = &links;
    CTzFLE file;
    file.m_strName = "Roses.htx";
    file.m_nDID = 1;
    ASSERT_TRUE(files.AddFile(file));
    CTzLLE link;
    link.m_strName = "Pruning";
    link.m_nFID = file.m_nFID;
    ASSERT_TRUE(links.AddLink(link));
    ASSERT_TRUE(state->TestFlags(TZB_TABLES_CHANGED));

    // A file table that cannot be stored keeps the mark; the link table is
    // stored all the same.
    std::filesystem::create_directories(Kb("TzF.FL1"));
    EXPECT_FALSE(state->SaveTzBTables());
    EXPECT_TRUE(state->TestFlags(TZB_TABLES_CHANGED));
    EXPECT_TRUE(files.IsModified());
    EXPECT_FALSE(links.IsModified());
    EXPECT_TRUE(std::filesystem::is_regular_file(Kb("TzL.LL1")));

    std::filesystem::remove(Kb("TzF.FL1"));
    EXPECT_TRUE(state->SaveTzBTables());
    EXPECT_FALSE(state->TestFlags(TZB_TABLES_CHANGED));
    EXPECT_TRUE(std::filesystem::is_regular_file(Kb("TzF.FL1")));

    // Without automatic saves a declined question also counts as done.
    app.WriteProfileString("StartUp", "AutoSave", "FALSE");
    ASSERT_TRUE(files.RenameFile("Roses.htx", "Herbs.htx"));
    TzScriptedAnswerer answers;
    answers.Answer(IDNO);
    EXPECT_TRUE(state->SaveTzBTables());
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].text, "HLS114 Save changes to File Table?");
    EXPECT_FALSE(state->TestFlags(TZB_TABLES_CHANGED));
    app.m_fileTable = nullptr;
    app.m_linkTable = nullptr;
}

TEST_F(KbState, SaveTzBTablesStoresThePointerAndWordLists) {
    TablesKbApp app;
    app.m_appFolder = "C:\\KB1\\";
    std::filesystem::create_directories(Kb("Prp"));
    CTzBSelf* state = app.State();
    CTzPList pointers;
    CTzWords words("Words.WL1"), auxWords("Aux.WL1");
    app.m_pointers = &pointers;
    app.m_words = &words;
    app.m_auxWords = &auxWords;
    ASSERT_TRUE(pointers.AddItemLocked("Pruning", 1, 0));
    ASSERT_TRUE(words.AddWords("roses climb"));
    ASSERT_TRUE(auxWords.AddWords("espalier"));

    // An auxiliary list that cannot be written keeps the mark.
    std::filesystem::create_directories(Kb("Prp/Aux.WL1"));
    EXPECT_FALSE(state->SaveTzBTables());
    EXPECT_TRUE(state->TestFlags(TZB_TABLES_CHANGED));
    EXPECT_TRUE(std::filesystem::is_regular_file(Kb("TzB.PL1")));
    EXPECT_TRUE(std::filesystem::is_regular_file(Kb("Prp/Words.WL1")));
    EXPECT_FALSE(pointers.IsModified());
    EXPECT_FALSE(words.IsModified());

    std::filesystem::remove(Kb("Prp/Aux.WL1"));
    EXPECT_TRUE(state->SaveTzBTables());
    EXPECT_FALSE(state->TestFlags(TZB_TABLES_CHANGED));
    EXPECT_TRUE(std::filesystem::is_regular_file(Kb("Prp/Aux.WL1")));
    app.m_pointers = nullptr;
    app.m_words = app.m_auxWords = nullptr;
}

TEST_F(KbState, ConcurrentFlagChangesLoseNoBitAndTheFileMatches) {
    KbTestApp app;
    CTzBSelf* state = app.State();
    ASSERT_TRUE(state->SetFlags(0xFFFFFFFF, 0));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([state, t] {
            for (int i = 0; i < 10; ++i) {
                state->SetFlags(0, 1u << (8 + t));
                state->SetFlags(1u << (24 + t), 0);
                state->SetFlags(0, 1u << (24 + t));
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(state->GetFlags(), 0xFF00FF00u);
    EXPECT_EQ(Read(Kb("TzBSelf.bin")), Bytes(0xFF00FF00u));
}

TEST_F(KbState, TablesDirOwnerAndStopWords) {
    KbTestApp app;
    CTzBSelf* state = app.State();
    EXPECT_FALSE(state->GetTablesDir().has_value());
    CTzUser user;
    app.m_user = &user;
    EXPECT_EQ(state->GetTablesDir(), std::optional<std::string>("C:\\KB1\\"));
    app.m_user = nullptr;

    std::string owner = "Nobody";
    state->GetOwnerName(owner);
    EXPECT_EQ(owner, "Nobody");
    app.WriteProfileString("TzBase", "TzBOwnerName", "Ann Gardener");
    state->GetOwnerName(owner);
    EXPECT_EQ(owner, "Ann Gardener");

    CTzEList* words = state->GetStopWords();
    ASSERT_EQ(words->GetCount(), 13u);
    EXPECT_EQ(words->Lookup("at")->m_nValue, 1u);
    EXPECT_EQ(words->Lookup("WITH")->m_nValue, 13u);
}

TEST_F(KbState, OwnerAuthorOfANodeNamesTheKnowledgeBaseOwner) {
    KbTestApp app;
    CTzNode node;
    node.LoadNode(";start(Beds)\r\n;author:&owner\r\n");
    std::string author;
    node.GetAuthor(author);
    EXPECT_EQ(author, "&owner");  // no owner name set
    app.WriteProfileString("TzBase", "TzBOwnerName", "Ann Gardener");
    node.GetAuthor(author);
    EXPECT_EQ(author, "Ann Gardener");
    EXPECT_EQ(TzGetTzBOwnerName(nullptr), "");
}

TEST(KbStateComponent, CreatedByItsClassName) {
    CTzTestApp app;
    TzComponent<CTzBSelf> slot;
    EXPECT_EQ(slot.Create("CTzBSelf"), TzComponentSlot::Result::Created);
    ASSERT_NE(slot.Get(), nullptr);
    EXPECT_TRUE(slot.Get()->TestFlags(TZB_STRUCTURE_MODIFIED));
}

}  // namespace
