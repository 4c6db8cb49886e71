// The BibTeX reader and the mapping of entries to reference texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TzBibParser.h"
#include "TzBibRecord.h"

namespace {

// "type|key|name=value|name=value..." for each entry, to compare at a glance.
std::string Describe(const tzbib::Result& result) {
    std::string out;
    for (const tzbib::Entry& entry : result.entries) {
        out += entry.type + "|" + entry.key;
        for (const tzbib::Field& field : entry.fields) out += "|" + field.name + "=" + field.value;
        out += "\n";
    }
    return out;
}

std::string Problems(const tzbib::Result& result) {
    std::string out;
    for (const tzbib::Problem& problem : result.problems)
        out += tzbib::FormatProblem(problem) + (problem.stored ? " (stored)" : "") + "\n";
    return out;
}

TEST(BibParser, ReadsEntriesAsWritten) {
    struct Case {
        const char* name;
        const char* bib;
        const char* entries;
    };
    const Case cases[] = {
        {"braces and parentheses", "@article{a, title={T}}\n@book(b, year=1999)", "article|a|title=T\nbook|b|year=1999\n"},
        {"blanks and every line break", "@ Article \r\n { a ,\r title\n=\r\n\"T\" ,\n}", "Article|a|title=T\n"},
        {"nested braces, quotes inside", "@misc{a, title={A {B {C}} \"q\"}}", "misc|a|title=A {B {C}} \"q\"\n"},
        {"braces and commas in quotes", "@misc{a, title=\"x, {y \" z}\"}", "misc|a|title=x, {y \" z}\n"},
        {"macros, months and #", "@string{ pub = \"Ace\" }\n@STRING(ed={Ed. })\n@misc{a, publisher = ed # Pub # { Ltd}, month=jan}",
         "misc|a|publisher=Ed. Ace Ltd|month=January\n"},
        {"bare last value", "@misc{a, year = 1999}", "misc|a|year=1999\n"},
        {"blank before a comma", "@misc{a, title = {T} , year = {1999}}", "misc|a|title=T|year=1999\n"},
        {"name right behind a comma", "@misc{a, title = {T} ,year = {1999},month = jan,year2=2}",
         "misc|a|title=T|year=1999|month=January|year2=2\n"},
        {"a comma missing between fields", "@misc{a, title = {T}\n year = 1999 month = feb}",
         "misc|a|title=T|year=1999|month=February\n"},
        {"preamble, text and a stray at sign skipped", "Mail me @ home.\n@preamble{\"\\newcommand{x}\"}\n@misc{a, title={T}}",
         "misc|a|title=T\n"},
        {"a comment with a comma is kept", "@comment{Read later, maybe}\n@comment{nothing here}", "comment|Read later\n"},
        {"an entry without fields", "@misc{lonely}", "misc|lonely\n"},
        {"an at sign inside a value", "@misc{a, email={x@y.org}}", "misc|a|email=x@y.org\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tzbib::Result result = tzbib::Parse(c.bib);
        EXPECT_EQ(Describe(result), c.entries);
        EXPECT_EQ(Problems(result), "");
    }
}

TEST(BibParser, DecodesLatexAccentsAndEscapes) {
    struct Case {
        const char* latex;
        const char* utf8;
    };
    const Case cases[] = {
        {"M{\\\"u}ller", "M\xC3\xBCller"},        {"\\'ecole", "\xC3\xA9" "cole"},
        {"{\\'E}cole", "\xC3\x89" "cole"},        {"Fran\\c{c}ois", "Fran\xC3\xA7ois"},
        {"Fran{\\c c}ois", "Fran\xC3\xA7ois"},     {"Stra\\ss e", "Stra\xC3\x9F" "e"},
        {"{\\ss}", "\xC3\x9F"},                    {"A \\& B, 5\\%", "A & B, 5%"},
        {"\\'{\\i}", "\xC3\xAD"},                  {"\\v{S}koda", "\xC5\xA0koda"},
        {"Erd{\\H o}s", "Erd\xC5\x91s"},           {"\\\"{\\i}", "\xC3\xAF"},
        {"\\'x", "x\xCC\x81"},                     // no composed form: the combining mark
        {"{DNA} and \\emph{this}", "{DNA} and \\emph{this}"},
        {"\\LaTeX{} \\url{x}", "\\LaTeX{} \\url{x}"},
        {"trailing \\", "trailing \\"},
        // Escaped braces and a line break stay as written; an accent in the
        // argument of a command keeps its group.
        {"\\{Meta\\}", "\\{Meta\\}"},
        {"a{\\\\}b{\\}}", "a{\\\\}b{\\}}"},
        {"line one\\\\& two", "line one\\\\& two"},
        {"\\smash{\\'E}thique", "\\smash{\xC3\x89}thique"},
        {"\\ss{\\'e}", "\xC3\x9F\xC3\xA9"},
        {"line\r\n{@}misc{x", "line\r\n@misc{x"},
        {"\\textbackslash{}\\textbraceleft{} lone", "\\{ lone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latex);
        EXPECT_EQ(tzbib::DecodeLatex(c.latex), c.utf8);
    }
}

TEST(BibParser, ReadsLatin1AndDropsTheMark) {
    EXPECT_EQ(tzbib::ToUtf8("\xEF\xBB\xBF" "M\xC3\xBC"), "M\xC3\xBC");
    EXPECT_EQ(tzbib::ToUtf8("M\xFCller \xE9"), "M\xC3\xBCller \xC3\xA9");
    const tzbib::Result result = tzbib::Parse("@misc{a, author={J\xFCrgen}}");
    EXPECT_EQ(Describe(result), "misc|a|author=J\xC3\xBCrgen\n");
}

// Broken entries are reported with line and key and never read in part; the
// entries around them are.
TEST(BibParser, ReportsBrokenEntriesWhole) {
    struct Case {
        const char* name;
        const char* bib;
        const char* entries;
        const char* problems;
    };
    const Case cases[] = {
        {"unbalanced braces skip to the next entry", "@misc{a, title={T\n\n@misc{b, year=1}",
         "misc|b|year=1\n", "line 1, a: unbalanced braces\n"},
        {"unbalanced at the end of the file", "@misc{a, year=1}\n@misc{b, title={T", "misc|a|year=1\n",
         "line 2, b: unbalanced braces\n"},
        {"a stray closing brace in quotes", "@misc{a, title=\"T}\"}\n@misc{b}", "misc|b\n",
         "line 1, a: unbalanced braces\n"},
        {"no comma after the key", "@misc{a title={T}}\n@misc{b}", "misc|b\n",
         "line 1, a: no comma after the citation key\n"},
        {"no equals sign", "@misc{a, title {T}}\n@misc{b}", "misc|b\n", "line 1, a: no = after field title\n"},
        {"no value", "@misc{a, title=}\n@misc{b}", "misc|b\n", "line 1, a: no value for field title\n"},
        {"duplicate key", "@misc{a, year=1}\n\n@misc{A, year=2}", "misc|a|year=1\nmisc|A|year=2\n",
         "line 3, A: duplicate key; the earlier one at line 1 (stored)\n"},
        {"a field given twice", "@misc{a, year=1,\n Year=2}", "misc|a|year=2\n",
         "line 2, a: field Year given twice; the later value kept (stored)\n"},
        {"unknown crossref parent", "@misc{a, crossref={zz}}", "misc|a|crossref=zz\n",
         "line 1, a: crossref parent zz not found (stored)\n"},
        {"a broken macro", "@string{x = }\n@misc{b}", "misc|b\n", "line 1: no value for field x\n"},
        {"an undefined macro stays as its name", "@misc{a,\n  publisher = OUP # { Press}, year = 1999, month=jan}",
         "misc|a|publisher=OUP Press|year=1999|month=January\n",
         "line 2, a: undefined macro OUP in field publisher; stored as its name (stored)\n"},
        {"not for an entry that is not read", "@misc{a, publisher = OUP, title={T}\n@misc{b}", "misc|b\n",
         "line 1, a: unexpected @ after field title\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tzbib::Result result = tzbib::Parse(c.bib);
        EXPECT_EQ(Describe(result), c.entries);
        EXPECT_EQ(Problems(result), c.problems);
    }
}

TEST(BibParser, FillsFieldsFromTheCrossrefParent) {
    const tzbib::Result result = tzbib::Parse(
        "@inproceedings{c, title={Child}, crossref={P}, year=2001}\n"
        "@proceedings{p, title={Proc}, year=1999, publisher={Pub}}");
    EXPECT_EQ(Describe(result),
              "inproceedings|c|title=Child|crossref=P|year=2001|booktitle=Proc|publisher=Pub\n"
              "proceedings|p|title=Proc|year=1999|publisher=Pub\n");
    EXPECT_EQ(Problems(result), "");
}

TEST(BibParser, KeepsToItsLimits) {
    tzbib::Limits limits;
    limits.fileBytes = 200;
    limits.entryBytes = 60;
    limits.braceDepth = 3;
    limits.macroCount = 1;
    limits.valueBytes = 12;
    const tzbib::Result result = tzbib::Parse(
        "@misc{a, t={0123456789}, u={0123456789}, v={0123456789}, w={0}}\n"
        "@misc{b, title={{{{deep}}}}}\n"
        "@string{m1={abcdef}}@string{m2={x}}\n"
        "@misc{c, title=m1 # m1 # m1}\n"
        "@misc{d, title={{ok}}}\n",
        limits);
    EXPECT_EQ(Describe(result), "misc|d|title={ok}\n");
    EXPECT_EQ(Problems(result),
              "line 1, a: entry larger than 60 bytes\n"
              "line 2, b: braces nested deeper than 3\n"
              "line 3, m2: more than 1 macros\n"
              "line 4, c: value of title longer than 12 bytes\n");
    EXPECT_TRUE(tzbib::Parse(std::string(201, ' '), limits).fileTooLarge);
    EXPECT_FALSE(tzbib::Parse("no entries here @ all").anyEntry);
}

tzbib::RefTexts Texts(const char* bib, const tzbib::ImportOptions& options = {}) {
    const tzbib::Result result = tzbib::Parse(bib);
    tzbib::RefTexts texts;
    if (!result.entries.empty()) tzbib::FillTexts(result.entries.front(), options, texts);
    return texts;
}

TEST(BibRecord, MapsTypesAndFields) {
    struct Case {
        const char* bib;
        int field;  // index into the texts
        const char* text;
    };
    const Case cases[] = {
        {"@ARTICLE{a}", tzbib::kTypeText, "Article"},
        {"@inbook{a}", tzbib::kTypeText, "Book"},
        {"@conference{a}", tzbib::kTypeText, "Paper"},
        {"@techreport{a}", tzbib::kTypeText, "TechRpt"},
        {"@misc{a}", tzbib::kTypeText, "UnPub"},
        {"@Weird{a}", tzbib::kTypeText, "Weird"},
        {"@PhdThesis{a}", tzbib::kTypeText, "TechRpt"},
        {"@PhdThesis{a}", tzbib::kReportTypeText, "PhdThesis"},
        {"@Comment{Note to self, rest}", tzbib::kTitleText, "Note to self"},
        {"@Comment{Note to self, rest}", tzbib::kTypeText, "Comment"},
        {"@misc{a, howpublished={Web}}", 13, "Web"},
        {"@misc{a, ISBN={123}}", 21, "123"},
        {"@misc{a, annote={x}}", tzbib::kNotesText, "x"},
        {"@misc{a, key={K}}", tzbib::kKeyText, "K"},
        {"@misc{a, journaltitle={J}}", tzbib::kJournalText, "J"},
        {"@misc{a, journaltitle={J}, journal={Own}}", tzbib::kJournalText, "Own"},
        {"@misc{a, journaltitle={J}, journal={Own}}", tzbib::kNotesText, "journaltitle = {J}"},
        {"@misc{a, journaltitle={J}, journal={J}}", tzbib::kNotesText, ""},
        // A date is kept whole beside the year it gives.
        {"@misc{a, date={2004-05-12}}", tzbib::kYearText, "2004"},
        {"@misc{a, date={2004-05-12}}", tzbib::kNotesText, "date = {2004-05-12}"},
        {"@misc{a, date={1984/1986}}", tzbib::kNotesText, "date = {1984/1986}"},
        {"@misc{a, date={2004}}", tzbib::kNotesText, ""},
        {"@misc{a, year=1999, date={2004}}", tzbib::kYearText, "1999"},
        {"@misc{a, year=1999, date={2004}}", tzbib::kNotesText, "date = {2004}"},
        // A thesis keeps its kind in the report type, its type beside it.
        {"@phdthesis{a, type={Habil.}}", tzbib::kReportTypeText, "phdthesis"},
        {"@phdthesis{a, type={Habil.}}", tzbib::kNotesText, "type = {Habil.}"},
        {"@phdthesis{a, reporttype={PHDthesis}}", tzbib::kNotesText, ""},
        {"@techreport{a, type={Habil.}}", tzbib::kReportTypeText, "Habil."},
        {"@misc{a, note={n}, doi={10.1/x}, eprint={e}}", tzbib::kNotesText, "n\r\ndoi = {10.1/x}\r\neprint = {e}"},
        {"@misc{a, title={A\n\tlong   {Title} }}", tzbib::kTitleText, "A long {Title}"},
        {"@misc{a, keywords={a, b,c}}", tzbib::kKeywordsText, "a; b;c"},
        {"@misc{a, abstract={one\r\ntwo}}", tzbib::kAbstractText, "one two"},
        {"@misc{a, author={Smith, J. and Doe, K. AND Roe}}", tzbib::kAuthorText, "Smith, J.; Doe, K.; Roe"},
        {"@misc{a, author={Lee, A. andrews}}", tzbib::kAuthorText, "Lee, A. andrews"},
        {"@misc{a, author={{Hart and Sons} and Poe}}", tzbib::kAuthorText, "{Hart and Sons}; Poe"},
        {"@misc{a, editor={A and\n B}}", tzbib::kEditorText, "A; B"},
        {"@misc{a, notes={x\r\n  y\t z}}", tzbib::kNotesText, "x\r\n y z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bib);
        EXPECT_EQ(Texts(c.bib)[size_t(c.field)], c.text);
    }
}

// Each change the mapping makes for good is told.
TEST(BibRecord, TellsWhatTheMappingChanges) {
    struct Case {
        const char* bib;
        std::vector<std::string> changes;
    };
    const Case cases[] = {
        {"@incollection{a, title={T}}", {"type incollection stored as Paper"}},
        {"@report{a}", {"type report stored as TechRpt"}},
        {"@InProceedings{a}", {}},
        {"@phdthesis{a, type={Habil.}, date={1984/1986}, journaltitle={J}}", {}},
        {"@misc{a}", {"type misc stored as UnPub"}},
        {"@unpublished{a, key={K}}", {"key field K replaced the citation key a"}},
        {"@unpublished{a, key={a}}", {}},
        {"@unpublished{a, note={n}, annote={m}, isbn={1}, number={1}}", {"field note replaced by annote"}},
        {"@unpublished{a, keywords={x, y}, crossref={p}, refersto={q}}",
         {"commas in the keywords became semicolons", "field crossref replaced by refersto"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bib);
        const tzbib::Result result = tzbib::Parse(c.bib);
        ASSERT_EQ(result.entries.size(), 1u);
        tzbib::RefTexts texts;
        std::vector<std::string> changes;
        tzbib::FillTexts(result.entries[0], {}, texts, &changes);
        EXPECT_EQ(changes, c.changes);
    }
}

TEST(BibRecord, OptionsSwitchTheCleaning) {
    tzbib::ImportOptions off;
    off.normalize = off.convertComma = off.convertAnd = off.removeCRLF = false;
    EXPECT_EQ(Texts("@misc{a, keywords={a, b}}", off)[tzbib::kKeywordsText], "a, b");
    EXPECT_EQ(Texts("@misc{a, author={A and B}}", off)[tzbib::kAuthorText], "A and B");
    EXPECT_EQ(Texts("@misc{a, abstract={ x\n y }}", off)[tzbib::kAbstractText], " x\n y ");
    EXPECT_EQ(Texts("@misc{a, pages={ 1 -  2 }}", off)[18], " 1 -  2 ");
    tzbib::ImportOptions markUp = off;
    markUp.removeMarkUp = true;
    EXPECT_EQ(Texts("@misc{a, pages={ {1} -  2 }}", markUp)[18], "1 - 2");
}

TEST(BibRecord, AddsTheDefaultKeyword) {
    tzbib::ImportOptions options;
    EXPECT_EQ(tzbib::WithDefaultKeyword("", options), "Need to review");
    EXPECT_EQ(tzbib::WithDefaultKeyword("a; b", options), "a; b");
    options.addDKWToAll = true;
    EXPECT_EQ(tzbib::WithDefaultKeyword("a; b", options), "a; b; Need to review");
    EXPECT_EQ(tzbib::WithDefaultKeyword("a;", options), "a; Need to review");
    options.addDKWToAll = options.addDKWIfNone = false;
    EXPECT_EQ(tzbib::WithDefaultKeyword("", options), "");
}

TEST(BibRecord, ChecksTheSizeAsTheRecordStoresIt) {
    tzbib::RefTexts texts;
    EXPECT_EQ(tzbib::EncodedSize(texts), 62u);
    texts[2] = "a<>b";
    EXPECT_EQ(tzbib::EncodedSize(texts), 67u);
    EXPECT_TRUE(tzbib::FitsRecord(texts, 80));
    EXPECT_FALSE(tzbib::FitsRecord(texts, 79));
    texts[9] = std::string(7500, 'x');
    EXPECT_FALSE(tzbib::FitsRecord(texts, 100000));
}

// Fields kept in the notes go, the last first, until the reference fits;
// texts that do not fit without them stay as they are.
TEST(BibRecord, FitsByDroppingKeptFields) {
    tzbib::RefTexts texts;
    texts[tzbib::kTitleText] = "T";
    const std::string doi = "doi = {" + std::string(100, 'd') + "}";
    const std::string eprint = "eprint = {" + std::string(100, 'e') + "}";
    texts[tzbib::kNotesText] = "Own notes.\r\n" + doi + "\r\n" + eprint;
    std::vector<std::string> dropped;
    tzbib::RefTexts trial = texts;
    const size_t without = tzbib::EncodedSize(texts) + 13 - eprint.size() - 2;
    ASSERT_TRUE(tzbib::FitByDroppingKept(trial, without, dropped));
    EXPECT_EQ(dropped, std::vector<std::string>{"eprint"});
    EXPECT_EQ(trial[tzbib::kNotesText], "Own notes.\r\n" + doi);
    trial = texts;
    ASSERT_TRUE(tzbib::FitByDroppingKept(trial, without - 1, dropped));
    EXPECT_EQ(dropped, (std::vector<std::string>{"doi", "eprint"}));
    EXPECT_EQ(trial[tzbib::kNotesText], "Own notes.");
    trial = texts;
    EXPECT_FALSE(tzbib::FitByDroppingKept(trial, 70, dropped));
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(trial, texts);
}

}  // namespace
