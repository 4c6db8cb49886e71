// The edit sheets' model without widgets: the page tables, the type page a
// reference opens on, the shared working copy across page switches and OK,
// and the editor's Tab rule.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "TzRefCore.h"
#include "TzRefSheetModel.h"

namespace {

TEST(RefEditRules, TabFillsToTheNextTabColumn) {
    const struct {
        int column, spaces, blanks;
    } cases[] = {{0, 4, 4}, {5, 4, 3}, {8, 4, 4}, {7, 8, 1}, {3, 0, 1}, {2, -3, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(TzTabBlanks(c.column, c.spaces), c.blanks) << c.column << " / " << c.spaces;
}

TEST(RefSheetPages, TypeOpensItsPageWithoutRegardToCase) {
    const struct {
        const char* type;
        int page;
    } cases[] = {{"Article", 0}, {"book", 1}, {"BOOKLET", 2}, {"Manual", 3}, {"paper", 4},
                 {"techrpt", 5}, {"UnPub", 6}, {"COMMENT", 7}, {"", 7},      {"Thesis", 7}};
    for (const auto& c : cases) EXPECT_EQ(TzRefTypePageIndex(c.type), c.page) << c.type;
    ASSERT_EQ(TzRefTypePages().size(), 8u);
    EXPECT_STREQ(TzRefTypePages()[6].caption, "Unpublished");
    EXPECT_STREQ(TzRefTypePages()[6].storedType, "UnPub");
}

std::set<int> StoredFields(const TzRefPageDef& page) {
    std::set<int> fields;
    for (const TzRefPageCtrl& c : page.controls)
        if (c.stored && c.field > 0) fields.insert(c.field);
    return fields;
}

bool Shows(const TzRefPageDef& page, int field) {
    for (const TzRefPageCtrl& c : page.controls)
        if (c.field == field) return true;
    return false;
}

// Between them the topic pages store every text but the type, e-mail and
// web address, each on the pages that show it; no page of either sheet
// touches e-mail or web address, and the key is changed on the topic sheet
// only.
TEST(RefSheetPages, FieldsShownAndStored) {
    std::set<int> topicStored;
    for (const TzRefPageDef& page : TzRefTopicPages())
        for (int f : StoredFields(page)) topicStored.insert(f);
    std::set<int> expected;
    for (int f = 2; f <= 29; ++f) expected.insert(f);
    EXPECT_EQ(topicStored, expected);
    EXPECT_TRUE(Shows(TzRefTopicPages()[0], 1));  // the identity page shows the type...
    EXPECT_FALSE(StoredFields(TzRefTopicPages()[0]).count(1));  // ...and never stores it

    for (const TzRefPageDef& page : TzRefTypePages()) {
        const std::set<int> stored = StoredFields(page);
        EXPECT_TRUE(Shows(page, 2)) << page.className;
        for (int f : {2, 30, 31}) EXPECT_FALSE(stored.count(f)) << page.className << " " << f;
        for (int f : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 19, 28}) EXPECT_TRUE(stored.count(f)) << page.className << " " << f;
    }
    // What sets the pages apart (field 14 publisher, 16 journal, 18 report
    // type, 26 institution).
    const struct {
        int page, field;
        bool stored;
    } own[] = {{0, 16, true}, {0, 14, false}, {1, 14, true}, {1, 29, true}, {4, 16, true},
               {4, 17, true}, {5, 18, true}, {5, 26, true}, {6, 14, false}, {7, 1, true}};
    for (const auto& o : own)
        EXPECT_EQ(StoredFields(TzRefTypePages()[size_t(o.page)]).count(o.field) == 1, o.stored)
            << o.page << " " << o.field;
}

RefRecord Article() {
    RefRecord ref;
    tzref::InitNewRecord(ref, 103);
    ref.texts[0] = "Article";
    ref.texts[1] = "Okafor:2010a";
    ref.texts[2] = "Mulch and Moisture";
    ref.texts[7] = "mulch;water";
    ref.texts[29] = "chidi@example.org";
    ref.texts[30] = "http://example.org/mulch";
    return ref;
}

struct Stores {
    std::vector<RefRecord> records;
    std::vector<int> numbers;
    bool fail = false;
    TzRefSheetModel::StoreFn Fn() {
        return [this](const RefRecord& ref, int refNo) {
            if (fail) return false;
            records.push_back(ref);
            numbers.push_back(refNo);
            return true;
        };
    }
};

TEST(RefSheetModel, TheActivePageOnOkDecidesTheType) {
    const struct {
        std::vector<int> visits;  // pages activated after opening
        const char* type;
        size_t stores;
    } cases[] = {
        {{}, "Article", 1},
        {{1}, "Book", 2},
        {{1, 0}, "Article", 2},
        {{6}, "UnPub", 2},
    };
    for (const auto& c : cases) {
        TzRefSheetModel sheet(TzRefTypePages());
        sheet.Load(Article(), 103);
        sheet.Open(true);
        ASSERT_EQ(sheet.ActivePage(), 0);
        for (int page : c.visits) sheet.Activate(page);
        Stores stores;
        ASSERT_TRUE(sheet.Ok(stores.Fn()));
        ASSERT_EQ(stores.records.size(), c.stores);
        for (const RefRecord& r : stores.records) {
            EXPECT_EQ(r.texts[0], c.type);
            EXPECT_EQ(r.texts[29], "chidi@example.org");
            EXPECT_EQ(r.texts[30], "http://example.org/mulch");
            EXPECT_EQ(r.texts[1], "Okafor:2010a");
        }
        EXPECT_EQ(stores.numbers.front(), 103);
        // Never activated pages store nothing.
        for (size_t i = 2; i < sheet.PageCount(); ++i)
            if (i != 6) EXPECT_FALSE(sheet.Page(i).IsCreated()) << i;
    }
}

TEST(RefSheetModel, EditsTravelThroughTheWorkingCopy) {
    TzRefSheetModel sheet(TzRefTypePages());
    sheet.Load(Article(), 103);
    sheet.Open(true);
    sheet.Activate(1);
    sheet.Page(1).Edit(1021, "Mulch, Moisture and More");
    sheet.Page(1).Edit(1178, "1");
    sheet.Activate(0);
    EXPECT_EQ(sheet.Page(0).Shown(1021), "Mulch, Moisture and More");
    EXPECT_EQ(sheet.Page(0).Shown(1178), "1");
    Stores stores;
    ASSERT_TRUE(sheet.Ok(stores.Fn()));
    EXPECT_EQ(stores.records.back().texts[2], "Mulch, Moisture and More");
    EXPECT_EQ(stores.records.back().selected, 1);
    EXPECT_EQ(stores.records.back().texts[0], "Article");

    // A typed type on the Other page is stored as typed.
    TzRefSheetModel other(TzRefTypePages());
    RefRecord comment = Article();
    comment.texts[0] = "COMMENT";
    other.Load(comment, 103);
    other.Open(true);
    ASSERT_EQ(other.ActivePage(), 7);
    EXPECT_EQ(other.Page(7).Shown(1152), "COMMENT");
    other.Page(7).Edit(1152, "Thesis");
    Stores typed;
    ASSERT_TRUE(other.Ok(typed.Fn()));
    EXPECT_EQ(typed.records.back().texts[0], "Thesis");
}

TEST(RefSheetModel, TopicPagesShareKeywordsAndStoreWhenShown) {
    TzRefSheetModel sheet(TzRefTopicPages());
    sheet.Load(Article(), 103);
    sheet.Open(false);
    EXPECT_EQ(sheet.ActivePage(), 0);
    EXPECT_TRUE(sheet.Page(0).IsModified());  // the reference number is never empty
    sheet.Activate(2);                         // notes
    sheet.Page(2).Edit(1153, "mulch;water;drought");
    sheet.Activate(1);  // abstract
    EXPECT_EQ(sheet.Page(1).Shown(1153), "mulch;water;drought");
    sheet.Activate(5);  // sponsor: only empty single-line fields
    EXPECT_FALSE(sheet.Page(5).IsModified());
    sheet.Activate(0);
    sheet.Page(0).Edit(1190, "Okafor:2010b");
    Stores stores;
    ASSERT_TRUE(sheet.Ok(stores.Fn()));
    EXPECT_EQ(stores.records.size(), 3u);  // identity, abstract and notes pages
    EXPECT_EQ(stores.records.back().texts[1], "Okafor:2010b");
    EXPECT_EQ(stores.records.back().texts[7], "mulch;water;drought");
    EXPECT_EQ(stores.records.back().texts[0], "Article");
    EXPECT_EQ(stores.records.back().texts[30], "http://example.org/mulch");
}

// A failed store leaves its page modified, so OK can be pressed again.
TEST(RefSheetModel, FailedStoreKeepsThePageModified) {
    TzRefSheetModel sheet(TzRefTopicPages());
    sheet.Load(Article(), 103);
    sheet.Open(false);
    Stores stores;
    stores.fail = true;
    EXPECT_FALSE(sheet.Ok(stores.Fn()));
    EXPECT_TRUE(sheet.Page(0).IsModified());
    stores.fail = false;
    EXPECT_TRUE(sheet.Ok(stores.Fn()));
    EXPECT_EQ(stores.records.size(), 1u);
    EXPECT_FALSE(sheet.Page(0).IsModified());
}

}  // namespace
