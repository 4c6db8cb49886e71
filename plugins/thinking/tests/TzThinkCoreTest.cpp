// The thinking work without windows: the list-line columns, the skip rules,
// the order of the report lines, the reference name, and the reference
// topic's preparation and the phrase pass on a copy of the mini knowledge
// base whose tables the real table builder made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzNodeRefs.h"
#include "TzThinkCore.h"
#include "TzThinkFixture.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzL.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzSDoc.h"

namespace fs = std::filesystem;

namespace {

std::string ListLine(int lid, char flag, const char* file, const char* subject, const char* group, const char* node) {
    char line[200];
    std::snprintf(line, sizeof line, "%5d %3d %c %4d %-12s %-8s %-8s %s", lid, int(std::strlen(node)), flag, 7, file,
                  subject, group, node);
    return line;
}

TEST(ThinkLines, ColumnsAreTakenAtTheirPlacesAndTrimmed) {
    const TzListLine f = TzParseListLine(ListLine(42, '2', "Alpha.htx", "Home", "Home", "Chain 1  "));
    EXPECT_EQ(f.lid, "42");
    EXPECT_EQ(f.fileName, "Alpha.htx");
    EXPECT_EQ(f.subject, "Home");
    EXPECT_EQ(f.group, "Home");
    EXPECT_EQ(f.nodeName, "Chain 1");
    // A short line leaves the missing columns empty.
    EXPECT_EQ(TzParseListLine("   7").lid, "7");
    EXPECT_EQ(TzParseListLine("   7").nodeName, "");
}

TEST(ThinkLines, SkipRules) {
    const struct {
        const char* file;
        const char* subject;
        const char* group;
        bool skipped;
    } cases[] = {
        {"Thk00001.htx", "Home", "Home", true},   // the reference topic itself
        {"THK00001.HTX", "Home", "Home", true},   // without regard to case
        {"rqxhub.htx", "Home", "Home", true},
        {"HLSHub.htx", "Notes", "Home", true},
        {"Other.htx", "abt", "THK", true},        // any topic of Thk/Abt
        {"Other.htx", "Abt", "Home", false},      // the subject alone is not enough
        {"Other.htx", "Home", "Thk", false},
        {"Alpha.htx", "Home", "Home", false},
    };
    for (const auto& c : cases) {
        TzListLine line{"1", c.file, c.subject, c.group, "Node"};
        EXPECT_EQ(TzThinkSkips(line, "Thk00001.htx"), c.skipped) << c.file << " " << c.subject << " " << c.group;
    }
}

// One sort by (group, subject, file, flag), without regard to case, equal
// keys in their order: what four stable passes on flag, file, subject and
// group give.
TEST(ThinkLines, SortOrdersByGroupSubjectFileFlagAndKeepsEqualKeys) {
    std::vector<std::string> lines = {
        ListLine(1, '8', "b.htx", "Home", "lab", "one"),  ListLine(2, '2', "b.htx", "Home", "Lab", "two"),
        ListLine(3, '2', "a.htx", "notes", "Home", "three"), ListLine(4, '2', "A.htx", "Home", "Home", "four"),
        ListLine(5, '8', "a.htx", "Home", "Home", "five"),  ListLine(6, '2', "a.htx", "HOME", "home", "six"),
    };
    TzSortListLines(lines);
    std::vector<std::string> order;
    for (const std::string& line : lines) order.push_back(TzParseListLine(line).nodeName);
    EXPECT_EQ(order, (std::vector<std::string>{"four", "six", "five", "three", "two", "one"}));
}

// 150 weighed links: the 99 heaviest, lightest of them first, weights as
// numbers (1000 after 999), equal weights in their order.
TEST(ThinkWeights, ReportKeepsTheHeaviestLinksInNumberOrder) {
    std::vector<TzWeighedLink> links;
    for (size_t i = 0; i < 149; ++i) links.push_back({"L" + std::to_string(i), i});
    links[0].weight = 1000;
    links[1].weight = 999;
    links.push_back({"Tie", 140});
    const auto lines = TzHeaviestLinkLines(links, 99);
    ASSERT_EQ(lines.size(), 99u);
    EXPECT_EQ(lines.front(), "[053] L53");
    EXPECT_EQ(lines[lines.size() - 12], "[140] L140");
    EXPECT_EQ(lines[lines.size() - 11], "[140] Tie");
    EXPECT_EQ(lines[lines.size() - 2], "[999] L1");
    EXPECT_EQ(lines.back(), "[1000] L0");
    EXPECT_EQ(TzHeaviestLinkLines({{"a", 2}, {"b", 1}}, 99), (std::vector<std::string>{"[001] b", "[002] a"}));
}

TEST(ThinkWeights, SummaryLinesSortByCountKeepingEqualCountsInOrder) {
    auto line = [](int count, const char* word) {
        char text[120];
        std::snprintf(text, sizeof text, " - At 12/15/26 06:00:00 ClusterNode count is %5d for^%s^", count, word);
        return std::string(text);
    };
    std::vector<std::string> lines = {line(1000, "big"), line(3, "c1"), line(999, "near"), line(3, "c2"),
                                      line(0, "none")};
    TzSortWeightLines(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{line(0, "none"), line(3, "c1"), line(3, "c2"), line(999, "near"),
                                               line(1000, "big")}));
}

TEST(ThinkKeywords, OneEntryPerOccurrenceWithoutStopWordsOrSingleLetters) {
    CTzEList stop;
    for (const char* word : {"the", "of"}) stop.AddKeyNext(word, 0);
    const struct {
        const char* text;
        size_t words;
        std::vector<std::string> keywords;
    } cases[] = {
        {"The end OF the Chain.", 5, {"end", "Chain"}},
        {"a I x y", 4, {}},
        {"rose, Rose and rose!", 4, {"rose", "Rose", "and", "rose"}},
        {"Go to ^Chain 2^ now", 4, {"Go", "to", "Chain", "now"}},
        {"", 0, {}},
    };
    for (const auto& c : cases) {
        size_t words = 99;
        EXPECT_EQ(TzExtractKeywords(c.text, &stop, words), c.keywords) << c.text;
        EXPECT_EQ(words, c.words) << c.text;
    }
    size_t words = 0;
    EXPECT_EQ(TzExtractKeywords("The of", nullptr, words), (std::vector<std::string>{"The", "of"}));
}

TEST(ThinkLines, ReferenceNameIsAPlainTopicName) {
    for (const char* good : {"Thk00001", "RQXHub", "a_b"}) EXPECT_TRUE(TzIsReferenceName(good)) << good;
    for (const char* bad : {"", "..\\x", "a b", "a.htx", "C:x", "Ref/One", "Fourteen_chars"})
        EXPECT_FALSE(TzIsReferenceName(bad)) << bad;
}

}  // namespace

// ---------------------------------------------------------------- on the base

namespace {

constexpr const char* kRefFile = "Thk/HTX/Abt/Thk00001.htx";
const char* const kChainReport =
    "OES129 Please wait for Results were recorded message.\r\n"
    "OES129 Please do not start a second copy to same Reference.\r\n"
    " \r\n"
    "Think About chain starting at 12/15/26 06:00\r\n"
    "Think About chain complete at 12/15/26 06:00\r\n"
    "\r\n"
    "chain is found in   3 Nodes.\r\n"
    "chain is found in   1 Groups.\r\n"
    "chain is found in   1 Subjects.\r\n"
    "chain is found in   1 Topics.\r\n"
    "\r\n"
    "LID   Len F FID  File Name    Subject  Group    Node Name \r\n"
    "----- --- - ---- ------------ -------- -------- ------------------------------- \r\n"
    "   13   7 2    8 Beta.htx     Home     Home    ^Chain 1;;13^\r\n"
    "   14   7 2    8 Beta.htx     Home     Home    ^Chain 2;;14^\r\n"
    "   15   7 2    8 Beta.htx     Home     Home    ^Chain 3;;15^\r\n"
    "----- --- - ---- ------------ -------- -------- ------------------------------- \r\n"
    "LID   Len F FID  File Name    Subject  Group    Node Name \r\n"
    "\r\n"
    "References to chain complete at 12/15/26 06:00\r\n"
    "\r\n"
    "chain is found in   4 Nodes.\r\n"
    "chain is found in   2 Groups.\r\n"
    "chain is found in   2 Subjects.\r\n"
    "chain is found in   2 Topics.\r\n"
    "\r\n"
    "LID   Len F FID  File Name    Subject  Group    Node Name \r\n"
    "----- --- - ---- ------------ -------- -------- ------------------------------- \r\n"
    "    2   7 8    2 Alpha.htx    Home     Home     Chain 1\r\n"
    "----- --- - ---- ------------ -------- -------- ------------------------------- \r\n"
    "LID   Len F FID  File Name    Subject  Group    Node Name \r\n"
    "\r\n"
    " - At 12/15/26 06:00 ClusterNode count is     6 for^chain^\r\n"
    "Results were recorded in Thk00001.htx at 12/15/26 06:00.\r\n";
// The topic with its nodes' creation and change dates as "dd/mm/yy": a
// node made now is stamped with the day the test runs.
std::string WithNodeDatesMasked(const std::string& topic) {
    return std::regex_replace(topic, std::regex(R"((;[bc]date:)\d\d/\d\d/\d\d)"), "$1dd/mm/yy");
}

const char* const kChainTopic =
    ";start(Thk00001)\r\n"
    ";author:ann\r\n"
    ";copyright: (c)Copyright yyyy TzB Owner, Owner City, State\r\n"
    ";cdate:12/15/26\r\n"
    ";bdate:12/15/26\r\n"
    "This Node is a workarea for thinking:\r\n"
    " -^chain^\r\n"
    " - At 12/15/26 06:00 ClusterNode count is     6 for^chain^\r\n"
    ";end(Thk00001)\r\n"
    ";===========================\r\n"
    ";start(chain)\r\n"
    ";cdate:12/15/26\r\n"
    ";bdate:12/15/26\r\n"
    "OES129 Please wait for Results were recorded message.\r\n"
    "OES129 Please do not start a second copy to same Reference.\r\n"
    " \r\n"
    "Think About chain starting at 12/15/26 06:00\r\n"
    "Think About chain complete at 12/15/26 06:00\r\n"
    "\r\n"
    "chain is found in   3 Nodes.\r\n"
    "chain is found in   1 Groups.\r\n"
    "chain is found in   1 Subjects.\r\n"
    "chain is found in   1 Topics.\r\n"
    "\r\n"
    "LID   Len F FID  File Name    Subject  Group    Node Name \r\n"
    "----- --- - ---- ------------ -------- -------- ------------------------------- \r\n"
    "   13   7 2    8 Beta.htx     Home     Home    ^Chain 1;;13^\r\n"
    "   14   7 2    8 Beta.htx     Home     Home    ^Chain 2;;14^\r\n"
    "   15   7 2    8 Beta.htx     Home     Home    ^Chain 3;;15^\r\n"
    "----- --- - ---- ------------ -------- -------- ------------------------------- \r\n"
    "LID   Len F FID  File Name    Subject  Group    Node Name \r\n"
    "\r\n"
    "References to chain complete at 12/15/26 06:00\r\n"
    "\r\n"
    "chain is found in   4 Nodes.\r\n"
    "chain is found in   2 Groups.\r\n"
    "chain is found in   2 Subjects.\r\n"
    "chain is found in   2 Topics.\r\n"
    "\r\n"
    "LID   Len F FID  File Name    Subject  Group    Node Name \r\n"
    "----- --- - ---- ------------ -------- -------- ------------------------------- \r\n"
    "    2   7 8    2 Alpha.htx    Home     Home     Chain 1\r\n"
    "----- --- - ---- ------------ -------- -------- ------------------------------- \r\n"
    "LID   Len F FID  File Name    Subject  Group    Node Name \r\n"
    "WeighLinkedNodes for chain starting at 12/15/26 06:00\r\n"
    "Display of Links is limithed to 99 entries\r\n"
    "\r\n"
    " Cnt  Node Name\r\n"
    "\r\n"
    "[001] Chain 3;;15\r\n"
    "[002] Chain 2;;14\r\n"
    "[003] Chain 1;;13\r\n"
    "\r\n"
    "At 12/15/26 06:00 Total ClusterNode count for chain is 6 \r\n"
    ";end(chain)\r\n"
    ";===========================\r\n"
    ";start(Chain 1;;13)\r\n"
    ";status:Special\r\n"
    ";file() Beta.htx Chain 1\r\n"
    ";end(Chain 1;;13)\r\n"
    ";===========================\r\n"
    ";start(Chain 2;;14)\r\n"
    ";status:Special\r\n"
    ";file() Beta.htx Chain 2\r\n"
    ";end(Chain 2;;14)\r\n"
    ";===========================\r\n"
    ";start(Chain 3;;15)\r\n"
    ";status:Special\r\n"
    ";file() Beta.htx Chain 3\r\n"
    ";end(Chain 3;;15)\r\n"
    ";===========================\r\n";

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ThinkPass : public ::testing::Test {
protected:
    void SetUp() override { base.Build(app); }
    TzThinkCriteria Phrase(const std::string& phrase) {
        TzThinkCriteria c;
        c.securityLevel = 1;
        c.scope = 1;
        c.phrase = phrase;
        c.reference = "Thk00001";
        return c;
    }
    // Creates the reference topic (phrase mode, answered Yes).
    void CreateReference() {
        answers.Answer(IDYES);
        ASSERT_TRUE(TzPrepareReference(app, "Thk00001", false));
    }

    TzProcessStateGuard state;
    TzScriptedAnswerer answers;
    ThinkKb base{"thinkpass", true};
    ThinkApp app;
};

// The preparation asks by mode and by whether the topic exists, and creates
// the topic with its work-area node only when it may.
TEST_F(ThinkPass, PreparationQuestionsByExistenceModeAndAnswer) {
    const struct {
        bool exists;
        bool nodeMode;
        int answer;  // 0: no question expected
        bool goesOn;
        const char* box;
    } cases[] = {
        {false, false, IDNO, false, "OES127 File Thk00001.htx does not exist: build now?."},
        {false, false, IDYES, true, "OES127 File Thk00001.htx does not exist: build now?."},
        {false, true, 0, true, nullptr},
        {true, false, IDYES, true, "OES127 File Thk00001.htx already exist, continue?"},
        {true, false, IDNO, false, "OES127 File Thk00001.htx already exist, continue?"},
        {true, true, IDNO, false, "OES127 File Thk00001.htx already exist, continue?"},
        {true, true, IDYES, true, "OES127 File Thk00001.htx already exist, continue?"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case has a reference of its own.
        const std::string ref = "Thk0000" + std::to_string(++n);
        const std::string rel = "Thk/HTX/Abt/" + ref + ".htx";
        SCOPED_TRACE(ref);
        if (c.exists) {
            ASSERT_TRUE(TzPrepareReference(app, ref, true));
        }
        const size_t before = answers.Boxes().size();
        if (c.answer) answers.Answer(c.answer);
        EXPECT_EQ(TzPrepareReference(app, ref, c.nodeMode), c.goesOn);
        const auto boxes = answers.Texts();
        ASSERT_EQ(boxes.size() - before, c.box ? 1u : 0u);
        if (c.box) {
            std::string box = c.box;
            box.replace(box.find("Thk00001"), 8, ref);
            EXPECT_EQ(boxes.back(), box);
        }
        const bool created = !c.exists && c.goesOn;
        EXPECT_EQ(std::filesystem::exists(base.kb.Kb(rel)), c.exists || created);
        if (created) {
            const std::string topic = base.Topic(rel);
            EXPECT_NE(topic.find(";start(" + ref + ")\r\n"), std::string::npos) << topic;
            EXPECT_NE(topic.find("This Node is a workarea for thinking:\r\n"), std::string::npos) << topic;
        }
    }
    EXPECT_TRUE(app.Logged("OES127 Create Thk00002.htx was run."));
}

// No topic is made for a reference that is no plain topic name.
TEST_F(ThinkPass, PreparationRefusesNamesThatAreNoPlainTopicNames) {
    for (const char* bad : {"..\\Up", "a b", ""}) {
        EXPECT_FALSE(TzPrepareReference(app, bad, true)) << bad;
        EXPECT_EQ(answers.Texts().back(), "OES127 Reference Name = '" + std::string(bad) + "' is Invalid.");
    }
    EXPECT_FALSE(std::filesystem::exists(base.kb.Kb("Thk/HTX/Abt/Up.htx")));
}

// Without "Thk"/"Abt" in the path table the topic cannot be made.
TEST(ThinkSubject, MissingSubjectIsALogicErrorAndClearsTheFlag) {
    TzProcessStateGuard state;
    TzScriptedAnswerer answers;
    ThinkKb plain{"thinkplain", false};
    ThinkApp app;
    plain.Build(app);
    auto* record = dynamic_cast<CTzBSelf*>(app.GetComponent("TzBMgr"));
    ASSERT_NE(record, nullptr);
    record->SetFlags(0, TZB_THINK_SUBJECT_EXISTS);
    EXPECT_FALSE(TzPrepareReference(app, "Thk00001", true));
    EXPECT_EQ(answers.Texts().back(), "OES127 Logic error: Subject 'Abt' not in Path Table.");
    EXPECT_FALSE(record->TestFlags(TZB_THINK_SUBJECT_EXISTS));
    EXPECT_FALSE(std::filesystem::exists(plain.kb.Kb(kRefFile)));
}

// A phrase pass: the report, one pointer per found node in the reference
// topic, the report node linked from the topic's first node, and the
// summary in "WorkArea".
TEST_F(ThinkPass, PhrasePassWritesReportPointersAndSummary) {
    CreateReference();
    TzThinker thinker(&app);
    thinker.ThinkAbout(Phrase("chain"), nullptr);
    const std::string report = thinker.Report();
    EXPECT_EQ(report, kChainReport) << report;
    const std::string topic = WithNodeDatesMasked(base.Topic(kRefFile));
    EXPECT_EQ(topic, WithNodeDatesMasked(kChainTopic)) << topic;
    const std::string area = base.Topic("Home/HTX/Home/WorkArea.htx");
    EXPECT_EQ(Count(area, " - Thinking About 'chain'                   Results recorded in^Thk00001^at 12/15/26 06:00.\r\n"), 1)
        << area;
}

// A node pass: the node and each keyword's report go into the reference
// topic, the node log (ending with the weight lines, lightest first) is
// appended to the reference node, and "WorkArea" gets one summary line. A
// keyword met twice is thought about twice.
TEST_F(ThinkPass, NodePassThinksAboutEachKeywordAndLogsTheSortedWeights) {
    ASSERT_TRUE(TzPrepareReference(app, "Thk00001", true));
    TzThinkCriteria c = Phrase({});
    c.flags = THINK_NODE_MODE;
    c.nodeName = "Chain 3";
    c.nodeText = "The end of the chain, a Chain.\r\n";
    TzThinker thinker(&app);
    thinker.Thinking(c, nullptr);
    const std::string log =
        "OES128 Please wait for Results were recorded message.\r\n"
        "OES128 Please do not start a second copy to same Reference.\r\n"
        "------------------------------------------------------------------------------- \r\n"
        "Thinking About Chain 3 started at 12/15/26 06:00\r\n"
        "ExtractKeywords Results: 7 Words/3 Keywords.\r\n"
        "Think About end starting at 12/15/26 06:00\r\n"
        "Think About chain starting at 12/15/26 06:00\r\n"
        "Think About Chain starting at 12/15/26 06:00\r\n"
        "Thinking About Chain 3 completed at 12/15/26 06:00\r\n"
        "------------------------------------------------------------------------------- \r\n"
        "The end of the chain, a Chain.\r\n"
        " - At 12/15/26 06:00 ClusterNode count is     0 for^end^\r\n"
        " - At 12/15/26 06:00 ClusterNode count is     6 for^chain^\r\n"
        " - At 12/15/26 06:00 ClusterNode count is     6 for^Chain^\r\n";
    EXPECT_EQ(thinker.NodeLog(), log + "\r\nThinking Results were recorded in Thk00001.htx at 12/15/26 06:00.\r\n");
    const std::string topic = base.Topic(kRefFile);
    EXPECT_NE(topic.find(log + ";end(Thk00001)"), std::string::npos) << topic;
    EXPECT_EQ(Count(topic, ";start(Chain 3)\r\n"), 1) << topic;
    EXPECT_EQ(Count(topic, ";start(end)\r\n"), 1) << topic;
    EXPECT_EQ(Count(topic, ";start(chain)\r\n") + Count(topic, ";start(Chain)\r\n"), 1) << topic;
    // Each report node is written anew by its keyword's pass, then weighed.
    EXPECT_EQ(Count(topic, "Total ClusterNode count for "), 2) << topic;
    const std::string area = base.Topic("Home/HTX/Home/WorkArea.htx");
    EXPECT_EQ(Count(area, " - Thinking About^Chain 3^                  Results recorded in^Thk00001^at 12/15/26 06:00.\r\n"), 1)
        << area;
}

// The same phrase again: the report node is replaced, no pointer is added
// twice, and "WorkArea" gets a second summary line.
TEST_F(ThinkPass, SamePhraseTwiceReplacesTheReportAndAddsNoPointerTwice) {
    CreateReference();
    TzThinker thinker(&app);
    thinker.ThinkAbout(Phrase("chain"), nullptr);
    const std::string once = base.Topic(kRefFile);
    thinker.ClearBuffers();
    thinker.ThinkAbout(Phrase("chain"), nullptr);
    const std::string twice = base.Topic(kRefFile);
    EXPECT_EQ(Count(twice, ";start(chain)"), 1);
    EXPECT_EQ(Count(twice, " -^chain^"), 1);
    EXPECT_EQ(Count(twice, ";start(Chain "), 3);
    // The pointers of the reference topic now match too: counted, not listed.
    EXPECT_EQ(Count(once, "chain is found in   3 Nodes."), 1);
    EXPECT_EQ(Count(twice, "chain is found in   3 Nodes."), 0);
    EXPECT_EQ(Count(twice, "chain is found in   4 Nodes."), 2);
    EXPECT_EQ(Count(twice, "^Chain 1;;13^"), 1);
    EXPECT_EQ(Count(base.Topic("Home/HTX/Home/WorkArea.htx"), "Thinking About 'chain'"), 2);
}

// Found nowhere: both lists are empty, yet the phrase node and its link are
// written. An empty phrase is in every link name: every link of the range.
TEST_F(ThinkPass, PhraseFoundNowhereAndEmptyPhrase) {
    CreateReference();
    TzThinker thinker(&app);
    thinker.ThinkAbout(Phrase("zebra"), nullptr);
    EXPECT_EQ(Count(thinker.Report(), "zebra is found in   0 "), 8) << thinker.Report();
    const std::string topic = base.Topic(kRefFile);
    EXPECT_NE(topic.find(";start(zebra)"), std::string::npos) << topic;
    EXPECT_NE(topic.find(" -^zebra^"), std::string::npos) << topic;
    EXPECT_EQ(topic.find(";;"), std::string::npos) << topic;

    size_t links = 0;
    CTzL::Position pos;
    app.m_linkTable->GetPositionAt(0, pos);
    while (app.m_linkTable->GetNext(pos)) ++links;
    thinker.ThinkAbout(Phrase(""), nullptr);
    char found[40];
    std::snprintf(found, sizeof found, " is found in %3zu Nodes.", links);
    EXPECT_NE(thinker.Report().find(found), std::string::npos) << thinker.Report();
    // Every found node but those of the reference topic got its pointer.
    EXPECT_GT(Count(base.Topic(kRefFile), ";;"), 20);
}

// A work-area topic without the node "WorkArea" gets it, linked from its
// first node, and later summaries are appended to it.
TEST_F(ThinkPass, SummaryMakesTheWorkAreaNodeWhenMissing) {
    std::filesystem::copy_file(TzMiniKb::Source() / "Home/HTX/Home/WorkArea.htx", base.kb.Kb("Home/HTX/Home/WorkArea.htx"),
                               std::filesystem::copy_options::overwrite_existing);
    CreateReference();
    TzThinker thinker(&app);
    thinker.ThinkAbout(Phrase("chain"), nullptr);
    thinker.ThinkAbout(Phrase("cycle"), nullptr);
    const std::string area = base.Topic("Home/HTX/Home/WorkArea.htx");
    EXPECT_NE(area.find("Reports of the tools go below.\r\n -^WorkArea^\r\n"), std::string::npos) << area;
    const size_t node = area.find(";start(WorkArea)");
    ASSERT_NE(node, std::string::npos) << area;
    const size_t first = area.find("Thinking About 'chain'", node), second = area.find("Thinking About 'cycle'", node);
    ASSERT_NE(second, std::string::npos) << area;
    EXPECT_LT(first, second) << area;
}

// While another holds the reference topic's lock the pass adds no pointer
// and says so, in the report and in the log.
TEST_F(ThinkPass, WithoutTheReferenceLockNoPointerIsAddedAndThePassSaysSo) {
    CreateReference();
    CTzSDoc holder;
    ASSERT_TRUE(holder.ChangeFileNode("Thk00001.htx", {}));
    ASSERT_TRUE(holder.LockThisFile());
    TzThinker thinker(&app);
    thinker.SetLockRetries(3);
    thinker.ThinkAbout(Phrase("chain"), nullptr);
    holder.UnLockThisFile();
    const std::string line = "OES129 Thk00001.htx stays locked by another user: no pointers were added.";
    EXPECT_NE(thinker.Report().find(line + "\r\n"), std::string::npos) << thinker.Report();
    EXPECT_TRUE(app.Logged(line));
    EXPECT_EQ(base.Topic(kRefFile).find(";;"), std::string::npos);
}

}  // namespace

// ---------------------------------------------------------------- node references

namespace {

// The action records of the relocation list's file, without their time.
std::vector<std::string> PlannedActions(const std::string& file) {
    std::vector<std::string> actions;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t action = line.find("<>MoveNode<>") != std::string::npos         ? line.find("<>MoveNode<>")
                              : line.find("<>CopyPointer<>") != std::string::npos    ? line.find("<>CopyPointer<>")
                              : line.find("<>NormalizeTopic<>") != std::string::npos ? line.find("<>NormalizeTopic<>")
                                                                                     : std::string::npos;
        if (action != std::string::npos) actions.push_back(line.substr(0, 3) + line.substr(action + 2));
    }
    return actions;
}

}  // namespace

// References in the node's own topic (a node that links to itself counts),
// then from other topics.
TEST_F(ThinkPass, NodeReferencesCountOwnTopicAndOtherTopics) {
    TzNodeReferences refs;
    ASSERT_TRUE(refs.Count("Beta.htx", "Self"));
    EXPECT_EQ(refs.Report(),
              "'Self' is referenced by 'Beta.htx    ' 'Self'\r\n"
              "\r\n"
              "There are 1 references to 'Self' from 'Beta.htx'.\r\n"
              "---------------------------------------------------\r\n"
              "\r\n"
              "\r\n"
              "There are 0 references to 'Self' from other Topics.\r\n");
    EXPECT_FALSE(refs.Count("Beta.htx", ""));
    EXPECT_EQ(refs.Report(), "");
}

// The map plans the cluster once: a second OK adds nothing; a start node
// named like the topic's title is walked but gets no "MoveNode".
TEST_F(ThinkPass, NodeReferenceMapPlansItsActionsOnce) {
    const std::string list = base.kb.Kb("AList01.dbf").string();
    TzNodeReferences refs;
    ASSERT_TRUE(refs.Count("Beta.htx", "Cycle A"));
    refs.Map("Beta.htx", "Cycle A");
    const std::string report = refs.Report();
    EXPECT_NE(report.find("\r\n\r\nN004 ==*\r\n\r\nNode 'Cycle A' has a maximum depth/width of 2/1 \r\n"
                          "Node 'Cycle A' has cluster of 2 Nodes\r\n\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("VAS243 MapNodeLinksEx is complete.\r\n"), std::string::npos);
    const std::vector<std::string> once = {"0<>MoveNode<>Cycle A<>Beta.htx<>Target.htx<>",
                                           "0<>MoveNode<>Cycle B<>Beta.htx<>Target.htx<>",
                                           "0<>NormalizeTopic<>Beta.htx<>Beta.htx<>Target.htx<>"};
    EXPECT_EQ(PlannedActions(list), once);
    ASSERT_TRUE(refs.Count("Beta.htx", "Cycle A"));
    refs.Map("Beta.htx", "Cycle A");
    EXPECT_EQ(PlannedActions(list), once);
    // A second dialog on the same file finds them pending too.
    TzNodeReferences second;
    second.Map("Beta.htx", "Cycle B");
    EXPECT_EQ(PlannedActions(list), once);

    TzNodeReferences title;
    title.Map("Alpha.htx", "Alpha");
    EXPECT_NE(title.Report().find("Node 'Alpha' has cluster of 0 Nodes"), std::string::npos) << title.Report();
    const auto all = PlannedActions(list);
    EXPECT_EQ(all.back(), "0<>NormalizeTopic<>Alpha.htx<>Alpha.htx<>Target.htx<>");
    for (const std::string& action : all) EXPECT_EQ(action.find("MoveNode<>Alpha<>"), std::string::npos) << action;
}
