// The database document's record commands on the sample food log, with the
// message boxes answered by script and the data files compared with goldens.
#include "DbDocFixture.h"
#include "TzDBI.h"

TEST_F(DbmDocument, FoodLogCommandsFromIndexesToGoldenFiles) {
    RecordingDoc doc(false, &m_app);
    ASSERT_TRUE(doc.OpenTables(kFoodLog));
    EXPECT_EQ(doc.GetDBType(), "Food");
    EXPECT_EQ(doc.GetFileTypeName(), "Food");
    CTzDBF* food = doc.GetTable();

    const struct {
        const char* index;
        std::vector<int> records;
    } meals[] = {{"I01", {3, 1}}, {"I02", {2, 10}}, {"I03", {4}}, {"I04", {5}}, {"I05", {6, 8, 9}}, {"I06", {7}}};
    for (const auto& m : meals) {
        ASSERT_TRUE(food->SelectIndex(m.index)) << m.index;
        EXPECT_EQ(Order(doc), m.records) << m.index;
    }
    std::string sum;
    ASSERT_TRUE(food->SelectIndex("I05"));
    ASSERT_TRUE(doc.SumField("beverage", 10, sum));  // 1.5 + 2 + "x"
    EXPECT_EQ(sum, "3.50");

    // Mark all under "I01": the breakfasts only.
    ASSERT_TRUE(food->SelectIndex("I01"));
    doc.SetCurRecNo(3);
    doc.OnMarkAll();
    for (int r = 1; r <= 10; ++r) EXPECT_EQ(doc.IsSelected(r), r == 1 || r == 3) << r;
    EXPECT_EQ(doc.GetCurRecNo(), 3);

    // Delete the last record and remove it.
    food->SelectNoIndex();
    doc.SetCurRecNo(10);
    m_boxes.Answer(IDYES);
    doc.OnDeleteRecord();
    EXPECT_EQ(m_boxes.Texts().back(), "DFS141 Remove Rec Number 10 from Food Data Base?");
    EXPECT_EQ(food->GetLineCount(), 9);
    EXPECT_EQ(doc.GetCurRecNo(), 9);

    // Sequence in sort order, then a field in every record.
    ASSERT_TRUE(food->SelectIndex("I00"));
    EXPECT_EQ(Order(doc), (std::vector<int>{2, 3, 4, 6, 1, 5, 7, 8, 9}));
    m_boxes.Answer(IDYES);
    doc.OnSequence();
    EXPECT_EQ(Field(doc, 2, 3), "1");
    EXPECT_EQ(Field(doc, 9, 3), "9");
    m_boxes.Answer(IDYES);
    doc.ModifyField(11, "", "logged");
    EXPECT_EQ(Field(doc, 5, 11), "logged");

    // Copy the marked meals day and append it to the food log through "MealSep".
    ASSERT_NE(doc.OpenDBF("Meals"), nullptr);
    ASSERT_TRUE(doc.CopyMarked());
    EXPECT_EQ(m_boxes.Texts().back(), "DFS133 1 Meals Records copied to clipboard.");
    EXPECT_FALSE(doc.IsSelected(1));
    ASSERT_EQ(doc.OpenDBF("food"), food);
    ASSERT_TRUE(doc.AppendFromClipboard());
    EXPECT_EQ(Field(doc, 10, 9), "End of day");
    EXPECT_EQ(Field(doc, 10, 6), "Meals");

    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(ReadBytes(Kb() / "Food.flr"), ReadBytes(Golden("FoodCommands.flr")));

    // The recipe script totals the recipe the user is on.
    ASSERT_NE(doc.OpenDBF("Recipe"), nullptr);
    doc.SetCurRecNo(1);
    ASSERT_TRUE(doc.RunMath("Recipe"));
    EXPECT_EQ(doc.GetCurRecNo(), 5);
    EXPECT_EQ(Field(doc, 5, 10), "9.90");  // 7.9 + 2 + "x"; the soup is another recipe
    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(ReadBytes(Kb() / "Recipe.flr"), ReadBytes(Golden("RecipeTotal.flr")));
}
