// The read-all-files scan engine on real files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TzLabScan.h"
#include "TzTestFolder.h"

namespace {
std::string Folder(const char* prefix) {
    const std::filesystem::path dir = TzTestFolder(prefix);
    std::filesystem::create_directories(dir);
    return dir.string();
}

TzStatementCounts CountText(const std::string& text) {
    TzStatementCounts c;
    std::string_view rest(text);
    for (size_t lf; (lf = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(lf + 1)) TzCountLine(rest.substr(0, lf), c);
    if (!rest.empty()) TzCountLine(rest, c);
    return c;
}
}  // namespace

TEST(TzLabScan, StatementsCountOncePerWholeLineWithoutRegardToCase) {
    struct Case {
        std::string text;
        size_t starts, files, titles, bdates;
    } const cases[] = {
        // a long line with the statement at 100, and one straddling the 80th character
        {std::string(100, 'x') + ";file()" + std::string(93, 'y'), 0, 1, 0, 0},
        {std::string(76, 'x') + ";FILE()" + std::string(117, 'y'), 0, 1, 0, 0},
        {";file() ;file() ;file()", 0, 1, 0, 0},
        {";start(Node) text", 1, 0, 0, 0},
        {";Start(never closed", 0, 0, 0, 0},
        {"a ) before ;start(", 0, 0, 0, 0},
        {";start(\n)", 0, 0, 0, 0},  // the ')' must be on the same line
        {";Title() x\r\n;bdate:2020\r\n;BDATE:1\r\nplain", 0, 0, 1, 2},
        {"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TzStatementCounts got = CountText(c.text);
        EXPECT_EQ(got.starts, c.starts) << c.text;
        EXPECT_EQ(got.files, c.files) << c.text;
        EXPECT_EQ(got.titles, c.titles) << c.text;
        EXPECT_EQ(got.bdates, c.bdates) << c.text;
    }
}

TEST(TzLabScan, FilesAreReadInBlocksAndCountersDoNotWrap) {
    const std::string dir = Folder("labscan");
    const std::string big = dir + "/big.htx";
    {
        std::ofstream out(big, std::ios::binary);
        // 70,000 counted lines pass 65,536; a line runs across the read block.
        for (int i = 0; i < 70000; ++i) out << ";file() " << i << "\r\n";
        out << std::string(300000, 'z') << ";title()" << "\r\n;bdate:";  // no final line end
    }
    TzStatementCounts c;
    ASSERT_TRUE(TzCountStatements(big, c));
    EXPECT_EQ(c.files, 70000u);
    EXPECT_EQ(c.titles, 1u);
    EXPECT_EQ(c.bdates, 1u);

    TzStatementCounts untouched;
    untouched.files = 7;
    EXPECT_FALSE(TzCountStatements(dir + "/missing.htx", untouched));
    EXPECT_EQ(untouched.files, 7u);
}

TEST(TzLabScan, PhraseScanGivesFilesAndLinesHoldingThePhrase) {
    const std::string dir = Folder("labphrase");
    const std::string a = dir + "/a.htx", b = dir + "/b.htx", c = dir + "/c.htx";
    std::ofstream(a, std::ios::binary) << "one\r\nthe Green Apple\r\nx\napple green\nGREEN APPLES";
    std::ofstream(b, std::ios::binary) << "nothing here\n";
    std::ofstream(c, std::ios::binary) << "green apple";
    const auto hits = TzScanPhrase({a, b, dir + "/gone.htx", c}, "green APPLE");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].path, a);
    EXPECT_EQ(hits[0].lines, (std::vector<size_t>{2, 5}));
    EXPECT_EQ(hits[1].path, c);
    EXPECT_EQ(hits[1].lines, (std::vector<size_t>{1}));
    EXPECT_TRUE(TzScanPhrase({a}, "").empty());
}
