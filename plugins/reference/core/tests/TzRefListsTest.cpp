// The title list, the keyword-tree file (its bytes, damaged files, saves),
// the index build's counts, reference keys and the keyword-tree operations,
// on real files in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "TzIList.h"
#include "TzKWTreeFile.h"
#include "TzRefCore.h"
#include "TzRefIndexes.h"
#include "TzTestFolder.h"
#include "tz/kb/TzEList.h"
#include "tz/platform/Archive.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::string U16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
std::string U32(uint32_t v) { return U16(uint16_t(v)) + U16(uint16_t(v >> 16)); }

std::vector<std::string> Keys(const CTzIList& list) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < list.GetCount(); ++i) keys.emplace_back(list.GetAt(i)->GetKey());
    return keys;
}

// The tree as "name:id:n1,n2" lines, and its next identifier.
std::vector<std::string> Dump(const CTzRList& tree) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < tree.GetCount(); ++i) {
        const CTzRLE& e = *tree.GetAt(i);
        std::string line = e.GetName() + ":" + std::to_string(e.GetId()) + ":";
        for (std::size_t n = 0; n < e.GetNumbers().GetCount(); ++n)
            line += (n ? "," : "") + std::to_string(e.GetNumbers().GetAt(n));
        lines.push_back(line);
    }
    lines.push_back("next " + std::to_string(tree.GetNextId()));
    return lines;
}

RefRecord Ref(const std::string& author, const std::string& year, const std::string& refKey = "") {
    RefRecord r;
    r.texts[3] = author;
    r.texts[4] = year;
    r.texts[1] = refKey;
    return r;
}

// The seven lists of a and b hold the same entries: the titles with their
// numbers, the other lists with their identifiers and numbers.
void ExpectSameIndexes(const TzRefIndexes& a, const TzRefIndexes& b) {
    EXPECT_EQ(a.Report(), b.Report());
    ASSERT_EQ(Keys(*a.Titles()), Keys(*b.Titles()));
    for (std::size_t i = 0; i < a.Titles()->GetCount(); ++i)
        EXPECT_EQ(a.Titles()->GetAt(i)->GetNumber(), b.Titles()->GetAt(i)->GetNumber());
    EXPECT_EQ(Dump(*a.Authors()), Dump(*b.Authors()));
    EXPECT_EQ(Dump(*a.Keywords()), Dump(*b.Keywords()));
    EXPECT_EQ(Dump(*a.Publishers()), Dump(*b.Publishers()));
    EXPECT_EQ(Dump(*a.RefKeys()), Dump(*b.RefKeys()));
    EXPECT_EQ(Dump(*a.Timeline()), Dump(*b.Timeline()));
    EXPECT_EQ(Dump(*a.Journals()), Dump(*b.Journals()));
}

}  // namespace

// ---- the title list ------------------------------------------------------------------------

TEST(TitleList, EqualKeysGoBehindWithoutRegardToCaseAndBlanksTrimmed) {
    CTzIList list;
    for (const char* key : {"beta", "Alpha", "alpha", "  Gamma ", "", "   "}) EXPECT_EQ(list.AddEntry(key, 1), 1);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"Alpha", "alpha", "beta", "Gamma"}));
    EXPECT_EQ(list.FindKey("ALPHA")->GetKey(), "Alpha");
    EXPECT_EQ(list.FindKey(""), nullptr);

    list.SetAllowDuplicates(false);
    list.AddEntry("BETA", 9);
    EXPECT_EQ(list.GetCount(), 4u);
}

// Filing at once gives the list that filing one by one gives: a few keys,
// and many that agree in case-blind prefixes of 16, 32 and more bytes, end
// inside another key's prefix or hold NULs.
TEST(TitleList, AddEntriesFilesAsAddEntryDoes) {
    std::vector<std::pair<std::string, uint32_t>> few = {
        {"beta", 1}, {"Alpha", 2}, {"alpha", 3}, {"  Gamma ", 4}, {"", 5}, {"ALPHA", 6}, {"beta", 7}};
    std::vector<std::pair<std::string, uint32_t>> many;
    std::mt19937 random(5);
    const std::vector<std::string> stems = {"", "a", "The Garden of Roses", "the garden of roses and weeds, volume ",
                                            std::string("nul\0in", 6)};
    for (uint32_t i = 0; i < 3000; ++i) {
        std::string key = stems[random() % stems.size()];
        const std::size_t tail = random() % 40;
        for (std::size_t k = 0; k < tail; ++k) key += "aAbB\0 "[random() % 6];
        for (char& c : key)
            if (random() % 3 == 0) c = char(toupper(static_cast<unsigned char>(c)));
        many.emplace_back(key, i + 1);
    }
    for (const std::vector<std::pair<std::string, uint32_t>>* keys : {&few, &many}) {
        CTzIList one, all;
        one.AddEntry("alpha", 10);
        all.AddEntry("alpha", 10);
        for (const auto& [key, number] : *keys) one.AddEntry(key, number);
        all.AddEntries(*keys);
        ASSERT_EQ(all.GetCount(), one.GetCount());
        for (size_t i = 0; i < one.GetCount(); ++i) {
            EXPECT_EQ(all.GetAt(i)->GetKey(), one.GetAt(i)->GetKey()) << i;
            EXPECT_EQ(all.GetAt(i)->GetNumber(), one.GetAt(i)->GetNumber()) << i;
        }
    }
}

// A long list is ordered in parts by leading bytes on threads: the same
// stable order by key, whichever bytes the keys start with (letters either
// side of the folded ones, bytes above 0x7F, NULs, one-byte keys) and
// however unevenly they spread.
TEST(TitleList, ManyKeysFileInTheStableKeyOrder) {
    std::mt19937 random(11);
    const std::vector<std::string> heads = {"A", "a", "Z", "z", "[", "_", "`", "{", "\xC3\xA9", "\xFF", std::string("\0", 1),
                                            "The ", "the ", "THE GARDEN", "Zebra", "@", "0", " \tpadded"};
    std::vector<std::pair<std::string, uint32_t>> keys;
    for (uint32_t i = 0; i < 40000; ++i) {
        // Most keys start alike, so that one leading pair outweighs a part.
        std::string key = random() % 2 ? std::string("The ") : heads[random() % heads.size()];
        const std::size_t tail = random() % 6;
        for (std::size_t k = 0; k < tail; ++k) key += "aAbB_ "[random() % 6];
        keys.emplace_back(key, i + 1);
    }
    CTzIList list;
    list.AddEntry("the", 50000);
    list.AddEntries(keys);

    std::vector<std::pair<std::string, uint32_t>> expected = {{"the", 50000}};
    for (const auto& [key, number] : keys) {
        const auto first = key.find_first_not_of(" \t");
        if (first != std::string::npos) expected.emplace_back(key.substr(first, key.find_last_not_of(" \t") - first + 1), number);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return TzKeyCompare(a.first, b.first) < 0; });
    ASSERT_EQ(list.GetCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(list.GetAt(i)->GetKey(), expected[i].first) << i;
        ASSERT_EQ(list.GetAt(i)->GetNumber(), expected[i].second) << i;
    }
}

TEST(TitleList, FindNextNumberRoundsAndTheEndOfRound) {
    CTzIList list;
    list.AddEntry("Laser optics", 101);
    list.AddEntry("Quantum lasers", 102);
    list.AddEntry("Zoology", 103);
    // Two matches, then no further match, then the first again.
    EXPECT_EQ(list.FindNextNumber("LASER"), 101u);
    EXPECT_EQ(list.FindNextNumber("laser"), 102u);
    EXPECT_EQ(list.FindNextNumber("laser"), 0u);
    EXPECT_EQ(list.FindNextNumber("laser"), 101u);

    // A match in the last entry: the next call is 0 whatever its text, the
    // one after it starts at the first entry.
    list.ResetSearch();
    EXPECT_EQ(list.FindNextNumber("zoo"), 103u);
    EXPECT_EQ(list.FindNextNumber("optics"), 0u);
    EXPECT_EQ(list.FindNextNumber("optics"), 101u);

    // An empty text steps through every entry.
    list.ResetSearch();
    std::vector<uint32_t> all;
    for (int i = 0; i < 4; ++i) all.push_back(list.FindNextNumber(""));
    EXPECT_EQ(all, (std::vector<uint32_t>{101, 102, 103, 0}));
}

// Keys are searched in lower case, ASCII letters only: the bytes either side
// of the letters and those above 0x7F stay as they are, in the first eight
// bytes of a key and past them.
TEST(TitleList, FindNextNumberFoldsOnlyTheLetters) {
    struct Case {
        std::string key, text;
        bool found;
    };
    const std::string high = "\xC1\xDA\xE1";
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "klmnopqrstuvwxyz", true},
        {"@[`{ Title @[`{", "title @[`{", true},
        {"@[`{ Title @[`{", "`[@{", false},
        {high + " Seventeen bytes.", high + " seventeen", true},
        {high + " Seventeen bytes.", "\xE1\xFA\xE1 seventeen", false},
        {"Seventeen bytes." + high, "bytes." + high, true},
        {"Short", "short", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " / " + c.text);
        CTzIList list;
        list.AddEntry(c.key, 7);
        EXPECT_EQ(list.FindNextNumber(c.text), c.found ? 7u : 0u);
    }
}

// ---- the keyword-tree file -------------------------------------------------------------

class KWTreeFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = TzTestFolder("tzkwtree");
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_path = m_dir / "RefFile.flk";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir, m_path;
};

TEST_F(KWTreeFile, GoldenBytes) {
    CTzRList one;
    one.AddName("Physics", 0);
    const std::string oneEntry = U16(1) + "\xFF\xFF" + U16(9042) + U16(6) + "CTzRLE" + "\x07" "Physics" + U32(1) +
                                 U16(0) + U32(2);
    EXPECT_EQ(CTzKWTreeFile::Encode(one), oneEntry);

    // A first entry with two numbers: the number class is index 3 (03 80 on
    // the second number), the entry class index 1 (01 80 on the second entry).
    CTzRList two;
    two.AddName("Optics", 5);
    two.AddName("Optics", 7);
    two.AddName("Physics", 0);
    const std::string twoEntries = U16(2) + "\xFF\xFF" + U16(9042) + U16(6) + "CTzRLE" + "\x06" "Optics" + U32(1) +
                                   U16(2) + "\xFF\xFF" + U16(9044) + U16(9) + "CTzNumObj" + U32(5) + "\x03\x80" +
                                   U32(7) + "\x01\x80" + "\x07" "Physics" + U32(2) + U16(0) + U32(3);
    EXPECT_EQ(CTzKWTreeFile::Encode(two), twoEntries);

    CTzRList back;
    CTzKWTreeFile::Decode(twoEntries + "stale bytes behind", back);
    EXPECT_EQ(Dump(back), Dump(two));
}

TEST_F(KWTreeFile, LargeCountsAndLateClassesTakeTheLongForms) {
    // 65,535 entries: the count is FF FF and 32 bits; the number class first
    // appears after 40,000 entries, so its index needs the 4-byte tag.
    CTzRList tree;
    for (int i = 0; i < 65535; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "K%05d", i);
        tree.AddName(name, i == 40000 ? 1 : 0);
        if (i == 40000) tree.AddName(name, 2);
    }
    const std::string bytes = CTzKWTreeFile::Encode(tree);
    EXPECT_EQ(bytes.substr(0, 6), "\xFF\xFF" + U32(65535));
    EXPECT_NE(bytes.find("CTzNumObj" + U32(1) + "\xFF\x7F"), std::string::npos);

    CTzRList back;
    CTzKWTreeFile::Decode(bytes, back);
    EXPECT_EQ(Dump(back), Dump(tree));
}

TEST_F(KWTreeFile, OpenLoadSaveAndReopen) {
    CTzKWTreeFile file;
    EXPECT_FALSE(file.Open(""));
    ASSERT_TRUE(file.Open(m_path.string()));  // created
    CTzRList tree;
    EXPECT_EQ(file.LoadTree(tree), CTzKWTreeFile::Load::empty);

    // Other writers are denied while the file is held.
    CTzKWTreeFile second;
    EXPECT_FALSE(second.Open(m_path.string()));

    tree.AddName("Physics\\Optics\\Lasers", 101);
    tree.AddName("Physics", 0);
    tree.AddName("Physics\\Optics", 102);
    ASSERT_TRUE(file.SaveTree(tree));
    const std::string longer = ReadBytes(m_path);

    // A shorter tree leaves nothing of the longer one behind it.
    CTzRList shorter;
    shorter.AddName("Physics", 0);
    ASSERT_TRUE(file.SaveTree(shorter));
    EXPECT_EQ(ReadBytes(m_path), CTzKWTreeFile::Encode(shorter));
    EXPECT_LT(ReadBytes(m_path).size(), longer.size());

    // An emptied tree is saved as an empty tree, not left as it was.
    CTzRList emptied;
    ASSERT_TRUE(file.SaveTree(emptied));
    EXPECT_EQ(ReadBytes(m_path), U16(0) + U32(1));
    file.Close();

    WriteBytes(m_path, longer);
    CTzKWTreeFile again;
    ASSERT_TRUE(again.Open(m_path.string()));
    EXPECT_EQ(ReadBytes(m_path), longer);  // the open empties nothing
    CTzRList reread;
    EXPECT_EQ(again.LoadTree(reread), CTzKWTreeFile::Load::loaded);
    EXPECT_EQ(Dump(reread), Dump(tree));
}

TEST_F(KWTreeFile, DamagedFilesGiveAnEmptyTree) {
    CTzRList tree;
    tree.AddName("Physics", 101);
    tree.AddName("Physics\\Optics", 102);
    const std::string whole = CTzKWTreeFile::Encode(tree);
    const std::vector<std::string> damaged = {
        whole.substr(0, whole.size() - 1),                  // truncated before the next identifier
        whole.substr(0, 12),                                // truncated inside the first entry
        "\xFF\xFF" + U32(0x7FFFFFFF) + whole.substr(2),     // a count far beyond the file
        U16(1) + "\xFF\xFF" + U16(9042) + U16(6) + "CTzRLE" + "\xFF\xFE\xFF" + U32(0x40000000),  // huge text
        U16(1) + "\xFF\xFF" + U16(9041) + U16(8) + "CTzRList" + U32(0),                        // wrong class
        U16(1) + "\xFF\xFF" + U16(9999) + U16(6) + "CTzRLE" + "\x01" "a" + U32(1) + U16(0) + U32(2),  // schema
        U16(2) + whole.substr(2, whole.size() - 6) + "\x05\x80",  // a tag for an object never read
    };
    for (const auto& bytes : damaged) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        WriteBytes(m_path, bytes);
        CTzKWTreeFile file;
        ASSERT_TRUE(file.Open(m_path.string()));
        CTzRList loaded;
        loaded.AddName("stays?", 1);
        EXPECT_EQ(file.LoadTree(loaded), CTzKWTreeFile::Load::damaged);
        EXPECT_EQ(loaded.GetCount(), 0u);
        EXPECT_EQ(loaded.GetNextId(), 1u);
        EXPECT_FALSE(file.ErrorText().empty());
        EXPECT_EQ(ReadBytes(m_path), bytes);
    }
}

// An archive that reads whole but holds a tree whose edits would hit the
// wrong entry is refused as damaged too.
TEST_F(KWTreeFile, UnsoundTreesAreRefusedAsDamaged) {
    // Two entries: "Optics" (identifier a, numbers n1 and n2) and "Physics"
    // (identifier b), then the next identifier.
    auto archive = [](const std::string& second, uint32_t a, uint32_t n1, uint32_t n2, uint32_t b, uint32_t next) {
        return U16(2) + "\xFF\xFF" + U16(9042) + U16(6) + "CTzRLE" + "\x06" "Optics" + U32(a) + U16(2) + "\xFF\xFF" +
               U16(9044) + U16(9) + "CTzNumObj" + U32(n1) + "\x03\x80" + U32(n2) + "\x01\x80" + char(second.size()) + second +
               U32(b) + U16(0) + U32(next);
    };
    CTzRList sound;
    CTzKWTreeFile::Decode(archive("Physics", 1, 5, 7, 2, 3), sound);
    EXPECT_EQ(CTzKWTreeFile::CheckTree(sound), "");
    struct Case {
        const char* name;
        std::string bytes;
        const char* fault;
    } cases[] = {
        {"one identifier twice", archive("Physics", 1, 5, 7, 1, 3), "two entries have the identifier 1"},
        {"identifier 0", archive("Physics", 0, 5, 7, 2, 3), "entry \"Optics\" has the identifier 0"},
        {"number 0", archive("Physics", 1, 0, 7, 2, 3), "entry \"Optics\" holds the number 0"},
        {"a number twice", archive("Physics", 1, 7, 7, 2, 3), "entry \"Optics\" holds the number 7 twice"},
        {"next identifier in use", archive("Physics", 1, 5, 7, 2, 2),
         "the next identifier 2 is not above the identifier 2 in use"},
        {"one name twice", archive("OPTICS", 1, 5, 7, 2, 3), "two entries named \"OPTICS\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(m_path, c.bytes);
        CTzKWTreeFile file;
        ASSERT_TRUE(file.Open(m_path.string()));
        CTzRList loaded;
        EXPECT_EQ(file.LoadTree(loaded), CTzKWTreeFile::Load::damaged);
        EXPECT_EQ(loaded.GetCount(), 0u);
        EXPECT_EQ(file.ErrorText(), c.fault);
        EXPECT_EQ(ReadBytes(m_path), c.bytes);
    }
}

// ---- indexes and keys ------------------------------------------------------------------------

TEST(RefIndexes, AllDeletedGivesEmptyIndexesAndTheStartingStatistics) {
    TzRefIndexes indexes;
    indexes.Start(3);
    RefRecord deleted = Ref("Smith, John", "1999");
    deleted.deleted = 1;
    for (uint32_t n = 101; n <= 103; ++n) indexes.Add(deleted, n, 400);
    indexes.Finish();
    EXPECT_EQ(indexes.Statistics().count, 3);
    EXPECT_EQ(indexes.Statistics().smallest, 7563);
    EXPECT_EQ(indexes.Statistics().largest, 0);
    EXPECT_EQ(indexes.Statistics().average, 0);
    EXPECT_EQ(indexes.Authors()->GetCount(), 0u);
    EXPECT_EQ(indexes.Report(),
              "DBS108 Build Index Results:Title Count \t=   0\nAuthor Count \t=   0\nKeyWord Count \t=   0\n"
              "Pub Count \t=   0\nRefKey Count \t=   0\nTimeline Count \t=   0\nJournal Count \t=   0\n");
}

// Records as the file holds them, each given to the build as bytes and, in
// a second build, decoded first: both builds give the same lists and
// statistics. Among them a deleted record, one that ends before the last
// indexed field without a separator, one without the trailing fields' own
// separators and texts that fill the record to its last byte without a NUL.
TEST(RefIndexes, ABuildFromRecordBytesFilesAsOneFromDecodedRecords) {
    auto encoded = [](uint32_t length, int deleted, const std::string& keywords, const std::string& title) {
        RefRecord ref = Ref("Smith, John; Jane  Doe ;Doe, Jane", "1999", "Smith:1999a");
        ref.deleted = deleted;
        ref.texts[2] = title;
        ref.texts[7] = keywords;
        ref.texts[13] = "Acme Press";
        ref.texts[15] = "Journal of Tests";
        tzref::RecordBuffer buffer{};
        EXPECT_TRUE(tzref::EncodeRef(ref, length, buffer));
        return std::string(buffer.data(), length);
    };
    auto raw = [](uint32_t length, const std::string& text) {
        std::string record(length, '\0');
        record.replace(tzref::kNumbersLength, std::min<std::size_t>(text.size(), length - tzref::kNumbersLength), text);
        return record;
    };
    std::string fields;  // "f1<>f2<>...": 17 fields, the last without a separator
    for (int n = 1; n <= 17; ++n) fields += "f" + std::to_string(n) + (n < 17 ? "<>" : "");
    const std::vector<std::pair<uint32_t, std::string>> records = {
        {256, encoded(256, 0, "trees;Roses; trees", "  The Garden ")},
        {256, encoded(256, 1, "deleted", "Not Filed")},
        {256, encoded(256, 0, "", "the garden")},
        {64, raw(64, "t<>k<>Title<>Doe, Jane<>2001")},
        {128, raw(128, fields)},
        {40, raw(40, "t<>key<>A title that runs past the record's end")},
        {uint32_t(tzref::kMaxRecordLength),
         raw(tzref::kMaxRecordLength, "t<>k<>" + std::string(tzref::kTextArea, 'T'))},
    };
    TzRefIndexes bytes, decoded;
    bytes.Start(int(records.size()));
    decoded.Start(int(records.size()));
    uint32_t number = 101;
    for (const auto& [length, record] : records) {
        bytes.AddRecord(record.data(), length, number);
        tzref::RecordBuffer buffer{};
        std::memcpy(buffer.data(), record.data(), length);
        RefRecord ref;
        const int size = tzref::DecodeRef(buffer, ref);
        decoded.Add(ref, number, size);
        ++number;
    }
    bytes.Finish();
    decoded.Finish();
    ExpectSameIndexes(bytes, decoded);
    EXPECT_EQ(bytes.Statistics().smallest, decoded.Statistics().smallest);
    EXPECT_EQ(bytes.Statistics().largest, decoded.Statistics().largest);
    EXPECT_EQ(bytes.Statistics().average, decoded.Statistics().average);
    // The build saw the texts it was meant to.
    EXPECT_EQ(Dump(*bytes.Authors()).front(), "Doe, Jane:2:101,103,104");
    EXPECT_EQ(bytes.Titles()->GetCount(), 6u);
    EXPECT_EQ(bytes.Statistics().largest, int(tzref::kTextArea) + 12);
}

// A build of a few thousand references (its lists filed on threads of their
// own) gives the lists that filing each reference in turn gives, whatever
// order the threads ran in; so does a build gathered in parts that are
// filled out of order, and its statistics are those of one part.
TEST(RefIndexes, ABuildFilesAsFilingEachReferenceInTurn) {
    const std::vector<std::string> surnames = {"Smith", "smith", "Doe", "Van Buren", "O'Neil", "Lee"};
    const std::vector<std::string> given = {"John", "Jane Q", "", "Ann  Marie", "jr., Tom"};
    const std::vector<std::string> words = {"Trees", "roses", "Garden", "Soil", " Water ", "garden"};
    std::mt19937 random(7);
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    constexpr int kCount = 3000;
    std::vector<RefRecord> refs(kCount);
    for (RefRecord& ref : refs) {
        std::string authors;
        for (unsigned a = 0, n = 1 + random() % 3; a < n; ++a)
            authors += (a ? ";" : "") + (random() % 2 ? pick(surnames) + ", " + pick(given) : pick(given) + " " + pick(surnames));
        ref = Ref(authors, std::to_string(1990 + random() % 30), pick(surnames) + ":" + std::to_string(random() % 50));
        ref.deleted = random() % 20 == 0;
        ref.texts[2] = pick(words) + " " + pick(words);
        ref.texts[7] = pick(words) + ";" + pick(words);
        ref.texts[13] = pick(words) + " Press";
        ref.texts[15] = "Journal of " + pick(words);
    }
    TzRefIndexes built, inParts, filed;
    constexpr uint32_t kPart = 128;
    constexpr std::size_t kParts = (kCount + kPart - 1) / kPart;
    built.Start(kCount);
    inParts.Start(kCount, kParts);
    filed.Reset();
    std::vector<std::string> records(kCount);
    tzref::RecordBuffer buffer{};
    for (uint32_t i = 0; i < uint32_t(kCount); ++i) {
        ASSERT_TRUE(tzref::EncodeRef(refs[i], 1024, buffer));
        records[i].assign(buffer.data(), 1024);
        built.AddRecord(buffer.data(), 1024, 101 + i);
        filed.File(refs[i], 101 + i);
    }
    for (std::size_t k = 0; k < kParts; ++k) {
        const std::size_t part = (k * 7) % kParts;  // every part once, out of order
        for (uint32_t i = uint32_t(part) * kPart; i < std::min<uint32_t>(kCount, uint32_t(part + 1) * kPart); ++i)
            inParts.AddRecord(records[i].data(), 1024, 101 + i, part);
    }
    built.Finish();
    inParts.Finish();
    ExpectSameIndexes(built, filed);
    ExpectSameIndexes(inParts, built);
    EXPECT_EQ(inParts.Statistics().smallest, built.Statistics().smallest);
    EXPECT_EQ(inParts.Statistics().largest, built.Statistics().largest);
    EXPECT_EQ(inParts.Statistics().average, built.Statistics().average);
    EXPECT_GT(built.Authors()->GetCount(), 20u);
}

TEST(RefKeys, GeneratedKeys) {
    struct Case {
        const char* author;
        const char* year;
        std::vector<std::string> inUse;
        const char* key;
        bool free;
    };
    std::vector<std::string> aToY, aToZ, all;
    for (char c = 'a'; c <= 'z'; ++c) (c < 'z' ? aToY : aToZ).push_back(std::string("Smith:1999") + c);
    aToZ.insert(aToZ.begin(), aToY.begin(), aToY.end());
    all = aToZ;
    for (char c = 'a'; c <= 'z'; ++c) all.push_back(std::string("Smith:1999z") + c);
    const std::vector<Case> cases = {
        {"Smith, John", "1999", {}, "Smith:1999a", true},
        {"John Smith; Ann Lee", "1999", {"smith:1999A"}, "Smith:1999b", true},
        {"Jan van Dyke", "2001", {}, "Dyke:2001a", true},
        {"van Dyke, Jan", "2001", {}, "Dyke:2001a", true},
        {"", "1999", {}, ":1999a", true},
        {"Smith, John", "", {}, "Smith:a", true},
        {"Smith, John", "1999", aToY, "Smith:1999z", true},
        {"Smith, John", "1999", aToZ, "Smith:1999za", true},
        {"Smith, John", "1999", all, "Smith:1999a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.author) + " " + c.year);
        CTzRList keys(kListRefKey);
        for (const auto& k : c.inUse) keys.AddName(k, 1);
        std::string key;
        EXPECT_EQ(GenerateRefKey(Ref(c.author, c.year), &keys, key), c.free);
        EXPECT_EQ(key, c.key);
    }
}

TEST(RefKeys, RemoveSingleEntryOnlyForOneNumber) {
    CTzRList keys(kListRefKey);
    keys.AddName("Smith:1999a", 101);
    keys.AddName("Lee:2000a", 102);
    keys.AddName("Lee:2000a", 103);
    EXPECT_FALSE(RemoveSingleEntry(&keys, ""));
    EXPECT_FALSE(RemoveSingleEntry(&keys, "Lee:2000a"));
    EXPECT_FALSE(RemoveSingleEntry(&keys, "Nobody:1"));
    EXPECT_TRUE(RemoveSingleEntry(&keys, "SMITH:1999A"));
    EXPECT_EQ(keys.GetCount(), 1u);
}

// ---- keyword-tree operations -------------------------------------------------------------

TEST(KeywordTree, ListsAutoPopulateAndRemoveAll) {
    CTzRList index(kListKeyword);
    index.AddName("Chemistry", 103);
    index.AddName("physics", 101);
    index.AddName("physics", 102);
    index.AddName("Zoology", 104);
    CTzRList tree;
    tree.AddName("Topics", 0);
    tree.AddName("Topics\\Physics", 0);
    tree.AddName("Topics\\Physics\\Astronomy", 0);
    tree.AddName("Science\\Chemistry", 0);
    tree.AddName("Lab\\Zoology\\", 0);  // a trailing backslash adds no empty part: the leaf is Zoology

    EXPECT_EQ(ListAllKeywords(&index), "Zoology;physics;Chemistry");
    EXPECT_EQ(ListNewKeywords(&index, &tree), "");
    index.AddName("Botany", 105);
    EXPECT_EQ(ListNewKeywords(&index, &tree), "Botany");
    EXPECT_EQ(ListAllKeywords(nullptr), "");

    AutoPopulateTree(tree, index);
    const auto once = Dump(tree);
    EXPECT_EQ(once, (std::vector<std::string>{"Lab\\Zoology\\:5:104", "Science\\Chemistry:4:103", "Topics:1:",
                                              "Topics\\Physics:2:101,102", "Topics\\Physics\\Astronomy:3:", "next 6"}));
    AutoPopulateTree(tree, index);
    EXPECT_EQ(Dump(tree), once);

    RemoveAllTreeRefs(tree);
    EXPECT_EQ(Dump(tree), (std::vector<std::string>{"Lab\\Zoology\\:5:", "Science\\Chemistry:4:", "Topics:1:",
                                                    "Topics\\Physics:2:", "Topics\\Physics\\Astronomy:3:", "next 6"}));
}
