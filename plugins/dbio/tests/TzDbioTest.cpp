// The database document with its import and export library: the real
// TzBDLL42 loaded from the plug-in folder for record files, and a recording
// stand-in from a test-only folder for the order of the extract's calls.
#include "DbDocFixture.h"
#include "tz/core/TzDLM.h"

namespace {

// Points the loader at another plug-in folder while it lives.
class PluginDir {
public:
    explicit PluginDir(const std::string& dir) : m_previous(TzGetPluginDir()) { TzSetPluginDir(dir); }
    ~PluginDir() { TzSetPluginDir(m_previous); }

private:
    std::string m_previous;
};

// The lines of a file, CR LF ended.
std::vector<std::string> LinesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", at);
        lines.push_back(bytes.substr(at, end - at));
        at = end == std::string::npos ? bytes.size() : end + 2;
    }
    return lines;
}

}  // namespace

class DbmRecordFiles : public DbmDocument {
protected:
    void Choose(const std::string& file) { m_app.WriteProfileString("DBF", "RecordFile", "C:\\KB1\\" + file); }
    std::vector<std::string> DbioCalls() const {
        std::vector<std::string> calls;
        for (const auto& line : m_app.Lines())
            if (line.text.rfind("DBIO ", 0) == 0) calls.push_back(line.text.substr(5));
        return calls;
    }
};

TEST_F(DbmRecordFiles, ExportedRecordsImportedIntoAnEmptyTableAreTheSameRecords) {
    const std::vector<std::string> original = LinesOf(ReadBytes(Kb() / "Food.flr"));
    Choose("food.csv");
    {
        RecordingDoc doc(false, &m_app);
        ASSERT_TRUE(doc.OpenTables(kFoodLog));
        doc.SetCurRecNo(7);
        doc.OnDeleteRecord();  // the cake is not exported
        ASSERT_TRUE(doc.GetTable()->SelectIndex("I00"));
        EXPECT_EQ(doc.CallDll42("RecExport"), 1);
    }
    const std::vector<std::string> csv = LinesOf(ReadBytes(Kb() / "food.csv"));
    ASSERT_EQ(csv.size(), 10u);
    EXPECT_EQ(csv[0], "Del,Mark,SeqNo,Date,Time,Type,MealDate,Meal,Item,Calories,Notes,IndexSel");
    EXPECT_EQ(csv[1], "0,0,2,12/03/26,07:00:00,Lunch,12/01/26,Lunch,Soup,200,,0100000");  // "I00" order
    EXPECT_EQ(ReadBytes(Kb() / "food.csv").find("Cake"), std::string::npos);

    WriteBytes(Kb() / "Food.flr", "");
    RecordingDoc doc(false, &m_app);
    ASSERT_TRUE(doc.OpenTables(kFoodLog));
    EXPECT_EQ(doc.CallDll42("RecImport"), 1);
    EXPECT_EQ(m_boxes.Texts().back(), "DFS152 9 Food Records imported from C:\\KB1\\food.csv, 0 rows refused.");
    ASSERT_TRUE(doc.Save());
    std::vector<std::string> imported = LinesOf(ReadBytes(Kb() / "Food.flr"));
    std::vector<std::string> expected = original;
    expected.erase(expected.begin() + 6);
    std::sort(imported.begin(), imported.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(imported, expected);
}

TEST_F(DbmRecordFiles, ImportReportsUnknownColumnsAndEachRefusedRowWithItsLine) {
    WriteBytes(Kb() / "in.csv", "item,CALORIES,Colour\r\nTea,1,red\r\n\"two\r\nlines\",2,x\r\nToo,many,fields,here\r\n" +
                                    std::string(70000, 'x') + ",3,y\r\n\"a<>b\",4,z\r\nCoffee,\"2,5\",z\r\n");
    Choose("in.csv");
    RecordingDoc doc(false, &m_app);
    ASSERT_TRUE(doc.OpenTables(kFoodLog));
    EXPECT_EQ(doc.CallDll42("RecImport"), 1);
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{"DFS152 2 Food Records imported from C:\\KB1\\in.csv, 4 rows refused."
                                       "\nColumn 'Colour' is not an element of Food: ignored."
                                       "\nLine 3: a line break inside a field."
                                       "\nLine 5: 4 fields where the heading has 3."
                                       "\nLine 6: a field longer than 65536 bytes."
                                       "\nLine 7: the field separator <> inside a field."});
    EXPECT_TRUE(m_app.Logged("DFS152 Line 5: 4 fields where the heading has 3."));
    ASSERT_EQ(doc.GetTable()->GetLineCount(), 12);
    EXPECT_EQ(Field(doc, 11, 9), "Tea");
    EXPECT_EQ(Field(doc, 12, 10), "2,5");
    EXPECT_EQ(Field(doc, 12, 6), "Food");  // columns not in the file keep a new record's values

    // A file without any element column imports nothing.
    WriteBytes(Kb() / "in.csv", "Colour\r\nred\r\n");
    EXPECT_EQ(doc.CallDll42("RecImport"), 0);
    EXPECT_EQ(doc.GetTable()->GetLineCount(), 12);
}

TEST_F(DbmRecordFiles, ExtractCallsTheSevenExportsInOrderAndRestoresViewAndIndex) {
    PluginDir standin(TZ_DBIO_STANDIN_DIR);
    RecordingDoc doc(false, &m_app);
    ASSERT_TRUE(doc.OpenTables(kFoodLog));
    doc.GetTable()->SetViewName("Items");
    ASSERT_TRUE(doc.GetTable()->SelectIndex("I00"));
    m_boxes.Answer(IDYES);
    EXPECT_EQ(doc.ExtractToTzB(), 0);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"DFS140 Extract TzB from Food Data Base?"});
    EXPECT_EQ(DbioCalls(), (std::vector<std::string>{"OpenExport Items 10", "BuildHdr Items 10", "BuildNode Brkfast 2",
                                                     "BuildNode Lunch 2", "BuildNode Dinner 1", "BuildNode Snack 1",
                                                     "BuildNode Beverage 3", "BuildNode Dessert 1", "BuildTlr Dessert 1",
                                                     "CloseExport Dessert 1"}));
    EXPECT_EQ(doc.GetTable()->GetViewName(), "Items");
    EXPECT_EQ(doc.GetTable()->GetIndexName(), "I00");

    // No answer Yes: nothing called.
    m_app.ClearLines();
    m_boxes.Answer(IDNO);
    doc.ExtractToTzB();
    EXPECT_TRUE(DbioCalls().empty());
}

TEST_F(DbmRecordFiles, ExtractOnFoodInLowerCaseBuildsNoMealNodes) {
    // A type whose dictionary names its table "food".
    WriteBytes(Dbd() / "Food" / "Food.DBD", Records({{"DBF", "Table", "food"}}));
    fs::copy_file(Dbd() / "Food" / "Food.DBF", Dbd() / "Food" / "food.DBF");
    fs::copy_file(Dbd() / "Food" / "Food.DBE", Dbd() / "Food" / "food.DBE");
    PluginDir standin(TZ_DBIO_STANDIN_DIR);
    RecordingDoc doc(false, &m_app);
    ASSERT_TRUE(doc.OpenTables(kFoodLog));
    ASSERT_EQ(doc.GetFileTypeName(), "food");
    m_boxes.Answer(IDYES);
    doc.ExtractToTzB();
    EXPECT_EQ(DbioCalls(), (std::vector<std::string>{"OpenExport  10", "BuildHdr  10", "BuildTlr  10", "CloseExport  10"}));
    EXPECT_EQ(doc.GetTable()->GetIndexName(), "");
}

TEST_F(DbmRecordFiles, AMissingLibraryIsReportedOncePerCall) {
    const fs::path empty = m_root / "noplugins";
    fs::create_directories(empty);
    PluginDir none(empty.string());
    RecordingDoc doc(false, &m_app);
    ASSERT_TRUE(doc.OpenTables(kFoodLog));
    m_boxes.Answer(IDYES);
    doc.ExtractToTzB();
    const std::string load = "DFE138 Unable to load TzBDLL42.DLL";
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"DFS140 Extract TzB from Food Data Base?", load, load, load,
                                                         load, load, load, load, load, load, load}));
    EXPECT_EQ(doc.CallDll42("RecExport"), 0);
    EXPECT_EQ(m_boxes.Texts().back(), load);

    // A library without the export: the stand-in folder has every one, so
    // ask for a name it lacks.
    PluginDir standin(TZ_DBIO_STANDIN_DIR);
    EXPECT_EQ(doc.CallDll42("RecMerge"), 0);
    EXPECT_EQ(m_boxes.Texts().back(), "DFE138 Unable to locate RecMerge");
    EXPECT_EQ(doc.CallDll42("RecExport"), 1);
}
