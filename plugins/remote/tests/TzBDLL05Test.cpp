// The remote operations library loaded by name from a plug-in folder that
// holds it and the stand-in table builder, over the sample knowledge base:
// the environment (read, changed by position, secrets and refused values),
// the system tables and group files, the status lines, the table build, and
// the library's exports.
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzOwner.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzNetMsg.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// The application whose plug-in calls reach the plug-in folder.
class RemoteApp : public CTzKbUserApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return plugins->CallDll(plugin, exportName, arg);
    }
    std::unique_ptr<CTzDLMList> plugins = std::make_unique<CTzDLMList>();
};

std::string PluginFile(const std::string& name) { return TzGetPluginDir() + "/" + name + ".so"; }

// The names a shared library defines in its dynamic symbol table (what
// "nm -D --defined-only" lists), without the linker's and the run-time's own.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), {});
    std::set<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr)) return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM) continue;
        const char* strings = image.data() + sections[sections[i].sh_link].sh_offset;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
        for (std::size_t n = 0; n < sections[i].sh_size / sizeof(Elf64_Sym); ++n) {
            const Elf64_Sym& symbol = symbols[n];
            if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_BIND(symbol.st_info) == STB_LOCAL) continue;
            const std::string name = strings + symbol.st_name;
            if (name.rfind("__", 0) == 0 || name == "_init" || name == "_fini" || name == "_edata" || name == "_end")
                continue;
            names.insert(name);
        }
    }
    return names;
}

}  // namespace

class RemoteOperations : public ::testing::Test {
protected:
    void SetUp() override {
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_app.m_ann.SetUserID("ANN");
        m_realPlugins = TzGetPluginDir();
        fs::remove_all(m_plugins);
        fs::create_directories(m_plugins);
        fs::create_symlink(PluginFile("TzBDLL05"), m_plugins / "TzBDLL05.so");
        fs::create_symlink(std::string(TZ_TEST_PLUGIN_DIR) + "/TzBDLL03.so", m_plugins / "TzBDLL03.so");
        TzSetPluginDir(m_plugins.string());
    }
    void TearDown() override {
        TzSetPluginDir(m_realPlugins);
        fs::remove_all(m_plugins);
    }
    // Runs an operation; its result and reply items.
    int Run(const std::string& name, CTzNetMsg& msg) {
        msg.m_strText = name;
        return m_app.CallDll("TzBDLL05", name, &msg);
    }
    Lines Reply(const std::string& name, Lines request = {}) {
        CTzNetMsg msg;
        msg.m_List1 = std::move(request);
        EXPECT_EQ(Run(name, msg), 1) << name;
        EXPECT_EQ(msg.m_strText, name);
        return msg.m_List1;
    }

    TzScriptedAnswerer m_boxes;
    TzKbBuilder m_kb{TzTestFolder("remote-ops")};
    RemoteApp m_app;
    fs::path m_plugins = TzTestFolder("remote-ops-plugins");
    std::string m_realPlugins;
};

TEST_F(RemoteOperations, TheEnvironmentIsReadAndChangedByPositionWithinItsRules) {
    m_app.WriteProfileString(kTzOwnerSection, "OwnerName", "Harrow Owner");
    m_app.WriteProfileInt("TzBase", "TzBaseNo", 3);
    m_app.m_ann.SetUserToken("secret12");
    m_app.m_ann.SetUserOpt(0xFFFFFFFF, TZUSR_AUTHOR | TZUSR_NODE_EDIT | TZUSR_FILE_EDIT);
    m_app.m_ann.SetNDocOpt(TZNDOC_AUTHOR_CONTEXT, 0);
    const Lines before = Reply("GetEnvironment");
    ASSERT_EQ(before.size(), 33u);
    const std::pair<int, std::string> shown[] = {
        {1, "3"},        {2, "Harrow Owner"}, {5, "L:"},         {6, "S:"},           {12, "ann"},
        {14, "ANN"},     {15, "********"},    {17, "Full"},      {18, "********"},    {19, "No"},
        {21, "Yes"},     {22, "Yes"},         {24, "No"},        {27, "NotePad.exe"}, {29, "HLS"},
        {33, m_kb.Base()},
    };
    for (const auto& [n, value] : shown) EXPECT_EQ(before[n - 1], value) << n;

    struct Change {
        int n;
        std::string sent;
        std::string after;  // read back
        bool refused;
    } changes[] = {
        {2, "New Owner", "New Owner", false},
        {5, "m:", "m:", false},
        {6, "SS", "S:", true},
        {8, "Bad<>Name", "", true},
        {9, "Two\r\nLines", "", true},
        {14, "EVE", "ANN", true},         // identities stay
        {15, "********", "********", false},
        {18, "guess123", "********", true},  // secrets never change from afar
        {19, "yes", "Yes", false},
        {21, "No", "No", false},           // and node and file editing go with it
        {24, "Y", "Yes", false},
        {25, "maybe", "No", true},
        {27, "/bin/sh", "NotePad.exe", true},  // nor the programs run here
        {33, "/tmp", m_kb.Base(), true},
    };
    Lines request = before;
    Lines expected = before;
    for (const Change& c : changes) {
        request[c.n - 1] = c.sent;
        expected[c.n - 1] = c.after;
    }
    expected[21] = expected[22] = "No";
    m_app.ClearLines();
    EXPECT_TRUE(Reply("ModifyEnvironment", request).empty());
    EXPECT_EQ(Reply("GetEnvironment"), expected);
    EXPECT_EQ(m_app.m_ann.GetUserToken(), "secret12");
    for (const Change& c : changes) {
        char line[64];
        std::snprintf(line, sizeof line, "SDX121 Remote environment item %02d not changed: ", c.n);
        EXPECT_EQ(m_app.LoggedPrefix(line), c.refused) << c.n;
    }
    const Lines logged = m_app.Texts();
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [](const std::string& t) { return t.rfind("SDS121", 0) == 0; }),
              5);  // 2, 5, 19, 21, 24

    // A short list changes only what it names; nothing sent changes nothing.
    EXPECT_TRUE(Reply("ModifyEnvironment", {"3", "Third Owner"}).empty());
    EXPECT_EQ(m_app.GetProfileString(kTzOwnerSection, "OwnerName", ""), "Third Owner");
    EXPECT_EQ(Reply("GetEnvironment")[4], "m:");
}

TEST_F(RemoteOperations, SystemTablesAndGroupFilesAreNamedInDriveForm) {
    const std::string base = m_kb.Base();
    m_kb.Write("Users.GAC", "");
    m_kb.Write("ADM.gac", "");
    m_kb.Write("Notes.txt", "");
    const Lines tables = {base + "TzBUsr.utf", base + "TzB.pth", base + "TzBSub.acf", base + "TzBSys.pth"};
    Lines environment = {base};
    environment.insert(environment.end(), tables.begin(), tables.end());
    EXPECT_EQ(Reply("GetSystemEnvironment"), environment);
    Lines files = tables;
    files.push_back(base + "ADM.gac");
    files.push_back(base + "Users.GAC");
    EXPECT_EQ(Reply("GetSystemFiles"), files);
}

TEST_F(RemoteOperations, StatusAndTableBuildGoThroughTheApplicationAndTheBuilder) {
    m_app.WriteProfileString("TzBase", "TzBaseValid", "TRUE");
    const Lines status = Reply("DisplayTzBStatus");
    const Lines expected = {
        "Knowledge Base ID ....: " + m_app.GetTzBaseID(),
        "Knowledge Base folder : " + m_kb.Base(),
        "Groups ...............: " + std::to_string(m_app.GetPathTable()->GetGroupCount()),
        "Subjects .............: " + std::to_string(m_app.GetPathTable()->GetSubjectCount()),
        "Files ................: " + std::to_string(m_app.GetFileTable()->GetCount()),
        "Nodes ................: not loaded",
        "Tables valid .........: TRUE",
    };
    EXPECT_EQ(status, expected);
    EXPECT_GT(m_app.GetPathTable()->GetGroupCount(), 0);

    EXPECT_EQ(Reply("BuildTzBTables"), (Lines{"The TzB Tables build has started."}));
    int builds = 0;
    EXPECT_EQ(m_app.CallDll("TzBDLL03", "CountBuilds", &builds), 1);
    EXPECT_EQ(builds, 1);

    // Without the builder the build cannot start: 0, and the reply says so;
    // without tables the status says so.
    m_app.DropTables();
    m_app.plugins = std::make_unique<CTzDLMList>();
    fs::remove(m_plugins / "TzBDLL03.so");
    CTzNetMsg msg;
    EXPECT_EQ(Run("BuildTzBTables", msg), 0);
    EXPECT_EQ(msg.m_List1, (Lines{"The TzB Tables build did not start (0)."}));
    EXPECT_EQ(m_boxes.Texts(), (Lines{"KMS157 Unable to load TzBDLL03.DLL"}));
    const Lines bare = Reply("DisplayTzBStatus");
    ASSERT_EQ(bare.size(), 7u);
    EXPECT_EQ(bare[2], "Groups ...............: not loaded");
    EXPECT_EQ(bare[4], "Files ................: not loaded");
}

TEST_F(RemoteOperations, TheLibraryExportsOnlyItsOperations) {
    EXPECT_EQ(DefinedDynamicSymbols(PluginFile("TzBDLL05")),
              (std::set<std::string>{"BuildTzBTables", "DisplayTzBStatus", "GetEnvironment", "GetSystemEnvironment",
                                     "GetSystemFiles", "ModifyEnvironment"}));
    EXPECT_EQ(m_app.CallDll("TzBDLL05", "GetEnvironment", nullptr), 0);  // no message: nothing to fill
}
