// Word lists in a temporary application folder (drive C:): the ".WL1" file,
// adding words, checking node words against the general and auxiliary lists,
// marking words original and switching the auxiliary file.
#include <gtest/gtest.h>
#include <strings.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzComponent.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzWords.h"
#include "tz/platform/Archive.h"
#include "tz/platform/Clock.h"

namespace fs = std::filesystem;

namespace {

class WordsApp : public CTzTestApp {
public:
    WordsApp() {
        m_baseDir = "C:\\KB1\\";
        m_appFolder = "C:\\App\\";
    }
    CObject* GetComponent(const std::string& name) override {
        if (strcasecmp(name.c_str(), "TzBMgr") == 0) {
            if (!m_state) m_state = std::make_unique<CTzBSelf>();
            return m_state.get();
        }
        if (strcasecmp(name.c_str(), "TzAuxWords") == 0) return m_aux;
        return nullptr;
    }
    CTzParm* GetParm() override { return m_parm.get(); }
    bool IsU3Device() override { return m_u3; }

    std::unique_ptr<CTzBSelf> m_state;
    std::unique_ptr<CTzParm> m_parm;
    CTzWords* m_aux = nullptr;
    bool m_u3 = false;
};

struct Word {
    std::string key;
    uint32_t count;
    int flag;
    bool operator==(const Word&) const = default;
};

std::vector<Word> Words(const CTzEList& list) {
    std::vector<Word> out;
    CTzEList::Position pos;
    for (size_t n = list.GetCount(); n > 0; --n) {
        const CTzItem* item = list.GetNext(pos);
        out.push_back({item->m_strKey, item->m_nValue, item->m_cFlag});
    }
    return out;
}

class WordLists : public ::testing::Test {
protected:
    TzProcessStateGuard m_processState;  // first member: restores drives and clocks last

    void SetUp() override {
        m_kb.emplace(TzTestFolder("words"));
        m_root = m_kb->Root();
        fs::create_directories(m_root / "App" / "Prp");
        tz::SetClock([] { return std::time_t(1700000000); });  // 11/14/23 22:13 UTC
    }
    void TearDown() override { m_kb.reset(); }

    fs::path Prp(const std::string& name) const { return m_root / "App" / "Prp" / name; }
    std::string Read(const std::string& name) const { return TzReadFile(Prp(name)); }
    void Write(const std::string& name, const std::string& bytes) const { TzWriteFile(Prp(name), bytes); }
    // Parameters whose SystemState has (or lacks) the auxiliary-list bit.
    void UseParameters(bool aux) {
        app.WriteProfileInt("Configuration", "SystemState", aux ? int(TZSYS_AUX_WORDS) : 0);
        app.m_parm = std::make_unique<CTzParm>();
    }

    std::optional<TzKbBuilder> m_kb;
    fs::path m_root;
    WordsApp app;
    TzScriptedAnswerer boxes;
};

TEST_F(WordLists, AddedWordsCountOnceWithoutRegardToCaseAndSkipSpecialOnes) {
    CTzWords list("Gen.WL1");
    EXPECT_FALSE(list.AddWords(""));
    EXPECT_FALSE(list.AddWords("McDonald IBM"));  // two capitals: never added
    EXPECT_FALSE(list.IsModified());
    EXPECT_TRUE(list.AddWords("Apple apple, Apple can't ^Pear^ Kiwi ~x;;hidden~ 42 APPLE"));
    EXPECT_EQ(Words(list), (std::vector<Word>{{"apple", 3, 0}, {"can't", 1, 0}, {"Kiwi", 1, 0}, {"Pear", 1, 0},
                                              {"x", 1, 0}}));
    EXPECT_TRUE(list.IsModified());
    EXPECT_TRUE(app.m_state->TestFlags(TZB_TABLES_CHANGED));
}

TEST_F(WordLists, SavedFileLoadsBackWithItsFlagsCountAndDate) {
    {
        CTzWords list("Gen.WL1");
        std::string status;
        EXPECT_EQ(list.GetStatusText(status), 1);
        EXPECT_EQ(status, "KQS117 Gen.WL1 [0] has 0 entries.\n");
        list.AddWords("alpha beta");
        list.AddKey("gamma", TZW_USER_ADDED);
        ASSERT_TRUE(list.SaveModified());
        EXPECT_FALSE(list.IsModified());
        list.GetStatusText(status);
        EXPECT_EQ(status, "KQS117 Gen.WL1 [3] has 3 entries.\n");
        EXPECT_TRUE(app.Logged("KQS121 Dictionary has 3 entries. "));

        TzMemoryStream expected;
        {
            CArchive ar(expected, CArchive::store);
            ar.WriteU32(0);  // no duplicates
            ar.WriteU32(3);
            for (auto [word, flag] : {std::pair{"alpha", 0}, {"beta", 0}, {"gamma", 1}}) {
                ar.WriteU32(1);
                ar.WriteU8(uint8_t(flag));
                ar.WriteString(word);
            }
            ar.WriteU32(0x30000);
            ar.WriteU32(0);
            ar.WriteString("");
            ar.WriteString("10/02/07 15:48");
            ar.Flush();
        }
        EXPECT_EQ(Read("Gen.WL1"), expected.Data());
        ASSERT_TRUE(list.MarkAllOriginal());
        // Destroyed modified: saved.
    }
    // Made by the component manager: the set-up names the file.
    TzComponent<CTzWords> slot;
    ASSERT_EQ(slot.Create("CTzWords", true, "Gen.WL1"), TzComponentSlot::Result::Created);
    CTzWords& again = *slot.Get();
    EXPECT_EQ(Words(again), (std::vector<Word>{{"alpha", 1, 0}, {"beta", 1, 0}, {"gamma", 1, 0}}));
    EXPECT_EQ(again.GetBaseCount(), 3u);
    EXPECT_EQ(again.GetBaseDate(), "11/14/23 22:13");
    EXPECT_FALSE(again.IsModified());
}

TEST_F(WordLists, MarkingAnEmptyListStillRecordsCountAndDate) {
    CTzWords list("Gen.WL1");
    EXPECT_FALSE(list.MarkAllOriginal());
    EXPECT_EQ(list.GetBaseCount(), 0u);
    EXPECT_EQ(list.GetBaseDate(), "11/14/23 22:13");
    EXPECT_TRUE(list.IsModified());
}

TEST_F(WordLists, StatisticsShowOriginalAndUserAddedWords) {
    CTzWords list("Gen.WL1");
    list.AddWords("one two");
    list.AddKey("three", TZW_USER_ADDED);
    list.ShowStatistics();
    const std::string had = "KQS124 'Gen.WL1' Dictionay had 0 words at 10/02/07 15:48.\n";
    EXPECT_TRUE(app.Logged(had));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, had + "KQS124 'Gen.WL1' Dictionay has 2 Original - 1 User Added Words.");
    EXPECT_EQ(boxes.Boxes()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
}

TEST_F(WordLists, NodeWordsAreCheckedAgainstTheListAndTheAuxiliaryList) {
    CTzWords general("Gen.WL1");
    general.AddWords("the apple tree");
    CTzWords aux("Aux.WL1");
    aux.AddKey("McIntosh", TZW_USER_ADDED);
    aux.AddKey("pruning", TZW_USER_ADDED);
    app.m_aux = &aux;
    const std::string text = "The Apple tree needs McIntosh pruning";
    const auto badLine = [](int bad) {
        return "KQS123 Node 'Orchard" + std::string(33, ' ') + "':     6 words,    1 Special,   " +
               std::to_string(bad) + " Bad";
    };

    EXPECT_FALSE(general.CheckNodeWords(text, "Orchard"));  // no parameters: nothing scanned
    EXPECT_FALSE(app.LoggedPrefix("KQS123"));

    UseParameters(false);
    EXPECT_FALSE(general.CheckNodeWords(text, "Orchard"));
    EXPECT_TRUE(app.Logged(badLine(3)));

    // Without the auxiliary list "needs", "McIntosh" and "pruning" are
    // unknown; with it only "needs".
    UseParameters(true);
    app.ClearLines();
    EXPECT_FALSE(general.CheckNodeWords(text, "Orchard"));
    EXPECT_TRUE(app.Logged(badLine(1)));
    app.ClearLines();
    EXPECT_TRUE(general.CheckNodeWords("The apple; McIntosh.", "Orchard"));
    EXPECT_FALSE(app.LoggedPrefix("KQS123"));

    // Asked for but missing: nothing scanned.
    app.m_aux = nullptr;
    EXPECT_FALSE(general.CheckNodeWords("the", "Orchard"));
}

TEST_F(WordLists, SwitchingTheAuxiliaryFileSavesLoadsAndRemembersIt) {
    CTzWords aux("AuxWords.WL1");
    aux.AddWords("first");
    {
        CTzWords other("Other.WL1");
        other.AddWords("second third");
    }
    EXPECT_EQ(aux.SetAuxWordsFile("Other.WL1"), 1);
    EXPECT_FALSE(Read("AuxWords.WL1").empty());  // saved before the switch
    EXPECT_EQ(aux.GetFileName(), "Other.WL1");
    EXPECT_EQ(Words(aux), (std::vector<Word>{{"second", 1, 0}, {"third", 1, 0}}));
    EXPECT_EQ(app.GetProfileString("Files", "AUXWordsFile", ""), "Other.WL1");
    EXPECT_TRUE(aux.IsModified());

    // Names that would leave the word-list folder are refused.
    for (const char* name : {"..\\KB1\\Evil.WL1", "../x.WL1", "C:Evil.WL1", ".."}) {
        EXPECT_EQ(aux.SetAuxWordsFile(name), 0) << name;
        EXPECT_EQ(aux.GetFileName(), "Other.WL1");
    }
    EXPECT_EQ(app.GetProfileString("Files", "AUXWordsFile", ""), "Other.WL1");
    TzComponent<CTzWords> slot;
    EXPECT_EQ(slot.Create("CTzWords", true, "..\\Evil.WL1"), TzComponentSlot::Result::SetUpFailed);
}

TEST_F(WordLists, DamagedOrMissingFileGivesAnEmptyList) {
    Write("Bad.WL1", std::string("\0\0\0\0\x02\0\0\0\x01\0\0\0\0\x03one", 17));
    CTzWords bad("Bad.WL1");
    EXPECT_EQ(bad.GetCount(), 0u);
    EXPECT_FALSE(bad.IsModified());
    EXPECT_TRUE(app.LoggedPrefix("KQE126 C:\\App\\Prp\\Bad.WL1 is damaged"));
    CTzWords missing("Missing.WL1");
    EXPECT_EQ(missing.GetCount(), 0u);
    EXPECT_EQ(missing.GetBaseDate(), "10/02/07 15:48");
}

TEST_F(WordLists, PortableDeviceRunLosesUnsavedWordsAndAFailedSaveKeepsThem) {
    app.m_u3 = true;
    {
        CTzWords list("Gen.WL1");
        list.AddWords("lost");
    }
    EXPECT_FALSE(fs::exists(Prp("Gen.WL1")));
    app.m_u3 = false;

    fs::remove_all(m_root / "App" / "Prp");
    CTzWords list("Gen.WL1");
    list.AddWords("kept");
    EXPECT_FALSE(list.SaveModified());
    EXPECT_TRUE(list.IsModified());
    fs::create_directories(m_root / "App" / "Prp");
}

// A word-list name holding a NUL or a line feed is refused: the NUL would cut
// the name down to that of another list, the line feed would go into the
// profile and make a file of that name.
TEST_F(WordLists, NamesHoldingANulOrALineFeedAreRefused) {
    using namespace std::string_literals;
    Write("Aux.WL1", TzReadFile(fs::path(TZ_SOURCE_DIR) / "app" / "tests" / "data" / "names" / "Aux.WL1"));
    const std::vector<Word> mint = {{"mint", 1, 0}};
    for (const std::string& name : {"Aux.WL1\0.txt"s, "Aux.WL1\n"s, "Aux\n.WL1"s}) {
        SCOPED_TRACE(name);
        CTzWords words;
        EXPECT_FALSE(words.LoadWords(name));
        EXPECT_EQ(words.GetCount(), 0u);
        EXPECT_TRUE(app.Logged("KQE126 Word list name refused: '" + name + "'."));

        CTzWords aux("Aux.WL1");
        ASSERT_EQ(Words(aux), mint);
        EXPECT_EQ(aux.SetAuxWordsFile(name), 0);
        EXPECT_EQ(aux.GetFileName(), "Aux.WL1");
    }
    EXPECT_EQ(app.GetProfileString("Files", "AUXWordsFile", "none"), "none");
    EXPECT_EQ(std::distance(fs::directory_iterator(Prp("")), fs::directory_iterator()), 1);
}

}  // namespace
