// The lab's topic checks on the sample knowledge base: the topic contents
// report, the topic scans, the reference counts and the log examination,
// through the lab plug-in loaded by name and read back from its screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <filesystem>
#include <fstream>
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
#include "tz/core/TzRACF.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/TzMFrameWnd.h"
#include "tz/ui/TzNDoc.h"

namespace {

const char* const kApples = "C:\\KB1\\Orchard\\HTX\\Apples\\Apples.htx";
const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";
const char* const kApplesFile = "Orchard/HTX/Apples/Apples.htx";

CTzDLMList& Plugins() {
    static auto* list = new CTzDLMList;
    return *list;
}

// The application over the sample knowledge base with the access-control
// component; the lab plug-in through the loader, every other call recorded.
class ChecksApp : public CTzKbUserApp {
public:
    ChecksApp() { m_mgr = new CTzTaskMgr; }
    ~ChecksApp() override { End(); }
    void End() {
        if (m_mgr) m_mgr->StopThreads();
        delete m_mgr;
        m_mgr = nullptr;
    }
    CTzTaskMgr* GetTaskMgr() override { return m_mgr; }
    CTzTaskMgr* GetTMgr() override { return m_mgr; }
    int RemoveThread(CTzTask* task) override { return m_mgr ? m_mgr->RemoveThread(task) : 0; }
    void AddThread(CTzTask* task, bool ordinary) override {
        if (m_mgr) m_mgr->AddThread(task, ordinary);
    }
    CObject* GetComponent(const std::string& name) override {
        if (name == "TzRacf") return &m_racf;
        return CTzKbUserApp::GetComponent(name);
    }
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        if (plugin == "TzBDLL14") return Plugins().CallDll(plugin, exportName, arg);
        auto* msg = static_cast<CTzNetMsg*>(arg);
        m_calls.push_back(plugin + " " + exportName + " " + std::to_string(msg ? msg->m_nType : 0));
        return 0;
    }
    std::vector<std::string> m_calls;

private:
    CTzTaskMgr* m_mgr = nullptr;
    CTzRACF m_racf;
};

class CTzChecksPageView : public CView {
    TZ_DECLARE_DYNCREATE(CTzChecksPageView)
};
TZ_IMPLEMENT_DYNCREATE(CTzChecksPageView, CView)

class ChecksFrame : public CTzMFrameWnd {
public:
    const CRuntimeClass* GetNodeViewClass() override { return TZ_RUNTIME_CLASS(CTzChecksPageView); }
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The Apples topic with a build date for every node: it passes every rule.
std::string CleanApples(const std::string& apples) {
    std::string text = apples;
    const std::string spurs = ";title() Fruiting spurs\r\n";
    text.insert(text.find(spurs) + spurs.size(), ";bdate:05/01/24\r\n");
    return text;
}

}  // namespace

class TzLabTopicChecks : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        TzSetPluginDir(TZ_LAB_PLUGIN_DIR);
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_LAB;
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_frame = new ChecksFrame;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
    }
    void TearDown() override {
        m_app.End();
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
                m_frame->GetNodeDocClass(), m_frame->GetChildFrameClass(), TZ_RUNTIME_CLASS(CTzChecksPageView)));
        return tmpl;
    }
    // The lab view on a topic, with the options word set.
    CTzLabV* StartLab(const std::string& topic, uint32_t options) {
        m_app.WriteProfileInt("Options", "LabOpt", static_cast<int>(options));
        if (!PageTemplate()->OpenDocumentFile(topic)) return nullptr;
        CTzLabV* view = nullptr;
        EXPECT_EQ(m_app.CallDll("TzBDLL14", "GetTzBLab", &view), 10);
        if (view) view->SetLabOptions(~0u, options);
        return view;
    }
    static std::string Current(CTzLabV* lab) {
        const std::string* node = lab->GetSDoc()->GetNodeName();
        return lab->GetSDoc()->GetFileName() + "/" + (node ? *node : std::string("-"));
    }
    std::filesystem::path Golden(const std::string& name) const {
        return std::filesystem::path(TZ_SOURCE_DIR) / "plugins/lab/tests/data" / name;
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("labchecks")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    ChecksApp m_app;
    ChecksFrame* m_frame = nullptr;
};

// ---- topic contents report ----

TEST_F(TzLabTopicChecks, FullContentsReportMatchesItsGolden) {
    CTzLabV* lab = StartLab(kApples, 0);
    ASSERT_NE(lab, nullptr);
    const std::string before = Current(lab);
    lab->BeginReport();
    CTzStatPak stats;
    for (const char* key : {"TextLen", "#Nodes", "#Links", "#Pts", "Missing", "non Grp", "non Sub", "Bad Ptr"})
        stats.AddKey(key);
    lab->DisplayTopicContents(true, true, &stats);
    EXPECT_EQ(lab->ScreenText(), ReadFile(Golden("ApplesContents.txt")));
    EXPECT_EQ(stats.GetCount("#Nodes"), 2u);
    EXPECT_EQ(stats.GetCount("#Pts"), 3u);
    EXPECT_EQ(Current(lab), before);
}
