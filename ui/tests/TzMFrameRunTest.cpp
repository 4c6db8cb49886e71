// The main frame in the program's own run: started through the application's
// start with the program's window layer over the sample knowledge base in a
// temporary drive C:, then the first idle moment, the event timer's ticks and
// closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QKeySequence>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "TzTestPorts.h"
#include "TzTypedTextCheck.h"
#include "tz/core/TzCmdLine.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzEvent.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzSTM.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/ui/dialogs/TzCoreDialogs.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzFNameDlg.h"
#include "tz/ui/editors/TzFEdit.h"
#include "tz/ui/editors/TzNEdit.h"
#include "tz/ui/editors/TzSEdit.h"
#include "tz/gui/TypedText.h"
#include "tz/ui/frame/TzFocusBar.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/frame/TzQuitSignals.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/net/TzNetManager.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/core/TzMainApp.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzMessages.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzUser.h"
#include "tz/gui/QtMessageBox.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Profile.h"

namespace fs = std::filesystem;

namespace {

// A port that nothing listens on now, of this process's own (see
// TzTestPorts.h).
int FreeLoopbackPort() { return tz_test::FreePorts(1); }

const char* const kSaveAllLine = "TzS163 Start CTzApp SaveAllModified.";
const char* const kRemoteQuestion =
    "WAS147  Do you authorize a Remote user to Read/Modify Files\n \ton this Knowledge System?";

// Answers the open-file dialog that comes next with that native file.
void AnswerOpenDialog(const fs::path& file) {
    QTimer::singleShot(0, [file] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->objectName(), QStringLiteral("TzFileOpenDialog"));
        dlg->selectFile(QString::fromStdString(file.string()));
        static_cast<QDialog*>(dlg)->accept();
    });
}

// Triggers the main window's action with that key.
void PressKey(CMDIFrameWnd* frame, const char* key) {
    for (QAction* a : frame->GetWidget()->actions()) {
        if (a->shortcuts().contains(QKeySequence(QString::fromLatin1(key)))) {
            a->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no key " << key;
}

// The node view of the active child window, if it is one.
CTzNView* ActiveNodeView(CMDIFrameWnd* frame) {
    CMDIChildWnd* child = frame->MDIGetActive();
    return child ? dynamic_cast<CTzNView*>(child->GetActiveView()) : nullptr;
}

// The program's application object, its log lines also kept for the test.
class RunApp : public CTzMainApp {
public:
    void LogMsg(std::string text, int level) override {
        {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(text);
        }
        CTzMainApp::LogMsg(std::move(text), level);
    }
    int Count(const std::string& text) const {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count(m_lines.begin(), m_lines.end(), text));
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    bool LoggedPrefix(const std::string& prefix) const {
        std::lock_guard lock(m_mutex);
        return std::any_of(m_lines.begin(), m_lines.end(), [&](const auto& l) { return l.rfind(prefix, 0) == 0; });
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The program's window layer, counting its save-all; a refused save-all
// stands for a user who cancels closing.
class CountingWindows : public TzProgramWindows {
public:
    bool SaveAllModified() override {
        ++saveAlls;
        return allowClose && TzProgramWindows::SaveAllModified();
    }
    int saveAlls = 0;
    bool allowClose = true;
};

}  // namespace

class TzMFrameRun : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.emplace(TzTestFolder("mframe-run"));
        m_root = m_kb->Root();
        m_kb->CopySample();
        fs::create_directories(m_root / "WinVLO");
        fs::create_directories(m_root / "plugins");
        TzSetPluginDir((m_root / "plugins").string());
        for (const char* s : {"Options", "TzBase", "Configuration", "StartUp", "Parameters", "TzBLog", "TzBUser",
                              "Settings", "Windows"})
            TzProfile().DeleteSection(s);
        m_cwd = fs::current_path();
    }
    void TearDown() override {
        Stop();
        fs::current_path(m_cwd);
        TzSetPluginDir({});
        m_kb.reset();
    }

    // The program's start, without network, system, voice and project.
    void Start() {
        app = std::make_unique<RunApp>();
        app->SetOpt(TZOPT_NET | TZOPT_SYSTEM | TZOPT_VOICE | TZOPT_LISTEN | TZOPT_PROJECT, 0);
        app->LoadFolders("C:\\WinVLO\\WinVLO.exe");
        TzCommandLine cmdLine;
        commands = std::make_unique<TzAppCommandTarget>(*app);
        ASSERT_TRUE(app->InitInstance(&windows, cmdLine, SW_SHOWNORMAL));
        frame = dynamic_cast<CTzMFrameWnd*>(app->GetMainFrame());
        ASSERT_NE(frame, nullptr);
    }
    // The first idle moments, and the messages they post.
    void Idle() {
        for (long count = 0; count < 3; ++count) app->OnIdle(count);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The window's widgets go with it, as when the event loop returns: the
    // frame object is deleted by then.
    void Close() {
        if (app && app->GetMainFrame()) frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Stop() {
        if (!app) return;
        windows.allowClose = true;
        Close();
        app->ExitInstance();
        commands.reset();
        app.reset();
        frame = nullptr;
    }
    TzQtUiLoop loop;
    TzScriptedAnswerer boxes;
    CountingWindows windows;
    std::unique_ptr<RunApp> app;
    std::unique_ptr<TzAppCommandTarget> commands;  // the application's commands, as in the program
    CTzMFrameWnd* frame = nullptr;
    std::optional<TzKbBuilder> m_kb;
    fs::path m_root;
    fs::path m_cwd;
};

TEST_F(TzMFrameRun, StartsThroughTheApplicationAndShowsAtItsSizeInTheScreenshot) {
    TzProfile().WriteString("Settings", "TzMFPos", "0,1,-1,-1,-1,-1,0,0,652,572");
    Start();
    EXPECT_EQ(AfxGetMainWnd(), frame);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_TRUE(app->LoggedPrefix("TZS155 First Page = "));
    QImage shot = frame->GetWidget()->grab().toImage();
    EXPECT_EQ(shot.width(), 652);
    EXPECT_EQ(shot.height(), 572);
    EXPECT_TRUE(shot.save(QString::fromStdString(testing::TempDir() + "WinVLO-start.png")));
}

// A link table of `count` links in its stored form: the count, then per
// link its id, file id, flag and counted name.
void WriteLinkTable(const fs::path& file, uint32_t count) {
    std::string bytes;
    auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(count, 4);
    char name[16];
    for (uint32_t id = 1; id <= count; ++id) {
        const int length = std::snprintf(name, sizeof name, "Node%07u", id);
        put(id, 4);
        put(1 + id % 7, 2);
        bytes += '3';
        put(static_cast<uint32_t>(length), 1);
        bytes.append(name, static_cast<size_t>(length));
    }
    std::ofstream(file, std::ios::binary) << bytes;
}

// The link table loads while the window opens: a command given the moment
// the start returns, and a thread that asks meanwhile, both find it whole.
TEST_F(TzMFrameRun, ALinkTableStillLoadingIsWaitedForAndFoundWhole) {
    constexpr uint32_t kLinks = 400000;
    WriteLinkTable(m_root / "KB1" / "TzL.LL1", kLinks);
    Start();
    int seenByThread = -1;
    std::thread other([&] { seenByThread = app->GetLinkTable()->GetCount(); });
    frame->RunFrameCommand(32818);  // Display TzB Status
    other.join();
    EXPECT_EQ(seenByThread, static_cast<int>(kLinks));
    EXPECT_TRUE(app->LoggedPrefix("WAS144 TzB Status: ")) << "no status line";
    for (const std::string& line : app->Lines())
        if (line.rfind("WAS144 TzB Status: ", 0) == 0) EXPECT_NE(line.find(",Node=400000,"), std::string::npos) << line;
}

// A link table that cannot be read (missing, or cut short so that the
// archive reads it) is still reported, once, after the window shows; the
// program goes on with an empty table.
TEST_F(TzMFrameRun, ALinkTableThatDoesNotLoadIsReportedOnceTheWindowShows) {
    for (const bool cutShort : {false, true}) {
        SCOPED_TRACE(cutShort ? "cut short" : "missing");
        const fs::path table = m_root / "KB1" / "TzL.LL1";
        fs::remove(table);
        if (cutShort) {
            WriteLinkTable(table, 50);
            fs::resize_file(table, fs::file_size(table) - 5);
        }
        Start();
        const std::string failure =
            app->IsOpt(TZOPT_ADD_USER_SELF) ? "TzW104 Link Table is empty." : "TZW104 Unable to load Link Table.";
        EXPECT_TRUE(frame->IsWindowVisible());
        ASSERT_NE(app->GetLinkTable(), nullptr);
        EXPECT_EQ(app->GetLinkTable()->GetCount(), 0);
        Idle();
        const auto texts = boxes.Texts();
        EXPECT_EQ(std::count(texts.begin(), texts.end(), failure), cutShort ? 2 : 1);  // the boxes of both runs
        EXPECT_EQ(app->Count(failure), 1);
        Stop();
    }
}

// Closing goes through the application's save-all (servers and task threads
// stop there) and asks the documents once; a refused save-all keeps the
// window.
TEST_F(TzMFrameRun, ClosingRunsTheApplicationsSaveAllOnce) {
    Start();
    windows.allowClose = false;
    frame->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(app->Count(kSaveAllLine), 1);
    EXPECT_EQ(windows.saveAlls, 1);
    ASSERT_EQ(app->GetMainFrame(), frame);
    EXPECT_TRUE(frame->IsWindowVisible());

    windows.allowClose = true;
    frame->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(app->Count(kSaveAllLine), 2);
    EXPECT_EQ(windows.saveAlls, 2);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

// The first idle moment starts the scheduled events (their table loaded, the
// frame's event timer running) and, only when the set-up asked for it, asks
// once whether a remote user may work here.
TEST_F(TzMFrameRun, FirstIdleStartsTheEventsAndAsksAboutARemoteUserOnce) {
    struct Case {
        const char* what;
        uint32_t state;
        int answer;
        std::size_t questions;
        bool authorised;
    } cases[] = {
        {"not asked for", 0, IDYES, 0, false},
        {"Yes authorises", TZSYS_ASK_REMOTE, IDYES, 1, true},
        {"No clears an earlier authorisation", TZSYS_ASK_REMOTE | TZSYS_REMOTE_AUTHORISED, IDNO, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        CTzParm* parm = app->GetParm();
        ASSERT_NE(parm, nullptr);
        parm->SetSystemState(TZSYS_ASK_REMOTE | TZSYS_REMOTE_AUTHORISED, c.state, 0);
        TzScriptedAnswerer idleBoxes;
        if (c.questions) idleBoxes.Answer(c.answer);
        Idle();
        Idle();  // the notice is posted once per run
        EXPECT_EQ(idleBoxes.Texts(), std::vector<std::string>(c.questions, kRemoteQuestion));
        EXPECT_EQ(parm->TestSystemState(TZSYS_REMOTE_AUTHORISED), c.authorised);
        EXPECT_EQ(app->Count("KXS126 Event Table was loaded."), 1);
        EXPECT_TRUE(frame->IsTimerRunning(kTzEventTimerId));
        EXPECT_EQ(frame->m_nEventTimer, kTzEventTimerId);
        Stop();
    }
}

// A tick of the frame's event timer reaches the scheduled events, which run
// a due reminder of "EList.dbf"; a tick of another timer changes nothing.
TEST_F(TzMFrameRun, EventTimerTicksRunTheDueEvents) {
    std::ofstream(m_root / "KB1" / "EList.dbf", std::ios::binary)
        << "0<>0<>001<>04/01/11<>09:00<>LogReminder<>600<><>00:00:00<>23:59:59<>Call<>Ann<><>\r\n";
    Start();
    CTzUser* user = app->GetUser();
    ASSERT_NE(user, nullptr);
    user->SetUserOpt(0, TZUSR_EVENTS);
    Idle();
    auto* events = dynamic_cast<CTzEvent*>(app->GetComponent("TzEvent"));
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->GetPeriod(), 600u);

    frame->SendMessage(WM_TZ_TIMER_EVENT, TZ_NET_TIMER_ID, 0);
    frame->SendMessage(WM_TZ_TIMER_EVENT, 99, 0);
    EXPECT_EQ(events->GetTickCount(), 0u);
    EXPECT_EQ(app->Count("KXS123 Reminder: Call Ann."), 0);

    // The frame's own timer, set to fire at once, ticks through the same
    // path as the platform's timer message.
    frame->StartEventTimer(0);
    for (int pass = 0; pass < 1000 && events->GetTickCount() == 0; ++pass) QCoreApplication::processEvents();
    frame->KillEventTimer();
    EXPECT_GE(events->GetTickCount(), 1u);
    EXPECT_GE(app->Count("KXS123 Reminder: Call Ann."), 1);
    EXPECT_FALSE(frame->IsTimerRunning(kTzEventTimerId));
}

// The run command's first start on a fresh profile: the default user's
// topic of the sample in a node view, with its text rows, caption, panes and
// links; the start writes no "FirstPage", and the next start shows the same
// page.
TEST_F(TzMFrameRun, FirstStartShowsTheUsersTopicInANodeView) {
    const std::vector<std::string> expected = {
        "The groups of this knowledge base:", "", " -^Garden^", " -^Orchard^", " -^Compost^",
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "next start");
        Start();
        auto* doc = dynamic_cast<CTzNDoc*>(frame->GetActiveNodeDoc());
        ASSERT_NE(doc, nullptr);
        auto* view = dynamic_cast<CTzNView*>(doc->GetNodeView());
        ASSERT_NE(view, nullptr);
        std::vector<std::string> rows;
        std::string row;
        for (char c : view->Screen().ScreenBuffer()) {
            if (c == '\n') rows.push_back(row), row.clear();
            else if (c != '\r') row += c;
        }
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(view->GetParentFrame()->GetWindowText(), "My knowledge base 05/01/24");
        const CStatusBar& bar = frame->GetStatusBar();
        const std::vector<std::string> panes = {bar.GetPaneText(1), bar.GetPaneText(2), bar.GetPaneText(3),
                                                bar.GetPaneText(4), bar.GetPaneText(8)};
        EXPECT_EQ(panes, (std::vector<std::string>{"C:", "Garden", "Garden", "USR", "TzL= 0"}));
        ASSERT_EQ(view->Screen().LinkCount(), 3);
        EXPECT_EQ(view->Screen().LinkText(), "Garden");
        EXPECT_EQ(TzProfile().GetString("StartUp", "FirstPage", "<none>"), "<none>");
        EXPECT_EQ(TzProfile().GetString("TzBase", "TzBFolder", ""), "C:\\");
        if (run == 0) {
            frame->GetWidget()->resize(900, 600);
            QCoreApplication::sendPostedEvents();  // the child frame's caption reaches its title bar
            QImage shot = frame->GetWidget()->grab().toImage();
            EXPECT_TRUE(shot.save(QString::fromStdString(testing::TempDir() + "WinVLO-first-page.png")));
        }
        Stop();
    }
}

// The keys of the node windows, as the user presses them in the program's
// run: Enter, Enter, Escape, Backspace from the first page go into another
// topic and back.
TEST_F(TzMFrameRun, EnterEnterEscapeBackspaceWalkIntoAnotherTopicAndBack) {
    Start();
    QCoreApplication::sendPostedEvents();  // the menus follow the node window
    auto* doc = dynamic_cast<CTzNDoc*>(frame->GetActiveNodeDoc());
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CTzNView*>(doc->GetNodeView());
    ASSERT_NE(view, nullptr);
    auto press = [&](const char* key) {
        for (QAction* a : frame->GetWidget()->actions()) {
            if (a->shortcut() == QKeySequence(QString::fromLatin1(key))) {
                a->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no key " << key;
    };
    const struct {
        const char* key;
        const char* node;
        const char* file;
        int level;
    } walk[] = {
        {"Return", "Garden", "Garden.top", 1},
        {"Return", "Roses", "Roses.htx", 2},
        {"Escape", "Garden", "Garden.top", 1},
        {"Backspace", "USR", "USR.top", 0},
    };
    for (const auto& step : walk) {
        SCOPED_TRACE(step.key);
        press(step.key);
        EXPECT_EQ(view->m_strNodeName, step.node);
        EXPECT_EQ(view->GetFileName(), step.file);
        EXPECT_EQ(view->GetNodeLevel(), step.level);
    }
    EXPECT_EQ(frame->GetStatusBar().GetPaneText(8), "TzL= 0");
}

// A second start of the heartbeat keeps the first period; a tick of an
// unknown timer is answered with 0.
TEST_F(TzMFrameRun, NetworkTimerKeepsItsFirstPeriod) {
    Start();
    frame->StartNetworkTimer(1);
    frame->StartNetworkTimer(5);
    EXPECT_EQ(frame->TimerInterval(TZ_NET_TIMER_ID), 1000);
    EXPECT_EQ(frame->m_nNetTimer, TZ_NET_TIMER_ID);
    EXPECT_EQ(frame->SendMessage(WM_TZ_TIMER_EVENT, 77, 0), 0);
}

// New discussion groups: a plain name is tried; without a network its window
// cannot open, so the name is not kept and a later request tries again; a
// name that could reach outside the folder is dropped and logged; with the
// feature off the message is refused. The frame deletes every message.
TEST_F(TzMFrameRun, DiscussionGroupsOpenOnceAndOnlyByPlainNames) {
    Start();
    auto request = [&](const char* name) {
        auto* msg = new CTzNetMsg;
        msg->m_nType = 0x1000000;
        msg->m_strText = name;
        return frame->SendMessage(WM_TZ_START_CHAT_CLIENT, 0, reinterpret_cast<TzLParam>(msg));
    };
    app->SetOpt(TZOPT_CHAT_CLIENT, 0);
    EXPECT_EQ(request("Team"), -1);
    EXPECT_EQ(app->Count("WAS160 Chat Client Team is Starting."), 0);

    app->SetOpt(0, TZOPT_CHAT_CLIENT);
    EXPECT_EQ(request("Team"), 0);
    EXPECT_FALSE(frame->HasChatGroup("Team"));
    EXPECT_EQ(request("Team"), 0);
    EXPECT_EQ(app->Count("WAS160 Chat Client Team is Starting."), 2);

    for (const char* bad : {"..\\x", "../x", "a b", "", "x.Net", "C:Team"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(request(bad), 0);
        EXPECT_FALSE(frame->HasChatGroup(bad));
        EXPECT_EQ(app->Count(std::string("WAE160 Chat group name refused: '") + bad + "'"), 1);
    }
    EXPECT_FALSE(app->LoggedPrefix("WAS160 Chat Client .."));
}

// SIGTERM closes the program the orderly way: a save under way finishes
// first, the documents close after the save-all, and the application's end
// writes its log lines.
TEST_F(TzMFrameRun, SigtermDuringASaveLeavesTheTopicWholeAndEndsTheRunOrderly) {
    Start();
    auto* doc = dynamic_cast<CTzNDoc*>(frame->GetActiveNodeDoc());
    ASSERT_NE(doc, nullptr);
    CTzSDoc* sdoc = doc->GetSDoc();
    ASSERT_NE(sdoc, nullptr);
    const fs::path topic = m_root / "KB1" / "Garden" / "HTX" / "Garden" / "USR.top";
    std::string before;
    {
        std::ifstream in(topic, std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(in), {});
    }
    TzQuitSignals quit;
    ASSERT_TRUE(sdoc->LockThisFile());
    ::raise(SIGTERM);       // arrives while the save below runs
    ASSERT_TRUE(sdoc->SaveFile(true));
    std::string after;
    {
        std::ifstream in(topic, std::ios::binary);
        after.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(app->Count("WAS161 Signal 15: closing."), 0);  // not before the loop's next turn

    for (int pass = 0; pass < 1000 && app->GetMainFrame(); ++pass) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_EQ(app->Count("WAS161 Signal 15: closing."), 1);
    EXPECT_EQ(app->Count(kSaveAllLine), 1);
    EXPECT_EQ(windows.saveAlls, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app->ExitInstance();
    // The closed node view went with the application, not after it.
    EXPECT_EQ(app->Count("VBS990 TzB Next/Prev Count 0 0."), 1);
    EXPECT_EQ(app->Count("TzS998 Lantern Notebook Ended"), 1);
    EXPECT_TRUE(app->LoggedPrefix("TzS999 Lantern Notebook total run time was "));
    app.reset();
    frame = nullptr;
}

// A box that its owner keeps open (a Status box answered OK: OK asks the
// owner, which leaves it open) holds back neither File > Exit, nor the
// window's close box, nor SIGTERM: the event loop ends, the box's owner is
// told as by Cancel, and the run's end writes its lines.
TEST_F(TzMFrameRun, ExitCloseBoxAndSigtermEndTheLoopWithAStatusBoxOpenAfterOK) {
    enum class Way { Exit, CloseBox, Sigterm };
    const auto statusBox = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == TzDlgName(IDD_TZ_STATUS)) return qobject_cast<QDialog*>(w);
        return static_cast<QDialog*>(nullptr);
    };
    TzCoreDialogs dialogs;  // the desktop's windows of the core, as in the program
    for (Way way : {Way::Exit, Way::CloseBox, Way::Sigterm}) {
        SCOPED_TRACE(way == Way::Exit ? "File > Exit" : way == Way::CloseBox ? "close box" : "SIGTERM");
        Start();
        TzQuitSignals quit;
        CTzTaskMgr* tasks = app->GetTaskMgr();
        ASSERT_NE(tasks, nullptr);
        ASSERT_NE(tasks->ShowTaskStatus(), nullptr);
        QPointer<QDialog> box;
        ASSERT_TRUE(TzPumpUntil([&] { return (box = statusBox()) != nullptr; }, 20000));
        const QString caption = box->windowTitle();
        QTest::mouseClick(box->findChild<QPushButton*>(TzCtrlName(IDOK)), Qt::LeftButton);
        ASSERT_TRUE(TzPumpUntil([&] { return box && box->windowTitle() != caption; }, 20000));  // refreshed
        ASSERT_TRUE(box && box->isVisible());

        QTimer::singleShot(0, [&] {
            if (way == Way::Exit)
                frame->RunFrameCommand(ID_APP_EXIT);
            else if (way == Way::CloseBox)
                frame->GetWidget()->close();
            else
                ::raise(SIGTERM);
        });
        bool stuck = false;  // only a loop that never ends meets this
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&stuck] {
            stuck = true;
            QCoreApplication::exit(1);
        });
        guard.start(30000);
        EXPECT_EQ(QApplication::exec(), 0);
        guard.stop();
        EXPECT_FALSE(stuck);
        EXPECT_EQ(app->GetMainFrame(), nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app->ExitInstance();
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(box.isNull());  // its owner ended and took it down
        EXPECT_TRUE(app->LoggedPrefix("TzS996 TzB Status: "));
        EXPECT_TRUE(app->LoggedPrefix("KKS997 Log events = "));
        EXPECT_EQ(app->Count("TzS998 Lantern Notebook Ended"), 1);
        delete box.data();
        commands.reset();
        app.reset();
        frame = nullptr;
    }
}

// With the network feature the program makes the network manager, starts the
// servers NetOpt asks for after start-up and stops them at shut-down; the
// frame's network commands reach it.
TEST_F(TzMFrameRun, NetworkManagerStartsWithTheProgramAndTakesTheNetworkCommands) {
    TzProfile().WriteInt("Options", "NetOpt", 0x500);  // the discussion server at start-up
    // The discussion server listens on a free port of 127.0.0.1.
    TzProfile().WriteString("Network", "NetAddr", "127.0.0.1");
    const int port = FreeLoopbackPort();
    TzProfile().WriteInt("Network", "NetChatPort", port);
    app = std::make_unique<RunApp>();
    app->SetOpt(TZOPT_SYSTEM | TZOPT_VOICE | TZOPT_LISTEN | TZOPT_PROJECT, TZOPT_NET | TZOPT_CHAT_SERVER);
    app->LoadFolders("C:\\WinVLO\\WinVLO.exe");
    TzCommandLine cmdLine;
    ASSERT_TRUE(app->InitInstance(&windows, cmdLine, SW_SHOWNORMAL));
    frame = dynamic_cast<CTzMFrameWnd*>(app->GetMainFrame());
    ASSERT_NE(frame, nullptr);
    auto* net = dynamic_cast<CTzNetManager*>(app->GetNet());
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(app->Count("KNS121 Start GDF Server."), 1);
    EXPECT_TRUE(net->IsChatServerRunning());
    EXPECT_EQ(frame->m_nNetTimer, TZ_NET_TIMER_ID);
    EXPECT_EQ(frame->TimerInterval(TZ_NET_TIMER_ID), 1000);
    EXPECT_EQ(frame->SendMessage(WM_TZ_TIMER_EVENT, TZ_NET_TIMER_ID, 0), 0);
    // Where the server listens is logged at every level and shown in the
    // status bar until it stops.
    const auto paneOnceSettled = [&](bool empty) {
        for (int i = 0; i < 500 && frame->GetStatusBar().GetPaneText(0).empty() != empty; ++i) {
            QCoreApplication::processEvents();
            ::usleep(10000);
        }
        return frame->GetStatusBar().GetPaneText(0);
    };
    const std::string where = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(paneOnceSettled(false), "Listening: Discussion server " + where);
    EXPECT_EQ(app->Count("SCS120 Discussion server (GDF) listening on 127.0.0.1 port " + std::to_string(port)), 1);

    // Clear Discussion says when there is nothing to clear: the running
    // server has no group yet, and a stopped server has none at all.
    const auto boxOnceShown = [&](const std::string& text) {
        const auto count = [&] {
            const auto texts = boxes.Texts();
            return std::count(texts.begin(), texts.end(), text);
        };
        for (int i = 0; i < 500 && count() == 0; ++i) {
            QCoreApplication::processEvents();
            ::usleep(10000);
        }
        return count();
    };
    EXPECT_TRUE(frame->RunCommand(33197));
    EXPECT_EQ(boxOnceShown("SAS129 There is no discussion to clear."), 1);

    EXPECT_EQ(frame->QueryCommand(33178).m_nCheck, 1);
    EXPECT_TRUE(frame->RunCommand(33178));  // Chat Server: stops the running server
    EXPECT_EQ(paneOnceSettled(true), "");
    EXPECT_EQ(app->Count("KNS121 Start GDF Server."), 1);
    EXPECT_EQ(frame->QueryCommand(33178).m_nCheck, 0);
    EXPECT_EQ(frame->QueryCommand(33179).m_nCheck, 0);
    EXPECT_FALSE(frame->QueryCommand(33202).m_bEnabled);  // nothing dialled
    EXPECT_TRUE(frame->RunCommand(33197));
    EXPECT_EQ(app->Count("KNS133 ClearDiscussion requested."), 2);
    EXPECT_EQ(boxOnceShown("KNS133 There is no discussion to clear: the discussion server is not running."), 1);
    EXPECT_TRUE(frame->RunCommand(33286));
    EXPECT_TRUE(app->LoggedPrefix("KNS132 "));
    EXPECT_TRUE(frame->RunCommand(33235));
    EXPECT_TRUE(frame->RunCommand(33182));
    const auto shown = boxes.Boxes();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2].text, "WAS149 Network Server(s) Inactive");
    EXPECT_EQ(shown.back().text, "WAS137 Network Server(s) Inactive");
    EXPECT_EQ(shown.back().caption, "Network Status display");

    // A discussion window per group: the manager keeps the name while the
    // window opens; with the server stopped above it cannot, and the name is
    // not kept.
    app->SetOpt(0, TZOPT_CHAT_CLIENT);
    auto* msg = new CTzNetMsg;
    msg->m_strText = "Team";
    frame->SendMessage(WM_TZ_START_CHAT_CLIENT, 0, reinterpret_cast<TzLParam>(msg));
    EXPECT_EQ(app->Count("WAS160 Chat Client Team is Starting."), 1);
    EXPECT_FALSE(net->IsUser("team"));
}

// "RSO Driver" opens the ".xtx" topic beside the first page in the network
// test driver's window, only in the production version.
TEST_F(TzMFrameRun, RSODriverOpensTheDriverWindowOnTheFirstPagesScriptTopic) {
    m_kb->Write("Garden/HTX/Garden/USR.xtx", m_kb->Read("Garden/HTX/Garden/USR.top"));
    Start();
    const auto driverDocs = [] {
        int n = 0;
        for (auto& t : AfxGetDocManager()->GetTemplates())
            if (t->GetResourceId() == 227) n += static_cast<int>(t->GetDocuments().size());
        return n;
    };
    app->SetOpt(TZOPT_PRODUCTION, 0);
    app->OnCommand(33203);
    EXPECT_EQ(driverDocs(), 0);
    app->SetOpt(0, TZOPT_PRODUCTION);
    app->OnCommand(33203);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(driverDocs(), 1);
    EXPECT_EQ(frame->GetMenuId(), 227u);
}

// Open asks for a file and opens it: Ctrl+O in a node window, and the File
// menu's Open once no window is left; New, which has no handler, is greyed.
TEST_F(TzMFrameRun, OpenAsksForATopicAndOpensItWithOrWithoutAWindowOpen) {
    Start();
    QCoreApplication::sendPostedEvents();  // the menus follow the node window
    const fs::path subjects = m_root / "KB1";
    AnswerOpenDialog(subjects / "Garden" / "HTX" / "Roses" / "Roses.htx");
    PressKey(frame, "Ctrl+O");
    QCoreApplication::sendPostedEvents();
    CTzNView* view = ActiveNodeView(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetFileName(), "Roses.htx");
    EXPECT_EQ(view->m_strNodeName, "Roses");

    AfxGetDocManager()->CloseAllDocuments();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(frame->GetMenuId(), 128u);
    const std::vector<unsigned> ids = frame->MenuCommandIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 57601u), ids.end());
    EXPECT_FALSE(frame->QueryCommand(57600).m_bEnabled);
    AnswerOpenDialog(subjects / "Orchard" / "HTX" / "Apples" / "Apples.htx");
    EXPECT_TRUE(frame->RunCommand(57601));
    QCoreApplication::sendPostedEvents();
    view = ActiveNodeView(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetFileName(), "Apples.htx");
}

// Open of a file that no document type opens says so in a box that names
// the file and the kinds the program opens, and in the log; no window opens.
// The user's choice is no error of the program: the log's error count, which
// the exit reports, stays as it was.
TEST_F(TzMFrameRun, OpenOfAFileOfNoKnownTypeSaysWhichKindsOpen) {
    Start();
    QCoreApplication::sendPostedEvents();
    const fs::path notes = m_root / "KB1" / "notes.txt";
    std::ofstream(notes) << "a note\n";
    const size_t windows = frame->GetMDIChildren().size();
    const size_t before = boxes.Boxes().size();
    ASSERT_NE(app->GetLog(), nullptr);
    const uint32_t errors = app->GetLog()->GetErrorCount();
    AnswerOpenDialog(notes);
    PressKey(frame, "Ctrl+O");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(frame->GetMDIChildren().size(), windows);
    const std::vector<TzScriptedAnswerer::Box> shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), before + 1);
    const std::string& text = shown.back().text;
    const std::string head = "TzX178 No document type opens 'C:\\KB1\\notes.txt'.";
    EXPECT_EQ(text.rfind(head + "\n\tThe program opens: ", 0), 0u) << text;
    for (const char* kind : {"Knowledge Base Entry (*.top *.TOP)", "Knowledge Base Content (*.htx *.HTX)",
                             "Network Traffic (*.net *.NET)"})
        EXPECT_NE(text.find(kind), std::string::npos) << kind;
    EXPECT_TRUE(app->LoggedPrefix(head + " The program opens: "));
    EXPECT_EQ(app->GetLog()->GetErrorCount(), errors);
}

// The Group/Subject/Topic bar stays while a node window is left: closing
// another node document keeps it; closing the last hides it, and the next
// node window shows it again.
TEST_F(TzMFrameRun, FocusBarStaysWhileANodeWindowIsLeft) {
    Start();
    QCoreApplication::sendPostedEvents();
    CWnd* bar = TzFindFocusBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsWindowVisible());
    const std::string roses = "C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx";
    CDocument* other = AfxGetDocManager()->OpenDocumentFile(roses);
    ASSERT_NE(other, nullptr);
    other->GetViews().front()->GetParentFrame()->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(bar->IsWindowVisible());

    AfxGetDocManager()->CloseAllDocuments();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(bar->IsWindowVisible());
    ASSERT_NE(AfxGetDocManager()->OpenDocumentFile(roses), nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(bar->IsWindowVisible());
}

// A topic window opens at a usable size and does not shrink when links lead
// to a short node.
TEST_F(TzMFrameRun, ChildWindowsOpenAndStayAtAUsableSize) {
    Start();
    frame->GetWidget()->resize(1000, 700);
    QCoreApplication::sendPostedEvents();
    int firstHeight = 0;
    const auto atLeastUsable = [&](const char* what) {
        CMDIChildWnd* child = frame->MDIGetActive();
        ASSERT_NE(child, nullptr) << what;
        const QSize size = child->GetWidget()->size();
        EXPECT_GE(size.width(), kTzMinChildWidth) << what;
        EXPECT_GE(size.height(), std::max(kTzMinChildHeight, firstHeight)) << what;
        if (!firstHeight) firstHeight = size.height();
    };
    atLeastUsable("first page");
    PressKey(frame, "Return");
    PressKey(frame, "Return");
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(ActiveNodeView(frame)->GetFileName(), "Roses.htx");
    atLeastUsable("after two links");
}

// Browse File asks for a topic file's name, preset with the selected word,
// and shows that topic.
TEST_F(TzMFrameRun, BrowseFileAsksForATopicAndShowsIt) {
    Start();
    QCoreApplication::sendPostedEvents();
    CTzNView* view = ActiveNodeView(frame);
    ASSERT_NE(view, nullptr);
    view->Screen().SetSelWord("Roses.htx");
    ASSERT_TRUE(frame->QueryCommand(32922).m_bEnabled);
    QTimer::singleShot(0, [] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        auto* edit = dlg->findChild<QLineEdit*>(TzCtrlName(IDC_FNAME_EDIT));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("Roses.htx"));
        dlg->findChild<QPushButton*>(TzCtrlName(IDOK))->click();
    });
    EXPECT_TRUE(frame->RunCommand(32922));
    EXPECT_EQ(view->GetFileName(), "Roses.htx");
    EXPECT_EQ(view->m_strNodeName, "Roses");
    for (const std::string& text : boxes.Texts()) EXPECT_EQ(text.find("TzS143"), std::string::npos) << text;
}

// ---------------------------------------------------------------------------
// Typed text at the program's end

namespace {

// Clicks the planned button of each real message box as it shows, in the
// order planned; the texts of the boxes it answered.
class BoxClicker {
public:
    BoxClicker() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ClickOpenBox(); });
        m_timer.start(10);
    }
    void Plan(QMessageBox::StandardButton button) { m_plan.push_back(button); }
    bool Done() const { return m_plan.empty(); }
    const std::vector<std::string>& Answered() const { return m_answered; }

private:
    void ClickOpenBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || m_plan.empty() || box == m_last) return;
        m_last = box;
        m_answered.push_back(box->text().toStdString());
        QAbstractButton* button = box->button(m_plan.front());
        m_plan.erase(m_plan.begin());
        ASSERT_NE(button, nullptr) << m_answered.back();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QTimer m_timer;
    std::vector<QMessageBox::StandardButton> m_plan;
    std::vector<std::string> m_answered;
    QPointer<QMessageBox> m_last;
};

enum class EndWay { Exit, CloseBox, Sigterm };

const char* NameOf(EndWay way) {
    return way == EndWay::Exit ? "File > Exit" : way == EndWay::CloseBox ? "close box" : "SIGTERM";
}

void RequestEnd(CTzMFrameWnd* frame, EndWay way) {
    if (way == EndWay::Exit)
        frame->RunFrameCommand(ID_APP_EXIT);
    else if (way == EndWay::CloseBox)
        frame->GetWidget()->close();
    else
        ::raise(SIGTERM);
}

const char* const kTypedLine = "Typed just before the end.";
const char* const kNodeQuestion = "VES102 Save changes to node USR?";

}  // namespace

class TzMFrameEnd : public TzMFrameRun {
protected:
    fs::path Topic() const { return m_root / "KB1" / "Garden" / "HTX" / "Garden" / "USR.top"; }
    std::string TopicText() const {
        std::ifstream in(Topic(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The editor opened on the first page by that command of the frame, and
    // a line typed at its start.
    template <class Editor>
    Editor* TypeInAnEditor(void (CTzMFrameWnd::*open)()) {
        (frame->*open)();
        QCoreApplication::sendPostedEvents();
        auto* doc = dynamic_cast<CTzNDoc*>(frame->GetActiveNodeDoc());
        if (!doc) return nullptr;
        Editor* editor = nullptr;
        for (CView* v : doc->GetViews())
            if (auto* e = dynamic_cast<Editor*>(v)) editor = e;
        if (!editor) return nullptr;
        auto* edit = editor->GetEditCtrl();
        edit->moveCursor(QTextCursor::Start);
        QTest::keyClicks(edit, kTypedLine);
        QTest::keyClick(edit, Qt::Key_Return);
        // Back to the node view, whose File menu has Exit (the editor's
        // greys it).
        if (CView* view = doc->GetNodeView())
            if (auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame())) child->MDIActivate();
        QCoreApplication::processEvents();
        return editor;
    }
    CTzNEdit* TypeInTheNodeEditor() { return TypeInAnEditor<CTzNEdit>(&CTzMFrameWnd::OnEditNode); }
    // The end asked for at the loop's next turn; true once the loop ended
    // with the main window closed.
    bool EndsTheLoop(EndWay way) {
        QTimer::singleShot(0, [this, way] { RequestEnd(frame, way); });
        QTimer guard;  // only a loop that never ends meets this
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(30000);
        const int code = QApplication::exec();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return code == 0 && app->GetMainFrame() == nullptr;
    }
    void EndRun() {
        app->ExitInstance();
        commands.reset();
        app.reset();
        frame = nullptr;
    }
};

// File > Exit and the close box ask about the node editor's typed text as
// its own close does: Cancel leaves the program, the editor and the topic as
// they were; Yes writes the text into the topic file and the program ends.
TEST_F(TzMFrameEnd, ExitAndTheCloseBoxAskForTheNodeEditorsTypedText) {
    for (EndWay way : {EndWay::Exit, EndWay::CloseBox}) {
        SCOPED_TRACE(NameOf(way));
        Start();
        std::optional<TzQtMessageBoxHandler> realBoxes(std::in_place);
        const std::string before = TopicText();
        CTzNEdit* editor = TypeInTheNodeEditor();
        ASSERT_NE(editor, nullptr);
        const std::string typed = editor->GetNodeText();
        ASSERT_EQ(typed.rfind(kTypedLine, 0), 0u);

        BoxClicker clicker;
        clicker.Plan(QMessageBox::Cancel);
        RequestEnd(frame, way);
        ASSERT_TRUE(TzPumpUntil([&] { return clicker.Done(); }, 20000));
        QCoreApplication::processEvents();
        EXPECT_EQ(clicker.Answered(), std::vector<std::string>{kNodeQuestion});
        ASSERT_EQ(app->GetMainFrame(), frame);
        EXPECT_TRUE(frame->IsWindowVisible());
        EXPECT_EQ(editor->GetNodeText(), typed);
        EXPECT_TRUE(editor->GetDocument()->IsModified());
        EXPECT_TRUE(editor->IsLocked());
        EXPECT_EQ(TopicText(), before);
        EXPECT_EQ(app->Count("TzS165 Close cancelled: the program goes on."), 1);

        clicker.Plan(QMessageBox::Yes);
        ASSERT_TRUE(EndsTheLoop(way));
        EXPECT_EQ(clicker.Answered(), (std::vector<std::string>{kNodeQuestion, kNodeQuestion}));
        EXPECT_NE(TopicText().find(std::string(kTypedLine) + "\r\n"), std::string::npos);
        realBoxes.reset();  // the run's end tells its own boxes to the scripted answerer
    EndRun();
    }
}

// SIGTERM may come with nobody there to answer: the typed text is saved
// unasked and the log names it. A Cancel at an exit's question before it
// left the discussion server listening and the window up.
TEST_F(TzMFrameEnd, CancelAtAnExitsQuestionKeepsTheServerAndSigtermSavesTheTypedText) {
    TzProfile().WriteInt("Options", "NetOpt", 0x500);  // the discussion server at start-up
    TzProfile().WriteString("Network", "NetAddr", "127.0.0.1");
    const int port = FreeLoopbackPort();
    TzProfile().WriteInt("Network", "NetChatPort", port);
    app = std::make_unique<RunApp>();
    app->SetOpt(TZOPT_SYSTEM | TZOPT_VOICE | TZOPT_LISTEN | TZOPT_PROJECT, TZOPT_NET | TZOPT_CHAT_SERVER);
    app->LoadFolders("C:\\WinVLO\\WinVLO.exe");
    TzCommandLine cmdLine;
    commands = std::make_unique<TzAppCommandTarget>(*app);
    ASSERT_TRUE(app->InitInstance(&windows, cmdLine, SW_SHOWNORMAL));
    frame = dynamic_cast<CTzMFrameWnd*>(app->GetMainFrame());
    ASSERT_NE(frame, nullptr);
    auto* net = dynamic_cast<CTzNetManager*>(app->GetNet());
    ASSERT_NE(net, nullptr);
    ASSERT_TRUE(net->IsChatServerRunning());
    const auto accepts = [port] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        ::close(fd);
        return connected;
    };
    ASSERT_TRUE(TzPumpUntil(accepts, 20000));  // the server listens once its thread has started

    TzQuitSignals quit;
    std::optional<TzQtMessageBoxHandler> realBoxes(std::in_place);
    CTzNEdit* editor = TypeInTheNodeEditor();
    ASSERT_NE(editor, nullptr);
    BoxClicker clicker;
    clicker.Plan(QMessageBox::Cancel);
    RequestEnd(frame, EndWay::CloseBox);
    ASSERT_TRUE(TzPumpUntil([&] { return clicker.Done(); }, 20000));
    QCoreApplication::processEvents();
    ASSERT_EQ(app->GetMainFrame(), frame);
    EXPECT_TRUE(net->IsChatServerRunning());
    EXPECT_TRUE(accepts());
    EXPECT_FALSE(app->LoggedPrefix("KNS122 "));  // no request to shut a server down

    ASSERT_TRUE(EndsTheLoop(EndWay::Sigterm));
    EXPECT_EQ(clicker.Answered(), std::vector<std::string>{kNodeQuestion});  // nothing asked at the signal
    EXPECT_EQ(app->Count("WAS161 Signal 15: closing."), 1);
    EXPECT_EQ(app->Count(std::string("TzS164 Nobody to answer at the program's end: saved as Yes: ") + kNodeQuestion), 1);
    EXPECT_NE(TopicText().find(std::string(kTypedLine) + "\r\n"), std::string::npos);
    EXPECT_FALSE(accepts());
    realBoxes.reset();
    EndRun();
}

// A signal that comes while the editor's own question is open keeps the
// typed text: the box closes, and its answer counts as Yes.
TEST_F(TzMFrameEnd, ASignalWhileTheEditorsQuestionIsOpenSavesTheText) {
    Start();
    TzQuitSignals quit;
    std::optional<TzQtMessageBoxHandler> realBoxes(std::in_place);
    CTzNEdit* editor = TypeInTheNodeEditor();
    ASSERT_NE(editor, nullptr);
    bool raised = false;
    QTimer signaller;
    QObject::connect(&signaller, &QTimer::timeout, [&raised] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (raised || !box || box->text() != QString::fromLatin1(kNodeQuestion)) return;
        raised = true;
        ::raise(SIGTERM);
    });
    signaller.start(10);
    QTimer::singleShot(0, [editor] { editor->OnFileClose(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(raised);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_NE(TopicText().find(std::string(kTypedLine) + "\r\n"), std::string::npos);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    realBoxes.reset();
    EndRun();
}

// A close that a signal asked for and that is refused all the same leaves
// the program running and says so; the next signal closes again.
TEST_F(TzMFrameEnd, ASignalAfterARefusedCloseClosesAgain) {
    Start();
    TzQuitSignals quit;
    windows.allowClose = false;
    ::raise(SIGTERM);
    ASSERT_TRUE(TzPumpUntil([&] { return app->LoggedPrefix("WAS161 Signal 15: the close was refused"); }, 20000));
    EXPECT_EQ(app->GetMainFrame(), frame);
    windows.allowClose = true;
    ASSERT_TRUE(EndsTheLoop(EndWay::Sigterm));
    EXPECT_EQ(app->Count("WAS161 Signal 15: closing."), 2);
    EndRun();
}

// The topic-file editor's typed text is asked for at the end alike: Cancel
// keeps it, Yes saves the file and the program ends.
TEST_F(TzMFrameEnd, ExitAsksForTheTopicFileEditorsTypedTextAlike) {
    Start();
    app->SetOpt(0, TZOPT_FILEEDIT);
    std::optional<TzQtMessageBoxHandler> realBoxes(std::in_place);
    const std::string before = TopicText();
    CTzFEdit* editor = TypeInAnEditor<CTzFEdit>(&CTzMFrameWnd::OnEditTopicFile);
    ASSERT_NE(editor, nullptr);
    const char* const question = "VFS102 Save changes to File USR.top?";
    BoxClicker clicker;
    clicker.Plan(QMessageBox::Cancel);
    RequestEnd(frame, EndWay::Exit);
    ASSERT_TRUE(TzPumpUntil([&] { return clicker.Done(); }, 20000));
    QCoreApplication::processEvents();
    ASSERT_EQ(app->GetMainFrame(), frame);
    EXPECT_EQ(clicker.Answered(), std::vector<std::string>{question});
    EXPECT_EQ(editor->GetFileText().rfind(kTypedLine, 0), 0u);
    EXPECT_EQ(TopicText(), before);

    clicker.Plan(QMessageBox::Yes);
    ASSERT_TRUE(EndsTheLoop(EndWay::Exit));
    EXPECT_EQ(clicker.Answered(), (std::vector<std::string>{question, question}));
    EXPECT_EQ(TopicText().rfind(std::string(kTypedLine) + "\r\n", 0), 0u);
    realBoxes.reset();
    EndRun();
}

// ---------------------------------------------------------------------------
// Every editor, every way out

namespace {

// The editors the frame opens on the first page, each typed into the same
// way; the question each asks starts with its code.
struct EditorKind {
    const char* name;
    const char* question;  // the start of its save question
    CView* (*open)(CTzMFrameWnd* frame, CTzMainApp& app);
};

template <class Editor>
CView* OpenOn(CTzMFrameWnd* frame, void (CTzMFrameWnd::*command)()) {
    (frame->*command)();
    QCoreApplication::sendPostedEvents();
    auto* doc = dynamic_cast<CTzNDoc*>(frame->GetActiveNodeDoc());
    if (!doc) return nullptr;
    for (CView* v : doc->GetViews())
        if (auto* e = dynamic_cast<Editor*>(v)) return e;
    return nullptr;
}

const EditorKind kEditorKinds[] = {
    {"node editor", "VES102 Save changes to node USR?",
     [](CTzMFrameWnd* f, CTzMainApp&) { return OpenOn<CTzNEdit>(f, &CTzMFrameWnd::OnEditNode); }},
    {"topic-file editor", "VFS102 Save changes to File USR.top?",
     [](CTzMFrameWnd* f, CTzMainApp& app) {
         app.SetOpt(0, TZOPT_FILEEDIT);
         return OpenOn<CTzFEdit>(f, &CTzMFrameWnd::OnEditTopicFile);
     }},
    {"rich-edit editor", "VES102 Save changes to File ",
     [](CTzMFrameWnd* f, CTzMainApp& app) {
         app.SetOpt(0, TZOPT_LAB);
         return OpenOn<CTzSEdit>(f, &CTzMFrameWnd::OnEditConfiguration);
     }},
};

// The ways out of a case: the program's (File > Exit, the main close box,
// SIGTERM) and the editor's own (its close box, Esc that ends the edit).
enum class Way { Exit, CloseBox, Sigterm, EditorCloseBox, EditorEsc };
// What becomes of the typed line.
enum class Outcome { Saved, Kept, LetGo };

// A planned answer; NoButton stands for Esc pressed at the box.
constexpr QMessageBox::StandardButton kEsc = QMessageBox::NoButton;

struct WayCase {
    const char* what;
    Way way;
    std::vector<QMessageBox::StandardButton> answers;  // one per question
    Outcome outcome;
};

const WayCase kWayCases[] = {
    {"File > Exit, Cancel", Way::Exit, {QMessageBox::Cancel}, Outcome::Kept},
    {"File > Exit, Esc", Way::Exit, {kEsc}, Outcome::Kept},
    {"File > Exit, No", Way::Exit, {QMessageBox::No}, Outcome::LetGo},
    {"File > Exit, Yes", Way::Exit, {QMessageBox::Yes}, Outcome::Saved},
    {"close box, Yes", Way::CloseBox, {QMessageBox::Yes}, Outcome::Saved},
    {"SIGTERM", Way::Sigterm, {}, Outcome::Saved},
    {"the editor's close box, Cancel", Way::EditorCloseBox, {QMessageBox::Cancel}, Outcome::Kept},
    {"the editor's close box, Yes", Way::EditorCloseBox, {QMessageBox::Yes}, Outcome::Saved},
    {"Esc in the editor, Esc at the question", Way::EditorEsc, {kEsc}, Outcome::Kept},
    {"Esc in the editor, No", Way::EditorEsc, {QMessageBox::No}, Outcome::LetGo},
};

bool EndsTheProgram(Way way) { return way == Way::Exit || way == Way::CloseBox || way == Way::Sigterm; }

// Answers each real message box as planned (a click, or Esc).
class PlannedAnswers {
public:
    explicit PlannedAnswers(std::vector<QMessageBox::StandardButton> plan) : m_plan(std::move(plan)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(10);
    }
    bool Done() const { return m_plan.empty(); }
    const std::vector<std::string>& Asked() const { return m_asked; }

private:
    void Answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_last) return;
        m_last = box;
        m_asked.push_back(box->text().toStdString());
        if (m_plan.empty()) {  // a question nobody planned: the test fails, the box goes
            ADD_FAILURE() << "unplanned question: " << m_asked.back();
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        const QMessageBox::StandardButton answer = m_plan.front();
        m_plan.erase(m_plan.begin());
        if (answer == kEsc) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        QAbstractButton* button = box->button(answer);
        if (!button) {
            ADD_FAILURE() << "no such button at: " << m_asked.back();
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QTimer m_timer;
    std::vector<QMessageBox::StandardButton> m_plan;
    std::vector<std::string> m_asked;
    QPointer<QMessageBox> m_last;
};

// The text of the editor's control.
std::string EditorText(CView* view) {
    QWidget* w = view ? view->GetWidget() : nullptr;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return plain->toPlainText().toStdString();
    if (auto* rich = qobject_cast<QTextEdit*>(w)) return rich->toPlainText().toStdString();
    return {};
}

bool StillOpen(CTzNDoc* doc, CView* view) {
    if (!doc) return false;
    for (CDocument* d : AfxGetDocManager()->GetDocuments())
        if (d == doc) {
            const auto& views = doc->GetViews();
            return std::find(views.begin(), views.end(), view) != views.end();
        }
    return false;
}

}  // namespace

// Every editor the frame opens, typed into, then every way out: the typed
// line is saved, kept in the editor, or let go after a question; never lost
// without one. Cancel and Esc at a question keep the editor and its text.
TEST_F(TzMFrameEnd, EveryEditorKeepsItsTypedTextAtEveryWayOut) {
    for (const EditorKind& kind : kEditorKinds) {
        for (const WayCase& c : kWayCases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
            Start();
            std::optional<TzQuitSignals> quit(std::in_place);
            std::optional<TzQtMessageBoxHandler> realBoxes(std::in_place);
            const std::string before = TopicText();
            CView* editor = kind.open(frame, *app);
            ASSERT_NE(editor, nullptr);
            auto* doc = dynamic_cast<CTzNDoc*>(editor->GetDocument());
            ASSERT_NE(doc, nullptr);
            QWidget* control = editor->GetWidget();
            if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) plain->moveCursor(QTextCursor::Start);
            if (auto* rich = qobject_cast<QTextEdit*>(control)) rich->moveCursor(QTextCursor::Start);
            QTest::keyClicks(control, kTypedLine);
            QTest::keyClick(control, Qt::Key_Return);
            EXPECT_EQ(TzEditableWindowsWithoutAPlace(frame->GetMdiArea()), std::vector<std::string>{});
            const std::string typed = EditorText(editor);
            ASSERT_NE(typed.find(kTypedLine), std::string::npos);
            if (EndsTheProgram(c.way)) {
                if (CView* view = doc->GetNodeView())
                    if (auto* child = dynamic_cast<CMDIChildWnd*>(view->GetParentFrame())) child->MDIActivate();
                QCoreApplication::processEvents();
            }

            PlannedAnswers answers(c.answers);
            const auto request = [&] {
                switch (c.way) {
                case Way::Exit: frame->RunFrameCommand(ID_APP_EXIT); break;
                case Way::CloseBox: frame->GetWidget()->close(); break;
                case Way::Sigterm: ::raise(SIGTERM); break;
                case Way::EditorCloseBox: editor->GetParentFrame()->GetWidget()->close(); break;
                case Way::EditorEsc:
                    // What Esc runs in each: the frame's close, posted.
                    if (auto* ne = dynamic_cast<CTzNEdit*>(editor)) ne->OnFileClose();
                    else if (dynamic_cast<CTzSEdit*>(editor)) editor->RunCommand(32949);
                    else editor->GetParentFrame()->PostMessage(WM_CLOSE, 0, 0);
                    break;
                }
            };
            const bool ends = EndsTheProgram(c.way) && c.outcome != Outcome::Kept;
            if (ends) {
                ASSERT_TRUE(EndsTheLoop(c.way == Way::Exit ? EndWay::Exit
                                       : c.way == Way::CloseBox ? EndWay::CloseBox : EndWay::Sigterm));
            } else {
                request();
                ASSERT_TRUE(TzPumpUntil([&] { return answers.Done(); }, 20000));
                for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents();
            }
            EXPECT_EQ(answers.Asked().size(), c.answers.size());
            for (const std::string& asked : answers.Asked()) EXPECT_EQ(asked.rfind(kind.question, 0), 0u) << asked;
            switch (c.outcome) {
            case Outcome::Saved:
                EXPECT_NE(TopicText().find(kTypedLine), std::string::npos);
                break;
            case Outcome::LetGo:
                EXPECT_EQ(TopicText(), before);
                break;
            case Outcome::Kept:
                ASSERT_EQ(app->GetMainFrame(), frame);
                ASSERT_TRUE(StillOpen(doc, editor)) << "the editor went";
                EXPECT_EQ(EditorText(editor), typed);
                EXPECT_TRUE(doc->IsModified());
                EXPECT_EQ(TopicText(), before);
                break;
            }
            if (c.way == Way::Sigterm)
                EXPECT_TRUE(app->LoggedPrefix("TzS164 Nobody to answer at the program's end: saved as Yes: "));
            realBoxes.reset();  // the scripted answerer says Yes to what the end still asks
            quit.reset();
            if (app->GetMainFrame()) {
                Stop();
                if (c.outcome == Outcome::Kept)
                    EXPECT_NE(TopicText().find(kTypedLine), std::string::npos) << "kept text saved at the end";
            } else {
                EndRun();
            }
            // The sample's topic as it was, for the next case.
            m_kb.reset();
            m_kb.emplace(TzTestFolder("mframe-run"));
            m_root = m_kb->Root();
            m_kb->CopySample();
            fs::create_directories(m_root / "WinVLO");
            fs::create_directories(m_root / "plugins");
        }
    }
}

// The display goes away under the program (Qt leaves through exit): what
// was typed is saved as at a signal, and the log has the end line.
TEST_F(TzMFrameEnd, TheDisplayGoingAwaySavesTheTypedTextAndLogsTheEnd) {
    Start();
    std::optional<TzQuitSignals> quit(std::in_place);
    std::optional<TzQtMessageBoxHandler> realBoxes(std::in_place);
    CTzNEdit* editor = TypeInTheNodeEditor();
    ASSERT_NE(editor, nullptr);
    TzQuitSignals::EndWithoutDisplay();  // what the exit runs
    EXPECT_NE(TopicText().find(std::string(kTypedLine) + "\r\n"), std::string::npos);
    EXPECT_EQ(app->Count(std::string("TzS164 Nobody to answer at the program's end: saved as Yes: ") + kNodeQuestion), 1);
    EXPECT_EQ(app->Count("WAS162 The display went away: the program ends."), 1);
    realBoxes.reset();
    quit.reset();
}

// A signal while a dialog is open cancels the dialog: what was typed in it
// is named in the log with its text, not dropped without a word.
TEST_F(TzMFrameEnd, ASignalWhileADialogIsOpenLogsWhatWasTypedInIt) {
    Start();
    QCoreApplication::sendPostedEvents();
    std::optional<TzQuitSignals> quit(std::in_place);
    std::optional<TzQtMessageBoxHandler> realBoxes(std::in_place);
    QTimer typer;
    QObject::connect(&typer, &QTimer::timeout, [&typer] {
        QWidget* dlg = QApplication::activeModalWidget();
        auto* edit = dlg ? dlg->findChild<QLineEdit*>(TzCtrlName(IDC_FNAME_EDIT)) : nullptr;
        if (!edit) return;
        typer.stop();
        edit->clear();
        QTest::keyClicks(edit, "Typed.htx");
        // A field that hides what is typed in it: named, its text never logged.
        auto* hidden = new QLineEdit(dlg);
        hidden->setEchoMode(QLineEdit::Password);
        QTest::keyClicks(hidden, "Secret42");
        ::raise(SIGTERM);
    });
    typer.start(10);
    QTimer::singleShot(0, [this] { frame->RunCommand(32922); });  // Browse File
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    bool logged = false, hiddenNamed = false;
    for (const std::string& line : app->Lines()) {
        logged |= line.rfind("WAS163 Cancelled at the program's end: '", 0) == 0 &&
                  line.find("with the typed text: Typed.htx") != std::string::npos;
        hiddenNamed |= line.rfind("WAS163 Cancelled at the program's end: '", 0) == 0 &&
                       line.find("with the typed text: (hidden)") != std::string::npos;
        EXPECT_EQ(line.find("Secret42"), std::string::npos) << line;
    }
    EXPECT_TRUE(logged);
    EXPECT_TRUE(hiddenNamed);
    realBoxes.reset();
    quit.reset();
    EndRun();
}

// Every view class the program has is a place of typed text or a view that
// takes none: an editor added without a place fails here.
TEST_F(TzMFrameRun, EveryViewIsAPlaceOfTypedTextOrTakesNone) {
    Start();
    EXPECT_EQ(TzViewsWithoutATypedTextPlace({"FitView"}), std::vector<std::string>{});  // FitView: a test's own
}
