#include <gtest/gtest.h>

#include "tz/platform/PathMap.h"
#include "tz/platform/Profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class PathMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = std::string(std::getenv("HOME")) + "/paths-XXXXXX";
        root = mkdtemp(tmpl.data());
        fs::create_directories(root + "/KB1/Group/HTX/Subject");
        std::ofstream(root + "/KB1/Group/HTX/Subject/Title.htx") << "x";
        ASSERT_TRUE(tz::SetDriveMapping('D', root));
    }
    void TearDown() override {
        for (char letter : {'D', 'E', 'F'}) tz::SetDriveMapping(letter, "");
        fs::remove_all(root);
    }
    std::string root;
};

}  // namespace

TEST_F(PathMapTest, MapsDrivePathsToNativeOnes) {
    fs::create_directories(root + "/Mixed/ABC");
    fs::create_directories(root + "/Mixed/Abc");
    const std::string title = "/KB1/Group/HTX/Subject/Title.htx";
    struct Case {
        std::string in;
        std::string out;  // relative to root; "-" for an empty result
    } cases[] = {
        {"D:\\KB1\\Group\\HTX\\Subject\\Title.htx", title},
        {"d:\\kb1\\GROUP\\htx\\subject\\TITLE.HTX", title},
        {"D:/kb1/group\\htx/Subject\\title.htx", title},
        {"D:kb1\\group", "/KB1/Group"},
        {"D:\\kb1\\group\\", "/KB1/Group/"},
        {"D:", ""},
        {"D:\\", ""},
        {"D:\\notes\\..\\.\\kb1", "/KB1"},
        {"D:\\..\\..\\kb1\\group\\..", "/KB1"},
        // From the first missing component the rest stays as written.
        {"D:\\kb1\\group\\New\\sub\\x.htx", "/KB1/Group/New/sub/x.htx"},
        {"D:\\KB1\\group\\htx\\subject\\new.HTX", "/KB1/Group/HTX/Subject/new.HTX"},
        // Of names that differ only in case, the first in name order.
        {"D:\\mixed\\abc", "/Mixed/ABC"},
        {"E:\\KB1\\x.htx", "-"},
        {"\\\\server\\share\\x.htx", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tz::NativePath(c.in), c.out == "-" ? "" : root + c.out) << c.in;
}

TEST_F(PathMapTest, MappedPathIsTheNativePathBeforeCaseMatching) {
    const std::string title = root + "/KB1/Group/HTX/Subject/Title.htx";
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"D:\\KB1\\Group\\HTX\\Subject\\Title.htx", title},
        {"d:\\kb1\\GROUP\\htx", root + "/kb1/GROUP/htx"},
        {"D:\\notes\\..\\..\\KB1\\", root + "/KB1/"},
        {"D:", root},
        {root + "/kb1/group", root + "/kb1/group"},
        {"rel\\x.htx", "rel/x.htx"},
        {"E:\\KB1\\x.htx", ""},
        {"\\\\server\\share\\x.htx", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tz::MappedPath(c.in), c.out) << c.in;
        EXPECT_EQ(tz::NativePath(tz::MappedPath(c.in)), tz::NativePath(c.in)) << c.in;
    }
    EXPECT_EQ(tz::NativePath(title), title);
    // A drive on the root folder: no doubled slash, ".." stops at the root.
    ASSERT_TRUE(tz::SetDriveMapping('E', "/"));
    EXPECT_EQ(tz::MappedPath("E:\\..\\tmp\\.\\x\\..\\y\\"), "/tmp/y/");
    EXPECT_EQ(tz::MappedPath("E:x\\.."), "/");
    EXPECT_EQ(tz::MappedPath("E:\\\\tmp//y"), "/tmp/y");
}

TEST_F(PathMapTest, NativePathsKeepTheirFormAndAreCaseResolved) {
    EXPECT_EQ(tz::NativePath(root + "/kb1/group/HTX"), root + "/KB1/Group/HTX");
    EXPECT_EQ(tz::NativePath(root + "/KB1/odd\\name"), root + "/KB1/odd\\name");
    EXPECT_EQ(tz::NativePath(""), "");
}

TEST_F(PathMapTest, MatchesOnlyThePartsPastTheDeepestExistingFolder) {
    const std::string subject = root + "/KB1/Group/HTX/Subject";
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {root + "/KB1/Group/../group/htx", root + "/KB1/Group/../Group/HTX"},
        {root + "/KB1/group/./HTX/../htx/subject/", root + "/KB1/Group/./HTX/../HTX/Subject/"},
        {subject + "/title.htx/x", subject + "/Title.htx/x"},
        {subject + "//TITLE.htx", subject + "/Title.htx"},
        {subject + "/new.htx", subject + "/new.htx"},
        {root + "/kb1/none/title.htx", root + "/KB1/none/title.htx"},
    };
    for (const Case& c : cases) EXPECT_EQ(tz::NativePath(c.in), c.out) << c.in;
}

TEST_F(PathMapTest, DriveCIsTheHomeFolderAndRootsPathsWithoutDrive) {
    const std::string home = std::getenv("HOME");
    EXPECT_EQ(tz::DriveMapping('c'), home);
    EXPECT_EQ(tz::NativePath("C:\\Notes\\a.txt"), home + "/Notes/a.txt");
    EXPECT_EQ(tz::NativePath("\\Notes\\a.txt"), home + "/Notes/a.txt");
}

TEST_F(PathMapTest, DrivePathRoundTripsAndPrefersTheLongestMapping) {
    EXPECT_EQ(tz::DrivePath(tz::NativePath("d:\\kb1\\group\\htx\\New.htx")), "D:\\KB1\\Group\\HTX\\New.htx");
    EXPECT_EQ(tz::DrivePath(root), "D:\\");
    EXPECT_EQ(tz::DrivePath(root + "/"), "D:\\");
    EXPECT_EQ(tz::DrivePath("/nowhere/x"), "/nowhere/x");
    EXPECT_EQ(tz::DrivePath("relative/x"), "relative/x");

    ASSERT_TRUE(tz::SetDriveMapping('F', root + "/KB1/"));
    EXPECT_EQ(tz::DrivePath(root + "/KB1/Group"), "F:\\Group");
    EXPECT_EQ(tz::DrivePath(root + "/KB1x/y"), "D:\\KB1x\\y");  // not below F's folder
    EXPECT_EQ(tz::NativePath("F:\\group"), root + "/KB1/Group");
}

TEST_F(PathMapTest, MappingsAreCheckedAndCanBeUnmapped) {
    EXPECT_FALSE(tz::SetDriveMapping('1', root));
    EXPECT_FALSE(tz::SetDriveMapping('E', "relative/folder"));
    ASSERT_TRUE(tz::SetDriveMapping('e', root));
    EXPECT_EQ(tz::NativePath("E:\\KB1"), root + "/KB1");
    ASSERT_TRUE(tz::SetDriveMapping('E', ""));
    EXPECT_EQ(tz::NativePath("E:\\KB1"), "");
}

TEST_F(PathMapTest, LoadsMappingsFromTheProfile) {
    TzIniProfile profile(root + "/profile.ini");
    ASSERT_TRUE(profile.WriteString("Drives", "e", root + "/KB1"));
    ASSERT_TRUE(profile.WriteString("Drives", "F", ""));
    tz::LoadDriveMappings(profile);
    EXPECT_EQ(tz::NativePath("E:\\group"), root + "/KB1/Group");
    EXPECT_EQ(tz::DriveMapping('F'), "");
    EXPECT_EQ(tz::DriveMapping('D'), root);  // no key: kept
}

// An object that maps paths as the process ends (an application object that
// stores its tables from its destructor) maps them as any caller does, after
// the threads' own objects are gone.
TEST(PathMapAtExit, MapsPathsWhileTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static struct Ending {
                ~Ending() { std::_Exit(tz::MappedPath("C:\\a\\b\\..\\c\\") == tz::MappedPath("C:\\a\\c\\") ? 0 : 1); }
            } ending;
            (void)tz::MappedPath("C:\\x\\..\\y");  // this thread's first path
            std::exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}
