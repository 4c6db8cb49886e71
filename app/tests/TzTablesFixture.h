// The file and link tables in a knowledge base of their own: a temporary
// folder mapped as drive C:, the knowledge base at C:\KB1\, an application
// object whose "TzBMgr" is a real state record and whose path, file and link
// tables are real ones.
#pragma once

#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "TzTestApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/platform/PathMap.h"

class TablesTestApp : public CTzTestApp {
public:
    TablesTestApp() { m_baseDir = "C:\\KB1\\"; }

    CObject* GetComponent(const std::string& name) override {
        if (strcasecmp(name.c_str(), "TzBMgr") != 0) return nullptr;
        if (!m_state) m_state = std::make_unique<CTzBSelf>();
        return m_state.get();
    }
    CTzD* GetPathTable() override { return m_pathTable; }
    CTzF* GetFileTable() override { return m_fileTable; }
    void SetTzBaseValid(int valid) override { m_validCalls.push_back(valid); }

    std::unique_ptr<CTzBSelf> m_state;
    CTzD* m_pathTable = nullptr;
    CTzF* m_fileTable = nullptr;
    std::vector<int> m_validCalls;
};

class TablesTest : public ::testing::Test {
protected:
    TzProcessStateGuard m_processState;  // first member: restores drives and clocks last

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::filesystem::path(::testing::TempDir()) /
                 ("tables-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
        app = std::make_unique<TablesTestApp>();
        paths = std::make_unique<CTzD>();
        app->m_pathTable = paths.get();
        files = std::make_unique<CTzF>();
        app->m_fileTable = files.get();
        links = std::make_unique<CTzL>();
    }
    void TearDown() override {
        links.reset();
        files.reset();
        paths.reset();
        app.reset();
        std::filesystem::remove_all(m_root);
    }

    // A file below the knowledge-base folder, as raw bytes.
    std::filesystem::path Kb(const std::string& rel) const { return m_root / "KB1" / rel; }
    void Write(const std::string& rel, const std::string& bytes) const {
        std::filesystem::create_directories(Kb(rel).parent_path());
        std::ofstream(Kb(rel), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& rel) const {
        std::ifstream in(Kb(rel), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Loads a path table of these folders (drive form, one per line).
    void LoadPaths(const std::vector<std::string>& dirs) {
        std::string text;
        for (const auto& d : dirs) text += d + "\r\n";
        Write("TzB.PTH", text);
        ASSERT_EQ(paths->LoadPathTable(), 1);
    }

    // Adds a file; its new id (0 when refused or not filled in).
    uint16_t AddFile(const std::string& name, uint16_t dirId = 1, char flag = '3') {
        CTzFLE e;
        e.m_strName = name;
        e.m_nDID = dirId;
        e.m_cFlag = flag;
        return files->AddFile(e) ? e.m_nFID : 0;
    }
    bool AddLink(const std::string& name, uint16_t fileId, char flag = '0') {
        CTzLLE e;
        e.m_strName = name;
        e.m_nFID = fileId;
        e.m_cFlag = flag;
        return links->AddLink(e);
    }
    std::vector<std::string> FileNames() {
        std::vector<std::string> names;
        CTzF::Position pos;
        for (int n = files->GetCount(); n > 0; --n) names.push_back(files->GetNext(pos)->m_strName);
        return names;
    }
    std::vector<std::string> LinkRows() {
        std::vector<std::string> rows;
        CTzL::Position pos;
        links->GetPositionAt(0, pos);
        while (const CTzLLE* e = links->GetNext(pos))
            rows.push_back(std::to_string(e->m_nLID) + " " + e->m_cFlag + " " + std::to_string(e->m_nFID) + " " +
                           e->m_strName);
        return rows;
    }

    std::filesystem::path m_root;
    std::unique_ptr<TablesTestApp> app;
    std::unique_ptr<CTzD> paths;
    std::unique_ptr<CTzF> files;
    std::unique_ptr<CTzL> links;
};
