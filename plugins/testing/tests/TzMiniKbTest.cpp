#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "TzMiniKb.h"
#include "TzTestFolder.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The fixture keeps its promises: CR LF text, path-table folders found in
// the copy (one group in another case, the empty subject), and a first page
// whose file pointers reach every topic.
TEST(MiniKb, CopyIsMappedAsCAndTheFirstPageReachesEveryTopic) {
    TzMiniKb kb(TzTestFolder("minikb"));

    std::map<std::string, std::vector<fs::path>> topics;  // by lower-case name
    for (const auto& entry : fs::recursive_directory_iterator(kb.Kb())) {
        if (!entry.is_regular_file() || entry.path().extension() == ".bin") continue;
        const std::string bytes = ReadAll(entry.path());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << entry.path() << " has a bare LF";
            }
        }
        const std::string ext = Lower(entry.path().extension().string());
        if (ext == ".htx" || ext == ".top") topics[Lower(entry.path().filename().string())].push_back(entry.path());
    }
    std::size_t topicCount = 0;
    for (const auto& [name, files] : topics) topicCount += files.size();
    EXPECT_EQ(topicCount, 10u);
    EXPECT_EQ(topics["shared.htx"].size(), 2u);

    std::istringstream pth(kb.Read("TzB.PTH"));
    int folders = 0;
    for (std::string line; std::getline(pth, line);) {
        if (line.empty() || line[0] == ';') continue;
        if (line.back() == '\r') line.pop_back();
        EXPECT_TRUE(fs::is_directory(tz::NativePath(line))) << line;
        ++folders;
    }
    EXPECT_EQ(folders, 4);
    EXPECT_TRUE(fs::is_empty(kb.Kb("Lab/HTX/Spare")));
    ASSERT_TRUE(fs::is_regular_file(tz::NativePath(TzMiniKb::FirstPage())));

    // Every ";file()" target that names a topic of the base, from the first page on.
    std::set<std::string> reached{"kb1.top"};
    std::deque<std::string> next{"kb1.top"};
    std::set<std::string> outside;
    while (!next.empty()) {
        const std::string name = next.front();
        next.pop_front();
        for (const fs::path& file : topics[name]) {
            std::istringstream text(ReadAll(file));
            for (std::string line; std::getline(text, line);) {
                if (Lower(line.substr(0, 8)) != ";file() ") continue;
                std::string target = line.substr(8, line.find_first_of(" \r", 8) - 8);
                target = Lower(target);
                if (!topics.count(target)) {
                    outside.insert(target);
                } else if (reached.insert(target).second) {
                    next.push_back(target);
                }
            }
        }
    }
    EXPECT_EQ(reached.size(), topics.size());
    EXPECT_EQ(outside, (std::set<std::string>{"missing.htx", "c:\\kb1\\home\\htx\\notes\\", "d:\\elsewhere\\far.htx",
                                              "home.idx", "alpha.ldx", "rso:remote.htx"}));
}

}  // namespace
