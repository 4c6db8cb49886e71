// On a generated base, the statement scan of every topic's bytes gives the
// nodes the topic document's scan gives, with every pointer kind and with
// file pointers alone: names, kinds, places to go on from, first pointer
// files and whether they are remote, all that the table build takes from a
// topic.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "TzKbBuilder.h"
#include "TzKbGen.h"
#include "TzKbTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TopicScan.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {

// One node of a topic's scan, the way the table rebuild walks it.
std::string Describe(const std::string& name, int kind, bool more, const std::string& pointerFile, bool remote) {
    return name + " " + std::to_string(kind) + (more ? " more " : " last ") + pointerFile + (remote ? " remote" : "");
}

std::vector<std::string> DocumentNodes(const std::string& path, unsigned mask) {
    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    EXPECT_TRUE(doc.OnOpenDocument(path)) << path;
    std::vector<std::string> nodes;
    TzLinePos position = 0;
    do {
        int kind = 0;
        const std::string* name = doc.ScanStatements(position, kind, mask);
        if (!name || kind == 0) break;
        const CTzNode* node = doc.GetCNode();
        nodes.push_back(Describe(*name, kind, position != 0, node->GetPointerFile(), !node->GetRemoteSystem().empty()));
    } while (position != 0);
    return nodes;
}

std::vector<std::string> ScannedNodes(const std::string& bytes, unsigned mask) {
    tz::TopicScan scan(bytes);
    std::vector<std::string> nodes;
    uint32_t position = 0;
    tz::TopicScanNode node;
    do {
        if (!scan.Next(position, node, mask) || node.kind == 0) break;
        bool remote = false;
        const std::string file = scan.PointerFile(node, &remote);
        nodes.push_back(Describe(std::string(node.name), node.kind, position != 0, file, remote));
    } while (position != 0);
    return nodes;
}

TEST(TopicScanOnGeneratedBase, EveryTopicScansAsTheDocumentScansIt) {
    TzProcessStateGuard processState;
    TzKbBuilder kb(TzTestFolder("topicscan"));
    const TzKbGenSummary summary = TzKbGenerate({.topics = 40, .seed = 3, .folders = 12}, kb.Root());
    CTzKbUserApp app;
    ASSERT_EQ(app.LoadTables(), 1);
    CTzD& paths = *app.m_paths;
    int topics = 0;
    size_t nodes = 0;
    for (int n = 1; n <= paths.GetDirCount(); ++n) {
        const std::string dir = *paths.GetDirAt(n);
        for (const auto& entry : fs::directory_iterator(tz::NativePath(dir))) {
            const std::string name = entry.path().filename().string();
            if (!name.ends_with(".htx") && !name.ends_with(".top")) continue;
            const std::string bytes = TzReadFile(entry.path());
            const std::vector<std::string> scanned = ScannedNodes(bytes, tz::TZPTR_ALL_MASK);
            EXPECT_EQ(scanned, DocumentNodes(dir + name, tz::TZPTR_ALL_MASK)) << name;
            EXPECT_EQ(ScannedNodes(bytes, tz::TZPTR_FILE), DocumentNodes(dir + name, tz::TZPTR_FILE)) << name;
            nodes += scanned.size();
            ++topics;
        }
    }
    EXPECT_EQ(topics, summary.topics);
    EXPECT_GE(nodes, 40u * 20u);
}

}  // namespace
