// The record-file reader and writer.
#include <gtest/gtest.h>

#include "TzCsv.h"

using namespace tz::dbio;

namespace {

std::vector<CsvRow> ReadAll(std::string_view text, const CsvLimits& limits = kCsvLimits) {
    CsvReader reader(text, limits);
    std::vector<CsvRow> rows;
    for (CsvRow row; reader.Next(row);) rows.push_back(row);
    return rows;
}

}  // namespace

TEST(DbioCsv, QuotesCommasAndLineBreaksInsideFields) {
    const auto rows = ReadAll("a,b,c\r\n\"x, y\",\"say \"\"hi\"\"\",\"two\r\nlines\"\r\n,,\nlast,\"\",z");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"x, y", "say \"hi\"", "two\r\nlines"}));
    EXPECT_EQ(rows[1].line, 2);
    EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(rows[2].line, 4);  // the quoted line break counted
    EXPECT_EQ(rows[3].fields, (std::vector<std::string>{"last", "", "z"}));
    for (const auto& r : rows) EXPECT_EQ(r.refused, "");
}

TEST(DbioCsv, BadRowsAreRefusedWithTheirLineAndTheReaderGoesOn) {
    const CsvLimits small{1000, 100, 3, 8};
    const struct {
        const char* row;
        const char* why;
    } cases[] = {
        {"ab\"c,d", "a quote inside an unquoted field"},
        {"\"ab\"c,d", "text after a closing quote"},
        {"a,b,c,d", "more than 3 fields"},
        {"123456789,a", "a field longer than 8 bytes"},
        {"\"123456789\r\n0\",a", "a field longer than 8 bytes"},
    };
    for (const auto& c : cases) {
        const auto rows = ReadAll(std::string("h\r\n") + c.row + "\r\nok,1\r\n", small);
        ASSERT_EQ(rows.size(), 3u) << c.row;
        EXPECT_EQ(rows[1].refused, c.why) << c.row;
        EXPECT_EQ(rows[1].line, 2) << c.row;
        EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"ok", "1"})) << c.row;
    }
    // The last row of a file without a line end keeps to the limits too.
    EXPECT_EQ(ReadAll("a,b,c,d", small).at(0).refused, "more than 3 fields");
    const auto open = ReadAll("h\r\n\"never closed,\r\n");
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[1].refused, "an unclosed quote");

    const std::string longText(2000, 'x');
    CsvReader big(longText, small);
    EXPECT_EQ(big.FileRefused(), "longer than 1000 bytes");
    CsvRow row;
    EXPECT_FALSE(big.Next(row));
}

TEST(DbioCsv, WrittenRowsReadBackAndTextBecomesUtf8) {
    const std::vector<std::string> fields = {"plain", "a,b", "q\"q", " pad", "", "line\r\nbreak"};
    const std::string line = CsvLine(fields);
    EXPECT_EQ(line, "plain,\"a,b\",\"q\"\"q\",\" pad\",,\"line\r\nbreak\"\r\n");
    const auto rows = ReadAll(line);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].fields, fields);

    EXPECT_EQ(ToUtf8("caf\xE9"), "caf\xC3\xA9");          // Latin-1
    EXPECT_EQ(ToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");      // UTF-8 already
    EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));                 // a surrogate
    EXPECT_FALSE(IsUtf8("\xC3"));                         // cut short
    EXPECT_EQ(RecordFields("0<> a <><>x"), (std::vector<std::string>{"0", " a ", ""}));
}
