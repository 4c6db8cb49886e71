// A small knowledge base for the topic-document tests: a temporary folder
// mapped as drive C:, the knowledge base C:\KB1\ with the subject folder
// Garden\HTX\Roses\, and an application object with a real path table, file
// table and state record, a user "ann" and a fixed clock.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/platform/Clock.h"

class SDocTestApp : public CTzKbUserApp {
public:
    SDocTestApp() { m_ann.SetNDocOpt(0, 0x200000); }  // editor statements
};

class SDocFolder : public ::testing::Test {
public:
    static constexpr const char* kRoses = "C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx";

protected:

    void SetUp() override {
        m_kb.emplace(TzTestFolder("sdoc"));
        m_root = m_kb->Root();
        m_kb->AddSubject("Garden", "Roses");
        // 5 March 2024, 14:30 UTC.
        tz::SetClock([] { return std::time_t(1709649000); });
        m_app = std::make_unique<SDocTestApp>();
        m_app->LoadTables();
    }
    void TearDown() override {
        m_app.reset();
        tz::SetClock(nullptr);
        m_kb.reset();
    }

    std::filesystem::path Kb(const std::string& rel) const { return m_kb->Kb(rel); }
    std::filesystem::path RosesFile() const { return Kb("Garden/HTX/Roses/Roses.htx"); }
    static void Write(const std::filesystem::path& path, const std::string& bytes) { TzWriteFile(path, bytes); }
    static std::string Read(const std::filesystem::path& path) { return TzReadFile(path); }
    static std::string Data(const std::string& name) {
        return Read(std::filesystem::path(TZ_SOURCE_DIR) / "library/tests/data/sdoc" / name);
    }

    std::optional<TzKbBuilder> m_kb;
    std::filesystem::path m_root;
    std::unique_ptr<SDocTestApp> m_app;
};
