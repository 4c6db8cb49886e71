// The focus list: "Focus.bin" in its forms, hits, listings, the export file
// and the list across a restart, on a knowledge base in a temporary drive C:.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/core/TzFocus.h"
#include "tz/core/TzProj.h"
#include "tz/core/TzUser.h"
#include "tz/platform/Archive.h"
#include "tz/platform/Clock.h"

namespace fs = std::filesystem;

namespace {

constexpr std::time_t kJan2 = 1704190800;  // 01/02/24 10:20 UTC

class FocusApp : public CTzTestApp {
public:
    CTzProj* m_proj = nullptr;
    CTzProj* GetProj() override { return m_proj; }
};

class Focus : public ::testing::Test {
protected:
    TzProcessStateGuard m_processState;  // first member: restores drives and clocks last

    void SetUp() override {
        m_kb.emplace(TzTestFolder("focus"));
        m_root = m_kb->Root();
        tz::SetClock([] { return kJan2; });
        app.m_baseDir = "C:\\KB1\\";
        user = std::make_unique<CTzUser>();
        user->SetUserID("U01");
        app.m_user = user.get();
    }
    void TearDown() override {
        app.m_user = nullptr;
        m_kb.reset();
    }

    fs::path UserDir() const { return m_root / "KB1" / "USR" / "U01"; }
    fs::path FocusBin() const { return UserDir() / "Focus.bin"; }
    void WriteFocusBin(const std::string& bytes) const {
        TzWriteFile(FocusBin(), bytes);
    }

    FocusApp app;
    std::unique_ptr<CTzUser> user;
    std::optional<TzKbBuilder> m_kb;
    fs::path m_root;
};

struct Entry {
    uint32_t count;
    char flag;
    std::string first, second;
};

// "Focus.bin" as the format describes it.
std::string FocusBytes(uint32_t flags, uint8_t scope, uint32_t security, const std::string& reset,
                       const std::vector<Entry>& entries) {
    TzMemoryStream s;
    CArchive ar(s, CArchive::store);
    ar << uint8_t{0} << flags << scope << security << reset << static_cast<uint32_t>(entries.size());
    for (const Entry& e : entries) {
        ar << e.count << static_cast<uint8_t>(e.flag);
        if (!(flags & TZFOCUS_COMPOSED)) ar << e.first;
        ar << e.second;
    }
    ar.Flush();
    return s.Data();
}

const std::vector<Entry> kPlain = {{7, '2', "Tomatoes.htx", "Sowing"}, {1, '2', "Roses.htx", "pruning"}};
const std::vector<Entry> kComposed = {{3, '2', "", "01 04 [Tomatoes.htx] Sowing"},
                                      {1, '2', "", "01 04 [   Roses.htx] pruning"}};

}  // namespace

TEST_F(Focus, FocusBinInBothFormsLoadsAndStoresTheSameBytes) {
    for (uint32_t flags : {TZFOCUS_CURRENT_FORMAT, TZFOCUS_CURRENT_FORMAT | TZFOCUS_COMPOSED}) {
        SCOPED_TRACE(flags);
        const auto& entries = flags & TZFOCUS_COMPOSED ? kComposed : kPlain;
        const std::string bytes = FocusBytes(flags, 3, 5, "12/31/23 09:00", entries);
        WriteFocusBin(bytes);
        CTzFocus focus;
        EXPECT_TRUE(app.Logged("OCS121 User TzFocus loaded."));
        EXPECT_EQ(focus.GetFocusByte(), 3);
        EXPECT_EQ(focus.GetFocusValue(), 5u);
        EXPECT_EQ(focus.GetResetTime(), "12/31/23 09:00");
        EXPECT_EQ(focus.GetFormatFlags(), flags);
        ASSERT_EQ(focus.GetCount(), 2);
        EXPECT_EQ(focus.GetEntry(0)->m_nCount, entries[0].count);
        EXPECT_EQ(focus.GetEntry(0)->m_strFirst, entries[0].first);
        EXPECT_EQ(*focus.GetEntryText(), entries[0].second);
        EXPECT_EQ(*focus.GetEntryText(1), entries[1].second);
        EXPECT_EQ(focus.GetEntryText(2), nullptr);
        EXPECT_FALSE(focus.IsModified());

        fs::remove(FocusBin());
        ASSERT_TRUE(focus.StoreFocus());
        EXPECT_EQ(TzReadFile(FocusBin()), bytes);
    }
}

TEST_F(Focus, EarlierFormatGivesTheSettingsOnlyAndIsRewrittenInTheCurrentOne) {
    WriteFocusBin(std::string("\x04\x09\x00\x00\x00", 5));
    CTzFocus focus;
    EXPECT_EQ(focus.GetFocusByte(), 4);
    EXPECT_EQ(focus.GetFocusValue(), 9u);
    EXPECT_EQ(focus.GetCount(), 0);
    EXPECT_EQ(focus.GetResetTime(), "01/02/24 10:20");
    ASSERT_TRUE(focus.StoreFocus());
    EXPECT_EQ(TzReadFile(FocusBin()), FocusBytes(TZFOCUS_CURRENT_FORMAT, 4, 9, "01/02/24 10:20", {}));
}

TEST_F(Focus, DamagedFocusBinGivesAnEmptyListAndALogLine) {
    const std::string whole = FocusBytes(TZFOCUS_CURRENT_FORMAT, 3, 5, "12/31/23 09:00", kPlain);
    const std::string unknownForm = FocusBytes(TZFOCUS_CURRENT_FORMAT | 0x1, 3, 5, "x", kPlain);
    for (const std::string& bytes : {whole.substr(0, whole.size() - 4), unknownForm}) {
        app.ClearLines();
        WriteFocusBin(bytes);
        CTzFocus focus;
        EXPECT_TRUE(app.LoggedPrefix("OCE121 User TzFocus "));
        EXPECT_EQ(focus.GetCount(), 0);
        EXPECT_EQ(focus.GetFocusByte(), 1);
        EXPECT_EQ(focus.GetResetTime(), "01/02/24 10:20");
        focus.AddEntry("Sowing", "Tomatoes.htx", '2');  // the list works on
        EXPECT_EQ(focus.GetCount(), 1);
    }
}

TEST_F(Focus, PlainHitsCountByFocusTextAndKeepTheListInOrder) {
    CTzFocus focus;
    EXPECT_EQ(focus.GetEntryText(), nullptr);
    focus.AddEntry("Sowing", "Tomatoes.htx", '2');
    focus.AddEntry("pruning", "Roses.htx", '2');
    focus.AddEntry("SOWING", "Beans.htx", '2');  // same text, another file
    focus.AddEntry("Apples", "Apples.htx", '1');
    ASSERT_EQ(focus.GetCount(), 3);
    EXPECT_EQ(*focus.GetEntryText(0), "Apples");
    EXPECT_EQ(*focus.GetEntryText(1), "pruning");
    const CTzFE* sowing = focus.GetEntry(2);
    EXPECT_EQ(sowing->m_strSecond, "Sowing");
    EXPECT_EQ(sowing->m_strFirst, "Tomatoes.htx");
    EXPECT_EQ(sowing->m_nCount, 2u);
    EXPECT_EQ(focus.GetEntry(0)->m_cFlag, '1');
    EXPECT_TRUE(focus.IsModified());
}

TEST_F(Focus, ComposedHitsAfterClearingKeyByProjectAndFile) {
    CTzProj proj;
    proj.SetCode1("01");
    proj.SetCode2("04");
    app.m_proj = &proj;
    CTzFocus focus;
    focus.AddEntry("Sowing", "Tomatoes.htx", '2');
    focus.ClearFocus();
    EXPECT_TRUE(app.Logged("OCS126 User TzFocus Cleared."));
    EXPECT_EQ(focus.GetCount(), 0);
    EXPECT_TRUE(focus.GetFormatFlags() & TZFOCUS_COMPOSED);

    focus.AddEntry("Sowing", "Tomatoes.htx", '2');
    focus.AddEntry("Sowing", "Roses.htx", '2');
    focus.AddEntry("Sowing", "Strawberries.htx", '2');
    focus.AddEntry("sowing", "Roses.htx", '2');
    ASSERT_EQ(focus.GetCount(), 3);
    EXPECT_EQ(*focus.GetEntryText(0), "01 04 [   Roses.htx] Sowing");
    EXPECT_EQ(focus.GetEntry(0)->m_nCount, 2u);
    EXPECT_EQ(focus.GetEntry(0)->m_strFirst, "");
    EXPECT_EQ(*focus.GetEntryText(1), "01 04 [Strawberries] Sowing");
    EXPECT_EQ(*focus.GetEntryText(2), "01 04 [Tomatoes.htx] Sowing");

    std::string listing;
    focus.ListEntries(listing, 999);
    EXPECT_EQ(listing,
              "001 01 04 [Strawber]\tSowing\r\n"
              "001 01 04 [Tomatoes]\tSowing\r\n"
              "002 01 04 [Roses   ]\tSowing\r\n"
              "OCS124 3 entries in Focus List\r\n");
    app.m_proj = nullptr;
}

TEST_F(Focus, ListingsSortByTheFirstThreeDigitsOfTheCount) {
    WriteFocusBin(FocusBytes(TZFOCUS_CURRENT_FORMAT, 1, 1, "12/31/23 09:00",
                             {{150, '2', "C\\Lilies.htx", "Lilies"},
                              {1000, '2', "Roses.htx", "Roses"},
                              {5, '2', "Tomatoes.htx", "Tomatoes"}}));
    CTzFocus focus;
    std::string listing;
    focus.ListEntries(listing, 999);
    EXPECT_EQ(listing,
              "005 [Tomatoes]\tTomatoes\r\n"
              "1000 [Roses   ]\tRoses\r\n"
              "150 [Lilies  ]\tLilies\r\n"
              "OCS124 3 entries in Focus List\r\n");
    focus.ListEntries(listing, 1);
    EXPECT_EQ(listing, "150 [Lilies  ]\tLilies\r\nOCS124 3 entries in Focus List\r\n");

    TzScriptedAnswerer boxes;
    focus.ShowFocusList();
    focus.AnalyzeFocus();
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Focus List");
    EXPECT_EQ(boxes.Boxes()[0].text,
              "005 [Tomatoes]\tTomatoes\r\n1000 [Roses   ]\tRoses\r\n150 [Lilies  ]\tLilies\r\n"
              "OCS124 3 entries in Focus List\r\nOCS122 Focus Reset at 12/31/23 09:00.");
    EXPECT_EQ(boxes.Boxes()[1].caption, "Analyze Focus");  // by title
    EXPECT_EQ(boxes.Boxes()[1].text,
              "150 [Lilies  ]\tLilies\r\n1000 [Roses   ]\tRoses\r\n005 [Tomatoes]\tTomatoes\r\n"
              "OCS125 3 entries in Focus List\r\nOCS125 Focus Reset at 12/31/23 09:00.");
    EXPECT_FALSE(focus.IsModified());
}

TEST_F(Focus, ExportNumbersTheDaysFilesAndTheTenthRewritesTheNinth) {
    CTzFocus focus;
    focus.AddEntry("Sowing", "Tomatoes.htx", '2');
    user->SetNDocOpt(TZNDOC_EXPORT_FOCUS, 0);
    EXPECT_FALSE(focus.ExportFocus());
    EXPECT_FALSE(fs::exists(UserDir() / "F2401021.TzF"));

    user->SetNDocOpt(0, TZNDOC_EXPORT_FOCUS);
    for (int n = 1; n <= 9; ++n) ASSERT_TRUE(focus.ExportFocus());
    const std::string report =
        "001 [Tomatoes]\tSowing\r\nOCS124 1 entries in Focus List\r\nOCS123 Focus Reset at 01/02/24 10:20.";
    EXPECT_EQ(TzReadFile(UserDir() / "F2401021.TzF"), report);
    EXPECT_TRUE(fs::exists(UserDir() / "F2401029.TzF"));
    EXPECT_TRUE(app.Logged("OCS123 User TzFocus Exported."));

    focus.AddEntry("Sowing", "Tomatoes.htx", '2');
    ASSERT_TRUE(focus.ExportFocus());
    EXPECT_FALSE(fs::exists(UserDir() / "F24010210.TzF"));
    EXPECT_EQ(TzReadFile(UserDir() / "F2401029.TzF").substr(0, 4), "002 ");
    EXPECT_EQ(TzReadFile(UserDir() / "F2401021.TzF"), report);
}

TEST_F(Focus, ExportThatCannotWriteSaysSo) {
    user->SetNDocOpt(0, TZNDOC_EXPORT_FOCUS);
    fs::create_directories(UserDir().parent_path());
    std::ofstream(UserDir()) << "a file where the folder should be";
    TzScriptedAnswerer boxes;
    CTzFocus focus;
    EXPECT_FALSE(focus.ExportFocus());
    const std::string text = "OCE123 Unable to open C:\\KB1\\USR\\U01\\F2401021.TzF.";
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], text);
    EXPECT_TRUE(app.Logged(text));
    EXPECT_EQ(focus.GetMessage(), text);
}

TEST_F(Focus, HitsPersistAcrossARestart) {
    {
        CTzFocus focus;
        focus.AddEntry("Sowing", "Tomatoes.htx", '2');
        focus.AddEntry("Sowing", "Tomatoes.htx", '2');
        focus.SetFocusByte(3);
        focus.ClearFocus();  // composed from here on
        focus.AddEntry("pruning", "Roses.htx", '2');
    }  // stored when it goes
    CTzFocus again;
    ASSERT_EQ(again.GetCount(), 1);
    EXPECT_EQ(*again.GetEntryText(), "      [   Roses.htx] pruning");
    EXPECT_EQ(again.GetFocusByte(), 3);
    EXPECT_TRUE(again.GetFormatFlags() & TZFOCUS_COMPOSED);
}

TEST_F(Focus, WithoutAUserNoFileIsTouched) {
    app.m_user = nullptr;
    CTzFocus focus;
    focus.AddEntry("Sowing", "Tomatoes.htx", '2');
    EXPECT_FALSE(focus.LoadFocus());
    EXPECT_FALSE(focus.StoreFocus());
    EXPECT_FALSE(focus.ExportFocus());
    EXPECT_FALSE(fs::exists(m_root / "KB1" / "USR"));
}

// The window thread and a task's thread (the thinking task sets the focus of
// the topics it walks) count hits at once, the first of them making the
// list: no entry and no hit is lost.
TEST_F(Focus, TwoThreadsCountingHitsLoseNone) {
    constexpr int kTexts = 200;
    constexpr int kShared = 10;
    auto count = [this](const std::string& prefix) {
        for (int i = 0; i < kTexts; ++i) {
            user->AddFocusEntry(prefix + std::to_string(i), "Tomatoes.htx", '2');
            user->AddFocusEntry("shared" + std::to_string(i % kShared), "Roses.htx", '2');
        }
    };
    std::thread task(count, "task");
    count("window");
    task.join();

    const CTzFocus* focus = user->GetFocus();
    ASSERT_NE(focus, nullptr);
    ASSERT_EQ(focus->GetCount(), 2 * kTexts + kShared);
    uint32_t sharedHits = 0;
    for (int i = 0; i < focus->GetCount(); ++i) {
        const CTzFE* entry = focus->GetEntry(i);
        if (entry->m_strSecond.rfind("shared", 0) == 0) sharedHits += entry->m_nCount;
    }
    EXPECT_EQ(sharedHits, 2u * kTexts);
}
