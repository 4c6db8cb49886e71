// The knowledge base the topic benches run on: a temporary folder mapped as
// drive C:, holding C:\KB1\ with one subject folder Garden\HTX\Roses\, and an
// application object with the path and file tables loaded. Kept for the
// whole run; a bench derives from it to write the topics it measures.
#pragma once

#include <strings.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "TzTestApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzUser.h"
#include "tz/platform/PathMap.h"

class BenchApp : public CTzTestApp {
public:
    BenchApp() {
        m_baseDir = "C:\\KB1\\";
        m_user = &m_ann;
        m_ann.SetName("ann");
    }
    ~BenchApp() override {
        m_files.reset();
        m_paths.reset();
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

class BenchKb {
public:
    // The temporary folder is named after the bench and the process.
    explicit BenchKb(const std::string& name)
        : m_root(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(Folder());
        tz::SetDriveMapping('C', m_root.string());
        std::ofstream(m_root / "KB1" / "TzB.PTH", std::ios::binary) << "C:\\KB1\\Garden\\HTX\\Roses\\\r\n";
        m_app = std::make_unique<BenchApp>();
        m_app->WriteProfileString("StartUp", "AutoSave", "FALSE");
        m_app->m_state = std::make_unique<CTzBSelf>();
        m_app->m_files = std::make_unique<CTzF>();
        m_app->m_paths = std::make_unique<CTzD>();
        m_app->m_paths->LoadPathTable();
    }
    ~BenchKb() {
        m_app.reset();
        std::filesystem::remove_all(m_root);
    }
    BenchKb(const BenchKb&) = delete;
    BenchKb& operator=(const BenchKb&) = delete;

protected:
    // The subject folder on disk, and the program's path of a file in it.
    std::filesystem::path Folder() const { return m_root / "KB1" / "Garden" / "HTX" / "Roses"; }
    static std::string Path(const std::string& name) { return "C:\\KB1\\Garden\\HTX\\Roses\\" + name; }

private:
    std::filesystem::path m_root;
    std::unique_ptr<BenchApp> m_app;
};
