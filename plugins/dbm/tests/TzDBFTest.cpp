// The data table over real files: open and hold, records, save.
#include <signal.h>
#include <sys/resource.h>

#include "DbmFixture.h"
#include "TzDBF.h"

namespace {

const std::string kDef = Records({
    {"DBFH", "DeleteField", "1"},
    {"DBFH", "SelectField", "2"},
    {"DBFH", "SeqNoField", "3"},
    {"DBFH", "DateField", "4"},
    {"DBFH", "TimeField", "5"},
    {"DBFH", "TypeField", "6"},
});
const std::string kElements = Records({
    {"DBE", "Del", "1", "D", "20", "Center"},
    {"DBE", "Mark", "1", "M", "20", "Center"},
    {"DBE", "SeqNo", "5", "No", "40", "Right"},
    {"DBE", "Date", "8", "Date", "70", "Left"},
    {"DBE", "Time", "8", "Time", "60", "Left"},
    {"DBE", "Type", "10", "Type", "80", "Left"},
    {"DBE", "Item", "30", "Item", "200", "Left"},
});

}  // namespace

class DbmTable : public DbmFiles {
protected:
    void SetUp() override {
        DbmFiles::SetUp();
        WriteBytes(Dbd() / "Log" / "Day.DBF", kDef);
        WriteBytes(Dbd() / "Log" / "Day.DBE", kElements);
    }
    fs::path DataFile() const { return Kb() / "Day.flr"; }
};

TEST_F(DbmFiles, SampleFoodTableAppendsStampsMarksAndSavesTheGolden) {
    CopySamples();
    CTzDBFList tables(&m_app);
    for (const char* name : {"Food", "Meals", "Recipe"}) tables.AddTable(name);
    CTzDBF* food = tables.OpenDBF("Food", "food", false);
    ASSERT_NE(food, nullptr);
    EXPECT_EQ(tables.OpenDBF("Food", "Food", false), food);
    EXPECT_EQ(food->GetElementCount(), 12);
    EXPECT_EQ(food->GetCtrlFldCnt(), 6);
    EXPECT_EQ(food->GetTypeField(), 6);
    EXPECT_EQ(food->GetIndexNames(),
              (std::vector<std::string>{"I00", "I01", "I02", "I03", "I04", "I05", "I06"}));
    ASSERT_NE(food->GetFldSpecList().GetSpec(10), nullptr);
    EXPECT_EQ(food->GetFldSpecList().GetSpec(10)->m_strHeading, "Calories");
    EXPECT_EQ(food->GetFldSpecList().GetSpec(10)->m_nAlign, 1);
    EXPECT_EQ(food->GetLastRecNo(), 0);
    EXPECT_TRUE(fs::exists(Kb() / "Food.flr"));

    const std::string breakfast = "Breakfast";
    const std::string lunch = "Lunch";
    EXPECT_EQ(food->AppendRecord(&breakfast), 1);
    EXPECT_EQ(food->AppendRecord(&lunch), 2);
    EXPECT_EQ(food->AppendRecord(nullptr), 3);

    food->SetCurRecNo(2);
    CTzString* edit = food->GetRecord(2, true);
    ASSERT_EQ(edit, food->GetEditRecord());
    edit->SetField("12/14/26", 7);
    edit->SetField("Lunch", 8);
    edit->SetField("Toast with jam", 9);
    edit->SetField("250", 10);
    EXPECT_TRUE(food->StampEditRecord());
    EXPECT_TRUE(food->SetSeqNo(2, 20));
    EXPECT_FALSE(food->SetSeqNo(1, 10));
    food->WriteRecord(2, *edit);

    food->SetCurRecNo(1);
    food->GetRecord(1, true);
    EXPECT_TRUE(food->SetSelect(1, true));
    food->WriteRecord(1, *food->GetEditRecord());

    EXPECT_FALSE(food->ToggleDelete(3));  // not the current record
    food->SetCurRecNo(3);
    food->GetRecord(3, true);
    EXPECT_TRUE(food->ToggleDelete(3));
    food->WriteRecord(3, *food->GetEditRecord());

    ASSERT_TRUE(food->Save());
    EXPECT_FALSE(food->IsModified());
    EXPECT_EQ(ReadBytes(Kb() / "Food.flr"), ReadBytes(fs::path(TZ_DBM_DATA) / "FoodSaved.flr"));
    EXPECT_TRUE(food->IsSelected(1));
    EXPECT_FALSE(food->IsSelected(2));
    EXPECT_TRUE(food->IsDeleted(3));
    EXPECT_EQ(tables.OpenDBF("Food", "Drinks", false), nullptr);
}

TEST_F(DbmTable, SecondOpenIsRefusedWhileTheFirstHoldsTheFile) {
    auto first = std::make_unique<CTzDBF>(&m_app);
    ASSERT_TRUE(first->Load("Log", "Day", false));
    CTzDBF second(&m_app);
    EXPECT_FALSE(second.Load("Log", "Day", false));
    EXPECT_TRUE(m_app.Logged("KHE103 Unable to open C:\\KB1\\Day.flr."));
    EXPECT_FALSE(first->Load("Log", "Day", false));  // a table loads once
    first.reset();
    CTzDBF third(&m_app);
    EXPECT_TRUE(third.Load("Log", "Day", false));
}

TEST_F(DbmTable, NulBytesAreKeptAndSavedWhole) {
    using namespace std::string_literals;
    const std::string bytes = "0<>0<>1<>a\0b<>\r\n0<>0<>2<>tail<>\r\n"s;
    WriteBytes(DataFile(), bytes);
    CTzDBF table(&m_app);
    ASSERT_TRUE(table.Load("Log", "Day", false));
    EXPECT_EQ(table.GetLineCount(), 2);
    EXPECT_EQ(table.GetRecordsText(), bytes);
    table.SetCurRecNo(2);
    CTzString* edit = table.GetRecord(2, true);
    edit->SetField("1", 2);
    table.WriteRecord(2, *edit);
    ASSERT_TRUE(table.Save());
    EXPECT_EQ(ReadBytes(DataFile()), "0<>0<>1<>a\0b<>\r\n0<>1<>2<>tail<>\r\n"s);
}

TEST_F(DbmTable, FailedSaveKeepsTheOldFile) {
    const std::string old = "0<>0<>1<>old<>\r\n";
    WriteBytes(DataFile(), old);
    CTzDBF table(&m_app);
    ASSERT_TRUE(table.Load("Log", "Day", false));
    const std::string item(2000, 'x');
    for (int i = 0; i < 4; ++i) {
        const int n = table.AppendRecord(nullptr);
        table.SetCurRecNo(n);
        table.GetRecord(n, true)->SetField(item, 7);
        table.WriteRecord(n, *table.GetEditRecord());
    }
    // Files may not grow past 4096 bytes: the journal of the old bytes fits,
    // the new content does not.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved1 = table.Save();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved1);
    EXPECT_TRUE(m_app.LoggedPrefix("KHE106 Unable to save "));
    EXPECT_TRUE(table.IsModified());
    EXPECT_EQ(ReadBytes(DataFile()), old);
    ASSERT_TRUE(table.Save());
    EXPECT_EQ(ReadBytes(DataFile()), table.GetRecordsText());
    EXPECT_GT(ReadBytes(DataFile()).size(), 8000u);
}

TEST_F(DbmTable, RecordOperationsOnTheEdges) {
    CTzDBF table(&m_app);
    ASSERT_TRUE(table.Load("Log", "Day", false));
    EXPECT_EQ(table.GetRecordCount(), 0);
    EXPECT_EQ(table.GetLastRecNo(), 0);
    EXPECT_EQ(table.AppendRecord(nullptr), 1);
    EXPECT_EQ(table.AppendRecord(nullptr), 2);
    // An empty flag counts as set; only "0" is clear.
    table.SetCurRecNo(2);
    CTzString* edit = table.GetRecord(2, true);
    EXPECT_EQ(edit->GetCurrentLine(), "0<>0<>2<>12/14/26<>23:30:05<>Day<><>");
    edit->SetField("", 2);
    table.WriteRecord(2, *edit);
    EXPECT_TRUE(table.IsSelected(2));
    EXPECT_FALSE(table.IsSelected(1));
    EXPECT_TRUE(table.ToggleSelect(2));
    EXPECT_FALSE(table.IsSelected(2));
    // Only the last record may go while there is a deleted flag.
    EXPECT_FALSE(table.CanRemoveRecord(1));
    EXPECT_TRUE(table.CanRemoveRecord(2));
    EXPECT_FALSE(table.RemoveRecord(1));
    EXPECT_TRUE(table.RemoveRecord(2));
    EXPECT_EQ(table.GetLineCount(), 1);
    EXPECT_EQ(table.GetCurRecNo(), 1);
    EXPECT_EQ(table.GetRecord(5, false), nullptr);
    EXPECT_EQ(table.GetRecord(5, true), nullptr);
}

TEST_F(DbmTable, UnsavedChangesAreLostAndLogged) {
    const std::string old = "0<>0<>1<>a<>\r\n";
    WriteBytes(DataFile(), old);
    {
        CTzDBF table(&m_app);
        ASSERT_TRUE(table.Load("Log", "Day", false));
        table.AppendRecord(nullptr);
    }
    EXPECT_TRUE(m_app.Logged("KHS105 DBF Day Closed with unsaved changes."));
    EXPECT_TRUE(m_app.Logged("KHS999 DBF Day Reads/Writes 0/1"));
    EXPECT_EQ(ReadBytes(DataFile()), old);
}

TEST_F(DbmTable, UnsafeNamesAndOverLongDataFilesAreRefused) {
    const auto before = Listing(m_root);
    for (const std::string name : {"../Day", "Day\\x", "C:Day"}) {
        CTzDBF table(&m_app);
        EXPECT_FALSE(table.Load("Log", name, false)) << name;
        EXPECT_FALSE(table.Load(name, "Day", false)) << name;
    }
    EXPECT_EQ(Listing(m_root), before);

    WriteBytes(DataFile(), std::string(70000, 'x') + "\r\n");
    CTzDBF table(&m_app);
    EXPECT_FALSE(table.Load("Log", "Day", false));
    EXPECT_TRUE(m_app.Logged("KHE103 C:\\KB1\\Day.flr refused: line 1 longer than 65536 bytes."));
    CTzDBF again(&m_app);  // the refused table let the file go
    WriteBytes(DataFile(), "0<>\r\n");
    EXPECT_TRUE(again.Load("Log", "Day", false));
}

TEST_F(DbmFiles, MissingDefinitionsReadAsEmptyWithoutCreatingThem) {
    fs::create_directories(Dbd() / "Log");
    CTzDBF table(&m_app);
    ASSERT_TRUE(table.Load("Log", "Day", false));
    EXPECT_EQ(table.GetElementCount(), 0);
    EXPECT_FALSE(fs::exists(Dbd() / "Log" / "Day.DBF"));
    EXPECT_FALSE(fs::exists(Dbd() / "Log" / "Day.DBE"));
    EXPECT_EQ(table.AppendRecord(nullptr), 1);
    EXPECT_EQ(table.GetRecordsText(), "\r\n");

    CTzDBF noType(&m_app);
    EXPECT_FALSE(noType.Load("Drinks", "Day", false));
    EXPECT_TRUE(m_app.Logged("KHE133 Unable to open C:\\KB1\\DBD\\Drinks\\Day.DBF."));
}

TEST_F(DbmFiles, ManagementModeShowsADictionaryAsATable) {
    CopySamples();
    m_app.WriteRegistryString("DBF", "DBMFile", "");
    CTzDBF table(&m_app);
    // The test application's DBM file of "Food" is its type dictionary.
    ASSERT_TRUE(table.Load(tz::dbm::kDbmType, "Food", true));
    EXPECT_EQ(table.GetFileType(), "DBD");
    EXPECT_EQ(table.GetElementCount(), 11);
    EXPECT_EQ(table.GetLineCount(), 15);
    EXPECT_EQ(table.GetRecordsText(), ReadBytes(Dbd() / "Food" / "Food.DBD"));
    // The dictionary held as a table still reads as a dictionary.
    tz::dbm::CTzTypeDict dict;
    EXPECT_TRUE(tz::dbm::ReadTypeDictionary(m_app, "Food", dict));
    EXPECT_EQ(dict.tables.size(), 3u);

    // A missing file is not created in management mode.
    fs::create_directories(Dbd() / "Gone");
    CTzDBF missing(&m_app);
    EXPECT_FALSE(missing.Load(tz::dbm::kDbmType, "Gone", true));
    EXPECT_TRUE(m_app.Logged("KHE103 Unable to open C:\\KB1\\DBD\\Gone\\Gone.DBD."));
    EXPECT_FALSE(fs::exists(Dbd() / "Gone" / "Gone.DBD"));
}
