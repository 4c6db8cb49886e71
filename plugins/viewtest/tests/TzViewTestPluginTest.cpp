// The view test plug-in, loaded by name, on node documents of the sample
// knowledge base opened from the main frame on the offscreen platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include <map>
#include <memory>
#include <string>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

const char* const kFirstPage = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";
const char* const kOtherPage = "C:\\KB1\\Orchard\\HTX\\Orchard\\Orchard.top";

// The application over the sample knowledge base, calling plug-ins through
// its own loader. The plug-ins bind to the application when they load (the
// administration plug-in keeps it for its exports), so they are unloaded
// while it is still the current one; the view plug-in takes its templates
// with it.
class PluginApp : public CTzKbUserApp {
public:
    ~PluginApp() override { m_plugins.reset(); }
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return m_plugins->CallDll(plugin, exportName, arg);
    }

private:
    std::unique_ptr<CTzDLMList> m_plugins = std::make_unique<CTzDLMList>();
};

// Stands for the node view until the program has one.
class CTzPageView : public CView {
    TZ_DECLARE_DYNCREATE(CTzPageView)
};
TZ_IMPLEMENT_DYNCREATE(CTzPageView, CView)

// The main frame, with the page view as its node view.
class PageFrame : public CTzMFrameWnd {
public:
    const CRuntimeClass* GetNodeViewClass() override { return TZ_RUNTIME_CLASS(CTzPageView); }
};

}  // namespace

class TzViewTestPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_frame = new PageFrame;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        PageTemplate();
        ContentTemplate();
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The topic entries' and topic contents' templates, built from the main
    // frame's classes.
    CDocTemplate* PageTemplate() { return Template(129, "Entry"); }
    CDocTemplate* ContentTemplate() { return Template(132, "Content"); }
    CDocTemplate* Template(unsigned id, const std::string& kind) {
        static std::map<unsigned, CDocTemplate*> made;
        CDocTemplate*& tmpl = made[id];
        if (!tmpl)
            tmpl = AfxGetDocManager()->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
                id, "\nTopic\nKnowledge Base " + kind + "\nKnowledge Base " + kind + " (*.TOP)\n.TOP\nWinTzB." + kind +
                        "\nWinTzB " + kind,
                m_frame->GetNodeDocClass(), m_frame->GetChildFrameClass(), TZ_RUNTIME_CLASS(CTzPageView)));
        return tmpl;
    }
    CTzNDoc* Open(const std::string& path) { return dynamic_cast<CTzNDoc*>(PageTemplate()->OpenDocumentFile(path)); }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("viewtest")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    PluginApp m_app;
    PageFrame* m_frame = nullptr;
};

TEST_F(TzViewTestPlugin, OpensItsViewOnTheFirstPageAndBringsItForward) {
    CDocument* opened = AfxGetDocManager()->OpenDocumentFile(kFirstPage);
    auto* page = dynamic_cast<CTzNDoc*>(opened);
    ASSERT_NE(page, nullptr);
    // The document keeps its file, read-only, and the topic document has it.
    ASSERT_NE(page->GetKeptFile(), nullptr);
    EXPECT_EQ(page->GetKeptPath(), kFirstPage);
    EXPECT_TRUE(page->IsFileReleased());
    EXPECT_EQ(page->GetTopicFileName(), "Garden.top");
    EXPECT_EQ(m_frame->GetActiveNodeDoc(), page);

    ASSERT_EQ(m_app.CallDll("TzBDLL96", "RunTestView", nullptr), 10);
    const CRuntimeClass* testView = CRuntimeClass::FromName("CTzTestView");
    ASSERT_NE(testView, nullptr);
    ASSERT_EQ(page->GetViews().size(), 2u);
    CView* view = page->GetViews().back();
    EXPECT_TRUE(view->IsKindOf(testView));
    EXPECT_TRUE(page->IsDevViewActive());
    EXPECT_EQ(qobject_cast<QLabel*>(view->GetWidget())->text(), QStringLiteral("Garden.top"));

    // Another page comes forward; the plug-in's view is brought back.
    CTzNDoc* other = Open(kOtherPage);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(m_frame->GetActiveNodeDoc(), other);
    EXPECT_EQ(m_frame->ActivateViewOfClass(page, testView), view);
    EXPECT_EQ(m_frame->MDIGetActive(), view->GetParentFrame());
    // Asked again on the same document, the plug-in brings its view forward.
    ASSERT_EQ(m_app.CallDll("TzBDLL96", "RunTestView", nullptr), 10);
    EXPECT_EQ(page->GetViews().size(), 2u);

    // The view's frame closing clears its flag; the document stays.
    view->GetParentFrame()->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents();  // the view is deleted once the loop is idle
    EXPECT_FALSE(page->IsDevViewActive());
    EXPECT_EQ(page->GetViews().size(), 1u);
}

// The pending name is taken by the next node document alone: the document
// the remote view opens goes to the other system (no node-server client
// here, so it fails), and the open after it uses its own path.
TEST_F(TzViewTestPlugin, TheNextNodeDocumentTakesThePendingNameOnce) {
    EXPECT_FALSE(m_frame->OpenRSOView("SYS1", "Node1", "RSO1.ctl", "Topic1.htx"));
    EXPECT_TRUE(m_app.Logged("DAS222 Request to start RSO Client."));

    m_app.ClearLines();
    CTzNDoc* page = Open(kFirstPage);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(m_app.Logged("DAS222 Request to start RSO Client."));
    EXPECT_EQ(page->GetTopicFileName(), "Garden.top");
    ASSERT_NE(page->GetKeptFile(), nullptr);
}

TEST_F(TzViewTestPlugin, WithoutANodeDocumentThePlugInDeclines) {
    EXPECT_EQ(m_app.CallDll("TzBDLL96", "RunTestView", nullptr), -10);
}

// Closing the node views leaves the plug-in's view, and with it the document.
TEST_F(TzViewTestPlugin, ClosingTheNodeViewsLeavesThePlugInView) {
    CTzNDoc* page = Open(kFirstPage);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(m_app.CallDll("TzBDLL96", "RunTestView", nullptr), 10);
    CView* nodeView = page->GetNodeView();
    ASSERT_NE(nodeView, nullptr);
    EXPECT_TRUE(nodeView->IsKindOf(TZ_RUNTIME_CLASS(CTzPageView)));

    page->CloseNodeViews();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(page->GetViews().size(), 1u);
    EXPECT_TRUE(page->GetViews().front()->IsKindOf(CRuntimeClass::FromName("CTzTestView")));
    EXPECT_EQ(page->GetNodeView(), nullptr);
    EXPECT_TRUE(page->IsDevViewActive());
}
