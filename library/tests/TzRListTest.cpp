#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TzArchiveBytes.h"
#include "tz/kb/TzRList.h"

namespace {

struct Entry {
    std::string name;
    uint32_t id;
    std::vector<uint32_t> numbers;
    bool operator==(const Entry&) const = default;
};

std::vector<uint32_t> Numbers(const CTzRNum& set) {
    std::vector<uint32_t> numbers;
    for (std::size_t i = 0; i < set.GetCount(); ++i) numbers.push_back(set.GetAt(i));
    return numbers;
}

std::vector<Entry> Contents(const CTzRList& list) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const CTzRLE* e = list.GetAt(i);
        entries.push_back({e->GetName(), e->GetId(), Numbers(e->GetNumbers())});
    }
    return entries;
}

std::vector<std::string> Names(const CTzRList& list) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.GetCount(); ++i) names.push_back(list.GetAt(i)->GetName());
    return names;
}

std::string StoreTagged(const CObject& obj) {
    TzMemoryStream out;
    CArchive ar(out, CArchive::store);
    ar.WriteObject(&obj);
    return out.Data();
}

std::unique_ptr<CTzRList> LoadTagged(const std::string& bytes) {
    TzMemoryStream in(bytes);
    CArchive ar(in, CArchive::load);
    return std::unique_ptr<CTzRList>(static_cast<CTzRList*>(ar.ReadObject(TZ_RUNTIME_CLASS(CTzRList))));
}

std::string Text(const std::string& s) { return s; }

// alpha (id 1: 3, 5) and Beta (id 2: 7), next identifier 3, written as one
// tagged object: each class record once, later objects by class index.
const std::string kTwoEntries =
    TzBytes({0xFF, 0xFF, 0x51, 0x23, 0x08, 0x00}) + Text("CTzRList") +  // class 1, list 2
    TzBytes({0x02, 0x00}) +                                             // two entries
    TzBytes({0xFF, 0xFF, 0x52, 0x23, 0x06, 0x00}) + Text("CTzRLE") +    // class 3, entry 4
    TzBytes({0x05}) + Text("alpha") + TzBytes({0x01, 0x00, 0x00, 0x00}) +
    TzBytes({0x02, 0x00}) +                                             // two numbers
    TzBytes({0xFF, 0xFF, 0x54, 0x23, 0x09, 0x00}) + Text("CTzNumObj") + // class 5, number 6
    TzBytes({0x03, 0x00, 0x00, 0x00}) +
    TzBytes({0x05, 0x80, 0x05, 0x00, 0x00, 0x00}) +                     // number 7 of class 5
    TzBytes({0x03, 0x80, 0x04}) + Text("Beta") +                        // entry 8 of class 3
    TzBytes({0x02, 0x00, 0x00, 0x00}) +
    TzBytes({0x01, 0x00, 0x05, 0x80, 0x07, 0x00, 0x00, 0x00}) +         // number 9
    TzBytes({0x03, 0x00, 0x00, 0x00});                                  // next identifier

}  // namespace

TEST(TzRList, AddNameFilesNumbersUnderOneEntryPerName) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, uint32_t>> calls;
        std::vector<Entry> expected;
    } cases[] = {
        {"numbers ascend without duplicates or 0", {{"Topic", 5}, {"Topic", 3}, {"Topic", 5}, {"Topic", 0}},
         {{"Topic", 1, {3, 5}}}},
        {"case variants share the first spelling", {{"Physics", 1}, {"physics", 2}, {"PHYSICS", 3}},
         {{"Physics", 1, {1, 2, 3}}}},
        {"order ignores case; ids in order made", {{"beta", 1}, {"Alpha", 2}, {"GAMMA", 3}, {"alpha2", 4}},
         {{"Alpha", 2, {2}}, {"alpha2", 4, {4}}, {"beta", 1, {1}}, {"GAMMA", 3, {3}}}},
        {"names are trimmed; blank names change nothing", {{"  Chem \t", 4}, {"", 1}, {" \r\n", 2}, {"chem", 6}},
         {{"Chem", 1, {4, 6}}}},
        {"a path sorts right after its parent", {{"Science\\Physics", 1}, {"Science_", 2}, {"Science", 3}},
         {{"Science", 3, {3}}, {"Science\\Physics", 1, {1}}, {"Science_", 2, {2}}}},
        {"an entry may start without numbers", {{"Empty", 0}}, {{"Empty", 1, {}}}},
    };
    for (const auto& c : cases) {
        CTzRList list;
        for (const auto& [name, number] : c.calls) EXPECT_TRUE(list.AddName(name, number)) << c.what;
        EXPECT_EQ(Contents(list), c.expected) << c.what;
        EXPECT_EQ(list.GetNextId(), c.expected.size() + 1) << c.what;
    }
}

TEST(TzRList, AddNameGetIdAndCreatedFlag) {
    CTzRList list;
    EXPECT_EQ(list.AddNameGetId("Physics", 1), 1u);
    EXPECT_TRUE(list.WasCreated());
    EXPECT_EQ(list.AddNameGetId("physics", 2), 0u);
    EXPECT_FALSE(list.WasCreated());
    EXPECT_EQ(list.AddNameGetId("Chemistry", 3), 2u);
    EXPECT_EQ(list.AddNameGetId("  ", 3), 0u);
    EXPECT_FALSE(list.WasCreated());
}

TEST(TzRList, AddNamesSplitsAndRewritesPersonNames) {
    const struct {
        uint32_t type;
        const char* names;
        bool split;
        std::vector<std::string> expected;
    } cases[] = {
        {2, "John Smith; Mary Jones", true, {"Jones, Mary", "Smith, John"}},
        {2, "Smith", true, {"Smith,"}},
        {2, "John Paul Smith", true, {"Smith, John Paul"}},
        {2, "Smith, Jr., John Paul", true, {"Smith, Jr., John Paul"}},
        {2, "Smith, John", true, {"Smith, John"}},
        {2, "John Smith;; ;Ann Lee;", true, {"Lee, Ann", "Smith, John"}},  // empty pieces file nothing
        {2, "John Smith; Mary Jones", false, {"John Smith; Mary Jones"}},
        {0, "Physics; Chemistry", true, {"Chemistry", "Physics"}},
        {0, "", true, {}},
    };
    for (const auto& c : cases) {
        CTzRList list(c.type);
        EXPECT_TRUE(list.AddNames(c.names, 9, c.split)) << c.names;
        EXPECT_EQ(Names(list), c.expected) << c.names;
    }
}

// Filing a build's names at once gives the list that filing them one call
// at a time gives: spelling of the first of equal names, identifiers in the
// order made, numbers, lookups; also on a list that holds entries already.
TEST(TzRList, AddNameListFilesAsEachCallInTurn) {
    const std::vector<std::pair<std::string, uint32_t>> items = {
        {"beta; John Smith", 4}, {"Alpha", 2}, {" alpha ;; ", 9}, {"", 1},   {"Smith, John;GAMMA", 3},
        {"Science\\Physics", 7}, {"Science", 5}, {"BETA", 1},   {"Mary Jones", 0}, {"gamma", 8},
    };
    TzNameBatch batch;
    for (const auto& [names, number] : items) batch.Add(names, number);
    for (const uint32_t type : {0u, 2u}) {
        for (const bool split : {true, false}) {
            for (const bool distinct : {false, true}) {
                for (const bool filled : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "type " << type << " split " << split << " distinct " << distinct
                                                    << " filled " << filled);
                    CTzRList each(type), atOnce(type);
                    if (filled) {
                        each.AddName("Zeta", 6);
                        atOnce.AddName("Zeta", 6);
                    }
                    for (const auto& [names, number] : items) each.AddNames(names, number, split);
                    atOnce.AddNameList(std::span(&batch, 1), split, distinct);
                    EXPECT_EQ(Contents(atOnce), Contents(each));
                    EXPECT_EQ(atOnce.GetNextId(), each.GetNextId());
                    for (const char* leaf : {"physics", "ALPHA", "gamma"}) {
                        const CTzRLE* a = atOnce.FindLeafName(leaf);
                        const CTzRLE* e = each.FindLeafName(leaf);
                        ASSERT_EQ(a == nullptr, e == nullptr) << leaf;
                        if (a) EXPECT_EQ(a->GetId(), e->GetId()) << leaf;
                    }
                    for (uint32_t id = 1; id < each.GetNextId(); ++id)
                        EXPECT_EQ(atOnce.FindId(id)->GetName(), each.FindId(id)->GetName()) << id;
                }
            }
        }
    }
}

// Many names, most of them filed several times in different case and with
// numbers out of order: the groups, their order and numbers, identifiers,
// lookups and the walk over them are those of filing one call at a time.
TEST(TzRList, AddNameListOfManyNamesFilesAsEachCallInTurn) {
    std::mt19937 random(11);
    const std::string letters = "aAbBcC\\ ,";
    TzNameBatch batch;
    std::vector<std::pair<std::string, uint32_t>> items;
    for (int i = 0; i < 4000; ++i) {
        std::string names;
        const std::size_t length = 1 + random() % 20;
        for (std::size_t k = 0; k < length; ++k) names += letters[random() % letters.size()];
        if (random() % 4 == 0) names += "; " + names.substr(0, length / 2);
        const uint32_t number = uint32_t(random() % 3000);
        items.emplace_back(names, number);
        batch.Add(names, number);
    }
    // The same names as keys, not split, in batches of a few hundred:
    // filed through the sort of them all (on threads) as through the table.
    std::vector<TzNameBatch> parts((items.size() + 299) / 300);
    for (std::size_t i = 0; i < items.size(); ++i) parts[i / 300].Add(items[i].first, items[i].second);
    for (int copy = 0; copy < 5; ++copy)  // enough names for the sort's threads
        for (std::size_t i = 0; i < items.size(); ++i) parts.back().Add(items[i].first + "#" + std::to_string(copy), 7);
    {
        CTzRList each(0), table(0), sorted(0);
        TzNameBatch::ForEach(parts, [&](std::string_view names, uint32_t number) {
            each.AddNames(std::string(names), number, false);
        });
        table.AddNameList(parts, false);
        sorted.AddNameList(parts, false, true);
        ASSERT_GT(each.GetCount(), 16384u);
        EXPECT_EQ(Contents(table), Contents(each));
        EXPECT_EQ(Contents(sorted), Contents(each));
        EXPECT_EQ(sorted.GetNextId(), each.GetNextId());
        for (uint32_t id = 1; id < each.GetNextId(); id += 37)
            EXPECT_EQ(sorted.FindId(id)->GetName(), each.FindId(id)->GetName()) << id;
    }
    for (const uint32_t type : {0u, 2u}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        CTzRList each(type), atOnce(type);
        for (const auto& [names, number] : items) each.AddNames(names, number, true);
        atOnce.AddNameList(batch, true);
        ASSERT_GT(each.GetCount(), 1000u);
        EXPECT_EQ(Contents(atOnce), Contents(each));
        EXPECT_EQ(atOnce.GetNextId(), each.GetNextId());
        for (uint32_t id = 1; id < each.GetNextId(); id += 97)
            EXPECT_EQ(atOnce.FindId(id)->GetName(), each.FindId(id)->GetName()) << id;
        for (const char* leaf : {"a", "B", "ab", "c, a"}) {
            const CTzRLE* a = atOnce.FindLeafName(leaf);
            const CTzRLE* e = each.FindLeafName(leaf);
            ASSERT_EQ(a == nullptr, e == nullptr) << leaf;
            if (a) EXPECT_EQ(a->GetId(), e->GetId()) << leaf;
        }
        std::vector<uint32_t> walkEach, walkAtOnce;
        for (uint32_t n = each.FindNextNumber("b, c"); n != 0; n = each.FindNextNumber("b, c")) walkEach.push_back(n);
        for (uint32_t n = atOnce.FindNextNumber("b, c"); n != 0; n = atOnce.FindNextNumber("b, c")) walkAtOnce.push_back(n);
        EXPECT_FALSE(walkEach.empty());
        EXPECT_EQ(walkAtOnce, walkEach);
    }
}

// RemoveNames takes out what AddNames filed: the number from each name's
// entry, and an entry left without numbers.
TEST(TzRList, RemoveNamesUndoesAddNames) {
    CTzRList people(CTzRList::kPersonNames);
    people.AddNames("John Smith; Jane Doe", 7, true);
    people.AddNames("John Smith", 8, true);
    people.RemoveNames("John Smith; Jane Doe", 7, true);
    ASSERT_EQ(people.GetCount(), 1u);
    EXPECT_EQ(people.GetAt(0)->GetName(), "Smith, John");
    EXPECT_EQ(people.GetAt(0)->GetNumbers().GetCount(), 1u);
    EXPECT_EQ(people.GetAt(0)->GetNumbers().GetAt(0), 8u);
    people.RemoveNames("John Smith", 9, true);  // not filed under 9: nothing changes
    EXPECT_EQ(people.GetCount(), 1u);

    CTzRList keys;
    keys.AddNames(" Doe:1999a ", 7, false);
    keys.RemoveNames("Doe:1999a", 7, false);
    EXPECT_EQ(keys.GetCount(), 0u);
}

TEST(TzRList, FindersAndRemoval) {
    CTzRList list;
    list.AddName("Science", 1);          // id 1
    list.AddName("Science\\Physics", 2); // id 2
    list.AddName("Arts\\physics", 3);    // id 3
    list.AddName("Zoology", 4);          // id 4

    EXPECT_EQ(list.FindName("science\\PHYSICS"), list.FindId(2));
    EXPECT_EQ(list.FindName(" Science"), nullptr);  // no trimming
    EXPECT_EQ(list.FindName(""), nullptr);
    EXPECT_EQ(list.FindId(0), nullptr);
    EXPECT_EQ(list.FindId(9), nullptr);

    // The first entry in list order whose leaf matches.
    EXPECT_EQ(list.FindLeafName("  Physics "), list.FindId(3));
    EXPECT_EQ(list.FindLeafName("science"), list.FindId(1));
    EXPECT_EQ(list.FindLeafName("Science\\Physics"), nullptr);
    EXPECT_EQ(list.FindLeafName(" "), nullptr);
    std::string leaf;
    CTzRList::GetLeafName(*list.FindId(2), leaf);
    EXPECT_EQ(leaf, "Physics");
    // A trailing backslash is no empty leaf; blanks around a part go.
    CTzRList ended;
    ended.AddName("Arts\\Music\\", 1);
    ended.AddName("Arts\\ Drama ", 2);
    EXPECT_EQ(ended.FindLeafName("music"), ended.FindName("Arts\\Music\\"));
    EXPECT_EQ(ended.FindLeafName("Drama"), ended.FindName("Arts\\ Drama"));
    EXPECT_EQ(ended.FindLeafName(""), nullptr);

    EXPECT_FALSE(list.RemoveId(1));  // Science has a sub-entry
    EXPECT_FALSE(list.RemoveId(0));
    EXPECT_FALSE(list.RemoveId(7));
    EXPECT_TRUE(list.RemoveId(3));
    EXPECT_EQ(list.FindLeafName("physics"), list.FindId(2));
    EXPECT_TRUE(list.RemoveId(2));
    EXPECT_EQ(list.FindId(2), nullptr);
    EXPECT_EQ(list.FindLeafName("physics"), nullptr);
    EXPECT_TRUE(list.RemoveId(1));  // no sub-entry any more
    EXPECT_TRUE(list.RemoveId(4));  // the last entry has nothing after it
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.AddNameGetId("New", 1), 5u);  // identifiers are not reused
}

TEST(TzRList, FindNextNumberWalksMatchingEntries) {
    CTzRList list;
    list.AddName("Physics", 7);
    list.AddName("Physics", 2);
    list.AddName("Chemistry", 4);
    // Two full passes: the 0 after the last number ends a pass.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(list.FindNextNumber("phys"), 2u);
        EXPECT_EQ(list.FindNextNumber("PHYS"), 7u);
        EXPECT_EQ(list.FindNextNumber("phys"), 0u);
    }

    CTzRList several;
    several.AddName("Astrophysics", 9);
    several.AddName("Biology", 1);
    several.AddName("Geophysics", 0);  // matches, but has no numbers
    several.AddName("Physics", 3);
    several.AddName("Physics", 5);
    several.AddName("Zoology", 8);  // the last entry does not match
    std::vector<uint32_t> got;
    for (int i = 0; i < 5; ++i) got.push_back(several.FindNextNumber("physics"));
    // The walk runs off the end without a number: 0, and the next pass starts.
    EXPECT_EQ(got, (std::vector<uint32_t>{9, 3, 5, 0, 9}));

    // An empty text takes the name of the first entry the walk looks at.
    CTzRList sub;
    sub.AddName("Science", 1);
    sub.AddName("Science\\Physics", 2);
    sub.AddName("Zoology", 3);
    got.clear();
    for (int i = 0; i < 5; ++i) got.push_back(sub.FindNextNumber(""));
    EXPECT_EQ(got, (std::vector<uint32_t>{1, 2, 3, 0, 1}));

    EXPECT_EQ(CTzRList().FindNextNumber("x"), 0u);
}

// A number set of every size from empty to past its room in place, filled
// in a shuffled order with repeats and 0: ascending without duplicates,
// NextAfter and Last, emptied and filled again, and the same after a
// round trip through the archive.
TEST(TzRNum, SetsOfEverySizeStayAscendingAndRoundTrip) {
    std::mt19937 random(3);
    for (uint32_t size = 0; size <= 6; ++size) {
        SCOPED_TRACE(size);
        std::vector<uint32_t> numbers;
        for (uint32_t n = 1; n <= size; ++n) numbers.push_back(n * 10);
        std::vector<uint32_t> filing = numbers;
        filing.insert(filing.end(), numbers.begin(), numbers.end());
        filing.push_back(0);
        std::shuffle(filing.begin(), filing.end(), random);
        CTzRLE entry;
        for (int pass = 0; pass < 2; ++pass) {
            entry.GetNumbers().RemoveAll();
            for (uint32_t n : filing) EXPECT_TRUE(entry.AddNumber(n));
            EXPECT_EQ(Numbers(entry.GetNumbers()), numbers);
        }
        const CTzRNum& set = entry.GetNumbers();
        EXPECT_EQ(set.Last(), size ? size * 10 : 0);
        EXPECT_EQ(set.NextAfter(0), size ? 10u : 0u);
        EXPECT_EQ(set.NextAfter(15), size >= 2 ? 20u : 0u);
        EXPECT_EQ(set.NextAfter(size * 10), 0u);
        CTzRLE loaded;
        const std::string bytes = TzStoreBytes(entry);
        EXPECT_EQ(TzLoadBytes(loaded, bytes), bytes.size());
        EXPECT_EQ(Numbers(loaded.GetNumbers()), numbers);
    }
}

TEST(TzRList, RemovingTheCurrentEntryRestartsTheWalk) {
    CTzRList list;
    list.AddName("Physics", 1);         // id 1
    list.AddName("Physics", 2);
    list.AddName("Physics\\Waves", 3);  // id 2
    list.AddName("Zoo", 5);             // id 3
    EXPECT_EQ(list.FindNextNumber("phys"), 1u);
    EXPECT_FALSE(list.RemoveId(1));  // has a sub-entry
    EXPECT_TRUE(list.RemoveId(2));
    EXPECT_EQ(list.FindNextNumber("phys"), 2u);  // Zoo is the walk's current entry now
    EXPECT_TRUE(list.RemoveId(3));
    EXPECT_EQ(list.FindNextNumber("phys"), 1u);  // a new pass
}

TEST(TzRListArchive, EmptyListIsCountAndNextId) {
    CTzRList list;
    EXPECT_EQ(TzStoreBytes(list), TzBytes({0x00, 0x00, 0x01, 0x00, 0x00, 0x00}));
}

TEST(TzRListArchive, TaggedFormIsByteExactBothWays) {
    CTzRList list;
    list.AddName("alpha", 5);
    list.AddName("Beta", 7);
    list.AddName("alpha", 3);
    EXPECT_EQ(StoreTagged(list), kTwoEntries);

    auto loaded = LoadTagged(kTwoEntries);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Contents(*loaded), (std::vector<Entry>{{"alpha", 1, {3, 5}}, {"Beta", 2, {7}}}));
    EXPECT_EQ(loaded->GetNextId(), 3u);
    EXPECT_EQ(loaded->GetType(), 0u);
    EXPECT_EQ(StoreTagged(*loaded), kTwoEntries);
    // The loaded list is indexed like one built by filing.
    EXPECT_EQ(loaded->FindId(2), loaded->FindName("BETA"));
    EXPECT_EQ(loaded->FindLeafName("alpha"), loaded->FindId(1));
    EXPECT_EQ(loaded->AddNameGetId("Gamma", 1), 3u);
}

TEST(TzRListArchive, ManyEntriesRoundTrip) {
    CTzRList list;
    for (uint32_t i = 1; i <= 300; ++i) list.AddName("Name" + std::to_string(i % 120), i);
    const std::string bytes = StoreTagged(list);
    auto loaded = LoadTagged(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Contents(*loaded), Contents(list));
    EXPECT_EQ(StoreTagged(*loaded), bytes);
}

TEST(TzRListArchive, SchemaMismatchRaisesBadSchema) {
    for (std::size_t offset : {std::size_t(2), std::size_t(18)}) {  // list class, entry class
        std::string bytes = kTwoEntries;
        bytes[offset] = char(0x50);
        try {
            LoadTagged(bytes);
            ADD_FAILURE() << "no exception for offset " << offset;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badSchema) << offset;
        }
    }
}

TEST(TzRListArchive, TruncatedDataRaises) {
    for (std::size_t n = 0; n < kTwoEntries.size(); ++n) {
        try {
            LoadTagged(kTwoEntries.substr(0, n));
            ADD_FAILURE() << "loaded " << n << " bytes";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << n;
        }
    }
    CTzRList direct;
    EXPECT_THROW(TzLoadBytes(direct, TzBytes({0x01, 0x00})), CArchiveException);
    EXPECT_EQ(direct.GetCount(), 0u);
}

TEST(TzRListArchive, DamagedListsLoadSafely) {
    // A back-reference to a number another set already owns would be owned
    // twice: refused.
    std::string twice = kTwoEntries;
    const std::size_t ninth = twice.size() - 10;  // the tag of number 9
    ASSERT_EQ(twice[ninth], char(0x05));
    twice[ninth] = char(0x06);  // object 6, the number 3 of alpha
    twice[ninth + 1] = char(0x00);
    twice.erase(ninth + 2, 4);  // a back-reference has no content
    try {
        LoadTagged(twice);
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }

    // Out of order entries and numbers, and a null entry: put in order, null skipped.
    const std::string unordered = TzBytes({0x03, 0x00}) +
        TzBytes({0xFF, 0xFF, 0x52, 0x23, 0x06, 0x00}) + Text("CTzRLE") + TzBytes({0x01, 'b', 0x01, 0, 0, 0}) +
        TzBytes({0x02, 0x00, 0xFF, 0xFF, 0x54, 0x23, 0x09, 0x00}) + Text("CTzNumObj") +
        TzBytes({0x08, 0, 0, 0, 0x03, 0x80, 0x02, 0, 0, 0}) +
        TzBytes({0x00, 0x00}) +
        TzBytes({0x01, 0x80, 0x01, 'A', 0x02, 0, 0, 0, 0x00, 0x00}) +
        TzBytes({0x03, 0x00, 0x00, 0x00});
    CTzRList list;
    EXPECT_EQ(TzLoadBytes(list, unordered), unordered.size());
    EXPECT_EQ(Contents(list), (std::vector<Entry>{{"A", 2, {}}, {"b", 1, {2, 8}}}));
    EXPECT_EQ(list.FindName("a"), list.FindId(2));
}
