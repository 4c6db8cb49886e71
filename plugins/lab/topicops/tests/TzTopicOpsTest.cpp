// The form rules of one statement and the rule scan of a topic, on topic
// documents filled in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TzTestApp.h"
#include "TzTopicOps.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzSDoc.h"

namespace {

using tz::topicops::CheckNodeRules;
using tz::topicops::ScanTopicNodes;

// A well-formed node: title, build date, text.
std::vector<std::string> Node(const std::string& name, const std::string& title, const std::string& extra = {}) {
    std::vector<std::string> lines = {";start(" + name + ")", ";title() " + title, ";bdate:05/01/24"};
    if (!extra.empty()) lines.push_back(extra);
    lines.push_back("Text of " + name + ".");
    lines.push_back(";end(" + name + ")");
    return lines;
}

std::vector<std::string> Pointer(const std::string& name, const std::string& statement) {
    return {";start(" + name + ")", statement, ";end(" + name + ")"};
}

// A topic "Roses.htx" of a first node "Roses" and the given statements.
void Fill(CTzSDoc& doc, const std::vector<std::vector<std::string>>& statements) {
    doc.SetTopicPath("C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx");
    for (const std::string& line : Node("Roses", "All about roses")) doc.Lines().Append(line);
    for (const auto& statement : statements)
        for (const std::string& line : statement) doc.Lines().Append(line);
}

// Makes the named statement current as the topic scan meets it.
bool MakeCurrent(CTzSDoc& doc, const std::string& name) {
    TzLinePos position = 0;
    for (;;) {
        int kind = 0;
        const std::string* found = doc.ScanStatements(position, kind, tz::TZPTR_ALL_MASK);
        if (!found || found->empty()) return false;
        if (*found == name) return true;
    }
}

struct RuleCase {
    const char* what;
    std::vector<std::string> statement;  // its name is "S"
    uint32_t options;
    bool passes;
    const char* message;
    uint32_t bits;
};

TEST(TopicRules, EachRuleForNodesAndPointers) {
    CTzTestApp app;
    constexpr uint32_t kAll = TZRULE_OPT_EXTENSION | TZRULE_OPT_ALIAS1 | TZRULE_OPT_ALIAS2;
    const std::vector<RuleCase> cases = {
        {"clean node", Node("S", "Scented roses"), kAll, true, "", 0},
        {"title ending in a date", Node("S", "x 01/05/07"), 0, false, "Title has date field", 0},
        {"a title of only 5 date characters", Node("S", "01/05"), 0, true, "", 0},
        {"no build date", {";start(S)", ";title() Scented", "Text.", ";end(S)"}, 0, false,
         "Node has no Build Date", 0},
        {"title equal to the name in another case", Node("S", "s"), 0, false, "Node has redundant Title", 0},
        {"own security level differs from the topic's", Node("S", "Scented", ";seclvl(5)"), 0, false,
         "Node has incorrect security level", 0},
        {"extension in a node name", Node("S;;x", "Scented"), TZRULE_OPT_EXTENSION, false, "NodeName has extension", 0},
        {"extension in a link name", Pointer("S", ";file() Other.htx Far;;x"), TZRULE_OPT_EXTENSION, false,
         "PtrLinkName has extension", 0},
        {"option 0: any file pointer passes", Pointer("S", ";file() Roses.htx"), 0, true, "", 0},
        {"alias without link name", Pointer("S", ";file() ROSES.htx"), TZRULE_OPT_ALIAS1, false,
         "Type 1 Alias: Pointer Link Name Is Empty", TZRULE_ALIAS1},
        {"alias to no node of the topic", Pointer("S", ";file() Roses.htx Nowhere"), TZRULE_OPT_ALIAS1, false,
         "Type 1 Alias: Pointer Link Name Node is not present", TZRULE_ALIAS1},
        {"alias to a node of the topic", Pointer("S", ";file() Roses.htx Roses"), TZRULE_OPT_ALIAS1, true, "", 0},
        {"pointer to another topic with a link name", Pointer("S", ";file() Other.htx Far"), TZRULE_OPT_ALIAS2,
         false, "Type 2 Alias: has invalid Pointer Link Name", TZRULE_ALIAS2},
        {"pointer to another topic without link name", Pointer("S", ";file() Other.htx"), TZRULE_OPT_ALIAS2, true,
         "", 0},
        {"share-level rule without tables is incomplete", Pointer("S", ";file() Other.htx"), TZRULE_OPT_SECURITY,
         false, "", TZRULE_INCOMPLETE},
        {"web pointer", Pointer("S;;x", ";htm() https://example.org/a;;b Far"), 0xFFFFFFFF, true, "", 0},
        {"run pointer", Pointer("S;;x", ";run() NotePad a;;b"), 0xFFFFFFFF, true, "", 0},
        {"table pointer", Pointer("S;;x", ";dbf() Table.dbf a;;b"), 0xFFFFFFFF, true, "", 0},
        {"show pointer", Pointer("S;;x", ";show() Other.htx a;;b"), 0xFFFFFFFF, true, "", 0},
    };
    for (const RuleCase& c : cases) {
        CTzSDoc doc;
        Fill(doc, {c.statement});
        const std::string name = c.statement[0].substr(7, c.statement[0].size() - 8);
        ASSERT_TRUE(MakeCurrent(doc, name)) << c.what;
        std::string message = "old";
        uint32_t bits = 0xDEAD;
        EXPECT_EQ(CheckNodeRules(doc, message, bits, c.options), c.passes) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
        EXPECT_EQ(bits, c.bits) << c.what;
        ASSERT_NE(doc.GetNodeName(), nullptr) << c.what;
        EXPECT_EQ(*doc.GetNodeName(), name) << c.what << ": the statement stays current";
    }
}

TEST(TopicRules, NoCurrentNodeFailsWithoutBits) {
    CTzTestApp app;
    CTzSDoc doc;
    std::string message;
    uint32_t bits = 7;
    EXPECT_FALSE(CheckNodeRules(doc, message, bits, 0));
    EXPECT_EQ(bits, 0u);
    EXPECT_TRUE(message.empty());
}

TEST(TopicScan, ReportsEachProblemAndRestoresTheDocument) {
    CTzTestApp app;
    CTzSDoc clean;
    Fill(clean, {Node("Buds", "Rose buds"), Pointer("Far", ";file() Other.htx Far")});
    std::string report = "old";
    EXPECT_TRUE(ScanTopicNodes(clean, report));
    EXPECT_EQ(report, "");

    CTzSDoc doc;
    Fill(doc, {Node("Buds", "buds"), Node("Pruning", "Pruning 03/04/05"), Pointer("Far", ";file() Other.htx Far"),
               {";start(Open)", ";title() Open", "Text."}});
    doc.SetMode8(true);
    ASSERT_NE(doc.LocateNode("Buds"), 0);
    EXPECT_FALSE(ScanTopicNodes(doc, report));
    EXPECT_EQ(report,
              "DIS214 'Buds' Node has redundant Title\r\n"
              "DIS214 'Pruning' Title has date field\r\n"
              "DIS214 File Roses.htx    has invalid Node = 'Open'.\r\n");
    EXPECT_EQ(*doc.GetNodeName(), "Buds");
    EXPECT_TRUE(doc.TestMode(SDOC_MODE_LOGGING));
}

TEST(TopicIQ, FormulaAndNoNodes) {
    EXPECT_NEAR(tz::topicops::TopicIQ(1, 0), 10.0, 1e-9);
    EXPECT_NEAR(tz::topicops::TopicIQ(2, 3), 38.336375, 1e-6);
    EXPECT_EQ(tz::topicops::TopicIQ(0, 4), 0.0);
}

}  // namespace
