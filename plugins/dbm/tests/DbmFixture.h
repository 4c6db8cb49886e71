// The database manager's files in a temporary drive C:: the knowledge-base
// folder is "C:\KB1\", the DBD directory "C:\KB1\DBD\". The application's
// date and time texts are fixed, so that stamped records can be compared
// byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

class FixedClockApp : public CTzTestApp {
public:
    std::string GetDateText() override { return "12/14/26"; }
    std::string GetTimeText() override { return "23:30:05"; }
};

inline std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Control records "0<>0<>id<>date<>time<>section<>key<>value<>" with CR LF;
// a line starting with '!' is written as it is (without the '!').
inline std::string Records(const std::vector<std::vector<std::string>>& records) {
    std::string text;
    int id = 0;
    for (const auto& fields : records) {
        if (!fields.empty() && !fields[0].empty() && fields[0][0] == '!') {
            text += fields[0].substr(1) + "\r\n";
            continue;
        }
        char head[64];
        std::snprintf(head, sizeof head, "0<>0<>%03d<>12/01/26<>08:00:00<>", ++id);
        text += head;
        for (const auto& f : fields) text += f + "<>";
        text += "\r\n";
    }
    return text;
}

class DbmFiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = TzTestFolder("tzdbm");
        fs::remove_all(m_root);
        fs::create_directories(Dbd());
        tz::SetDriveMapping('C', m_root.string());
        m_app.m_baseDir = "C:\\KB1\\";
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path Kb() const { return m_root / "KB1"; }
    fs::path Dbd() const { return Kb() / "DBD"; }
    // Copies the sample dictionaries into the DBD directory.
    void CopySamples() {
        fs::copy(fs::path(TZ_SOURCE_DIR) / "samples" / "DBD", Dbd(), fs::copy_options::recursive);
    }
    // The files below a folder, for checking that nothing was created.
    static std::vector<fs::path> Listing(const fs::path& folder) {
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(folder)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    fs::path m_root;
    FixedClockApp m_app;
    TzScriptedAnswerer m_boxes;
};
