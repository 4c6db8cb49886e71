// The reference-file generator: the same bytes for the same count and seed,
// a file the record core opens with every reference readable, and other
// bytes for another seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace
