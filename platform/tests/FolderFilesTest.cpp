// Whole files of a folder read by name in the folder's descriptor: the bytes
// as written (also past the first read's size and empty), the journal rule of
// the file layer's open, names in another case, and refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tz/platform/File.h"

namespace fs = std::filesystem;

namespace {

void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class FolderFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = std::string(std::getenv("HOME")) + "/folder-files-XXXXXX";
        dir = mkdtemp(tmpl.data());
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

TEST_F(FolderFilesTest, ReadsFilesByNameAsWritten) {
    const std::string big(200000, 'x');
    Put(dir + "/A.htx", "a line\r\n\x1A");
    Put(dir + "/Big.htx", big);
    Put(dir + "/Empty.htx", "");
    Put(dir + "/Title.htx", "title\r\n");
    TzFolderFiles folder;
    ASSERT_TRUE(folder.Open(dir));
    std::string bytes = "left over";
    struct Case {
        const char* name;
        bool read;
        std::string bytes;
    } cases[] = {
        {"A.htx", true, "a line\r\n\x1A"},
        {"Big.htx", true, big},
        {"Empty.htx", true, ""},
        {"TITLE.HTX", true, "title\r\n"},  // another case: the file layer finds it
        {"Missing.htx", false, ""},
        {"../A.htx", false, ""},  // only names of the folder
        {"", false, ""},
    };
    // Each read replaces what the buffer held (a longer file's bytes before
    // a shorter one), whether the folder was listed or not.
    for (const bool listed : {false, true})
        for (const Case& c : cases) {
            EXPECT_EQ(listed ? folder.ReadAllListed(c.name, bytes) : folder.ReadAll(c.name, bytes), c.read)
                << c.name << " listed " << listed;
            if (c.read) {
                EXPECT_EQ(bytes, c.bytes) << c.name << " listed " << listed;
            }
        }
    EXPECT_FALSE(TzFolderFiles().ReadAll("A.htx", bytes));  // no folder open
    EXPECT_FALSE(folder.Open(dir + "/A.htx"));               // no folder
    EXPECT_FALSE(folder.IsOpen());
    EXPECT_FALSE(folder.Open(dir + "/none"));
}

TEST_F(FolderFilesTest, PutsBackTheJournalOfTheFileItReads) {
    const std::string path = dir + "/Title.htx";
    Put(path, "half-wri");
    Put(tz::RewriteJournalPath(path), "before\r\n");
    TzFolderFiles folder;
    ASSERT_TRUE(folder.Open(dir + "/"));
    std::string bytes;
    ASSERT_TRUE(folder.ReadAll("Title.htx", bytes));
    EXPECT_EQ(bytes, "before\r\n");
    EXPECT_FALSE(fs::exists(tz::RewriteJournalPath(path)));
}

// The listing gives every name but "." and "..", and tells regular files
// (also through a link) from the rest; a second listing gives the same.
TEST_F(FolderFilesTest, ListsNamesAndTellsRegularFiles) {
    Put(dir + "/A.htx", "a");
    Put(dir + "/B.htx.tzjournal", "b");
    fs::create_directory(dir + "/Sub");
    fs::create_symlink(dir + "/A.htx", dir + "/Link.htx");
    fs::create_symlink(dir + "/Sub", dir + "/LinkDir");
    fs::create_symlink(dir + "/None", dir + "/Dangling");
    const std::map<std::string, bool> expected = {{"A.htx", true},   {"B.htx.tzjournal", true}, {"Sub", false},
                                                  {"Link.htx", true}, {"LinkDir", false},       {"Dangling", false}};
    TzFolderFiles folder;
    EXPECT_FALSE(folder.List([](std::string_view, bool) {}));  // no folder open
    ASSERT_TRUE(folder.Open(dir));
    for (int pass = 0; pass < 2; ++pass) {
        std::map<std::string, bool> listed;
        ASSERT_TRUE(folder.List([&](std::string_view name, bool regular) { listed[std::string(name)] = regular; }));
        EXPECT_EQ(listed, expected) << "pass " << pass;
    }
}

}  // namespace
