// The program's profile (TzProfile) lives in the test program's private
// config folder and starts empty. A guard empties it when it is made and
// again when it goes, so that a test neither sees the values an earlier test
// wrote nor leaves its own to the next. Declare it before the objects that
// still write the profile as they go.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "tz/platform/Profile.h"

class TzProfileGuard {
public:
    TzProfileGuard() { Clear(); }
    ~TzProfileGuard() { Clear(); }
    TzProfileGuard(const TzProfileGuard&) = delete;
    TzProfileGuard& operator=(const TzProfileGuard&) = delete;

    // Removes every section of the profile's file.
    static void Clear() {
        TzIniProfile& profile = TzProfile();
        for (const std::string& section : Sections(profile.FilePath())) profile.DeleteSection(section);
    }

private:
    // The names of the "[Section]" lines of the file (the profile writes its
    // file before every write returns, so the file shows what it holds).
    static std::vector<std::string> Sections(const std::string& path) {
        std::vector<std::string> names;
        std::ifstream in(path, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            size_t first = line.find_first_not_of(" \t");
            size_t last = line.find_last_not_of(" \t\r");
            if (first == std::string::npos || line[first] != '[' || line[last] != ']') continue;
            names.push_back(line.substr(first + 1, last - first - 1));
        }
        return names;
    }
};
