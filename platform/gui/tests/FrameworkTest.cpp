// The framework against real widgets on the offscreen platform: command
// routing through every level, disabled commands from each place a command
// comes from, messages posted from other threads, and message boxes asked
// from a worker thread.
#include <gtest/gtest.h>

#include <QLabel>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QApplication>
#include <QStyle>
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TzQtTestApp.h"
#include "tz/gui/Bars.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/Frame.h"
#include "tz/gui/QtMessageBox.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"

namespace {
std::vector<std::string> g_ran;

enum : unsigned {
    kDocCmd = 100,
    kViewCmd = 101,
    kChildCmd = 102,
    kMainCmd = 103,
    kAppCmd = 104,
    kDisabledCmd = 105,
    kSharedCmd = 106,  // handled by the document and the main frame
    kUnhandledCmd = 107,
};
}  // namespace

class RouteDoc : public CDocument {
    TZ_DECLARE_DYNCREATE(RouteDoc)
    TZ_DECLARE_MESSAGE_MAP()
public:
    void OnDoc() { g_ran.push_back("doc"); }
    void OnShared() { g_ran.push_back("doc shared"); }
};
TZ_IMPLEMENT_DYNCREATE(RouteDoc, CDocument)
TZ_BEGIN_MESSAGE_MAP(RouteDoc, CDocument)
    TZ_ON_COMMAND(kDocCmd, OnDoc)
    TZ_ON_COMMAND(kSharedCmd, OnShared)
TZ_END_MESSAGE_MAP()

class RouteView : public CView {
    TZ_DECLARE_DYNCREATE(RouteView)
    TZ_DECLARE_MESSAGE_MAP()
public:
    void OnView() { g_ran.push_back("view"); }
    void OnDisabled() { g_ran.push_back("disabled ran"); }
    void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(false); }
    // Each activation notice as "+" or "-", then which of the two views
    // given is this one ("this" or "other"), or "none".
    void OnActivateView(bool activate, CView* activateView, CView* deactiveView) override {
        const auto who = [this](CView* v) { return std::string(!v ? "none" : v == this ? "this" : "other"); };
        activations.push_back(std::string(activate ? "+" : "-") + who(activateView) + "/" + who(deactiveView));
    }
    std::vector<std::string> activations;
};
TZ_IMPLEMENT_DYNCREATE(RouteView, CView)
TZ_BEGIN_MESSAGE_MAP(RouteView, CView)
    TZ_ON_COMMAND(kViewCmd, OnView)
    TZ_ON_COMMAND(kDisabledCmd, OnDisabled)
    TZ_ON_UPDATE_COMMAND_UI(kDisabledCmd, OnUpdateDisabled)
TZ_END_MESSAGE_MAP()

// A view shown by a scroll area that paints its viewport, as the program's
// text and list views are shown: white, black once updated. Its update
// passes on to its base or not.
class AreaView : public CView {
    TZ_DECLARE_DYNCREATE(AreaView)
public:
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override {
        updated = true;
        if (passOn) CView::OnUpdate(sender, hint, hintObject);
    }
    QWidget* Viewport() const { return static_cast<QAbstractScrollArea*>(GetWidget())->viewport(); }
    bool updated = false;
    bool passOn = true;

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
};
TZ_IMPLEMENT_DYNCREATE(AreaView, CView)

namespace {
class TextArea : public QAbstractScrollArea {
public:
    TextArea(AreaView* view, QWidget* parent) : QAbstractScrollArea(parent), m_view(view) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(viewport()).fillRect(viewport()->rect(), m_view->updated ? Qt::black : Qt::white);
    }

private:
    AreaView* m_view;
};

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs the event loop, with no input event, until `done` or a second has passed.
bool RunLoopUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(1000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
}  // namespace

QWidget* AreaView::CreateViewWidget(QWidget* parent) { return new TextArea(this, parent); }

class RouteChild : public CMDIChildWnd {
    TZ_DECLARE_DYNCREATE(RouteChild)
    TZ_DECLARE_MESSAGE_MAP()
public:
    void OnChild() { g_ran.push_back("child"); }
};
TZ_IMPLEMENT_DYNCREATE(RouteChild, CMDIChildWnd)
TZ_BEGIN_MESSAGE_MAP(RouteChild, CMDIChildWnd)
    TZ_ON_COMMAND(kChildCmd, OnChild)
TZ_END_MESSAGE_MAP()

class RouteMain : public CMDIFrameWnd {
    TZ_DECLARE_MESSAGE_MAP()
public:
    void OnMain() { g_ran.push_back("main"); }
    void OnShared() { g_ran.push_back("main shared"); }
    // Messages posted to the frame, in the order handled.
    intptr_t OnNote(TzWParam w, TzLParam) {
        notes.push_back(static_cast<int>(w));
        return 0;
    }
    std::vector<int> notes;
};
TZ_BEGIN_MESSAGE_MAP(RouteMain, CMDIFrameWnd)
    TZ_ON_COMMAND(kMainCmd, OnMain)
    TZ_ON_COMMAND(kSharedCmd, OnShared)
    TZ_ON_MESSAGE(0x7000, OnNote)
TZ_END_MESSAGE_MAP()

class RouteApp : public CCmdTarget {
    TZ_DECLARE_MESSAGE_MAP()
public:
    void OnApp() { g_ran.push_back("app"); }
};
TZ_BEGIN_MESSAGE_MAP(RouteApp, CCmdTarget)
    TZ_ON_COMMAND(kAppCmd, OnApp)
TZ_END_MESSAGE_MAP()

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        g_ran.clear();
        main = new RouteMain;
        ASSERT_TRUE(main->LoadFrame(128, 0));
        AfxSetMainWnd(main);
        TzSetAppCommandTarget(&app);
        tmpl = AfxGetDocManager()->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
            200, "\nRoute\nRoute\nRoute (*.rte)\n.rte\n\n", TZ_RUNTIME_CLASS(RouteDoc), TZ_RUNTIME_CLASS(RouteChild),
            TZ_RUNTIME_CLASS(RouteView)));
        doc = tmpl->OpenDocumentFile("");
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override {
        main->SendMessage(WM_CLOSE);  // closes the document, destroys the frame, deletes it later
        QCoreApplication::sendPostedEvents();
        TzSetAppCommandTarget(nullptr);
    }

    TzQtUiLoop loop;
    RouteApp app;
    RouteMain* main = nullptr;
    CDocTemplate* tmpl = nullptr;
    CDocument* doc = nullptr;
};

TEST_F(FrameworkTest, CommandsGoToViewDocumentChildMainFrameAndApplicationInThatOrder) {
    for (unsigned id : {kViewCmd, kDocCmd, kChildCmd, kMainCmd, kAppCmd, kSharedCmd}) {
        EXPECT_TRUE(main->RunFrameCommand(id)) << id;
    }
    EXPECT_FALSE(main->RunFrameCommand(kUnhandledCmd));
    EXPECT_EQ(g_ran, (std::vector<std::string>{"view", "doc", "child", "main", "app", "doc shared"}));

    // Without a handler anywhere a command shows disabled; with one, enabled.
    EXPECT_FALSE(main->QueryCommand(kUnhandledCmd).m_bEnabled);
    EXPECT_TRUE(main->QueryCommand(kChildCmd).m_bEnabled);
}

// Activating another MDI child tells the view that goes, then the view that
// comes, each with both views; a view that is gone is told nothing.
TEST_F(FrameworkTest, ChildActivationTellsTheViewThatGoesThenTheViewThatComes) {
    main->GetWidget()->show();
    auto* first = static_cast<RouteView*>(main->GetActivatedView());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->activations, std::vector<std::string>{"+this/none"});

    CDocument* other = tmpl->OpenDocumentFile("");
    ASSERT_NE(other, nullptr);
    auto* second = static_cast<RouteView*>(main->GetActivatedView());
    ASSERT_NE(second, first);
    EXPECT_EQ(first->activations, (std::vector<std::string>{"+this/none", "-other/this"}));
    EXPECT_EQ(second->activations, std::vector<std::string>{"+this/other"});

    static_cast<CMDIChildWnd*>(first->GetParentFrame())->MDIActivate();
    EXPECT_EQ(main->GetActivatedView(), first);
    EXPECT_EQ(second->activations, (std::vector<std::string>{"+this/other", "-other/this"}));
    EXPECT_EQ(first->activations.back(), "+this/other");

    // Closing the active child: its view is forgotten, so the next one to
    // come is told that none went.
    first->GetParentFrame()->SendMessage(WM_CLOSE);
    EXPECT_NE(main->GetActivatedView(), static_cast<CView*>(first));
    static_cast<CMDIChildWnd*>(second->GetParentFrame())->MDIActivate();
    EXPECT_EQ(main->GetActivatedView(), second);
    EXPECT_EQ(second->activations.back(), "+this/none");
}

// A closed child leaves the MDI area at once: until the loop deletes it,
// neither the active child nor the list of children names it.
TEST_F(FrameworkTest, ClosedChildIsNoLongerActiveOrListed) {
    main->GetWidget()->show();
    CDocument* other = tmpl->OpenDocumentFile("");
    ASSERT_NE(other, nullptr);
    CMDIChildWnd* closing = main->MDIGetActive();
    ASSERT_NE(closing, nullptr);
    closing->SendMessage(WM_CLOSE);
    EXPECT_NE(main->MDIGetActive(), closing);
    for (CMDIChildWnd* child : main->GetMDIChildren()) EXPECT_NE(child, closing);
    EXPECT_EQ(main->GetMDIChildren().size(), 1u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main->GetMDIChildren().size(), 1u);
}

// A child frame's caption is its own at once and reaches the title bar
// once the loop runs, with the last text set.
TEST_F(FrameworkTest, ChildCaptionIsKeptAtOnceAndShownAfterTheTurn) {
    CFrameWnd* child = main->MDIGetActive();
    ASSERT_NE(child, nullptr);
    child->SetWindowText("First");
    child->SetWindowText("Second caption");
    EXPECT_EQ(child->GetWindowText(), "Second caption");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(child->GetWidget()->windowTitle(), QStringLiteral("Second caption"));
}

// The main window's title never keeps the name of a child that closed, not
// even one closed maximised; a mark stands in front of it once until taken
// away.
TEST_F(FrameworkTest, MainTitleDropsAClosedChildsNameAndKeepsOneMark) {
    main->GetWidget()->show();
    const QString own = main->GetWidget()->windowTitle();
    CMDIChildWnd* child = main->MDIGetActive();
    ASSERT_NE(child, nullptr);
    child->SetWindowText("Topic One");
    QCoreApplication::sendPostedEvents();
    child->MDIMaximize();
    QCoreApplication::processEvents();
    main->SetTitleMark("[M]");
    main->SetTitleMark("[M]");
    child->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(main->MDIGetActive(), nullptr);
    EXPECT_EQ(main->GetWidget()->windowTitle(), QStringLiteral("[M]") + own);
    main->SetTitleMark({});
    EXPECT_EQ(main->GetWidget()->windowTitle(), own);
}

// The first child window opens at a usable size when its frame gives none.
TEST_F(FrameworkTest, NewChildWindowIsAtLeastUsablySized) {
    main->GetWidget()->resize(1000, 700);
    main->GetWidget()->show();
    ASSERT_NE(tmpl->OpenDocumentFile(""), nullptr);
    const QSize size = main->MDIGetActive()->GetWidget()->size();
    EXPECT_GE(size.width(), kTzMinChildWidth);
    EXPECT_GE(size.height(), kTzMinChildHeight);
}

// A document's update repaints what each view shows without any input
// event: a scroll area's viewport too (Qt repaints only the area's frame for
// the area's own update), also for a view whose update does not pass on to
// its base.
TEST_F(FrameworkTest, DocumentUpdateRepaintsAScrollingViewsViewport) {
    CDocTemplate* areas = AfxGetDocManager()->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        201, "\nArea\nArea\n\n\n\n", TZ_RUNTIME_CLASS(RouteDoc), TZ_RUNTIME_CLASS(RouteChild),
        TZ_RUNTIME_CLASS(AreaView)));
    main->GetWidget()->resize(800, 600);
    main->GetWidget()->show();
    for (bool passOn : {true, false}) {
        SCOPED_TRACE(passOn ? "passes the update on" : "keeps the update");
        CDocument* shown = areas->OpenDocumentFile("");
        ASSERT_NE(shown, nullptr);
        auto* view = static_cast<AreaView*>(shown->GetViews().front());
        view->passOn = passOn;
        view->updated = false;  // as it was before its first update
        PaintCounter counter(view->Viewport());
        view->Invalidate();
        ASSERT_TRUE(RunLoopUntil([&] { return counter.paints > 0; }));
        const QImage before = view->Viewport()->grab().toImage();
        counter.paints = 0;
        shown->UpdateAllViews(nullptr);
        EXPECT_TRUE(RunLoopUntil([&] { return counter.paints > 0; }));
        EXPECT_NE(view->Viewport()->grab().toImage(), before);
        shown->OnCloseDocument();
        QCoreApplication::sendPostedEvents();
    }
    AfxGetDocManager()->DeleteDocTemplate(areas);
}

// A command's string-table entry gives its status-bar prompt and tool tip;
// a command without one keeps its text as the tip.
TEST_F(FrameworkTest, CommandPromptComesFromTheStringTable) {
    QMenu* menu = main->AddMenu("&Prompts");
    QAction* build = main->AddMenuCommand(menu, 33231, "Build &Index", QKeySequence());
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->statusTip(), QStringLiteral("Build TzB Index"));
    EXPECT_EQ(build->toolTip(), QStringLiteral("Index TzB"));
    QAction* plain = main->AddMenuCommand(menu, 33266, "Plain", QKeySequence());
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->statusTip().isEmpty());
}

TEST_F(FrameworkTest, DisabledCommandNeverRunsFromMenuToolBarOrAccelerator) {
    QMenu* menu = main->AddMenu("&Test");
    QAction* item = main->AddMenuCommand(menu, kDisabledCmd, "Disabled", QKeySequence());
    CToolBar bar;
    ASSERT_TRUE(bar.Create(main, CBRS_TOP, 0xE800));
    const TzToolButton buttons[] = {{kDisabledCmd, "Disabled", -1}, {0, nullptr, -1}, {kViewCmd, "View", -1}};
    ASSERT_TRUE(bar.LoadToolBar(buttons));
    EXPECT_EQ(bar.GetButtonIds(), (std::vector<unsigned>{kDisabledCmd, 0, kViewCmd}));
    QAction* accel = main->AddAccelerator(kDisabledCmd, QKeySequence(QStringLiteral("Ctrl+D")));

    // The menu asks before it shows.
    item->setEnabled(true);
    emit menu->aboutToShow();
    EXPECT_FALSE(item->isEnabled());

    // Even when the widget state is stale, the command is asked again first.
    item->setEnabled(true);
    item->trigger();
    auto* button = qobject_cast<QToolButton*>(bar.GetToolBar()->widgetForAction(item));
    ASSERT_NE(button, nullptr);
    button->click();
    accel->setEnabled(true);
    accel->trigger();
    EXPECT_TRUE(g_ran.empty());

    auto* viewButton = qobject_cast<QToolButton*>(bar.GetToolBar()->widgetForAction(main->CommandAction(kViewCmd, "")));
    ASSERT_NE(viewButton, nullptr);
    viewButton->click();
    EXPECT_EQ(g_ran, (std::vector<std::string>{"view"}));
}

// A standard icon is made once and shared by every button that shows it, as
// long as the style stays; another style gets icons of its own.
TEST_F(FrameworkTest, ToolBarsShareTheStandardIconsOfTheStyle) {
    const int open = QStyle::SP_DialogOpenButton;
    const auto iconOf = [this](unsigned id) { return main->CommandAction(id, "")->icon().cacheKey(); };
    CToolBar first, second;
    ASSERT_TRUE(first.Create(main, CBRS_TOP, 0xE800));
    ASSERT_TRUE(second.Create(main, CBRS_TOP, 0xE801));
    const TzToolButton firstButtons[] = {{kDocCmd, "Doc", open}, {kViewCmd, "View", QStyle::SP_DialogSaveButton}};
    const TzToolButton secondButtons[] = {{kChildCmd, "Child", open}};
    ASSERT_TRUE(first.LoadToolBar(firstButtons));
    ASSERT_TRUE(second.LoadToolBar(secondButtons));
    EXPECT_FALSE(main->CommandAction(kDocCmd, "")->icon().isNull());
    EXPECT_EQ(iconOf(kChildCmd), iconOf(kDocCmd));
    EXPECT_NE(iconOf(kViewCmd), iconOf(kDocCmd));

    const qint64 before = iconOf(kDocCmd);
    QApplication::setStyle(QStringLiteral("Fusion"));
    CToolBar third;
    ASSERT_TRUE(third.Create(main, CBRS_TOP, 0xE802));
    const TzToolButton thirdButtons[] = {{kMainCmd, "Main", open}};
    ASSERT_TRUE(third.LoadToolBar(thirdButtons));
    EXPECT_NE(iconOf(kMainCmd), before);
}

TEST_F(FrameworkTest, MessagesPostedFromThreadsAreHandledInOrderOnTheUiThread) {
    std::thread worker([this] {
        for (int i = 0; i < 50; ++i) main->PostMessage(0x7000, static_cast<TzWParam>(i), 0);
    });
    worker.join();
    main->PostMessage(0x7000, 50, 0);
    ASSERT_TRUE(TzPumpUntil([this] { return main->notes.size() == 51; }, 5000));
    for (int i = 0; i <= 50; ++i) EXPECT_EQ(main->notes[static_cast<size_t>(i)], i);
}

TEST_F(FrameworkTest, StatusPanesByIndexAcceptTextFromAnyThread) {
    CStatusBar status;
    ASSERT_TRUE(status.Create(main, CBRS_BOTTOM, 0xE801));
    const TzIndicator panes[] = {{0, ""}, {59147, "MM"}, {59142, "TzL= nn"}};
    ASSERT_TRUE(status.SetIndicators(panes));
    EXPECT_EQ(main->GetDescendantWindow(0xE801), &status);
    EXPECT_EQ(status.CommandToIndex(59142), 2);
    EXPECT_FALSE(status.SetPaneText(3, "none"));
    std::thread([&] { status.SetPaneText(1, "7"); }).join();
    ASSERT_TRUE(TzPumpUntil([&] { return status.GetPaneText(1) == "7"; }, 5000));

    // An indicator pane keeps its width for texts that fit and widens for
    // one that does not; it does not narrow again.
    auto* level = main->GetWidget()->findChild<QLabel*>(QStringLiteral("Pane2"));
    ASSERT_NE(level, nullptr);
    const int width = level->maximumWidth();
    EXPECT_EQ(level->minimumWidth(), width);
    status.SetPaneText(2, "TzL= 1");
    EXPECT_EQ(level->maximumWidth(), width);
    status.SetPaneText(2, "A much longer text than the sample");
    const int wider = level->maximumWidth();
    EXPECT_GT(wider, width);
    EXPECT_GE(wider, level->fontMetrics().horizontalAdvance(level->text()));
    status.SetPaneText(2, "TzL= 2");
    EXPECT_EQ(level->maximumWidth(), wider);
    EXPECT_EQ(status.GetPaneText(2), "TzL= 2");
}

// Clicks the button of the next message box that shows.
class BoxClicker {
public:
    explicit BoxClicker(QMessageBox::StandardButton button) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text().toStdString());
                box->button(button)->click();
            }
        });
        m_timer.start(5);
    }
    std::vector<std::string> texts;

private:
    QTimer m_timer;
};

TEST(QtMessageBoxTest, WorkerThreadWaitsForTheAnswerGivenOnTheUiThread) {
    TzTestQApp();
    TzQtMessageBoxHandler handler;
    BoxClicker clicker(QMessageBox::No);
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = TzMessageBox("WAS147 Remote user?", MB_YESNO | MB_ICONQUESTION); });
    ASSERT_TRUE(TzPumpUntil([&] { return answer.load() != 0; }, 10000));
    worker.join();
    EXPECT_EQ(answer.load(), IDNO);

    // On the user-interface thread itself the box shows at once.
    EXPECT_EQ(TzMessageBox("Second", MB_YESNO), IDNO);
    EXPECT_EQ(clicker.texts, (std::vector<std::string>{"WAS147 Remote user?", "Second"}));
}

TEST(QtMessageBoxTest, StyleGivesButtonsIconAndDefault) {
    TzTestQApp();
    std::unique_ptr<QMessageBox> box(
        TzQtMessageBoxHandler::MakeBox("Save?", "", MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Lantern Notebook"));
}

namespace {
int g_deleted = 0;
struct Counted : CObject {
    ~Counted() override { ++g_deleted; }
};
}  // namespace

// A put-off deletion runs once: at the loop's next turn, or earlier when
// the waiting objects are deleted at the application's end (the queued
// deletion then does nothing, also for a new object at the same address).
TEST(DeferredDeleteTest, WaitingObjectsAreDeletedOnceEarlyOrLate) {
    TzTestQApp();
    g_deleted = 0;
    TzDeleteLater(new Counted);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(g_deleted, 1);

    auto* first = new Counted;
    TzDeleteLater(first);
    TzDeleteLater(new Counted);
    TzDeletePendingObjects();
    EXPECT_EQ(g_deleted, 3);
    auto* again = new Counted;  // may take the first one's address
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(g_deleted, 3);
    delete again;
}
