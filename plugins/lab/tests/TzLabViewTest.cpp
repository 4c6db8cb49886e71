// The lab plug-in, loaded by name, on node documents of the sample knowledge
// base opened from the main frame on the offscreen platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzLabV.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/kb/TzOptions.h"
#include "tz/ui/TzMFrameWnd.h"
#include "tz/ui/TzNDoc.h"

namespace {

const char* const kFirstPage = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";
const char* const kOtherPage = "C:\\KB1\\Orchard\\HTX\\Orchard\\Orchard.top";
constexpr unsigned kViewLab = 33130;

// Plug-ins stay loaded to the end of the run: the templates they add to the
// program's document manager name their classes.
CTzDLMList& Plugins() {
    static auto* list = new CTzDLMList;
    return *list;
}

// The application over the sample knowledge base, calling plug-ins through
// the loader and recording the option words it stores.
class PluginApp : public CTzKbUserApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return Plugins().CallDll(plugin, exportName, arg);
    }
    bool WriteProfileInt(const std::string& s, const std::string& k, int v) override {
        if (s == "Options" && k == "LabOpt") m_labOptWrites.push_back(v);
        return CTzKbUserApp::WriteProfileInt(s, k, v);
    }
    std::vector<int> m_labOptWrites;
};

// Stands for the node view.
class CTzPageView : public CView {
    TZ_DECLARE_DYNCREATE(CTzPageView)
};
TZ_IMPLEMENT_DYNCREATE(CTzPageView, CView)

class PageFrame : public CTzMFrameWnd {
public:
    const CRuntimeClass* GetNodeViewClass() override { return TZ_RUNTIME_CLASS(CTzPageView); }
};

}  // namespace

class TzLabView : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_LAB;
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_frame = new PageFrame;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CDocTemplate* PageTemplate() {
        static CDocTemplate* tmpl = nullptr;
        if (!tmpl)
            tmpl = AfxGetDocManager()->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
                129, "\nTopic\nKnowledge Base Entry\nKnowledge Base Entry (*.TOP)\n.TOP\nWinTzB.Entry\nWinTzB Entry",
                m_frame->GetNodeDocClass(), m_frame->GetChildFrameClass(), TZ_RUNTIME_CLASS(CTzPageView)));
        return tmpl;
    }
    CTzNDoc* Open(const std::string& path) { return dynamic_cast<CTzNDoc*>(PageTemplate()->OpenDocumentFile(path)); }
    CTzLabV* GetLab() {
        CTzLabV* view = nullptr;
        EXPECT_EQ(m_app.CallDll("TzBDLL14", "GetTzBLab", &view), 10);
        return view;
    }
    static std::vector<CView*> LabViews(CTzNDoc* doc) {
        std::vector<CView*> out;
        const CRuntimeClass* lab = CRuntimeClass::FromName("CTzLabV");
        for (CView* v : doc->GetViews())
            if (lab && v->IsKindOf(lab)) out.push_back(v);
        return out;
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("labview")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    PluginApp m_app;
    PageFrame* m_frame = nullptr;
};

TEST_F(TzLabView, ViewTzBLabOpensOneLabViewPerNodeDocument) {
    CTzNDoc* page = Open(kFirstPage);
    ASSERT_NE(page, nullptr);
    m_frame->OnCmdMsg(kViewLab, TzCmdCall::Run, nullptr);
    std::vector<CView*> labs = LabViews(page);
    ASSERT_EQ(labs.size(), 1u);
    EXPECT_TRUE(page->IsLabViewActive());
    CTzLabV* lab = GetLab();
    ASSERT_EQ(lab, labs.front());
    EXPECT_EQ(lab->ScreenText(), "Knowledge Base Lab has started.\r\n");
    EXPECT_EQ(lab->GetParentFrame()->GetWindowText(), "TzB Lab: Garden.top");

    // Another document comes forward; asked again, the first lab view returns.
    CTzNDoc* other = Open(kOtherPage);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(m_frame->GetActiveNodeDoc(), other);
    static_cast<CMDIChildWnd*>(lab->GetParentFrame())->MDIActivate();
    EXPECT_EQ(GetLab(), lab);
    EXPECT_EQ(LabViews(page).size(), 1u);
    EXPECT_EQ(m_frame->MDIGetActive(), lab->GetParentFrame());

    // File New, Open, Save and Save As are greyed; View TzB Lab is greyed
    // and checked.
    for (unsigned id : {57600u, 57601u, 57603u, 57604u, kViewLab}) EXPECT_FALSE(lab->QueryCommand(id).m_bEnabled) << id;
    EXPECT_EQ(lab->QueryCommand(kViewLab).m_nCheck, 1);

    // File Close: the document's flag goes and the next call opens a new view.
    lab->OnCmdMsg(57602, TzCmdCall::Run, nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(page->IsLabViewActive());
    EXPECT_TRUE(LabViews(page).empty());
    static_cast<CMDIChildWnd*>(page->GetNodeView()->GetParentFrame())->MDIActivate();
    CTzLabV* again = GetLab();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(LabViews(page).size(), 1u);
    EXPECT_TRUE(page->IsLabViewActive());
}

TEST_F(TzLabView, WithoutANodeDocumentThereIsNoLabView) {
    CTzLabV* view = reinterpret_cast<CTzLabV*>(this);
    EXPECT_EQ(m_app.CallDll("TzBDLL14", "RunLab", nullptr), -10);
    EXPECT_EQ(m_app.CallDll("TzBDLL14", "GetTzBLab", &view), 0);
    EXPECT_EQ(view, nullptr);
}

// The word is stored only when it changes, and never with the bits a running
// command sets for itself.
TEST_F(TzLabView, LabOptionsStoreOnlyChangesAndNoInternalBits) {
    m_app.WriteProfileInt("Options", "LabOpt", LABOPT_DETAIL);
    m_app.m_labOptWrites.clear();
    ASSERT_NE(Open(kFirstPage), nullptr);
    CTzLabV* lab = GetLab();
    ASSERT_NE(lab, nullptr);
    EXPECT_TRUE(lab->TestLabOption(LABOPT_DETAIL));
    lab->SetLabOptions(0, 0);
    lab->SetLabOptions(0, LABOPT_DETAIL);
    EXPECT_TRUE(m_app.m_labOptWrites.empty());

    lab->SetLabOptions(0, LABOPT_APPLY | LABOPT_QUIET | LABOPT_REFERENCES);
    EXPECT_TRUE(lab->TestLabOption(LABOPT_APPLY));
    EXPECT_TRUE(m_app.m_labOptWrites.empty());
    lab->SetLabOptions(LABOPT_DETAIL, LABOPT_MAP);
    ASSERT_EQ(m_app.m_labOptWrites, std::vector<int>{LABOPT_MAP});
    lab->SetLabOptions(LABOPT_INTERNAL, 0);
    EXPECT_EQ(m_app.m_labOptWrites.size(), 1u);
    EXPECT_EQ(lab->GetLabOptions(), LABOPT_MAP);
}

// Report lines go into the screen buffer; a new report starts empty and as
// wide as the view's columns.
TEST_F(TzLabView, ReportLinesGoIntoTheScreenBuffer) {
    ASSERT_NE(Open(kFirstPage), nullptr);
    CTzLabV* lab = GetLab();
    ASSERT_NE(lab, nullptr);
    CTzLabReportSink& sink = *lab;
    sink.BeginReport();
    EXPECT_EQ(lab->ScreenText(), "");
    EXPECT_EQ(lab->DisplayWidth(), lab->GetPageLines());
    sink.WriteLine("one");
    sink.WriteLine("two\r\nthree");
    sink.WriteLine("");
    EXPECT_EQ(lab->ScreenText(), "one\r\ntwo\r\nthree\r\n\r\n");
}
