// A temporary home of the benchmark program's own for the program's profile
// and folders (HOME, XDG_CONFIG_HOME below it, TZ in UTC), removed at the end.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <string>
#include <system_error>

class BenchHome {
public:
    explicit BenchHome(const char* prefix) {
        namespace fs = std::filesystem;
        std::string folder = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!mkdtemp(folder.data())) return;
        m_home = folder;
        fs::create_directories(m_home / ".config");
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / ".config").c_str(), 1);
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~BenchHome() {
        std::error_code ec;
        if (!m_home.empty()) std::filesystem::remove_all(m_home, ec);
    }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;
    bool Made() const { return !m_home.empty(); }

private:
    std::filesystem::path m_home;
};
