// A small knowledge base for the topic-document tests: a temporary folder
// mapped as drive C:, the knowledge base C:\KB1\ with the subject folder
// Garden\HTX\Roses\, and an application object with a real path table, file
// table and state record, a user "ann" and a fixed clock.
#pragma once

#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "TzTestApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzUser.h"
#include "tz/platform/Clock.h"
#include "tz/platform/PathMap.h"

class SDocTestApp : public CTzTestApp {
public:
    SDocTestApp() {
        m_baseDir = "C:\\KB1\\";
        m_user = &m_ann;
        m_ann.SetName("ann");
        m_ann.SetNDocOpt(0, 0x200000);  // editor statements
    }
    ~SDocTestApp() override {
        m_files.reset();
        m_paths.reset();
    }
    void LoadTables() {
        m_state = std::make_unique<CTzBSelf>();
        m_files = std::make_unique<CTzF>();
        m_paths = std::make_unique<CTzD>();
        m_paths->LoadPathTable();
    }
    CObject* GetComponent(const std::string& name) override {
        return strcasecmp(name.c_str(), "TzBMgr") == 0 ? m_state.get() : nullptr;
    }
    CTzD* GetPathTable() override { return m_paths.get(); }
    CTzF* GetFileTable() override { return m_files.get(); }

    CTzUser m_ann;
    std::unique_ptr<CTzBSelf> m_state;
    std::unique_ptr<CTzF> m_files;
    std::unique_ptr<CTzD> m_paths;
};

class SDocFolder : public ::testing::Test {
public:
    static constexpr const char* kRoses = "C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx";

protected:

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::filesystem::path(::testing::TempDir()) /
                 ("sdoc-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "KB1" / "Garden" / "HTX" / "Roses");
        m_previousC = tz::DriveMapping('C');
        tz::SetDriveMapping('C', m_root.string());
        Write(Kb("TzB.PTH"), "C:\\KB1\\Garden\\HTX\\Roses\\\r\n");
        // 5 March 2024, 14:30 UTC.
        tz::SetClock([] { return std::time_t(1709649000); });
        m_app = std::make_unique<SDocTestApp>();
        m_app->LoadTables();
    }
    void TearDown() override {
        m_app.reset();
        tz::SetClock(nullptr);
        tz::SetDriveMapping('C', m_previousC);
        std::filesystem::remove_all(m_root);
    }

    std::filesystem::path Kb(const std::string& rel) const { return m_root / "KB1" / rel; }
    std::filesystem::path RosesFile() const { return Kb("Garden/HTX/Roses/Roses.htx"); }
    static void Write(const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string Data(const std::string& name) {
        return Read(std::filesystem::path(TZ_SOURCE_DIR) / "library/tests/data/sdoc" / name);
    }

    std::filesystem::path m_root;
    std::string m_previousC;
    std::unique_ptr<SDocTestApp> m_app;
};
