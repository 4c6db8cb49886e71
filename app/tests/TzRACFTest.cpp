// Access control on a copy of the sample knowledge base: a temporary folder
// mapped as drive C: holding samples/KB1, with real path, file and state
// tables. Share levels of the sample subjects, by directory number:
// 1 Garden 0, 2 Roses 2, 3 Vegetables 2 (group Garden), 4 Orchard 0,
// 5 Apples 3 (group Orchard), 6 Compost 0, 7 Heaps 1 (group Compost).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzTestFolder.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/core/TzRACF.h"

namespace fs = std::filesystem;

namespace {

class RacfTestApp : public CTzKbUserApp {
public:
    void LoadTables() {
        ASSERT_EQ(1, CTzKbUserApp::LoadTables());
        ASSERT_EQ(7, m_paths->GetDirCount());
        ASSERT_NE(0, m_paths->LoadSubjects());
    }
    // Stands in for the sleep-mode plug-in's pointer scan.
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        m_calls += plugin + "." + exportName + ";";
        static_cast<CTzNetMsg*>(arg)->m_strText = m_scanText;
        return m_scanText.empty() ? 0 : 1;
    }

    std::string m_calls;
    std::string m_scanText;
};

class Racf : public ::testing::Test {
protected:
    void SetUp() override {
        m_kb.emplace(TzTestFolder("racf"));
        m_kb->CopySample();
        m_app = std::make_unique<RacfTestApp>();
        m_app->LoadTables();
    }
    void TearDown() override {
        m_app.reset();
        m_kb.reset();
    }
    std::string WorkArea() const { return m_kb->Read("Garden/HTX/Garden/WorkArea.htx"); }

    std::optional<TzKbBuilder> m_kb;
    std::unique_ptr<RacfTestApp> m_app;
};

}  // namespace

TEST(RacfLevels, LevelAllowsComparesSignedBytesOrTheExactLevel) {
    CTzRACF racf;
    struct Case {
        uint8_t level, required, exact;
        bool allows;
    };
    const Case cases[] = {
        {5, 3, 0, true},   {3, 3, 0, true},   {2, 3, 0, false},
        {0, 3, 3, true},   {9, 3, 3, true},   // the exact level decides, whatever the level
        {3, 3, 4, false},  {5, 3, 4, false},
        {200, 1, 0, false},                   // 200 is -56 as a signed byte
        {1, 200, 0, true}, {0x80, 0x7F, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.allows, racf.LevelAllows(c.level, c.required, c.exact))
            << int(c.level) << "/" << int(c.required) << "/" << int(c.exact);
}

TEST_F(Racf, CanAccessSubjectComparesTheSubjectsShareLevels) {
    CTzRACF racf;
    struct Case {
        uint8_t check;
        uint16_t first, second;
        bool allows;
    };
    const Case cases[] = {
        {0, 99, 0, true},   // no check: no look-up at all
        {1, 2, 3, true},    // Roses 2 -> Vegetables 2: equal levels
        {1, 5, 2, false},   // Apples 3 -> Roses 2
        {1, 2, 5, true},    // Roses 2 -> Apples 3
        {1, 7, 1, true},    // Heaps 1 reaches every subject
        {1, 5, 1, false},   // Apples 3 -> Garden 0
        {1, 99, 2, false},  // no such directory
        {1, 2, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.allows, racf.CanAccessSubject(c.check, c.first, c.second))
            << int(c.check) << ": " << c.first << " -> " << c.second;

    // A second subject of level 127 is open to all.
    m_app->GetPathTable()->FindSubject("Garden")->m_nShareLevel = 127;
    EXPECT_TRUE(racf.CanAccessSubject(1, 5, 1));
}

TEST_F(Racf, TheShareExemptGroupComesFromTheSetting) {
    CTzRACF racf;
    EXPECT_FALSE(racf.CanAccessSubject(1, 5, 2));  // Apples 3 -> Roses 2; no group named "HLS" here
    m_app->WriteProfileString("TzBase", "ShareExemptGroup", "orchard");
    EXPECT_TRUE(racf.CanAccessSubject(1, 5, 2));   // first directory exempt
    EXPECT_TRUE(racf.CanAccessSubject(1, 2, 4) && racf.CanAccessSubject(1, 3, 5));
    m_app->WriteProfileString("TzBase", "ShareExemptGroup", "Garden");
    EXPECT_TRUE(racf.CanAccessSubject(1, 5, 2));   // second directory exempt
    EXPECT_FALSE(racf.CanAccessSubject(1, 5, 6));  // Apples 3 -> Compost 0: neither exempt
    EXPECT_FALSE(racf.CanAccessSubject(1, 99, 2)); // an unknown subject is never exempt
}

TEST_F(Racf, GetFileShareLevelTakesTheLevelOfTheFilesSubject) {
    CTzRACF racf;
    auto add = [&](const std::string& name, uint16_t dirId, char flag) {
        CTzFLE e;
        e.m_strName = name;
        e.m_nDID = dirId;
        e.m_cFlag = flag;
        ASSERT_TRUE(m_app->GetFileTable()->AddFile(e));
    };
    add("Roses.htx", 2, '3');
    add("Apples.htx", 5, '3');
    add("Unread.htx", 5, '1');  // not read: directory id 0, no subject

    uint8_t level = 0xEE;
    EXPECT_TRUE(racf.GetFileShareLevel("Roses.htx", level));
    EXPECT_EQ(2, level);
    EXPECT_TRUE(racf.GetFileShareLevel("apples.HTX", level));
    EXPECT_EQ(3, level);
    level = 0xEE;
    EXPECT_FALSE(racf.GetFileShareLevel("Unread.htx", level));
    EXPECT_FALSE(racf.GetFileShareLevel("Missing.htx", level));
    EXPECT_EQ(0xEE, level);
}

TEST(RacfLevels, WithoutTablesEveryAnswerIsNo) {
    CTzTestApp app;
    CTzRACF racf;
    uint8_t level = 7;
    EXPECT_FALSE(racf.GetFileShareLevel("Roses.htx", level));
    EXPECT_EQ(7, level);
    EXPECT_FALSE(racf.CanAccessSubject(1, 1, 1));
    EXPECT_TRUE(racf.CanAccessSubject(0, 1, 1));
}

TEST_F(Racf, SecurityAuditWritesItsReportIntoTheWorkArea) {
    m_app->m_scanText = "KPS120 3 Pointers scanned, 0 broken.";
    CTzRACF racf;
    std::string report = "Security audit\n";
    racf.SecurityAudit(report);

    EXPECT_EQ("TzBDLL15.ScanAllPointers;", m_app->m_calls);
    // Garden, Orchard and Compost have no default share level.
    EXPECT_NE(std::string::npos,
              report.find("Security audit\nKAS133 There are 3 active Subjects with no default Share Level.\n"));
    EXPECT_NE(std::string::npos, report.find(" \n\nKPS120 3 Pointers scanned, 0 broken."));

    const std::string topic = WorkArea();
    EXPECT_NE(std::string::npos, topic.find(";start(Work Area)\r\n")) << topic;
    EXPECT_NE(std::string::npos, topic.find(";start(SecurityAudit)\r\n")) << topic;
    EXPECT_NE(std::string::npos, topic.find("KAS133 There are 3 active Subjects")) << topic;
    EXPECT_NE(std::string::npos, topic.find("KPS120 3 Pointers scanned, 0 broken.")) << topic;
    EXPECT_NE(std::string::npos, topic.find("^SecurityAudit^")) << topic;  // the first node links to it

    // A second audit replaces the node's text.
    m_app->m_scanText.clear();
    std::string again;
    racf.SecurityAudit(again);
    const std::string second = WorkArea();
    EXPECT_EQ(std::string::npos, second.find("KPS120")) << second;
    size_t starts = 0;
    for (size_t at = second.find(";start(SecurityAudit)"); at != std::string::npos;
         at = second.find(";start(SecurityAudit)", at + 1))
        ++starts;
    EXPECT_EQ(1u, starts);
}
