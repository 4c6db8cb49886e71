// The lab's analysis and map reports on the mini knowledge base, through the
// lab plug-in loaded by name and read back from its screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TzLabTestKit.h"
#include "TzMiniKb.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzEntries.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

class AnalysisApp : public CTzKbUserApp {
public:
    CObject* GetComponent(const std::string& name) override {
        if (name == "TzRacf") return &m_racf;
        if (name == "TzWords") return m_words.get();
        return CTzKbUserApp::GetComponent(name);
    }
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return plugin == "TzBDLL14" ? TzLabPlugins().CallDll(plugin, exportName, arg) : 0;
    }
    void GetDateTimeText(std::string& text) override { text = "12/15/26 06:00"; }
    std::unique_ptr<CTzEList> m_words;

private:
    CTzRACF m_racf;
};

// The lines of a screen text.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The lines that start with `prefix`.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : Lines(text))
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

}  // namespace

class TzLabAnalysis : public TzLabFixture<TzMiniKb, AnalysisApp> {
protected:
    TzLabAnalysis() : TzLabFixture("labanalysis") {}
    void SetUp() override {
        TzTestQApp();
        TzSetPluginDir(TZ_LAB_PLUGIN_DIR);
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_LAB;
    }
    // The tables of the mini base: the path table from disk, the file table
    // with its topics (directories 1 Home, 2 Notes, 3 Tests, 4 Spare).
    void LoadTables(const std::vector<std::pair<uint16_t, std::string>>& extra = {}) {
        ASSERT_EQ(m_app.LoadTables(), 1);
        std::vector<std::pair<uint16_t, std::string>> files = {
            {1, "KB1.top"},   {1, "Alpha.htx"},    {1, "Beta.htx"},   {1, "Aardvark.htx"}, {1, "WorkArea.htx"},
            {2, "Notes.htx"}, {2, "NotesDir.htx"}, {2, "Shared.htx"}, {3, "Tests.htx"}};
        files.insert(files.end(), extra.begin(), extra.end());
        for (auto& [dir, name] : files) {
            CTzFLE entry;
            entry.m_nDID = dir;
            entry.m_strName = name;
            ASSERT_TRUE(m_app.GetFileTable()->AddFile(entry)) << name;
        }
        OpenFrame();
    }
    CTzLabV* StartBeta(uint32_t options = 0) { return StartLabAt(kTzLabBeta, "Beta.htx", "Chain 1", options); }
    // The screen against its golden file; TZ_WRITE_GOLDENS=1 writes it.
    void ExpectGolden(CTzLabV* lab, const std::string& name) {
        const auto path = std::filesystem::path(TZ_SOURCE_DIR) / "plugins/lab/tests/data/analysis" / name;
        if (std::getenv("TZ_WRITE_GOLDENS")) {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << lab->ScreenText();
        }
        EXPECT_EQ(lab->ScreenText(), TzReadFile(path)) << name;
    }
};

TEST_F(TzLabAnalysis, ReportsMatchTheirGoldens) {
    LoadTables();
    const struct {
        unsigned id;
        const char* golden;
        const char* box;
    } cases[] = {
        {33127, "AnalyzeSubject.txt", "VAS231 Starting to read all files in Subject Home: ENTER to Continue"},
        {33128, "AnalyzeGroup.txt", "VAS230 Starting to read all files in Group Home: ENTER to Continue"},
        {33144, "MapSubject.txt", "VAS231 Starting to read all files in Subject Home: ENTER to Continue"},
        {33164, "MapTzB.txt", "VAS231 Starting to read all files in Subject Home: ENTER to Continue"},
    };
    CTzLabV* lab = StartBeta();
    ASSERT_NE(lab, nullptr);
    for (const auto& c : cases) {
        ASSERT_TRUE(lab->RunCommand(c.id)) << c.golden;
        ExpectGolden(lab, c.golden);
        ASSERT_FALSE(m_boxes.Texts().empty());
        EXPECT_EQ(m_boxes.Texts().back(), c.box);
        EXPECT_EQ(Current(lab), "Beta.htx/Chain 1") << c.golden;
    }
}

// Cancel in the box leaves the view as it was.
TEST_F(TzLabAnalysis, CancelLeavesTheViewAlone) {
    LoadTables();
    CTzLabV* lab = StartBeta();
    ASSERT_NE(lab, nullptr);
    const std::string before = lab->ScreenText();
    m_boxes.Answer(IDCANCEL);
    ASSERT_TRUE(lab->RunCommand(33128));
    EXPECT_EQ(lab->ScreenText(), before);
}

// With exceptions only, clean files give no analysis row while the total
// keeps their counts; the map commands still write every file.
TEST_F(TzLabAnalysis, ExceptionsDropAnalysisRowsButNotTotalsOrMaps) {
    LoadTables();
    CTzLabV* lab = StartBeta();
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(lab->RunCommand(33127));
    const std::string all = lab->ScreenText();
    ASSERT_TRUE(lab->RunCommand(33144));
    const std::string map = lab->ScreenText();

    lab->SetLabOptions(0, LABOPT_EXCEPTIONS);
    ASSERT_TRUE(lab->RunCommand(33127));
    const std::string exceptions = lab->ScreenText();
    EXPECT_EQ(LinesStarting(exceptions, "VAS231 Exceptions ONLY Reported").size(), 1u);
    EXPECT_LT(LinesStarting(exceptions, "").size(), LinesStarting(all, "").size());
    EXPECT_EQ(LinesStarting(exceptions, "Total"), LinesStarting(all, "Total"));
    EXPECT_EQ(LinesStarting(exceptions, "VAS231 5 Files analyzed"), LinesStarting(all, "VAS231 5 Files analyzed"));

    ASSERT_TRUE(lab->RunCommand(33144));
    const std::string exceptionMap = lab->ScreenText();
    EXPECT_EQ(LinesStarting(exceptionMap, "VAS231 Exceptions ONLY Reported").size(), 1u);
    for (const char* file : {"KB1.top ", "Alpha.htx ", "Beta.htx ", "Aardvark.htx", "WorkArea.htx"})
        EXPECT_EQ(LinesStarting(exceptionMap, file), LinesStarting(map, file)) << file;
}

// A share-level scan reads the files of the subjects of that level only: a
// directory whose subject the subject table does not know is never read.
TEST_F(TzLabAnalysis, ShareLevelScansReadOnlyKnownSubjectsOfTheLevel) {
    m_kb.Write("Lab/HTX/Spare/Spare.htx", ";start(Spare)\r\n;title() Spare\r\nSpare text.\r\n;end(Spare)\r\n");
    const struct {
        bool spareKnown;
        size_t spareRows;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        if (!c.spareKnown) {
            // The subject table without its "Spare" line.
            std::string table = m_kb.Read("TzBSub.acf");
            const size_t at = table.find("<>Subject<>Spare<>");
            ASSERT_NE(at, std::string::npos);
            const size_t begin = table.rfind("\r\n", at) + 2;
            table.erase(begin, table.find("\r\n", at) + 2 - begin);
            m_kb.Write("TzBSub.acf", table);
            TearDown();
        }
        LoadTables({{4, "Spare.htx"}});
        CTzLabV* lab = StartBeta();
        ASSERT_NE(lab, nullptr);
        ASSERT_TRUE(lab->RunCommand(33145));
        const std::string screen = lab->ScreenText();
        EXPECT_EQ(LinesStarting(screen, "Spare.htx").size(), c.spareRows) << screen;
        EXPECT_EQ(screen.find("not located"), std::string::npos) << screen;
        EXPECT_EQ(LinesStarting(screen, "VAS234 " + std::to_string(5 + c.spareRows) + " Files scanned of 10 total")
                      .size(),
                  1u)
            << screen;
        EXPECT_EQ(Current(lab), "Beta.htx/Chain 1");
    }
}

// The only topic of its group gives one row, a total with its counts and a
// count line of one file read.
TEST_F(TzLabAnalysis, GroupWithOnlyTheStartTopicGivesOneRow) {
    LoadTables();
    CTzLabV* lab = StartLabAt("C:\\KB1\\LAB\\HTX\\Tests\\Tests.htx", "Tests.htx", "Start", 0);
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(lab->RunCommand(33128));
    const std::string screen = lab->ScreenText();
    const auto rows = LinesStarting(screen, "Tests.htx ");
    ASSERT_EQ(rows.size(), 1u) << screen;
    const auto total = LinesStarting(screen, "Total ");
    ASSERT_EQ(total.size(), 1u);
    EXPECT_EQ(total[0].substr(12), rows[0].substr(12));
    EXPECT_EQ(LinesStarting(screen, "VAS230 1 Files scanned of 9 total Files in table.").size(), 1u) << screen;
}

// The dictionary statistic: short and rare words, each detail line while the
// user's line limit allows; the two count lines always.
TEST_F(TzLabAnalysis, AnalyzeDictionaryCountsShortAndRareWords) {
    LoadTables();
    m_app.m_words = std::make_unique<CTzEList>();
    m_app.m_words->AddKeyValue("a", 9);
    m_app.m_words->AddKeyValue("be", 2);
    m_app.m_words->AddKeyValue("cats", 40);
    CTzLabV* lab = StartBeta();
    ASSERT_NE(lab, nullptr);
    const std::string counts =
        "- ------- ------- ---------------------------- \r\n"
        "R TextLen Count   Word \r\n"
        "\r\n"
        "Number of words with length < 3: = 2\r\n"
        "Number of words used 5 or less: = 1\r\n";
    const std::string head =
        "VAS262 Analyze Dictionary\r\n\r\nR TextLen Count   Word \r\n- ------- ------- ---------------------------- \r\n";
    const struct {
        int limit;
        std::string details;
    } cases[] = {
        {100, "L       1       9 a\r\nL       2       2 be\r\nC       2       2 be\r\n"},
        {2, "L       1       9 a\r\nL       2       2 be\r\n"},
        {0, ""},
    };
    for (const auto& c : cases) {
        m_app.m_ann.SetLineLimit(c.limit);
        ASSERT_TRUE(lab->RunCommand(33271));
        EXPECT_EQ(lab->ScreenText(), head + c.details + counts) << c.limit;
    }
}
