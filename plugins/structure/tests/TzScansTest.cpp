// The topic scan, the pointer scan and the topic analysis through the real
// loader, with their dialogs as offscreen Qt widgets, over a copy of the
// mini knowledge base whose file table lists every topic, with a node
// document open on its first page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <strings.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbTables.h"
#include "TzMiniKb.h"
#include "TzNullFrame.h"
#include "TzQtTestApp.h"
#include "TzStructTestApp.h"
#include "TzTestFolder.h"
#include "TzWorker.h"
#include "tz/core/TzAList.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"
#include "tz/platform/Format.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDll = "TzBDLL11";
constexpr unsigned kWaitMs = 20000;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Golden(const std::string& name) {
    return ReadFile(fs::path(TZ_SOURCE_DIR) / "plugins/structure/tests/data" / name);
}

// The application with the pending-action list as its component "TzAList"
// and a clock text that stands still.
class ScanApp : public StructApp {
public:
    CObject* GetComponent(const std::string& name) override {
        if (strcasecmp(name.c_str(), "TzAList") != 0) return StructApp::GetComponent(name);
        if (!m_withActions) return nullptr;
        if (!m_actions) m_actions = std::make_unique<CTzAList>();
        return m_actions.get();
    }
    void GetDateTimeText(std::string& text) override { text = "12/15/26 06:00"; }

    bool m_withActions = true;
    std::unique_ptr<CTzAList> m_actions;
};

// A node document open on a topic: what the scans take their start from.
class OpenNodeDoc : public CTzNullNDoc {
public:
    CTzSDoc* GetSDoc() override { return &m_sdoc; }
    CTzSDoc m_sdoc;
};

class ScanFrame : public CTzNullMFrame {
public:
    CTzNDocLink* FindFirstNodeDoc() override { return m_doc; }
    CTzNDocLink* m_doc = nullptr;
};

class ScanPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        tz::SetClock([] { return std::time_t(1781500000); });
        kb.emplace(TzTestFolder("structscan"));
        app.emplace();
        ASSERT_EQ(app->LoadTables(), 1);
        ListTopics();
        app->SetMainFrame(&frame);
        ndoc.emplace();
        ASSERT_TRUE(ndoc->m_sdoc.ChangeFileNode("KB1.top", "KB1"));
        frame.m_doc = &*ndoc;
        TzWorkerBlock* out[4] = {};
        ASSERT_EQ(Call("StructureBlocks", out), 1);
        for (int i = 0; i < 4; ++i) blocks[i] = out[i];
    }
    void TearDown() override {
        CloseDialogs();
        frame.m_doc = nullptr;
        ndoc.reset();
        if (app) app->m_actions.reset();
        app.reset();
        kb.reset();
        tz::SetClock({});
    }

    // Every topic of the base's folders, with its folder's number.
    void ListTopics() {
        CTzD* paths = app->GetPathTable();
        CTzF* files = app->GetFileTable();
        for (int n = 1; n <= paths->GetDirCount(); ++n) {
            for (const auto& e : fs::directory_iterator(tz::NativePath(*paths->GetDirAt(n)))) {
                const std::string ext = e.path().extension().string();
                if (strcasecmp(ext.c_str(), ".htx") == 0 || strcasecmp(ext.c_str(), ".top") == 0)
                    TzAddFile(*files, e.path().filename().string(), static_cast<uint16_t>(n));
            }
        }
    }

    int Call(const char* name, void* arg = nullptr) { return app->CallDll(kDll, name, arg); }
    bool PumpUntil(const std::function<bool()>& done) { return TzPumpUntil(done, kWaitMs); }

    static QDialog* Dialog(int templateId) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("dlg%1").arg(templateId) && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    QDialog* WaitForDialog(int templateId) {
        QDialog* dlg = nullptr;
        PumpUntil([&] { return (dlg = Dialog(templateId)) != nullptr; });
        return dlg;
    }
    static std::string Output(QDialog* dlg) {
        // The edit keeps line ends as LF; the report's CR LF are compared so.
        std::string text = dlg->findChild<QPlainTextEdit*>(QStringLiteral("ctl1392"))->toPlainText().toStdString();
        std::string out;
        for (char c : text)
            if (c != '\r') out += c;
        return out;
    }
    static void Press(QDialog* dlg, int id) {
        dlg->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(id))->click();
    }
    void CloseDialogs() {
        for (int id : {252, 243, 254})
            if (QDialog* dlg = Dialog(id)) Press(dlg, IDCANCEL);
        PumpUntil([&] {
            return app->m_mgr->GetCount() == 0 && !Dialog(252) && !Dialog(243) && !Dialog(254);
        });
    }
    // Until the kind's worker has started and ended, and what it posted to
    // the dialog is there.
    bool WaitForWorker(int kind, const char* startLine) {
        if (!PumpUntil([&] { return app->Logged(startLine) && blocks[kind]->State() == TZ_WORKER_IDLE; }))
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return true;
    }
    // The export with the option word; the dialog's output once its worker ended.
    std::string Run(const char* exportName, uint32_t options, int kind, int templateId, const char* startLine) {
        app->ClearLines();
        CTzNetMsg msg;
        msg.m_nType = options;
        EXPECT_GT(Call(exportName, &msg), 0) << exportName;
        QDialog* dlg = WaitForDialog(templateId);
        EXPECT_NE(dlg, nullptr);
        if (!dlg || !WaitForWorker(kind, startLine)) return "(no run)";
        const std::string out = Output(dlg);
        CloseDialogs();
        return out;
    }
    std::string ScanTopics(uint32_t options) {
        return Run("ScanAllTzBTopics", options, 1, 252, "LIS132 ScanTopics is Starting.");
    }
    std::string Analyze(uint32_t options) {
        return Run("AnalyzeTopics", options, 3, 254, "LIS135 AnalyzeTopics is Starting.");
    }
    std::string Topic(const std::string& rel) { return kb->Read(rel); }

    std::optional<TzMiniKb> kb;
    std::optional<ScanApp> app;
    ScanFrame frame;
    std::optional<OpenNodeDoc> ndoc;
    TzScriptedAnswerer boxes;
    TzWorkerBlock* blocks[4] = {};
};

TEST_F(ScanPlugin, Explore) {
    const uint32_t words[] = {0x4080604, 0, 0x100000 | 4, 0x1484};
    for (uint32_t w : words) {
        std::string out = w == 0x1484 ? Analyze(w) : ScanTopics(w);
        std::ofstream(TzFormat("/tmp/x/out-%x.txt", w)) << out;
        std::ofstream(TzFormat("/tmp/x/log-%x.txt", w)) << [&] {
            std::string s;
            for (auto& t : app->Texts()) s += t + "\n";
            return s;
        }();
    }
    std::ofstream("/tmp/x/kb1.top") << Topic("Home/HTX/Home/KB1.top");
    std::ofstream("/tmp/x/wa.htx") << Topic("Home/HTX/Home/WorkArea.htx");
}

}  // namespace
