#include "tz/core/TzEntryList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tz/kb/TzEntries.h"
#include "tz/platform/Archive.h"

namespace {

struct IdOf {
    uint32_t operator()(const CTzFLE& e) const { return e.m_nFID; }
};
using List = TzEntryList<CTzFLE, IdOf>;

// What a walk from the start gives, to hold the indexed answers against.
struct Walk {
    std::vector<const CTzFLE*> entries;

    explicit Walk(List& list) {
        for (List::Position pos = list.Head(); pos;) entries.push_back(list.Next(pos));
    }
    const CTzFLE* FirstNotLess(const std::string& name) const {
        for (const CTzFLE* e : entries)
            if (TzKeyCompare(e->m_strName, name) >= 0) return e;
        return nullptr;
    }
    const CTzFLE* FindName(const std::string& name) const {
        for (const CTzFLE* e : entries)
            if (TzKeyCompare(e->m_strName, name) == 0) return e;
        return nullptr;
    }
    std::vector<const CTzFLE*> Named(const std::string& name) const {
        std::vector<const CTzFLE*> out;
        for (const CTzFLE* e : entries)
            if (TzKeyCompare(e->m_strName, name) == 0) out.push_back(e);
        return out;
    }
    const CTzFLE* FindId(uint32_t id) const {
        for (const CTzFLE* e : entries)
            if (e->m_nFID == id) return e;
        return nullptr;
    }
};

// Random inserts (at their name place or anywhere), removals and sorts: every
// indexed answer equals the walk's, in and out of name order.
TEST(TzEntryListTest, IndexedLookUpsAnswerAsAWalk) {
    std::mt19937 random(20240611);
    const std::vector<std::string> names = {"a", "A", "b", "B.htx", "b.HTX", "c", "Cc", "d", "e", "E"};
    List list;
    uint16_t nextId = 1;
    for (int step = 0; step < 3000; ++step) {
        const unsigned op = random() % 100;
        if (op < 55) {
            auto e = std::make_unique<CTzFLE>();
            e->m_strName = names[random() % names.size()];
            e->m_nFID = random() % 8 == 0 ? uint16_t(random() % nextId + 1) : nextId++;  // some ids twice
            List::Position before = op < 50 ? list.FirstNotLess(e->m_strName) : list.PositionAt(random() % 4);
            list.Insert(before, std::move(e));
        } else if (op < 90 && list.Count() != 0) {
            list.Take(list.PositionAt(random() % list.Count()));
        } else if (op < 94) {
            list.Sort([](const CTzFLE& a, const CTzFLE& b) { return TzKeyCompare(a.m_strName, b.m_strName) < 0; });
        } else if (op < 98) {
            list.Sort([](const CTzFLE& a, const CTzFLE& b) { return a.m_nFID < b.m_nFID; });
        } else if (op == 99) {
            list.Clear();
        }

        const Walk walk(list);
        ASSERT_EQ(list.Count(), walk.entries.size());
        for (const std::string& probe : {std::string("b.htx"), std::string("B"), std::string("cc"),
                                         std::string("0"), std::string("z")}) {
            ASSERT_EQ(List::At(list.FirstNotLess(probe)), walk.FirstNotLess(probe)) << step << " " << probe;
            ASSERT_EQ(List::At(list.FindName(probe)), walk.FindName(probe)) << step << " " << probe;
            std::vector<const CTzFLE*> named;
            list.ForEachNamed(probe, [&](const CTzFLE& e) {
                named.push_back(&e);
                return true;
            });
            ASSERT_EQ(named, walk.Named(probe)) << step << " " << probe;
        }
        for (uint32_t id : {1u, 7u, uint32_t(nextId / 2), uint32_t(nextId - 1)})
            ASSERT_EQ(list.FindId(id), walk.FindId(id)) << step << " " << id;
        if (!walk.entries.empty()) {
            const size_t at = random() % walk.entries.size();
            ASSERT_EQ(List::At(list.PositionAt(at)), walk.entries[at]);
        }
    }
}

// Lists that span many chunks: appends, name-place inserts into full
// chunks, takes that empty whole chunks, and truncation. Walks, indexes and
// name searches agree with the model, and held positions and entry
// addresses stay valid while other entries come and go.
TEST(TzEntryListTest, ManyChunksKeepOrderPositionsAndAddresses) {
    std::mt19937 random(7);
    List list;
    std::vector<std::string> model;  // names in list order
    auto name = [](unsigned n) { return "N" + std::to_string(100000 + n); };
    for (unsigned n = 0; n < 3000; n += 2) {
        CTzFLE e;
        e.m_strName = name(n);
        e.m_nFID = uint16_t(n + 1);
        list.Append(std::move(e));
        model.push_back(name(n));
    }
    const List::Position held = list.FindName(name(1500));
    const CTzFLE* heldEntry = List::At(held);
    for (unsigned n = 1; n < 3000; n += 2) {  // fill every gap: each chunk splits
        auto e = std::make_unique<CTzFLE>();
        e->m_strName = name(n);
        e->m_nFID = uint16_t(n + 1);
        const List::Position before = list.FirstNotLess(e->m_strName);
        list.Insert(before, std::move(e));
        model.insert(std::lower_bound(model.begin(), model.end(), name(n)), name(n));
    }
    for (int k = 0; k < 1200; ++k) {  // take a run out of the middle, emptying chunks
        const size_t at = 200 + random() % 50;
        if (model[at] == name(1500)) continue;
        list.Take(list.PositionAt(at));
        model.erase(model.begin() + long(at));
    }
    ASSERT_TRUE(list.InNameOrder());
    EXPECT_EQ(List::At(held), heldEntry);
    EXPECT_EQ(heldEntry->m_strName, name(1500));
    EXPECT_EQ(list.FindId(1501), heldEntry);

    std::vector<std::string> walked;
    for (List::Position pos = list.Head(); pos;) walked.push_back(list.Next(pos)->m_strName);
    ASSERT_EQ(walked, model);
    for (size_t i = 0; i < model.size(); i += 97) {
        EXPECT_EQ(List::At(list.PositionAt(i))->m_strName, model[i]);
        EXPECT_EQ(List::At(list.FirstNotLess(model[i])), List::At(list.PositionAt(i)));
    }
    EXPECT_EQ(list.HighestId(), 3000u);

    list.TruncateTo(100);
    ASSERT_EQ(list.Count(), 100u);
    EXPECT_EQ(List::At(list.PositionAt(99))->m_strName, model[99]);
    EXPECT_FALSE(list.PositionAt(100));
    EXPECT_EQ(list.FindId(3000), nullptr);
}

TEST(TzEntryListTest, IdsInUse) {
    List list;
    EXPECT_EQ(list.HighestId(), 0u);
    for (uint16_t id : {3, 1, 2, 5}) {
        auto e = std::make_unique<CTzFLE>();
        e->m_nFID = id;
        list.Insert({}, std::move(e));
    }
    EXPECT_EQ(list.HighestId(), 5u);
    EXPECT_EQ(list.LowestFreeId(0xFFFF), 4u);
    EXPECT_EQ(list.LowestFreeId(3), 0u);
}

// Runs filled in place go after the entries held, with name order, ids and
// walks as for single appends; a run whose fill throws leaves the list as it
// was (free slots reused or not), and every fill starts from a default entry,
// also in the slots that a Clear left for reuse.
TEST(TzEntryListTest, FilledRunsAppendAllOrNone) {
    List list;
    for (const char* name : {"b", "d", "x"}) {
        CTzFLE e;
        e.m_strName = name;
        e.m_nFID = uint16_t(name[0]);
        list.Append(std::move(e));
    }
    list.Take(list.FindName("x"));  // a free slot for the runs to take first
    const CTzFLE* held = List::At(list.FindName("b"));

    // Fills entries named from `names`, ids from 1; throws at `failAt`.
    auto run = [&](std::vector<std::string> names, size_t count, size_t failAt) {
        size_t n = 0;
        list.AppendFilled(count, count, [&](CTzFLE& e) {
            ASSERT_TRUE(e.m_strName.empty() && e.m_nFID == 0 && e.m_cFlag == '0') << "entry not default";
            e.m_strName = names[n];
            e.m_nFID = uint16_t(++n);
            if (n == failAt) throw CArchiveException(CArchiveException::endOfFile, "cut");
        });
    };
    auto names = [&] {
        std::vector<std::string> out;
        for (List::Position pos = list.Head(); pos;) out.push_back(list.Next(pos)->m_strName);
        return out;
    };

    EXPECT_THROW(run({"e", "f", "g"}, 3, 2), CArchiveException);
    EXPECT_THROW(run({"e"}, 1000, 1), CArchiveException);  // a count beyond the entries
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.HighestId(), uint32_t('d'));

    run({"e", "f"}, 2, 0);
    EXPECT_TRUE(list.InNameOrder());
    EXPECT_EQ(List::At(list.FirstNotLess("c")), List::At(list.FindName("d")));
    run({"a", "c"}, 2, 0);  // out of name order from the run's first entry on
    EXPECT_FALSE(list.InNameOrder());
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "d", "e", "f", "a", "c"}));
    EXPECT_EQ(List::At(list.FindName("a"))->m_nFID, 1u);
    EXPECT_EQ(List::At(list.FindName("b")), held);
    EXPECT_EQ(list.FindId(2)->m_strName, "f");  // the first with id 2 in list order

    size_t seen = 0;
    list.ForEachFrom(4, [&](const CTzFLE& e) { EXPECT_EQ(e.m_strName, seen++ ? "c" : "a"); });
    EXPECT_EQ(seen, 2u);

    list.Clear();
    std::vector<std::string> many;
    for (int n = 0; n < 2500; ++n) many.push_back("N" + std::to_string(10000 + n));
    run(many, many.size(), 0);
    EXPECT_EQ(names(), many);
    EXPECT_TRUE(list.InNameOrder());
    EXPECT_EQ(List::At(list.PositionAt(1234))->m_strName, many[1234]);
    list.Clear();
    EXPECT_THROW(run(many, many.size(), 2000), CArchiveException);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.Head());
    run({"z"}, 1, 0);
    EXPECT_EQ(names(), std::vector<std::string>{"z"});
}

// A row taken whole: the named entries in the given order, each at its place
// in the row (the ones past the last full block moved), the others dropped;
// ids, name searches and positions work on it, and later inserts and takes
// reuse the dropped slots and add blocks as for any list.
TEST(TzEntryListTest, AdoptedRowKeepsItsEntriesWhereTheyAre) {
    std::mt19937 random(44);
    auto name = [](unsigned n) { return "N" + std::to_string(100000 + n); };
    List list;
    for (unsigned n = 0; n < 5; ++n) {  // held before: all go
        CTzFLE e;
        e.m_strName = name(n);
        e.m_nFID = uint16_t(60000 + n);
        list.Append(std::move(e));
    }
    constexpr unsigned kRow = 2600;  // two full blocks and a part
    std::vector<CTzFLE> row(kRow);
    for (unsigned n = 0; n < kRow; ++n) {
        row[n].m_strName = name((n * 7919) % kRow);  // not in name order
        row[n].m_nFID = uint16_t(n + 1);
    }
    std::vector<uint32_t> order;
    for (uint32_t n = 0; n < kRow; ++n)
        if (n % 13 != 5) order.push_back(n);  // every 13th dropped
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return TzKeyCompare(row[a].m_strName, row[b].m_strName) < 0; });
    std::vector<std::string> model;
    for (uint32_t n : order) model.push_back(row[n].m_strName);
    const CTzFLE* first = row.data();
    list.Adopt(std::move(row), order);

    ASSERT_EQ(list.Count(), order.size());
    ASSERT_TRUE(list.InNameOrder());
    std::vector<std::string> walked;
    for (List::Position pos = list.Head(); pos;) walked.push_back(list.Next(pos)->m_strName);
    ASSERT_EQ(walked, model);
    EXPECT_EQ(list.FindId(1), first);
    EXPECT_EQ(list.FindId(2000), first + 1999);
    EXPECT_EQ(list.FindId(6), nullptr);  // dropped
    EXPECT_EQ(list.FindId(60000), nullptr);  // held before
    ASSERT_NE(list.FindId(kRow), nullptr);
    EXPECT_EQ(list.FindId(kRow)->m_strName, name(((kRow - 1) * 7919) % kRow));
    EXPECT_EQ(list.HighestId(), kRow);

    const CTzFLE* held = List::At(list.FindName(model[1000]));
    for (unsigned n = 0; n < 1500; ++n) {  // the dropped slots, then new blocks
        auto e = std::make_unique<CTzFLE>();
        e->m_strName = name(kRow + random() % 3000);
        e->m_nFID = uint16_t(kRow + 1 + n);
        const List::Position before = list.FirstNotLess(e->m_strName);
        model.insert(std::upper_bound(model.begin(), model.end(), e->m_strName,
                                      [](const std::string& a, const std::string& b) { return TzKeyCompare(a, b) < 0; }),
                     e->m_strName);
        list.Insert(before, std::move(e));
    }
    for (int k = 0; k < 700; ++k) {
        const size_t at = random() % model.size();
        if (model[at] == held->m_strName) continue;
        list.Take(list.PositionAt(at));
        model.erase(model.begin() + long(at));
    }
    walked.clear();
    for (List::Position pos = list.Head(); pos;) walked.push_back(list.Next(pos)->m_strName);
    ASSERT_EQ(walked, model);
    EXPECT_EQ(List::At(list.FindName(held->m_strName)), held);
    for (size_t i = 0; i < model.size(); i += 101)
        EXPECT_EQ(List::At(list.FirstNotLess(model[i])), List::At(list.PositionAt(i))) << i;

    // A short row (no full block) after a long one.
    std::vector<CTzFLE> small(3);
    for (unsigned n = 0; n < 3; ++n) {
        small[n].m_strName = name(2 - n);
        small[n].m_nFID = uint16_t(n + 1);
    }
    list.Adopt(std::move(small), {2, 0});
    walked.clear();
    for (List::Position pos = list.Head(); pos;) walked.push_back(list.Next(pos)->m_strName);
    EXPECT_EQ(walked, (std::vector<std::string>{name(0), name(2)}));
    EXPECT_EQ(list.FindId(2), nullptr);
    EXPECT_EQ(list.HighestId(), 3u);
}

}  // namespace
