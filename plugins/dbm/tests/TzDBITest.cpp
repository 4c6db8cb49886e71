// Record indexes over a real table: order, flag positions, selections, and
// how appends and removals keep the selected index in step.
#include "DbmFixture.h"
#include "TzDBF.h"

namespace {

// Field 6 the type, 7 the sort key, 8 the index flags.
const std::string kDef = Records({
    {"DBFH", "DeleteField", "1"},
    {"DBFH", "SelectField", "2"},
    {"DBFH", "SeqNoField", "3"},
    {"DBFH", "TypeField", "6"},
    {"DBFH", "IndexSelect", "8"},
    {"DBI", "Index", "00"},
    {"DBI", "Index", "03"},
    {"DBI", "Index", "15"},
    {"DBI", "Index", "16"},
    {"DBI", "Index", "20"},
});
const std::string kElements = Records({
    {"DBE", "Del", "1", "D", "20", "Center"},  {"DBE", "Mark", "1", "M", "20", "Center"},
    {"DBE", "SeqNo", "5", "No", "40", "Right"}, {"DBE", "Date", "8", "Date", "70", "Left"},
    {"DBE", "Time", "8", "Time", "60", "Left"}, {"DBE", "Type", "10", "Type", "80", "Left"},
    {"DBE", "Key", "10", "Key", "80", "Left"},  {"DBE", "Flags", "16", "Flags", "80", "Left"},
});

std::string Row(const std::string& type, const std::string& key, const std::string& flags) {
    return "0<>0<>0<><><>" + type + "<>" + key + "<>" + flags + "<>\r\n";
}

}  // namespace

class DbmIndex : public DbmFiles {
protected:
    void SetUp() override {
        DbmFiles::SetUp();
        WriteBytes(Dbd() / "Idx" / "Log.DBF", kDef);
        WriteBytes(Dbd() / "Idx" / "Log.DBE", kElements);
        WriteBytes(Dbd() / "Idx" / "Log.I00", Records({{"DBIH", "SortField", "7"}}));
        WriteBytes(Dbd() / "Idx" / "Log.I20", Records({{"DBIH", "SortField", "7"}, {"DBII", "Record Type", "Tea"}}));
        // I03, I15 and I16 have no definition file: no sort, no selection.
        m_tables.AddTable("Log");
    }
    CTzDBF* Open(const std::string& rows) {
        WriteBytes(Kb() / "Log.flr", rows);
        return m_tables.OpenDBF("Idx", "Log", false);
    }
    static std::vector<int> Order(CTzDBF& t) {
        std::vector<int> recNos;
        for (int p = 1; p <= t.GetRecordCount(); ++p) {
            int r = 0;
            recNos.push_back(t.GetRecNoAt(p, r));
        }
        return recNos;
    }

    CTzDBFList m_tables{&m_app};
};

TEST_F(DbmIndex, SortOrderIsShorterKeyFirstThenAlphabeticEqualKeysInFileOrder) {
    CTzDBF* t = Open(Row("Tea", "10", "") + Row("Tea", "A", "") + Row("Tea", "9", "") + Row("Tea", "b", "") +
                     Row("Tea", "abc", "") + Row("Tea", "ABC", "") + Row("Tea", "", ""));
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->SelectIndex("i00"));
    EXPECT_EQ(t->GetIndexName(), "i00");
    // "I00" takes every record whatever its flags: it is the sort order.
    EXPECT_EQ(Order(*t), (std::vector<int>{7, 3, 2, 4, 1, 5, 6}));
    EXPECT_EQ(t->GetFirstRecNo(), 7);
    EXPECT_EQ(t->GetLastRecNo(), 6);
    EXPECT_TRUE(m_app.Logged("KHS136 DBI loaded 7 records."));

    CTzDBI* index = t->GetIndex();
    EXPECT_EQ(index->GetAt(0), 0u);
    EXPECT_EQ(index->GetAt(8), 0u);
    EXPECT_EQ(index->FindRecord(5), 6);
    EXPECT_FALSE(index->RemoveRecord(99));
}

TEST_F(DbmIndex, FlagPositionsAndSelectionsDecideMembership) {
    const std::string fifteen = "000000000000001";
    CTzDBF* t = Open(Row("Tea", "1", "1101") + Row("Tea", "2", "1111") + Row("Milk", "3", fifteen) +
                     Row("tea", "4", "") + Row("Tea", "5", "0010"));
    ASSERT_NE(t, nullptr);
    const struct {
        const char* index;
        std::vector<int> records;
    } cases[] = {
        {"I03", {2, 5}},            // position 2: 1101 is out, 1111 in, an empty field out
        {"I15", {3}},               // position 14
        {"I16", {1, 2, 3, 4, 5}},   // past position 14: no flag position
        {"I20", {1, 2, 4, 5}},      // record type Tea in any case, no flags
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(t->SelectIndex(c.index)) << c.index;
        EXPECT_EQ(Order(*t), c.records) << c.index;
    }
    EXPECT_EQ(tz::dbm::IndexFlagPosition("I01"), 0);
    EXPECT_EQ(tz::dbm::IndexFlagPosition("I00"), -1);
    EXPECT_EQ(tz::dbm::IndexFlagPosition("IX1"), -1);
}

TEST_F(DbmIndex, UnknownIndexShowsAllRecordsAndRebuildLeavesNoStaleEntries) {
    CTzDBF* t = Open(Row("Tea", "b", "") + Row("Tea", "a", ""));
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->SelectIndex("I07"));
    EXPECT_FALSE(t->SelectIndex("I0000"));
    EXPECT_EQ(t->GetIndex(), nullptr);
    EXPECT_EQ(t->GetIndexName(), "");
    EXPECT_EQ(Order(*t), (std::vector<int>{1, 2}));

    ASSERT_TRUE(t->SelectIndex("I00"));
    EXPECT_EQ(Order(*t), (std::vector<int>{2, 1}));
    // An appended record joins the end whatever its key; a rebuild sorts it.
    const std::string tea = "Tea";
    const int r = t->AppendRecord(&tea);
    EXPECT_EQ(Order(*t), (std::vector<int>{2, 1, 3}));
    ASSERT_TRUE(t->BuildIndex());
    EXPECT_EQ(Order(*t), (std::vector<int>{3, 2, 1}));
    // Removing the last line drops it from the index.
    t->SetCurRecNo(r);
    ASSERT_TRUE(t->RemoveRecord(r));
    EXPECT_EQ(Order(*t), (std::vector<int>{2, 1}));
    // Selecting again keeps the built entries; there are no leftovers.
    ASSERT_TRUE(t->SelectIndex("I00"));
    EXPECT_EQ(Order(*t), (std::vector<int>{2, 1}));
}
