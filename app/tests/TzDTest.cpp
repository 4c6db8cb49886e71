#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "KbFixture.h"
#include "ScriptedAnswerer.h"
#include "tz/kb/TzEntries.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPath.h"
#include "tz/core/TzUser.h"

namespace fs = std::filesystem;

namespace {

using PathTable = KbFolder;

const std::string kLongSubject = "A-subject-folder-whose-name-runs-well-past-the-eighty-characters-of-old";

std::string FixtureTable() {
    return "; Path table of the tests\r\n"
           "C:\\KB1\\Garden\\HTX\\Roses\\\r\n"
           "C:\\KB1\\Garden\\HTX\\Herbs\\\r\n"
           "C:\\KB1\\Orchard\\HTX\\Roses\\\r\n"            // same subject again
           "C:\\KB1\\Orchard\\HTX\\Apples\\Trailing.txt\r\n"  // loses its last part
           "C:\\KB1\\Garden\\HTX\\" + kLongSubject + "\\\r\n"
           "C:\\KB1\\..\\..\\Outside\\HTX\\Bad\\\r\n"        // complete, but not plain: left out
           "not a path\r\n"
           "C:\\Incomplete\\\r\n"
           "\r\n";
}

std::vector<std::string> Dirs(CTzD& d) {
    std::vector<std::string> dirs;
    for (int n = 1; n <= d.GetDirCount(); ++n) dirs.push_back(*d.GetDirAt(n));
    return dirs;
}

std::vector<std::string> Groups(CTzD& d) {
    std::vector<std::string> groups;
    for (int n = 1; n <= d.GetGroupCount(); ++n) groups.push_back(*d.GetGroupAt(n));
    return groups;
}

TEST_F(PathTable, LoadsLinesWholeAndLeavesOutDuplicateSubjects) {
    Write(Kb("TzB.PTH"), FixtureTable());
    KbTestApp app;
    CTzD d;
    ASSERT_EQ(d.LoadPathTable(), 1);

    const std::vector<std::string> dirs = {
        "C:\\KB1\\Garden\\HTX\\Roses\\", "C:\\KB1\\Garden\\HTX\\Herbs\\", "C:\\KB1\\Orchard\\HTX\\Apples\\",
        "C:\\KB1\\Garden\\HTX\\" + kLongSubject + "\\"};
    EXPECT_EQ(Dirs(d), dirs);
    EXPECT_EQ(Groups(d), (std::vector<std::string>{"Garden", "Orchard"}));
    EXPECT_TRUE(app.Logged("KAI123 Invalid entry Excluded: C:\\KB1\\..\\..\\Outside\\HTX\\Bad\\."));
    EXPECT_TRUE(app.Logged("KAI123 Invalid entry Excluded: not a path."));

    // Subjects in name order; each carries its directory's position.
    struct Want {
        const char* subject;
        uint16_t sid, did;
    };
    const Want want[] = {{kLongSubject.c_str(), 4, 4}, {"Apples", 3, 3}, {"Herbs", 2, 2}, {"Roses", 1, 1}};
    ASSERT_EQ(d.GetSubjectCount(), 4);
    for (int n = 1; n <= 4; ++n) {
        const CTzSLE* e = d.GetSubjectAt(n);
        EXPECT_EQ(e->m_strSubject, want[n - 1].subject);
        EXPECT_EQ(e->m_nSID, want[n - 1].sid) << e->m_strSubject;
        EXPECT_EQ(e->m_nDID, want[n - 1].did) << e->m_strSubject;
        EXPECT_EQ(e->m_nKind, TZD_KIND_PATH_TABLE);
    }
    EXPECT_EQ(d.FindSubject("  roses "), d.GetSubjectAt(4));
    EXPECT_EQ(d.FindSubject(""), nullptr);
    EXPECT_EQ(d.GetSubjectAt(0), nullptr);
    EXPECT_EQ(d.GetDirAt(0), nullptr);
    EXPECT_EQ(d.GetGroupAt(4), nullptr);
    EXPECT_EQ(d.FindDirIndex("c:\\kb1\\garden\\htx\\herbs\\"), 2);
    EXPECT_EQ(d.GetActiveDir(), 1);

    // Folders come only from complete, plain lines.
    EXPECT_TRUE(fs::is_directory(Kb("Garden/HTX/Roses")));
    EXPECT_TRUE(fs::is_directory(Kb("Garden/HTX/" + kLongSubject)));
    EXPECT_FALSE(fs::exists(m_root / "Outside"));
    EXPECT_FALSE(fs::exists(Kb("Orchard/HTX/Roses")));
    EXPECT_FALSE(fs::exists(m_root / "Incomplete"));

    EXPECT_TRUE(app.Logged("KAS101 C:\\KB1\\TzB.PTH: 4 directories read."));
    std::string status;
    d.GetStatusText(status);
    EXPECT_EQ(status, "KAS134 Path Table has 4 entries.\nKAS134 Path Table is NOT modified.\n");
}

// The folders of the lines are looked at through their parents' listings:
// a folder written in another letter case, a link to a folder and a folder
// of a folder that cannot be listed are there; only a missing one is made,
// and a file standing where a folder belongs is left as it is.
TEST_F(PathTable, FoldersAreFoundWhateverHoldsThemAndOnlyMissingOnesAreMade) {
    fs::create_directories(Kb("Garden/HTX/roses"));
    fs::create_directories(Kb("Garden/Herbs-elsewhere"));
    fs::create_directory_symlink(Kb("Garden/Herbs-elsewhere"), Kb("Garden/HTX/Herbs"));
    Write(Kb("Garden/HTX/Thyme"), "a file, not a folder");
    fs::create_directories(Kb("Locked/HTX/Plums"));
    fs::permissions(Kb("Locked/HTX"), fs::perms::owner_read, fs::perm_options::remove);
    Write(Kb("TzB.PTH"), "C:\\KB1\\Garden\\HTX\\Roses\\\r\n"
                         "C:\\KB1\\Garden\\HTX\\Herbs\\\r\n"
                         "C:\\KB1\\Garden\\HTX\\Thyme\\\r\n"
                         "C:\\KB1\\Garden\\HTX\\Sage\\\r\n"
                         "C:\\KB1\\Locked\\HTX\\Plums\\\r\n");
    KbTestApp app;
    CTzD d;
    ASSERT_EQ(d.LoadPathTable(), 1);
    fs::permissions(Kb("Locked/HTX"), fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(d.GetDirCount(), 5);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Kb("Garden/HTX"))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Herbs", "Sage", "Thyme", "roses"}));
    EXPECT_TRUE(fs::is_symlink(Kb("Garden/HTX/Herbs")));
    EXPECT_TRUE(fs::is_directory(Kb("Garden/HTX/Sage")));
    EXPECT_TRUE(fs::is_regular_file(Kb("Garden/HTX/Thyme")));
    EXPECT_TRUE(fs::is_directory(Kb("Locked/HTX/Plums")));
}

TEST_F(PathTable, LoadTzSFalseTakesLinesUnparsedUntilSubjectsAreLoaded) {
    Write(Kb("TzB.PTH"), FixtureTable());
    for (const char* value : {"FALSE", "false"}) {
        KbTestApp app;
        app.WriteProfileString("StartUp", "LoadTzS", value);
        CTzD d;
        ASSERT_EQ(d.LoadPathTable(), 1);
        const bool off = std::string(value) == "FALSE";
        EXPECT_EQ(d.GetDirCount(), off ? 6 : 4) << value;
        EXPECT_EQ(d.GetSubjectCount(), off ? 0 : 4) << value;
        EXPECT_EQ(d.GetGroupCount(), off ? 0 : 2) << value;
        if (off) {
            EXPECT_EQ(*d.GetDirAt(6), "C:\\Incomplete\\");
            EXPECT_EQ(d.LoadSubjectList(), 1);
            EXPECT_EQ(d.GetSubjectCount(), 4);
            EXPECT_EQ(d.FindSubject("Roses")->m_nDID, 1);
            EXPECT_EQ(d.FindSubject("Roses")->m_nKind, TZD_KIND_REBUILT);
        }
    }
}

TEST_F(PathTable, MissingPathTableGivesAnEmptyTable) {
    KbTestApp app;
    CTzD d;
    EXPECT_EQ(d.LoadPathTable(), 0);
    EXPECT_EQ(d.GetStatus(), "KAS101 No file C:\\KB1\\TzB.PTH.");
    std::string status;
    d.GetStatusText(status);
    EXPECT_EQ(status, "KAS134 Path Table is empty.\n");
}

TEST_F(PathTable, ValidatedAgainstTheBackupWithoutRegardToCase) {
    Write(Kb("TzB.PTH"), "C:\\KB1\\Garden\\HTX\\Roses\\\r\nC:\\KB1\\Garden\\HTX\\Herbs\\\r\n");
    KbTestApp app;
    CTzBSelf* state = app.State();
    ASSERT_TRUE(state->SetFlags(0xFFFFFFFF, TZB_TABLES_VALID));

    CTzD d;
    ASSERT_EQ(d.LoadPathTable(), 1);
    // No backup yet: it is created empty and the table is not valid.
    EXPECT_EQ(d.IsPathTableValid(), 0);
    EXPECT_TRUE(fs::exists(Kb("TzBBkp.pth")));
    EXPECT_TRUE(app.Logged("KAS126 Path Table is NOT Valid."));
    EXPECT_EQ(state->GetFlags(), TZB_TABLES_VALID | TZB_STRUCTURE_MODIFIED | TZB_CONTENT_MODIFIED);

    ASSERT_EQ(d.SavePathTable(), 1);
    EXPECT_EQ(Read(Kb("TzBBkp.pth")), "C:\\KB1\\Garden\\HTX\\Roses\\\r\nC:\\KB1\\Garden\\HTX\\Herbs\\\r\n");
    EXPECT_EQ(d.ValidatePathTable(), 1);

    Write(Kb("TzBBkp.pth"), "c:\\kb1\\GARDEN\\htx\\roses\\\r\nC:\\KB1\\Garden\\HTX\\HERBS\\\r\n");
    EXPECT_EQ(d.ValidatePathTable(), 1);
    Write(Kb("TzBBkp.pth"), "C:\\KB1\\Garden\\HTX\\Herbs\\\r\nC:\\KB1\\Garden\\HTX\\Roses\\\r\n");
    EXPECT_EQ(d.ValidatePathTable(), 0);  // the order is part of the table
}

TEST_F(PathTable, ResolveFilePathProbesTheFoldersActiveFirst) {
    Write(Kb("TzB.PTH"), "C:\\KB1\\Garden\\HTX\\Roses\\\r\nC:\\KB1\\Garden\\HTX\\Herbs\\\r\n");
    Write(Kb("Garden/HTX/Herbs/Mint.htx"), ";start(Mint)\r\n;end(Mint)\r\n");
    Write(Kb("Garden/HTX/Roses/Roses.htx"), ";start(Roses)\r\n;end(Roses)\r\n");
    KbTestApp app;
    CTzD d;
    ASSERT_EQ(d.LoadPathTable(), 1);

    // Without a file table nothing can be resolved.
    CTzFLE entry;
    entry.m_strName = "Mint.htx";
    EXPECT_EQ(d.ResolveFilePath(&entry), nullptr);
    EXPECT_EQ(d.FindTopicDir("C:\\KB1\\Garden\\HTX\\Herbs\\Mint.htx"), nullptr);

    const std::string* dir = d.ProbeDirectories("Mint.htx");
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(*dir, "C:\\KB1\\Garden\\HTX\\Herbs\\");
    EXPECT_EQ(d.GetActiveDir(), 2);
    ASSERT_NE(d.ProbeDirectories("ROSES.HTX"), nullptr);  // names are matched as the platform does
    EXPECT_EQ(d.GetActiveDir(), 1);

    for (const char* name : {"Missing.htx", "", "..\\TzB.PTH", "../../TzB.PTH", "..", "Herbs"})
        EXPECT_EQ(d.ProbeDirectories(name), nullptr) << name;
}

struct Resolved {
    const std::string* dir;
    CTzFLE entry;
};

Resolved Resolve(CTzD& d, const std::string& name) {
    Resolved r;
    r.entry.m_strName = name;
    r.dir = d.ResolveFilePath(&r.entry);
    return r;
}

TEST_F(PathTable, ResolvedFilesAreListedInTheFileTableAndTrustedOnceValid) {
    const std::string roses = "C:\\KB1\\Garden\\HTX\\Roses\\", herbs = "C:\\KB1\\Garden\\HTX\\Herbs\\";
    Write(Kb("TzB.PTH"), roses + "\r\n" + herbs + "\r\n");
    Write(Kb("Garden/HTX/Herbs/Mint.htx"), ";start(Mint)\r\n;end(Mint)\r\n");
    KbTestApp app;  // with a real file table behind the path table
    CTzD d;
    CTzF files;
    app.m_fileTable = &files;
    ASSERT_EQ(d.LoadPathTable(), 1);
    ASSERT_EQ(d.IsPathTableValid(), 0);

    // Found on disk: listed with its folder's number, the entry takes the ids.
    Resolved mint = Resolve(d, "Mint.htx");
    ASSERT_NE(mint.dir, nullptr);
    EXPECT_EQ(*mint.dir, herbs);
    EXPECT_EQ(mint.entry.m_nFID, 1);
    EXPECT_EQ(mint.entry.m_nDID, 2);
    EXPECT_EQ(files.GetCount(), 1);
    EXPECT_EQ(files.GetDirId("Mint.htx"), 2);

    // Found again while the table is not valid: the listed entry's id is
    // given back, nothing is added.
    mint = Resolve(d, "MINT.HTX");
    ASSERT_NE(mint.dir, nullptr);
    EXPECT_EQ(mint.entry.m_nFID, 1);
    EXPECT_EQ(mint.entry.m_nDID, 2);
    EXPECT_EQ(files.GetCount(), 1);
    ASSERT_NE(d.FindTopicDir(herbs + "Mint.htx"), nullptr);

    // Once valid, a listed file's folder is taken from the file table without
    // looking on disk.
    ASSERT_EQ(d.SavePathTable(), 1);
    ASSERT_EQ(d.ValidatePathTable(), 1);
    CTzFLE listed;
    listed.m_strName = "Listed.htx";
    listed.m_nDID = 1;
    listed.m_cFlag = '3';
    ASSERT_TRUE(files.AddFile(listed));
    Resolved known = Resolve(d, "Listed.htx");
    ASSERT_NE(known.dir, nullptr);
    EXPECT_EQ(*known.dir, roses);
    EXPECT_EQ(known.entry.m_nFID, listed.m_nFID);
    EXPECT_EQ(known.entry.m_cFlag, '3');

    // Neither listed nor on disk.
    EXPECT_EQ(Resolve(d, "Missing.htx").dir, nullptr);
    EXPECT_TRUE(app.Logged("KAX504 Directory Name NF for Missing.htx."));
    EXPECT_EQ(files.GetCount(), 2);
    app.m_fileTable = nullptr;
}

// While the table is not valid, a topic path that names its folder is found
// there, and a listed file in the file table's folder, each with one look on
// disk instead of a probe of every folder.
TEST_F(PathTable, NamedAndListedFoldersAreLookedAtBeforeEveryFolder) {
    const std::string roses = "C:\\KB1\\Garden\\HTX\\Roses\\", herbs = "C:\\KB1\\Garden\\HTX\\Herbs\\",
                      trees = "C:\\KB1\\Garden\\HTX\\Trees\\";
    Write(Kb("TzB.PTH"), roses + "\r\n" + herbs + "\r\n" + trees + "\r\n");
    for (const char* topic : {"Garden/HTX/Roses/Same.htx", "Garden/HTX/Trees/Same.htx", "Garden/HTX/Trees/Deep.htx",
                              "Garden/HTX/Herbs/Other.htx"})
        Write(Kb(topic), ";start(A)\r\n;end(A)\r\n");
    KbTestApp app;
    CTzF files;
    app.m_fileTable = &files;
    {
        CTzD d;
        ASSERT_EQ(d.LoadPathTable(), 1);
        ASSERT_EQ(d.IsPathTableValid(), 0);
        const std::string* dir = d.FindTopicDir(trees + "Deep.htx");
        ASSERT_NE(dir, nullptr);
        EXPECT_EQ(*dir, trees);
        EXPECT_EQ(d.GetActiveDir(), 3);
        dir = d.FindTopicDir(trees + "Same.htx");  // not the first folder that holds the name
        ASSERT_NE(dir, nullptr);
        EXPECT_EQ(*dir, trees);
        EXPECT_EQ(files.GetDirId("Same.htx"), 3);

        CTzFLE listed;
        listed.m_strName = "Other.htx";
        listed.m_nDID = 2;
        ASSERT_TRUE(files.AddFile(listed));
        const Resolved other = Resolve(d, "Other.htx");
        ASSERT_NE(other.dir, nullptr);
        EXPECT_EQ(*other.dir, herbs);
        EXPECT_EQ(d.GetActiveDir(), 2);
    }
    // One look each for the first two, the active folder and the listed one
    // for the third.
    EXPECT_TRUE(app.LoggedPrefix("KAS999 TzD Open Count 4 "));
    files.SetModified(false);
    app.m_fileTable = nullptr;
}

TEST_F(PathTable, LocateTopicGivesWhatTheTwoStepResolutionGave) {
    const std::string roses = "C:\\KB1\\Garden\\HTX\\Roses\\";
    const std::string herbs = "C:\\Deep\\Er\\KB1\\Garden\\HTX\\Herbs\\";  // below two prefix folders
    Write(Kb("TzB.PTH"), roses + "\r\n" + herbs + "\r\n");
    Write(m_root / "Deep/Er/KB1/Garden/HTX/Herbs/Mint.htx", ";start(Mint)\r\n;end(Mint)\r\n");
    Write(Kb("Garden/HTX/Roses/Roses.htx"), ";start(Roses)\r\n;end(Roses)\r\n");
    KbTestApp app;  // with a real file table behind the path table
    CTzD d;
    CTzF files;
    app.m_fileTable = &files;
    ASSERT_EQ(d.LoadPathTable(), 1);

    // The folder is the path table's, the file name as asked; first found on
    // disk, then, once the table is valid, taken from the file table.
    struct Case {
        std::string topic, fullPath;
        uint16_t dirId, fileId;
    };
    const std::vector<Case> cases = {
        {"Mint.htx", herbs + "Mint.htx", 2, 1},
        {"MINT.HTX", herbs + "MINT.HTX", 2, 1},
        {herbs + "mint.Htx", herbs + "mint.Htx", 2, 1},
        {"c:\\kb1\\garden\\htx\\roses\\ROSES.htx", roses + "ROSES.htx", 1, 2},
        {"Roses.htx", roses + "Roses.htx", 1, 2},
    };
    for (const bool valid : {false, true}) {
        if (valid) {
            ASSERT_EQ(d.SavePathTable(), 1);
            ASSERT_EQ(d.ValidatePathTable(), 1);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.topic + (valid ? " (valid)" : ""));
            // The two steps of old: the folder of the topic, then the ids of
            // the folder's file.
            const std::string* dir = d.FindTopicDir(c.topic);
            ASSERT_NE(dir, nullptr);
            CTzPath parts;
            parts.SetTzBPath(*dir + c.topic.substr(c.topic.rfind('\\') + 1));
            const Resolved before = Resolve(d, parts.m_fileName);
            ASSERT_NE(before.dir, nullptr);

            const std::optional<TzTopicLocation> where = d.LocateTopic(c.topic);
            ASSERT_TRUE(where.has_value());
            EXPECT_EQ(where->fullPath, *before.dir + parts.m_fileName);
            EXPECT_EQ(where->dirId, before.entry.m_nDID);
            EXPECT_EQ(where->fileId, before.entry.m_nFID);
            EXPECT_EQ(where->fullPath, c.fullPath);
            EXPECT_EQ(where->dirId, c.dirId);
            EXPECT_EQ(where->fileId, c.fileId);
        }
    }
    EXPECT_EQ(files.GetCount(), 2);

    // A name that could reach a file of another folder is not looked up.
    for (const std::string& topic : {std::string(), std::string("."), std::string(".."), std::string("up/Mint.htx"),
                                     std::string(";Mint.htx"), std::string("Mint\0.htx", 9), herbs})
        EXPECT_FALSE(d.LocateTopic(topic).has_value()) << topic;
    EXPECT_FALSE(app.LoggedPrefix("KAX504"));
    EXPECT_FALSE(d.LocateTopic("Missing.htx").has_value());
    EXPECT_TRUE(app.Logged("KAX504 Directory Name NF for Missing.htx."));
    app.m_fileTable = nullptr;
    EXPECT_FALSE(d.LocateTopic("Mint.htx").has_value());
}

TEST_F(PathTable, UsersOwnTopicIsFoundByTheUserId) {
    Write(Kb("TzB.PTH"), "C:\\KB1\\Garden\\HTX\\Roses\\\r\n");
    Write(Kb("Garden/HTX/Roses/ANN.top"), ";start(ANN)\r\n;end(ANN)\r\n");
    KbTestApp app;  // with a real file table behind the path table
    CTzD d;
    CTzF files;
    app.m_fileTable = &files;
    CTzUser user;
    app.m_user = &user;
    ASSERT_EQ(d.LoadPathTable(), 1);

    std::string name;
    user.SetUserID("ANN");
    EXPECT_EQ(d.AddUserTopic(name), 0);  // without the feature switch
    app.m_options = TZOPT_ADD_USER_SELF;
    EXPECT_EQ(d.AddUserTopic(name), 1);
    EXPECT_EQ(name, "ANN.top");
    user.SetUserID("BOB");
    EXPECT_EQ(d.AddUserTopic(name), 0);  // not found while folders are listed
    EXPECT_EQ(name, "BOB.top");
    app.m_user = nullptr;
    app.m_fileTable = nullptr;
}

TEST_F(PathTable, GroupAndSystemPathsForAMemberOfADefinedSystem) {
    Write(Kb("TzB.PTH"), "C:\\KB1\\Garden\\HTX\\Roses\\\r\n");
    Write(Kb("Grp.pth"), "; groups of this system\r\n\r\nC:\\KB1\\Orchard\\HTX\\Apples\\\r\n");
    Write(m_root / "Sys/TzB/SYS1/KB1/Orchard.pth",
          "C:\\KB1\\Orchard\\HTX\\Pears\\\r\nD:\\KB1\\Garden\\HTX\\Weeds\\\r\n\r\nC:\\KB1\\Orchard\\HTX\\Plums\\\r\n");
    Write(Kb("TzBSys.pth"), "C:\\Lib\\Library\\HTX\\Books\\\r\nC:\\KB1\\Broken\\\r\nC:\\KB1\\Garden\\HTX\\Late\\\r\n");
    KbTestApp app;
    CTzUser user;
    user.SetNDocOpt(0, 0x20000);
    app.m_user = &user;
    CTzD d;
    ASSERT_EQ(d.LoadPathTable(), 1);

    EXPECT_EQ(Dirs(d), (std::vector<std::string>{"C:\\KB1\\Garden\\HTX\\Roses\\", "C:\\KB1\\Orchard\\HTX\\Pears\\",
                                                 "C:\\Lib\\Library\\HTX\\Books\\"}));
    EXPECT_EQ(d.FindSubject("Pears")->m_nKind, TZD_KIND_GROUP_PATH);
    EXPECT_EQ(d.FindSubject("Pears")->m_nDID, 2);
    EXPECT_EQ(d.FindSubject("Books")->m_nKind, TZD_KIND_SYSTEM_PATH);
    EXPECT_EQ(Groups(d), (std::vector<std::string>{"Garden", "Library", "Orchard"}));
    EXPECT_TRUE(app.Logged("KAI123 For Group: Orchard."));
    EXPECT_TRUE(app.Logged("KAI123 Invalid entry Excluded: C:\\KB1\\Garden\\HTX\\Weeds\\."));
    EXPECT_FALSE(fs::exists(Kb("KB1")));  // the system's subject table is read, never created
    app.m_user = nullptr;
}

// A fixture file of the name checks, "@ROOT@" standing for the test's native
// root folder.
std::string NamesFixture(const std::string& name, const fs::path& root) {
    std::string text = TzReadFile(fs::path(TZ_SOURCE_DIR) / "app" / "tests" / "data" / "names" / name);
    for (auto at = text.find("@ROOT@"); at != std::string::npos; at = text.find("@ROOT@"))
        text.replace(at, 6, root.string());
    return text;
}

// The names in a folder.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A drive part that is a native folder once made folders below it; a ".."
// part took the line into the directory list.
TEST_F(PathTable, LinesWithANativeDriveOrDotPartsGiveNoFolderAndNoDirectory) {
    Write(Kb("TzB.PTH"), NamesFixture("TzB.PTH", m_root));
    const std::vector<std::string> before = Listing(m_root);
    KbTestApp app;
    CTzD d;
    ASSERT_EQ(d.LoadPathTable(), 1);
    EXPECT_EQ(Dirs(d), (std::vector<std::string>{"C:\\KB1\\Garden\\HTX\\Roses\\"}));
    EXPECT_EQ(Groups(d), (std::vector<std::string>{"Garden"}));
    EXPECT_EQ(Listing(m_root), before);  // nothing beside the knowledge base
    EXPECT_TRUE(fs::is_directory(Kb("Garden/HTX/Roses")));
    const std::string nativeDrive = m_root.string() + "/Outside:";
    EXPECT_TRUE(app.Logged("KAI123 Invalid entry Excluded: " + nativeDrive + "\\KB1\\Evil\\HTX\\Drive\\."));
    EXPECT_TRUE(app.Logged("KAI123 Invalid entry Excluded: C:\\KB1\\..\\Garden\\HTX\\Up\\."));
}

// A group path file is read only on the drive of a "Grp.pth" line that is a
// letter and a colon, and gives only its plain lines.
TEST_F(PathTable, GroupPathFilesComeFromDrivesAndGivePlainLinesOnly) {
    Write(Kb("TzB.PTH"), "C:\\KB1\\Garden\\HTX\\Roses\\\r\n");
    Write(Kb("Grp.pth"), NamesFixture("Grp.pth", m_root));
    const std::string groupFile = NamesFixture("Orchard.pth", m_root);
    Write(m_root / "Sys/TzB/SYS1/KB1/Orchard.pth", groupFile);
    Write(m_root / "Else:\\Sys\\TzB\\SYS1\\KB1\\Orchard.pth", groupFile);  // where the native drive leads
    KbTestApp app;
    CTzUser user;
    user.SetNDocOpt(0, 0x20000);
    app.m_user = &user;
    CTzD d;
    ASSERT_EQ(d.LoadPathTable(), 1);
    EXPECT_EQ(Dirs(d), (std::vector<std::string>{"C:\\KB1\\Garden\\HTX\\Roses\\", "C:\\KB1\\Orchard\\HTX\\Pears\\",
                                                 "C:\\KB1\\Orchard\\HTX\\Plums\\"}));
    const std::string nativeDrive = m_root.string() + "/Else:";
    EXPECT_TRUE(app.Logged("KAI123 Invalid entry Excluded: " + nativeDrive + "\\KB1\\Orchard\\HTX\\Apples\\."));
    EXPECT_TRUE(app.Logged("KAI123 Invalid entry Excluded: C:\\KB1\\Orchard\\HTX\\..\\."));
    app.m_user = nullptr;
}

// The sample knowledge base shipped with the sources.
fs::path SampleKb() { return fs::path(TZ_SOURCE_DIR) / "samples" / "KB1"; }

// Share levels come from the first record in use of each subject (subjects
// and kinds without regard to case); later records of a subject count not.
TEST_F(PathTable, TheFirstSubjectRecordInUseGivesTheShareLevel) {
    Write(Kb("TzB.PTH"), "C:\\KB1\\Garden\\HTX\\Roses\\\r\nC:\\KB1\\Garden\\HTX\\Herbs\\\r\n"
                         "C:\\KB1\\Garden\\HTX\\Mint\\\r\n");
    Write(Kb("TzBSub.acf"),
          "1<>0<>001<>d<>t<>Subject<>Roses<>x<>Garden<>9<>\r\n"   // withdrawn
          "0<>0<>002<>d<>t<>Comment<>Roses<>x<>Garden<>8<>\r\n"   // another kind
          "0<>0<>003<>d<>t<>subject<>ROSES<>x<>Garden<>4<>\r\n"
          "0<>0<>004<>d<>t<>Subject<>Roses<>x<>Garden<>5<>\r\n"   // the subject again
          "0<>0<>005<>d<>t<>Subject<>Herbs<>x<>Garden<>\r\n"      // no level
          "0<>0<>006<>d<>t<>Subject<> Mint <>x<>Garden<>260<>\r\n");  // the low byte
    KbTestApp app;
    CTzD d;
    ASSERT_EQ(d.LoadPathTable(), 1);
    uint8_t level = 99;
    for (auto [subject, want] : {std::pair{"Roses", 4}, {"Herbs", 0}, {"Mint", 4}}) {
        ASSERT_EQ(d.GetSubjectLevel(subject, level), 1) << subject;
        EXPECT_EQ(level, want) << subject;
    }
}

TEST_F(PathTable, SampleKnowledgeBaseLoads) {
    ASSERT_TRUE(fs::is_directory(SampleKb())) << SampleKb();
    fs::copy(SampleKb(), Kb(""), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string backup = Read(Kb("TzBBkp.pth"));
    KbTestApp app;
    CTzBSelf* state = app.State();
    EXPECT_EQ(state->GetFlags(), TZB_TABLES_VALID | TZB_STRUCTURE_MODIFIED | TZB_CONTENT_MODIFIED);

    CTzD d;
    ASSERT_EQ(d.LoadPathTable(), 1);
    EXPECT_EQ(d.GetDirCount(), 7);
    EXPECT_EQ(Groups(d), (std::vector<std::string>{"Compost", "Garden", "Orchard"}));
    EXPECT_EQ(d.GetSubjectCount(), 7);
    EXPECT_EQ(d.IsPathTableValid(), 1);  // its backup differs in letter case only
    EXPECT_EQ(Read(Kb("TzBBkp.pth")), backup);

    // Share levels from the subject table; a withdrawn record is not read.
    uint8_t level = 99;
    for (auto [subject, want] : {std::pair{"Roses", 2}, {"apples", 3}, {"Heaps", 1}, {"Garden", 0}}) {
        ASSERT_EQ(d.GetSubjectLevel(subject, level), 1) << subject;
        EXPECT_EQ(level, want) << subject;
    }
    EXPECT_EQ(d.GetSubjectLevel("Pears", level), 0);

    std::string report;
    d.ShowShareLevelReport(report);
    EXPECT_EQ(report.rfind("KAS133 There are 3 active Subjects with no default Share Level.\n", 0), 0u);
    app.WriteProfileString("TzBase", "ShareExemptGroup", "Garden");
    d.ShowShareLevelReport(report);
    EXPECT_EQ(report.rfind("KAS133 There are 2 active Subjects", 0), 0u);

    // Subject filters and the group list, as the node server answers them.
    CTzNetMsg msg;
    msg.m_strText = "orchard";
    d.FilterSubjects(&msg);
    EXPECT_EQ(msg.m_List1, (std::vector<std::string>{"Apples", "Orchard"}));
    msg.m_List1.clear();
    msg.m_strText.clear();
    msg.m_nType = uint32_t(TZD_KIND_GROUP_PATH) << 24;
    d.FilterSubjects(&msg);
    EXPECT_TRUE(msg.m_List1.empty());
    d.GetGroupList(&msg);
    EXPECT_EQ(msg.m_List1.size(), 3u);

    std::vector<std::string> combo;
    d.FillSubjectCombo(&combo, TZD_KIND_PATH_TABLE);
    EXPECT_EQ(combo, (std::vector<std::string>{"Orchard", "Compost", "Garden"}));

    // Topic folders.
    const std::string* dir = d.ProbeDirectories("Heaps.htx");
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(*dir, "C:\\KB1\\Compost\\HTX\\Heaps\\");
    EXPECT_NE(d.ProbeDirectories("WorkArea.htx"), nullptr);
    std::string subject, group;
    d.GetDirParts(2, subject, group);
    EXPECT_EQ(subject + "/" + group, "Roses/Garden");
    CTzPath path;
    ASSERT_EQ(d.FindDirOfPath(&path, "APPLES"), 1);
    EXPECT_EQ(path.m_group, "Orchard");
    EXPECT_EQ(d.FindDirOfPath(&path, "Pears"), 0);

    // Every file that a topic's file or show pointer names is found in a folder.
    int pointers = 0;
    for (const auto& item : fs::recursive_directory_iterator(Kb(""))) {
        if (!item.is_regular_file()) continue;
        std::istringstream lines(Read(item.path()));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(";file() ", 0) != 0 && line.rfind(";show() ", 0) != 0) continue;
            const std::string file = line.substr(line.find(' ') + 1, line.find_first_of(" \r", 8) - 8);
            EXPECT_NE(d.ProbeDirectories(file), nullptr) << item.path() << ": " << file;
            ++pointers;
        }
    }
    EXPECT_GE(pointers, 10);
}

TEST_F(PathTable, LockTimeOutAsksAndWaitsOn) {
    KbTestApp app;
    TzScriptedAnswerer answers;
    answers.Answer(IDNO);
    CTzD d;
    std::atomic<bool> held{false};
    std::thread holder([&] {
        d.TzLock();
        held = true;
        while (answers.Boxes().empty()) std::this_thread::yield();
        d.TzUnLock();
    });
    while (!held) std::this_thread::yield();
    EXPECT_EQ(d.TzLock(), 0);  // times out once, is told to wait on, then gets it
    d.TzUnLock();
    holder.join();
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].text, "KAS162 CTzD::TzLock Ignore Timeout.");
    EXPECT_EQ(answers.Boxes()[0].style, MB_YESNO | MB_ICONQUESTION);
}

}  // namespace
