#include "tz/kb/TzDBFile.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <memory>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzTestApp.h"
#include "TzTestFiles.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/Clock.h"
#include "tz/platform/File.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {

// 2024-03-05 14:07:09 UTC.
constexpr std::time_t kFixedTime = 1709647629;

class TextTables : public ::testing::Test {
protected:
    TzProcessStateGuard m_processState;  // first member: restores drives and clocks last

    void SetUp() override {
        m_root = fs::path(::testing::TempDir()) / ("tzdbf-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        ASSERT_TRUE(tz::SetDriveMapping('C', m_root.string()));
        tz::SetClock([] { return kFixedTime; });
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
    CTzTestApp m_app;
    TzScriptedAnswerer m_boxes;
};

}  // namespace

TEST_F(TextTables, NewRecordBuildsTheFixedLayout) {
    struct Case {
        int id;
        const char* text;
        int fields;
        bool ok;
        const char* line;  // the current line afterwards
    };
    const Case cases[] = {
        {7, "Backup", 8, true, "0<>0<>007<>03/05/24<>14:07:09<>Backup<><><>"},
        {7, "Backup", 6, true, "0<>0<>007<>03/05/24<>14:07:09<>Backup<>"},
        {1234, "Wide", 6, true, "0<>0<>1234<>03/05/24<>14:07:09<>Wide<>"},
        {7, "Backup", 5, false, "kept"},
        {7, "", 8, false, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CTzDBFile table;
        table.SetCurrentLine("kept");
        EXPECT_EQ(table.NewRecord(c.id, c.text, c.fields), c.ok);
        EXPECT_EQ(table.GetCurrentLine(), c.line);
    }
}

TEST_F(TextTables, FindRecordSeesOnlyRecordsInUse) {
    CTzDBFile table;
    table.SetText(
        "1<>0<>001<>d<>t<>abc<>\r\n"
        "0<>0<>002<>d<>t<>ABC<>\r\n"
        "0<>0<>003<>d<>t<>abc<>\r\n"
        "\r\n"
        "0<>0<>004<>d<>t<>Other<>\r\n");
    int line = 0;
    EXPECT_TRUE(table.FindRecord("abc", 6, line));
    EXPECT_EQ(line, 2);
    ASSERT_NE(table.GetField(3), nullptr);
    EXPECT_EQ(*table.GetField(3), "002");  // the found record is the current line

    EXPECT_TRUE(table.FindRecord("004", 3, line));
    EXPECT_EQ(line, 5);

    line = -1;
    EXPECT_FALSE(table.FindRecord("missing", 6, line));
    EXPECT_FALSE(table.FindRecord("abc", 0, line));
    EXPECT_FALSE(table.FindRecord("abc", 40, line));
    EXPECT_EQ(line, -1);

    CTzDBFile empty;
    EXPECT_FALSE(empty.FindRecord("abc", 6, line));
}

namespace {

// FindRecord as a walk over every line with the record's public operations:
// what the indexed look-up must answer and leave behind.
bool WalkForRecord(CTzDBFile& table, const std::string& value, int field, int& lineNumber) {
    const int lines = table.CountLines();
    for (int n = 1; n <= lines; ++n) {
        if (!table.GetLine(n)) continue;
        const std::string* state = table.GetField(1);
        if (!state || *state != "0") continue;
        const std::string* candidate = table.GetField(field);
        if (candidate && candidate->size() == value.size() &&
            strncasecmp(candidate->c_str(), value.c_str(), value.size()) == 0) {
            lineNumber = n;
            return true;
        }
    }
    return false;
}

}  // namespace

// The indexed look-up answers as the walk, leaves the same current line and
// field and counts the same operations (the statistics line), through the
// line-end quirks of the text (a lone CR ends a line, a lone LF does not but
// counts in CountLines) and after edits that change the lines under it.
TEST_F(TextTables, FindRecordAnswersAndLeavesWhatAWalkLeaves) {
    const std::string text =
        "0<>0<>001<>d<>t<>Rose<>\r\n"
        "1<>0<>002<>d<>t<>Tulip<>\r\n"
        "   \r\n"
        "0<>0<>003<>d<>t<>  tulip <>\rx<>0<>004<>\n"
        "0 <>0<>005<>d<>t<>rose<>\r\n"
        "0<>0<>006<>d<>t<>Lily<>\r\n"
        "\r\n";
    const std::vector<std::pair<std::string, int>> lookUps = {
        {"rose", 6}, {"TULIP", 6}, {"lily", 6}, {"004", 3}, {"x", 1}, {"0", 1}, {"", 9}, {"none", 6}, {"rose", 0}};
    using Edit = void (*)(CTzDBFile&);
    const std::vector<Edit> edits = {
        [](CTzDBFile&) {},
        [](CTzDBFile& t) { t.AppendLine("0<>0<>007<>d<>t<>Iris<>"); },
        [](CTzDBFile& t) { t.InsertLine("0<>0<>000<>d<>t<>Lily<>", 1); },
        [](CTzDBFile& t) { t.DeleteLine(1); },
        [](CTzDBFile& t) { t.SetText(t.GetText() + "0<>0<>008<>d<>t<>Rose<>"); },  // no final CR LF
        [](CTzDBFile& t) { t.AppendLine("0<>0<>009<>d<>t<>Iris<>\r\n0<>0<>010<>d<>t<>Aster<>"); },
        [](CTzDBFile& t) { t.Clear(); },
    };
    m_app.m_options = TZOPT_TEST;
    for (std::size_t e = 0; e < edits.size(); ++e) {
        for (const auto& [value, field] : lookUps) {
            std::string indexedLog, walkedLog;
            {
                CTzDBFile indexed, walked;
                indexed.SetText(text);
                walked.SetText(text);
                int warm = 0;
                indexed.FindRecord("Rose", 6, warm);  // an index made before the edit
                WalkForRecord(walked, "Rose", 6, warm);
                edits[e](indexed);
                edits[e](walked);
                int foundLine = -1, walkedLine = -1;
                const bool found = indexed.FindRecord(value, field, foundLine);
                EXPECT_EQ(found, WalkForRecord(walked, value, field, walkedLine)) << e << " " << value;
                EXPECT_EQ(foundLine, walkedLine) << e << " " << value;
                EXPECT_EQ(indexed.GetCurrentLine(), walked.GetCurrentLine()) << e << " " << value;
                EXPECT_EQ(indexed.GetCurrentField(), walked.GetCurrentField()) << e << " " << value;
                const int total = walked.CountLines();
                EXPECT_EQ(indexed.CountLines(), total);
                for (int n = 0; n <= total + 2; ++n) {
                    const std::string* a = indexed.GetLine(n);
                    const std::string* b = walked.GetLine(n);
                    ASSERT_EQ(a != nullptr, b != nullptr) << e << " line " << n;
                    if (a) {
                        EXPECT_EQ(*a, *b) << e << " line " << n;
                    }
                }
                m_app.ClearLines();
            }
            ASSERT_EQ(m_app.Lines().size(), 2u);
            EXPECT_EQ(m_app.Lines()[0].text, m_app.Lines()[1].text) << e << " " << value;  // the statistics lines
        }
    }
}

TEST_F(TextTables, RecordsSurviveSaveAndLoadByteForByte) {
    fs::create_directories(m_root / "Sys");
    CTzDBFile table;
    ASSERT_TRUE(table.NewRecord(1, "Backup", 8));
    ASSERT_TRUE(table.AppendLine(table.GetCurrentLine()));
    table.SetCurrentLine("0<>0<>002<>d<>t<>Caf\xe9<>");
    ASSERT_TRUE(table.AppendLine(table.GetCurrentLine()));
    ASSERT_TRUE(table.SaveTzStr(R"(C:\Sys\EList.dbf)"));
    EXPECT_TRUE(m_app.Logged(R"(MAP102 SaveTzStr 'C:\Sys\EList.dbf'.)"));
    EXPECT_EQ(TzReadFile(m_root / "Sys" / "EList.dbf"),
              "0<>0<>001<>03/05/24<>14:07:09<>Backup<><><>\r\n0<>0<>002<>d<>t<>Caf\xe9<>\r\n");

    CTzDBFile again;
    ASSERT_TRUE(again.LoadTzStr(R"(c:\sys\elist.DBF)", false));  // names match without regard to case
    EXPECT_TRUE(m_app.Logged(R"(MAP101 LoadTzStr 'c:\sys\elist.DBF'.)"));
    EXPECT_EQ(again.GetText(), table.GetText());
    int line = 0;
    EXPECT_TRUE(again.FindRecord("caf\xe9", 6, line));
    EXPECT_EQ(line, 2);
}

TEST_F(TextTables, AShorterSaveLeavesExactlyTheNewText) {
    const fs::path file = m_root / "Store.dbf";
    TzWriteFile(file, std::string(500, 'x') + "\r\n");
    CTzDBFile table;
    table.SetText("0<>0<>001<>d<>t<>short<>\r\n");
    ASSERT_TRUE(table.SaveTzStr(R"(C:\Store.dbf)"));
    EXPECT_EQ(TzReadFile(file), "0<>0<>001<>d<>t<>short<>\r\n");

    CTzKBFile topic;
    topic.SetText(";start(A)\r\n;end(A)\r\n");
    ASSERT_TRUE(topic.SaveFile(R"(C:\Store.dbf)"));
    EXPECT_EQ(TzReadFile(file), ";start(A)\r\n;end(A)\r\n");
    topic.SetText("");
    ASSERT_TRUE(topic.SaveFile(R"(C:\Store.dbf)"));
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(TextTables, MissingTableWithoutCreateIsASilentNo) {
    CTzDBFile table;
    table.SetText("unchanged");
    EXPECT_FALSE(table.LoadTzStr(R"(C:\New\Sub\AList.dbf)", false));
    EXPECT_EQ(table.GetText(), "unchanged");
    EXPECT_FALSE(fs::exists(m_root / "New"));
    CTzKBFile topic;
    EXPECT_FALSE(topic.LoadFile(R"(C:\New\Topic.htx)", false));
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_TRUE(m_app.Lines().empty());
}

TEST_F(TextTables, MissingTableWithCreateIsMadeEmptyWithItsFolders) {
    CTzDBFile table;
    table.SetText("old");
    ASSERT_TRUE(table.LoadTzStr(R"(C:\New\Sub\AList.dbf)", true));
    EXPECT_EQ(table.GetText(), "");
    ASSERT_TRUE(fs::is_regular_file(m_root / "New" / "Sub" / "AList.dbf"));
    EXPECT_EQ(fs::file_size(m_root / "New" / "Sub" / "AList.dbf"), 0u);

    // An existing file is read, never emptied, by a load that may create.
    TzWriteFile(m_root / "New" / "Sub" / "AList.dbf", "0<>0<>001<>d<>t<>x<>\r\n");
    ASSERT_TRUE(table.LoadTzStr(R"(C:\New\Sub\AList.dbf)", true));
    EXPECT_EQ(table.GetText(), "0<>0<>001<>d<>t<>x<>\r\n");

    // The topic scanner and the load into another record make no folders.
    CTzKBFile topic;
    EXPECT_FALSE(topic.LoadFile(R"(C:\Other\Topic.htx)", true));
    CTzString target;
    EXPECT_FALSE(table.LoadTzStrInto(R"(C:\Other\T.dbf)", &target, true));
    EXPECT_FALSE(fs::exists(m_root / "Other"));
    ASSERT_TRUE(topic.LoadFile(R"(C:\New\Topic.htx)", true));
    EXPECT_TRUE(fs::is_regular_file(m_root / "New" / "Topic.htx"));
    EXPECT_TRUE(m_boxes.Texts() == (std::vector<std::string>{R"(MAW101 Unable to open C:\Other\Topic.htx.)",
                                                             R"(MAW101 Unable to open C:\Other\T.dbf.)"}));
}

TEST_F(TextTables, FailuresAreShownAndLoggedWithTheirCodes) {
    // Drive Q: is not mapped, so nothing there can be opened.
    CTzDBFile table;
    table.SetText("kept");
    EXPECT_FALSE(table.LoadTzStr(R"(Q:\T.dbf)", true));
    EXPECT_EQ(table.GetText(), "kept");
    EXPECT_FALSE(table.SaveTzStr(R"(Q:\T.dbf)"));
    CTzKBFile topic;
    EXPECT_FALSE(topic.SaveFile(R"(Q:\T.htx)"));

    const auto boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, R"(MAW101 Unable to open Q:\T.dbf.)");
    EXPECT_EQ(boxes[1].text, R"(MAE102 Unable to open Q:\T.dbf.)");
    EXPECT_EQ(boxes[2].text, R"(MFE102 Unable to open Q:\T.htx.)");
    for (const auto& box : boxes) EXPECT_EQ(box.style & MB_ICONMASK, MB_ICONINFORMATION);
    for (const auto& box : boxes) {
        bool logged = false;
        for (const auto& l : m_app.Lines()) logged |= l.text == box.text && l.level == 2;
        EXPECT_TRUE(logged) << box.text;
    }
}

TEST_F(TextTables, ASaveIsRefusedWhileAnotherHolderDeniesWriting) {
    const fs::path file = m_root / "Locked.dbf";
    TzWriteFile(file, "original\r\n");
    TzFile holder;
    ASSERT_TRUE(holder.Open(R"(C:\Locked.dbf)", TzFile::modeRead | TzFile::shareDenyWrite));
    CTzDBFile table;
    table.SetText("new\r\n");
    EXPECT_FALSE(table.SaveTzStr(R"(C:\Locked.dbf)"));
    EXPECT_EQ(TzReadFile(file), "original\r\n");
    EXPECT_TRUE(m_app.Logged(R"(MAE102 Unable to open C:\Locked.dbf.)"));
    holder.Close();
    EXPECT_TRUE(table.SaveTzStr(R"(C:\Locked.dbf)"));
    EXPECT_EQ(TzReadFile(file), "new\r\n");
}

TEST_F(TextTables, OtherRecordsAreLoadedAndSavedWithTheirOwnLogRule) {
    CTzDBFile table;
    CTzString other;
    other.SetText("0<>0<>001<>d<>t<>x<>\r\n");
    EXPECT_FALSE(table.SaveTzStrFrom(R"(C:\X.dbf)", nullptr));
    EXPECT_FALSE(table.LoadTzStrInto(R"(C:\X.dbf)", nullptr, true));
    EXPECT_FALSE(fs::exists(m_root / "X.dbf"));

    ASSERT_TRUE(table.SaveTzStrFrom(R"(C:\X.dbf)", &other));
    CTzString into;
    ASSERT_TRUE(table.LoadTzStrInto(R"(C:\X.dbf)", &into, false));
    EXPECT_EQ(into.GetText(), other.GetText());
    EXPECT_EQ(table.GetText(), "");
    EXPECT_TRUE(m_app.Lines().empty());  // success lines only in the test version

    m_app.m_options |= TZOPT_TEST;
    ASSERT_TRUE(table.SaveTzStrFrom(R"(C:\X.dbf)", &other));
    ASSERT_TRUE(table.LoadTzStrInto(R"(C:\X.dbf)", &into, false));
    EXPECT_TRUE(m_app.Logged(R"(MAP102 SaveTzStr 'C:\X.dbf'.)"));
    EXPECT_TRUE(m_app.Logged(R"(MAP101 LoadTzStr 'C:\X.dbf'.)"));
}

namespace {

struct FoundPointer {
    std::string node, file, target;
    bool hasText;
    bool operator==(const FoundPointer&) const = default;
};

bool StartsWithNoCase(const std::string& line, const char* tag) {
    return strncasecmp(line.c_str(), tag, std::strlen(tag)) == 0;
}

// The whole-base walk: start lines open a node, the first ";file()" of a
// node is its pointer, and a node closed by its own end line reports it.
std::vector<FoundPointer> WalkPointers(CTzKBFile& topic) {
    std::vector<FoundPointer> found;
    std::size_t offset = 0;
    while (const std::string* line = topic.GetNextLine(offset)) {
        if (StartsWithNoCase(*line, ";start(")) {
            if (!topic.m_inNode) topic.BeginNode();
        } else if (!topic.m_inNode) {
            continue;
        } else if (line->empty() || line->front() != ';') {
            topic.m_hasText = true;
        } else if (StartsWithNoCase(*line, ";file()")) {
            topic.ReadPointer();
        } else if (StartsWithNoCase(*line, ";end(")) {
            if (topic.IsNodeEnd() && topic.m_hasPointer)
                found.push_back({topic.m_nodeName, topic.m_pointerFile, topic.m_pointerNode, topic.m_hasText});
        }
    }
    return found;
}

}  // namespace

TEST_F(TextTables, TopicScannerFollowsNodesAndFirstPointers) {
    TzWriteFile(m_root / "KB1" / "Home" / "HTX" / "Notes" / "Ideas.htx",
              ";start(Intro)\r\n"
              ";title() Intro\r\n"
              "Some text\r\n"
              ";file() Topic.htx Chapter One\r\n"
              ";file() Second.htx Ignored\r\n"
              ";end(Inner)\r\n"
              ";END(intro)\r\n"
              ";===========================\r\n"
              ";start(Plain)\r\n"
              ";file()\r\n"
              ";end(Plain)\r\n"
              ";Start(Bare)\r\n"
              ";file() Topic.htx\r\n"
              ";end(Bare)\r\n"
              ";start(NoClose\r\n"
              ";file() Stray.htx\r\n"
              ";end(NoClose)\r\n");
    CTzKBFile topic;
    ASSERT_TRUE(topic.LoadFile(R"(C:\KB1\Home\HTX\Notes\Ideas.htx)", false));
    const std::vector<FoundPointer> expected = {
        {"Intro", "Topic.htx", "Chapter One", true},
        {"Bare", "Topic.htx", "", false},
    };
    EXPECT_EQ(WalkPointers(topic), expected);
    EXPECT_FALSE(topic.m_inNode);
}

TEST_F(TextTables, TopicScannerStatementsOneByOne) {
    CTzKBFile topic;
    topic.SetCurrentLine(";end(Intro)");
    EXPECT_FALSE(topic.IsNodeEnd());  // no node open
    topic.SetCurrentLine(";file() A.htx");
    topic.ReadPointer();
    EXPECT_FALSE(topic.m_hasPointer);  // outside a node

    topic.SetCurrentLine(";start(Name (x)) tail)");
    ASSERT_TRUE(topic.BeginNode());
    EXPECT_EQ(topic.m_nodeName, "Name (x");  // up to the first ")"
    topic.SetCurrentLine(";start(");
    EXPECT_FALSE(topic.BeginNode());
    EXPECT_EQ(topic.m_nodeName, "Name (x");

    topic.SetCurrentLine(";file() ");  // shorter than a pointer statement
    topic.ReadPointer();
    EXPECT_FALSE(topic.m_pointerTaken);
    topic.SetCurrentLine(";file() A.htx");
    topic.ReadPointer();
    EXPECT_EQ(topic.m_pointerFile, "A.htx");
    EXPECT_EQ(topic.m_pointerNode, "");

    topic.SetCurrentLine(";end(Other)");
    EXPECT_FALSE(topic.IsNodeEnd());
    topic.SetCurrentLine(";end(");
    EXPECT_FALSE(topic.IsNodeEnd());
    topic.SetCurrentLine(";end(NAME (X)");
    EXPECT_TRUE(topic.IsNodeEnd());
    EXPECT_FALSE(topic.m_inNode);

    topic.SetCurrentLine(";start()");
    ASSERT_TRUE(topic.BeginNode());
    EXPECT_EQ(topic.m_nodeName, "");
    EXPECT_FALSE(topic.m_hasPointer);
    EXPECT_EQ(topic.m_pointerFile, "");
}

TEST_F(TextTables, TopicScannerTimingLinesNeedTheSupportOption) {
    { CTzKBFile quiet; }
    EXPECT_TRUE(m_app.Lines().empty());
    m_app.m_supOpt = 0x10;
    { CTzKBFile timed; }
    const auto lines = m_app.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "S TzKBFile");
    EXPECT_EQ(lines[1].text, "E TzKBFile");
    EXPECT_EQ(lines[0].level, 43);
}

TEST(TextTableClasses, AreCreatedByName) {
    for (const char* name : {"CTzDBFile", "CTzKBFile"}) {
        std::unique_ptr<CObject> o(CRuntimeClass::CreateObject(name));
        ASSERT_NE(o, nullptr) << name;
        EXPECT_TRUE(o->IsKindOf(TZ_RUNTIME_CLASS(CTzString))) << name;
    }
}
