#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TzArchiveBytes.h"
#include "tz/kb/TzCaseFind.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzKeyOrder.h"

namespace {

using Items = std::vector<std::pair<std::string, uint32_t>>;

Items Contents(const CTzEList& list) {
    Items items;
    CTzEList::Position pos;
    list.GetHeadPosition(pos);
    while (pos) {
        const CTzItem* item = list.GetNext(pos);
        items.emplace_back(item->m_strKey, item->m_nValue);
    }
    return items;
}

const char* KeyOf(const CTzItem* item) { return item ? item->m_strKey.c_str() : "(null)"; }

// a, c, e
void FillAce(CTzEList& list) {
    for (const char* k : {"e", "a", "c"}) list.AddKey(k, 0);
}

}  // namespace

TEST(TzEList, CountingInsertKeepsOrderAndPrefersLowerCase) {
    const struct {
        std::vector<std::string> keys;
        Items expected;
    } cases[] = {
        {{"Apple", "apple", "APPLE"}, {{"apple", 3}}},
        {{"Apple", "APPLE"}, {{"Apple", 2}}},
        {{"c", "a", "B", "b", "A"}, {{"a", 2}, {"b", 2}, {"c", 1}}},
        {{"  pear\t", "pear"}, {{"pear", 2}}},
        {{"Zed", "zed1", "_x"}, {{"_x", 1}, {"Zed", 1}, {"zed1", 1}}},
    };
    for (const auto& c : cases) {
        CTzEList list;
        for (const auto& k : c.keys) list.AddKey(k, 7);
        EXPECT_EQ(Contents(list), c.expected) << c.keys.front();
        EXPECT_TRUE(list.IsModified());
    }
}

TEST(TzEList, CountingInsertKeepsTheFirstFlagAndIgnoresEmptyKeys) {
    CTzEList list;
    EXPECT_EQ(list.AddKey("   ", 1), nullptr);
    EXPECT_EQ(list.AddKey("", 1), nullptr);
    EXPECT_FALSE(list.IsModified());
    EXPECT_EQ(list.GetCount(), 0u);

    list.AddKey("Word", 3);
    CTzItem* item = list.AddKey("word", 9);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_strKey, "word");
    EXPECT_EQ(item->m_nValue, 2u);
    EXPECT_EQ(item->m_cFlag, 3);
}

TEST(TzEList, OrderedInsertWithAndWithoutDuplicates) {
    CTzEList dup;
    dup.SetAllowDuplicates(true);
    EXPECT_TRUE(dup.AddKeyValue("node", 5, 1));
    EXPECT_TRUE(dup.AddKeyValue("node", 2, 1));
    EXPECT_TRUE(dup.AddKeyValue("NODE", 5, 1));
    EXPECT_TRUE(dup.AddKeyValue("Node", 9, 1));
    EXPECT_TRUE(dup.AddKeyValue("alpha", 7, 1));
    EXPECT_TRUE(dup.AddKeyValue("zeta", 1, 1));
    EXPECT_EQ(Contents(dup), (Items{{"alpha", 7}, {"node", 2}, {"node", 5}, {"Node", 9}, {"zeta", 1}}));
    EXPECT_EQ(KeyOf(dup.Lookup("NoDe")), std::string("node"));
    EXPECT_EQ(dup.Lookup("NoDe")->m_nValue, 2u);

    CTzEList single;
    EXPECT_TRUE(single.AddKeyValue("node", 5));
    EXPECT_FALSE(single.AddKeyValue("node", 2));
    EXPECT_FALSE(single.AddKeyValue(" \t", 2));
    EXPECT_EQ(Contents(single), (Items{{"node", 5}}));

    EXPECT_TRUE(single.AddKeyNext("next", 0));  // value: number of items + 1
    EXPECT_EQ(single.Lookup("next")->m_nValue, 2u);
}

TEST(TzEList, SearchesAndRemovals) {
    // On the list a, c, e: what FindKey, FindNearest and RemoveKey give and
    // where their position points.
    const struct {
        const char* key;
        const char* findKey;   // FindKey's result
        const char* nearest;   // FindNearest's result
        const char* position;  // the item at the position afterwards
    } cases[] = {
        {"A", "a", "a", "c"},
        {"c", "c", "c", "e"},
        {"E", "e", "e", "(null)"},
        {"b", "(null)", "c", "c"},
        {"d", "(null)", "e", "e"},
        {"0", "(null)", "a", "a"},
        {"z", "(null)", "e", "e"},
    };
    for (const auto& c : cases) {
        CTzEList list;
        FillAce(list);
        CTzEList::Position pos;
        EXPECT_STREQ(KeyOf(list.FindKey(c.key, pos)), c.findKey) << c.key;
        EXPECT_STREQ(KeyOf(pos ? list.GetNext(pos) : nullptr), c.position) << c.key;
        EXPECT_STREQ(KeyOf(list.FindNearest(c.key, pos)), c.nearest) << c.key;

        list.SetModified(false);
        const bool present = std::string(c.findKey) != "(null)";
        CTzItem* left = list.RemoveKey(c.key, pos);
        EXPECT_EQ(left == nullptr, present) << c.key;
        EXPECT_EQ(list.GetCount(), present ? 2u : 3u) << c.key;
        EXPECT_EQ(list.IsModified(), present) << c.key;
        if (present) {
            EXPECT_STREQ(KeyOf(pos ? list.GetNext(pos) : nullptr), c.position) << c.key;
        } else {
            EXPECT_STREQ(KeyOf(left), c.nearest) << c.key;
        }
    }

    CTzEList empty;
    CTzEList::Position pos;
    EXPECT_EQ(empty.FindKey("a", pos), nullptr);
    EXPECT_FALSE(pos);
    EXPECT_EQ(empty.FindNearest("a", pos), nullptr);
    EXPECT_EQ(empty.RemoveKey("a", pos), nullptr);
    EXPECT_FALSE(empty.IsModified());
    EXPECT_EQ(empty.GetNext(pos), nullptr);
}

TEST(TzEList, WalkingWithPositions) {
    CTzEList list;
    FillAce(list);
    CTzEList::Position pos;  // none: starts at the first item
    EXPECT_STREQ(KeyOf(list.GetNext(pos)), "a");
    EXPECT_STREQ(KeyOf(list.GetNext(pos)), "c");
    // The position stands at e. Items added or removed elsewhere leave it
    // valid; one added in front of it is not met.
    list.AddKey("d", 0);
    list.AddKey("b", 0);
    list.AddKey("f", 0);
    CTzEList::Position other;
    list.RemoveKey("a", other);
    EXPECT_STREQ(KeyOf(list.GetNext(pos)), "e");
    EXPECT_STREQ(KeyOf(list.GetNext(pos)), "f");
    EXPECT_FALSE(pos);
    // A walk that ran out stays out: it does not start over at the head, so
    // a loop on the item ends. A walk from the last key found ends at once.
    EXPECT_EQ(list.GetNext(pos), nullptr);
    EXPECT_EQ(list.GetNext(pos), nullptr);
    int walked = 0;
    for (CTzEList::Position at; list.GetNext(at) && walked < 100;) ++walked;
    EXPECT_EQ(walked, 5);
    CTzEList::Position afterLast;
    ASSERT_TRUE(list.FindKey("F", afterLast));
    EXPECT_EQ(list.GetNext(afterLast), nullptr);

    CTzEList::Position head = list.GetHeadPosition(pos);
    EXPECT_TRUE(head);
    EXPECT_STREQ(KeyOf(list.GetNext(head)), "b");

    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_FALSE(list.GetHeadPosition(pos));
}

TEST(TzEList, OptionsSetClearAndTest) {
    CTzEList list;
    EXPECT_EQ(list.SetOptions(0, 0x5), 1);
    EXPECT_EQ(list.SetOptions(0x1, 0x8), 1);
    EXPECT_FALSE(list.TestOptions(0x1));
    EXPECT_TRUE(list.TestOptions(0x6));
    EXPECT_TRUE(list.TestOptions(0x8));
}

TEST(TzEList, ArchiveBytes) {
    CTzEList empty;
    EXPECT_EQ(TzStoreBytes(empty), std::string(8, '\0'));

    CTzEList list;
    list.SetAllowDuplicates(true);
    list.AddKeyValue("b", 2, 1);
    list.AddKeyValue("B", 0x01020304, 0);
    list.AddKeyValue("a", 7, 0x30);
    const std::string bytes = TzStoreBytes(list);
    EXPECT_EQ(bytes, TzBytes({0x01, 0, 0, 0, 0x03, 0, 0, 0,              //
                              0x07, 0, 0, 0, 0x30, 0x01, 'a',            //
                              0x02, 0, 0, 0, 0x01, 0x01, 'b',            //
                              0x04, 0x03, 0x02, 0x01, 0x00, 0x01, 'B'}));

    CTzEList in;
    EXPECT_EQ(TzLoadBytes(in, bytes), bytes.size());
    EXPECT_EQ(Contents(in), Contents(list));
    EXPECT_FALSE(in.IsModified());
    EXPECT_EQ(in.Lookup("A")->m_cFlag, 0x30);
    EXPECT_EQ(TzStoreBytes(in), bytes);

    // Loading an empty list adds nothing and keeps the flags.
    in.SetModified(true);
    EXPECT_EQ(TzLoadBytes(in, std::string(8, '\0')), 8u);
    EXPECT_EQ(in.GetCount(), 3u);
    EXPECT_TRUE(in.IsModified());
}

TEST(TzEList, LoadingAppendsAndKeepsKeyOrder) {
    CTzEList list;
    list.AddKey("m", 0);
    // A stored list of z, b (out of order) loaded behind m.
    TzLoadBytes(list, TzBytes({0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 'z', 2, 0, 0, 0, 0, 1, 'b'}));
    EXPECT_EQ(Contents(list), (Items{{"b", 2}, {"m", 1}, {"z", 1}}));
    EXPECT_NE(list.Lookup("B"), nullptr);
    EXPECT_NE(list.Lookup("Z"), nullptr);
}

TEST(TzEList, BadArchiveInput) {
    // A count beyond the archive's limit is refused before anything is read.
    CArchive::Limits limits;
    limits.maxCount = 1000;
    CTzEList list;
    try {
        TzLoadBytes(list, TzBytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), limits);
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::tooLarge);
    }
    EXPECT_EQ(list.GetCount(), 0u);

    // Truncated: the items read in full stay.
    CTzEList src;
    for (const char* k : {"one", "two", "three"}) src.AddKey(k, 0);
    const std::string bytes = TzStoreBytes(src);
    for (size_t n = 0; n < bytes.size(); ++n) {
        CTzEList in;
        EXPECT_THROW(TzLoadBytes(in, bytes.substr(0, n)), CArchiveException) << "cut at " << n;
        EXPECT_LT(in.GetCount(), 3u);
    }
    CTzEList partial;
    EXPECT_THROW(TzLoadBytes(partial, bytes.substr(0, bytes.size() - 1)), CArchiveException);
    EXPECT_EQ(Contents(partial), (Items{{"one", 1}, {"three", 1}}));
}

TEST(TzEList, ManyKeysStayOrderedAndFindable) {
    std::vector<std::string> keys;
    for (int i = 0; i < 20000; ++i) keys.push_back("Key" + std::to_string(i));
    std::mt19937 rng(7);
    std::shuffle(keys.begin(), keys.end(), rng);
    CTzEList list;
    for (const auto& k : keys) list.AddKey(k, 0);
    for (const auto& k : keys) list.AddKey(k, 0);
    ASSERT_EQ(list.GetCount(), keys.size());
    const Items items = Contents(list);
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return TzKeyCompare(a.first, b.first) < 0;
    }));
    for (const auto& [key, value] : items) EXPECT_EQ(value, 2u);
    for (size_t i = 0; i < keys.size(); i += 997) EXPECT_NE(list.Lookup(keys[i]), nullptr);
}

namespace {

// The keyed list's rules told over a std::multiset: the reference that the
// list is checked against, operation by operation.
class ReferenceList {
public:
    struct Rec {
        mutable std::string key;
        mutable uint32_t value;
        uint8_t flag;
        const CTzItem* item;  // the list's item for this record
    };
    struct Less {
        using is_transparent = void;
        static const std::string& K(const Rec& r) { return r.key; }
        static const std::string& K(const std::string& s) { return s; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const { return TzKeyCompare(K(a), K(b)) < 0; }
    };
    using Set = std::multiset<Rec, Less>;
    Set set;
    bool duplicates = false;

    // AddKey; the key is already trimmed and not empty.
    void AddKey(const std::string& key, uint8_t flag, const CTzItem* item) {
        auto it = set.lower_bound(key);
        if (it == set.end() || TzKeyCompare(it->key, key) != 0) {
            set.emplace_hint(it, Rec{key, 1, flag, item});
            return;
        }
        ++it->value;
        if (std::none_of(key.begin(), key.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) it->key = key;
    }
    // AddKeyValue: whether it succeeds and whether it adds a record.
    std::pair<bool, bool> AddKeyValue(const std::string& key, uint32_t value, uint8_t flag, const CTzItem* item) {
        auto [it, end] = set.equal_range(key);
        if (it != end && !duplicates) return {false, false};
        for (; it != end; ++it) {
            if (value < it->value) break;
            if (value == it->value) return {true, false};
        }
        set.emplace_hint(it, Rec{key, value, flag, item});
        return {true, true};
    }
    // The first record with the key, or end.
    Set::iterator Find(const std::string& key) {
        auto it = set.lower_bound(key);
        return it != set.end() && TzKeyCompare(it->key, key) == 0 ? it : set.end();
    }
    // The record after `rec` in the walk, or null.
    const Rec* After(const Rec& rec) const {
        auto at = set.lower_bound(rec.key);
        while (&*at != &rec) ++at;
        ++at;
        return at == set.end() ? nullptr : &*at;
    }
    // Where a failed search stops: the first greater record, else the last.
    const Rec* Stop(const std::string& key) const {
        auto it = set.lower_bound(key);
        if (it == set.end()) return set.empty() ? nullptr : &*std::prev(it);
        return &*it;
    }
};

void ExpectSame(const CTzEList& list, const ReferenceList& ref) {
    ASSERT_EQ(list.GetCount(), ref.set.size());
    CTzEList::Position pos;
    for (const ReferenceList::Rec& rec : ref.set) {
        const CTzItem* item = list.GetNext(pos);
        ASSERT_EQ(item, rec.item);  // the same item, never moved
        ASSERT_EQ(item->m_strKey, rec.key);
        ASSERT_EQ(item->m_nValue, rec.value);
        ASSERT_EQ(item->m_cFlag, rec.flag);
    }
    EXPECT_FALSE(pos);
}

}  // namespace

TEST(TzEList, RandomOperationsMatchTheMultisetRules) {
    // Few distinct keys in mixed case, so that equal keys crowd together,
    // and enough items to split and empty many chunks.
    for (const bool duplicates : {true, false}) {
        SCOPED_TRACE(duplicates ? "duplicates" : "no duplicates");
        std::mt19937 rng(duplicates ? 11 : 12);
        const auto pick = [&rng](uint32_t n) { return uint32_t(rng() % n); };
        const auto randomKey = [&]() {
            std::string key = "k" + std::to_string(pick(duplicates ? 300 : 3000));
            for (char& c : key)
                if (c == 'k' && pick(3) == 0) c = 'K';
            return key;
        };
        CTzEList list;
        list.SetAllowDuplicates(duplicates);
        ReferenceList ref;
        ref.duplicates = duplicates;
        // A walk held across the changes, and the record it stands at.
        CTzEList::Position held;
        const ReferenceList::Rec* heldRec = nullptr;

        for (int step = 0; step < 60000; ++step) {
            const std::string key = randomKey();
            const uint32_t op = pick(100);
            if (op < 35) {
                const uint32_t value = pick(40);
                const size_t before = list.GetCount();
                const bool ok = list.AddKeyValue(key, value, uint8_t(step));
                CTzEList::Position at;
                const CTzItem* added = nullptr;
                // The new item, when one was added, is the one among the
                // equal keys that the reference lacks.
                if (list.GetCount() > before) {
                    const auto [from, to] = ref.set.equal_range(key);
                    for (CTzItem* i = list.FindKey(key, at); i && !added; i = at ? list.GetNext(at) : nullptr)
                        if (std::none_of(from, to, [i](const ReferenceList::Rec& r) { return r.item == i; })) added = i;
                }
                const auto [refOk, refAdded] = ref.AddKeyValue(key, value, uint8_t(step), added);
                ASSERT_EQ(ok, refOk) << key;
                ASSERT_EQ(list.GetCount() > before, refAdded) << key;
            } else if (op < 55) {
                const CTzItem* item = list.AddKey(key, uint8_t(step));
                ref.AddKey(key, uint8_t(step), item);
                ASSERT_EQ(ref.Find(key)->item, item) << key;
            } else if (op < 80) {
                CTzEList::Position pos;
                const auto it = ref.Find(key);
                const CTzItem* left = list.RemoveKey(key, pos);
                if (it == ref.set.end()) {
                    const ReferenceList::Rec* stop = ref.Stop(key);
                    ASSERT_EQ(left, stop ? stop->item : nullptr) << key;
                    ASSERT_EQ(pos ? list.GetNext(pos) : nullptr, left) << key;
                } else {
                    ASSERT_EQ(left, nullptr) << key;
                    if (heldRec == &*it) heldRec = nullptr;
                    const auto after = ref.set.erase(it);
                    ASSERT_EQ(pos ? list.GetNext(pos) : nullptr, after == ref.set.end() ? nullptr : after->item);
                }
            } else if (op < 95) {
                CTzEList::Position pos;
                const auto it = ref.Find(key);
                const CTzItem* found = list.FindKey(key, pos);
                const CTzItem* nearestPos = nullptr;
                if (it == ref.set.end()) {
                    ASSERT_EQ(found, nullptr) << key;
                    const ReferenceList::Rec* stop = ref.Stop(key);
                    nearestPos = stop ? stop->item : nullptr;
                    CTzEList::Position near;
                    ASSERT_EQ(list.FindNearest(key, near), nearestPos) << key;
                } else {
                    ASSERT_EQ(found, it->item) << key;
                    nearestPos = std::next(it) == ref.set.end() ? nullptr : std::next(it)->item;
                }
                // Hold this walk; the record it stands at must still be met
                // first, however the list changes around it.
                held = pos;
                heldRec = nullptr;
                for (const ReferenceList::Rec& rec : ref.set)
                    if (rec.item == nearestPos) heldRec = &rec;
                ASSERT_EQ(bool(held), heldRec != nullptr);
            } else if (heldRec) {
                ASSERT_EQ(list.GetNext(held), heldRec->item);
                heldRec = ref.After(*heldRec);
                ASSERT_EQ(bool(held), heldRec != nullptr);
            }
            if (step % 5000 == 0) ExpectSame(list, ref);
        }
        ExpectSame(list, ref);

        // The archive form round-trips into the same order.
        CTzEList copy;
        const std::string bytes = TzStoreBytes(list);
        EXPECT_EQ(TzLoadBytes(copy, bytes), bytes.size());
        EXPECT_EQ(Contents(copy), Contents(list));
    }
}

TEST(TzStatPak, Counters) {
    CTzStatPak stats;
    EXPECT_TRUE(stats.AddKey("Topics"));
    stats.AddCount("topics", 4);
    EXPECT_FALSE(stats.AddKey("TOPICS"));  // present: keeps its counter
    EXPECT_EQ(stats.GetCount("Topics"), 4u);

    stats.SetModified(false);
    stats.AddCount("Nodes", 3);
    EXPECT_EQ(stats.GetCount("Nodes"), 0u);
    EXPECT_EQ(stats.GetCount(), 1u);
    EXPECT_FALSE(stats.IsModified());
}

TEST(TzSort, SortsOnAKeyPartWithoutRegardToCaseAndKeepsEqualOrder) {
    const struct {
        int start, length;
        std::vector<std::string> in, out;
    } cases[] = {
        {2, 3, {"xxBBB", "yyAAA"}, {"yyAAA", "xxBBB"}},
        {0, 0, {"beta", "Alpha", "alpha", "ALPHA"}, {"Alpha", "alpha", "ALPHA", "beta"}},
        {1, 1, {"zb", "ya", "xB", "wA"}, {"ya", "wA", "zb", "xB"}},
        {5, 2, {"abcdefg", "ab", "abcdeaa"}, {"ab", "abcdeaa", "abcdefg"}},
        {0, 0, {"only"}, {"only"}},
    };
    for (const auto& c : cases) {
        CTzSort sort;
        sort.m_List = c.in;
        sort.Sort(c.start, c.length);
        EXPECT_EQ(sort.m_List, c.out) << c.in.front();
    }
}

// The prefix-keyed order is the stable sort's by TzKeyCompare and the tie, on
// names that share long beginnings, differ in case before and after the
// sixteenth byte, hold NULs and bytes outside ASCII, and tie by name; sorted
// whole, or in parts on threads (an odd number of parts too). Neighbours
// told apart by their first bytes have names that differ.
TEST(TzKeyOrder, IsTheStableSortByNameThenTie) {
    for (const auto& [count, threads] : {std::pair{4000, 1u}, std::pair{30000, 3u}, std::pair{30000, 4u}}) {
        const std::string letters("aAbB\0\x80\xff_[`zZ", 12);
        std::mt19937 random(11);
        std::vector<std::string> names;
        std::vector<int> ties;
        for (int n = 0; n < count; ++n) {
            std::string name = n % 3 == 0 ? "Same beginning for" : "";
            for (int length = std::uniform_int_distribution<int>(0, 20)(random); length > 0; --length)
                name += letters[std::uniform_int_distribution<size_t>(0, letters.size() - 1)(random)];
            names.push_back(n % 7 == 0 && n > 0 ? names[n / 2] : name);
            ties.push_back(std::uniform_int_distribution<int>(0, 2)(random));
        }
        std::vector<uint32_t> indices;
        for (uint32_t n = 0; n < names.size(); n += 1 + n % 2) indices.push_back(n);
        std::shuffle(indices.begin(), indices.end(), random);
        const auto tie = [&](uint32_t a, uint32_t b) { return ties[a] - ties[b]; };
        std::vector<uint32_t> want = indices;
        std::stable_sort(want.begin(), want.end(), [&](uint32_t a, uint32_t b) {
            const int byName = TzKeyCompare(names[a], names[b]);
            return byName != 0 ? byName < 0 : tie(a, b) < 0;
        });
        std::vector<char> same;
        EXPECT_EQ(tz::TzKeyOrder(
                      indices, [&](uint32_t n) -> const std::string& { return names[n]; }, tie, &same, threads),
                  want)
            << count << " on " << threads;
        ASSERT_EQ(same.size(), want.size());
        size_t apart = 0;
        for (size_t k = 1; k < want.size(); ++k)
            if (!same[k]) {
                ++apart;
                ASSERT_NE(TzKeyCompare(names[want[k - 1]], names[want[k]]), 0) << k;
            }
        EXPECT_GT(apart, want.size() / 4) << count;
    }
}

// A text found without regard to the case of ASCII letters only; a match
// after a partial one; the empty text in every text.
TEST(TzCaseFind, ContainsLoweredFindsTheLoweredText) {
    const struct {
        const char* text;
        const char* lower;
        bool found;
    } cases[] = {
        {"The GARDEN", "garden", true}, {"Garden", "gard", true},  {"aaB", "ab", true},     {"abAB", "bab", true},
        {"ab", "abc", false},           {"", "", true},            {"abc", "", true},       {"\xC9t\xC9", "\xe9", false},
        {"\xE9t\xE9", "\xe9t", true},   {"x[y", "{", false},        {"A-Z", "a-z", true},    {"Smith", "smith ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(tz::ContainsLowered(c.text, c.lower), c.found) << c.text << " / " << c.lower;
}

// The folded prefix of every byte value at every place of the eight, and of
// names shorter than the prefix: what folding byte by byte gives.
TEST(TzKeyOrder, FoldedPrefixFoldsEachByteAlone) {
    const auto byBytes = [](const std::string& name, size_t from) {
        uint64_t packed = 0;
        for (size_t i = 0; i < 8; ++i) {
            unsigned char c = from + i < name.size() ? static_cast<unsigned char>(name[from + i]) : 0;
            if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + ('a' - 'A'));
            packed = (packed << 8) | c;
        }
        return packed;
    };
    for (int c = 0; c < 256; ++c)
        for (size_t at = 0; at < 10; ++at) {
            std::string name = "@Z[a`{" + std::string(at, 'M');
            name += static_cast<char>(c);
            for (const size_t from : {size_t(0), size_t(3), size_t(8), size_t(20)})
                ASSERT_EQ(tz::detail::FoldedPrefix(name, from), byBytes(name, from)) << c << " at " << at;
        }
}

// The key comparison gives what folding and comparing byte by byte gives
// (the difference of the first differing folded bytes, else the lengths), on
// names that differ at every place of a word, in case only, in bytes outside
// ASCII and NULs, and in length; from a place both agree before, the same.
TEST(TzKeyCompare, IsTheFirstDifferingFoldedByteThenTheLength) {
    const auto byBytes = [](const std::string& a, const std::string& b) {
        const auto fold = [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : int(u);
        };
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (const int d = fold(a[i]) - fold(b[i]); d != 0) return d;
        return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    };
    const std::string letters("aAzZ@[`{\0\x7f\x80\xc1\xe1\xff", 14);
    std::mt19937 random(5);
    for (int n = 0; n < 20000; ++n) {
        std::string a;
        for (int length = std::uniform_int_distribution<int>(0, 26)(random); length > 0; --length)
            a += letters[std::uniform_int_distribution<size_t>(0, letters.size() - 1)(random)];
        std::string b = a;
        switch (n % 4) {
            case 0: b.resize(std::uniform_int_distribution<size_t>(0, a.size())(random)); break;
            case 1: if (!b.empty()) b[std::uniform_int_distribution<size_t>(0, b.size() - 1)(random)] ^= 0x20; break;
            case 2: b += letters[n % letters.size()]; break;
            default:
                if (!b.empty())
                    b[std::uniform_int_distribution<size_t>(0, b.size() - 1)(random)] = letters[n % letters.size()];
        }
        ASSERT_EQ(TzKeyCompare(a, b), byBytes(a, b)) << n;
        ASSERT_EQ(TzKeyCompare(b, a), byBytes(b, a)) << n;
        size_t agree = 0;
        while (agree < std::min(a.size(), b.size()) && byBytes(a.substr(agree, 1), b.substr(agree, 1)) == 0) ++agree;
        ASSERT_EQ(TzKeyCompareFrom(a, b, agree), byBytes(a, b)) << n;
    }
}
