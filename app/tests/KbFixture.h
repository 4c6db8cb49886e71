// A knowledge-base folder for the state and path-table tests: a temporary
// folder mapped as drive C:, the knowledge base at C:\KB1\, and an
// application object whose component "TzBMgr" is a real state record.
#pragma once

#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ProcessStateGuard.h"
#include "TzTestApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/platform/PathMap.h"

class KbTestApp : public CTzTestApp {
public:
    KbTestApp() { m_baseDir = "C:\\KB1\\"; }

    CObject* GetComponent(const std::string& name) override {
        if (strcasecmp(name.c_str(), "TzBMgr") != 0) return nullptr;
        if (!m_state) m_state = std::make_unique<CTzBSelf>();
        return m_state.get();
    }
    CTzD* GetPathTable() override { return m_pathTable; }
    std::string GetSystemID() override { return "SYS1"; }

    CTzBSelf* State() { return static_cast<CTzBSelf*>(GetComponent("TzBMgr")); }

    std::unique_ptr<CTzBSelf> m_state;
    CTzD* m_pathTable = nullptr;
};

class KbFolder : public ::testing::Test {
protected:
    TzProcessStateGuard m_processState;  // first member: restores drives and clocks last

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::filesystem::path(::testing::TempDir()) /
                 ("kbstate-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    // A file below the knowledge-base folder, as raw bytes.
    std::filesystem::path Kb(const std::string& rel) const { return m_root / "KB1" / rel; }
    void Write(const std::filesystem::path& path, const std::string& bytes) const {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path m_root;
};
