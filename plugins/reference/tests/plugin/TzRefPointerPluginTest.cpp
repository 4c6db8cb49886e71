// A reference pointer of a topic file followed in the node view, with the
// reference plug-in loaded by name and its reference file open: the
// pointer's number becomes the current reference, the summary view shows it
// and the node view goes back to the node the link was followed from.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <string>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzRefDll.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzOptions.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

namespace {

const char* const kApples = "C:\\KB1\\Orchard\\HTX\\Apples\\Apples.htx";

// The reference plug-in through a real loader; the program's other calls
// (the first start's set-up) get the test application's answer.
class RefLoaderApp : public CTzKbUserApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        if (plugin != kTzRefDll) return CTzKbUserApp::CallDll(plugin, exportName, arg);
        return loader.CallDll(plugin, exportName, arg);
    }
    CTzDLMList loader;
};

class RefPointerPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        TzSetPluginDir(TZ_REF_PLUGIN_DIR);
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options = TZOPT_REFERENCE;
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        m_frame->GetWidget()->resize(1200, 800);
        m_frame->GetWidget()->show();
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        ASSERT_GE(added, 2);
    }
    void TearDown() override {
        if (CTzRefMgr* manager = Manager())
            while (CDocument* doc = manager->FindRefDoc()) doc->OnCloseDocument();
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        AfxSetMainWnd(nullptr);
        Settle();
        TzSetPluginDir({});
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    CTzRefMgr* Manager() {
        CTzRefMgr* manager = nullptr;
        return m_app.CallDll(kTzRefDll, kTzExportGetRefMgr, &manager) == 11 ? manager : nullptr;
    }
    // Apples gets a link "Book" to a reference pointer whose node part is
    // the text given.
    void AddReferencePointer(const std::string& reference) {
        std::string apples = m_kb.Read("Orchard/HTX/Apples/Apples.htx");
        const std::string links = " -^Winter Pruning^\r\n";
        apples.replace(apples.find(links), links.size(), links + " -^Book^\r\n");
        apples += ";start(Book)\r\n;dbf() RefFile.flr " + reference + "\r\n;end(Book)\r\n";
        m_kb.Write("Orchard/HTX/Apples/Apples.htx", apples);
    }
    CTzNView* Open(const std::string& path) {
        auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(path));
        return doc ? dynamic_cast<CTzNView*>(doc->GetNodeView()) : nullptr;
    }
    // Selects the link and follows it with Enter, as the menus do.
    void Follow(CTzNView& view, const std::string& text) {
        auto& screen = view.Screen();
        for (int n = 0; n < screen.LinkCount(); ++n) {
            if (screen.Link(n).text != text) continue;
            view.SelectLink(n);
            m_frame->RunFrameCommand(32796);
            Settle();
            return;
        }
        FAIL() << "no link " << text;
    }
    bool HasChild(const QString& title) const {
        for (QMdiSubWindow* sub : m_frame->GetMdiArea()->subWindowList())
            if (sub->windowTitle() == title) return true;
        return false;
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("refpointer")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    RefLoaderApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
};

TEST_F(RefPointerPlugin, APointerSelectsItsReferenceAndShowsTheSummary) {
    ASSERT_EQ(m_app.CallDll(kTzRefDll, kTzExportRunRef, nullptr), 10);
    Settle();
    CTzRefMgr* manager = Manager();
    ASSERT_NE(manager, nullptr);
    CTzRefDoc* refDoc = manager->FindRefDocOptions();
    ASSERT_NE(refDoc, nullptr);
    const int first = refDoc->GetFirstRefNo();
    ASSERT_GE(refDoc->GetLastRefNo(), first + 2);
    ASSERT_NE(refDoc->GetCurRefNo(), first + 2);
    refDoc->SetSummary(0);
    ASSERT_FALSE(HasChild("Reference Summary"));

    // The number at the start of the node part counts; the letters after it
    // do not.
    AddReferencePointer(" " + std::to_string(first + 2) + "abc");
    CTzNView* view = Open(kApples);
    ASSERT_NE(view, nullptr);
    const size_t boxes = m_boxes.Texts().size();
    Follow(*view, "Book");
    EXPECT_EQ(refDoc->GetCurRefNo(), first + 2);
    EXPECT_TRUE(refDoc->IsSummaryOn());
    EXPECT_TRUE(HasChild("Reference Summary"));
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
    EXPECT_EQ(view->m_strNodeName, "Apples");
    EXPECT_EQ(view->GetNodeLevel(), 0);
}

}  // namespace
