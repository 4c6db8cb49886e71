#include "tz/kb/TzNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "TzTestApp.h"
#include "TzTestFiles.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzEList.h"
#include "tz/core/TzUser.h"
#include "tz/platform/Clock.h"
#include "tz/platform/Text.h"

namespace {

using Lines = std::vector<std::string>;
using L = TzNodeLine;

// 2024-03-15 12:00 UTC: "%x" gives "03/15/24".
constexpr std::time_t kToday = 1710504000;

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        tz::SetClock([] { return kToday; });
        m_user.SetName("alice");
        m_user.SetNDocOptWord(0);  // no node-document options; tests turn on what they need
        m_app.m_user = &m_user;
    }
    void TearDown() override { tz::SetClock({}); }

    static Lines Fixture() {
        return tz::ReadTopicLines(TzReadFile(std::string(TZ_SOURCE_DIR) + "/library/tests/data/topic/Sample.htx"));
    }

    // Drives the node's parser over the lines as the topic document's scanner
    // does: line handles are the 1-based line numbers; start and end lines go
    // to their handlers, inner start lines are passed over, other lines are
    // parsed while the node is open. True when a node started.
    static bool ParseNode(CTzNode& node, const Lines& lines, std::string wanted, unsigned mask = tz::TZPTR_ALL_MASK) {
        node.Reset();
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            const TzLinePos pos = static_cast<TzLinePos>(i + 1);
            node.SetLineNumber(static_cast<int>(i));
            if (tz::IsStartLine(line)) {
                if (!node.IsStarted()) node.ParseStart(line, pos, wanted);
            } else if (tz::IsEndLine(line)) {
                if (node.IsStarted() && node.ParseEnd(line, pos)) break;
            } else if (node.IsStarted()) {
                node.ParseLine(line, pos, mask);
            }
        }
        return node.IsStarted();
    }

    // A node read from a file (start and end recorded), locked.
    static void ReadLocked(CTzNode& node, const std::string& extra = {}) {
        Lines lines = {";start(Node)", ";cursor(5)", ";file() Other.htx Target", "text one", "text two", ";end(Node)"};
        if (!extra.empty()) lines.insert(lines.begin() + 1, extra);
        ParseNode(node, lines, "Node");
        node.SetFileName("Own.htx");
        node.SetLocked(true);
    }

    CTzTestApp m_app;
    CTzUser m_user;
};

TEST_F(NodeTest, FixtureOuterNodeValueByValue) {
    CTzNode node;
    node.SetFileName("Sample.htx");
    ASSERT_TRUE(ParseNode(node, Fixture(), "Sample"));

    EXPECT_EQ(node.GetNodeName(), "Sample");
    EXPECT_EQ(node.GetTitle(), "Sample Topic");
    EXPECT_EQ(node.GetCDate(), "01/02/24");
    EXPECT_EQ(node.GetBDate(), "01/03/24");
    EXPECT_EQ(node.GetAuthorText(), "alice");
    EXPECT_EQ(node.GetUpdateRule(), "update=group");
    EXPECT_EQ(node.GetCopyright(), "(c)Copyright 2024 Alice");
    EXPECT_TRUE(m_app.Logged("DAX215 Multiple Copyright stmts found for 'Sample.htx'."));
    EXPECT_EQ(node.GetEditor(), "alice");
    EXPECT_EQ(node.GetEditorSince(), "01/02/24 10:00");
    EXPECT_EQ(node.GetEditorLast(), "01/05/24 11:30");
    EXPECT_EQ(node.GetEditorHistory(), (Lines{"[01/02/24 10:00 - 01/05/24 11:30] alice",
                                              "[01/04/24 09:00 - 01/04/24 09:15] bob"}));
    EXPECT_EQ(node.GetSecLevel(), 44);  // 300, low 8 bits
    std::string status;
    EXPECT_TRUE(node.GetStatus(status));
    EXPECT_EQ(status, "open");
    char wrap = 0;
    EXPECT_TRUE(node.GetAutoWrap(wrap));
    EXPECT_EQ(wrap, 'Y');
    // The inner node's statements count for the outer node: "last" ones
    // overwrite, "first" ones fill what is still missing.
    int cursor = 0;
    EXPECT_TRUE(node.GetCursor("any", cursor));
    EXPECT_EQ(cursor, 7);
    EXPECT_EQ(node.GetIndxf(), "Other.KI1 Inner");
    EXPECT_EQ(node.GetIndexKey(), "Other.KI1");
    EXPECT_EQ(node.GetIndexValue(), "Inner");
    EXPECT_EQ(node.GetPointerType(), tz::TZPTR_FILE);
    EXPECT_EQ(node.GetRemoteSystem(), "rso:HOST");
    EXPECT_EQ(node.GetPointerFile(), "Remote.htx");
    EXPECT_EQ(node.GetPointerNode(), "Far Node");
    std::string first, second;
    uint8_t kind = 0;
    EXPECT_TRUE(node.GetPointer(first, second, kind));
    EXPECT_EQ(kind, tz::TZPTR_REMOTE);
    EXPECT_EQ(node.GetText(), "First text line with ^Inner Node^ link and ~marked~ word.\r\n\r\nInner text.\r\n");
    EXPECT_TRUE(node.HasStatementAfterText());
    EXPECT_TRUE(node.IsEnded());
    EXPECT_FALSE(node.IsComplete());  // it carries a pointer

    const std::pair<L, TzLinePos> positions[] = {
        {L::Start, 2},  {L::Title, 3},     {L::CDate, 4},  {L::BDate, 5},   {L::Author, 6},   {L::Access, 7},
        {L::Copyright, 8}, {L::Editor, 10}, {L::SecLvl, 12}, {L::Status, 13}, {L::Win, 14},     {L::Cursor, 21},
        {L::Indxf, 22}, {L::Pointer, 23},  {L::LastText, 24}, {L::End, 26},
    };
    for (auto [which, pos] : positions) EXPECT_EQ(node.GetLinePos(which), pos) << static_cast<int>(which);
}

TEST_F(NodeTest, FixtureInnerAndPointerNodes) {
    const Lines lines = Fixture();
    CTzNode node;

    ASSERT_TRUE(ParseNode(node, lines, "inner node"));
    EXPECT_EQ(node.GetNodeName(), "inner node");  // the wanted name's spelling
    EXPECT_EQ(node.GetLinePos(L::Start), 20);
    EXPECT_EQ(node.GetLinePos(L::End), 25);
    EXPECT_EQ(node.GetText(), "Inner text.\r\n");
    EXPECT_EQ(node.GetTitle(), "");

    struct Case {
        const char* wanted;
        const char* name;
        uint8_t kind;
        const char* first;
        const char* second;
        TzLinePos pointerLine;
        TzLinePos endLine;
    };
    const Case cases[] = {
        {"*", "Sample", tz::TZPTR_FILE, "Remote.htx", "Far Node", 23, 26},
        {"web", "web", tz::TZPTR_HTM, "http://example.org/a", "b", 29, 30},
        {"Prog", "Prog", tz::TZPTR_RUN, "\"C:\\Program Files\\Ed.exe\"", "notes.txt", 32, 34},
        {"table", "table", tz::TZPTR_DBF, "Store.dbf", "12", 36, 37},
        {"Show (it)", "Show (it)", tz::TZPTR_SHOW, "Other.htx", "Node A", 39, 40},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ParseNode(node, lines, c.wanted)) << c.wanted;
        EXPECT_EQ(node.GetNodeName(), c.name);
        EXPECT_EQ(node.GetPointerType(), c.kind) << c.wanted;
        EXPECT_EQ(node.GetPointerFile(), c.first) << c.wanted;
        EXPECT_EQ(node.GetPointerNode(), c.second) << c.wanted;
        EXPECT_EQ(node.GetLinePos(L::Pointer), c.pointerLine) << c.wanted;
        EXPECT_EQ(node.GetLinePos(L::End), c.endLine) << c.wanted;
        EXPECT_TRUE(node.IsEnded()) << c.wanted;
    }
    ASSERT_TRUE(ParseNode(node, lines, "web"));
    EXPECT_TRUE(node.IsWebPointer());
    ASSERT_TRUE(ParseNode(node, lines, "Prog"));
    EXPECT_TRUE(node.IsProgramPointer());
    ASSERT_TRUE(ParseNode(node, lines, "Table"));
    EXPECT_TRUE(node.IsTablePointer());

    // An empty wanted name takes the first node and returns its name; the
    // start in capitals keeps the spelling read.
    std::string wanted;
    CTzNode first;
    ASSERT_TRUE(first.ParseStart(";START(Web)", 28, wanted));
    EXPECT_EQ(wanted, "Web");
    EXPECT_EQ(first.GetNodeName(), "Web");

    // Pointer kinds whose mask bit is off are not parsed; the next one is.
    ASSERT_TRUE(ParseNode(node, lines, "Prog", tz::TZPTR_FILE));
    EXPECT_EQ(node.GetPointerType(), tz::TZPTR_FILE);
    EXPECT_EQ(node.GetPointerFile(), "ignored.htx");
    EXPECT_EQ(node.GetLinePos(L::Pointer), 33);
    EXPECT_FALSE(node.IsComplete());
}

TEST_F(NodeTest, DatedNotesPointerIsTodaysNotesTopic) {
    CTzNode node;
    ASSERT_TRUE(ParseNode(node, Fixture(), "CURRENT"));
    EXPECT_EQ(node.GetPointerFile(), "Notes24C.htx");
    EXPECT_EQ(node.GetPointerNode(), "03/15/24");
    EXPECT_EQ(node.GetStatusText(), "special");
}

TEST_F(NodeTest, MalformedStatementsAreLoggedAndSkipped) {
    CTzNode node;
    node.SetFileName("Sample.htx");
    ASSERT_TRUE(ParseNode(node, Fixture(), "Broken"));
    for (const char* text : {"DAE190 Access ctrl Invalid on line:44.", ";access(update=any",
                             "DAE201 SecLvl Invalid on line:46.", ";seclvl(", "DAX116 End Stmt Invalid for Sample.htx.",
                             "DAX116 Stmt = ;end(Broken."}) {
        EXPECT_TRUE(m_app.Logged(text)) << text;
    }
    EXPECT_EQ(node.GetUpdateRule(), "");
    EXPECT_EQ(node.GetLinePos(L::Access), 0);
    int cursor = -1;
    EXPECT_TRUE(node.GetCursor("Broken", cursor));
    EXPECT_EQ(cursor, 0);  // not a number
    EXPECT_EQ(node.GetText(), "Broken text\r\n");
    EXPECT_EQ(node.GetLinePos(L::End), 50);
    EXPECT_TRUE(node.IsComplete());

    // A start line without ")" starts nothing and logs the line after DIE111.
    CTzNode bad;
    bad.SetFileName("Bad.htx");
    bad.SetLineNumber(3);
    std::string wanted = "*";
    EXPECT_FALSE(bad.ParseStart(";start(Bad", 4, wanted));
    EXPECT_FALSE(bad.IsStarted());
    auto lines = m_app.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].text, "DIE111 Start Name Invalid on line:3 in 'Bad.htx'.");
    EXPECT_EQ(lines.back().text, ";start(Bad");
    EXPECT_EQ(lines.back().level, 10);
    // Nothing between the parentheses is an empty name, and a node.
    EXPECT_TRUE(bad.ParseStart(";start()", 5, wanted));
    EXPECT_TRUE(bad.IsStarted());
    EXPECT_EQ(bad.GetNodeName(), "");
}

// A start line is taken for the wanted name exactly when the two names are
// equal as tz::EqualNoCaseToNul compares them: case aside, up to a NUL, and
// wherever in a long name they part.
TEST_F(NodeTest, AStartLineIsTakenWhenItsNameEqualsTheWantedOne) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"Node4999", "Node4999"},
        {"Node4999", "node4999"},
        {"Node4999", "Node1234"},
        {"Node4999", "Node499"},
        {"Node499", "Node4999"},
        {"AVeryLongNodeNameIndeed", "averylongnodenameindeed"},
        {"AVeryLongNodeNameIndeed", "AVeryLongNodeNameIndeeD"},
        {"AVeryLongNodeNameIndeed", "AVeryLongNodeNameIndee"},
        {"AVeryLongNodeNameIndeed", "AVeryLongNodeNameIndeed2"},
        {"AVeryLongNode-Name", "AVeryLongNode_Name"},
        {"Name\0Before"s, "Name\0After"s},
        {"SixteenBytesLong\0x"s, "sixteenbyteslong\0y"s},
        {"Eight\0\0\0Then"s, "Eight\0\0\0Else"s},
        {"Twelve bytes", "Twelve bytes\0and more"s},
        {"Twelve bytes\0and more"s, "Twelve bytes"},
        {"Twelve bytes", "Twelve bytez\0"s},
        {"\xC9t\xE9 de l'ann\xE9" "e", "\xC9t\xE9 de l'ann\xE9" "e"},
        {"\xC9t\xE9 de l'ann\xE9" "e", "\xC9t\xE9 de l'ann\xC9" "e"},
        {"", "Node"},
    };
    for (const auto& [wantedName, name] : cases) {
        CTzNode node;
        std::string wanted = wantedName;
        const bool taken = node.ParseStart(";start(" + name + ")", 1, wanted);
        EXPECT_EQ(taken, wantedName.empty() || tz::EqualNoCaseToNul(wantedName, name))
            << testing::PrintToString(wantedName) << " " << testing::PrintToString(name);
    }
}

// The quick look a find takes at each start line never turns away a line
// that the full parse takes, and turns away the usual lines of other names.
TEST_F(NodeTest, TheQuickLookAtAStartLineKeepsEveryLineTheParseTakes) {
    using namespace std::string_literals;
    const std::string wantedNames[] = {"Node4999", "n", "Sign-Name", "\xC9t\xE9", "A)B"};
    const std::string lines[] = {
        ";start(Node4999)", ";START(node4999)", ";start(Node4998)", ";start(Node499)", ";start(Node49999)",
        ";start(Node4999\0tail)"s, ";start(Node499\0)"s, ";start(Node4999) and more", ";start(Node4999",
        ";start(N)", ";start(n)", ";start()", ";start(", ";start)", ";start(Sign-Name)", ";start(Sign_Name)",
        ";start(\xC9t\xE9)", ";start(\xE9t\xC9)", ";start(A)B)", ";start(a)b)", ";start(A)C)"};
    for (const std::string& wantedName : wantedNames) {
        for (const std::string& line : lines) {
            CTzNode node;
            std::string wanted = wantedName;
            const bool taken = node.ParseStart(line, 1, wanted);
            if (taken) {
                EXPECT_TRUE(CTzNode::StartLineMayName(line, wantedName))
                    << testing::PrintToString(wantedName) << " " << testing::PrintToString(line);
            }
        }
    }
    EXPECT_FALSE(CTzNode::StartLineMayName(";start(Node4998)", "Node4999"));
    EXPECT_FALSE(CTzNode::StartLineMayName(";start(Node49999)", "Node4999"));
    EXPECT_FALSE(CTzNode::StartLineMayName(";start(Node499)", "Node4999"));
}

TEST_F(NodeTest, TitleIsFirstAndOnlyBeforeText) {
    CTzNode node;
    ASSERT_TRUE(node.LoadNode(";start(N)\r\n;title() One\r\n;title() Two\r\n;end(N)\r\n"));
    EXPECT_EQ(node.GetTitle(), "One");
    ASSERT_TRUE(node.LoadNode(";start(N)\r\ntext\r\n;title() Late\r\n;end(N)\r\n"));
    EXPECT_EQ(node.GetTitle(), "");
    EXPECT_TRUE(node.HasStatementAfterText());
}

TEST_F(NodeTest, LoadNodeKeepsTheLastLine) {
    CTzNode node;
    EXPECT_FALSE(node.LoadNode(""));

    // A last line without a line end is parsed, not dropped.
    ASSERT_TRUE(node.LoadNode(";start(N)\r\nfirst\r\nlast"));
    EXPECT_EQ(node.GetNodeName(), "N");
    EXPECT_EQ(node.GetText(), "first\r\nlast\r\n");
    EXPECT_TRUE(node.IsUsable());
    EXPECT_EQ(node.GetLinePos(L::Start), 0);  // a node from a text has no line handles

    // Lines are split as a topic file's are: a lone LF ends a line as CR LF
    // does, so statements after it are statements, not text.
    ASSERT_TRUE(node.LoadNode(";start(N)\r\na\nb\r\n"));
    EXPECT_EQ(node.GetText(), "a\r\nb\r\n");
    ASSERT_TRUE(node.LoadNode(";start(L)\n;title() Feed\nbody\n;end(L)\n"));
    EXPECT_EQ(node.GetNodeName(), "L");
    EXPECT_EQ(node.GetTitle(), "Feed");
    EXPECT_EQ(node.GetText(), "body\r\n");
    EXPECT_TRUE(node.IsEnded());

    // An inner start with another name does not restart the node.
    ASSERT_TRUE(node.LoadNode(";start(Out)\r\n;title() T\r\n;start(In)\r\nin text\r\n;end(In)\r\n;end(Out)\r\n"));
    EXPECT_EQ(node.GetNodeName(), "Out");
    EXPECT_EQ(node.GetTitle(), "T");
    EXPECT_EQ(node.GetText(), "in text\r\n");
    EXPECT_TRUE(node.IsEnded());
}

TEST_F(NodeTest, TextGetters) {
    CTzNode node;
    ReadLocked(node);
    std::string out;
    EXPECT_TRUE(node.GetNodeText("Node", out));
    EXPECT_EQ(out, "text one\r\ntext two\r\n");
    EXPECT_FALSE(node.GetNodeText("node", out));  // case counts here

    int pos = 0;
    EXPECT_TRUE(node.GetNextTextLine(pos, out));
    EXPECT_EQ(out, "text one");
    EXPECT_TRUE(node.GetNextTextLine(pos, out));
    EXPECT_EQ(out, "text two");
    EXPECT_FALSE(node.GetNextTextLine(pos, out));
    pos = -1;
    EXPECT_FALSE(node.GetNextTextLine(pos, out));

    const std::string* line = node.GetNthTextLine("NODE", 1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(*line, "text two");
    EXPECT_EQ(node.GetNthTextLine("Node", 2), nullptr);
    EXPECT_EQ(node.GetNthTextLine("Other", 0), nullptr);

    node.GetStatistics(out);
    EXPECT_EQ(out, "MGS122 For Node 'Node' Line count = 2 Byte count = 20");

    struct Case {
        const char* text;
        const char* caption;
    };
    const Case captions[] = {
        {";start(N)\r\n;title() T\r\n;cdate:C\r\n;bdate:B\r\n", "T C"},
        {";start(N)\r\n;bdate:B\r\n", "N B"},
        {";start(N)\r\n", "N "},
    };
    for (const auto& c : captions) {
        CTzNode n;
        n.LoadNode(c.text);
        n.GetCaption(out);
        EXPECT_EQ(out, c.caption);
    }
}

TEST_F(NodeTest, TextLinksCollectClosedMarksUpTo254Characters) {
    const std::string w254(254, 'w');
    const std::string w255(255, 'v');
    EXPECT_EQ(CTzNode::CollectMarkedWords("see ^Alpha^ and ~beta~ and ^Open\r\n^Gamma^"),
              (Lines{"Alpha", "beta", "Gamma"}));
    EXPECT_EQ(CTzNode::CollectMarkedWords("^" + w254 + "^"), Lines{w254});
    EXPECT_EQ(CTzNode::CollectMarkedWords("^" + w255 + "^"), Lines{});
    EXPECT_EQ(CTzNode::CollectMarkedWords("unclosed ^link"), Lines{});

    CTzNode node;
    ParseNode(node, {";start(N)", "go ^Next Node^ or ~word~", "^dangling", ";end(N)"}, "N");
    CTzEList list;
    std::string out;
    node.GetTextLinks(out, list);
    EXPECT_EQ(out, "go ^Next Node^ or ~word~\r\n^dangling\r\n");
    EXPECT_EQ(list.GetCount(), 2);

    // A node from a text (no start and end line) gives nothing.
    CTzNode loaded;
    loaded.LoadNode(";start(N)\r\n^x^\r\n;end(N)\r\n");
    CTzEList none;
    loaded.GetTextLinks(out, none);
    EXPECT_EQ(out, "");
    EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(NodeTest, EditorHistoryReplacesTheUsersEntry) {
    CTzNode node;
    ParseNode(node,
              {";start(N)", ";editor:bob [01/01/24 10:00 - 01/02/24 10:00]",
               ";editor:alice [01/01/24 09:00 - 01/03/24 09:00]", ";editor:BOB [01/05/24 08:00 - 01/06/24 08:00]",
               ";end(N)"},
              "N");
    EXPECT_EQ(node.GetEditorHistory(), (Lines{"[01/01/24 09:00 - 01/03/24 09:00] alice",
                                              "[01/05/24 08:00 - 01/06/24 08:00] BOB"}));
    EXPECT_EQ(node.GetEditor(), "alice");
    EXPECT_EQ(node.GetLinePos(L::Editor), 3);

    // Entries not in the program's form are not matched, and an empty name
    // adds nothing.
    node.AddEditorEntry("carol", "x", "y");
    node.AddEditorEntry("carol", "01/07/24 08:00", "01/08/24 08:00");
    node.AddEditorEntry("", "a", "b");
    EXPECT_EQ(node.GetEditorHistory().size(), 4u);
    EXPECT_EQ(node.GetEditorHistory().back(), "[01/07/24 08:00 - 01/08/24 08:00] carol");

    // Without " - " the bracket text is the last date-time.
    ParseNode(node, {";start(N)", ";editor:alice [01/09/24 08:00]", ";end(N)"}, "N");
    EXPECT_EQ(node.GetEditorSince(), "");
    EXPECT_EQ(node.GetEditorLast(), "01/09/24 08:00");
}

TEST_F(NodeTest, StatementVariants) {
    CTzNode node;
    ParseNode(node,
              {";start(N)", ";indxf() OnlyFile", ";indxf() F.KI1 Two Words", ";win() autowrap=", ";seclvl(-3)",
               ";file() rso:SYS", ";end(N)"},
              "N");
    EXPECT_EQ(node.GetIndexKey(), "F.KI1");
    EXPECT_EQ(node.GetIndexValue(), "Two Words");
    char wrap = 0;
    EXPECT_TRUE(node.GetAutoWrap(wrap));  // the line is there, without a letter
    EXPECT_EQ(wrap, ' ');
    EXPECT_EQ(node.GetSecLevel(), -3);
    // The remote marker without a blank after it is no remote system.
    EXPECT_EQ(node.GetRemoteSystem(), "");
    EXPECT_EQ(node.GetPointerFile(), "rso:SYS");
    EXPECT_EQ(node.GetPointerNode(), "");

    ParseNode(node, {";start(N)", ";indxf() OnlyFile", ";end(N)"}, "N");
    EXPECT_EQ(node.GetIndexKey(), "OnlyFile");
    EXPECT_EQ(node.GetIndexValue(), "");

    // Statements that need a started node are ignored before the start.
    CTzNode loose;
    loose.ParseLine(";file() A.htx", 1, tz::TZPTR_ALL_MASK);
    loose.ParseLine(";indxf() A B", 2, tz::TZPTR_ALL_MASK);
    loose.ParseLine(";title() Loose", 3, tz::TZPTR_ALL_MASK);
    EXPECT_FALSE(loose.HasPointer());
    EXPECT_EQ(loose.GetIndxf(), "");
    EXPECT_EQ(loose.GetTitle(), "Loose");

    std::string name;
    EXPECT_TRUE(CTzNode::GetStartEndName(";End(A (1))", name));
    EXPECT_EQ(name, "A (1)");
    EXPECT_FALSE(CTzNode::GetStartEndName(";start(A", name));
    EXPECT_FALSE(CTzNode::GetStartEndName(";title() x)", name));
}

// Every setter's preconditions, one row per refusal or success.
TEST_F(NodeTest, SetterPreconditions) {
    struct Case {
        const char* label;
        std::function<void(CTzNode&)> prepare;
        std::function<bool(CTzNode&)> call;
        bool ok;
        uint32_t changeBits;
        const char* message;
    };
    auto unlocked = [](CTzNode& n) { n.SetLocked(false); };
    auto fromText = [](CTzNode& n) {
        n.SetLocked(false);
        n.LoadNode(";start(Node)\r\ntext\r\n;end(Node)\r\n");
        n.SetLocked(true);
    };
    auto none = [](CTzNode&) {};
    const Case cases[] = {
        {"SetBDate wrong name", none, [](CTzNode& n) { return n.SetBDate("Other", "x"); }, false, 0, ""},
        {"SetBDate", none, [](CTzNode& n) { return n.SetBDate("NODE", ""); }, true, TZNODE_CHG_BDATE, ""},
        {"SetCDate", none, [](CTzNode& n) { return n.SetCDate("node", "d"); }, true, TZNODE_CHG_CDATE, ""},
        {"SetCDateNow from text", fromText, [](CTzNode& n) { return n.SetCDateNow("Node"); }, false, 0, ""},
        {"SetCDateNow", none, [](CTzNode& n) { return n.SetCDateNow("Node"); }, true, TZNODE_CHG_CDATE, ""},
        {"SetTitle unlocked", unlocked, [](CTzNode& n) { return n.SetTitle("Node", "t"); }, false, 0,
         "DAX132 File NOT Locked"},
        {"SetTitle other case", none, [](CTzNode& n) { return n.SetTitle("nOdE", " t "); }, true, TZNODE_CHG_TITLE, ""},
        {"SetAuthor from text", fromText, [](CTzNode& n) { return n.SetAuthor("Node"); }, false, 0, ""},
        {"SetAuthor has author", [](CTzNode& n) { ReadLocked(n, ";author:bob"); },
         [](CTzNode& n) { return n.SetAuthor("Node"); }, false, 0, ""},
        {"SetAuthor", none, [](CTzNode& n) { return n.SetAuthor("Node"); }, true, TZNODE_CHG_AUTHOR, ""},
        {"SetEditor without option", none, [](CTzNode& n) { return n.SetEditor("Node"); }, false, 0, ""},
        {"SetCopyright unlocked", unlocked, [](CTzNode& n) { return n.SetCopyright(); }, false, 0, ""},
        {"SetCopyright has one", [](CTzNode& n) { ReadLocked(n, ";copyright: mine"); },
         [](CTzNode& n) { return n.SetCopyright(); }, false, 0, ""},
        {"SetCopyright", none, [](CTzNode& n) { return n.SetCopyright(); }, true, TZNODE_CHG_COPYRIGHT, ""},
        {"SetUpdateRule no author", none, [](CTzNode& n) { return n.SetUpdateRule(2); }, false, 0, ""},
        {"SetUpdateRule bad rule", [](CTzNode& n) { ReadLocked(n, ";author:bob"); },
         [](CTzNode& n) { return n.SetUpdateRule(4); }, false, 0, ""},
        {"SetUpdateRule", [](CTzNode& n) { ReadLocked(n, ";author:bob"); },
         [](CTzNode& n) { return n.SetUpdateRule(3); }, true, TZNODE_CHG_ACCESS, ""},
        {"SetCursor same value", none, [](CTzNode& n) { return n.SetCursor("Node", 5, false); }, true, 0, ""},
        {"SetCursor unlocked", unlocked, [](CTzNode& n) { return n.SetCursor("Node", 9, false); }, false, 0, ""},
        {"SetCursor no line", fromText, [](CTzNode& n) { return n.SetCursor("Node", 9, false); }, false, 0, ""},
        {"SetCursor forced", fromText, [](CTzNode& n) { return n.SetCursor("Node", 9, true); }, true,
         TZNODE_CHG_CURSOR, ""},
        {"SetSecLevel from text", fromText, [](CTzNode& n) { return n.SetSecLevel("Node", 3); }, false, 0, ""},
        {"SetSecLevel", none, [](CTzNode& n) { return n.SetSecLevel("Node", 3); }, true, TZNODE_CHG_SECLVL, ""},
        {"SetStatus same", none, [](CTzNode& n) { return n.SetStatus("Node", ""); }, true, 0, ""},
        {"SetStatus", none, [](CTzNode& n) { return n.SetStatus("Node", "x"); }, true, TZNODE_CHG_STATUS, ""},
        {"SetAutoWrap", none, [](CTzNode& n) { return n.SetAutoWrap('N'); }, true, TZNODE_CHG_AUTOWRAP, ""},
        {"SetPointer unlocked", unlocked, [](CTzNode& n) { return n.SetPointer("Node", "A.htx B", 1); }, false, 0,
         "MGX122 File NOT Locked"},
        {"SetPointer no pointer line", fromText, [](CTzNode& n) { return n.SetPointer("Node", "A.htx B", 1); },
         false, 0, ""},
        {"SetPointer", none, [](CTzNode& n) { return n.SetPointer("Node", "A.htx B", 1); }, true,
         TZNODE_CHG_POINTER, ""},
        {"RemovePointer unlocked", unlocked, [](CTzNode& n) { return n.RemovePointer("Node"); }, false, 0, ""},
        {"RemovePointer", none, [](CTzNode& n) { return n.RemovePointer("Node"); }, true, TZNODE_CHG_POINTER, ""},
        {"ChangePointer unlocked", unlocked, [](CTzNode& n) { return n.ChangePointer("P", "A.htx B", 1); }, false,
         0, "MGE121 File NOT Locked"},
        {"ChangePointer modified", [](CTzNode& n) { n.SetStatus("Node", "changed"); },
         [](CTzNode& n) { return n.ChangePointer("P", "A.htx B", 1); }, false, TZNODE_CHG_STATUS,
         "MGE121 Node is Modified"},
        {"ChangePointer own file without node", none,
         [](CTzNode& n) { return n.ChangePointer("P", "own.HTX", 1); }, false, 0, "MGX121 Pointer is Invalid"},
        {"ChangePointer", none, [](CTzNode& n) { return n.ChangePointer("P", "A.htx B", 1); }, true,
         TZNODE_CHG_POINTER, ""},
        {"InsertText unlocked", unlocked, [](CTzNode& n) { return n.InsertText("Node", 0, "x\r\n"); }, false, 0,
         "File NOT Locked"},
        {"InsertText from text", fromText, [](CTzNode& n) { return n.InsertText("Node", 0, "x\r\n"); }, false, 0,
         ""},
        {"InsertText no such line", none, [](CTzNode& n) { return n.InsertText("Node", 7, "x\r\n"); }, false, 0,
         ""},
        {"InsertText", none, [](CTzNode& n) { return n.InsertText("Node", 1, "new\r\n"); }, true, TZNODE_CHG_TEXT,
         ""},
    };
    for (const auto& c : cases) {
        CTzNode node;
        ReadLocked(node);
        c.prepare(node);
        EXPECT_EQ(c.call(node), c.ok) << c.label;
        EXPECT_EQ(node.GetFlags() & TZNODE_CHG_MASK, c.changeBits) << c.label;
        EXPECT_EQ(node.GetMessage(), c.message) << c.label;
    }
}

TEST_F(NodeTest, SetterEffects) {
    CTzNode node;
    ReadLocked(node);
    ASSERT_TRUE(node.SetBDate("Node", ""));
    EXPECT_EQ(node.GetBDate(), "03/15/24");
    ASSERT_TRUE(node.SetTitle("Node", "  Spaced Title \t"));
    EXPECT_EQ(node.GetTitle(), "Spaced Title");
    ASSERT_TRUE(node.SetCopyright());
    EXPECT_EQ(node.GetCopyright(), "(c)Copyright yyyy TzB Owner, Owner City, State");
    ASSERT_TRUE(node.SetAuthor("Node"));
    EXPECT_EQ(node.GetAuthorText(), "alice");
    ASSERT_TRUE(node.SetUpdateRule(0));
    EXPECT_EQ(node.GetUpdateRule(), "update=author");
    ASSERT_TRUE(node.InsertText("Node", 0, "replaced\r\n"));
    EXPECT_EQ(node.GetText(), "replaced\r\ntext two\r\n");

    m_app.WriteProfileString("TzBase", "Copyright", "(c) Profile");
    CTzNode other;
    ReadLocked(other);
    ASSERT_TRUE(other.SetCopyright());
    EXPECT_EQ(other.GetCopyright(), "(c) Profile");

    // An owner with the production option writes "&Owner".
    m_app.m_options |= TZOPT_PRODUCTION;
    m_user.SetUserOpt(0, 0x1000000);
    CTzNode owned;
    ReadLocked(owned);
    ASSERT_TRUE(owned.SetAuthor("Node"));
    EXPECT_EQ(owned.GetAuthorText(), "&Owner");

    // The editor: needs the node-document option; since is kept once set.
    m_user.SetNDocOpt(0, 0x200000);
    ASSERT_TRUE(owned.SetEditor("Node"));
    EXPECT_EQ(owned.GetEditor(), "alice");
    EXPECT_EQ(owned.GetEditorSince(), "03/15/24 12:00");

    // Pointers: a pointer into the node's own file is not deleted automatically.
    ASSERT_TRUE(node.SetPointer("Node", "own.htx Target", 1));
    EXPECT_EQ(node.GetPointerFile(), "own.htx");
    EXPECT_EQ(node.GetPointerNode(), "Target");
    EXPECT_EQ(node.GetCDate(), "03/15/24");
    EXPECT_EQ(node.GetStatusText(), "NoAutoDelete");
    ASSERT_TRUE(node.RemovePointer("Node"));
    EXPECT_EQ(node.GetPointerFile(), "");
    EXPECT_FALSE(node.IsComplete());
}

TEST_F(NodeTest, SetEditorWithoutUserReportsAFailureEvent) {
    m_app.m_user = nullptr;
    CTzNode node;
    ReadLocked(node);
    EXPECT_FALSE(node.SetEditor("Node"));
    EXPECT_TRUE(m_app.LoggedPrefix("TzS167 Class=101 Func=124 Step=2"));
}

TEST_F(NodeTest, ChangePointerMakesAPointerNode) {
    CTzNode node;
    ReadLocked(node);
    ASSERT_TRUE(node.ChangePointer("Link", "own.htx There", tz::TZPTR_SHOW));
    EXPECT_EQ(node.GetNodeName(), "Link");
    EXPECT_EQ(node.GetPointerType(), tz::TZPTR_SHOW);
    EXPECT_EQ(node.GetPointerFile(), "own.htx");
    EXPECT_EQ(node.GetPointerNode(), "There");
    EXPECT_EQ(node.GetBDate(), "03/15/24");
    EXPECT_EQ(node.GetStatusText(), "NoAutoDelete");
    EXPECT_TRUE(node.HasPointer());
    EXPECT_TRUE(node.IsLocked());
    EXPECT_EQ(node.GetLinePos(L::Start), 0);  // a new pointer node, not yet in the file

    // A refused pointer to the own file leaves the node cleared and is logged.
    CTzNode bad;
    ReadLocked(bad);
    EXPECT_FALSE(bad.ChangePointer("Link", "Own.htx", 1));
    EXPECT_TRUE(m_app.Logged("MGX121 Pointer is Invalid"));
    EXPECT_EQ(bad.GetText(), "");
    EXPECT_FALSE(bad.HasPointer());

    // A node with a pending change is left as it was.
    CTzNode modified;
    ReadLocked(modified);
    modified.SetStatus("Node", "x");
    EXPECT_FALSE(modified.ChangePointer("Link", "A.htx B", 1));
    EXPECT_EQ(modified.GetNodeName(), "Node");
    EXPECT_EQ(modified.GetPointerFile(), "Other.htx");
}

TEST_F(NodeTest, ResetKeepsLockFileAndMessage) {
    CTzNode node;
    ReadLocked(node);
    node.SetTitle("Other", "x");
    node.SetLocked(false);
    node.SetTitle("Node", "x");
    node.SetLocked(true);
    node.SetFlags(0, TZNODE_WAIT_SERVER | TZNODE_CHG_TITLE);
    m_user.SetNDocOpt(0, 0x8);
    node.Reset();
    EXPECT_TRUE(node.IsLocked());
    EXPECT_EQ(node.GetFlags(), TZNODE_LOCKED);
    EXPECT_EQ(node.GetFileName(), "Own.htx");
    EXPECT_EQ(node.GetMessage(), "DAX132 File NOT Locked");
    EXPECT_EQ(node.GetNodeName(), "");
    EXPECT_EQ(node.GetText(), "");
    EXPECT_EQ(node.GetLinePos(L::Cursor), 0);
    int cursor = 0;
    EXPECT_FALSE(node.GetCursor("Node", cursor));
    EXPECT_TRUE(node.GetText().TestOptions(0x8));  // the user's node-document options
}

TEST_F(NodeTest, AuthorOwnerAndAccessRulesFromTheParent) {
    CTzNode first;
    first.LoadNode(";start(Topic)\r\n;author:&OWNER\r\n;access(update=any)\r\n;seclvl(5)\r\n");
    CTzNode node;
    node.SetParent(&first);
    node.LoadNode(";start(Child)\r\n;seclvl(2)\r\n");

    std::string out;
    node.GetAuthor(out);
    EXPECT_EQ(out, "&OWNER");  // no table manager to name the owner
    EXPECT_TRUE(m_app.Logged("MGS129 GetAuthor calling CTzApp GetComponent."));

    EXPECT_FALSE(node.GetAccessRule(out));
    EXPECT_EQ(out, "update=any");
    EXPECT_TRUE(first.GetAccessRule(out));
    int8_t parentLevel = 0, ownLevel = 0;
    node.GetAccessLevels(parentLevel, ownLevel);
    EXPECT_EQ(parentLevel, 5);
    EXPECT_EQ(ownLevel, 2);
}

TEST_F(NodeTest, AvailabilityFlagsAndLogs) {
    CTzNode node;
    EXPECT_TRUE(node.IsNodeAvailable());
    node.SetFlags(0, TZNODE_UNAVAILABLE);
    EXPECT_FALSE(node.IsNodeAvailable());
    node.SetFlags(TZNODE_UNAVAILABLE, TZNODE_WAIT_SERVER);
    m_app.m_supOpt = 0x20;
    m_app.m_options = 0x1;
    EXPECT_TRUE(node.IsWaitForServer());
    EXPECT_FALSE(node.IsNodeAvailable());
    EXPECT_TRUE(m_app.Logged("MGS131 IsWaitForServer = True"));
    EXPECT_TRUE(m_app.Logged("MGS126 CTzNode::IsNodeAvailable [N]."));
}

TEST_F(NodeTest, CreatedByNameAndLogged) {
    m_app.m_options = TZOPT_TEST;
    {
        std::unique_ptr<CObject> obj(CRuntimeClass::CreateObject("CTzNode"));
        ASSERT_NE(dynamic_cast<CTzNode*>(obj.get()), nullptr);
        EXPECT_FALSE(obj->IsSerializable());
    }
    EXPECT_TRUE(m_app.Logged("MGS100 CTzNode Constructor."));
    EXPECT_TRUE(m_app.Logged("MGS999 TzNode is released."));
}

}  // namespace
