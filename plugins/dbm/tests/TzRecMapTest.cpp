// Field specs, field maps and record maps.
#include "DbmFixture.h"
#include "TzFldSpec.h"
#include "tz/kb/TzString.h"

namespace {

// An input record whose field n holds "f<n>".
CTzString InputRecord(int fields) {
    CTzString record;
    std::string line;
    for (int n = 1; n <= fields; ++n) line += "f" + std::to_string(n) + "<>";
    record.SetCurrentLine(line);
    return record;
}

}  // namespace

TEST(DbmPadToWidth, FillsCutsAndCentres) {
    const struct {
        std::string text;
        int width;
        int alignment;
        bool ok;
        std::string result;
    } cases[] = {
        {"ab", 6, 2, true, "  ab  "},
        {"ab", 7, 2, true, "  ab   "},
        {"ab", 5, 0, true, "ab   "},
        {"ab", 5, 1, true, "   ab"},
        {"abcdefgh", 6, 2, true, "abcdef"},
        {"abcdef", 6, 9, true, "abcdef"},
        {"ab", 5, 3, false, "ab"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(PadToWidth(text, c.width, c.alignment), c.ok) << c.text << " " << c.width;
        EXPECT_EQ(text, c.result) << c.text << " " << c.width << " " << c.alignment;
    }
}

TEST_F(DbmFiles, FieldSpecListWarnsPast100AndStopsAt150) {
    CTzFldSpecList specs(&m_app);
    for (int k = 1; k <= 100; ++k) specs.SetSpec(CTzFldSpec(0, 10, k, "h", "n"), k);
    EXPECT_FALSE(m_app.LoggedPrefix("MDW110"));
    specs.SetSpec(CTzFldSpec(1, 10, 101, "h", "n101"), 101);
    EXPECT_TRUE(m_app.Logged("MDW110 Number fields greater than 100."));
    ASSERT_NE(specs.GetSpec(101), nullptr);
    EXPECT_EQ(specs.GetSpec(101)->m_strName, "n101");
    specs.SetSpec(CTzFldSpec(0, 0, 0, "", "last"), 150);
    ASSERT_NE(specs.GetSpec(150), nullptr);
    specs.SetSpec(CTzFldSpec(0, 0, 0, "", "over"), 151);
    EXPECT_EQ(specs.GetSpec(151), nullptr);
    EXPECT_EQ(specs.GetCount(), 151);
    EXPECT_EQ(specs.GetSpec(0)->m_strName, "");

    CTzMapSpecList items(&m_app);
    for (int k = 1; k <= 101; ++k) items.SetItem(CTzMapItem(k, 0, ""), k);
    EXPECT_TRUE(m_app.Logged("MEW112 Number fields greater than 100."));
    EXPECT_EQ(items.GetItem(101)->m_nField, 101);
}

TEST_F(DbmFiles, ThreeItemMapMakesThreeFields) {
    WriteBytes(Dbd() / "Food" / "Three.map", Records({
                                                 {"DBMap", "Title", "Three"},
                                                 {"MI", "3", "0", ""},
                                                 {"!1<>0<>0<>d<>t<>MI<>4<>1<>Skipped<>"},
                                                 {"mi", "5", "1", "Total"},
                                                 {"MI", "7", "2", ""},
                                             }));
    CTzRecMap map(&m_app);
    ASSERT_TRUE(map.Load("Food", "Three"));
    EXPECT_TRUE(map.IsLoaded());
    EXPECT_EQ(map.GetMap().m_strTitle, "Three");
    EXPECT_EQ(map.GetMap().m_items.GetCount(), 4);  // the inactive item takes no number
    CTzString input = InputRecord(8);
    CTzString output;
    output.SetCurrentLine("old<>");
    EXPECT_TRUE(map.Apply(input, output, nullptr));
    EXPECT_EQ(output.GetCurrentLine(), "f3<>Total<>12/14/26<>");
}

TEST_F(DbmFiles, LabelsPaddingAndFailedOperations) {
    WriteBytes(Dbd() / "Food" / "Ops.map", Records({
                                               {"MI", "1", "4", ""},
                                               {"MI", "2", "4", ""},
                                               {"MI", "3", "5", ""},
                                               {"MI", "4", "3", ""},
                                               {"MI", "1", "6", ""},  // no parameter object: unchanged
                                               {"MI", "1", "9", ""},  // unknown: fails, value kept
                                           }));
    CTzRecMap map(&m_app);
    ASSERT_TRUE(map.Load("Food", "Ops"));
    CTzFldSpecList specs(&m_app);
    specs.SetSpec(CTzFldSpec(0, 0, 8, "", ""), 1);
    specs.SetSpec(CTzFldSpec(0, 0, 8, "", ""), 2);
    specs.SetSpec(CTzFldSpec(2, 0, 7, "", ""), 3);
    CTzString input;
    input.SetCurrentLine("abc  <>abcdefgh<>ab<>x<>");
    CTzString output;
    EXPECT_FALSE(map.Apply(input, output, &specs));
    EXPECT_EQ(output.GetCurrentLine(), "abc ...:<>abcdefg:<>  ab   <>23:30:05<>abc<>abc<>");
    // Without field specs the label and the padding fail too.
    EXPECT_FALSE(map.Apply(input, output, nullptr));
    EXPECT_EQ(output.GetCurrentLine(), "abc<>abcdefgh<>ab<>23:30:05<>abc<>abc<>");
}

TEST_F(DbmFiles, MapFilesMissingUnsafeOrPastTheLimit) {
    fs::create_directories(Dbd() / "Food");
    CTzRecMap map(&m_app);
    EXPECT_FALSE(map.Load("Food", ""));
    EXPECT_TRUE(map.Load("Food", "Absent"));
    EXPECT_FALSE(map.IsLoaded());
    EXPECT_FALSE(fs::exists(Dbd() / "Food" / "Absent.map"));
    EXPECT_FALSE(map.Load("Food", "..\\Food"));
    EXPECT_FALSE(map.Load("NoType", "Absent"));
    EXPECT_TRUE(m_app.Logged("MAW101 Unable to open C:\\KB1\\DBD\\NoType\\Absent.map."));

    std::vector<std::vector<std::string>> items(151, {"MI", "1", "0", ""});
    WriteBytes(Dbd() / "Food" / "Big.map", Records(items));
    EXPECT_FALSE(map.Load("Food", "Big"));
    EXPECT_TRUE(m_app.Logged("MAW101 C:\\KB1\\DBD\\Food\\Big.map refused: more than 150 map items."));
    EXPECT_FALSE(map.IsLoaded());
    items.pop_back();
    WriteBytes(Dbd() / "Food" / "Big.map", Records(items));
    EXPECT_TRUE(map.Load("Food", "Big"));
    EXPECT_EQ(map.GetMap().m_items.GetCount(), 151);
}

TEST_F(DbmFiles, SecondLoadKeepsFurtherItemsAndTheLoadedFlag) {
    CopySamples();
    CTzRecMap map(&m_app);
    ASSERT_TRUE(map.Load("Food", "MealSep"));
    EXPECT_EQ(map.GetInputName(), "Meals");
    WriteBytes(Dbd() / "Food" / "Short.map", Records({{"MI", "9", "1", "Short"}}));
    ASSERT_TRUE(map.Load("Food", "Short"));
    EXPECT_EQ(map.GetMap().m_items.GetItem(1)->m_strArgument, "Short");
    EXPECT_EQ(map.GetMap().m_items.GetCount(), 13);
    EXPECT_EQ(map.GetMap().m_strTitle, "Day separator");
    ASSERT_TRUE(map.Load("Food", "Missing"));
    EXPECT_TRUE(map.IsLoaded());
}

TEST(DbmFldMap, ColumnsAndFields) {
    CTzFldMap map;
    EXPECT_EQ(map.GetField(1), 0u);
    map.SetAtGrow(1, 7);
    map.SetAtGrow(2, 9);
    map.SetAtGrow(0, 0);
    EXPECT_EQ(map.GetColumnCount(), 2);
    EXPECT_EQ(map.GetField(2), 9u);
}
