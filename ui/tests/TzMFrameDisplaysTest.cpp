// The main frame's status boxes and window diagnostics on the offscreen
// platform, over a copy of the sample knowledge base: each command runs
// through the frame's command table, and the boxes and log lines are read.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzOptions.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace {
const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    lines.push_back(text.substr(start));
    return lines;
}
}  // namespace

class TzMFrameDisplaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        m_frame->GetWidget()->show();
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        ASSERT_GE(added, 2);
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Runs the command; the box it showed (none: empty caption and text).
    TzScriptedAnswerer::Box Run(unsigned id) {
        const size_t before = m_boxes.Boxes().size();
        m_frame->RunFrameCommand(id);
        const auto boxes = m_boxes.Boxes();
        EXPECT_LE(boxes.size(), before + 1) << id;
        return boxes.size() > before ? boxes.back() : TzScriptedAnswerer::Box{};
    }
    bool LoggedAt(const std::string& text, int level) const {
        for (const auto& l : m_app.Lines())
            if (l.text == text && l.level == level) return true;
        return false;
    }
    void OpenGarden() {
        ASSERT_NE(AfxGetDocManager()->OpenDocumentFile(kGarden), nullptr);
        QCoreApplication::sendPostedEvents();
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("mframedisplays")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    CTzKbUserApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
};

TEST_F(TzMFrameDisplaysTest, KnowledgeBaseStatusWithoutADocumentAndWithoutTables) {
    CTzD* paths = m_app.GetPathTable();
    char counts[200];
    std::snprintf(counts, sizeof counts,
                  "%5d Groups active\n%5d Subjects active\n%5d Files in file table\n%5d Links in link table",
                  paths->GetGroupCount(), paths->GetSubjectCount(), m_app.GetFileTable()->GetCount(),
                  m_app.GetLinkTable()->GetCount());
    ASSERT_GT(paths->GetSubjectCount(), 0);
    paths->SetPathTableValid(true);
    auto* state = dynamic_cast<CTzBSelf*>(m_app.GetComponent("TzBMgr"));
    ASSERT_NE(state, nullptr);
    state->SetTablesValid(false);
    const auto box = Run(32818);
    EXPECT_EQ(box.caption, "TzB Status");
    EXPECT_EQ(box.text, std::string(counts) + "\nTzB Paths are valid\nTzB Tables are invalid");
    EXPECT_TRUE(m_app.LoggedPrefix("WAS144 TzB Status: Grp="));

    // With a node document the focus lines come in.
    OpenGarden();
    EXPECT_NE(Run(32818).text.find("Focus Knowledge width"), std::string::npos);

    // One table missing: no box, no log line.
    m_app.ClearLines();
    m_app.m_linkTable = nullptr;
    EXPECT_EQ(Run(32818).caption, "");
    EXPECT_FALSE(m_app.LoggedPrefix("WAS144"));
}

TEST_F(TzMFrameDisplaysTest, StatusBoxesWithTheirCaptionsAndMissingParts) {
    m_app.m_options = 0;
    const struct {
        unsigned id;
        const char* caption;
        const char* first;    // the first line
        const char* absent;   // text that must not be there (null: none)
    } cases[] = {
        {33182, "Network Status display", "WAS137 Network Server(s) Inactive", nullptr},
        {33114, "User Status", "TZS157 The active User Name is ann.", "Administrator"},
        {33254, "Security Audit Status", "", nullptr},  // no access-control component
        {33036, "WinTzB Options", "WAS124 WinTzB build options:", "Test version"},
        {33017, "Application Status", "WAS119 The application execution name is tzui_tests", "WARNING"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto box = Run(c.id);
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(Lines(box.text).front(), c.first);
        if (c.absent) {
            EXPECT_EQ(box.text.find(c.absent), std::string::npos);
        }
    }
    EXPECT_TRUE(LoggedAt("WAS124 This application is not a Production version", 12));

    const auto folders = Run(32950);
    EXPECT_EQ(folders.caption, "Current directory");
    const std::vector<std::string> lines = Lines(folders.text);
    ASSERT_EQ(lines.size(), 4u);  // the table manager names the tables folder
    EXPECT_EQ(lines[0].rfind("WAS133 Current Directory \t= ", 0), 0u);
    EXPECT_EQ(lines[2], "WAS133 Index Directory \t= " + m_kb.Base());
    EXPECT_EQ(lines[3], "WAS133 System Directory \t= " + m_kb.Base());

    m_app.m_options = TZOPT_TEST;
    EXPECT_NE(Run(33017).text.find("WAS119 WARNING: This is a Test version of tzui_tests"), std::string::npos);
}

TEST_F(TzMFrameDisplaysTest, MapWindowsNeedsAnActiveDocumentMapDocumentsListsEveryDocument) {
    EXPECT_EQ(Run(32857).caption, "");
    ASSERT_EQ(m_app.Lines().size() > 0, true);
    EXPECT_EQ(m_app.Lines().back().text.rfind("WAS102 Main Frame Window \t@ ", 0), 0u);
    EXPECT_EQ(m_app.Lines().back().level, 15);

    OpenGarden();
    const std::vector<std::string> windows = Lines(Run(32857).text);
    ASSERT_GE(windows.size(), 4u);
    EXPECT_EQ(windows[1].rfind("WAS102 Active MDIChildWnd \t@ ", 0), 0u);
    EXPECT_EQ(windows[2].rfind("WAS102 Document View \t\t@ ", 0), 0u);
    EXPECT_EQ(windows[3].rfind("WAS102 ParentFrame \t\t@ ", 0), 0u);

    const auto docs = Run(33019);
    EXPECT_EQ(docs.caption, "Map Documents");
    const std::vector<std::string> lines = Lines(docs.text);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_NE(lines[1].find("\tActive Document @ "), std::string::npos);
    EXPECT_EQ(lines[2].rfind("WAS120 Template\t@ ", 0), 0u);
    EXPECT_NE(lines[2].find("Garden"), std::string::npos);
    EXPECT_EQ(lines[3].rfind("WAS102 \t\tTzSDoc @ ", 0), 0u);
    EXPECT_NE(lines[4].find("\tdoc="), std::string::npos);
    for (const std::string& line : lines) EXPECT_TRUE(LoggedAt(line, 15)) << line;
}

TEST_F(TzMFrameDisplaysTest, ScreenSizesAndWindowMetricsComeFromTheScreenAndTheStyle) {
    const QSize screen = m_frame->GetWidget()->screen()->geometry().size();
    OpenGarden();
    const auto sizes = Run(32994);
    EXPECT_EQ(sizes.caption, "Screen Sizes");
    const std::vector<std::string> lines = Lines(sizes.text);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "WAS118 Size of screen (H V) = " + std::to_string(screen.width()) + ", " +
                            std::to_string(screen.height()));
    const TzRect client = m_frame->GetClientRect();
    EXPECT_EQ(lines[2], "WAS118 Main Frame Client View size (l,t,r,b) = 0,0:" + std::to_string(client.right) + "," +
                            std::to_string(client.bottom));
    EXPECT_EQ(lines[3].rfind("WAS118 Size of Child Frame = ", 0), 0u);
    EXPECT_EQ(lines[5].rfind("WAS118 Client View size (l,t,r,b) = 0,0:", 0), 0u);
    EXPECT_TRUE(LoggedAt(lines[0], 12));

    const auto metrics = Run(32953);
    EXPECT_EQ(metrics.caption, "Window Metrics");
    const std::vector<std::string> m = Lines(metrics.text);
    ASSERT_EQ(m.size(), 8u);
    EXPECT_EQ(m[0], "WAS117 Size of screen = " + std::to_string(screen.width()) + ", " +
                        std::to_string(screen.height()));
    const int scroll = m_frame->GetWidget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(m[7], "WAS117 Size of Horizontal scroll bar height = " + std::to_string(scroll));
    EXPECT_NE(m[6], "WAS117 Size of Single-line menu bar height = 0");
    EXPECT_TRUE(LoggedAt(m[7], 12));
}
