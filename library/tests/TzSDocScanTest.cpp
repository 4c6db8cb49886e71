#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TzTestApp.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzSDoc.h"

namespace {

void Fill(CTzSDoc& doc, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) doc.Lines().Append(line);
}

const std::vector<std::string> kPointerThenText = {";start(A)", ";file() Other.htx Far", ";end(A)",
                                                   ";start(B)", "Text of B.", ";end(B)"};
const std::vector<std::string> kNested = {";start(Outer)", "Outer text.", ";start(Inner)", "Inner text.",
                                          ";end(Inner)", ";end(Outer)"};

struct ScanCase {
    const char* what;
    std::vector<std::string> lines;
    unsigned mask;
    std::vector<std::pair<std::string, int>> expected;  // successive scans: name and kind
};

TEST(TopicDocumentScan, StatementMasks) {
    CTzTestApp app;
    const std::vector<ScanCase> cases = {
        {"node without text or pointer is dropped", {";start(Empty)", ";end(Empty)"}, 0x40, {{"", 0}}},
        {"text wanted", kPointerThenText, 0x40, {{"B", 0x40}}},
        {"file pointers wanted", kPointerThenText, 0x01, {{"A", 0x01}}},
        {"either", kPointerThenText, 0x41, {{"A", 0x01}, {"B", 0x40}, {"", 0}}},
        {"outer, then inner from the returned position", kNested, 0x40, {{"Outer", 0x40}, {"Inner", 0x40}}},
        {"stop at the inner start", kNested, 0xC0, {{"Outer", SDOC_KIND_NO_END}}},
        {"pointer node with text", {";start(P)", ";htm() example.org", "Words.", ";end(P)"}, 0x44, {{"P", 0x44}}},
        {"a show pointer counts for any pointer bit", {";start(S)", ";show() Other.htx N", ";end(S)"}, 0x01, {{"S", 0x10}}},
        {"own end line missing", {";start(Open)", "Text."}, 0x40, {{"Open", SDOC_KIND_NO_END}}},
        {"no start line at all", {"Loose text.", ";end(X)"}, 0x40, {{"", 0}}},
    };
    for (const ScanCase& c : cases) {
        CTzSDoc doc;
        Fill(doc, c.lines);
        TzLinePos position = 0;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            int kind = -1;
            const std::string* name = doc.ScanStatements(position, kind, c.mask);
            ASSERT_NE(name, nullptr) << c.what;
            EXPECT_EQ(*name, c.expected[i].first) << c.what << ", scan " << i;
            EXPECT_EQ(kind, c.expected[i].second) << c.what << ", scan " << i;
        }
    }
    CTzSDoc empty;
    TzLinePos position = 0;
    int kind = -1;
    EXPECT_EQ(empty.ScanStatements(position, kind, 0x40), nullptr);
    EXPECT_EQ(kind, 0);
}

TEST(TopicDocumentScan, FindStatementMatchesNameOrPointedNode) {
    CTzTestApp app;
    CTzSDoc doc;
    Fill(doc, {";start(Intro)", "Hello.", ";end(Intro)", ";start(Link)", ";file() Other.htx Target", ";end(Link)"});
    for (const char* wanted : {"link", "TARGET"}) {
        std::string name;
        TzLinePos position = 0;
        EXPECT_TRUE(doc.FindStatement(wanted, name, position, 0x41)) << wanted;
        EXPECT_EQ(name, "Link") << wanted;
    }
    std::string name;
    TzLinePos position = 0;
    EXPECT_FALSE(doc.FindStatement("Nowhere", name, position, 0x41));
}

TEST(TopicDocumentScan, FirstNodeSkipsAnInvalidStartLine) {
    CTzTestApp app;
    CTzSDoc doc;
    Fill(doc, {";start(Broken", ";title() Ignored", ";start(Real)", ";title() Real Title", "Text.", ";end(Real)",
               ";start(Next)", ";end(Next)"});
    doc.ScanFirstNode();
    CTzNode* first = doc.GetFirstNodePointer();
    EXPECT_TRUE(app.LoggedPrefix("DIE111 Start Name Invalid on line:0"));
    EXPECT_TRUE(app.Logged(";start(Broken"));
    EXPECT_EQ(first->GetNodeName(), "Real");
    EXPECT_EQ(first->GetTitle(), "Real Title");
    EXPECT_EQ(first->GetTextLength(), 0);  // the first node keeps only its statements

    CTzSDoc broken;
    Fill(broken, {";start(Never", "Text."});
    broken.ScanFirstNode();
    EXPECT_FALSE(broken.GetFirstNodePointer()->IsStarted());
    EXPECT_EQ(broken.GetFirstNodePointer()->GetLinePos(TzNodeLine::End), broken.Lines().Last());
}

TEST(TopicDocumentScan, EndAndEmbedPositions) {
    CTzTestApp app;
    CTzSDoc doc;
    Fill(doc, {";start(Outer)", ";start(Inner)", "Inner text.", ";end(Inner)", "Outer text.", ";end(Outer)",
               ";===========================", ";start(After)", ";end(After)"});
    ASSERT_NE(doc.LocateNode("Outer"), 0);
    const TzLinePos start = doc.GetCurrentNode()->GetLinePos(TzNodeLine::Start);
    // Count 0: the embedded node goes before the inner start line.
    EXPECT_EQ(doc.FindEmbedPosition(0), doc.Lines().Next(start));
    // The range ends with its separator line.
    EXPECT_EQ(doc.Lines().At(doc.GetNodeEndPos()), ";===========================");

    ASSERT_NE(doc.LocateNode("Inner"), 0);
    EXPECT_EQ(doc.Lines().At(doc.FindNodeEnd()), ";===========================");
    EXPECT_EQ(doc.Lines().At(doc.GetCurrentNode()->GetLinePos(TzNodeLine::End)), ";end(Outer)");
}

TEST(TopicDocumentScan, IndexEntriesAreCollectedOnce) {
    CTzTestApp app;
    CTzSDoc doc;
    Fill(doc, {";start(A)", ";indxf() Index.htx Roses", "Text.", ";end(A)", ";start(B)", ";indxf() index.htx ROSES",
               "Text.", ";end(B)", ";start(C)", ";indxf() Lonely", "Text.", ";end(C)"});
    for (const char* node : {"A", "B"}) {
        ASSERT_NE(doc.LocateNode(node), 0);
        EXPECT_TRUE(doc.CollectIndexEntry());
    }
    ASSERT_NE(doc.LocateNode("C"), 0);
    EXPECT_FALSE(doc.CollectIndexEntry());
    ASSERT_EQ(doc.GetIndexEntries().size(), 1u);
    EXPECT_EQ(doc.GetIndexEntries()[0]->m_strSrcNode, "A");
}

TEST(TopicDocumentScan, LocateTellsNamesApartByEveryByte) {
    CTzTestApp app;
    CTzSDoc doc;
    Fill(doc, {";start(Node10)", "Text.", ";end(Node10)", ";start(Node1-2)", "Text.", ";end(Node1-2)",
               ";start(Node1)", "Text.", ";end(Node1)", ";start(nOdE7)", "Text.", ";end(nOdE7)",
               ";start(Caf\xC9 au lait)", "Text.", ";end(Caf\xC9 au lait)", ";start(A(b))", "Text.", ";end(A(b))"});
    const std::pair<std::string, std::string> cases[] = {
        {"Node1", ";start(Node1)"},
        {"Node10", ";start(Node10)"},
        {"node1-2", ";start(Node1-2)"},
        {"NODE7", ";start(nOdE7)"},
        {"Caf\xC9 au lait", ";start(Caf\xC9 au lait)"},
        {"A(b)", ";start(A(b))"},
        {std::string("Node1\0zz", 8), ";start(Node1)"},  // a name ends at a NUL
        {"Node7!", ""},
        {"Node", ""},
        {"Node1 ", ""},
        {"Node1_2", ""},
    };
    for (const auto& [name, start] : cases) {
        const TzLinePos found = doc.LocateNode(name);
        EXPECT_EQ(found ? std::string(doc.Lines().At(found)) : std::string(), start) << testing::PrintToString(name);
    }
}

}  // namespace
