// The food-log extract through the real TzBDLL42 into the work area of a
// small knowledge base.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "ScriptedAnswerer.h"
#include "TzDBDocCore.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/platform/Clock.h"

namespace fs = std::filesystem;

class DbmExtract : public ::testing::Test {
protected:
    void SetUp() override {
        m_kb.emplace(TzTestFolder("dbioextract"));
        m_kb->AddSubject("Garden", "Roses");
        m_kb->Write("Garden/HTX/Roses/WorkArea.htx",
                    ";start(Work Area)\r\n;title() Work area\r\nReports land here.\r\n;end(Work Area)\r\n"
                    ";===========================\r\n");
        fs::copy(fs::path(TZ_SOURCE_DIR) / "samples" / "DBD", m_kb->Kb("DBD"), fs::copy_options::recursive);
        fs::copy_file(fs::path(TZ_DBM_DATA) / "FoodLog.flr", m_kb->Kb("Food.flr"));
        // 14 December 2026, 23:30 UTC.
        tz::SetClock([] { return std::time_t(1797291000); });
        m_app = std::make_unique<CTzKbUserApp>();
        m_app->m_ann.SetNDocOpt(0, 0x200000);
        m_app->LoadTables();
    }
    void TearDown() override {
        m_app.reset();
        tz::SetClock(nullptr);
        m_kb.reset();
    }

    std::optional<TzKbBuilder> m_kb;
    std::unique_ptr<CTzKbUserApp> m_app;
    TzScriptedAnswerer m_boxes;
};

TEST_F(DbmExtract, FoodLogExtractWritesItsNodeIntoTheWorkArea) {
    CTzDBDocCore doc(false, m_app.get());
    ASSERT_TRUE(doc.OpenTables("C:\\KB1\\Food\\Food.flr"));
    m_boxes.Answer(IDYES);
    doc.ExtractToTzB();
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"DFS140 Extract TzB from Food Data Base?"});
    // Every export answered done: each came in the order the library expects.
    EXPECT_FALSE(m_app->LoggedPrefix("DFS138"));
    EXPECT_EQ(m_kb->Read("Garden/HTX/Roses/WorkArea.htx"),
              TzReadFile(fs::path(TZ_SOURCE_DIR) / "plugins/dbio/tests/data/WorkAreaExtract.htx"));
}
