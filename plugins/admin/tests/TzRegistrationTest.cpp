// Registration of folders, groups, subjects and users through the loaded
// administration plug-in, over a knowledge base in a temporary drive C:. The
// plug-ins come from a test folder that holds the administration plug-in and
// a stand-in table build; the application calls them through its component
// manager, as the program does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzCList.h"
#include "tz/core/TzD.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPath.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct PathRequest : CTzNetMsg {
    explicit PathRequest(std::vector<std::string> list, uint32_t type = 1) {
        m_nType = type;
        m_strText = "Path";
        m_List1 = std::move(list);
    }
};

// The application with a component manager whose loader reaches the test
// plug-in folder, and parameters for the home page.
class RegApp : public CTzKbUserApp {
public:
    CTzCList* GetCList() override { return m_clist.get(); }
    int CallDll(const std::string& plugin, const std::string& name, void* arg) override {
        return m_clist->CallDll(plugin, name, arg);
    }
    CTzParm* GetParm() override { return m_parm.get(); }
    bool GetParmValue(const std::string& name, std::string& text) override {
        return m_parm && m_parm->GetParmValue(name, text);
    }
    std::unique_ptr<CTzCList> m_clist = std::make_unique<CTzCList>();
    std::unique_ptr<CTzParm> m_parm;
};

class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        TzSetPluginDir({});
        const fs::path admin = fs::path(TzGetPluginDir()) / "TzBDLL02.so";
        m_plugins = TzTestFolder("regplugins");
        fs::remove_all(m_plugins);
        fs::create_directories(m_plugins);
        fs::create_symlink(admin, m_plugins / "TzBDLL02.so");
        fs::create_symlink(fs::path(TZ_TEST_PLUGIN_DIR) / "TzBDLL03.so", m_plugins / "TzBDLL03.so");
        TzSetPluginDir(m_plugins.string());
        m_app.LoadTables();
    }
    void TearDown() override {
        m_app.m_clist.reset();  // unloads the plug-ins while the application lives
        TzSetPluginDir({});
        fs::remove_all(m_plugins);
    }

    int Call(const std::string& name, void* arg) { return m_app.CallDll("TzBDLL02", name, arg); }
    std::string PathTable() { return m_kb.Read("TzB.PTH"); }

    TzKbBuilder m_kb{TzTestFolder("registration")};
    fs::path m_plugins;
    RegApp m_app;
    TzScriptedAnswerer m_boxes;
};

TEST_F(Registration, AddPathInsertsOnceInOrderAndMakesTheFolders) {
    m_kb.AddSubject("Garden", "Roses");
    m_kb.AddSubject("Orchard", "Apples");
    m_kb.WritePathTable({"C:\\KB1\\Garden\\HTX\\Roses\\", "C:\\KB1\\Orchard\\HTX\\Apples\\"});
    auto plain = PathRequest({"C:", "KB1", "ENG", "ENG"});
    EXPECT_EQ(28, Call("TzBAddPath", &plain));
    EXPECT_EQ("C:\\KB1\\ENG\\HTX\\ENG\\\r\nC:\\KB1\\Garden\\HTX\\Roses\\\r\nC:\\KB1\\Orchard\\HTX\\Apples\\\r\n",
              PathTable());
    EXPECT_TRUE(fs::is_directory(m_kb.Kb("ENG/HTX/ENG")));
    EXPECT_TRUE(m_app.Logged("LBS128 Entry added to PathTable"));
    EXPECT_FALSE(m_app.GetPathTable()->IsPathTableValid());

    auto prefixed = PathRequest({"C:", "KB1", "ENG", "ENG", "Notes"});
    EXPECT_EQ(28, Call("TzBAddPath", &prefixed));
    EXPECT_NE(std::string::npos, PathTable().find("C:\\Notes\\KB1\\ENG\\HTX\\ENG\\\r\n"));
    EXPECT_TRUE(fs::is_directory(m_kb.Root() / "Notes/KB1/ENG/HTX/ENG"));

    // Twice: refused and nothing changes; the group registration still
    // counts as done.
    const std::string before = PathTable();
    EXPECT_EQ(-28, Call("TzBAddPath", &plain));
    EXPECT_EQ(-28, Call("TzBAddPath", &prefixed));
    EXPECT_EQ(33, Call("TzBAddGroup", &plain));
    EXPECT_EQ(34, Call("TzBAddSubject", &prefixed));
    EXPECT_EQ(before, PathTable());
    EXPECT_TRUE(m_app.Logged("LGS016 Create new Group = 'ENG'."));
    EXPECT_TRUE(m_app.Logged("LGS016 Create new Subject = 'ENG' in Group 'ENG'."));
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(Registration, RequestsThatWouldLeaveTheBaseOrAreShortTouchNothing) {
    fs::remove(m_kb.Kb("TzB.PTH"));
    struct Case {
        std::vector<std::string> list;
        uint32_t type;  // the group registration fails only for a bad path
    };
    const Case cases[] = {
        {{"C:", "KB1", "ENG"}, 1},                    // short
        {{"C:", "KB1", "..", "ENG"}, 1},              // group leaves its folder
        {{"C:", "KB1", "ENG", "a\\b"}, 1},            // subject with a separator
        {{"C:\\x", "KB1", "ENG", "ENG"}, 1},          // drive with a folder
        {{"C:", "..", "ENG", "ENG"}, 1},              // base
        {{"C:", "KB1", "ENG", "ENG", "..\\up"}, 1},   // prefix climbs
        {{"C:", "KB1", "ENG", "ENG", "a\\..\\b"}, 1}, // prefix climbs inside
        {{"C:", "KB1", "ENG", "ENG", "a\\\\b"}, 1},   // empty folder name
        {{"C:", "KB1", "ENG", "ENG"}, 2},             // no table of that mode
    };
    for (const Case& c : cases) {
        auto request = PathRequest(c.list, c.type);
        EXPECT_EQ(-28, Call("TzBAddPath", &request)) << c.list[2];
        EXPECT_EQ(c.type == 1 ? -33 : 33, Call("TzBAddGroup", &request)) << c.list[2];
        EXPECT_EQ(-29, Call("TzBRemPath", &request)) << c.list[2];
    }
    EXPECT_FALSE(fs::exists(m_kb.Kb("TzB.PTH")));
    EXPECT_FALSE(fs::exists(m_kb.Root() / "up"));
    EXPECT_FALSE(fs::exists(m_kb.Kb("ENG")));
    EXPECT_TRUE(m_app.Logged("LBX129 TzBRemPath exception 'No Path'"));
    EXPECT_EQ(-28, Call("TzBAddPath", nullptr));
    EXPECT_EQ(-29, Call("TzBRemPath", nullptr));
    EXPECT_TRUE(m_app.Logged("LBX129 TzBRemPath exception 'No Request'"));
}

TEST_F(Registration, RemovePathTurnsTheLineIntoACommentOnce) {
    m_kb.WritePathTable({"C:\\KB1\\ENG\\HTX\\ENG\\", "C:\\KB1\\Garden\\HTX\\Roses\\"});
    auto request = PathRequest({"C:", "KB1", "ENG", "ENG", ""});
    EXPECT_EQ(29, Call("TzBRemPath", &request));
    EXPECT_EQ(";C:\\KB1\\ENG\\HTX\\ENG\\\r\nC:\\KB1\\Garden\\HTX\\Roses\\\r\n", PathTable());
    EXPECT_TRUE(m_app.Logged("LBS129 Entry removed from PathTable"));
    EXPECT_EQ(-29, Call("TzBRemPath", &request));
    EXPECT_TRUE(m_app.Logged("LBX129 TzBRemPath exception 'Unable to modify PathTable'"));
    EXPECT_EQ(";C:\\KB1\\ENG\\HTX\\ENG\\\r\nC:\\KB1\\Garden\\HTX\\Roses\\\r\n", PathTable());
}

// The user table names two groups; the access file of "Eng" names ann.
class GroupList : public Registration {
protected:
    void SetUp() override {
        Registration::SetUp();
        m_kb.Write("TzBUsr.utf",
                   "0<>0<>001<>d<>t<>Group<>Eng<>Engineering<>bob<>D:<>KB1<>\r\n"
                   "0<>0<>002<>d<>t<>Group<>Ops<>Operations<>bob<>E:<>KB1<>\r\n");
        m_kb.Write("Eng.gac",
                   "0<>0<>001<>d<>t<>Group<>Eng<>Engineering<>\r\n"
                   "0<>0<>002<>d<>t<>User<>ann1<>ANN<>\r\n");
        m_kb.Write("Ops.gac", "0<>0<>001<>d<>t<>User<>bob1<>bob<>\r\n");
    }
};

TEST_F(GroupList, IsWrittenWithTheUsersGroupsUnlessKeptByHand) {
    EXPECT_EQ(27, Call("BuildUGLFile", nullptr));
    EXPECT_EQ(";modify(update = auto)\r\nD:\\KB1\\Eng\\HTX\\Eng\\\r\n", m_kb.Read("Grp.pth"));

    for (const char* manual : {";modify(update = manual)", ";MODIFY(Update=  Manual )", ";Modify(x =MANUAL)"}) {
        const std::string kept = std::string("C:\\KB1\\Mine\\HTX\\Mine\\\r\n") + manual + "\r\n";
        m_kb.Write("Grp.pth", kept);
        EXPECT_EQ(27, Call("BuildUGLFile", nullptr)) << manual;
        EXPECT_EQ(kept, m_kb.Read("Grp.pth")) << manual;
    }
    // A line that only looks like the guard does not keep the file.
    m_kb.Write("Grp.pth", ";modify(update = manually)\r\n");
    EXPECT_EQ(27, Call("BuildUGLFile", nullptr));
    EXPECT_EQ(";modify(update = auto)\r\nD:\\KB1\\Eng\\HTX\\Eng\\\r\n", m_kb.Read("Grp.pth"));
}

TEST_F(GroupList, AUserWithoutGroupsLeavesTheFileAlone) {
    m_app.m_ann.SetName("carl");
    m_kb.Write("Grp.pth", "old\r\n");
    EXPECT_EQ(27, Call("BuildUGLFile", nullptr));
    EXPECT_EQ("old\r\n", m_kb.Read("Grp.pth"));
}

TEST_F(Registration, AddUserSelfMakesGroupTopicAndFirstPageLines) {
    m_kb.CopySample();
    m_app.DropTables();
    m_app.LoadTables();
    m_app.m_parm = std::make_unique<CTzParm>();
    const std::string home = m_kb.Base() + "Garden\\HTX\\Roses\\Roses.htx";
    ASSERT_TRUE(fs::exists(m_kb.Kb("Garden/HTX/Roses/Roses.htx")));
    m_app.m_parm->SetHome(home);
    CTzNetMsg request;
    request.m_List1 = {"joe", "Joe Smith"};

    // The topic is made in the new folder at once, and the tables are
    // rebuilt after it without a question.
    EXPECT_EQ(3, Call("AddUserSelf", &request));
    EXPECT_TRUE(m_boxes.Texts().empty()) << ::testing::PrintToString(m_boxes.Texts());
    EXPECT_NE(std::string::npos, PathTable().find("C:\\KB1\\joe\\HTX\\joe\\\r\n"));
    int builds = 0;
    m_app.CallDll("TzBDLL03", "CountBuilds", &builds);
    EXPECT_EQ(1, builds);
    // The topic's first node leads to the user's node, and that back to the
    // first page (by its node's name: its title is no plain name); the first
    // page leads to the user's node.
    const std::string topic = ReadFile(m_kb.Kb("joe/HTX/joe/joe.top"));
    for (const char* part : {";start(joe)\r\n", " -^Joe Smith^\r\n;end(joe)\r\n", ";start(Joe Smith)\r\n",
                             " -^Roses^\r\n;end(Joe Smith)\r\n", ";start(Roses)\r\n;file() Roses.htx\r\n"})
        EXPECT_NE(std::string::npos, topic.find(part)) << part << "\n" << topic;
    EXPECT_EQ(std::string::npos, topic.find("Replace this")) << topic;
    const std::string first = m_kb.Read("Garden/HTX/Roses/Roses.htx");
    const std::string links = " -^Ramblers^\r\n";
    EXPECT_NE(std::string::npos, first.find(links + "\r\n -^Joe Smith^\r\n;end(Roses)\r\n")) << first;
    EXPECT_EQ(first.find(";start(Roses)"), first.rfind(";start(Roses)")) << first;
    EXPECT_NE(std::string::npos, first.find(";start(Joe Smith)\r\n;file() joe.top\r\n")) << first;

    // Type 8 for a user whose topic exists: done, nothing touched.
    const auto stamp = fs::last_write_time(m_kb.Kb("joe/HTX/joe/joe.top"));
    const std::string table = PathTable();
    request.m_nType = 8;
    EXPECT_EQ(3, Call("AddUserSelf", &request));
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(table, PathTable());
    EXPECT_EQ(stamp, fs::last_write_time(m_kb.Kb("joe/HTX/joe/joe.top")));
    EXPECT_EQ(first, m_kb.Read("Garden/HTX/Roses/Roses.htx"));

    CTzNetMsg shortList;
    shortList.m_List1 = {"joe"};
    EXPECT_EQ(-3, Call("AddUserSelf", &shortList));
}

// A topic that cannot be made leaves no empty folder behind, on the disk or
// in the path table.
TEST_F(Registration, AFailedAddUserSelfTakesBackItsEmptyFolder) {
    m_kb.CopySample();
    m_app.DropTables();
    m_app.LoadTables();
    // A stale file-table entry of the topic: the new topic is refused.
    CTzFLE stale;
    stale.m_strName = "joe.top";
    stale.m_cFlag = '3';
    ASSERT_TRUE(m_app.GetFileTable()->AddFile(stale));
    const std::string before = PathTable();
    CTzNetMsg request;
    request.m_nType = 8;
    request.m_List1 = {"joe", "Joe"};
    EXPECT_EQ(-3, Call("AddUserSelf", &request));
    EXPECT_FALSE(fs::exists(m_kb.Kb("joe")));
    for (const char* line : {"\nC:\\KB1\\joe\\", "\rC:\\KB1\\joe\\"})
        EXPECT_EQ(std::string::npos, PathTable().find(line)) << PathTable();
    EXPECT_FALSE(PathTable().starts_with("C:\\KB1\\joe\\"));
    CTzPath where;
    EXPECT_NE(1, m_app.GetPathTable()->FindDirOfPath(&where, "joe"));
}

// Without the table build the topic is still made; the loader says why the
// tables were not rebuilt.
TEST_F(Registration, AddUserSelfWithoutTheTableBuildShowsTheLoadersMessage) {
    fs::remove(m_plugins / "TzBDLL03.so");
    CTzNetMsg request;
    request.m_nType = 8;
    request.m_List1 = {"joe", "Joe"};
    EXPECT_EQ(3, Call("AddUserSelf", &request));
    EXPECT_TRUE(fs::exists(m_kb.Kb("joe/HTX/joe/joe.top")));
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"KMS157 Unable to load TzBDLL03.DLL",
                                                         "LBS138 The tables were not rebuilt after the home topic of "
                                                         "user 'joe' was made: run Build TzB Tables."}));
}

}  // namespace
