// The node view on the offscreen platform, on a copy of the sample
// knowledge base opened through the program's own templates: the first page
// with its caption, status panes and links, the wrap rule, the pseudo node
// names, the review page, the position stack and its box at level 0.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <string>
#include <vector>

#undef slots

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
#include "tz/kb/TzSDoc.h"
#include "tz/ui/TzMFrameWnd.h"
#include "tz/ui/TzNDoc.h"
#include "tz/ui/TzNView.h"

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
}
