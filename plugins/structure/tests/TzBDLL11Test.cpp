// The structure plug-in through the real loader, its dialogs as offscreen
// Qt widgets driven as a user does: the structure build from the dialog's
// OK to the golden table, the structure analysis, and the start and stop
// cases of the four task kinds.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbTestApp.h"
#include "TzMiniKb.h"
#include "TzNullFrame.h"
#include "TzQtTestApp.h"
#include "TzStructTestApp.h"
#include "TzTestFolder.h"
#include "TzWorker.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/Clock.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDll = "TzBDLL11";
constexpr unsigned kWaitMs = 20000;

std::string Golden(const std::string& name) {
    std::ifstream in(fs::path(TZ_SOURCE_DIR) / "plugins/structure/tests/data" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class StructurePlugin : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        tz::SetClock([] { return std::time_t(1781500000); });
        kb.emplace(TzTestFolder("structdll"));
        app.emplace();
        ASSERT_EQ(app->LoadTables(), 1);
        app->SetMainFrame(&frame);
        TzWorkerBlock* out[4] = {};
        ASSERT_EQ(Call("StructureBlocks", out), 1);
        for (int i = 0; i < 4; ++i) blocks[i] = out[i];
    }
    void TearDown() override {
        app.reset();
        kb.reset();
        tz::SetClock({});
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
    static QString Status(QDialog* dlg) {
        return dlg->findChild<QLineEdit*>(QStringLiteral("ctl1067"))->text();
    }
    static void Press(QDialog* dlg, int id) {
        dlg->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(id))->click();
    }
    // Until every task has ended and its object is gone.
    bool WaitForTasksToEnd() {
        return PumpUntil([&] { return app->m_mgr->GetCount() == 0 && app->LoggedPrefix("LIS999"); });
    }
    std::vector<std::string> Lifecycle() {
        std::vector<std::string> out;
        for (const std::string& t : app->Texts())
            if (t.rfind("LI", 0) == 0 && t.rfind("LIS121", 0) != 0 && t.rfind("LIS990", 0) != 0) out.push_back(t);
        return out;
    }

    std::optional<TzMiniKb> kb;
    std::optional<StructApp> app;
    CTzNullMFrame frame;
    TzWorkerBlock* blocks[4] = {};
};

// The File Name dialog, answered with `name` (empty: Cancel) once it shows;
// `whileOpen` runs first, while the worker waits for the answer.
class FileNameAnswer {
public:
    FileNameAnswer(std::string name, std::function<void()> whileOpen) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, name, whileOpen] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            m_timer.stop();
            auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("ctl1073"));
            proposed = edit->text().toStdString();
            if (whileOpen) whileOpen();
            if (name.empty()) return dlg->reject();
            edit->setText(QString::fromStdString(name));
            dlg->findChild<QAbstractButton*>(QStringLiteral("ctl1"))->click();
        });
        m_timer.start(5);
    }
    std::string proposed;

private:
    QTimer m_timer;
};

TEST_F(StructurePlugin, BuildStructureWalksFromTheTypedTopicAndAnalysisReportsIt) {
    TzScriptedAnswerer boxes;
    boxes.Answer(IDOK);  // "Starting to read all files"
    ASSERT_EQ(Call("BuildStructure"), 2);
    QDialog* dlg = WaitForDialog(273);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("BuildStructure"));
    ASSERT_TRUE(PumpUntil([&] { return Status(dlg) == QStringLiteral("Press OK to start."); }));

    int second = 0;
    FileNameAnswer answer("KB1.top", [&] { second = Call("BuildStructure"); });
    Press(dlg, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return Status(dlg) == QStringLiteral("Build complete."); }));
    EXPECT_EQ(answer.proposed, "Top.top");
    EXPECT_EQ(second, -2) << "a second build while the walk runs";
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text, "LIS120 Starting to read all files: ENTER to Continue");
    EXPECT_EQ(boxes.Boxes()[0].caption, "BuildStructure");
    EXPECT_EQ(boxes.Boxes()[0].style & MB_TYPEMASK, MB_OKCANCEL);
    EXPECT_EQ(kb->Read("../Sys/TzB/DBF/TzStruct.dbf"), Golden("TzStruct.dbf"));
    // Topics opened, records added, statements, text nodes, pointer nodes,
    // duplicates, table lines read; the File IQ of 19 / 12 and 20 / 12.
    EXPECT_TRUE(app->Logged("LIS990 BldStruct 12 12 44 19 20 1 14"));
    EXPECT_TRUE(app->Logged("LIS990 Average TzB File IQ = 20.0 "));

    // OK once the walk has ended closes the dialog. The status goes up
    // before the worker's thread ends: its end is the block's word at 0.
    ASSERT_TRUE(PumpUntil([&] { return blocks[0]->State() == TZ_WORKER_IDLE; }));
    Press(dlg, IDOK);
    ASSERT_TRUE(WaitForTasksToEnd());
    EXPECT_EQ(Lifecycle(), (std::vector<std::string>{
                               "LIS120 ScanAllFiles is Starting.",
                               "LIS900 CTzBuildStructureDlg OnCancel.",
                               "LIX123 ScanAllFiles Thread not active.",
                               "LIS900 CTzBuildStructureDlg OnDestroy.",
                               "LIS997 CTzBuildStructureDlg PostNcDestroy.",
                               "LIS998 CTzBuildStructureTask ExitInstance",
                               "LIS999 CTzBuildStructureTask is released.",
                           }));

    ASSERT_EQ(Call("AnalyzeStructure"), 3);
    EXPECT_TRUE(app->Logged("LIS990 TzBLvLs 8 3 1 0 0 0 0 0 12"));
    EXPECT_EQ(kb->Read("Home/HTX/Home/WorkArea.htx"), Golden("WorkAreaMini.htx"));
}

TEST_F(StructurePlugin, ExportsAnswerWithTheirNumbers) {
    CTzNetMsg msg;
    msg.m_nType = 0x4080604;
    EXPECT_EQ(Call("Test01", &msg), 1);
    fs::create_directories(kb->Root() / "Sys/TzB/DBF");
    std::ofstream(kb->Root() / "Sys/TzB/DBF/TzStruct.dbf", std::ios::binary);
    EXPECT_EQ(Call("AnalyzeStructure"), -3) << "an empty table";
    const struct {
        const char* name;
        int kind;
        int busy;
    } cases[] = {{"BuildStructure", 0, -2}, {"ScanAllTzBTopics", 1, -4}, {"ScanAllTzBPointers", 2, -5},
                 {"AnalyzeTopics", 3, -6}};
    for (const auto& c : cases) {
        blocks[c.kind]->SetOptions(7);
        ASSERT_TRUE(blocks[c.kind]->Claim());
        EXPECT_EQ(Call(c.name, &msg), c.busy) << c.name;
        EXPECT_EQ(blocks[c.kind]->Options(), 7u) << c.name << ": a refused call keeps the running options";
        blocks[c.kind]->Release();
        Call("FailNextTask");
        EXPECT_EQ(Call(c.name, &msg), c.busy) << c.name << ": no thread";
    }
    EXPECT_EQ(app->m_mgr->GetCount(), 0u);
    ASSERT_EQ(Call("ScanAllTzBTopics", &msg), 4);
    EXPECT_EQ(blocks[1]->Options(), 0x4080604u) << "the type word, whole";
    ASSERT_NE(WaitForDialog(252), nullptr);
    app->m_mgr->StopThreads();
    ASSERT_EQ(Call("AnalyzeTopics"), 6);
    EXPECT_EQ(blocks[3]->Options(), 0u) << "no message: option word 0";
    ASSERT_NE(WaitForDialog(254), nullptr);
    app->m_mgr->StopThreads();
}

// The start question refused, then the dialog closed while the question is
// open: the walk writes nothing, and the worker does not wait for an answer.
TEST_F(StructurePlugin, StartQuestionCancelledOrAbandonedLeavesTheTable) {
    fs::create_directories(kb->Root() / "Sys/TzB/DBF");
    std::ofstream(kb->Root() / "Sys/TzB/DBF/TzStruct.dbf", std::ios::binary) << "old";
    TzScriptedAnswerer boxes;
    ASSERT_EQ(Call("BuildStructure"), 2);
    QDialog* dlg = WaitForDialog(273);
    ASSERT_NE(dlg, nullptr);
    {
        boxes.Answer(IDOK);
        FileNameAnswer cancel("", nullptr);
        Press(dlg, IDOK);
        ASSERT_TRUE(PumpUntil([&] { return app->Logged("LIS120 ScanAllFiles is Starting."); }));
        ASSERT_TRUE(PumpUntil([&] { return blocks[0]->State() == TZ_WORKER_IDLE; }));
    }
    EXPECT_FALSE(app->LoggedPrefix("LIS121")) << "the walk did not begin";
    EXPECT_NE(Dialog(273), nullptr) << "the dialog stays open";

    // OK again (the ended worker held): the dialog closes. A new one asks
    // again, and is closed while the question is open.
    Press(dlg, IDOK);
    ASSERT_TRUE(WaitForTasksToEnd());
    ASSERT_TRUE(PumpUntil([] { return Dialog(273) == nullptr; }));
    app->ClearLines();
    ASSERT_EQ(Call("BuildStructure"), 2);
    dlg = WaitForDialog(273);
    ASSERT_NE(dlg, nullptr);
    boxes.Answer(IDOK);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!QApplication::activeModalWidget()) return;
        timer.stop();
        Press(dlg, IDCANCEL);
    });
    timer.start(5);
    Press(dlg, IDOK);
    ASSERT_TRUE(WaitForTasksToEnd());
    EXPECT_TRUE(PumpUntil([] { return QApplication::activeModalWidget() == nullptr; })) << "the question went too";
    EXPECT_TRUE(app->Logged("LIS123 Request for ScanAllFiles to shutdown issued."));
    EXPECT_FALSE(app->LoggedPrefix("LIE123")) << "the stop did not time out";
    EXPECT_EQ(blocks[0]->State(), TZ_WORKER_IDLE);
    EXPECT_EQ(kb->Read("../Sys/TzB/DBF/TzStruct.dbf"), "old");
}

// How each kind starts and stops its worker. With no topic listed the
// scans' and the analysis' own workers end at once; a test worker that runs
// until it is stopped stands in for them where a running worker is needed.
TEST_F(StructurePlugin, EachKindStartsAndStopsAsItsTableSays) {
    const struct Kind {
        const char* exportName;
        int kind;
        int templateId;
        const char* dlg;          // the dialog class in the lines
        const char* started;      // the worker's start line
        const char* stopRequest;  // the stop request of the stop routine
        bool startsOnCommand;     // TASK_CMD_START, else OK ("Scan")
        const char* emptyList;    // what the kind's own worker says of an empty file table
    } kinds[] = {
        {"BuildStructure", 0, 273, "CTzBuildStructureDlg", "LIS120 ScanAllFiles is Starting.",
         "LIS123 Request for ScanAllFiles to shutdown issued.", false, nullptr},
        {"ScanAllTzBTopics", 1, 252, "CTzScanTopicsDlg", "LIS132 ScanTopics is Starting.",
         "LIS124 Request for ScanAllTopics to shutdown issued.", true, "LIS125 File List One is empty."},
        {"ScanAllTzBPointers", 2, 243, "CTzScanPointersDlg", "LIS127 ScanPointers is Starting.",
         "LIS126 Request for ScanAllPointers to shutdown issued.", false, "LIS128 File List One is empty."},
        {"AnalyzeTopics", 3, 254, "CTzAnalyzeTopicsDlg", "LIS135 AnalyzeTopics is Starting.",
         "LIS136 Request for AnalyzeTopics to shutdown issued.", true, "LNX121 File List One is empty."},
    };
    enum Close { kCancel, kCloseBox, kStopCommand, kOk };
    const int kNumber[] = {2, 4, 5, 6};  // the exports' own numbers
    TzScriptedAnswerer boxes;
    const auto open = [&](const Kind& k) {
        app->ClearLines();
        EXPECT_EQ(Call(k.exportName), kNumber[k.kind]) << k.exportName;
        return WaitForDialog(k.templateId);
    };
    const auto close = [&](const Kind& k, QDialog* dlg, Close how) {
        if (how == kCancel) Press(dlg, IDCANCEL);
        if (how == kOk) Press(dlg, IDOK);
        if (how == kCloseBox) dlg->close();
        if (how == kStopCommand)
            app->m_mgr->PostToTask(app->LastTask(), WM_TZ_TASK_COMMAND, TASK_CMD_STOP, 0);
        EXPECT_TRUE(WaitForTasksToEnd()) << k.exportName << " " << how;
        EXPECT_TRUE(PumpUntil([&] { return Dialog(k.templateId) == nullptr; })) << k.exportName;
    };
    const auto logged = [&](const std::string& line) { return app->Logged(line); };
    // The topic scan's own order of lines, when it is cancelled once its
    // worker has ended (the dialog stays open for its report).
    {
        QDialog* dlg = open(kinds[1]);
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return logged(kinds[1].emptyList) && blocks[1]->State() == TZ_WORKER_IDLE; }));
        EXPECT_NE(Dialog(252), nullptr);
        close(kinds[1], dlg, kCancel);
    }
    EXPECT_EQ(Lifecycle(), (std::vector<std::string>{
                               "LIS132 ScanTopics is Starting.",
                               "LIS125 File List One is empty.",
                               "LIS900 CTzScanTopicsDlg OnCancel.",
                               "LIS131 Request for ScanTopics to shutdown issued.",
                               "LIS900 CTzScanTopicsDlg OnDestroy.",
                               "LIS130 CTzScanTopicsDlg PostNcDestroy.",
                               "LIX124 ScanAllTopics Thread not active.",
                               "LIS998 CTzScanTopicsTask ExitInstance",
                               "LIS999 CTzScanTopicsTask is released.",
                           }));


    for (const Kind& k : kinds) {
        const std::string dlgName = k.dlg;
        // Without a running worker: every way of closing ends the task; the
        // scans' own workers find no topic listed and end at once.
        for (Close how : {kCancel, kCloseBox, kStopCommand}) {
            QDialog* dlg = open(k);
            ASSERT_NE(dlg, nullptr) << k.exportName;
            if (k.emptyList) {
                if (k.kind == 2) Press(dlg, IDOK);
                EXPECT_TRUE(PumpUntil([&] { return logged(k.emptyList) && blocks[k.kind]->State() == TZ_WORKER_IDLE; }))
                    << k.exportName;
            }
            close(k, dlg, how);
            EXPECT_EQ(logged(k.started), k.emptyList != nullptr) << k.exportName;
            EXPECT_TRUE(logged("LIS900 " + dlgName + " OnCancel.")) << k.exportName << " " << how;
            EXPECT_EQ(logged("LIS900 " + dlgName + " OnClose."), how != kCancel && k.startsOnCommand)
                << k.exportName << " " << how;
            EXPECT_EQ(blocks[k.kind]->State(), TZ_WORKER_IDLE) << k.exportName;
        }

        // With a worker: it starts as the kind starts it, a second export is
        // refused while it runs, and closing the dialog stops it.
        ASSERT_EQ(app->CallDll2(kDll, "UseTestWorker", reinterpret_cast<void*>(intptr_t(k.kind)),
                                k.startsOnCommand ? &boxes : nullptr),
                  1);
        QDialog* dlg = open(k);
        ASSERT_NE(dlg, nullptr);
        if (!k.startsOnCommand) {
            boxes.Answer(IDOK);
            Press(dlg, IDOK);
        }
        ASSERT_TRUE(PumpUntil([&] { return Status(dlg) == QStringLiteral("Test worker runs."); })) << k.exportName;
        EXPECT_EQ(blocks[k.kind]->State(), TZ_WORKER_RUNNING);
        EXPECT_EQ(Call(k.exportName), -kNumber[k.kind]) << k.exportName;
        if (k.kind == 2) {
            // "Scan" again: the running scan stops, a new one takes the name now shown.
            dlg->findChild<QLineEdit*>(QStringLiteral("ctl1391"))->setText(QStringLiteral("Alpha.htx"));
            Press(dlg, IDOK);
            ASSERT_TRUE(PumpUntil([&] { return logged(k.stopRequest); }));
            ASSERT_TRUE(PumpUntil([&] { return blocks[2]->State() == TZ_WORKER_RUNNING; }));
            EXPECT_EQ(blocks[2]->Text(), "Alpha.htx");
        }
        if (k.startsOnCommand) {
            // TASK_CMD_START with a worker running starts nothing more.
            app->m_mgr->PostToTask(app->LastTask(), WM_TZ_TASK_COMMAND, TASK_CMD_START, 0);
            // The dialog lets its worker go without waiting for it; the
            // worker (held after the stop) keeps the block until it ends.
            Press(dlg, IDCANCEL);
            ASSERT_TRUE(PumpUntil([&] { return Dialog(k.templateId) == nullptr; }));
            ASSERT_TRUE(PumpUntil([&] { return logged("LIS900 " + dlgName + " OnDestroy."); }));
            EXPECT_EQ(blocks[k.kind]->State(), TZ_WORKER_STOP) << k.exportName;
            EXPECT_EQ(Call(k.exportName), -kNumber[k.kind]) << k.exportName << ": refused until the worker ended";
            Call("HoldTestWorker", nullptr);
            EXPECT_TRUE(WaitForTasksToEnd());
            int starts = 0;
            for (const std::string& t : app->Texts()) starts += t == k.started;
            EXPECT_EQ(starts, 1) << k.exportName;
        } else {
            // OK of the build with its worker held behaves as Cancel.
            close(k, dlg, k.kind == 0 ? kOk : kCancel);
        }
        EXPECT_TRUE(logged(k.stopRequest)) << k.exportName;
        EXPECT_EQ(blocks[k.kind]->State(), TZ_WORKER_IDLE) << k.exportName;
    }
}

}  // namespace
