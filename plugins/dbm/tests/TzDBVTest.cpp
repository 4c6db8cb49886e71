// View definitions, each loaded once on its first request.
#include "DbmFixture.h"
#include "TzDBV.h"

TEST_F(DbmFiles, ViewDefinitionColumnsIndexAndNames) {
    WriteBytes(Dbd() / "Food" / "Cols.DBV", Records({
                                                {"!1<>0<>0<>d<>t<>DBVH<>Title<>Inactive<>"},
                                                {"dbvh", "format", "3"},
                                                {"FLD", "FldNo", "7"},
                                                {"FLD", "FldNo", "9"},
                                                {"fld", "fldno", "8"},
                                                {"FLD", "Other", "4"},
                                                {"DBF", "Name", "Food"},
                                                {"DBF", "Name", "Meals"},
                                                {"DBI", "Index", "01"},
                                                {"DBI", "Any", "Date"},
                                            }));
    CTzDBV view(&m_app);
    ASSERT_TRUE(view.Load("Food", "Cols"));
    EXPECT_EQ(view.GetTitle(), "");
    EXPECT_EQ(view.GetFormat(), 3);
    EXPECT_EQ(view.GetIndexName(), "IDate");
    const CTzFldMap& map = view.GetFieldMap();
    ASSERT_EQ(map.GetSize(), 4);
    EXPECT_EQ(map.GetColumnCount(), 3);
    const unsigned fields[] = {0, 7, 9, 8};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(map.GetField(c), fields[c]) << c;
    EXPECT_EQ(view.GetFileName(0), "Food");
    EXPECT_EQ(view.GetFileName(1), "Meals");
    EXPECT_EQ(view.GetFileName(2), "");
    EXPECT_EQ(view.GetFileName(-1), "");
}

TEST_F(DbmFiles, ViewListLoadsADefinitionOnceAndRetriesAFailure) {
    WriteBytes(Dbd() / "Food" / "Items.DBV", Records({{"DBVH", "Title", "All items"}}));
    CTzDBVList views(&m_app);
    views.AddView("Items");
    views.AddView("Empty");
    CTzDBV* first = views.OpenView("Food", "items");
    ASSERT_NE(first, nullptr);
    // The file is read once: a changed file is not read again.
    WriteBytes(Dbd() / "Food" / "Items.DBV", Records({{"DBVH", "Title", "Changed"}}));
    EXPECT_EQ(views.OpenView("Food", "Items"), first);
    EXPECT_EQ(first->GetTitle(), "All items");

    // A missing definition is empty and nothing is created.
    CTzDBV* empty = views.OpenView("Food", "Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->GetFieldMap().IsEmpty());
    EXPECT_EQ(empty->GetFileName(0), "");
    EXPECT_FALSE(fs::exists(Dbd() / "Food" / "Empty.DBV"));
    EXPECT_EQ(views.OpenView("Food", "Unknown"), nullptr);

    // A folder that is missing fails, and the next request tries again.
    CTzDBVList other(&m_app);
    other.AddView("Daily");
    EXPECT_EQ(other.OpenView("Drinks", "Daily"), nullptr);
    EXPECT_TRUE(m_app.Logged("MAW101 Unable to open C:\\KB1\\DBD\\Drinks\\Daily.DBV."));
    WriteBytes(Dbd() / "Drinks" / "Daily.DBV", Records({{"DBVH", "Title", "Daily"}}));
    ASSERT_NE(other.OpenView("Drinks", "Daily"), nullptr);
}

TEST_F(DbmFiles, ViewNamesThatAreNoPlainNamesAreRefused) {
    CTzDBVList views(&m_app);
    views.AddView("../Items");
    EXPECT_EQ(views.OpenView("Food", "../Items"), nullptr);
    EXPECT_TRUE(m_app.Logged("KHE136 Name '../Items' refused: not a plain file name."));
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
}

TEST_F(DbmFiles, SampleFoodViews) {
    CopySamples();
    CTzDBV daily(&m_app);
    ASSERT_TRUE(daily.Load("Food", "Daily"));
    EXPECT_EQ(daily.GetTitle(), "Today's meals");
    EXPECT_EQ(daily.GetFileName(0), "Meals");
    EXPECT_EQ(daily.GetIndexName(), "I20");
    EXPECT_EQ(daily.GetFieldMap().GetColumnCount(), 4);
}
