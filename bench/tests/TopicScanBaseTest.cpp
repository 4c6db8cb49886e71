// On a generated base, the statement scan of every topic's bytes gives the
// nodes the topic document's scan gives: names, kinds, places to go on from
// and first pointer files, all that the table rebuild takes from a topic.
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
std::string Describe(const std::string& name, int kind, bool more, const std::string& pointerFile) {
    return name + " " + std::to_string(kind) + (more ? " more " : " last ") + pointerFile;
}

std::vector<std::string> DocumentNodes(const std::string& path) {
    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    EXPECT_TRUE(doc.OnOpenDocument(path)) << path;
    std::vector<std::string> nodes;
    TzLinePos position = 0;
    do {
        int kind = 0;
        const std::string* name = doc.ScanStatements(position, kind, tz::TZPTR_ALL_MASK);
        if (!name || kind == 0) break;
        nodes.push_back(Describe(*name, kind, position != 0, doc.GetCNode()->GetPointerFile()));
    } while (position != 0);
    return nodes;
}

std::vector<std::string> ScannedNodes(const std::string& bytes) {
    tz::TopicScan scan(bytes);
    std::vector<std::string> nodes;
    uint32_t position = 0;
    tz::TopicScanNode node;
    do {
        if (!scan.Next(position, node) || node.kind == 0) break;
        nodes.push_back(Describe(std::string(node.name), node.kind, position != 0, scan.PointerFile(node)));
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
            const std::vector<std::string> scanned = ScannedNodes(TzReadFile(entry.path()));
            EXPECT_EQ(scanned, DocumentNodes(dir + name)) << name;
            nodes += scanned.size();
            ++topics;
        }
    }
    EXPECT_EQ(topics, summary.topics);
    EXPECT_GE(nodes, 40u * 20u);
}

}  // namespace
