#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SDocFixture.h"
#include "ScriptedAnswerer.h"
#include "tz/core/TzBSelf.h"
#include "tz/kb/TzSDoc.h"

namespace {

const std::string kSep = ";===========================";

std::string Crlf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

class EditingNodes : public SDocFolder {
protected:
    // Opens the Roses topic, makes the node current and takes the lock.
    void OpenAndLock(CTzSDoc& doc, const std::string& node) {
        ASSERT_TRUE(doc.OnOpenDocument(kRoses)) << doc.GetMessages();
        ASSERT_NE(doc.LocateNode(node), 0) << node;
        ASSERT_TRUE(doc.LockThisFile()) << doc.GetMessages();
    }
    CTzBSelf& State() { return *m_app->m_state; }
};

TEST_F(EditingNodes, InsertNodeWritesTheTemplateAfterTheCurrentNodesSeparator) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(kRoses));
    ASSERT_NE(doc.LocateNode("Pruning"), 0);
    EXPECT_FALSE(doc.InsertNode("Mulch"));  // not locked
    EXPECT_EQ(doc.GetLineCount(), 15);
    ASSERT_TRUE(doc.LockThisFile());
    ASSERT_TRUE(doc.InsertNode("Mulch"));
    CTzNode& node = *doc.GetCurrentNode();
    EXPECT_EQ(node.GetNodeName(), "Mulch");
    EXPECT_EQ(node.GetText(), "Replace this with new item source.\r\n");
    EXPECT_EQ(node.GetAuthorText(), "ann");
    EXPECT_TRUE(node.IsComplete());
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.SaveFile(true)) << doc.GetMessages();
    EXPECT_EQ(Read(RosesFile()), Data("Edit-insert.htx"));
}

TEST_F(EditingNodes, NestedNodesInsertAfterTheOuterRangeOrInsideTheNode) {
    Write(RosesFile(), Data("Nested.htx"));
    m_app->m_ann.SetNDocOpt(TZNDOC_AUTHOR_CONTEXT, 0);  // no author lines
    CTzSDoc doc;
    OpenAndLock(doc, "Pruning");
    ASSERT_TRUE(doc.InsertEmbeddedNode("Feed", 1));
    ASSERT_NE(doc.LocateNode("Climbers"), 0);
    ASSERT_TRUE(doc.InsertNode("Mulch"));
    ASSERT_TRUE(doc.SaveFile(true)) << doc.GetMessages();
    EXPECT_EQ(Read(RosesFile()), Data("Nested-inserted.htx"));
}

TEST_F(EditingNodes, ANodesTextIsRewrittenWhereItsLinesStand) {
    // Text before an inner node, inside it, and after it.
    const std::vector<std::string> head = {";start(Beds)", ";end(Beds)", kSep, ";start(Pruning)"};
    const std::vector<std::string> tail = {";end(Pruning)", kSep};
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> body;  // the lines between head and tail
    };
    const std::vector<Case> cases = {
        {"inner line changed", "Bush roses.\r\nTie them in firmly.\r\nRamblers after flowering.\r\n",
         {"Bush roses.", ";start(Climbers)", "Tie them in firmly.", ";end(Climbers)", "Ramblers after flowering."}},
        {"line appended without a line end", "Bush roses.\r\nTie them in.\r\nRamblers after flowering.\r\nMulch.",
         {"Bush roses.", ";start(Climbers)", "Tie them in.", ";end(Climbers)", "Ramblers after flowering.", "Mulch."}},
        {"first line inserted", "Early.\r\nBush roses.\r\nTie them in.\r\nRamblers after flowering.\r\n",
         {"Early.", "Bush roses.", ";start(Climbers)", "Tie them in.", ";end(Climbers)", "Ramblers after flowering."}},
        {"all replaced", "Only.\r\n", {"Only.", ";start(Climbers)", ";end(Climbers)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(RosesFile(), Data("Nested.htx"));
        CTzSDoc doc;
        OpenAndLock(doc, "Pruning");
        ASSERT_TRUE(doc.ReplaceNode("pruning", c.text));
        ASSERT_TRUE(doc.SaveFile(true)) << doc.GetMessages();
        std::vector<std::string> expected = head;
        expected.insert(expected.end(), c.body.begin(), c.body.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        for (const char* rest : {";start(Last)", "End.", ";end(Last)"}) expected.push_back(rest);
        expected.push_back(kSep);
        EXPECT_EQ(Read(RosesFile()), Crlf(expected));
        CTzSDoc reread;
        ASSERT_TRUE(reread.OnOpenDocument(kRoses));
        ASSERT_NE(reread.LocateNode("Pruning"), 0);
        const std::string want = c.text.back() == '.' ? c.text + "\r\n" : c.text;
        EXPECT_EQ(reread.GetCurrentNode()->GetText(), want);
    }
}

TEST_F(EditingNodes, ReplaceNodeChecksNameTextAndLock) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(kRoses));
    ASSERT_NE(doc.LocateNode("Pruning"), 0);
    EXPECT_FALSE(doc.ReplaceNode("Fresh", "x"));
    EXPECT_EQ(doc.GetMessages(), "DAX108 Node not found");
    EXPECT_FALSE(doc.ReplaceNode("Pruning", ""));
    EXPECT_EQ(doc.GetMessages(), "DAX108 Node is empty");
    EXPECT_FALSE(doc.ReplaceNode("Pruning", "x"));
    EXPECT_EQ(doc.GetMessages(), "DAX108 File NOT Locked");
}

TEST_F(EditingNodes, CutAndPasteMoveANodeUnderTheBusyMark) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    OpenAndLock(doc, "Pruning");
    std::string text, source;
    ASSERT_TRUE(doc.CopyNode("Pruning", text, source));
    EXPECT_EQ(text, "Cut back in March.\r\n");
    EXPECT_EQ(source, Crlf({";start(Pruning)", ";cdate:01/02/24", "Cut back in March.", ";end(Pruning)", kSep}));
    EXPECT_FALSE(State().IsBusy());

    ASSERT_TRUE(doc.CutNode("pruning", source));
    EXPECT_TRUE(State().IsBusy());
    std::string name;
    State().GetName(name);
    EXPECT_EQ(name, "pruning");
    ASSERT_TRUE(doc.SaveFile(true));
    EXPECT_EQ(Read(RosesFile()), Data("Edit-cut.htx"));

    // The cut node cannot be lost to a second cut or copy before the paste.
    ASSERT_NE(doc.LocateNode("Fresh"), 0);
    ASSERT_TRUE(doc.LockThisFile());
    std::string other;
    EXPECT_FALSE(doc.CutNode("Fresh", other));
    EXPECT_FALSE(doc.CopyNode("Fresh", text, other));
    EXPECT_EQ(doc.GetMessages(), "DAE194 Node Buffer is not available for 'Fresh'.");

    // Pasted without the last line end: the separator is still written.
    source.resize(source.size() - 2);
    ASSERT_TRUE(doc.PasteNode("Fresh", source));
    EXPECT_EQ(Read(RosesFile()), Data("Edit-paste.htx"));
    EXPECT_FALSE(State().IsBusy());
    EXPECT_FALSE(doc.IsFileLocked());
}

TEST_F(EditingNodes, ACutOfADamagedNodeRemovesNothingAndReleasesTheLock) {
    Write(RosesFile(), Data("Roses.htx"));
    TzScriptedAnswerer boxes;
    CTzSDoc doc;
    OpenAndLock(doc, "Pruning");
    // The node's end line went missing after it was found.
    doc.Lines().Remove(doc.GetCurrentNode()->GetLinePos(TzNodeLine::End));
    std::string source;
    EXPECT_FALSE(doc.CutNode("Pruning", source));
    EXPECT_EQ(doc.GetLineCount(), 14);
    EXPECT_TRUE(m_app->Logged("DAE147 Cut Node failed for Pruning."));
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"DAE147 Cut Node failed for Pruning.\nFile DAMAGED - manually refresh now!"});
    EXPECT_FALSE(doc.IsFileLocked());
    EXPECT_FALSE(State().IsBusy());
}

TEST_F(EditingNodes, WriteToWorkAreaTwiceReplacesTheReportAndLinksItOnce) {
    Write(Kb("Garden/HTX/Roses/WorkArea.htx"),
          Crlf({";start(Work Area)", ";title() Work area", "Reports land here.", ";end(Work Area)", kSep}));
    CTzSDoc doc;
    // An unknown topic falls back to the work area.
    ASSERT_TRUE(doc.WriteToWorkArea("Report", "First run.\r\n", "Missing.htx"));
    ASSERT_TRUE(doc.WriteToWorkArea("Report", "Second run.\r\n", "WorkArea.htx"));
    EXPECT_FALSE(doc.IsFileLocked());
    EXPECT_EQ(Read(Kb("Garden/HTX/Roses/WorkArea.htx")),
              Crlf({";start(Work Area)", ";title() Work area", "Reports land here.", " -^Report^", ";end(Work Area)",
                    kSep, ";start(Report)", ";cdate:03/05/24", ";author:ann", ";bdate:03/05/24", "Second run.", ";end(Report)",
                    kSep}));

    // A failed write gives the lock back: another document can take it.
    EXPECT_FALSE(doc.WriteToWorkArea("Report", "", "WorkArea.htx"));
    EXPECT_FALSE(doc.IsFileLocked());
    CTzSDoc other;
    ASSERT_TRUE(other.OpenTopic("WorkArea.htx"));
    ASSERT_NE(other.LocateNode("Report"), 0);
    EXPECT_TRUE(other.LockThisFile()) << other.GetMessages();
}

// The topic's index entries are those of all its nodes, not of the nodes
// found so far nor of other topics.
TEST_F(EditingNodes, TopicIndexEntriesAreThoseOfEveryNode) {
    Write(Kb("Garden/HTX/Roses/Indexed.htx"),
          Crlf({";start(Indexed)", ";indxf() Roses.KI1 Top", "First.", ";end(Indexed)", kSep, ";start(Plain)", "Text.",
                ";end(Plain)", kSep, ";start(Deep)", ";indxf() Roses.KI1 Deep Entry", "Deep.", ";end(Deep)", kSep,
                ";start(Again)", ";indxf() roses.ki1 TOP", "Same entry.", ";end(Again)", kSep}));
    Write(Kb("Garden/HTX/Roses/Other.htx"),
          Crlf({";start(Other)", ";indxf() Other.KI1 Elsewhere", "Other.", ";end(Other)", kSep}));
    CTzSDoc doc;
    ASSERT_TRUE(doc.ChangeFileNode(std::string("Other.htx"), {}));
    ASSERT_TRUE(doc.ChangeFileNode(std::string("Indexed.htx"), {}));
    ASSERT_EQ(doc.CollectTopicIndexEntries(), 2u);
    std::vector<std::string> entries;
    for (const auto& e : doc.GetIndexEntries())
        entries.push_back(e->m_strSrcFile + "|" + e->m_strSrcNode + "|" + e->m_strIndexFile + "|" + e->m_strIndexNode);
    EXPECT_EQ(entries, (std::vector<std::string>{"Indexed.htx|Indexed|Roses.KI1|Top",
                                                 "Indexed.htx|Deep|Roses.KI1|Deep Entry"}));
    EXPECT_EQ(*doc.GetNodeName(), "Indexed");
}

// What WriteToWorkArea writes, a fresh document hands out again: a report
// that would make the node longer than a node may be is refused, as is a
// name that would split the node's start line; the topic stays as it was.
TEST_F(EditingNodes, WriteToWorkAreaWritesOnlyNodesThatReadBack) {
    const std::string topic = Crlf({";start(Work Area)", ";title() Work area", "Reports land here.", ";end(Work Area)", kSep});
    Write(Kb("Garden/HTX/Roses/WorkArea.htx"), topic);
    const std::string line = std::string(98, 'x') + "\r\n";
    std::string fits, tooLong;
    while (fits.size() + line.size() <= 59000) fits += line;
    while (tooLong.size() <= 60000) tooLong += line;
    for (const auto& [node, text] : std::vector<std::pair<std::string, std::string>>{
             {"Long", tooLong}, {"Two\r\nLines", "x\r\n"}, {"Feed\n", "x\r\n"}, {std::string("Nul\0", 4), "x\r\n"}}) {
        CTzSDoc doc;
        EXPECT_FALSE(doc.WriteToWorkArea(node, text, "WorkArea.htx")) << node;
        EXPECT_EQ(Read(Kb("Garden/HTX/Roses/WorkArea.htx")), topic) << node;
        EXPECT_FALSE(doc.IsFileLocked());
    }
    CTzSDoc doc;
    ASSERT_TRUE(doc.WriteToWorkArea("Long", fits, "WorkArea.htx"));
    CTzSDoc fresh;
    ASSERT_TRUE(fresh.ChangeFileNode(std::string("WorkArea.htx"), "Long"));
    std::string text;
    ASSERT_TRUE(fresh.GetNodeText("Long", text)) << fresh.GetMessages();
    EXPECT_NE(text.find(fits), std::string::npos);
}

TEST_F(EditingNodes, ReplaceFileTakesEveryLineOfTheText) {
    Write(RosesFile(), Data("Roses.htx"));
    CTzSDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(kRoses));
    ASSERT_NE(doc.LocateNode("Fresh"), 0);
    const std::string text = ";start(Roses)\r\n;end(Roses)\r\n;start(Fresh)\r\nNew.\r\n;end(Fresh)";
    EXPECT_FALSE(doc.ReplaceFile("Roses.htx", text));
    EXPECT_EQ(doc.GetMessages(), "DAX179 File NOT Locked");
    ASSERT_TRUE(doc.LockThisFile());
    EXPECT_FALSE(doc.ReplaceFile("roses.htx", text));
    EXPECT_EQ(doc.GetMessages(), "DAX179 File name Mismatch");
    EXPECT_FALSE(doc.ReplaceFile("Roses.htx", ""));
    EXPECT_EQ(doc.GetMessages(), "DAX179 Zero length File invalid");
    ASSERT_TRUE(doc.ReplaceFile("Roses.htx", text)) << doc.GetMessages();
    EXPECT_EQ(doc.GetLineCount(), 5);
    EXPECT_EQ(doc.GetCurrentNode()->GetText(), "New.\r\n");
    EXPECT_FALSE(doc.ReplaceFile("Roses.htx", ";start(Other)\r\n;end(Other)\r\n"));
    EXPECT_EQ(doc.GetMessages(), "DAX179 Node name NOT found");
}

}  // namespace
