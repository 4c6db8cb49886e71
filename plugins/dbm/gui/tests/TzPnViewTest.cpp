// The food log offscreen: "Append Summary Record" on each table, and the
// document's commands that open further record lists.
#include "DbViewFixture.h"
#include "TzPnDB.h"

namespace {

// Two meals on one day: twelve and a half and three.
std::string TwoMeals() {
    return "0<>0<>1<>12/03/26<>07:00:00<>Meals<>12/03/26<>Lunch<>Soup<>12.5<><><>\r\n"
           "0<>0<>2<>12/03/26<>07:00:00<>Meals<>12/03/26<>Dinner<>Bread<>3<><><>\r\n";
}

}  // namespace

class FoodLogWindow : public DbViewWindow {
protected:
    CTzDBView* OpenOn(const std::string& table, const std::string& viewName) {
        if (!Open(TZ_RUNTIME_CLASS(CTzPnDB), TZ_RUNTIME_CLASS(CTzPnView))) return nullptr;
        return ShowView(table, viewName);
    }
};

TEST_F(FoodLogWindow, AppendSummaryOnTheFoodTableDoesNothing) {
    CTzDBView* view = OpenOn("Food", "Items");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->RunCommand(ID_DBV_APPEND_SUMMARY));
    EXPECT_EQ(m_doc->GetRecordCount(), 10);
    EXPECT_EQ(view->GetItemCount(), 10);
}

TEST_F(FoodLogWindow, ClosingADayAppendsSeparatorAndTotalOfTheMealsOnly) {
    struct Case {
        bool withMealMath;
        std::string label;  // field 8 of the summary, from the map in use
    };
    for (const Case& c : {Case{true, "Total"}, Case{false, "--------"}}) {
        SCOPED_TRACE(c.withMealMath);
        WriteBytes(Kb() / "Meals.flr", TwoMeals());
        if (!c.withMealMath) fs::remove(Dbd() / "Food" / "MealMath.map");
        CTzDBView* view = OpenOn("Meals", "Meals");
        ASSERT_NE(view, nullptr);
        for (int day = 0; day < 2; ++day) {
            view->RunCommand(ID_DBV_APPEND_SUMMARY);
            const int sep = 3 + 2 * day;
            const int math = sep + 1;
            ASSERT_EQ(m_doc->GetRecordCount(), math);
            EXPECT_EQ(view->GetItemCount(), math);
            EXPECT_EQ(Field(*m_doc, sep, 6), "Sep");
            EXPECT_EQ(Field(*m_doc, sep, 9), "End of day");
            EXPECT_EQ(Field(*m_doc, math, 6), "Math");
            EXPECT_EQ(Field(*m_doc, math, 8), c.label);
            EXPECT_EQ(Field(*m_doc, math, 10), "15.50");
            // The row of the summary shows what was stored.
            EXPECT_EQ(view->GetItemText(view->FindItem(math), 5), "15.50");
        }
        m_doc->OnCloseDocument();
        delete m_doc;
        m_doc = nullptr;
        Settle();
    }
}

TEST_F(FoodLogWindow, AppendSummaryOnARecipeRunsItsScript) {
    CTzDBView* view = OpenOn("Recipe", "Recipe");
    ASSERT_NE(view, nullptr);
    const int before = m_doc->GetRecordCount();
    view->RunCommand(ID_DBV_APPEND_SUMMARY);
    EXPECT_EQ(m_doc->GetRecordCount(), before + 1);
    EXPECT_EQ(view->GetItemCount(), before + 1);
}

TEST_F(FoodLogWindow, AllFoodViewOpensItsListWithoutAskingAndLeavesTheReferenceFileAlone) {
    CTzDBView* meals = OpenOn("Meals", "Meals");
    ASSERT_NE(meals, nullptr);
    m_frame->GetWidget()->show();
    meals->GetParentFrame()->ActivateFrame();
    Settle();
    ASSERT_TRUE(m_doc->OnCmdMsg(ID_PN_ALL_FOOD, TzCmdCall::Run, nullptr));
    Settle();
    ASSERT_EQ(m_doc->GetViews().size(), 2u);
    auto* food = dynamic_cast<CTzPnView*>(m_doc->GetViews().back());
    ASSERT_NE(food, nullptr);
    EXPECT_EQ(food->GetTableName(), "Food");
    EXPECT_EQ(food->GetViewName(), "Items");
    EXPECT_EQ(food->GetItemCount(), 10);
    EXPECT_EQ(food->GetParentFrame()->GetWindowText(), "All food items view of Food.flr");
    EXPECT_EQ(m_doc->GetFileTypeName(), "Food");
    EXPECT_EQ(m_app.GetProfileString("DBF", "RefFile", "unset"), "unset");
    EXPECT_TRUE(m_boxes.Texts().empty());
}
