// The lab view's relocation walk, with the lab built into this program so
// that the walk itself can be driven: planned into the view's relocation
// list on "AList01.dbf", on the mini knowledge base.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbTestApp.h"
#include "TzLabV.h"
#include "TzMiniKb.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzAList.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/TzMFrameWnd.h"

// The lab plug-in's export, built into this program.
extern "C" int GetTzBLab(void* arg);

namespace {

const char* const kBeta = "C:\\KB1\\Home\\HTX\\Home\\Beta.htx";
const char* const kBetaFile = "Home/HTX/Home/Beta.htx";

// Beta with a hub node whose links reach every kind of walk line, and file
// pointers into Beta's chain and cycle.
const char* const kBetaExtra =
    ";start(Hub)\r\n;title() Hub\r\nSee ^Chain 1^, ^Cycle A^, ^Aardvark^, ^Nowhere^, ^Self^ and ^Hub^.\r\n"
    "Pointers: ^To Chain^ and ^To Cycle^.\r\n;end(Hub)\r\n;===========================\r\n"
    ";start(To Chain)\r\n;file() Beta.htx Chain 1\r\n;end(To Chain)\r\n;===========================\r\n"
    ";start(To Cycle)\r\n;file() Beta.htx Cycle B\r\n;end(To Cycle)\r\n;===========================\r\n";

class RelocationApp : public CTzKbUserApp {
public:
    RelocationApp() { m_mgr = std::make_unique<CTzTaskMgr>(); }
    ~RelocationApp() override { m_mgr->StopThreads(); }
    CTzTaskMgr* GetTaskMgr() override { return m_mgr.get(); }
    CTzTaskMgr* GetTMgr() override { return m_mgr.get(); }
    int RemoveThread(CTzTask* task) override { return m_mgr->RemoveThread(task); }
    void AddThread(CTzTask* task, bool ordinary) override { m_mgr->AddThread(task, ordinary); }
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return plugin == "TzBDLL14" && exportName == "GetTzBLab" ? GetTzBLab(arg) : 0;
    }
    void GetDateTimeText(std::string& text) override { text = "12/15/26 06:00"; }

private:
    std::unique_ptr<CTzTaskMgr> m_mgr;
};

class CTzRelocationPage : public CView {
    TZ_DECLARE_DYNCREATE(CTzRelocationPage)
};
TZ_IMPLEMENT_DYNCREATE(CTzRelocationPage, CView)

class RelocationFrame : public CTzMFrameWnd {
public:
    const CRuntimeClass* GetNodeViewClass() override { return TZ_RUNTIME_CLASS(CTzRelocationPage); }
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

class TzLabRelocation : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.Write(kBetaFile, m_kb.Read(kBetaFile) + kBetaExtra);
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_LAB;
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_frame = new RelocationFrame;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
    }
    void TearDown() override {
        AfxGetDocManager()->CloseAllDocuments();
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
                m_frame->GetNodeDocClass(), m_frame->GetChildFrameClass(), TZ_RUNTIME_CLASS(CTzRelocationPage)));
        return tmpl;
    }
    // The lab view on a node of Beta.
    CTzLabV* StartLab(const std::string& node) {
        m_app.WriteProfileInt("Options", "LabOpt", 0);
        if (!PageTemplate()->OpenDocumentFile(kBeta)) return nullptr;
        CTzLabV* view = nullptr;
        EXPECT_EQ(m_app.CallDll("TzBDLL14", "GetTzBLab", &view), 10);
        if (!view) return nullptr;
        view->SetLabOptions(~0u, 0);
        EXPECT_TRUE(view->GetSDoc()->ChangeFileNode("Beta.htx", node));
        return view;
    }

    TzProcessStateGuard m_state;
    TzMiniKb m_kb{TzTestFolder("labreloc")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    RelocationApp m_app;
    RelocationFrame* m_frame = nullptr;
};

// A relocation walk with no action list of its own plans into the view's
// relocation list "AList01.dbf": one "MoveNode" per reached node but the
// title node, one "CopyPointer" per pointer named, one "NormalizeTopic".
// Walked again, by the same view or by a later one, nothing is planned twice.
TEST_F(TzLabRelocation, WalkPlansIntoTheRelocationListOnce) {
    // In walk order, as the map's cluster listing shows them.
    std::string expected;
    for (const char* record : {"MoveNode<>Hub", "CopyPointer<>Aardvark", "MoveNode<>Chain 1", "MoveNode<>Chain 2",
                               "MoveNode<>Chain 3", "MoveNode<>Cycle A", "MoveNode<>Cycle B", "MoveNode<>Self",
                               "CopyPointer<>To Chain", "CopyPointer<>To Cycle", "NormalizeTopic<>Beta.htx"})
        expected += std::string(record) + "<>Beta.htx<>Target.htx<>|";
    auto actions = [this] {
        std::string text = ReadFile(m_kb.Kb("AList01.dbf"));
        std::string names;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find("\r\n", at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            // state <> 0 <> id <> date <> time <> action <> ...
            size_t field = 0;
            for (int n = 0; n < 5 && field != std::string::npos; ++n) field = line.find("<>", field) + 2;
            EXPECT_EQ(line.substr(0, 3), "0<>") << line;
            names += line.substr(field) + "|";
            at = end + 2;
        }
        return names;
    };
    std::string first;
    {
        CTzLabV* lab = StartLab("Hub");
        ASSERT_NE(lab, nullptr);
        ASSERT_EQ(lab->GetActionList(), nullptr);
        lab->SetRelocation(true, "Target.htx");
        const int plans = lab->MapNodeLinksEx(false, false);
        EXPECT_EQ(lab->MapNodeLinksEx(false, false), plans);  // offered again, refused
        lab->MapNodeLinks(false, false);  // the plain walk offers the same plans
        CTzAList* list = lab->GetActionList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetMode(), 1);
        ASSERT_TRUE(list->SaveModified());
        first = actions();
        EXPECT_EQ(first, expected);
        EXPECT_EQ(plans, 7);
        // A second run on a list read from the file again: every plan is
        // still pending there, so the list takes none of them.
        CTzAList again(uint8_t{1});
        lab->SetActionList(&again);
        EXPECT_EQ(lab->MapNodeLinksEx(false, false), plans);
        EXPECT_FALSE(again.IsModified());
        EXPECT_EQ(again.GetTable().GetText(), ReadFile(m_kb.Kb("AList01.dbf")));
        lab->SetActionList(list);
        lab->SetRelocation(false, "Target.htx");
    }
    EXPECT_EQ(actions(), first);
}

