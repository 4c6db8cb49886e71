#include <gtest/gtest.h>

#include "TzTestFiles.h"
#include "tz/platform/Profile.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = std::string(std::getenv("HOME")) + "/profile-XXXXXX";
        dir = mkdtemp(tmpl.data());
        file = dir + "/Vendor/App.ini";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir, file;
};

}  // namespace

TEST_F(ProfileTest, MatchesWithoutCaseAndKeepsTheFirstSpelling) {
    {
        TzIniProfile p(file);
        EXPECT_EQ(p.GetString("Configuration", "DefaultTopic", "none"), "none");
        ASSERT_TRUE(p.WriteString("Configuration", "DefaultTopic", "KB1")) << p.LastError();
        ASSERT_TRUE(p.WriteString("CONFIGURATION", "defaulttopic", "KB2"));
        ASSERT_TRUE(p.WriteInt("configuration", "Level", -5));
        EXPECT_EQ(p.GetString("configuration", "DEFAULTTOPIC", ""), "KB2");
    }
    EXPECT_EQ(TzReadFile(file), "[Configuration]\nDefaultTopic=KB2\nLevel=-5\n");
    TzIniProfile again(file);
    EXPECT_EQ(again.GetString("Configuration", "DefaultTopic", ""), "KB2");
    EXPECT_EQ(again.GetInt("CONFIGURATION", "level", 0), -5);
}

TEST_F(ProfileTest, GetIntGivesTheDefaultForNonNumbers) {
    TzIniProfile p(file);
    struct Case {
        std::string text;
        int expected;
    } cases[] = {{"12", 12}, {" 7 ", 7}, {"+3", 3}, {"-0", 0}, {"2147483647", 2147483647},
                 {"abc", 99}, {"12abc", 99}, {"2147483648", 99}, {"", 99}, {"+", 99}, {"0x10", 99}};
    for (const Case& c : cases) {
        ASSERT_TRUE(p.WriteString("Ints", "Value", c.text));
        EXPECT_EQ(p.GetInt("Ints", "Value", 99), c.expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(p.GetInt("Ints", "Missing", 42), 42);
}

TEST_F(ProfileTest, EveryByteValueComesBackAsWritten) {
    const std::string values[] = {"", " lead", "trail\t", "\"quoted\"", "a\r\nb", "C:\\KB1\\Group\\",
                                  std::string("x\0y", 3), "\xE9t\xE9 \xFF", "a=b;c#d", "back\\\"slash\\"};
    {
        TzIniProfile p(file);
        for (size_t i = 0; i < std::size(values); ++i)
            ASSERT_TRUE(p.WriteString("Values", "K" + std::to_string(i), values[i]));
    }
    TzIniProfile again(file);
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(again.GetString("Values", "K" + std::to_string(i), "?"), values[i]) << i;
    // Plain values are written as they are.
    EXPECT_NE(TzReadFile(file).find("\nK5=C:\\KB1\\Group\\\n"), std::string::npos);
}

TEST_F(ProfileTest, KeepsCommentsBlankLinesAndLineEnds) {
    fs::create_directories(dir + "/Vendor");
    std::ofstream(file, std::ios::binary) << "; written by hand\r\n"
                                             "\r\n"
                                             "[Paths]\r\n"
                                             "  Base = C:\\KB1\\  \r\n"
                                             "# old setting\r\n"
                                             "\r\n"
                                             "[Empty]\r\n"
                                             "; nothing yet\r\n"
                                             "\r\n"
                                             "[Last]\r\n"
                                             "A=1\r\n";
    TzIniProfile p(file);
    EXPECT_EQ(p.GetString("paths", "base", ""), "C:\\KB1\\");
    ASSERT_TRUE(p.WriteString("Paths", "Work", "W"));
    ASSERT_TRUE(p.WriteString("empty", "First", "F"));
    ASSERT_TRUE(p.WriteInt("New", "N", 7));
    EXPECT_EQ(TzReadFile(file),
              "; written by hand\r\n"
              "\r\n"
              "[Paths]\r\n"
              "  Base = C:\\KB1\\  \r\n"
              "Work=W\r\n"
              "# old setting\r\n"
              "\r\n"
              "[Empty]\r\n"
              "; nothing yet\r\n"
              "First=F\r\n"
              "\r\n"
              "[Last]\r\n"
              "A=1\r\n"
              "\r\n"
              "[New]\r\n"
              "N=7\r\n");
}

TEST_F(ProfileTest, MachineFileAnswersWhatTheUserFileLacks) {
    const std::string machine = dir + "/machine.ini";
    std::ofstream(machine) << "[Drives]\nE=/srv/kb\n[Limits]\nLines=500\n";
    TzIniProfile p(file, machine);
    EXPECT_EQ(p.GetString("drives", "e", ""), "/srv/kb");
    EXPECT_EQ(p.GetInt("Limits", "Lines", 0), 500);
    ASSERT_TRUE(p.WriteInt("Limits", "Lines", 20));
    EXPECT_EQ(p.GetInt("Limits", "Lines", 0), 20);
    ASSERT_TRUE(p.DeleteKey("LIMITS", "lines"));
    EXPECT_EQ(p.GetInt("Limits", "Lines", 0), 500);
    ASSERT_TRUE(p.WriteString("Drives", "F", "/f"));
    ASSERT_TRUE(p.DeleteSection("drives"));
    EXPECT_EQ(p.GetString("Drives", "F", "gone"), "gone");
    EXPECT_EQ(TzReadFile(machine), "[Drives]\nE=/srv/kb\n[Limits]\nLines=500\n");
}

TEST_F(ProfileTest, FailedWritesChangeNothing) {
    {
        // A user file that exists but cannot be read is never overwritten.
        fs::create_directories(file);
        TzIniProfile p(file);
        EXPECT_FALSE(p.WriteString("S", "K", "v"));
        EXPECT_NE(p.LastError().find(file), std::string::npos) << p.LastError();
        EXPECT_TRUE(fs::is_directory(file));
        fs::remove(file);
    }
    {
        // The folder cannot be made: the profile keeps its old value.
        std::ofstream(dir + "/blocker") << "x";
        TzIniProfile p(dir + "/blocker/App.ini");
        EXPECT_FALSE(p.WriteString("S", "K", "v"));
        EXPECT_FALSE(p.LastError().empty());
        EXPECT_EQ(p.GetString("S", "K", "default"), "default");
    }
    TzIniProfile p(file);
    for (auto [section, key] : {std::pair{"", "K"}, {"S", ""}, {"S", "a=b"}, {"S", ";c"}, {"S]", "K"}, {"S", "a\nb"}})
        EXPECT_FALSE(p.WriteString(section, key, "v")) << section << "/" << key;
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ProfileTest, ConcurrentWritesAllReachTheFile) {
    {
        TzIniProfile p(file);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&p, t] {
                for (int i = 0; i < 25; ++i) p.WriteInt("T" + std::to_string(t), "K" + std::to_string(i), t * 100 + i);
            });
        for (auto& th : threads) th.join();
    }
    TzIniProfile again(file);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(again.GetInt("t" + std::to_string(t), "k" + std::to_string(i), -1), t * 100 + i);
}

TEST_F(ProfileTest, DefaultPlacesFollowTheEnvironment) {
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(TzProfile().FilePath(), config + "/Harrow Lane Software/WinVLO.ini");
    EXPECT_EQ(TzIniProfile::MachineFile("WinVLO"), "/etc/xdg/Harrow Lane Software/WinVLO.ini");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(TzIniProfile::UserFile("WinVLO"),
              std::string(std::getenv("HOME")) + "/.config/Harrow Lane Software/WinVLO.ini");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

namespace {

// The file's inode, 0 without the file: a replaced file has a new one.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST_F(ProfileTest, WritesThatChangeNothingLeaveTheFileAlone) {
    {
        TzIniProfile p(file);
        ASSERT_TRUE(p.WriteInt("Log", "LogOptions", 3));
        ASSERT_TRUE(p.WriteString("StartUp", "FirstPage", "Home"));
        EXPECT_EQ(p.WriteCount(), 2u);
    }
    const ino_t before = InodeOf(file);
    const std::string bytes = TzReadFile(file);
    TzIniProfile p(file);  // the values as read from the file
    EXPECT_TRUE(p.WriteInt("Log", "LogOptions", 3));
    EXPECT_TRUE(p.WriteString("startup", "firstpage", "Home"));
    {
        // Changed and changed back inside a batch: nothing to write.
        TzProfileBatch batch(p);
        EXPECT_TRUE(p.WriteInt("Log", "LogOptions", 1));
        EXPECT_EQ(p.GetInt("Log", "LogOptions", 0), 1);
        EXPECT_TRUE(p.WriteInt("Log", "LogOptions", 3));
        EXPECT_TRUE(batch.End());
    }
    EXPECT_EQ(p.WriteCount(), 0u);
    EXPECT_EQ(InodeOf(file), before);
    EXPECT_EQ(TzReadFile(file), bytes);
}

TEST_F(ProfileTest, ABatchWritesItsChangesOnceAtItsEnd) {
    TzIniProfile p(file);
    {
        TzProfileBatch outer(p);
        EXPECT_TRUE(p.WriteInt("Log", "LogOptions", 3));
        {
            TzProfileBatch inner(p);  // batches nest: only the outermost end writes
            EXPECT_TRUE(p.WriteString("StartUp", "FirstPage", "Home"));
            EXPECT_TRUE(p.WriteInt("Log", "LogOptions", 1));
        }
        EXPECT_TRUE(p.WriteInt("Log", "MsgLevel", 5));
        EXPECT_TRUE(p.DeleteKey("StartUp", "FirstPage"));
        EXPECT_TRUE(p.WriteString("StartUp", "FirstPage", "Index"));
        EXPECT_FALSE(p.WriteString("S", "a=b", "v"));  // names are still checked at once
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(p.WriteCount(), 0u);
    }
    EXPECT_EQ(p.WriteCount(), 1u);
    TzIniProfile again(file);
    EXPECT_EQ(again.GetInt("Log", "LogOptions", 0), 1);
    EXPECT_EQ(again.GetInt("Log", "MsgLevel", 0), 5);
    EXPECT_EQ(again.GetString("StartUp", "FirstPage", ""), "Index");

    // A batch without writes writes nothing, not even an empty file.
    TzIniProfile empty(dir + "/Other/App.ini");
    empty.BeginBatch();
    EXPECT_TRUE(empty.EndBatch());
    EXPECT_FALSE(fs::exists(dir + "/Other"));
}

TEST_F(ProfileTest, AFailedBatchEndIsReportedAndChangesNothing) {
    TzIniProfile p(dir + "/later/App.ini");
    std::ofstream(dir + "/later") << "x";  // its folder cannot be made any more
    TzProfileBatch batch(p);
    EXPECT_TRUE(p.WriteString("S", "K", "v"));
    EXPECT_FALSE(batch.End());
    EXPECT_FALSE(p.LastError().empty());
    EXPECT_EQ(p.GetString("S", "K", "default"), "default");
    EXPECT_EQ(p.WriteCount(), 0u);
    EXPECT_TRUE(batch.End());  // ended once

    // A file that cannot be read refuses writes inside a batch too.
    fs::create_directories(file);
    TzIniProfile unreadable(file);
    TzProfileBatch second(unreadable);
    EXPECT_FALSE(unreadable.WriteString("S", "K", "v"));
    EXPECT_TRUE(second.End());
    EXPECT_TRUE(fs::is_directory(file));
}
