// The topic scan, its generated nodes and repairs, and the normalising, run
// on topics of a copy of the mini knowledge base.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <optional>

#include "TzSleepScan.h"
#include "TzSleepTestKit.h"
#include "TzTestFolder.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"

namespace {

const std::string kRule = "\r\n;===========================\r\n";

// A topic file: its nodes, each given as its lines between start and end.
std::string Topic(const std::vector<std::pair<std::string, std::vector<std::string>>>& nodes) {
    std::string out;
    for (const auto& [name, lines] : nodes) {
        out += ";start(" + name + ")";
        for (const std::string& line : lines) out += "\r\n" + line;
        out += "\r\n;end(" + name + ")" + kRule;
    }
    return out;
}

std::string Dashes(const char* lead, int n) { return lead + std::string(static_cast<std::size_t>(n), '-'); }

// Counts the saves of the topics of a folder: every save of a topic first
// puts the topic's journal in place with a rename.
class SaveCounter {
public:
    explicit SaveCounter(const std::filesystem::path& folder) : m_fd(inotify_init1(IN_NONBLOCK)) {
        inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO);
    }
    ~SaveCounter() { close(m_fd); }
    // The saves of each topic since the last call.
    std::map<std::string, int> Take() {
        std::map<std::string, int> saves;
        alignas(inotify_event) char buffer[16384];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                const std::string name = event->len ? event->name : "";
                const std::string suffix = ".tzjournal";
                if (name.size() > suffix.size() && name.ends_with(suffix))
                    ++saves[name.substr(0, name.size() - suffix.size())];
                p += sizeof(inotify_event) + event->len;
            }
        }
        return saves;
    }

private:
    int m_fd;
};

struct SleepScan : ::testing::Test {
    void SetUp() override {
        kb.emplace(TzTestFolder("sleepscan"));
        app.emplace();
        ASSERT_EQ(app->LoadTables(), 1);
        app->MakeLinkTable();
        TzSleep().SetTimeScale(0);
    }
    void TearDown() override {
        TzSetPointerListFresh(false);
        app.reset();
        kb.reset();
    }

    void Write(const std::string& name, const std::string& bytes) { kb->Write("Home/HTX/Home/" + name, bytes); }
    std::string Read(const std::string& name) { return kb->Read("Home/HTX/Home/" + name); }

    std::unique_ptr<CTzStatPak> Scan(const std::string& file, uint32_t options) {
        auto stats = TzMakeSleepStats();
        CTzSDoc doc;
        doc.SetMode(8, 1);
        doc.SetMode8(false);
        EXPECT_TRUE(doc.ChangeFileNode(file, {}));
        TzSleepControl control;
        control.options = options;
        ScanTopic(doc, control, stats.get());
        return stats;
    }

    // A fresh document on the topic, its node located; null when not found.
    CTzNode* Node(const std::string& file, const std::string& node) {
        reader = std::make_unique<CTzSDoc>();
        reader->SetMode(8, 1);
        if (!reader->ChangeFileNode(file, {}) || !reader->LocateNode(node)) return nullptr;
        CTzNode* n = reader->GetCurrentNode();
        return n && strcasecmp(n->GetNodeName().c_str(), node.c_str()) == 0 ? n : nullptr;
    }
    std::string Text(const std::string& file, const std::string& node) {
        std::string whole, text;
        if (Node(file, node)) reader->GetNodeText(node, whole);
        // Without the statement lines.
        std::size_t start = 0;
        while (start < whole.size()) {
            const std::size_t end = whole.find("\r\n", start);
            const std::string line = whole.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!line.empty() && line[0] != ';') text += line + "\r\n";
            start = end == std::string::npos ? whole.size() : end + 2;
        }
        return text;
    }

    TzProcessStateGuard state;
    std::optional<TzMiniKb> kb;
    std::optional<SleepApp> app;
    std::unique_ptr<CTzSDoc> reader;
};

TEST_F(SleepScan, GeneratedNodesAreWrittenOnceAndASecondScanSavesNothing) {
    Write("Gen.htx", Topic({{"Gen", {";title() Gen", "Gen links ^Linked^."}},
                            {"Linked", {";title() Linked node", "Linked text."}},
                            {"Loose", {"Loose links ~Linked~."}},
                            {"Self Alias", {";file() Gen.htx Linked"}}}));
    app->ListTopics();
    const uint32_t options = TZ_SLEEP_TOC | TZ_SLEEP_ALIAS_LIST | TZ_SLEEP_NODE_INDEX;
    SaveCounter saves(kb->Kb("Home/HTX/Home"));
    auto first = Scan("Gen.htx", options);
    // Three generated nodes and a title pointer, stored together.
    EXPECT_EQ(saves.Take(), (std::map<std::string, int>{{"Gen.htx", 1}}));

    const std::string line64 = Dashes("   ", 64);
    EXPECT_EQ(Text("Gen.htx", "TOC"),
              "   TOC for file 'Gen.htx' built by system\r\n" + line64 + "\r\n -^Loose^\r\n" + line64 + "\r\n");
    EXPECT_EQ(Text("Gen.htx", "Alias list"), "   Alias List for file 'Gen.htx' built by system\r\n" + line64 +
                                                 "\r\n -^Linked node^\r\n -^Self Alias^\r\n" + line64 + "\r\n");
    const std::string line68 = Dashes("--- ", 68);
    EXPECT_EQ(Text("Gen.htx", "NodeIndex"), "    Nodes in file 'Gen.htx' built by system\r\n" + line68 +
                                                "\r\n001 ~Gen~\r\n002 ~Linked~\r\n003 ~Loose~\r\n" + line68 + "\r\n");
    // The title pointer leads to its node in the same topic.
    CTzNode* added = Node("Gen.htx", "Linked node");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetPointerFile(), "Gen.htx");
    EXPECT_EQ(added->GetPointerNode(), "Linked");
    for (const char* key : {"TOC", "AP", "AL", "IDX"}) EXPECT_EQ(first->GetCount(key), 1u) << key;
    EXPECT_EQ(first->GetCount("KN"), 3u);
    EXPECT_EQ(first->GetCount("KP"), 1u);

    const std::string before = Read("Gen.htx");
    auto second = Scan("Gen.htx", options);
    EXPECT_EQ(Read("Gen.htx"), before);
    EXPECT_TRUE(saves.Take().empty());
    for (const char* key : {"TOC", "AP", "AL", "IDX"}) EXPECT_EQ(second->GetCount(key), 0u) << key;
}

TEST_F(SleepScan, FullyLinkedTopicGetsTocWithHeaderAndSeparatorsOnly) {
    Write("Full.htx", Topic({{"Full", {";title() Full", " -^One^ -^Two^"}}, {"One", {"^Two^"}}, {"Two", {"~One~"}}}));
    app->ListTopics();
    Scan("Full.htx", TZ_SLEEP_TOC);
    const std::string line64 = Dashes("   ", 64);
    EXPECT_EQ(Text("Full.htx", "TOC"),
              "   TOC for file 'Full.htx' built by system\r\n" + line64 + "\r\n" + line64 + "\r\n");
}

// The repairs' topics: Rep.htx holds a self-named pointer, a serial pointer
// (Chain -> Mid.htx Hop -> End.htx Goal), an alias to a node of another
// topic and one whose name is a plain node there.
struct SleepRepair : SleepScan {
    void SetUp() override {
        SleepScan::SetUp();
        Write("Rep.htx", Topic({{"Rep", {";title() Rep", " -^Selfie^ -^Chain^ -^Ali^ -^Plain^"}},
                                {"Selfie", {";file() Other.htx Selfie"}},
                                {"Chain", {";file() Mid.htx Hop"}},
                                {"Ali", {";file() Far.htx Dest"}},
                                {"Plain", {";file() Far.htx Dest"}}}));
        Write("Other.htx", Topic({{"Other", {";title() Other", "x"}}, {"Selfie", {"y"}}}));
        Write("Mid.htx", Topic({{"Mid", {";title() Mid", "x"}}, {"Hop", {";file() End.htx Goal"}}}));
        Write("End.htx", Topic({{"End", {";title() End", "x"}}, {"Goal", {"y"}}}));
        Write("Far.htx", Topic({{"Far", {";title() Far", "x"}}, {"Dest", {"y"}}, {"Plain", {"z"}}}));
        app->ListTopics();
    }
};

TEST_F(SleepRepair, WithApplyPointersAreRewritten) {
    auto stats = Scan("Rep.htx", TZ_SLEEP_NORMALIZE_POINTERS | TZ_SLEEP_SERIAL_POINTERS | TZ_SLEEP_APPLY);

    struct Case {
        const char* node;
        const char* file;
        const char* part;
        const char* status;
    };
    for (const Case& c : {Case{"Selfie", "Other.htx", "", "NoAutoDelete"},
                          Case{"Chain", "End.htx", "Goal", "NoAutoDelete"},
                          Case{"Ali", "Far.htx", "", "NoAutoDelete"},
                          Case{"Plain", "Far.htx", "Dest", "special"}}) {
        CTzNode* node = Node("Rep.htx", c.node);
        ASSERT_NE(node, nullptr) << c.node;
        EXPECT_EQ(node->GetPointerFile(), c.file) << c.node;
        EXPECT_EQ(node->GetPointerNode(), c.part) << c.node;
        EXPECT_EQ(node->GetStatusText(), c.status) << c.node;
    }
    // The alias now lives in the target topic, leading to the node.
    CTzNode* alias = Node("Far.htx", "Ali");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->GetPointerFile(), "Far.htx");
    EXPECT_EQ(alias->GetPointerNode(), "Dest");

    for (const auto& [key, n] : std::vector<std::pair<const char*, uint32_t>>{
             {"RPL", 1}, {"CPL", 1}, {"SP", 1}, {"RSP", 1}, {"CSP", 1}, {"CP", 1}, {"MP", 2}})
        EXPECT_EQ(stats->GetCount(key), n) << key;
    EXPECT_TRUE(app->Logged("LNS130 RChange From Rep.htx Selfie Other.htx Selfie "));
    EXPECT_TRUE(app->Logged("LNS130 RChange To   Rep.htx Selfie Other.htx  "));
    EXPECT_TRUE(app->Logged("LNS128 RChange To   Rep.htx Chain End.htx Goal "));
}

TEST_F(SleepRepair, AliasPointersForOneTopicAreAddedWithOneSaveAfterTheScans) {
    // A second topic with an alias the first one also plans, and one more.
    Write("Two.htx", Topic({{"Two", {";title() Two", " -^Ali^ -^Ali3^"}},
                            {"Ali", {";file() Far.htx Dest"}},
                            {"Ali3", {";file() Far.htx Plain"}}}));
    app->ListTopics();
    auto stats = TzMakeSleepStats();
    SaveCounter saves(kb->Kb("Home/HTX/Home"));
    {
        TzAliasBatch batch(stats.get());
        Scan("Rep.htx", TZ_SLEEP_NORMALIZE_POINTERS | TZ_SLEEP_SERIAL_POINTERS);
        Scan("Two.htx", TZ_SLEEP_NORMALIZE_POINTERS | TZ_SLEEP_SERIAL_POINTERS);
        EXPECT_EQ(Node("Far.htx", "Ali"), nullptr);
        EXPECT_EQ(saves.Take().count("Far.htx"), 0u);
    }
    // Far.htx gets Ali and Ali3, Mid.htx the alias of Chain.
    EXPECT_EQ(saves.Take(), (std::map<std::string, int>{{"Far.htx", 1}, {"Mid.htx", 1}}));
    for (const auto& [name, target] : {std::pair{"Ali", "Dest"}, std::pair{"Ali3", "Plain"}}) {
        CTzNode* alias = Node("Far.htx", name);
        ASSERT_NE(alias, nullptr) << name;
        EXPECT_EQ(alias->GetPointerFile(), "Far.htx") << name;
        EXPECT_EQ(alias->GetPointerNode(), target) << name;
    }
    EXPECT_EQ(stats->GetCount("CP"), 3u);
    EXPECT_TRUE(app->Logged("LNS125 RChange because Target is Valid AP1."));
}

TEST_F(SleepRepair, TwoWalksSaveEachTopicOnceWithTheAliasesItReceives) {
    Write("Two.htx", Topic({{"Two", {";title() Two", " -^Ali^ -^Ali3^"}},
                            {"Ali", {";file() Far.htx Dest"}},
                            {"Ali3", {";file() Far.htx Plain"}}}));
    app->ListTopics();
    const std::vector<std::string> topics = {"Far.htx", "Rep.htx", "Two.htx", "Other.htx", "Mid.htx", "End.htx"};
    auto stats = TzMakeSleepStats();
    TzSleepControl control;
    control.options = TZ_SLEEP_NORMALIZE_POINTERS | TZ_SLEEP_SERIAL_POINTERS | TZ_SLEEP_TOC | TZ_SLEEP_ALIAS_LIST |
                      TZ_SLEEP_NODE_INDEX;
    SaveCounter saves(kb->Kb("Home/HTX/Home"));
    {
        TzAliasBatch batch(stats.get());
        CTzSDoc doc;
        doc.SetMode(8, 1);
        doc.SetMode8(false);
        std::map<std::string, std::vector<std::string>> badLines;
        for (const std::string& file : topics) {
            ASSERT_TRUE(doc.ChangeFileNode(file, {}));
            ScanTopicPointers(doc, control, stats.get(), badLines[file]);
        }
        // The first walk plans and saves nothing.
        EXPECT_TRUE(saves.Take().empty());
        for (const std::string& file : topics) {
            ASSERT_TRUE(doc.ChangeFileNode(file, {}));
            ScanTopicNodes(doc, control, stats.get(), badLines[file]);
        }
    }
    // Far.htx, walked first, gets its aliases in its own save, as Mid.htx
    // the alias of Chain; the batch has nothing left.
    std::map<std::string, int> once;
    for (const std::string& file : topics) once[file] = 1;
    EXPECT_EQ(saves.Take(), once);
    for (const auto& [name, target] : {std::pair{"Ali", "Dest"}, std::pair{"Ali3", "Plain"}}) {
        CTzNode* alias = Node("Far.htx", name);
        ASSERT_NE(alias, nullptr) << name;
        EXPECT_EQ(alias->GetPointerNode(), target) << name;
    }
    // The alias list names what the topic received, so a second run keeps it.
    const std::string aliases = Text("Far.htx", "Alias list");
    EXPECT_NE(aliases.find(" -^Ali^\r\n -^Ali3^\r\n"), std::string::npos) << aliases;
    // Ali and Ali3 in Far.htx, Chain in Mid.htx, Hop in End.htx.
    EXPECT_EQ(stats->GetCount("CP"), 4u);
    EXPECT_NE(Node("End.htx", "Hop"), nullptr);
    EXPECT_EQ(stats->GetCount("KP"), 7u);
    EXPECT_EQ(stats->GetCount("KN"), 10u);

    // A whole scan of each topic afterwards saves nothing.
    for (const std::string& file : topics) Scan(file, control.options.load());
    EXPECT_TRUE(saves.Take().empty());
}

TEST_F(SleepRepair, WithoutApplyPointerRepairsAreOnlyRecommended) {
    const std::string before = Read("Rep.htx");
    auto stats = Scan("Rep.htx", TZ_SLEEP_NORMALIZE_POINTERS | TZ_SLEEP_SERIAL_POINTERS);
    EXPECT_EQ(Read("Rep.htx"), before);
    EXPECT_EQ(stats->GetCount("RPL"), 1u);
    EXPECT_EQ(stats->GetCount("CPL"), 0u);
    EXPECT_EQ(stats->GetCount("RSP"), 1u);
    EXPECT_EQ(stats->GetCount("CSP"), 0u);
    EXPECT_EQ(stats->GetCount("MP"), 0u);
    EXPECT_TRUE(app->Logged("LNS130 RChange From Rep.htx Selfie Other.htx Selfie "));
    EXPECT_TRUE(app->Logged("LNS130 RChange To   Rep.htx Selfie Other.htx  "));
}

TEST_F(SleepScan, TitlesAreRepairedEvenWithoutApply) {
    Write("Tit.htx", Topic({{"Start", {";title() Titles", " -^Alpha;;Beta^ -^Same^ -^Kept^"}},
                            {"Alpha;;Beta", {"x"}},
                            {"Same", {";title() Same", "y"}},
                            {"Kept", {";title() Another title", "z"}}}));
    app->ListTopics();
    auto stats = Scan("Tit.htx", TZ_SLEEP_NORMALIZE_NODES | TZ_SLEEP_NORMALIZE_TITLES);
    for (const auto& [node, title] : std::vector<std::pair<std::string, std::string>>{
             {"Alpha;;Beta", "Alpha"}, {"Same", ""}, {"Kept", "Another title"}}) {
        CTzNode* n = Node("Tit.htx", node);
        ASSERT_NE(n, nullptr) << node;
        EXPECT_EQ(n->GetTitle(), title) << node;
    }
    EXPECT_EQ(stats->GetCount("CT"), 2u);
    EXPECT_EQ(stats->GetCount("MT"), 2u);
    EXPECT_TRUE(app->Logged("LNS129 RTitle Change To   Tit.htx Alpha;;Beta 'Alpha'"));
}

// Nrm.htx: a linked pointer, an unused one, one into the topic itself, one
// naming a node, and one that Ref.htx still reaches through a pointer of the
// same name leading back.
struct SleepNormalise : SleepScan {
    void SetUp() override {
        SleepScan::SetUp();
        Write("Nrm.htx", Topic({{"Nrm", {";title() Nrm", "Text ^Used^"}},
                                {"Used", {";file() Beta.htx"}},
                                {"Unused", {";file() Aardvark.htx"}},
                                {"Same", {";file() Nrm.htx Nrm"}},
                                {"Named", {";file() Beta.htx Self"}},
                                {"Reached", {";file() Alpha.htx"}}}));
        Write("Ref.htx", Topic({{"Ref", {";title() Ref", "x"}},
                                {"Linker", {"Go ^Reached^"}},
                                {"Reached", {";file() Nrm.htx"}}}));
        app->ListTopics();
        ASSERT_TRUE(app->MakePointerList().BuildList(false));
    }
    int Normalise(CTzStatPak* stats) {
        CTzSDoc doc;
        doc.SetMode(8, 1);
        doc.SetMode8(false);
        EXPECT_TRUE(doc.ChangeFileNode("Nrm.htx", {}));
        TzSleepControl control;
        control.options = TZ_SLEEP_NORMALIZE_TZB;
        return NormalizeTopicPointers(doc, control, stats);
    }
};

TEST_F(SleepNormalise, OnlyTheUnusedPointerGoes) {
    TzSetPointerListFresh(true);
    auto stats = TzMakeSleepStats();
    EXPECT_EQ(Normalise(stats.get()), 1);
    EXPECT_EQ(Node("Nrm.htx", "Unused"), nullptr);
    for (const char* kept : {"Used", "Same", "Named", "Reached"}) EXPECT_NE(Node("Nrm.htx", kept), nullptr) << kept;
    EXPECT_EQ(stats->GetCount("ND"), 1u);
    EXPECT_EQ(stats->GetCount("TE"), 1u);
    EXPECT_EQ(stats->GetCount("TN"), 1u);
    EXPECT_TRUE(app->Logged("LNS133 1 Unused Pointer(s) Deleted from 'Nrm.htx'."));
}

TEST_F(SleepNormalise, PointerListNotBuiltInThisRunDeletesNothing) {
    const std::string before = Read("Nrm.htx");
    auto stats = TzMakeSleepStats();
    EXPECT_EQ(Normalise(stats.get()), 0);
    EXPECT_EQ(Read("Nrm.htx"), before);
    EXPECT_EQ(stats->GetCount("ND"), 0u);
}

}  // namespace
