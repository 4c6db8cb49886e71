// The sample knowledge base's reference file "RefFile.flr" and its keyword
// tree "RefFile.flk": a dozen gardening books and articles. This test makes
// both with the reference core (records encoded into a new file, the tree
// filled from the keyword index) and compares the bytes with the committed
// files, so they never drift from the code that reads them. With
// TZ_WRITE_SAMPLE_REFS=1 in the environment it writes them into samples/KB1/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TzKWTreeFile.h"
#include "TzRefCore.h"
#include "TzRefIndexes.h"
#include "TzTestFolder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSample = fs::path(TZ_SOURCE_DIR) / "samples" / "KB1";
constexpr uint32_t kSampleRecordLength = 1024;

struct SampleRef {
    const char* type;
    const char* key;
    const char* title;
    const char* author;
    const char* year;
    const char* keywords;
    const char* publisher;  // books
    const char* journal;    // articles
    const char* abstract;
};

// Reference numbers 101 to 112 in this order. Two of them are left for the
// analysis commands to find: 111 has a key with a two-digit year and no
// keywords, 112 has neither key nor year.
const SampleRef kRefs[] = {
    {"Book", "Hart:1998a", "The Living Soil", "Hart, Mary", "1998", "soil;compost", "Greenleaf Press", "",
     "How soil life feeds plants, and how to feed it."},
    {"Book", "Hart:2004a", "Compost for Every Garden", "Hart, Mary", "2004", "compost;soil", "Greenleaf Press", "",
     "Heaps, bins and leaf mould for small and large gardens."},
    {"Article", "Okafor:2010a", "Mulch and Moisture", "Okafor, Chidi", "2010", "mulch;water", "",
     "Garden Science Quarterly", "Three mulches compared over two dry summers."},
    {"Book", "Lind:1987a", "Pruning Apple Trees", "Lind, Erik", "1987", "orchard;pruning", "Northfield Books", "", ""},
    {"Article", "Bauer:2015a", "Bees in the Orchard", "Bauer, Anna; Lind, Erik", "2015", "orchard;pollination", "",
     "Orchard Notes", "Which bees visit apple and pear blossom, and when."},
    {"Book", "Reyes:2001a", "Raised Beds Step by Step", "Reyes, Ana", "2001", "beds;vegetables", "Northfield Books",
     "", ""},
    {"Article", "Chen:2019a", "Cover Crops for Small Plots", "Chen, Wei", "2019", "soil;cover crops", "",
     "Garden Science Quarterly", "Clover, rye and phacelia sown after the harvest."},
    {"Book", "Moreau:1995a", "The Herb Garden", "Moreau, Claire", "1995", "herbs", "Greenleaf Press", "", ""},
    {"Article", "Patel:2008a", "Watering Wisely", "Patel, Ravi", "2008", "water", "", "Garden Science Quarterly", ""},
    {"Book", "Hart:2012a", "Worms at Work", "Hart, Mary", "2012", "compost;worms", "Greenleaf Press", "", ""},
    {"Article", "Novak:21a", "Frost and Fruit Trees", "Novak, Jan", "2021", "", "", "Orchard Notes", ""},
    {"Book", "", "Seeds to Save", "Ortiz, Lucia", "", "seeds;vegetables", "Northfield Books", "", ""},
};

// The keyword tree: topics with the keywords below them.
const char* const kTree[] = {"Herbs",         "Orchard",         "Orchard\\Pollination", "Orchard\\Pruning",
                             "Soil",          "Soil\\Compost",   "Soil\\Cover crops",    "Soil\\Mulch",
                             "Soil\\Worms",   "Vegetables",      "Vegetables\\Beds",     "Vegetables\\Seeds",
                             "Water"};

RefRecord MakeRecord(const SampleRef& s, int32_t refNo) {
    RefRecord ref;
    tzref::InitNewRecord(ref, refNo);
    ref.texts[0] = s.type;
    ref.texts[1] = s.key;
    ref.texts[2] = s.title;
    ref.texts[3] = s.author;
    ref.texts[4] = s.year;
    ref.texts[7] = s.keywords;
    ref.texts[8] = s.abstract;
    ref.texts[13] = s.publisher;
    ref.texts[15] = s.journal;
    return ref;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteMode() {
    const char* value = std::getenv("TZ_WRITE_SAMPLE_REFS");
    return value && std::string(value) == "1";
}

// Writes the sample's two files into folder.
void MakeSample(const fs::path& folder) {
    const fs::path refFile = folder / "RefFile.flr";
    std::ofstream(refFile, std::ios::binary);
    tzref::RecordBuffer buffer{};
    tzref::CTzRefFile file;
    auto blank = [&](uint32_t index) {
        RefRecord ref;
        tzref::InitNewRecord(ref, tzref::kFirstRefNo + int32_t(index));
        tzref::EncodeRef(ref, kSampleRecordLength, buffer);
        return static_cast<const char*>(buffer.data());
    };
    ASSERT_TRUE(file.Open(refFile.string(), kSampleRecordLength, blank));
    TzRefIndexes indexes;
    indexes.Start(int(std::size(kRefs)));
    for (size_t i = 0; i < std::size(kRefs); ++i) {
        const int32_t refNo = tzref::kFirstRefNo + int32_t(i);
        const RefRecord ref = MakeRecord(kRefs[i], refNo);
        ASSERT_TRUE(tzref::EncodeRef(ref, kSampleRecordLength, buffer));
        uint32_t index = uint32_t(i);
        if (i == 0)
            ASSERT_TRUE(file.WriteRecord(0, buffer.data()));
        else
            ASSERT_TRUE(file.AppendRecord(buffer.data(), index));
        indexes.Add(ref, uint32_t(refNo), 0);
    }
    indexes.Finish();
    file.Close();

    CTzRList tree(kListKeywordTree);
    for (const char* name : kTree) tree.AddName(name, 0);
    RemoveAllTreeRefs(tree);
    AutoPopulateTree(tree, *indexes.Keywords());
    CTzKWTreeFile treeFile;
    ASSERT_TRUE(treeFile.Open((folder / "RefFile.flk").string()));
    ASSERT_TRUE(treeFile.SaveTree(tree));
}

TEST(SampleRefFile, CommittedFilesMatchTheSampleReferences) {
    const fs::path folder = TzTestFolder("tzrefsample");
    fs::remove_all(folder);
    fs::create_directories(folder);
    MakeSample(folder);
    for (const char* name : {"RefFile.flr", "RefFile.flk"}) {
        const std::string made = ReadBytes(folder / name);
        ASSERT_FALSE(made.empty()) << name;
        if (WriteMode()) {
            std::ofstream(kSample / name, std::ios::binary) << made;
            continue;
        }
        EXPECT_EQ(made, ReadBytes(kSample / name))
            << name << " is out of date: run this test with TZ_WRITE_SAMPLE_REFS=1 and commit samples/KB1/";
    }
    fs::remove_all(folder);
}

}  // namespace
