#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "SDocFixture.h"
#include "ScriptedAnswerer.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzSDoc.h"

namespace {

namespace fs = std::filesystem;

const std::string kSep = ";===========================";
const std::string kAlpha = "C:\\KB1\\Garden\\HTX\\Roses\\Alpha.htx";

std::string Crlf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// Two topics that point at each other, with the faults a knowledge base
// collects: a pointer to a missing node, a cycle, a pointer to its own file
// without a node, a pointer into an unreadable topic and a node whose end line
// never comes.
class FindingNodes : public SDocFolder {
protected:
    void SetUp() override {
        SDocFolder::SetUp();
        Write(Kb("Garden/HTX/Roses/Alpha.htx"),
              Crlf({";start(Alpha)", ";title() Alpha", "Alpha first node.", ";end(Alpha)", kSep,
                    ";start(Apple Tree)", "Apple text.", ";end(Apple Tree)", kSep,
                    ";start(To Beta)", ";file() Beta.htx Berry", ";end(To Beta)", kSep,
                    ";start(Loop)", ";file() Beta.htx Back", ";end(Loop)", kSep,
                    ";start(Mirror)", ";file() Alpha.htx Mirror", ";end(Mirror)", kSep,
                    ";start(Dangling)", ";file() Beta.htx Nowhere", ";end(Dangling)", kSep,
                    ";start(Self)", ";file() Alpha.htx", ";end(Self)", kSep,
                    ";start(Broken)", ";file() Gamma.htx Any", ";end(Broken)", kSep,
                    ";start(Web)", ";htm() https://example.org Page", ";end(Web)", kSep,
                    ";start(Remote)", ";file() rso:Far Other.htx Node", ";end(Remote)", kSep,
                    ";start(Unfinished)", "Text without its end."}));
        Write(Kb("Garden/HTX/Roses/Beta.htx"),
              Crlf({";start(Beta)", "Beta first.", ";end(Beta)", kSep, ";start(Berry)", "Berry text.", ";end(Berry)",
                    kSep, ";start(Back)", ";file() Alpha.htx Loop", ";end(Back)", kSep}));
        // A topic the file table knows but that cannot be read.
        fs::create_directories(Kb("Garden/HTX/Roses/Gamma.htx"));
        CTzFLE gamma;
        gamma.m_strName = "Gamma.htx";
        gamma.m_nDID = 1;
        gamma.m_cFlag = '3';
        ASSERT_TRUE(m_app->m_files->AddFile(gamma));
        m_app->m_paths->SetPathTableValid(true);
    }
};

TEST_F(FindingNodes, FollowsPointersAndEndsEveryChain) {
    struct Case {
        std::string asked;
        bool found;
        std::string file;     // where the document ends up
        std::string node;     // the current node's name when found
        std::string message;  // the DIX170 line, empty when none is logged
    };
    const std::vector<Case> cases = {
        {"apple tree", true, "Alpha.htx", "apple tree", ""},
        {"", true, "Alpha.htx", "Alpha", ""},
        {"TO BETA", true, "Beta.htx", "Berry", ""},
        {"Missing", false, "Alpha.htx", "", ""},
        {"Dangling", false, "Beta.htx", "", ""},
        {"Unfinished", false, "Alpha.htx", "", ""},
        {"Web", false, "Alpha.htx", "", ""},
        {"Loop", false, "Alpha.htx", "", "DIX170 Knowledge Pointer loop at 'Loop' in 'Alpha.htx'."},
        {"Mirror", false, "Alpha.htx", "", "DIX170 Knowledge Pointer loop at 'Mirror' in 'Alpha.htx'."},
        {"Self", false, "Alpha.htx", "", "DIX170 Knowledge Pointer 'Self' Invalid in 'Alpha.htx'."},
        {"Remote", false, "Alpha.htx", "", "DIX170 'Far' not found in System Name Table."},
        // The unreadable topic leaves the document empty, as a failed open does.
        {"Broken", false, "", "", "DIX170 Knowledge Node 'Broken' not found in ''."},
    };
    TzScriptedAnswerer boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        CTzSDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(kAlpha));
        m_app->ClearLines();
        const TzLinePos found = doc.FindNode(&c.asked);
        EXPECT_EQ(found != 0, c.found);
        EXPECT_EQ(doc.GetFileName(), c.file);
        if (c.found) {
            EXPECT_EQ(found, doc.GetCurrentNode()->GetLinePos(TzNodeLine::Start));
            EXPECT_EQ(doc.GetCurrentNode()->GetNodeName(), c.node);
            EXPECT_TRUE(m_app->Logged("DIP170 Node : '" + c.node + "' Found."));
        }
        if (c.message.empty()) {
            EXPECT_FALSE(m_app->LoggedPrefix("DIX170"));
        } else {
            EXPECT_TRUE(m_app->Logged(c.message));
        }
    }
    EXPECT_TRUE(m_app->Logged("DIX115 File read failed for Gamma.htx."));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"DIX170 'Far' not found in System Name Table."});
}

TEST_F(FindingNodes, LocatingAndPointerStatementsDoNotFollowPointers) {
    CTzSDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(kAlpha));
    EXPECT_NE(doc.LocateNode("to beta"), 0);
    EXPECT_EQ(doc.GetFileName(), "Alpha.htx");
    EXPECT_EQ(doc.GetSearchName(), "to beta");
    const TzLinePos pointer = doc.FindPointer("To Beta", true);
    ASSERT_NE(pointer, 0);
    EXPECT_EQ(doc.Lines().At(pointer), ";file() Beta.htx Berry");
    EXPECT_EQ(doc.FindPointer("Apple Tree", true), 0);
    EXPECT_TRUE(m_app->Logged("DIX124 Knowledge Pointer 'Apple Tree' not found in 'Alpha.htx'."));
    EXPECT_EQ(doc.LocateNode("Unfinished"), 0);
    EXPECT_EQ(doc.LocateNode("Missing"), 0);

    // A pointer found again by its kind is not searched again; another file
    // gives no node.
    int result = 0;
    EXPECT_EQ(doc.FindRNode("Beta.htx", "Berry", 0x40, result), nullptr);
    EXPECT_EQ(result, 0);
    CTzNode* node = doc.FindRNode("alpha.htx", "To Beta", 0x40, result);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(doc.GetFileName(), "Beta.htx");
    EXPECT_EQ(node->GetNodeName(), "Berry");
    EXPECT_EQ(result, 0x40);
}

TEST_F(FindingNodes, ChangingFilesIsRefusedWhileTheFileIsLocked) {
    CTzSDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(kAlpha));
    ASSERT_NE(doc.LocateNode("Apple Tree"), 0);
    ASSERT_TRUE(doc.LockThisFile());
    EXPECT_FALSE(doc.ChangeFile("Beta.htx", "Berry"));
    EXPECT_EQ(doc.GetMessages(), "DIX123 File Locked");
    EXPECT_TRUE(m_app->Logged("DIW123 ChangeFile failed for Locked " + kAlpha + "."));
    const std::string toBeta = "To Beta";
    EXPECT_EQ(doc.FindNode(&toBeta), 0);
    EXPECT_TRUE(m_app->Logged("DIX170 Knowledge Node 'To Beta' not found in 'Alpha.htx'."));
    EXPECT_EQ(doc.GetFileName(), "Alpha.htx");
    EXPECT_TRUE(doc.ChangeFile("ALPHA.htx", ""));  // the file already held
    ASSERT_TRUE(doc.UnLockThisFile());

    EXPECT_FALSE(doc.ChangeFile("", "Berry"));
    EXPECT_EQ(doc.GetMessages(), "DIX123 No File Name");
    for (const char* first : {"*", "@", "&"}) {
        ASSERT_TRUE(doc.ChangeFileNode("Beta.htx", first)) << first;
        EXPECT_EQ(doc.GetCurrentNode()->GetNodeName(), "Beta");
    }
    EXPECT_FALSE(doc.ChangeFileNode("Missing.htx", "Beta"));
    EXPECT_EQ(doc.GetMessages(), "DIX123 File read failed for Missing.htx.");
}

TEST_F(FindingNodes, NodeTextIsHandedOutUpTo60000Characters) {
    // Start line, one text line and end line, each with CR LF.
    auto topic = [](size_t total) {
        return Crlf({";start(Roses)", ";end(Roses)", ";start(Big)", std::string(total - 13 - 11 - 2, 'x'), ";end(Big)"});
    };
    TzScriptedAnswerer boxes;
    for (size_t total : {size_t(60000), size_t(60001)}) {
        SCOPED_TRACE(total);
        Write(RosesFile(), topic(total));
        CTzSDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(kRoses));
        ASSERT_NE(doc.LocateNode("Big"), 0);
        std::string text;
        EXPECT_FALSE(doc.GetNodeText("big", text));
        const bool whole = doc.GetNodeText("Big", text);
        EXPECT_EQ(whole, total == 60000);
        EXPECT_EQ(text.size(), whole ? total : 0u);
        EXPECT_EQ(doc.GetMessages(), whole ? "" : "DIS189 Node length exceeds maximum supported.");
    }
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"DIS189 Node length exceeds maximum supported."});
}

TEST_F(FindingNodes, ListsAndCountsKeepTheCurrentNode) {
    Write(RosesFile(), Crlf({";start(TOC)", "Contents.", ";end(TOC)", ";start(Ordinary)", "Words.", ";end(Ordinary)",
                             ";start(Bad Nodes)", "Bad.", ";end(Bad Nodes)", ";start(Far)", ";file() Alpha.htx",
                             ";end(Far)"}));
    CTzSDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(kRoses));
    ASSERT_NE(doc.LocateNode("Ordinary"), 0);
    EXPECT_EQ(doc.CountNodes(), 3);
    EXPECT_EQ(doc.CountPointers(), 1);
    EXPECT_EQ(doc.GetCurrentNode()->GetNodeName(), "Ordinary");
    EXPECT_TRUE(doc.TestMode(SDOC_MODE_LOGGING));

    CTzEList names;
    names.AddKeyValue("stale", 9);
    ASSERT_TRUE(doc.GetNodeNames(names));
    ASSERT_EQ(names.GetCount(), 1u);
    ASSERT_NE(names.Lookup("Ordinary"), nullptr);
    EXPECT_EQ(names.Lookup("Ordinary")->m_nValue, 1u);

    TzLinePos position = 0;
    std::vector<std::string> walked;
    while (const std::string* name = doc.GetNextNodeName(position)) walked.push_back(*name);
    EXPECT_EQ(walked, (std::vector<std::string>{"TOC", "Ordinary", "Bad Nodes"}));

    ASSERT_NE(doc.LocateNode("Ordinary"), 0);
    std::vector<std::string> lines;
    std::string line;
    position = 0;
    do {
        ASSERT_TRUE(doc.GetNextNodeLine(line, position));
        lines.push_back(line);
    } while (position != 0);
    EXPECT_EQ(lines, (std::vector<std::string>{";start(Ordinary)", "Words.", ";end(Ordinary)"}));
}

// The sample knowledge base, copied to the temporary drive.
class SampleBase : public SDocFolder {
protected:
    void SetUp() override {
        SDocFolder::SetUp();
        m_app.reset();
        const fs::path sample = fs::path(TZ_SOURCE_DIR) / "samples" / "KB1";
        fs::copy(sample, Kb(""), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        m_app = std::make_unique<SDocTestApp>();
        m_app->LoadTables();
    }
};

TEST_F(SampleBase, FollowsAPointerIntoAnotherTopicAndBack) {
    CTzSDoc doc;
    ASSERT_TRUE(doc.OpenTopic("Tomatoes.htx"));
    const std::string there = "Compost for the Patch";
    ASSERT_NE(doc.FindNode(&there), 0);
    EXPECT_EQ(doc.GetPathName(), "C:\\KB1\\Compost\\HTX\\Heaps\\Heaps.htx");
    EXPECT_EQ(doc.GetCurrentNode()->GetNodeName(), "Turning");
    EXPECT_EQ(doc.GetSearchName(), "Turning");
    const std::string back = "Tomatoes Want It";
    ASSERT_NE(doc.FindNode(&back), 0);
    EXPECT_EQ(doc.GetFileName(), "Tomatoes.htx");
    EXPECT_EQ(doc.GetCurrentNode()->GetNodeName(), "Tomatoes");
    EXPECT_EQ(doc.GetCurrentNode()->GetTitle(), "Tomatoes");
    EXPECT_TRUE(m_app->Logged("DIS170 E FindNode Heaps.htx 'Turning' Cnt:0"));
}

TEST_F(SampleBase, FindsEveryNodeByNameWithoutRegardToCase) {
    const std::regex start(R"(^;start\((.*)\)\r?$)", std::regex::icase);
    int checked = 0;
    for (const auto& item : fs::recursive_directory_iterator(Kb(""))) {
        const std::string ext = item.path().extension().string();
        if (ext != ".htx" && ext != ".top") continue;
        const std::string topic = item.path().filename().string();
        // The node names as written, and whether a node only points at a
        // table, a web page or a program, which are not followed.
        std::vector<std::pair<std::string, bool>> nodes;
        std::istringstream lines(Read(item.path()));
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (std::regex_match(line, match, start)) nodes.emplace_back(match[1], false);
            else if (!nodes.empty() && (line.rfind(";dbf()", 0) == 0 || line.rfind(";htm()", 0) == 0 ||
                                        line.rfind(";run()", 0) == 0))
                nodes.back().second = true;
        }
        for (const auto& [name, outward] : nodes) {
            SCOPED_TRACE(topic + ": " + name);
            std::string other = name;
            for (char& c : other) c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
            CTzSDoc doc;
            ASSERT_TRUE(doc.OpenTopic(topic));
            EXPECT_NE(doc.LocateNode(other), 0);
            EXPECT_EQ(doc.GetCurrentNode()->GetNodeName(), other);
            EXPECT_EQ(doc.FindNode(&other) != 0, !outward);
            ++checked;
        }
    }
    EXPECT_GE(checked, 30);
}

}  // namespace
