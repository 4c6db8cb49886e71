#include "tz/kb/TzPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "ProcessStateGuard.h"
#include "TzTestApp.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {

struct SplitCase {
    const char* path;
    const char* drive;
    const char* prefix;
    const char* base;
    const char* group;
    const char* htx;
    const char* subject;
    const char* title;
    const char* extension;
    bool complete;
};

const SplitCase kSplitCases[] = {
    {R"(C:\KB1\Home\HTX\Notes\Ideas.htx)", "C:", "", "KB1", "Home", "HTX", "Notes", "Ideas", "htx", true},
    {R"(C:\Users\Ann\KB1\Home\HTX\Notes\Ideas.htx)", "C:", R"(Users\Ann)", "KB1", "Home", "HTX", "Notes",
     "Ideas", "htx", true},
    {R"(;C:\KB1\Home\HTX\Notes\Ideas.htx)", "", "", "", "", "", "", "", "", false},
    {"", "", "", "", "", "", "", "", "", false},
    {R"(C:\KB1\Ideas.htx)", "C:", "", "", "", "", "KB1", "Ideas", "htx", false},
    {R"(C:\KB1\Home\HTX\Notes\Report.old.htx)", "C:", "", "KB1", "Home", "HTX", "Notes", "Report", "old.htx",
     true},
    {R"(C:\KB1\Home\HTX\Notes\)", "C:", "", "KB1", "Home", "HTX", "Notes", "", "", true},
    {"Ideas.htx", "", "", "", "", "", "", "Ideas", "htx", false},
    {R"(\KB1\Home\HTX\Notes\Readme)", "", "", "", "", "", "", "Readme", "", false},
};

}  // namespace

TEST(TzPath, SplitsKnowledgeBasePaths) {
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.path);
        CTzPath p;
        p.m_prefix = "stale";
        p.SetTzBPath(c.path);
        EXPECT_EQ(p.GetPath(), c.path);
        EXPECT_EQ(p.m_drive, c.drive);
        EXPECT_EQ(p.m_prefix, c.prefix);
        EXPECT_EQ(p.m_base, c.base);
        EXPECT_EQ(p.m_group, c.group);
        EXPECT_EQ(p.m_htx, c.htx);
        EXPECT_EQ(p.m_subject, c.subject);
        EXPECT_EQ(p.GetTitle(), c.title);
        EXPECT_EQ(p.GetExtension(), c.extension);
        EXPECT_EQ(p.IsComplete(), c.complete);
    }
}

TEST(TzPath, ComposesWhatItSplits) {
    for (const char* path : {R"(C:\KB1\Home\HTX\Notes\Ideas.htx)", R"(C:\Users\Ann\KB1\Home\HTX\Notes\Ideas.htx)",
                             R"(D:\KB2\Work\HTX\Plans\Work.top)"}) {
        CTzPath p;
        p.SetTzBPath(path);
        p.m_path.clear();
        EXPECT_EQ(p.BuildTzBPath(), path);
        EXPECT_EQ(p.GetPath(), path);
    }
}

TEST(TzPath, ComposingPicksTheExtensionFromTheTitle) {
    CTzPath p;
    p.m_drive = "C:";
    p.m_base = "KB1";
    p.m_group = "Home";
    p.m_subject = "Notes";
    p.m_title = "home";
    EXPECT_EQ(p.BuildTzBPath(), R"(C:\KB1\Home\HTX\Notes\home.top)");
    EXPECT_EQ(p.GetExtension(), "top");
    EXPECT_EQ(p.m_fileName, "home.top");
    EXPECT_EQ(p.GetPathWithExtension("bak"), R"(C:\KB1\Home\HTX\Notes\home.bak)");

    p.m_title = "Ideas";
    EXPECT_EQ(p.BuildTzBPath(), R"(C:\KB1\Home\HTX\Notes\Ideas.htx)");
    EXPECT_EQ(p.GetExtension(), "htx");

    // Without a title the file name field is taken as it is.
    p.m_title.clear();
    p.m_fileName = "TzB.PTH";
    EXPECT_EQ(p.BuildTzBPath(), R"(C:\KB1\Home\HTX\Notes\TzB.PTH)");
}

TEST(TzPath, SplitsAndComposesOrdinaryFilePaths) {
    CTzPath p;
    p.SetFilePath(R"(D:\a\b\c\x.txt)");
    EXPECT_EQ(p.m_drive, "D:");
    EXPECT_EQ(p.m_subject, R"(\a\b\c\)");
    EXPECT_EQ(p.GetParentFolder(), R"(\a\b\)");
    EXPECT_EQ(p.GetFolderName(), "c");
    EXPECT_EQ(p.m_directory, R"(D:\a\b\c\)");
    EXPECT_EQ(p.GetTitle(), "x");
    EXPECT_EQ(p.GetExtension(), "txt");
    p.m_path.clear();
    EXPECT_EQ(p.BuildFilePath(), R"(D:\a\b\c\x.txt)");

    p.SetFilePath(R"(C:\Top.dbf)");
    EXPECT_EQ(p.m_subject, "\\");
    EXPECT_EQ(p.GetParentFolder(), "");
    EXPECT_EQ(p.GetFolderName(), "");

    CTzPath empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.BuildFilePath(), "");
    empty.m_title = "Notes";
    EXPECT_EQ(empty.BuildFilePath(), R"(\Notes)");
}

TEST(TzPath, PrefixAndTitleHelpers) {
    const std::pair<const char*, const char*> prefixes[] = {
        {R"(C:\Users\Ann\)", R"(Users\Ann)"}, {R"(\Users\)", "Users"}, {"Users", "Users"}, {"C:", ""}};
    for (const auto& [in, out] : prefixes) {
        CTzPath p;
        p.SetPrefix(in);
        EXPECT_EQ(p.m_prefix, out) << in;
    }
    const std::pair<const char*, const char*> titles[] = {{R"(C:\KB1\Report.old.htx)", "Report"},
                                                          {"Ideas", "Ideas"},
                                                          {R"(C:\KB1\.hidden)", ".hidden"},
                                                          {R"(C:\KB1\)", ""}};
    CTzPath p;
    for (const auto& [in, out] : titles) EXPECT_EQ(p.ExtractTitle(in), out) << in;
}

TEST(TzPath, DefaultsComeFromTheProfile) {
    {
        CTzPath p;
        p.SetDefaults();  // no application object: built-in defaults
        EXPECT_EQ(p.m_drive, "C:");
        EXPECT_EQ(p.m_base, "KB1");
    }
    CTzTestApp app;
    {
        CTzPath p;
        p.SetDefaults();
        EXPECT_EQ(p.m_drive, "C:");
        EXPECT_EQ(p.m_base, "KB1");
    }
    app.WriteProfileString("Configuration", "DefaultDrive", "E:");
    app.WriteProfileString("TzBase", "TzBaseName", "Lab");
    CTzPath p;
    p.SetDefaults();
    EXPECT_EQ(p.m_drive, "E:");
    EXPECT_EQ(p.m_base, "Lab");
    CTzPath set;
    set.m_drive = "D:";
    set.m_base = "KB9";
    set.SetDefaults();
    EXPECT_EQ(set.m_drive, "D:");
    EXPECT_EQ(set.m_base, "KB9");
}

TEST(TzPath, CreatedByName) {
    std::unique_ptr<CObject> o(CRuntimeClass::CreateObject("CTzPath"));
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->IsKindOf(TZ_RUNTIME_CLASS(CTzPath)));
}

class TzPathOnDisk : public ::testing::Test {
protected:
    TzProcessStateGuard m_processState;  // first member: restores drives and clocks last

    void SetUp() override {
        m_root = fs::path(::testing::TempDir()) / ("tzpath-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        tz::SetDriveMapping('C', m_root.string());
    }
    void TearDown() override { fs::remove_all(m_root); }
    fs::path m_root;
};

TEST_F(TzPathOnDisk, MakeDirectoriesCreatesEveryLevel) {
    CTzPath p;
    EXPECT_TRUE(p.MakeDirectories(R"(C:\x\y\z.txt)"));
    EXPECT_TRUE(fs::is_directory(m_root / "x"));
    EXPECT_TRUE(fs::is_directory(m_root / "x" / "y"));
    EXPECT_FALSE(fs::exists(m_root / "x" / "y" / "z.txt"));
    EXPECT_TRUE(p.MakeDirectories(R"(C:\x\y\other.txt)"));  // existing folders are passed over
    EXPECT_FALSE(p.MakeDirectories("NoFolder.txt"));
}

TEST_F(TzPathOnDisk, MakeFileCreatesAnEmptyFileAndKeepsAnExistingOne) {
    CTzPath p;
    EXPECT_TRUE(p.MakeFile(R"(C:\KB1\Home\HTX\Notes\Ideas.htx)"));
    const fs::path file = m_root / "KB1" / "Home" / "HTX" / "Notes" / "Ideas.htx";
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::file_size(file), 0u);

    std::ofstream(file, std::ios::binary) << "kept";
    EXPECT_TRUE(p.MakeFile(R"(C:\KB1\Home\HTX\Notes\Ideas.htx)"));
    EXPECT_EQ(fs::file_size(file), 4u);

    EXPECT_FALSE(p.MakeFile("Loose.txt"));
    fs::create_directories(m_root / "Blocked");
    fs::permissions(m_root / "Blocked", fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0) {
        EXPECT_FALSE(p.MakeFile(R"(C:\Blocked\New.dbf)"));
    }
    fs::permissions(m_root / "Blocked", fs::perms::owner_all);
}
