// The structure table and its walk on copies of the mini knowledge base and
// on a generated base: the golden table, a stopped or refused walk leaving
// the old file, the indexed duplicate check against a literal rescan of the
// table, and the level analysis.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbTestApp.h"
#include "TzMiniKb.h"
#include "TzStruct.h"
#include "TzTestFolder.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"
#include "tz/platform/Text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTablePath = "C:\\Sys\\TzB\\DBF\\TzStruct.dbf";

void ExpectGoldenBytes(const std::string& bytes, const std::string& golden) {
    const fs::path expected = fs::path(TZ_SOURCE_DIR) / "plugins/structure/tests/data" / golden;
    if (std::getenv("TZ_WRITE_GOLDENS")) {
        std::ofstream(expected, std::ios::binary) << bytes;
        return;
    }
    std::ifstream in(expected, std::ios::binary);
    EXPECT_EQ(bytes, std::string(std::istreambuf_iterator<char>(in), {})) << golden;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The duplicate check as a rescan of the table: every record in use with the
// pointer name in field 8, its field 9 split twice at commas.
class LiteralStruct : public CTzStruct {
public:
    using CTzStruct::CTzStruct;

protected:
    bool IsDuplicate(const std::string& pointer, const std::string& file) override {
        std::ptrdiff_t offset = 0;
        while (FindNextRecord(pointer, 8, offset)) {
            std::string rest = *GetField(9);
            std::size_t comma = rest.find(',');
            rest = comma == std::string::npos ? std::string() : tz::Trimmed(rest.substr(comma + 1));
            comma = rest.find(',');
            const std::string target = tz::Trimmed(comma == std::string::npos ? rest : rest.substr(0, comma));
            if (strcasecmp(target.c_str(), file.c_str()) == 0) return true;
        }
        return false;
    }
};

class StructWalk : public ::testing::Test {
protected:
    void SetUp() override {
        tz::SetClock([] { return std::time_t(1781500000); });
        kb.emplace(TzTestFolder("structwalk"));
        ASSERT_EQ(app.LoadTables(), 1);
    }
    void TearDown() override {
        kb.reset();
        tz::SetClock({});
    }

    fs::path Table() const { return kb->Root() / "Sys/TzB/DBF/TzStruct.dbf"; }
    // The walk from `start`, stopped at the n-th check between topics
    // (0: never).
    int Walk(CTzStruct& table, const std::string& start, int stopAt = 0, TzStructCounts* counts = nullptr) {
        int checks = 0;
        TzStructHooks hooks;
        hooks.askStartTopic = [start](std::string& name) {
            EXPECT_EQ(name, "Top.top") << "the proposed start topic";
            name = start;
            return true;
        };
        hooks.stopped = [&checks, stopAt] { return stopAt != 0 && ++checks >= stopAt; };
        hooks.status = [this](const std::string& text) { statuses.push_back(text); };
        return TzBuildStructure(table, hooks, counts);
    }
    std::string WalkBytes(bool literal, const std::string& start) {
        std::unique_ptr<CTzStruct> table = literal ? std::make_unique<LiteralStruct>(kTablePath)
                                                   : std::make_unique<CTzStruct>(kTablePath);
        EXPECT_EQ(Walk(*table, start), 0);
        return ReadFile(Table());
    }

    CTzKbUserApp app;
    std::optional<TzMiniKb> kb;
    std::vector<std::string> statuses;
};

TEST_F(StructWalk, MiniKbTableMatchesTheGoldenBreadthFirst) {
    CTzStruct table(kTablePath);
    TzStructCounts counts;
    ASSERT_EQ(Walk(table, "KB1.top", 0, &counts), 0);
    // Levels 1 to 3; "Shared" of Tests.htx is refused (Notes.htx recorded it
    // first); Alpha's pointers to Alpha.htx are not recorded; "Notes" has
    // no node part.
    ExpectGoldenBytes(ReadFile(Table()), "TzStruct.dbf");
    EXPECT_EQ(counts.refused, 1);
    EXPECT_EQ(table.Added(), counts.added);
    EXPECT_EQ(statuses.back(), "Build complete.");
    const std::string text = ReadFile(Table());
    EXPECT_NE(text.find("<>Notes<>,Notes.htx<>\r\n"), std::string::npos);
    EXPECT_EQ(text.find(",Alpha.htx,Inner"), std::string::npos) << "a pointer to its own topic";
    EXPECT_TRUE(app.LoggedPrefix("LIS990 BldStruct "));
    EXPECT_TRUE(app.LoggedPrefix("LIS990 Average TzB File IQ = "));
    EXPECT_TRUE(app.Logged("LIS121 BldStruct is starting for KB1.top."));
}

TEST_F(StructWalk, AWalkThatDoesNotEndLeavesTheOldFile) {
    fs::create_directories(Table().parent_path());
    std::ofstream(Table(), std::ios::binary) << "0<>0<>001<>old<>";
    struct Case {
        const char* what;
        const char* start;  // null: the question is cancelled
        int stopAt;
        int result;
        const char* box;
    } cases[] = {
        {"stopped between topics", "KB1.top", 3, -10, nullptr},
        {"stopped before the first topic", "KB1.top", 1, -10, nullptr},
        {"start question cancelled", nullptr, 0, -1, nullptr},
        {"start topic missing", "Nowhere.htx", 0, -1, "LIS121 File Nowhere.htx was not found."},
        {"start topic no plain name", "..\\KB1.top", 0, -1, "LIS121 File ..\\KB1.top was not found."},
    };
    for (const Case& c : cases) {
        TzScriptedAnswerer boxes;
        CTzStruct table(kTablePath);
        int result = 0;
        if (c.start) {
            result = Walk(table, c.start, c.stopAt);
        } else {
            TzStructHooks hooks;
            hooks.askStartTopic = [](std::string&) { return false; };
            result = TzBuildStructure(table, hooks);
        }
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(ReadFile(Table()), "0<>0<>001<>old<>") << c.what;
        EXPECT_EQ(boxes.Texts(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{}) << c.what;
    }
    EXPECT_TRUE(app.Logged("LIS990 ScanAllFiles has been cancelled"));
}

TEST_F(StructWalk, IndexedDuplicateCheckWritesTheFileOfTheRescan) {
    const std::string literal = WalkBytes(true, "KB1.top");
    EXPECT_EQ(WalkBytes(false, "KB1.top"), literal);
}

TEST_F(StructWalk, IndexedDuplicateCheckOnAGeneratedBase) {
    // 200 topics: every topic points on, back, into a hub of ten and to the
    // first topic, with pointer names in changing case, so that most
    // pointers are refused as duplicates and many are not.
    kb.reset();
    TzKbBuilder gen(TzTestFolder("structgen"));
    const std::string folder = gen.AddSubject("Gen", "Many");
    const auto name = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "T%03d.htx", i % 200);
        return std::string(text);
    };
    for (int i = 0; i < 200; ++i) {
        TzTopicText topic;
        topic.Node("Start", {"Topic " + std::to_string(i)});
        topic.Node("Next", {";file() " + name(i + 1)});
        topic.Node(i % 2 ? "HUB" : "Hub", {";file() " + name(i % 10) + (i % 3 ? " Start" : "")});
        topic.Node("First", {";file() " + std::string(i % 4 ? "t000.HTX" : "T000.htx")});
        topic.Node("Jump", {";file() " + name(i * 7 + 3)});
        topic.Node("Self", {";file() " + name(i)});
        gen.WriteTopic(folder, name(i), topic.Bytes());
    }
    ASSERT_EQ(app.LoadTables(), 1);
    CTzStruct indexed("C:\\TzStruct.dbf");
    LiteralStruct rescan("C:\\TzStructL.dbf");
    TzStructCounts a, b;
    ASSERT_EQ(Walk(indexed, "T000.htx", 0, &a), 0);
    ASSERT_EQ(Walk(rescan, "T000.htx", 0, &b), 0);
    EXPECT_EQ(a.opened, 200);
    EXPECT_GT(a.refused, 200);
    EXPECT_EQ(a.refused, b.refused);
    EXPECT_EQ(ReadFile(gen.Root() / "TzStruct.dbf"), ReadFile(gen.Root() / "TzStructL.dbf"));
}

TEST_F(StructWalk, FindNextRecordReadsOnFromItsOffset) {
    CTzStruct table("C:\\find.dbf");
    table.SetText("0<>0<>001<>d<>t<>Tree<>001<>Alpha<>,A.htx<>\r\n"
                  "1<>0<>002<>d<>t<>Tree<>001<>alpha<>,B.htx<>\r\n"
                  "0<>0<>003<>d<>t<>Tree<>002<>ALPHA<>,C.htx,Node<>\r\n");
    std::ptrdiff_t offset = 0;
    std::vector<std::string> targets;
    while (table.FindNextRecord("alpha", 8, offset)) targets.push_back(*table.GetField(9));
    EXPECT_EQ(targets, (std::vector<std::string>{",A.htx", ",C.htx,Node"})) << "the record not in use is passed";
    offset = -1;
    EXPECT_FALSE(table.FindNextRecord("Alpha", 8, offset));
    EXPECT_EQ(CTzStruct::TargetFile(",C.htx,Node"), "C.htx");
    EXPECT_EQ(CTzStruct::TargetFile(", D.htx "), "D.htx");
    EXPECT_EQ(CTzStruct::TargetFile("nothing"), "");
}

TEST_F(StructWalk, AnalysisCountsLevelsOneToEightAndWritesTheWorkArea) {
    fs::create_directories(Table().parent_path());
    std::ofstream(Table(), std::ios::binary);
    {
        TzScriptedAnswerer boxes;
        CTzStruct empty(kTablePath);
        EXPECT_EQ(TzAnalyzeStructure(empty), -3);
        EXPECT_TRUE(boxes.Texts().empty());
    }
    std::string text;
    for (int level : {1, 1, 2, 8, 9, 12}) {
        text += "0<>0<>00" + std::to_string(text.size() % 10) + "<>d<>t<>Tree<>";
        char field[8];
        std::snprintf(field, sizeof field, "%03d", level);
        text += std::string(field) + "<>P<>,F.htx<>\r\n";
    }
    text += "1<>0<>009<>d<>t<>Tree<>003<>Off<>,G.htx<>\r\n";  // not in use
    std::ofstream(Table(), std::ios::binary) << text;
    TzScriptedAnswerer boxes;
    CTzStruct table(kTablePath);
    ASSERT_EQ(TzAnalyzeStructure(table), 3);
    const std::string report =
        "LIS122     2 Pointers at Level 1\nLIS122     1 Pointers at Level 2\nLIS122     0 Pointers at Level 3\n"
        "LIS122     0 Pointers at Level 4\nLIS122     0 Pointers at Level 5\nLIS122     0 Pointers at Level 6\n"
        "LIS122     0 Pointers at Level 7\nLIS122     1 Pointers at Level 8\nLIS122     6 Pointers in Structure";
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{report});
    EXPECT_TRUE(app.Logged("LIS990 TzBLvLs 2 1 0 0 0 0 0 1 6"));
    ExpectGoldenBytes(kb->Read("Home/HTX/Home/WorkArea.htx"), "WorkArea.htx");
}

}  // namespace
