// The stored forms of the core's tables against golden files in
// app/tests/data/: the file table ("TzF.FL1" archive form, "TzB.FL1" text
// form), the link table ("TzL.LL1", "TzB.LL1"), a user's focus list
// ("Focus.bin") and the event table ("EList.dbf"). Each golden file loads
// with the entries written below, and the same entries stored through the
// real classes give the golden bytes exactly. The golden files were stored
// once by these classes and are kept byte for byte (data/.gitattributes);
// each loaded golden file stored again gives its bytes back too.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "TzKbBuilder.h"
#include "TzKbTables.h"
#include "TzKbTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/core/TzEvent.h"
#include "tz/core/TzFocus.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzDBFile.h"
#include "tz/platform/Clock.h"

namespace fs = std::filesystem;

namespace {

constexpr std::time_t kApr22 = 1303482600;  // 22 April 2011 14:30:00 UTC

std::string Golden(const std::string& name) {
    return TzReadFile(fs::path(TZ_SOURCE_DIR) / "app" / "tests" / "data" / name);
}

// A file-table entry as "id flag dir-id name", a link-table entry as
// "id flag file-id name".
std::vector<std::string> FileRows(CTzF& files) {
    std::vector<std::string> rows;
    for (int i = 0; i < files.GetCount(); ++i) {
        const CTzFLE* e = files.GetFileAt(i);
        rows.push_back(std::to_string(e->m_nFID) + " " + e->m_cFlag + " " + std::to_string(e->m_nDID) + " " +
                       e->m_strName);
    }
    return rows;
}
std::vector<std::string> LinkRows(CTzL& links) {
    std::vector<std::string> rows;
    TzForEachLink(links, [&](const CTzLLE& e) {
        rows.push_back(std::to_string(e.m_nLID) + " " + e.m_cFlag + " " + std::to_string(e.m_nFID) + " " +
                       e.m_strName);
    });
    return rows;
}

// The golden tables: two subject folders, four topic files (one name longer
// than the text form's column, one in a folder not known, flag '1') and five
// links (one name in two files, one with an 8-bit character).
const std::vector<std::string> kFileRows = {"3 0 2 Mint.htx", "4 1 0 Old.top", "2 3 1 Pruning Notes.htx",
                                            "1 3 1 Roses.htx"};
const std::vector<std::string> kLinkRows = {"5 0 1 Caf\xe9", "3 8 3 Mint", "1 2 1 Pruning", "2 2 2 Pruning",
                                            "4 2 1 Roses"};

class StoredForms : public ::testing::Test {
protected:
    TzProcessStateGuard m_processState;  // first member: restores drives and clocks last

    void SetUp() override {
        m_kb.emplace(TzTestFolder("stored"));
        m_kb->AddSubject("Garden", "Roses");
        m_kb->AddSubject("Garden", "Herbs");
        tz::SetClock([] { return kApr22; });
        m_app = std::make_unique<CTzKbTestApp>();
        ASSERT_EQ(m_app->LoadTables(), 1);
        m_app->MakeLinkTable();
    }
    void TearDown() override {
        m_app.reset();
        m_kb.reset();
    }

    CTzF& Files() { return *m_app->m_files; }
    CTzL& Links() { return *m_app->m_links; }

    void FillFiles() {
        ASSERT_EQ(TzAddFile(Files(), "Roses.htx", 1, '3'), 1);
        ASSERT_EQ(TzAddFile(Files(), "Pruning Notes.htx", 1, '3'), 2);
        ASSERT_EQ(TzAddFile(Files(), "Mint.htx", 2, '0'), 3);
        ASSERT_EQ(TzAddFile(Files(), "Old.top", 0, '1'), 4);
    }
    void FillLinks() {
        ASSERT_TRUE(TzAddLink(Links(), "Pruning", 1, '2'));
        ASSERT_TRUE(TzAddLink(Links(), "Pruning", 2, '2'));
        ASSERT_TRUE(TzAddLink(Links(), "Mint", 3, '8'));
        ASSERT_TRUE(TzAddLink(Links(), "Roses", 1, '2'));
        ASSERT_TRUE(TzAddLink(Links(), "Caf\xe9", 1, '0'));
    }

    std::optional<TzKbBuilder> m_kb;
    std::unique_ptr<CTzKbTestApp> m_app;
};

TEST_F(StoredForms, FileTableLoadsTheGoldenEntriesAndStoresThemBackInBothForms) {
    m_kb->Write("TzF.FL1", Golden("TzF.FL1"));
    ASSERT_TRUE(Files().LoadFileList());
    EXPECT_EQ(FileRows(Files()), kFileRows);
    fs::remove(m_kb->Kb("TzF.FL1"));
    ASSERT_TRUE(Files().StoreFileList());
    EXPECT_EQ(m_kb->Read("TzF.FL1"), Golden("TzF.FL1"));

    m_kb->Write("TzB.FL1", Golden("TzB.FL1"));
    Files().RemoveAll();
    ASSERT_TRUE(Files().ReadFileTable());
    EXPECT_EQ(FileRows(Files()), kFileRows);
    fs::remove(m_kb->Kb("TzB.FL1"));
    ASSERT_TRUE(Files().ExportFileTable());
    EXPECT_EQ(m_kb->Read("TzB.FL1"), Golden("TzB.FL1"));
    uint16_t id = 0;
    EXPECT_TRUE(Files().GetFileId(id, "pruning notes.htx"));
    EXPECT_EQ(id, 2);
}

TEST_F(StoredForms, FileTableStoresTheGoldenBytesInBothForms) {
    FillFiles();
    ASSERT_TRUE(Files().StoreFileList());
    ASSERT_TRUE(Files().ExportFileTable());
    EXPECT_EQ(m_kb->Read("TzF.FL1"), Golden("TzF.FL1"));
    EXPECT_EQ(m_kb->Read("TzB.FL1"), Golden("TzB.FL1"));
}

TEST_F(StoredForms, LinkTableLoadsTheGoldenEntriesAndStoresThemBackInBothForms) {
    FillFiles();
    m_kb->Write("TzL.LL1", Golden("TzL.LL1"));
    ASSERT_TRUE(Links().LoadLinkList());
    EXPECT_EQ(LinkRows(Links()), kLinkRows);
    fs::remove(m_kb->Kb("TzL.LL1"));
    ASSERT_TRUE(Links().StoreLinkList());
    EXPECT_EQ(m_kb->Read("TzL.LL1"), Golden("TzL.LL1"));

    m_kb->Write("TzB.LL1", Golden("TzB.LL1"));
    ASSERT_TRUE(Links().ReadLinkTable());
    EXPECT_EQ(LinkRows(Links()), kLinkRows);
    CTzL::Position pos;
    const CTzLLE* pruning = Links().FindByName("PRUNING", pos);
    ASSERT_NE(pruning, nullptr);
    EXPECT_EQ(pruning->m_nFID, 1);
    fs::remove(m_kb->Kb("TzB.LL1"));
    ASSERT_TRUE(Links().ExportLinkTable());
    EXPECT_EQ(m_kb->Read("TzB.LL1"), Golden("TzB.LL1"));
}

TEST_F(StoredForms, LinkTableStoresTheGoldenBytesInBothForms) {
    FillFiles();
    FillLinks();
    ASSERT_TRUE(Links().StoreLinkList());
    ASSERT_TRUE(Links().ExportLinkTable());
    EXPECT_EQ(m_kb->Read("TzL.LL1"), Golden("TzL.LL1"));
    EXPECT_EQ(m_kb->Read("TzB.LL1"), Golden("TzB.LL1"));
}

// The focus list of user U01: scope 3, security 5, reset on the fixed day,
// "Sowing" counted three times in Tomatoes.htx, "pruning" once in Roses.htx.
class StoredFocus : public StoredForms {
protected:
    void SetUp() override {
        StoredForms::SetUp();
        m_user.SetUserID("U01");
        m_app->m_user = &m_user;
    }
    void TearDown() override {
        m_app->m_user = nullptr;
        StoredForms::TearDown();
    }
    static constexpr const char* kFocusBin = "USR/U01/Focus.bin";

    CTzUser m_user;
};

TEST_F(StoredFocus, FocusListLoadsTheGoldenEntriesAndStoresThemBack) {
    m_kb->Write(kFocusBin, Golden("Focus.bin"));
    CTzFocus focus;
    EXPECT_EQ(focus.GetFormatFlags(), TZFOCUS_CURRENT_FORMAT);
    EXPECT_EQ(focus.GetFocusByte(), 3);
    EXPECT_EQ(focus.GetFocusValue(), 5u);
    EXPECT_EQ(focus.GetResetTime(), "04/22/11 14:30");
    ASSERT_EQ(focus.GetCount(), 2);
    EXPECT_EQ(focus.GetEntry(0)->m_nCount, 1u);
    EXPECT_EQ(focus.GetEntry(0)->m_strFirst, "Roses.htx");
    EXPECT_EQ(focus.GetEntry(0)->m_strSecond, "pruning");
    EXPECT_EQ(focus.GetEntry(1)->m_nCount, 3u);
    EXPECT_EQ(focus.GetEntry(1)->m_strFirst, "Tomatoes.htx");
    EXPECT_EQ(focus.GetEntry(1)->m_strSecond, "Sowing");
    fs::remove(m_kb->Kb(kFocusBin));
    ASSERT_TRUE(focus.StoreFocus());
    EXPECT_EQ(m_kb->Read(kFocusBin), Golden("Focus.bin"));
}

TEST_F(StoredFocus, FocusListStoresTheGoldenBytes) {
    CTzFocus focus;  // no file yet: an empty list reset now
    focus.SetFocusByte(3);
    focus.SetFocusValue(5);
    for (int i = 0; i < 3; ++i) focus.AddEntry("Sowing", "Tomatoes.htx", '2');
    focus.AddEntry("pruning", "Roses.htx", '2');
    ASSERT_TRUE(focus.StoreFocus());
    EXPECT_EQ(m_kb->Read(kFocusBin), Golden("Focus.bin"));
}

// The event table: a log switch every hour, a reminder every ten minutes in
// working hours, and a backup that is switched off (field 1 "1").
TEST_F(StoredForms, EventTableLoadsTheGoldenRecords) {
    m_kb->Write("EList.dbf", Golden("EList.dbf"));
    CTzEvent events;
    const auto& records = events.GetRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Field(6), "LogSwitch");
    EXPECT_EQ(records[0].Interval(), 3600u);
    EXPECT_EQ(records[1].Field(3), "002");
    EXPECT_EQ(records[1].Field(4), "04/22/11");
    EXPECT_EQ(records[1].Field(9), "08:00:00");
    EXPECT_EQ(records[1].Field(11), "Water the roses");
    EXPECT_FALSE(records[2].IsActive());
    EXPECT_EQ(records[2].Field(11), "BackupTzB");
    EXPECT_EQ(records[2].Field(13), "E:\\Save");
    std::string status;
    events.GetStatusText(status);
    EXPECT_EQ(status, "KXS125 Event List has 3 entries: with 2 active.\n");
}

TEST_F(StoredForms, EventTableStoresTheGoldenBytes) {
    struct Record {
        const char* kind;
        const char* interval;
        const char* from;
        const char* to;
        const char* a11;
        const char* a13;
        bool active;
    };
    const Record records[] = {
        {"LogSwitch", "3600", "00:00:00", "23:59:59", "", "", true},
        {"ShowReminder", "600", "08:00:00", "17:00:00", "Water the roses", "", true},
        {"RunProcess", "86400", "02:00:00", "03:00:00", "BackupTzB", "E:\\Save", false},
    };
    CTzDBFile table;
    int id = 0;
    for (const Record& r : records) {
        ASSERT_TRUE(table.NewRecord(++id, r.kind, 13));
        ASSERT_TRUE(table.SetField(r.active ? "0" : "1", 1));
        ASSERT_TRUE(table.SetField(r.interval, 7));
        ASSERT_TRUE(table.SetField(r.from, 9));
        ASSERT_TRUE(table.SetField(r.to, 10));
        if (*r.a11) {
            ASSERT_TRUE(table.SetField(r.a11, 11));
        }
        if (*r.a13) {
            ASSERT_TRUE(table.SetField(r.a13, 13));
        }
        ASSERT_TRUE(table.AppendLine(table.GetCurrentLine()));
    }
    ASSERT_TRUE(table.SaveTzStr(m_kb->Base() + "EList.dbf"));
    EXPECT_EQ(m_kb->Read("EList.dbf"), Golden("EList.dbf"));
}

}  // namespace
