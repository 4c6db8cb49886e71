// The generator of benchmark knowledge bases: a small generated base loads
// through the real path table (with its subject table), every topic opens
// through the topic document, every pointer of every kind resolves, every
// topic is reached from the first page; and the bytes depend on the seed
// alone.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "TzKbBuilder.h"
#include "TzKbGen.h"
#include "TzKbTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every file below a folder, by relative path.
std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = TzReadFile(entry.path());
    return files;
}

class GeneratedKb : public ::testing::Test {
protected:
    TzProcessStateGuard m_processState;  // first member: restores drives last

    void SetUp() override { m_kb.emplace(TzTestFolder("kbgen")); }
    void TearDown() override {
        m_app.reset();
        m_kb.reset();
    }

    // What the scan of one topic found.
    struct Seen {
        std::set<int> kinds;  // pointer kinds
        int nodes = 0;
        int aliases = 0;
        int nested = 0;
        std::vector<std::string> targets;  // topic files its file pointers lead to
    };

    // Opens the topic through the path and file tables.
    bool Open(CTzSDoc& doc, const std::string& name) {
        const auto location = m_app->m_paths->LocateTopic(name);
        if (!location) return false;
        doc.SetMode(0, SDOC_MODE_QUIET);
        return doc.OnOpenDocument(location->fullPath);
    }

    void ExpectNodeIn(const std::string& file, const std::string& node, const std::string& from) {
        CTzSDoc target;
        ASSERT_TRUE(Open(target, file)) << from << " -> " << file;
        EXPECT_NE(target.LocateNode(node), 0) << from << " -> " << file << " " << node;
    }

    // Scans every node of the topic in the folder and resolves its pointer.
    Seen ScanTopic(const std::string& dir, const std::string& name) {
        Seen seen;
        CTzSDoc doc;
        EXPECT_TRUE(Open(doc, name)) << name;
        TzLinePos position = 0;
        do {
            int kind = 0;
            const std::string* node = doc.ScanStatements(position, kind, tz::TZPTR_ALL_MASK);
            if (!node || kind == 0) break;
            ++seen.nodes;
            if (node->ends_with(" Inner")) ++seen.nested;
            const int pointer = kind & tz::TZPTR_KINDS;
            if (pointer == 0) continue;
            seen.kinds.insert(pointer);
            const CTzNode* current = doc.GetCNode();
            std::string first, second, status;
            uint8_t stored = 0;
            current->GetPointer(first, second, stored);
            const std::string from = name + " " + *node;
            switch (pointer) {
                case tz::TZPTR_FILE:
                case tz::TZPTR_SHOW:
                    ExpectNodeIn(first, second.empty() ? *node : second, from);
                    seen.targets.push_back(Lower(first));
                    if (current->GetStatus(status) && status == "Special") ++seen.aliases;
                    break;
                case tz::TZPTR_DBF:
                    EXPECT_NE(TzReadFile(tz::NativePath(dir + first)).find("0<>0<>" + second + "<>"), std::string::npos)
                        << from;
                    break;
                case tz::TZPTR_HTM: EXPECT_TRUE(first.starts_with("https://www.example.org/")) << from; break;
                case tz::TZPTR_RUN: EXPECT_EQ(first, "NotePad") << from; break;
                default: ADD_FAILURE() << from << " has pointer kind " << pointer;
            }
        } while (position != 0);
        return seen;
    }

    std::optional<TzKbBuilder> m_kb;
    std::unique_ptr<CTzKbUserApp> m_app;
};

TEST_F(GeneratedKb, LoadsOpensAndEveryPointerResolves) {
    // Two groups, the second with its own folder and one subject folder.
    const TzKbGenSummary summary = TzKbGenerate({.topics = 20, .seed = 7, .folders = 12}, m_kb->Root());
    m_app = std::make_unique<CTzKbUserApp>();
    ASSERT_EQ(m_app->LoadTables(), 1);
    CTzD& paths = *m_app->m_paths;
    ASSERT_EQ(paths.GetDirCount(), 12);
    EXPECT_EQ(paths.GetSubjectCount(), 12);
    EXPECT_EQ(paths.GetGroupCount(), 2);
    EXPECT_EQ(summary.groups, 2);
    // The subject table was read: subject folders share at levels 1 to 3.
    const CTzSLE* subject = paths.FindSubject("Sub00012");
    ASSERT_NE(subject, nullptr);
    EXPECT_GE(subject->m_nShareLevel, 1);
    EXPECT_LE(subject->m_nShareLevel, 3);

    std::set<int> kinds;
    int nodes = 0, aliases = 0, nested = 0, topics = 0;
    std::map<std::string, std::vector<std::string>> edges;  // topic file -> topic files
    for (int n = 1; n <= paths.GetDirCount(); ++n) {
        const std::string dir = *paths.GetDirAt(n);
        for (const auto& entry : fs::directory_iterator(tz::NativePath(dir))) {
            const std::string name = entry.path().filename().string();
            if (!name.ends_with(".htx") && !name.ends_with(".top")) continue;
            const Seen seen = ScanTopic(dir, name);
            ++topics;
            kinds.insert(seen.kinds.begin(), seen.kinds.end());
            nodes += seen.nodes;
            aliases += seen.aliases;
            nested += seen.nested;
            edges[Lower(name)] = seen.targets;
        }
    }
    EXPECT_EQ(topics, summary.topics);
    EXPECT_EQ(topics, 20 + 2 + 1);  // the topics, two group pages, the first page
    EXPECT_EQ(nodes, summary.nodes);
    EXPECT_EQ(kinds, (std::set<int>{tz::TZPTR_FILE, tz::TZPTR_DBF, tz::TZPTR_HTM, tz::TZPTR_RUN, tz::TZPTR_SHOW}));
    EXPECT_EQ(aliases, 20);
    EXPECT_EQ(nested, 20);
    EXPECT_GE(nodes, 20 * 20);

    // Every topic is reached from the first page.
    std::set<std::string> reached = {"home.top"};
    std::vector<std::string> open = {"home.top"};
    while (!open.empty()) {
        const std::string file = open.back();
        open.pop_back();
        for (const std::string& next : edges[file])
            if (reached.insert(next).second) open.push_back(next);
    }
    for (int t = 0; t < 20; ++t) EXPECT_TRUE(reached.contains(Lower(TzKbGenTopicFile(t)))) << t;
    EXPECT_EQ(reached.size(), edges.size());

    // The last node of a topic is the one the benches look for.
    CTzSDoc doc;
    ASSERT_TRUE(Open(doc, TzKbGenTopicFile(19)));
    EXPECT_NE(doc.LocateNode(TzKbGenLastNode(19)), 0);
}

TEST(TzKbGen, SameSeedSameBytes) {
    const fs::path root = TzTestFolder("kbgen");
    fs::remove_all(root);
    TzKbGenerate({.topics = 30, .seed = 5}, root / "a");
    TzKbGenerate({.topics = 30, .seed = 5}, root / "b");
    TzKbGenerate({.topics = 30, .seed = 6}, root / "c");
    const auto a = Files(root / "a");
    EXPECT_EQ(a, Files(root / "b"));
    const auto c = Files(root / "c");
    ASSERT_EQ(c.size(), a.size());  // the seed changes words, not names
    EXPECT_NE(c, a);
    EXPECT_EQ(TzKbGenBigTopic(50, 3), TzKbGenBigTopic(50, 3));
    EXPECT_NE(TzKbGenBigTopic(50, 3), TzKbGenBigTopic(50, 4));
    fs::remove_all(root);
}

// The builders' base of 50 topics: fixed bytes, and the markers and
// pointers it counts are in the files.
TEST(TzKbGen, BuildersBaseOfFiftyTopics) {
    const fs::path root = TzTestFolder("kbgen");
    fs::remove_all(root);
    const TzKbGenSummary s = TzKbGenerate({.topics = 50, .seed = 1, .builders = true}, root);
    const auto files = Files(root);
    uint64_t hash = 14695981039346656037ull;  // FNV-1a over names and bytes, in name order
    auto mix = [&hash](const std::string& text) {
        for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0xFF) * 1099511628211ull;
    };
    int markers = 0, linkNodes = 0;
    for (const auto& [name, bytes] : files) {
        mix(name);
        mix(bytes);
        for (size_t at = 0; (at = bytes.find(TzKbGenMarker, at)) != std::string::npos; ++at) ++markers;
        for (size_t at = 0; (at = bytes.find(" Link ", at)) != std::string::npos; ++at)
            if (bytes.compare(at - 13, 7, ";start(") == 0) ++linkNodes;
    }
    EXPECT_EQ(hash, 16413345294157216669ull);
    EXPECT_EQ(s.markers, 55);  // one of every 10 of the 550 text nodes
    EXPECT_EQ(markers, s.markers);
    EXPECT_EQ(linkNodes, 500);
    EXPECT_EQ(s.filePointers, 550);
    for (int count : {s.ownPointers, s.aliases, s.showPointers, s.tablePointers, s.webPointers, s.programPointers})
        EXPECT_EQ(count, 50);
    fs::remove_all(root);
}

TEST(TzKbGen, FolderRuleAndRefusedOptions) {
    EXPECT_EQ(TzKbGenFolders(10000), 1100);
    EXPECT_EQ(TzKbGenFolders(1000), 110);
    EXPECT_EQ(TzKbGenFolders(1), 2);
    const fs::path root = TzTestFolder("kbgen");
    EXPECT_THROW(TzKbGenerate({.topics = 0}, root), std::runtime_error);
    EXPECT_FALSE(fs::exists(root));
}

}  // namespace
