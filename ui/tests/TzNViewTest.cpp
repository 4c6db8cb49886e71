// The node view on the offscreen platform, on a copy of the sample
// knowledge base opened through the program's own templates: the first page
// with its caption, status panes and links, the wrap rule, the pseudo node
// names, the review page, the position stack and its box at level 0.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzAppWindows.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzLStr.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

namespace {

const char* const kFirstPage = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";

// The text rows of the view's screen, trailing blanks dropped.
std::vector<std::string> TextRows(CTzNView& view) {
    std::vector<std::string> rows;
    const std::string& buf = view.Screen().ScreenBuffer();
    size_t start = 0;
    while (start < buf.size()) {
        size_t end = buf.find('\n', start);
        if (end == std::string::npos) end = buf.size();
        std::string row = buf.substr(start, end - start);
        while (!row.empty() && (row.back() == '\r' || row.back() == ' ')) row.pop_back();
        rows.push_back(row);
        start = end + 1;
    }
    return rows;
}

// A topic of plain nodes "N0" to "N4", each linking to the next.
std::string ChainTopic() {
    TzTopicText t;
    for (int i = 0; i < 5; ++i)
        t.Node("N" + std::to_string(i), {TzTopicText::Title("Node " + std::to_string(i)), ";cdate:06/01/24",
                                         "To " + TzTopicText::Link("N" + std::to_string(i + 1))});
    return t.Bytes();
}

// A topic whose first node has a long line, with the given window letter.
std::string WideTopic(const std::string& letter) {
    TzTopicText t;
    t.Node("Wide", {TzTopicText::Title("Wide lines"), ";cdate:06/02/24", ";win() autowrap=" + letter,
                    std::string(120, 'w'), "Next: " + TzTopicText::Link("Other")});
    t.Node("Other", {TzTopicText::Title("Other node"), ";cdate:06/03/24", "The other node."});
    return t.Bytes();
}

}  // namespace

class TzNViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        m_frame->GetWidget()->resize(1200, 800);
        m_frame->GetWidget()->show();
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        ASSERT_GE(added, 2);  // 129 and 132 name classes the program has
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CTzNView* Open(const std::string& path) {
        auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(path));
        if (!doc) return nullptr;
        return dynamic_cast<CTzNView*>(doc->GetNodeView());
    }
    std::string Pane(int n) { return m_frame->GetStatusBar().GetPaneText(n); }
    std::string Caption(CTzNView& view) { return view.GetParentFrame()->GetWindowText(); }
    // Follows a link to a node of the same topic the way next-link does.
    void Forward(CTzNView& view, const std::string& node) {
        view.PushPosition();
        view.m_strNodeName = node;
        view.m_bKeepNodeName = true;
        view.DisplayNode();
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("nview")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    CTzKbUserApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
};

TEST_F(TzNViewTest, ShowsTheFirstPageWithCaptionPanesAndLinks) {
    CTzNView* view = Open(kFirstPage);
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> rows = TextRows(*view);
    const std::vector<std::string> expected = {
        "The garden group keeps what we learn about the flower beds and the",
        "vegetable patch, season by season.",
        "",
        " -^Roses^",
        " -^Vegetables^",
        " -^Orchard^",
        " -^Compost^",
        " -^Work Area^",
    };
    EXPECT_EQ(rows, expected);

    EXPECT_EQ(Caption(*view), "The Garden 05/01/24");
    EXPECT_EQ(Pane(1), "C:");
    EXPECT_EQ(Pane(2), "Garden");
    EXPECT_EQ(Pane(3), "Garden");
    EXPECT_EQ(Pane(4), "Garden");
    EXPECT_EQ(Pane(8), "TzL= 0");

    tz::screen::ScreenModel& screen = view->Screen();
    ASSERT_EQ(screen.LinkCount(), 5);
    EXPECT_EQ(screen.Link(0).text, "Roses");
    EXPECT_EQ(screen.Link(4).text, "Work Area");
    EXPECT_TRUE(screen.IsLinkSelected());
    EXPECT_EQ(screen.LinkText(), "Roses");
    EXPECT_TRUE(m_boxes.Boxes().empty());
    // The frame gets its size once the events run: the selection stays.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen.IsLinkSelected());
    EXPECT_EQ(screen.LinkText(), "Roses");
}

// A topic file that is not in the knowledge base does not open, and says
// why: the box and the log line name the file and the reason.
TEST_F(TzNViewTest, AFileOutsideTheBaseSaysWhyItDoesNotOpen) {
    m_kb.Write("Elsewhere/Loose.top", ";start(Loose)\r\n;title() Loose\r\nText\r\n;end(Loose)\r\n");
    const std::string path = m_kb.Base() + "Elsewhere\\Loose.top";
    m_boxes.Answer(IDOK);
    EXPECT_EQ(Open(path), nullptr);
    const std::string told = "DAE125 Unable to open " + path + ":\nDIX145 File is not in the knowledge base.";
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, told);
    EXPECT_TRUE(m_app.Logged(told));
}

// A node's window letter decides the wrap over the user's option: 'N' keeps
// 80 columns with the option on, 'Y' wraps at the window width without it.
TEST_F(TzNViewTest, WindowLetterDecidesTheWrapOverTheUsersOption) {
    struct Case {
        const char* letter;
        uint32_t userOpt;
        bool wraps;
    };
    for (const Case c : {Case{"N", 0x8, false}, Case{"Y", 0, true}}) {
        SCOPED_TRACE(c.letter);
        m_kb.Write(std::string("Garden/HTX/Garden/Wide") + c.letter + ".top", WideTopic(c.letter));
        m_app.m_ann.SetNDocOptWord(c.userOpt);
        CTzNView* view = Open(m_kb.Base() + "Garden\\HTX\\Garden\\Wide" + c.letter + ".top");
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->TestBufferFlag(0x8), c.wraps);
        const int width = view->Screen().ScreenBuffer().GetWidth();
        if (c.wraps) EXPECT_EQ(width, view->GetPageLines());
        else EXPECT_EQ(width, 80);
        EXPECT_EQ(TextRows(*view)[0], std::string(120, 'w'));
        EXPECT_EQ(Caption(*view), "Wide lines 06/02/24");
    }
}

// A wrapping topic opened as File > Open opens it is shown before its window
// is laid out; once shown, the window's width wraps it (the sample's
// Tomatoes page wrapped at ten columns).
TEST_F(TzNViewTest, AWrappingTopicOpensWrappedByItsWindowsWidth) {
    CTzNView* view = Open(m_kb.Base() + "Garden\\HTX\\Vegetables\\Tomatoes.htx");
    ASSERT_NE(view, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->GetWidget()->isVisible());
    ASSERT_TRUE(view->TestBufferFlag(0x8));
    const int columns = view->Screen().ScreenBuffer().GetWidth();
    view->Screen().ForgetPageColumns();
    EXPECT_EQ(columns, view->GetPageLines());
    ASSERT_GT(columns, 30) << view->GetWidget()->width();
    const std::vector<std::string> rows = TextRows(*view);
    ASSERT_GE(rows.size(), 2u);
    const std::string text = "Sow indoors eight weeks before the last frost, pot on once, and plant";
    EXPECT_GT(rows[0].size(), 20u) << rows[0];
    EXPECT_EQ(text.rfind(rows[0], 0), 0u) << rows[0];
    for (const std::string& row : rows) EXPECT_LE(int(row.size()), columns) << row;
    EXPECT_EQ(view->Screen().LinkCount(), 3);
}

// Forward three times, back twice, forward again: the level follows, the
// entry at level 1 is overwritten and those above it stay; back at the
// bottom shows the box and changes nothing.
TEST_F(TzNViewTest, PositionStackOverwritesAboveTheLevelAndStopsAtTheBottom) {
    m_kb.Write("Garden/HTX/Garden/Chain.top", ChainTopic());
    CTzNView* view = Open(m_kb.Base() + "Garden\\HTX\\Garden\\Chain.top");
    ASSERT_NE(view, nullptr);
    view->PopPosition();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "VBS522 PREV Link: Already at Top.");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "Previous Link requested");
    EXPECT_EQ(view->GetNodeLevel(), 0);

    Forward(*view, "N1");
    EXPECT_EQ(Caption(*view), "Node 1 06/01/24");
    Forward(*view, "N2");
    Forward(*view, "N3");
    EXPECT_EQ(view->GetNodeLevel(), 3);
    EXPECT_EQ(Pane(8), "TzL= 3");
    view->OnPREV();
    view->OnPREV();
    EXPECT_EQ(view->GetNodeLevel(), 1);
    EXPECT_EQ(view->m_strNodeName, "N1");
    EXPECT_EQ(Caption(*view), "Node 1 06/01/24");
    EXPECT_EQ(Pane(8), "TzL= 1");

    Forward(*view, "N4");
    const auto& stack = view->GetPosList();
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[0]->m_strNodeName, "N0");
    EXPECT_EQ(stack[1]->m_strNodeName, "N1");  // overwritten with the same node
    EXPECT_EQ(stack[2]->m_strNodeName, "N2");  // kept above the level
    EXPECT_EQ(view->m_strNodeName, "N4");
    EXPECT_EQ(view->GetNodeLevel(), 2);
    EXPECT_EQ(view->GetMaxLevel(), 3);
    view->OnPREV();
    view->OnPREV();
    EXPECT_EQ(view->m_strNodeName, "N0");
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);

    // A node the topic does not have: straight back to where the move began.
    Forward(*view, "N9");
    EXPECT_EQ(view->m_strNodeName, "N0");
    EXPECT_EQ(Caption(*view), "Node 0 06/01/24");
    EXPECT_EQ(view->GetNodeLevel(), 0);

    // The view's end writes its counts of moves.
    view->GetNDoc()->OnCloseDocument();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_app.Logged("VBS990 TzB Next/Prev Count 0 5."));
}

// The pseudo names: "*" keeps a report through document updates, "&"
// brings back the saved screen with its links, "@" numbers from "000".
TEST_F(TzNViewTest, PseudoNamesKeepRestoreAndReview) {
    CTzNView* view = Open(kFirstPage);
    ASSERT_NE(view, nullptr);
    CTzNDoc* doc = view->GetNDoc();

    view->PushPosition();
    view->m_strNodeName = "*";
    view->ClearReportScreen();
    view->AddLine("001 ~Roses~");
    view->ScanLinks();
    doc->UpdateAllViews(nullptr, 0, nullptr);
    doc->UpdateAllViews(nullptr, 0, nullptr);
    EXPECT_EQ(TextRows(*view), std::vector<std::string>{"001 ~Roses~"});

    view->SaveScreenBuffer();
    view->ClearScreen();
    view->m_strNodeName = "&";
    doc->UpdateAllViews(nullptr, 0, nullptr);
    EXPECT_EQ(TextRows(*view), std::vector<std::string>{"001 ~Roses~"});
    ASSERT_EQ(view->Screen().LinkCount(), 1);
    EXPECT_EQ(view->Screen().LinkText(), "Roses");

    view->m_ReviewList = {"Garden", "Roses;x1"};
    view->m_strNodeName = "@";
    view->DisplayNode();
    const std::vector<std::string> rows = TextRows(*view);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].rfind("    Review Nodes in file: Garden.top at ", 0), 0u);
    EXPECT_EQ(rows[1], "--- -----------------------------------------------------");
    EXPECT_EQ(rows[2], "000 ~Garden~");
    EXPECT_EQ(rows[3], "001 ~Roses;x1~");
    EXPECT_EQ(rows[6], "Press ESC to continue");
    EXPECT_EQ(view->Screen().LinkCount(), 2);
}

// A pointer that the view cannot act on (a reference while the reference
// switch is off) shows a box that says it was not followed, with the
// feature it needs (the node exists: the box does not call it missing).
TEST_F(TzNViewTest, PointerThatReachesNothingShowsTheNotFoundBox) {
    TzTopicText t;
    t.Node("Start", {TzTopicText::Title("Start"), "See " + TzTopicText::Link("Site")});
    t.Node("Site", {TzTopicText::Title("A site"), ";dbf() Books.Ref 7"});
    m_kb.Write("Garden/HTX/Garden/Web.top", t.Bytes());
    CTzNView* view = Open(m_kb.Base() + "Garden\\HTX\\Garden\\Web.top");
    ASSERT_NE(view, nullptr);
    Forward(*view, "Site");
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text,
              "VBI180 Pointer 'Site' not followed\nThe pointer leads to record 7 of Books.Ref, which needs the "
              "\"Reference function\" feature: tick it on the \"Knowledge System Feature Wizard\" page of Tools > Run "
              "Wizard, \"System Feature Wizard\".");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "TzB Error");
}

// AddPointer under the caller's lock: a new name is stored and the lock
// released; an existing name answers false with no box and the lock kept; a
// failed save releases the lock and shows VBE219.
TEST_F(TzNViewTest, AddPointerStoresUnderTheCallersLock) {
    m_kb.Write("Garden/HTX/Garden/Chain.top", ChainTopic());
    const std::string path = m_kb.Base() + "Garden\\HTX\\Garden\\Chain.top";
    CTzNView* view = Open(path);
    ASSERT_NE(view, nullptr);
    CTzSDoc* sdoc = view->GetSDoc();
    view->m_strCaption = "Create new Pointer";

    ASSERT_TRUE(sdoc->LockThisFile());
    EXPECT_FALSE(view->AddPointer("N2", "Garden.top Garden", 1));
    EXPECT_TRUE(m_app.Logged("VBX219 AddPointer when Item exists."));
    EXPECT_TRUE(sdoc->IsFileLocked());
    EXPECT_TRUE(m_boxes.Boxes().empty());

    EXPECT_TRUE(view->AddPointer("To Garden", "Garden.top Garden", 1));
    EXPECT_FALSE(sdoc->IsFileLocked());
    EXPECT_NE(m_kb.Read("Garden/HTX/Garden/Chain.top").find(";start(To Garden)"), std::string::npos);
    EXPECT_TRUE(m_boxes.Boxes().empty());

    // The document turned read-only under the lock: the store fails.
    ASSERT_TRUE(sdoc->LockThisFile());
    sdoc->SetState(0, SDOC_STATE_READ_ONLY);
    EXPECT_FALSE(view->AddPointer("To Orchard", "Orchard.top Orchard", 1));
    EXPECT_FALSE(sdoc->IsFileLocked());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "VBE219 Unable to Save changes!");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "Create new Pointer");
}

// RepositionOnNode: "*" does nothing, a file this thread locked only beeps
// and logs, a node the file lacks shows the lost-position box.
TEST_F(TzNViewTest, RepositionOnNodeReportsLockAndLostNode) {
    m_kb.Write("Garden/HTX/Garden/Chain.top", ChainTopic());
    CTzNView* view = Open(m_kb.Base() + "Garden\\HTX\\Garden\\Chain.top");
    ASSERT_NE(view, nullptr);
    CTzSDoc* sdoc = view->GetSDoc();
    view->m_strCaption = "Reposition";

    view->RepositionOnNode("*");
    ASSERT_TRUE(sdoc->LockThisFile());
    view->RepositionOnNode("N1");
    EXPECT_TRUE(m_app.Logged("VBE161 Reposition request for locked file: Node N1: Press ESC."));
    EXPECT_TRUE(m_boxes.Boxes().empty());
    ASSERT_TRUE(sdoc->UnLockThisFile());

    view->RepositionOnNode("N3");
    EXPECT_TRUE(m_boxes.Boxes().empty());
    view->RepositionOnNode("Nowhere");
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "VBE161 Lost position in file for Node Nowhere: Press ESC.");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "Reposition");
}

// The status bar follows the node view whose child frame becomes active.
TEST_F(TzNViewTest, ActivatedViewWritesItsTopicAndLevelIntoThePanes) {
    m_kb.Write("Garden/HTX/Garden/Chain.top", ChainTopic());
    CTzNView* garden = Open(kFirstPage);
    CTzNView* chain = Open(m_kb.Base() + "Garden\\HTX\\Garden\\Chain.top");
    ASSERT_NE(garden, nullptr);
    ASSERT_NE(chain, nullptr);
    Forward(*chain, "N1");
    EXPECT_EQ(Pane(4), "Chain");
    EXPECT_EQ(Pane(8), "TzL= 1");

    static_cast<CMDIChildWnd*>(garden->GetParentFrame())->MDIActivate();
    EXPECT_EQ(Pane(4), "Garden");
    EXPECT_EQ(Pane(8), "TzL= 0");
    static_cast<CMDIChildWnd*>(chain->GetParentFrame())->MDIActivate();
    EXPECT_EQ(Pane(4), "Chain");
    EXPECT_EQ(Pane(8), "TzL= 1");
}

// A node of another knowledge system's topic: its site and a colon lead the
// caption; a local topic's caption has neither. The topic document gets the
// node server's logon and file replies as the connection hands them on.
TEST_F(TzNViewTest, RemoteSiteNameLeadsTheCaption) {
    m_kb.Write("Garden/HTX/Garden/Chain.top", ChainTopic());
    CTzNView* view = Open(m_kb.Base() + "Garden\\HTX\\Garden\\Chain.top");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Caption(*view), "Node 0 06/01/24");

    CTzSDoc* sdoc = view->GetSDoc();
    sdoc->AccessRSOSite("127.0.0.1:7001", "Far.htx", "Far", "Remote1");
    CTzNetMsg logon;
    logon.m_nType = LOGON_REQ;
    logon.m_strText = "Logon Accepted";
    logon.m_List1 = {"Org", "", "ann", "ANN01", "", "ReadOnly", "HOST1"};
    logon.m_List2 = {"Garden"};
    sdoc->ProcessNetMessage(&logon);
    CTzNetMsg file;
    file.m_nType = GET_FILE | NETMSG_EXTENDED;
    file.m_strText = "Far.htx Far";
    file.m_List1 = {";start(Far)", ";title() Far away", ";cdate:07/01/24", "Far text.", ";end(Far)"};
    file.m_List2 = {"C:\\KB1\\Garden\\HTX\\Roses\\Far.htx"};
    sdoc->ProcessNetMessage(&file);

    ASSERT_TRUE(sdoc->IsRemote());
    EXPECT_EQ(view->m_strNodeName, "Far");
    EXPECT_EQ(Caption(*view), "Remote1:Far away 07/01/24");
    EXPECT_EQ(TextRows(*view), std::vector<std::string>{"Far text."});
}

// Security shading: in reversed colours a node whose own non-zero level
// differs from its topic's is drawn on medium blue, others on blue; the
// cell rows carry that pair. Outside reversed colours the user's stay.
TEST_F(TzNViewTest, ReversedColoursShadeANodeWithItsOwnSecurityLevel) {
    TzTopicText t;
    // The first link of a row is the selected one, drawn in its own colours:
    // the row's other link shows the link background.
    t.Node("Open", {TzTopicText::Title("Open"), "See " + TzTopicText::Link("Secret") + " " + TzTopicText::Link("Open")});
    t.Node("Secret",
           {TzTopicText::Title("Secret"), ";seclvl(3)", "Hid " + TzTopicText::Link("Open") + " " + TzTopicText::Link("Secret")});
    m_kb.Write("Garden/HTX/Garden/Shade.top", t.Bytes());
    const std::string path = m_kb.Base() + "Garden\\HTX\\Garden\\Shade.top";
    constexpr tz::screen::ColorRef kMediumBlue = 205u << 16, kBlue = 255u << 16, kWhite = 0xFFFFFF;
    struct Case {
        uint32_t userOpt;
        const char* node;
        tz::screen::ColorRef back;
    };
    for (const Case c : {Case{2, "Secret", kMediumBlue}, Case{2, "Open", kBlue}, Case{0, "Secret", kWhite}}) {
        SCOPED_TRACE(std::string(c.node) + " option " + std::to_string(c.userOpt));
        m_app.m_ann.SetNDocOptWord(c.userOpt);
        CTzNView* view = Open(path);
        ASSERT_NE(view, nullptr);
        if (std::string(c.node) != "Open") Forward(*view, c.node);
        ASSERT_EQ(view->m_strNodeName, c.node);
        std::vector<tz::screen::ScreenRow> rows;
        view->Screen().BuildRows(0, 1, rows);
        ASSERT_EQ(rows.size(), 1u);
        const std::vector<tz::screen::ScreenRun>& runs = rows[0].runs;
        ASSERT_GE(runs.size(), 4u);  // text, selected link, blank, link
        EXPECT_EQ(runs.front().back, c.back);
        EXPECT_EQ(runs.back().back, c.back);
        EXPECT_NE(runs.back().column, runs.front().column);
        view->GetNDoc()->OnCloseDocument();
    }
}
