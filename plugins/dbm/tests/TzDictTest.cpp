// Control records and the dictionaries read through them.
#include "DbmFixture.h"
#include "TzDbDict.h"
#include "TzDbmText.h"

using namespace tz::dbm;

TEST(DbmCtrlRecords, ReadsActiveRecordsWithoutCaseAndTheLastOneWins) {
    const std::string text = Records({
        {"!1<>0<>001<>d<>t<>DBFH<>SelectField<>4<>"},  // inactive
        {"dbfh", "deletefield", "3"},
        {"DBFH", "SelectField", "5"},
        {"DBFH", "SeqNoField", "x7"},    // not a number: not defined
        {"DBFH", "DateField", " -0 "},   // a sign and blanks
        {"DBFH", "TimeField", "12abc"},  // leading digits
        {"DBI", "Index", "01"},
        {"DBI", "Other", "123"},
        {"Unknown", "Key", "9"},
    });
    CTzFileDef def;
    std::string why;
    ASSERT_TRUE(def.Parse(text, why)) << why;
    EXPECT_EQ(def.deleteField, 3);
    EXPECT_EQ(def.selectField, 5);
    EXPECT_EQ(def.seqNoField, 0);
    EXPECT_EQ(def.dateField, 0);
    EXPECT_EQ(def.timeField, 12);
    EXPECT_EQ(def.indexes, (std::vector<std::string>{"I01", "I123"}));
    // "I123" is stored, but an index of that name cannot be opened.
    EXPECT_TRUE(AcceptIndexName("I01"));
    EXPECT_FALSE(AcceptIndexName("I123"));
}

TEST(DbmCtrlRecords, IndexDefinitionSecondSortFieldAndSharedSelection) {
    const std::string text = Records({
        {"DBIH", "SortField", "7"},
        {"dbih", "sortfield", "9"},
        {"!5<>0<>003<>d<>t<>DBII<>Record Type<>Lunch<>"},  // inactive
        {"DBII", "Record Type", "Dinner"},
        {"DBII", "Action Date", "ignored"},
    });
    CTzIndexDef def;
    std::string why;
    ASSERT_TRUE(def.Parse(text, "12/14/26", why)) << why;
    EXPECT_EQ(def.sortField, 9);
    EXPECT_EQ(def.selection, CTzIndexDef::kActionDate);
    EXPECT_EQ(def.selectValue, "12/14/26");

    ASSERT_TRUE(def.Parse(Records({{"DBII", "Action Date", ""}, {"DBII", "record type", "Dinner"}}), "x", why));
    EXPECT_EQ(def.selection, CTzIndexDef::kRecordType);
    EXPECT_EQ(def.selectValue, "Dinner");
}

TEST(DbmCtrlRecords, NumbersPastTheirBoundsRefuseTheDefinition) {
    CTzFileDef def;
    std::string why;
    for (const char* value : {"1001", "-1", "1234567890"}) {
        EXPECT_FALSE(def.Parse(Records({{"DBFH", "TypeField", value}}), why)) << value;
        EXPECT_NE(why.find("TypeField"), std::string::npos) << why;
    }
    EXPECT_TRUE(def.Parse(Records({{"DBFH", "TypeField", "1000"}}), why));
}

TEST(DbmElements, AlignmentsNamesAndUnknownAlignmentKeepsThePrevious) {
    const std::string text = Records({
        {"DBE", "Name", "10", "Heading", "80", "right"},
        {"DBE", "Qty", "5", "Qty", "40", "Sideways"},  // keeps Right
        {"!7<>0<>003<>d<>t<>DBE<>Note<>20<>Note<>90<>CENTER<>"},  // field 1 not tested
        {"DBFH", "Format", "1"},
        {"DBE", "Last", "x", "", "", "Left"},
    });
    CTzElementDef def;
    std::string why;
    ASSERT_TRUE(def.Parse(text, why)) << why;
    ASSERT_EQ(def.elements.size(), 4u);
    EXPECT_EQ(def.elements[0].alignment, kAlignRight);
    EXPECT_EQ(def.elements[1].alignment, kAlignRight);
    EXPECT_EQ(def.elements[2].alignment, kAlignCenter);
    EXPECT_EQ(def.elements[3].alignment, kAlignLeft);
    EXPECT_EQ(def.elements[0].name, "Name");
    EXPECT_EQ(def.elements[0].heading, "Heading");
    EXPECT_EQ(def.elements[0].length, 10);
    EXPECT_EQ(def.elements[0].width, 80);
    EXPECT_EQ(def.elements[3].length, 0);

    // The first element with an unknown alignment is Left; no "DBE" lines: none.
    ASSERT_TRUE(def.Parse(Records({{"DBE", "A", "1", "A", "1", "?"}}), why));
    EXPECT_EQ(def.elements[0].alignment, kAlignLeft);
    ASSERT_TRUE(def.Parse(Records({{"DBFH", "Format", "1"}}), why));
    EXPECT_TRUE(def.elements.empty());
}

TEST(DbmElements, MoreThan150ElementsAreRefused) {
    std::vector<std::vector<std::string>> records(151, {"DBE", "F", "1", "F", "10", "Left"});
    CTzElementDef def;
    std::string why;
    EXPECT_FALSE(def.Parse(Records(records), why));
    EXPECT_NE(why.find("150"), std::string::npos);
    records.pop_back();
    EXPECT_TRUE(def.Parse(Records(records), why));
    EXPECT_EQ(def.elements.size(), 150u);
}

TEST(DbmText, LimitBreachNamesTheLimit) {
    const TextLimits small{64, 3, 10, 2};
    const struct {
        std::string text;
        std::string breach;
    } cases[] = {
        {"a<>b<>\r\nc\r\n", ""},
        {std::string(65, 'x'), "longer than 64 bytes"},
        {"1\r\n2\r\n3\r\n4\r\n", "more than 3 lines"},
        {"1\r\n12345678901\r\n", "line 2 longer than 10 bytes"},
        {"a<>b<>c<>\n", "line 1 holds more than 2 fields"},
    };
    for (const auto& c : cases) EXPECT_EQ(LimitBreach(c.text, small), c.breach) << c.text;
}

TEST_F(DbmFiles, TypeDictionaryMissingReadsEmptyAndCreatesNothing) {
    fs::create_directories(Dbd() / "Food");
    const auto before = Listing(Dbd());
    CTzTypeDict dict;
    EXPECT_TRUE(ReadTypeDictionary(m_app, "Food", dict));
    EXPECT_TRUE(dict.tables.empty());
    EXPECT_EQ(Listing(Dbd()), before);
    // No folder for the type: the dictionary cannot be opened.
    EXPECT_FALSE(ReadTypeDictionary(m_app, "Drinks", dict));
    EXPECT_TRUE(m_app.LoggedPrefix("DFE104 Unable to open C:\\KB1\\DBD\\Drinks\\Drinks.DBD."));
    EXPECT_EQ(Listing(Dbd()), before);
}

TEST_F(DbmFiles, UnsafeNamesFromDictionariesAreRefused) {
    WriteBytes(Dbd() / "Food" / "Food.DBF", Records({{"DBFH", "Format", "1"}}));
    CTzTypeDict dict;
    CTzIndexDef index;
    const std::vector<std::string> names{"..", "a\\b", "a/b", "C:x", std::string("a\x01"), std::string(65, 'n'), ""};
    for (const std::string& name : names) {
        m_app.ClearLines();
        EXPECT_FALSE(ReadTypeDictionary(m_app, name, dict)) << name;
        EXPECT_TRUE(m_app.LoggedPrefix("KHE136 Name '")) << name;
        EXPECT_FALSE(ReadIndexDefinition(m_app, "Food", name, "I00", "", index)) << name;
    }
    EXPECT_FALSE(ReadIndexDefinition(m_app, "Food", "Food", "I/0", "", index));
    EXPECT_TRUE(m_app.Logged("KHE137 Index name 'I/0' refused."));
    EXPECT_FALSE(m_boxes.Texts().empty());
}

TEST_F(DbmFiles, DictionaryPastTheLimitsIsRefusedByName) {
    fs::create_directories(Dbd() / "Food");
    WriteBytes(Dbd() / "Food" / "Food.DBD", Records({{"DBF", "Table", std::string(5000, 'x')}}));
    CTzTypeDict dict;
    EXPECT_FALSE(ReadTypeDictionary(m_app, "Food", dict));
    EXPECT_TRUE(m_app.Logged("DFE104 C:\\KB1\\DBD\\Food\\Food.DBD refused: line 1 longer than 4096 bytes."));
    EXPECT_TRUE(dict.tables.empty());
}

TEST_F(DbmFiles, SampleTypesReadAsDefined) {
    CopySamples();
    CTzTypeDict food;
    ASSERT_TRUE(ReadTypeDictionary(m_app, "Food", food));
    EXPECT_EQ(food.tables, (std::vector<std::string>{"Food", "Meals", "Recipe"}));
    EXPECT_EQ(food.views.size(), 12u);
    CTzTypeDict own;
    ASSERT_TRUE(ReadTypeDictionary(m_app, kDbmType, own));
    EXPECT_EQ(own.tables.size(), 8u);
    EXPECT_TRUE(fs::exists(tz::NativePath(ElementsFilePath(m_app))));

    CTzIndexDef index;
    ASSERT_TRUE(ReadIndexDefinition(m_app, "Food", "Food", "I03", "12/14/26", index));
    EXPECT_EQ(index.sortField, 7);
    EXPECT_EQ(index.selection, CTzIndexDef::kRecordType);
    EXPECT_EQ(index.selectValue, "Dinner");
    ASSERT_TRUE(ReadIndexDefinition(m_app, "Food", "Meals", "I20", "12/14/26", index));
    EXPECT_EQ(index.selection, CTzIndexDef::kActionDate);
    EXPECT_EQ(index.selectValue, "12/14/26");
    // An index the type does not have reads as empty and is not created.
    ASSERT_TRUE(ReadIndexDefinition(m_app, "Food", "Food", "I09", "12/14/26", index));
    EXPECT_EQ(index.sortField, 0);
    EXPECT_FALSE(fs::exists(Dbd() / "Food" / "Food.I09"));
}
