// The BibTeX writer, read back through the BibTeX reader.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TzBibParser.h"
#include "TzBibRecord.h"
#include "TzBibWriter.h"

namespace {

tzbib::RefTexts Texts(std::initializer_list<std::pair<int, const char*>> fields) {
    tzbib::RefTexts texts;
    for (const auto& [index, value] : fields) texts[size_t(index)] = value;
    return texts;
}

// The texts of every entry of a file, as the import stores them.
std::vector<tzbib::RefTexts> Import(const std::string& bib, const tzbib::ImportOptions& options) {
    const tzbib::Result result = tzbib::Parse(bib);
    for (const tzbib::Problem& problem : result.problems)
        EXPECT_TRUE(problem.stored) << tzbib::FormatProblem(problem) << "\n" << bib;
    std::vector<tzbib::RefTexts> out;
    for (const tzbib::Entry& entry : result.entries) {
        tzbib::RefTexts texts;
        tzbib::FillTexts(entry, options, texts);
        texts[tzbib::kKeywordsText] = tzbib::WithDefaultKeyword(texts[tzbib::kKeywordsText], options);
        out.push_back(texts);
    }
    return out;
}

void ExpectSameTexts(const std::vector<tzbib::RefTexts>& a, const std::vector<tzbib::RefTexts>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t r = 0; r < a.size(); ++r)
        for (int f = 0; f < kRefFieldCount; ++f)
            EXPECT_EQ(a[r][size_t(f)], b[r][size_t(f)]) << "entry " << r << " field " << kRefFieldNames[size_t(f)];
}

TEST(BibWriter, EntryLayout) {
    struct Case {
        const char* name;
        tzbib::RefTexts texts;
        const char* entry;
    };
    const Case cases[] = {
        {"no field at all: a lone comma", Texts({{0, "Article"}, {1, "key"}, {6, "English"}}), "@article{key,}\r\n\r\n"},
        {"english in any case is left out, german is written",
         Texts({{0, "Book"}, {1, "k"}, {6, "english"}, {2, "T"}}), "@book{k,\r\ntitle={T}}\r\n\r\n"},
        {"german", Texts({{0, "Book"}, {1, "k"}, {6, "german"}}), "@book{k,\r\nlanguage={german}}\r\n\r\n"},
        {"authors joined with and, fields in order",
         Texts({{0, "Paper"}, {1, "p"}, {4, "2001"}, {3, "Roe, R.; {Hart; Sons}"}, {30, "http://x"}}),
         "@inproceedings{p,\r\nauthor={Roe, R. and {Hart; Sons}},\r\nyear={2001},\r\nurl={http://x}}\r\n\r\n"},
        {"thesis from the report type", Texts({{0, "TechRpt"}, {1, "t"}, {17, "phdthesis"}}),
         "@phdthesis{t,\r\nreporttype={phdthesis}}\r\n\r\n"},
        {"other report", Texts({{0, "TechRpt"}, {1, "t"}}), "@techreport{t,}\r\n\r\n"},
        {"unpublished and unknown types", Texts({{0, "UnPub"}, {1, "u"}}), "@unpublished{u,}\r\n\r\n"},
        {"an unknown type as stored", Texts({{0, "Patent"}, {1, "u"}}), "@Patent{u,}\r\n\r\n"},
        {"fields kept in the notes come back as fields",
         Texts({{0, "Misc"}, {1, "m"}, {9, "Read it.\r\ndoi = {10.1/x_y}\r\nisbn2 = {1 {2}}"}}),
         "@Misc{m,\r\nnotes={Read it.},\r\ndoi={10.1/x\\_y},\r\nisbn2={1 {2}}}\r\n\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(tzbib::FormatEntry(c.texts, {}), c.entry) << c.name;

    const tzbib::RefTexts full = Texts({{0, "Article"}, {1, "k"}, {8, "A"}, {9, "N"}});
    EXPECT_EQ(tzbib::FormatEntry(full, {false, false}), "@article{k,}\r\n\r\n");
}

TEST(BibWriter, EscapesWhatTheReaderWouldTakeApart) {
    struct Case {
        const char* stored;
        const char* written;
    };
    const Case cases[] = {
        {"A & B 50% #1 a_b", "A \\& B 50\\% \\#1 a\\_b"},
        {"math $x_1 & y$ stays", "math $x_1 & y$ stays"},
        {"costs $5", "costs \\$5"},
        {"{DNA} \\TeX{} \\emph{x}", "{DNA} \\TeX{} \\emph{x}"},
        {"open { only", "open \\textbraceleft{} only"},
        {"} closed {a}", "\\textbraceright{} closed {a}"},
        {"\xC3\x9c" "ber", "\xC3\x9c" "ber"},
        {"line\r\n@misc{x, y}", "line\r\n{@}misc{x, y}"},
        {"a\n \t@b and c@d", "a\n \t{@}b and c@d"},
        {"\\{Meta\\}", "\\{Meta\\}"},
        {"line one\\\\& two", "line one\\\\\\& two"},
        {"\\{ lone", "\\textbackslash{}\\textbraceleft{} lone"},
    };
    for (const Case& c : cases) EXPECT_EQ(tzbib::EscapeValue(c.stored), c.written) << c.stored;
}

TEST(BibWriter, HostileValuesReadBackUnchanged) {
    const char* values[] = {"A & B 50% #1 a_b", "open { only", "} x { y } {", "\\{ lone", "math $x_1$ and $y",
                            "quote \" and @misc{x, at", "line\r\nbreak", "tail \\",
                            "one\r\n@misc{x, y={z}}\r\ntwo", "  @article(b,", "\\{Meta\\}", "line one\\\\& two",
                            "\\smash{\xC3\x89}thique"};
    tzbib::ImportOptions keep;
    keep.normalize = false;
    keep.removeCRLF = false;
    keep.addDKWIfNone = false;
    for (const char* value : values) {
        const tzbib::RefTexts texts = Texts({{0, "UnPub"}, {1, "k"}, {15, value}});
        const std::string bib = tzbib::FormatEntry(texts, {});
        const std::vector<tzbib::RefTexts> back = Import(bib, keep);
        ASSERT_EQ(back.size(), 1u) << bib;
        EXPECT_EQ(back[0][15], value) << bib;
        EXPECT_EQ(tzbib::FormatEntry(back[0], {}), bib) << value;
    }
}

// A key that would end or break "@type{key," is written with those
// characters replaced, and whole in a key field, which the reader takes.
TEST(BibWriter, KeysThatBreakTheEntryGoIntoAKeyField) {
    EXPECT_EQ(tzbib::CitationKey("Smith:1999a"), "Smith:1999a");
    EXPECT_EQ(tzbib::CitationKey("a b,c{d}=\"e\"#%\t"), "a_b_c_d___e____");
    EXPECT_EQ(tzbib::FormatEntry(Texts({{0, "Article"}, {1, "a b"}}), {}), "@article{a_b,\r\nkey={a b}}\r\n\r\n");
    tzbib::ImportOptions keep;
    keep.addDKWIfNone = false;
    for (const char* key : {"a b", "x,y", "{k}", "a}b", "q\"r", "p=q", "plain"}) {
        const std::string bib = tzbib::FormatEntry(Texts({{0, "UnPub"}, {1, key}, {2, "T"}}), {});
        const std::vector<tzbib::RefTexts> back = Import(bib, keep);
        ASSERT_EQ(back.size(), 1u) << bib;
        EXPECT_EQ(back[0][tzbib::kKeyText], key) << bib;
    }
}

TEST(BibWriter, HardFileRoundTrip) {
    std::ifstream in(std::string(TZ_REFIO_DATA) + "/hard.bib", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bytes.empty());
    tzbib::ImportOptions plain;
    tzbib::ImportOptions markUp;
    markUp.removeMarkUp = true;
    markUp.convertAnd = false;
    for (const tzbib::ImportOptions& options : {plain, markUp}) {
        const tzbib::Result parsed = tzbib::Parse(bytes);
        std::vector<tzbib::RefTexts> first;
        std::string bib = "% heading\r\n\r\n";
        for (const tzbib::Entry& entry : parsed.entries) {
            tzbib::RefTexts texts;
            tzbib::FillTexts(entry, options, texts);
            texts[tzbib::kKeywordsText] = tzbib::WithDefaultKeyword(texts[tzbib::kKeywordsText], options);
            if (texts[tzbib::kTypeText].empty()) continue;
            first.push_back(texts);
            bib += tzbib::FormatEntry(texts, {});
        }
        ASSERT_GT(first.size(), 10u);
        ExpectSameTexts(Import(bib, options), first);
    }
}

}  // namespace
