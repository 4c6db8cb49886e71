// The main frame and the MDI child frame on the offscreen platform, with an
// application object whose profile lives in memory.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <QWidget>

#include <dlfcn.h>

#include <string>
#include <utility>
#include <vector>

#include "TzQtTestApp.h"
#include "TzTestApp.h"
#include "tz/ui/frame/TzCFrame.h"
#include "tz/core/TzDLM.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "ScriptedAnswerer.h"

namespace {
// Records the plug-in calls of the frame.
class CallApp : public CTzTestApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void*) override {
        calls.push_back(plugin + " " + exportName);
        return 0;
    }
    std::vector<std::string> calls;
};

TzRect R(int l, int t, int r, int b) { return {l, t, r, b}; }
}  // namespace

TEST(TzPlacementText, ReadsAllTenNumbersOrNothing) {
    struct Case {
        const char* text;
        bool read;
    } cases[] = {
        {"2,3,-1,-1,-8,-8,10,20,660,480", true},
        {"2,3,-1,-1,-8,-8,10,20,660,480,99", true},  // an eleventh number is ignored
        {"2,3,-1,-1,-8,-8,10,20,660", false},        // nine numbers
        {"", false},
        {"2,3,x,-1,-8,-8,10,20,660,480", false},
    };
    for (const Case& c : cases) {
        WINDOWPLACEMENT wp;
        wp.showCmd = 77;
        EXPECT_EQ(TzParsePlacement(c.text, &wp), c.read) << c.text;
        if (!c.read) {
            EXPECT_EQ(wp.showCmd, 77u) << "untouched: " << c.text;
            continue;
        }
        EXPECT_EQ(wp.flags, 2u);
        EXPECT_EQ(wp.showCmd, 3u);
        EXPECT_EQ(wp.rcNormalPosition, R(10, 20, 660, 480));
        EXPECT_EQ(TzFormatPlacement(wp), "2,3,-1,-1,-8,-8,10,20,660,480");
    }
}

TEST(TzPlacementText, DefaultSizeDependsOnA480PixelScreen) {
    EXPECT_EQ(TzDefaultFrameSize(480).cx, 640);
    EXPECT_EQ(TzDefaultFrameSize(480).cy, 452);
    EXPECT_EQ(TzDefaultFrameSize(768).cx, 652);
    EXPECT_EQ(TzDefaultFrameSize(768).cy, 572);
}

TEST(TzPlacementText, StoredPositionIsClampedToTheScreensPresent) {
    const std::vector<TzRect> two = {R(0, 0, 1920, 1080), R(1920, 0, 3200, 1024)};
    const struct {
        const char* what;
        TzRect stored;
        TzRect shown;
    } cases[] = {
        {"on the first screen", R(30, 40, 730, 540), R(30, 40, 730, 540)},
        {"on the second screen", R(2000, 100, 2600, 600), R(2000, 100, 2600, 600)},
        {"mostly on the second, hanging off its bottom", R(2000, 800, 2600, 1300), R(2000, 524, 2600, 1024)},
        {"on a screen that is gone: the first one", R(4000, 100, 4600, 600), R(1320, 100, 1920, 600)},
        {"far above everything", R(100, -5000, 700, -4500), R(100, 0, 700, 500)},
        {"larger than any screen", R(-100, -100, 5000, 3000), R(0, 0, 1920, 1080)},
    };
    for (const auto& c : cases) EXPECT_EQ(TzClampToScreens(c.stored, two), c.shown) << c.what;
    EXPECT_EQ(TzClampToScreens(R(4000, 100, 4600, 600), {}), R(4000, 100, 4600, 600));
}

TEST(TzCFrameFit, MovesAndShrinksIntoTheArea) {
    const TzRect area = R(102, 102, 898, 598);
    struct Case {
        const char* what;
        TzRect win;
        bool moved;
        TzRect fit;  // relative to the area's corner
    } cases[] = {
        {"inside, touching every edge", area, false, {}},
        {"partly below the bottom: shortened, same place", R(200, 300, 500, 700), true, R(98, 198, 398, 496)},
        {"partly left: to x = 0, width up to the right edge from the old left", R(50, 200, 950, 400), true,
         R(0, 98, 848, 298)},
        {"above and left: the size still counts from the old corner", R(80, 90, 300, 200), true, R(0, 0, 220, 110)},
    };
    for (const Case& c : cases) {
        std::optional<TzRect> fit = CTzCFrame::FitIntoArea(c.win, area);
        ASSERT_EQ(fit.has_value(), c.moved) << c.what;
        if (c.moved) {
            EXPECT_EQ(*fit, c.fit) << c.what;
        }
    }
}

class TzMFrameTest : public ::testing::Test {
protected:
    void SetUp() override { TzTestQApp(); }
    // A frame loaded like the program loads it.
    CTzMFrameWnd* Load() {
        auto* frame = new CTzMFrameWnd;
        EXPECT_TRUE(frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(frame);
        return frame;
    }
    void Close(CTzMFrameWnd* frame) {
        frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents();
    }

    TzQtUiLoop loop;
    TzScriptedAnswerer boxes;
    CallApp app;
};

TEST_F(TzMFrameTest, FirstStartRunsSetUpThenWizardAndLaterStartsDoNot) {
    CTzMFrameWnd* frame = Load();
    EXPECT_EQ(app.calls, (std::vector<std::string>{"TzBDLL02 SetupApp", "TzBDLL01 Wiz01"}));
    EXPECT_TRUE(app.Logged("WAS153 Run TzMFrame::FirstTimeEver."));
    frame->InitialShowWindow(SW_SHOWNORMAL);
    Close(frame);
    EXPECT_TRUE(app.Logged("WAS139 Start CTzMFrame OnClose."));
    EXPECT_TRUE(app.Logged("WAS138 Start CTzMFrame DestroyWindow."));

    app.calls.clear();
    Close(Load());
    EXPECT_TRUE(app.calls.empty());
}

// Without a kept placement the window takes most of the screen.
TEST_F(TzMFrameTest, FirstShowWithoutAPlacementFillsMostOfTheScreen) {
    CTzMFrameWnd* frame = Load();
    frame->InitialShowWindow(SW_SHOWNORMAL);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(frame->GetWidget()->width(), area.width() * 3 / 4);
    EXPECT_EQ(frame->GetWidget()->height(), area.height() * 3 / 4);
    Close(frame);
}

TEST_F(TzMFrameTest, ClosedMaximisedStartsMaximisedUnlessAskedOtherwise) {
    CTzMFrameWnd* frame = Load();
    frame->InitialShowWindow(SW_SHOWNORMAL);
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    ASSERT_TRUE(frame->IsZoomed());
    Close(frame);
    std::string saved = app.GetProfileString("Settings", "TzMFPos", "");
    EXPECT_EQ(saved.substr(0, 4), "2,3,");

    frame = Load();
    frame->InitialShowWindow(SW_SHOWNORMAL);
    EXPECT_TRUE(frame->IsZoomed());
    Close(frame);

    frame = Load();
    frame->InitialShowWindow(SW_SHOWMINIMIZED);
    EXPECT_FALSE(frame->IsZoomed());
    Close(frame);
}

TEST_F(TzMFrameTest, SavedNormalPlacementGivesPositionSizeAndFramePositionCommand) {
    app.WriteProfileString("Settings", "TzMFPos", "0,1,-1,-1,-1,-1,30,40,730,540");
    CTzMFrameWnd* frame = Load();
    frame->InitialShowWindow(SW_SHOWNORMAL);
    EXPECT_EQ(frame->GetClientRect().Width(), 700);
    EXPECT_TRUE(frame->RunFrameCommand(ID_TZ_SAVE_FRAME_POSITION));
    EXPECT_EQ(app.GetProfileInt("Windows", "TzBMFState", 0), 1);
    EXPECT_EQ(app.GetProfileInt("Windows", "TzBMFX", 0), 30);
    EXPECT_EQ(app.GetProfileInt("Windows", "TzBMFCX", 0), 700);
    EXPECT_EQ(app.GetProfileInt("Windows", "TzBMFCY", 0), 500);

    // Minimised: nothing is written.
    app.WriteProfileInt("Windows", "TzBMFState", 9);
    frame->ShowWindow(SW_SHOWMINIMIZED);
    frame->RunFrameCommand(ID_TZ_SAVE_FRAME_POSITION);
    EXPECT_EQ(app.GetProfileInt("Windows", "TzBMFState", 0), 9);
    Close(frame);
}

TEST_F(TzMFrameTest, ToolBarAndNineStatusPanesFoundByTheirIds) {
    CTzMFrameWnd* frame = Load();
    auto* status = dynamic_cast<CStatusBar*>(frame->GetDescendantWindow(TZ_ID_STATUSBAR));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetCount(), 9);
    EXPECT_EQ(status->CommandToIndex(59142), 8);
    auto* tools = dynamic_cast<CToolBar*>(frame->GetDescendantWindow(TZ_ID_TOOLBAR));
    ASSERT_NE(tools, nullptr);
    std::vector<unsigned> ids = tools->GetButtonIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 32854u), ids.end());
    EXPECT_EQ(frame->GetChildFrameClass(), TZ_RUNTIME_CLASS(CTzCFrame));
    Close(frame);
}

// A document and view for child frames.
class FitDoc : public CDocument {
    TZ_DECLARE_DYNCREATE(FitDoc)
};
TZ_IMPLEMENT_DYNCREATE(FitDoc, CDocument)
class FitView : public CView {
    TZ_DECLARE_DYNCREATE(FitView)
};
TZ_IMPLEMENT_DYNCREATE(FitView, CView)

TEST_F(TzMFrameTest, ChildStartsWithTheClientSizeAndFitsIntoTheClientArea) {
    app.WriteProfileString("Settings", "TzMFPos", "0,1,-1,-1,-1,-1,0,0,700,500");
    CTzMFrameWnd* frame = Load();
    frame->InitialShowWindow(SW_SHOWNORMAL);
    CMultiDocTemplate tmpl(132, "\nFit\nFit\n\n.fit\n\n", TZ_RUNTIME_CLASS(FitDoc), TZ_RUNTIME_CLASS(CTzCFrame),
                           TZ_RUNTIME_CLASS(FitView));
    CDocument* doc = tmpl.OpenDocumentFile("");
    ASSERT_NE(doc, nullptr);
    CMDIChildWnd* child = frame->MDIGetActive();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetClientRect().Width(), frame->GetClientRect().Width());

    // The layout asks every child to fit; the client area is smaller than
    // the main window's client area, so the child shrinks into it.
    frame->RecalcLayout(true);
    QCoreApplication::processEvents();
    TzRect area = frame->GetMDIClient()->GetWindowRect();
    TzRect win = child->GetWindowRect();
    EXPECT_LE(win.bottom, area.bottom);
    EXPECT_LE(win.right, area.right);

    // Dragged partly below: shortened, the same place.
    child->MoveWindow(10, 20, 200, 2000);
    TzRect before = child->GetWindowRect();
    child->SendMessage(WM_TZ_FIT_CHILD_FRAME);
    TzRect after = child->GetWindowRect();
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.bottom, area.bottom);
    // The template is the test's own, not the document manager's: closing
    // the main frame would not close its document.
    doc->OnCloseDocument();
    Close(frame);
}
