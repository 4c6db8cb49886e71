#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TzLabFileList.h"
#include "TzTestFolder.h"

namespace fs = std::filesystem;

// Only plain-named regular topic files are offered.
TEST(TzLabFileList, OffersOnlyPlainTopicFiles) {
    const fs::path dir = TzTestFolder("labfiles");
    fs::create_directories(dir / "Sub.htx");
    for (const char* name : {"Garden.top", "Roses.HTX", "notes.txt", "bad:name.htx"}) std::ofstream(dir / name) << "x";
    std::vector<std::string> names;
    ASSERT_TRUE(TzTopicFilesOf(dir, names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Garden.top", "Roses.HTX"}));

    EXPECT_FALSE(TzTopicFilesOf(dir / "missing", names));
    EXPECT_TRUE(names.empty());
}
