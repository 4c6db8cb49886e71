// Record commands one by one: what they ask, what they answer, and what
// reaches the data file.
#include "DbDocFixture.h"
#include "TzMath.h"

TEST_F(DbmDocument, DeleteToggleAsksToRemoveOnlyTheLastRecordWhenItSetsTheFlag) {
    const struct {
        const char* what;
        int recNo;
        bool deletedBefore;
        int answer;
        bool asked;
        int lines;
    } cases[] = {
        {"last, Yes removes", 10, false, IDYES, true, 9},
        {"last, No only flags", 10, false, IDNO, true, 10},
        {"last, clearing the flag", 10, true, IDYES, false, 10},
        {"a middle record", 5, false, IDYES, false, 10},
        {"the first record", 1, false, IDYES, false, 10},
    };
    for (const auto& c : cases) {
        RecordingDoc doc(false, &m_app);
        ASSERT_TRUE(doc.OpenTables(kFoodLog)) << c.what;
        if (c.deletedBefore) {
            doc.SetCurRecNo(c.recNo);
            doc.OnDeleteRecord();
        }
        TzScriptedAnswerer boxes;
        boxes.Answer(c.answer);
        doc.SetCurRecNo(c.recNo);
        doc.OnDeleteRecord();
        EXPECT_EQ(boxes.Texts().size(), c.asked ? 1u : 0u) << c.what;
        EXPECT_EQ(doc.GetTable()->GetLineCount(), c.lines) << c.what;
        if (c.lines == 10) EXPECT_EQ(doc.IsDeleted(c.recNo), !c.deletedBefore) << c.what;
    }
}

TEST_F(DbmDocument, MarkingSkipsDeletedRecordsAndCopyUnmarks) {
    RecordingDoc doc(false, &m_app);
    ASSERT_TRUE(doc.OpenTables(kFoodLog));
    doc.SetCurRecNo(1);
    doc.OnDeleteRecord();
    EXPECT_FALSE(doc.ToggleMark(1));
    EXPECT_TRUE(doc.ToggleMark(2));
    doc.OnMarkAll();
    EXPECT_FALSE(doc.IsSelected(1));
    EXPECT_TRUE(doc.IsSelected(10));
    doc.OnUnmarkAll();
    EXPECT_FALSE(doc.IsSelected(2));

    // Nothing marked: zero copied, and nothing appended.
    ASSERT_TRUE(doc.CopyMarked());
    EXPECT_EQ(m_boxes.Texts().back(), "DFS133 0 Food Records copied to clipboard.");
    ASSERT_TRUE(doc.AppendFromClipboard());
    EXPECT_EQ(doc.GetTable()->GetLineCount(), 10);

    // Lines of another file type without an input map for it: empty records.
    doc.SetCurRecNo(4);
    doc.OnMarkRecord();
    ASSERT_TRUE(doc.CopyMarked());
    ASSERT_NE(doc.OpenDBF("Recipe"), nullptr);
    ASSERT_TRUE(doc.AppendFromClipboard());
    EXPECT_EQ(doc.GetTable()->GetLineCount(), 5);
    EXPECT_EQ(Field(doc, 5, 6), "Recipe");
    EXPECT_EQ(Field(doc, 5, 9), "");
}

TEST_F(DbmDocument, ModifyFieldMatchesCaseAndOnlyAfterYes) {
    RecordingDoc doc(false, &m_app);
    ASSERT_TRUE(doc.OpenTables(kFoodLog));
    m_boxes.Answer(IDNO);
    doc.ModifyField(9, "Soup", "Broth");
    EXPECT_EQ(Field(doc, 2, 9), "Soup");
    m_boxes.Answer(IDYES);
    doc.ModifyField(9, "soup", "Broth");
    EXPECT_EQ(Field(doc, 2, 9), "Soup");
    m_boxes.Answer(IDYES);
    doc.ModifyField(9, "Soup", "Broth");
    EXPECT_EQ(Field(doc, 2, 9), "Broth");
    EXPECT_EQ(m_boxes.Texts().back(), "DFS144 Ready to Modify all records in Food Data Base File?");
}

TEST_F(DbmDocument, SortDbWritesTheSortOrderInOneSaveThenCloses) {
    const std::string before = ReadBytes(Kb() / "Food.flr");
    RecordingDoc doc(false, &m_app);
    ASSERT_TRUE(doc.OpenTables(kFoodLog));
    doc.SetCurRecNo(1);
    doc.OnMarkRecord();  // a pending edit

    m_boxes.Answer(IDNO);
    EXPECT_FALSE(doc.OnSortDB());
    m_boxes.Answer(IDYES);
    m_boxes.Answer(IDNO);  // do not save the pending edit: no sort
    EXPECT_FALSE(doc.OnSortDB());
    EXPECT_EQ(ReadBytes(Kb() / "Food.flr"), before);
    EXPECT_EQ(doc.closes, 0);

    m_boxes.Answer(IDYES);
    m_boxes.Answer(IDYES);
    ASSERT_TRUE(doc.OnSortDB());
    EXPECT_EQ(doc.closes, 1);
    EXPECT_EQ(m_boxes.Texts()[1], "DFS142 Ready to Sort and Close Food Data Base?");
    EXPECT_EQ(m_boxes.Texts()[2], "DFS142 Save changes to Food Data Base before sorting?");
    std::vector<std::string> items;
    const std::string after = ReadBytes(Kb() / "Food.flr");
    for (std::size_t at = 0; at < after.size();) {
        const std::size_t end = after.find("\r\n", at);
        items.push_back(tz::dbm::FieldOf(after.substr(at, end - at), 9));
        at = end + 2;
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Soup", "Oats", "Pasta", "Tea", "Toast", "Apple", "Cake", "Juice",
                                               "Water", "Salad"}));
    EXPECT_NE(after.find("0<>1<>1<>12/03/26<>07:00:00<>Breakfast<>12/02/26"), std::string::npos);
}

TEST_F(DbmDocument, ClosingWithChangesAsksYesSavesNoDiscardsCancelStays) {
    const std::string before = ReadBytes(Kb() / "Food.flr");
    for (int answer : {IDCANCEL, IDNO, IDYES}) {
        RecordingDoc doc(false, &m_app);
        ASSERT_TRUE(doc.OpenTables(kFoodLog));
        EXPECT_TRUE(doc.QuerySaveTables());  // nothing changed: no question
        doc.OnNewRecord();
        TzScriptedAnswerer boxes;
        boxes.Answer(answer);
        EXPECT_EQ(doc.QuerySaveTables(), answer != IDCANCEL);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"DFS147 Save changes to Food Data Base?"});
        EXPECT_EQ(ReadBytes(Kb() / "Food.flr") != before, answer == IDYES);
    }
}

TEST_F(DbmDocument, HintsCarryTheWholeRecordNumberInTheObject) {
    EXPECT_EQ(tz::dbm::HintWord(0x83, 70000), (0x83L << 16) | (70000 & 0xFFFF));
    RecordingDoc doc(false, &m_app);
    ASSERT_TRUE(doc.OpenTables(kFoodLog));
    doc.hints.clear();
    doc.SetCurRecNo(70000);
    doc.SetCurRecNo(70000);
    ASSERT_EQ(doc.hints.size(), 2u);  // told even when the number does not change
    EXPECT_EQ(doc.hints[0].word, (1L << 16) | 4464);
    EXPECT_EQ(doc.hints[0].recNo, 70000);
    doc.hints.clear();
    const int r = doc.AppendRecord(nullptr);
    ASSERT_EQ(doc.hints.size(), 1u);
    EXPECT_EQ(doc.hints[0].word, tz::dbm::HintWord(0x83, r));
}

TEST_F(DbmDocument, StatusSignInAndOpeningFailures) {
    RecordingDoc doc(false, &m_app);
    ASSERT_TRUE(doc.OpenTables(kFoodLog));
    EXPECT_EQ(doc.SelectUser(0), doc.GetDBF());
    EXPECT_EQ(doc.SignIn("ann", 1), 1);
    EXPECT_EQ(doc.SelectUser(2), nullptr);
    ASSERT_TRUE(doc.GetTable()->SelectIndex("I02"));
    EXPECT_EQ(doc.StatusText(),
              "DFS145 Data Base Status:\nFunction is DB Access\nData Base Type is \t\tFood"
              "\nData Base File Type is \tFood\nData Base File Name is \tFood.flr\nData Base View Name is \t"
              "\nData Base Index Name is \tI02\nData Base Record count \t   2\nDBF cnt = 3 DBV cnt = 12");

    // "Open DB Dictionary" only in management mode.
    doc.OnOpenDBDictionary();
    EXPECT_FALSE(doc.IsElementIdsRequested());
    RecordingDoc dbm(true, &m_app);
    ASSERT_TRUE(dbm.OpenTables("C:\\KB1\\DBD\\DBD\\DBD.DBD"));
    EXPECT_TRUE(dbm.IsFuncDBM());
    EXPECT_EQ(dbm.GetFileTypeName(), "DBD");
    EXPECT_TRUE(dbm.StatusText().rfind("DFS145 Data Base Status:\nFunction is DB Management", 0) == 0);
    dbm.OnOpenDBDictionary();
    EXPECT_TRUE(dbm.IsElementIdsRequested());
    EXPECT_EQ(m_app.GetProfileString("DBF", "DBMFile", ""), "C:\\KB1\\DBD\\DBD\\Elements.EID");

    // A view asked for by file type and name is taken once.
    doc.RequestView("Meals", "ShDaily");
    EXPECT_TRUE(doc.IsViewRequested());
    EXPECT_EQ(doc.TakeRequestedFileType(), "Meals");
    EXPECT_EQ(doc.TakeRequestedView(), "ShDaily");
    EXPECT_FALSE(doc.IsViewRequested());

    // A food log in a folder that names no type does not open.
    RecordingDoc other(false, &m_app);
    EXPECT_FALSE(other.OpenTables("C:\\KB1\\Drinks\\Drinks.flr"));
    EXPECT_EQ(m_boxes.Texts().back(), "DFS104 No definition for DBF Drinks");

    // Section names of the type dictionary in any case.
    RecordingDoc lower(false, &m_app);
    EXPECT_TRUE(lower.LoadDictionary(Records({{"dbf", "Table", "Food"}, {"Dbv", "View", "Items"}})));
    EXPECT_EQ(lower.GetTableCount(), 1);
    EXPECT_EQ(lower.GetViewCount(), 1);
}

// ---------------------------------------------------------------- scripts

class DbmScript : public DbmDocument {
protected:
    // A recipe script with the given "ForRecord" statements.
    void Script(const std::vector<std::vector<std::string>>& forRecord) {
        std::vector<std::vector<std::string>> lines = {{"MathBegin", "SaveFld", "7", "Str01"},
                                                       {"MathBegin", "BuildRecord", "", "Total"}};
        lines.insert(lines.end(), forRecord.begin(), forRecord.end());
        lines.push_back({"MathEnd", "SetFld", "7", "Str01"});
        lines.push_back({"MathEnd", "SetFld", "10", "Cnt01"});
        lines.push_back({"MathEnd", "SetFld", "11", "Other"});  // repeats the text before
        WriteBytes(Dbd() / "Food" / "Test.mat", Records(lines));
    }
    std::string Total(const std::string& script = "Test") {
        RecordingDoc doc(false, &m_app);
        EXPECT_TRUE(doc.OpenTables(kFoodLog));
        EXPECT_NE(doc.OpenDBF("Recipe"), nullptr);
        doc.SetCurRecNo(1);
        if (!doc.RunMath(script)) return "<failed>";
        const int r = doc.GetCurRecNo();
        return Field(doc, r, 6) + "|" + Field(doc, r, 7) + "|" + Field(doc, r, 10) + "|" + Field(doc, r, 11);
    }
};

TEST_F(DbmScript, SelectionBeforeOrAfterTheSumDecides) {
    Script({{"ForRecord", "SelectOnFld", "7", "Str01"}, {"ForRecord", "SumFld", "10", "Cnt01"}});
    EXPECT_EQ(Total(), "Total|Pie|9.90|9.90");
    Script({{"ForRecord", "SumFld", "10", "Cnt01"}, {"ForRecord", "SelectOnFld", "7", "Str01"}});
    EXPECT_EQ(Total(), "Total|Pie|14.90|14.90");  // the soup's 5 is added before it is rejected
}

TEST_F(DbmScript, EmptyScriptsEmptyTablesAndRefusedNames) {
    // A missing script is created empty: an unfilled record of the file type.
    EXPECT_EQ(Total("Missing"), "Recipe|||");
    EXPECT_TRUE(fs::exists(Dbd() / "Food" / "Missing.mat"));

    Script({{"ForRecord", "SumFld", "10", "Cnt01"}});
    WriteBytes(Kb() / "Recipe.flr", "");
    EXPECT_EQ(Total(), "Total||0.00|0.00");

    for (const char* name : {"../Recipe", "a\\b", "C:Recipe", "..", ""}) EXPECT_EQ(Total(name), "<failed>") << name;
    EXPECT_TRUE(m_app.Logged("KHE138 Script name '../Recipe' refused."));

    EXPECT_DOUBLE_EQ(tz::dbm::LeadingNumber(" 7.9kg"), 7.9);
    EXPECT_DOUBLE_EQ(tz::dbm::LeadingNumber("-2"), -2.0);
    EXPECT_DOUBLE_EQ(tz::dbm::LeadingNumber(".5"), 0.5);
    EXPECT_DOUBLE_EQ(tz::dbm::LeadingNumber("x1"), 0.0);
}
