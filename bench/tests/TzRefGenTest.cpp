// The reference-file generator: the same bytes for the same count and seed,
// a file the record core opens with every reference readable, and other
// bytes for another seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TzBibParser.h"
#include "TzBibRecord.h"
#include "TzRefCore.h"
#include "TzRefGen.h"
#include "TzRefTable.h"
#include "TzTestFolder.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TzRefGen, SameSeedSameBytesAndEveryReferenceReads) {
    const fs::path dir = TzTestFolder("tzrefgen");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path a = dir / "a.Ref", b = dir / "b.Ref", c = dir / "c.Ref";
    ASSERT_TRUE(TzRefGenerate({.records = 300, .seed = 7}, a.string()));
    ASSERT_TRUE(TzRefGenerate({.records = 300, .seed = 7}, b.string()));
    ASSERT_TRUE(TzRefGenerate({.records = 300, .seed = 8}, c.string()));
    EXPECT_EQ(ReadBytes(a), ReadBytes(b));
    EXPECT_NE(ReadBytes(a), ReadBytes(c));
    EXPECT_EQ(fs::file_size(a), 24u + 300u * 1024u);

    tzref::CTzRefFile file;
    ASSERT_TRUE(file.Open(a.string(), 1024, [](uint32_t) { return static_cast<const char*>(nullptr); }, false));
    EXPECT_EQ(file.Header().count, 300u);
    EXPECT_EQ(file.Extra().firstRefNo, 101);
    tzref::RecordBuffer buffer{};
    RefRecord ref;
    int titlesWithWord = 0, deleted = 0;
    for (uint32_t i = 0; i < 300; ++i) {
        ASSERT_EQ(file.ReadRecord(i, buffer), 1024);
        tzref::DecodeRef(buffer, ref);
        ASSERT_EQ(ref.refNo, int(101 + i));
        EXPECT_FALSE(ref.texts[2].empty());
        EXPECT_FALSE(ref.texts[3].empty());
        EXPECT_EQ(ref.texts[4].size(), 4u);
        // The table's row straight from the record's bytes is the row of
        // the decoded reference.
        tzref::TableRow fromBytes, fromRef;
        tzref::MakeTableRow(buffer.data(), 1024, int(101 + i), fromBytes);
        tzref::MakeTableRow(ref, int(101 + i), fromRef);
        ASSERT_EQ(fromBytes.texts, fromRef.texts) << i;
        ASSERT_EQ(fromBytes.image, fromRef.image);
        ASSERT_EQ(fromBytes.stateImage, fromRef.stateImage);
        titlesWithWord += ref.texts[2].find(kTzRefGenTitleWord) != std::string::npos;
        deleted += ref.deleted;
    }
    EXPECT_GT(titlesWithWord, 0);
    EXPECT_EQ(deleted, 3);  // 194, 291, 388
    file.Close();
    fs::remove_all(dir);
}

// The BibTeX file: the same bytes for the same seed, every entry read by the
// import's reader without a report, at the rates the generator promises,
// and each one fits a record of 4,000 bytes.
TEST(TzRefGen, BibEntriesAtTheirRates) {
    const fs::path dir = TzTestFolder("tzrefgenbib");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path a = dir / "a.bib", b = dir / "b.bib";
    ASSERT_TRUE(TzRefGenerateBib({.entries = 1000, .seed = 3}, a.string()));
    ASSERT_TRUE(TzRefGenerateBib({.entries = 1000, .seed = 3}, b.string()));
    const std::string bytes = ReadBytes(a);
    EXPECT_EQ(bytes, ReadBytes(b));
    const tzbib::Result result = tzbib::Parse(bytes);
    EXPECT_TRUE(result.problems.empty());
    ASSERT_EQ(result.entries.size(), 1000u);
    int macros = 0, accents = 0, crossrefs = 0, abstracts = 0;
    for (const tzbib::Entry& entry : result.entries) {
        tzbib::RefTexts texts;
        tzbib::FillTexts(entry, {}, texts);
        EXPECT_TRUE(tzbib::FitsRecord(texts, 4000)) << entry.key;
        const std::string* journal = entry.Find("journal");
        macros += journal && !journal->empty();
        accents += std::any_of(texts[3].begin(), texts[3].end(), [](char c) { return (unsigned char)c >= 0x80; });
        if (entry.Find("crossref")) {
            ++crossrefs;
            EXPECT_FALSE(texts[16].empty()) << entry.key;  // the parent's title as booktitle
        }
        abstracts += entry.Find("abstract") != nullptr;
    }
    // One in four, five, ten and four of 980 entries, give or take.
    EXPECT_NEAR(macros, 245, 60);
    EXPECT_NEAR(accents, 196, 60);
    EXPECT_NEAR(crossrefs, 98, 40);
    EXPECT_NEAR(abstracts, 245, 60);
    fs::remove_all(dir);
}

}  // namespace
