// The file and link tables in a knowledge base of their own: a temporary
// folder mapped as drive C:, the knowledge base at C:\KB1\, an application
// object whose "TzBMgr" is a real state record and whose path and file
// tables are real ones, and a real link table that the application does not
// answer with.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "TzKbBuilder.h"
#include "TzKbTables.h"
#include "TzKbTestApp.h"
#include "TzTestFolder.h"

using TablesTestApp = CTzKbTestApp;

class TablesTest : public ::testing::Test {
protected:
    TzProcessStateGuard m_processState;  // first member: restores drives and clocks last

    void SetUp() override {
        m_kb.emplace(TzTestFolder("tables"));
        m_root = m_kb->Root();
        app = std::make_unique<TablesTestApp>();
        paths = &app->MakePathTable();
        files = &app->MakeFileTable();
        links = std::make_unique<CTzL>();
    }
    void TearDown() override {
        links.reset();
        app.reset();
        m_kb.reset();
    }

    // A file below the knowledge-base folder, as raw bytes.
    std::filesystem::path Kb(const std::string& rel) const { return m_kb->Kb(rel); }
    void Write(const std::string& rel, const std::string& bytes) const { m_kb->Write(rel, bytes); }
    std::string Read(const std::string& rel) const { return m_kb->Read(rel); }

    // Loads a path table of these folders (drive form, one per line).
    void LoadPaths(const std::vector<std::string>& dirs) {
        m_kb->WritePathTable(dirs);
        ASSERT_EQ(paths->LoadPathTable(), 1);
    }

    // Adds a file; its new id (0 when refused or not filled in).
    uint16_t AddFile(const std::string& name, uint16_t dirId = 1, char flag = '3') {
        return TzAddFile(*files, name, dirId, flag);
    }
    bool AddLink(const std::string& name, uint16_t fileId, char flag = '0') {
        return TzAddLink(*links, name, fileId, flag);
    }
    std::vector<std::string> FileNames() { return TzFileNames(*files); }
    std::vector<std::string> LinkRows() {
        std::vector<std::string> rows;
        TzForEachLink(*links, [&](const CTzLLE& e) {
            rows.push_back(std::to_string(e.m_nLID) + " " + e.m_cFlag + " " + std::to_string(e.m_nFID) + " " +
                           e.m_strName);
        });
        return rows;
    }

    std::optional<TzKbBuilder> m_kb;
    std::filesystem::path m_root;
    std::unique_ptr<TablesTestApp> app;
    CTzD* paths = nullptr;
    CTzF* files = nullptr;
    std::unique_ptr<CTzL> links;
};
