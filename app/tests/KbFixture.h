// A knowledge-base folder for the state and path-table tests: a temporary
// folder mapped as drive C:, the knowledge base at C:\KB1\, and an
// application object whose component "TzBMgr" is a real state record.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "ProcessStateGuard.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"

class KbTestApp : public CTzKbTestApp {
public:
    KbTestApp() { m_systemId = "SYS1"; }

    CTzBSelf* State() { return static_cast<CTzBSelf*>(GetComponent("TzBMgr")); }
};

class KbFolder : public ::testing::Test {
protected:
    TzProcessStateGuard m_processState;  // first member: restores drives and clocks last

    void SetUp() override {
        m_kb.emplace(TzTestFolder("kbstate"));
        m_root = m_kb->Root();
    }
    void TearDown() override { m_kb.reset(); }

    // A file below the knowledge-base folder, as raw bytes.
    std::filesystem::path Kb(const std::string& rel) const { return m_kb->Kb(rel); }
    static void Write(const std::filesystem::path& path, const std::string& bytes) { TzWriteFile(path, bytes); }
    static std::string Read(const std::filesystem::path& path) { return TzReadFile(path); }

    std::optional<TzKbBuilder> m_kb;
    std::filesystem::path m_root;
};
