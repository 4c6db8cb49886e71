// The sample food-log type as a whole, and the plug-in loaded by name.
#include "DbmFixture.h"
#include "TzDBF.h"
#include "TzDBV.h"
#include "TzDbDict.h"
#include "tz/core/TzDLM.h"

TEST_F(DbmFiles, SampleFoodTypeLoadsEveryTableViewAndMap) {
    CopySamples();
    tz::dbm::CTzTypeDict dict;
    ASSERT_TRUE(tz::dbm::ReadTypeDictionary(m_app, "Food", dict));

    CTzDBFList tables(&m_app);
    for (const std::string& t : dict.tables) tables.AddTable(t);
    for (const std::string& t : dict.tables) {
        CTzDBF* table = tables.OpenDBF("Food", t, false);
        ASSERT_NE(table, nullptr) << t;
        EXPECT_EQ(table->GetElementCount(), 12) << t;
        EXPECT_EQ(table->GetFldSpecList().GetCount(), 13) << t;
        for (const std::string& index : table->GetIndexNames()) {
            tz::dbm::CTzIndexDef def;
            ASSERT_TRUE(tz::dbm::ReadIndexDefinition(m_app, "Food", t, index, "12/14/26", def)) << index;
            EXPECT_GT(def.sortField, 0) << t << " " << index;
        }
    }
    EXPECT_EQ(tables.OpenDBF("Food", "Meals", false)->GetIndexNames(), (std::vector<std::string>{"I00", "I20"}));

    CTzDBVList views(&m_app);
    for (const std::string& v : dict.views) views.AddView(v);
    for (const std::string& v : dict.views) {
        CTzDBV* view = views.OpenView("Food", v);
        ASSERT_NE(view, nullptr) << v;
        EXPECT_FALSE(view->GetTitle().empty()) << v;
        EXPECT_GT(view->GetFieldMap().GetColumnCount(), 0) << v;
        EXPECT_NE(std::find(dict.tables.begin(), dict.tables.end(), view->GetFileName(0)), dict.tables.end()) << v;
    }

    for (const char* name : {"MealSep", "MealMath"}) {
        CTzRecMap map(&m_app);
        ASSERT_TRUE(map.Load("Food", name)) << name;
        EXPECT_TRUE(map.IsLoaded()) << name;
        EXPECT_EQ(map.GetMap().m_items.GetCount(), 13) << name;
    }
    // The day's total through "MealMath": a label and a padded number.
    CTzRecMap math(&m_app);
    ASSERT_TRUE(math.Load("Food", "MealMath"));
    CTzDBF* meals = tables.OpenDBF("Food", "Meals", false);
    const std::string type = "Math";
    meals->SetCurRecNo(meals->AppendRecord(&type));
    CTzString* record = meals->GetRecord(meals->GetCurRecNo(), true);
    record->SetField("Supper", 9);
    record->SetField("15.5", 10);
    CTzString out;
    EXPECT_TRUE(math.Apply(*record, out, &meals->GetFldSpecList()));
    EXPECT_EQ(tz::dbm::FieldOf(out.GetCurrentLine(), 8), "Total");
    EXPECT_EQ(tz::dbm::FieldOf(out.GetCurrentLine(), 9), "Supper " + std::string(22, '.') + ":");  // length 30
    EXPECT_EQ(tz::dbm::FieldOf(out.GetCurrentLine(), 10), "15.5");  // right-aligned, read trimmed
    EXPECT_NE(out.GetCurrentLine().find("<>  15.5<>"), std::string::npos);
}

TEST_F(DbmFiles, PluginLoadsByNameAndAnswersItsExports) {
    CTzDLMList loader;
    EXPECT_EQ(loader.CallDll("TzBDLL10", "RunDBM", nullptr), -10);
    EXPECT_EQ(loader.CallDll("TzBDLL10", "OpenDBF", nullptr), -11);
    EXPECT_EQ(loader.CallDll("TzBDLL10", "NewDBF", nullptr), -12);
    EXPECT_EQ(loader.State("TzBDLL10"), TzPluginState::Loaded);
    EXPECT_TRUE(m_app.Logged("LCS150 RunDBM was called. "));
    EXPECT_TRUE(m_app.Logged("LCS152 NewDBF was called. "));
}
