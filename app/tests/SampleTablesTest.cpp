// The sample knowledge base ships the tables that start-up loads: the file
// table "TzF.FL1", the link table "TzL.LL1" and the state word "TzBSelf.bin"
// with the tables marked valid. The table builder's tests rebuild them from
// the sample's topics and keep them in step; this test loads them as
// start-up does.
#include <gtest/gtest.h>

#include <filesystem>

#include "TzTablesFixture.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSample = fs::path(TZ_SOURCE_DIR) / "samples" / "KB1";

class SampleTables : public TablesTest {
protected:
    CTzBSelf* State() { return static_cast<CTzBSelf*>(app->GetComponent("TzBMgr")); }
};

// What start-up does with the committed files: both tables load whole and
// agree with each other, every link's file is in the file table.
TEST_F(SampleTables, CommittedTablesLoadAndAgree) {
    fs::copy(kSample, m_root / "KB1", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    ASSERT_TRUE(State()->LoadTzBSelf());
    ASSERT_EQ(paths->LoadPathTable(), 1);
    ASSERT_TRUE(files->LoadFileList());
    ASSERT_TRUE(links->LoadLinkList());
    EXPECT_TRUE(State()->TestFlags(TZB_TABLES_VALID));
    EXPECT_FALSE(State()->TestFlags(TZB_TABLES_CHANGED));
    for (int index = 0; index < files->GetCount(); ++index) {
        const CTzFLE* file = files->GetFileAt(index);
        EXPECT_EQ(file->m_cFlag, '3');
        EXPECT_TRUE(fs::exists(tz::NativePath(*paths->GetDirAt(file->m_nDID) + file->m_strName))) << file->m_strName;
    }
    CTzL::Position pos;
    links->GetPositionAt(0, pos);
    while (const CTzLLE* link = links->GetNext(pos)) EXPECT_NE(files->FindById(link->m_nFID), nullptr) << link->m_strName;
}

}  // namespace
