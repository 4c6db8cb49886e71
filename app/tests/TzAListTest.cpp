#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "KbFixture.h"
#include "TzTestApp.h"
#include "tz/core/TzACList.h"
#include "tz/core/TzAList.h"
#include "tz/core/TzComponent.h"
#include "tz/platform/Clock.h"

namespace {

constexpr std::time_t kNow = 1709643845;  // 2024-03-05 13:04:05 UTC
const std::string kStamp = "03/05/24<>13:04:05<>";

class TzAListTest : public KbFolder {
protected:
    void SetUp() override {
        KbFolder::SetUp();
        tz::SetClock([] { return kNow; });
        m_app.m_baseDir = "C:\\KB1\\";
    }
    void TearDown() override {
        tz::SetClock({});
        KbFolder::TearDown();
    }

    std::string File() const { return Read(Kb("AList.dbf")); }

    CTzTestApp m_app;
};

std::string Record(const char* state, const char* id, const std::string& rest) {
    return std::string(state) + "<>0<>" + id + "<>" + kStamp + rest + "\r\n";
}

}  // namespace

TEST_F(TzAListTest, CreatedByNameWithAnEmptyFile) {
    std::unique_ptr<CTzAList> list(static_cast<CTzAList*>(TzComponentSlot::CreateDetached("CTzAList")));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetMode(), 0);
    EXPECT_FALSE(list->IsModified());
    EXPECT_EQ(list->GetFilePath(), "C:\\KB1\\AList.dbf");
    EXPECT_TRUE(std::filesystem::exists(Kb("AList.dbf")));
    std::string status;
    EXPECT_TRUE(list->GetStatusText(status));
    EXPECT_EQ(status, "KTS121 Action List is empty.\n");
    EXPECT_FALSE(list->SaveModified());  // nothing changed
}

TEST_F(TzAListTest, AddActionRules) {
    const struct {
        const char* action;
        std::string first, second, third;
        bool added;
    } steps[] = {
        {"RemovePointer", "Garden\\Roses.htx", "Roses", "", true},
        {"MoveNode", "garden\\ROSES.htx", "x", "y", false},  // same first argument pending
        {"movefile", "Garden\\Tulips.htx", "Bulbs", "", true},  // any case, kept as given
        {"CopyFile", "Garden\\Lilies.htx", "", "", false},     // not an action name
        {"", "Garden\\Lilies.htx", "", "", false},
        {"NormalizeTopic", "a<>b", "", "", false},             // would split the record
        {"NormalizeTopic", "Garden\\Lilies.htx", "two\r\nlines", "", false},
        {"ChangeFileName", "Garden\\Lilies.htx", "Lily.htx", "", true},
        {"CopyPointer", "", "", "", true},  // an empty first argument is a value too
        {"MoveFile", "", "Elsewhere", "", false},
    };
    CTzAList list;
    for (const auto& s : steps)
        EXPECT_EQ(list.AddAction(s.action, s.first, s.second, s.third), s.added) << s.action << " " << s.first;
    EXPECT_TRUE(list.IsModified());
    ASSERT_TRUE(list.SaveModified());
    EXPECT_EQ(File(), Record("0", "001", "RemovePointer<>Garden\\Roses.htx<>Roses<><>") +
                          Record("0", "002", "movefile<>Garden\\Tulips.htx<>Bulbs<><>") +
                          Record("0", "003", "ChangeFileName<>Garden\\Lilies.htx<>Lily.htx<><>") +
                          Record("0", "004", "CopyPointer<><><><>"));
    EXPECT_TRUE(list.IsModified());  // a save does not clear the flag
}

TEST_F(TzAListTest, ProcessedRecordsNoLongerBlockAndTheFileRoundTrips) {
    // A list the processor has worked on: one done, one failed, one pending.
    const std::string before = Record("1", "001", "RemovePointer<>A.htx<>p<><>") +
                               Record("3", "002", "MoveFile<>B.htx<>Sub<><>") +
                               Record("0", "003", "MoveNode<>C.htx<>n<>Sub<>");
    Write(Kb("AList.dbf"), before);
    {
        CTzAList list;
        int count = 0;
        EXPECT_FALSE(list.FindPending("a.htx", count));
        EXPECT_EQ(count, 3);
        EXPECT_TRUE(list.FindPending("c.HTX", count));
        std::string status;
        list.GetStatusText(status);
        EXPECT_EQ(status, "KTS121 Action List has 3 entries: with 1 pending.\n");

        EXPECT_FALSE(list.AddAction("CopyPointer", "C.htx", "", ""));
        EXPECT_TRUE(list.AddAction("MoveNode", "a.htx", "n2", ""));
        EXPECT_EQ(File(), before);  // written later
    }  // the destructor writes the modified list
    EXPECT_EQ(File(), before + Record("0", "004", "MoveNode<>a.htx<>n2<><>"));

    // Read back, edited outside and reloaded.
    CTzAList list;
    EXPECT_FALSE(list.AddAction("RemovePointer", "A.HTX", "", ""));
    Write(Kb("AList.dbf"), before);
    EXPECT_TRUE(list.Reload());
    EXPECT_TRUE(list.AddAction("RemovePointer", "A.HTX", "", ""));
}

TEST_F(TzAListTest, OnlyModesZeroAndOneWriteBack) {
    for (uint8_t mode : {0, 1, 2}) {
        std::filesystem::remove(Kb("AList.dbf"));
        {
            CTzAList list;
            list.SetMode(mode);
            ASSERT_TRUE(list.AddAction("MoveFile", "X.htx", "", ""));
        }
        EXPECT_EQ(File().empty(), mode == 2) << int(mode);
    }
}

TEST(TzACList, AddNameAndLookup) {
    CTzACList list;
    EXPECT_TRUE(list.AddName("  Staff ", 3));
    EXPECT_TRUE(list.AddName("admins", 1));
    EXPECT_TRUE(list.AddName("STAFF", 9));  // present: keeps 3
    EXPECT_TRUE(list.AddName("Zebra", 0));
    EXPECT_FALSE(list.AddName(" \t", 5));
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetAt(0).m_strName, "admins");
    EXPECT_EQ(list.GetAt(1).m_strName, "Staff");
    EXPECT_EQ(list.GetAt(2).m_strName, "Zebra");

    const struct {
        const char* name;
        bool found;
        uint32_t value;
    } lookups[] = {
        {"staff", true, 3}, {"ADMINS", true, 1}, {"zebra", true, 0},
        {"aaa", false, 77},  // sorts before every entry
        {"Staff ", false, 77}, {"zzz", false, 77}, {"", false, 77},
    };
    for (const auto& l : lookups) {
        uint32_t value = 77;
        EXPECT_EQ(list.Lookup(l.name, value), l.found) << l.name;
        EXPECT_EQ(value, l.value) << l.name;
    }
}

// Two relocation lists open on "AList01.dbf" at once: each save reads the
// file again and adds its own records and state changes to the other's.
TEST_F(TzAListTest, RelocationListsSavedInTurnKeepBothRecords) {
    const std::string loaded = Record("0", "001", "MoveNode<>Pears<>Fruit.htx<>Target.htx<>") +
                               Record("0", "002", "CopyPointer<>Quinces<>Fruit.htx<>Target.htx<>");
    Write(Kb("AList01.dbf"), loaded);
    CTzAList lab(1), dialog(1);
    EXPECT_EQ(lab.GetFilePath(), "C:\\KB1\\AList01.dbf");
    ASSERT_TRUE(lab.AddAction("MoveNode", "Plums", "Fruit.htx", "Target.htx"));
    ASSERT_TRUE(lab.SetState(1, "1"));
    ASSERT_TRUE(lab.SetState(3, "3"));  // its own addition, stamped before the save
    ASSERT_TRUE(dialog.AddAction("NormalizeTopic", "Fruit.htx", "Fruit.htx", "Target.htx"));
    ASSERT_TRUE(dialog.SetState(1, "3"));  // the lab list stamps this one first
    ASSERT_TRUE(dialog.SetState(2, "1"));

    ASSERT_TRUE(lab.SaveModified());
    ASSERT_TRUE(dialog.SaveModified());
    const std::string merged = Record("1", "001", "MoveNode<>Pears<>Fruit.htx<>Target.htx<>") +
                               Record("1", "002", "CopyPointer<>Quinces<>Fruit.htx<>Target.htx<>") +
                               Record("3", "003", "MoveNode<>Plums<>Fruit.htx<>Target.htx<>") +
                               Record("0", "004", "NormalizeTopic<>Fruit.htx<>Fruit.htx<>Target.htx<>");
    EXPECT_EQ(Read(Kb("AList01.dbf")), merged);
    EXPECT_EQ(dialog.GetTable().GetText(), merged);  // the table is the merged file
    ASSERT_TRUE(lab.SaveModified());  // nothing new: the other's records stay
    EXPECT_EQ(Read(Kb("AList01.dbf")), merged);
    {
        CTzAList map(2);  // the map work list reads the same file, never writes it
        EXPECT_EQ(map.GetTable().GetText(), merged);
        ASSERT_TRUE(map.AddAction("MoveNode", "Figs", "Fruit.htx", "Target.htx"));
        EXPECT_FALSE(map.SaveModified());
    }
    EXPECT_EQ(Read(Kb("AList01.dbf")), merged);
}

// The same first argument planned twice while the first is pending: refused
// by the list itself, and by the merging save when the other list planned it.
TEST_F(TzAListTest, PendingFirstArgumentPlannedTwiceIsRefused) {
    CTzAList lab(1), dialog(1);
    ASSERT_TRUE(lab.AddAction("MoveNode", "Plums", "Fruit.htx", "Target.htx"));
    EXPECT_FALSE(lab.AddAction("CopyPointer", "PLUMS", "Fruit.htx", "Other.htx"));
    ASSERT_TRUE(dialog.AddAction("CopyPointer", "plums", "Fruit.htx", "Other.htx"));
    ASSERT_TRUE(dialog.AddAction("MoveNode", "Figs", "Fruit.htx", "Target.htx"));
    ASSERT_TRUE(lab.SaveModified());
    ASSERT_TRUE(dialog.SaveModified());
    EXPECT_EQ(Read(Kb("AList01.dbf")), Record("0", "001", "MoveNode<>Plums<>Fruit.htx<>Target.htx<>") +
                                           Record("0", "002", "MoveNode<>Figs<>Fruit.htx<>Target.htx<>"));
    // Once the first is done the argument may be planned again.
    CTzAList later(1);
    ASSERT_TRUE(later.SetState(1, "1"));
    EXPECT_TRUE(later.AddAction("CopyPointer", "plums", "Fruit.htx", "Other.htx"));
}

namespace {

// The pending first arguments follow every change of a record's state and
// changes made to the table from outside: a first argument blocks exactly
// while a record holding it is pending.
TEST_F(TzAListTest, PendingFirstArgumentsFollowStatesAndOutsideChanges) {
    Write(Kb("AList.dbf"), Record("1", "001", "MoveFile<>Done.htx<>Sub<><>") +
                               Record("0", "002", "MoveFile<>Open.htx<>Sub<><>"));
    CTzAList list;
    EXPECT_TRUE(list.AddAction("MoveNode", "DONE.htx", "n", ""));  // line 3
    EXPECT_FALSE(list.AddAction("MoveNode", "open.HTX", "n", ""));
    ASSERT_TRUE(list.SetState(2, "3"));
    EXPECT_TRUE(list.AddAction("MoveNode", "open.htx", "n", ""));  // line 4
    EXPECT_FALSE(list.AddAction("CopyPointer", "done.htx", "", ""));
    ASSERT_TRUE(list.SetState(3, "1"));
    ASSERT_TRUE(list.SetState(3, "1"));  // stamped twice: still not pending
    EXPECT_TRUE(list.AddAction("CopyPointer", "done.htx", "", ""));  // line 5
    ASSERT_TRUE(list.SetState(2, "0"));  // back to pending, next to line 4
    ASSERT_TRUE(list.SetState(4, "1"));
    EXPECT_FALSE(list.AddAction("MoveNode", "Open.htx", "", ""));  // line 2 still holds it

    // Emptied through the table itself, as the map commands' scratch list is.
    list.GetTable().Clear();
    EXPECT_TRUE(list.AddAction("MoveNode", "Open.htx", "", ""));
    EXPECT_FALSE(list.AddAction("MoveNode", "OPEN.htx", "", ""));
}

// Many additions: each one refused or added as a look-up would decide, and
// the file written once with all of them in order.
TEST_F(TzAListTest, ManyAdditionsKeepTheirOrder) {
    std::string expected;
    {
        CTzAList list;
        for (int n = 1; n <= 300; ++n) {
            const std::string first = "Topic" + std::to_string(n % 200) + ".htx";
            const bool added = list.AddAction("MoveFile", first, "Sub", "");
            ASSERT_EQ(added, n <= 200) << n;
            if (!added) continue;
            char id[8];
            std::snprintf(id, sizeof id, "%03d", n);
            expected += Record("0", id, "MoveFile<>" + first + "<>Sub<><>");
        }
    }
    EXPECT_EQ(File(), expected);
}

}  // namespace
