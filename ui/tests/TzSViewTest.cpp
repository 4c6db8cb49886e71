// The base text view on the offscreen platform: a paint compared cell by
// cell with the screen model, links walked by keys and picked by a click,
// a long text scrolled by wheel, keys and a thumb drag, a drag selection
// copied, Copy Listing, the clipboard, the frame fitted to a short text and
// the context menu chosen for the view's state.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <string>

#include "ScriptedAnswerer.h"
#include "TzQtTestApp.h"
#include "TzTestApp.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzLStr.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/frame/TzPopupMenus.h"
#include "tz/ui/textview/TzSView.h"

using tz::screen::ScreenRow;

namespace {

// Records the plug-in calls the view makes.
class CallRecordingApp : public CTzTestApp {
public:
    int CallDll2(const std::string& plugin, const std::string& name, void* arg1, void* arg2) override {
        calls.push_back(plugin + "/" + name);
        lastCaller = arg2;
        lastArg = arg1;
        return 0;
    }
    std::vector<std::string> calls;
    void* lastCaller = nullptr;
    void* lastArg = nullptr;
};

QColor ToColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A text of at least `size` characters: numbered lines, each with a link.
std::string LongText(size_t size) {
    std::string text;
    for (int i = 1; text.size() < size; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "Line %05d has a ^target %05d^ and words that fill up the row.\r\n", i, i);
        text += line;
    }
    return text;
}

}  // namespace

class TzSViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_frame->GetWidget()->resize(1000, 800);
        m_frame->GetWidget()->show();
        m_tmpl = std::make_unique<CMultiDocTemplate>(132, "\nNode\n\n\n\n\n", TZ_RUNTIME_CLASS(CTzNDoc),
                                                     m_frame->GetChildFrameClass(), TZ_RUNTIME_CLASS(CTzSView));
        m_doc = dynamic_cast<CTzNDoc*>(m_tmpl->CreateNewDocument());
        ASSERT_NE(m_doc, nullptr);
        m_doc->m_bAutoDelete = false;
        CMDIChildWnd* child = m_tmpl->CreateNewFrame(m_doc);
        ASSERT_NE(child, nullptr);
        m_tmpl->InitialUpdateFrame(child, m_doc, true);
        m_child = child;
        m_view = dynamic_cast<CTzSView*>(m_doc->GetViews().at(0));
        ASSERT_NE(m_view, nullptr);
        m_sub = dynamic_cast<QMdiSubWindow*>(child->GetWidget());
        ASSERT_NE(m_sub, nullptr);
        m_sub->showNormal();
        m_sub->setGeometry(0, 0, 720, 420);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        if (m_doc) {
            m_doc->OnCloseDocument();
            QCoreApplication::sendPostedEvents();
            delete m_doc;
        }
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents();
    }

    // Puts the text on the screen as a derived view does, keeping the frame's
    // size unless asked to fit it.
    void Show(const std::string& text, bool fitFrame = false) {
        if (!fitFrame) m_view->SetBufferFlags(0, tz::screen::kBufNoFitHeight);
        m_view->ClearScreen();
        std::string lines = text;
        m_view->AddTextLines(lines);
        m_view->OnUpdate(nullptr, 0, nullptr);
        m_view->ScanLinks();
        QCoreApplication::processEvents();
    }
    QWidget* Viewport() { return m_view->GetViewport(); }
    int CW() { return m_view->Screen().CharWidth(); }
    int LH() { return m_view->Screen().LineHeight(); }
    // A point in the right half of the cell.
    QPoint Cell(int column, int row) { return QPoint(column * CW() + CW() * 3 / 4, row * LH() + LH() / 2); }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, at, Viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(Viewport(), &e);
    }
    void Click(QPoint at) {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void Key(int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(m_view->GetWidget(), &e);
    }
    int ScrollY() { return m_view->GetScrollPosition().y; }

    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    CallRecordingApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
    std::unique_ptr<CMultiDocTemplate> m_tmpl;
    CTzNDoc* m_doc = nullptr;
    CMDIChildWnd* m_child = nullptr;
    CTzSView* m_view = nullptr;
    QMdiSubWindow* m_sub = nullptr;
};

// Every painted cell has the background of its run at its top-left pixel,
// and the ink of a visible character is in its run's text colour.
TEST_F(TzSViewTest, APaintShowsTheModelsCellsAndColours) {
    Show("^home^ page and ~mark~ here\r\n"
         "a ^target;;note^ after\r\n"
         "plain text\r\n");
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed colours" : "normal colours");
        m_view->Screen().SetReverseColors(reversed);
        m_view->Screen().SelectLink(1);  // the second link is drawn with swapped colours
        const QImage image = Viewport()->grab().toImage();
        std::vector<ScreenRow> rows;
        m_view->Screen().BuildRows(0, 3, rows);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].cells, " home  page and mark here");
        EXPECT_EQ(rows[1].cells, "a  target  after");
        const int cw = CW(), lh = LH();
        int inked = 0;
        for (const ScreenRow& row : rows) {
            for (const tz::screen::ScreenRun& run : row.runs) {
                for (int c = run.column; c < run.column + run.length; ++c) {
                    SCOPED_TRACE("line " + std::to_string(row.line) + " column " + std::to_string(c));
                    const int x = c * cw, y = row.line * lh;
                    EXPECT_EQ(image.pixelColor(x, y), ToColor(run.back));
                    if (row.cells[c] == ' ') continue;
                    bool ink = false;
                    for (int yy = y; yy < y + lh && !ink; ++yy) {
                        for (int xx = x; xx < x + cw && !ink; ++xx) ink = image.pixelColor(xx, yy) == ToColor(run.text);
                    }
                    EXPECT_TRUE(ink);
                    inked += ink;
                }
            }
        }
        EXPECT_GT(inked, 30);
        // Below and beside the text the background is the view's.
        const QColor back = ToColor(m_view->Screen().Colors().back);
        EXPECT_EQ(image.pixelColor(2, 3 * lh + 2), back);
        EXPECT_EQ(image.pixelColor(image.width() - 2, lh / 2), back);
    }
}

TEST_F(TzSViewTest, TabAndLeftWalkTheLinksWithWrapAndAClickPicksTheLinkUnderTheMouse) {
    Show("see ^alpha^ and ^beta^\r\nthen ^gamma^\r\n");
    tz::screen::ScreenModel& s = m_view->Screen();
    ASSERT_EQ(s.LinkCount(), 3);
    EXPECT_EQ(s.LinkText(), "alpha");
    Key(Qt::Key_Tab);
    EXPECT_EQ(s.LinkText(), "beta");
    EXPECT_STREQ(m_doc->GetExtraText(), "beta");  // the node document follows the selection
    Key(Qt::Key_Right);
    EXPECT_EQ(s.LinkText(), "gamma");
    Key(Qt::Key_Tab);
    EXPECT_EQ(s.LinkText(), "alpha");  // wrapped
    Key(Qt::Key_Left);
    EXPECT_EQ(s.LinkText(), "gamma");  // and back

    Click(Cell(17, 0));  // inside "beta"
    EXPECT_EQ(s.LinkText(), "beta");
    EXPECT_STREQ(m_doc->GetExtraText(), "beta");
    Click(Cell(2, 0));  // "see": no link there, the selection stays
    EXPECT_EQ(s.LinkText(), "beta");
    Click(Cell(8, 1));  // "gamma" on the second row
    EXPECT_EQ(s.LinkText(), "gamma");
}

TEST_F(TzSViewTest, ALongTextScrollsByWheelPageDownEndAndAThumbDrag) {
    Show(LongText(60000));
    tz::screen::ScreenModel& s = m_view->Screen();
    const int lh = LH();
    ASSERT_GT(s.LineCount(), 800);
    ASSERT_TRUE(m_view->HasVerticalBar());
    QScrollBar* bar = m_view->GetScrollArea()->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());

    QWheelEvent wheel(QPointF(10, 10), Viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &wheel);
    EXPECT_EQ(ScrollY(), QApplication::wheelScrollLines() * lh);
    EXPECT_EQ(s.TopLine(), QApplication::wheelScrollLines());
    EXPECT_EQ(m_doc->GetTopLine(), s.TopLine());

    QWheelEvent ctrlWheel(QPointF(10, 10), Viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &ctrlWheel);
    EXPECT_EQ(ScrollY(), QApplication::wheelScrollLines() * lh);  // not the view's

    Key(Qt::Key_Home);
    EXPECT_EQ(ScrollY(), 0);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(s.TopLine(), s.PageLines());
    EXPECT_EQ(ScrollY(), s.PageLines() * lh);
    EXPECT_EQ(bar->value(), ScrollY());

    Key(Qt::Key_End);
    const tz::screen::CellRect visible = m_view->GetVisibleRange();
    EXPECT_GE(visible.bottom, s.LineCount());
    EXPECT_LT(visible.top, s.LineCount());

    // A thumb dragged to the middle of a line lands on that line's start.
    Key(Qt::Key_Home);
    bar->setSliderDown(true);
    bar->setSliderPosition(100 * lh + lh / 2);
    bar->setSliderDown(false);
    EXPECT_EQ(ScrollY(), 100 * lh);
    EXPECT_EQ(s.TopLine(), 100);
    EXPECT_EQ(bar->value(), 100 * lh);

    // The rows painted after the drag are the lines from the top line on.
    std::vector<ScreenRow> rows;
    s.PaintRows(0, lh, rows);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].line, 100);
    EXPECT_EQ(rows[0].cells.substr(0, 10), "Line 00101");
}

// Scrolled down, row 0 of a paint shows the top line (the vertical origin
// stays 0); scrolled right by 40 pixels, every cell moves 40 pixels left.
TEST_F(TzSViewTest, AScrolledPaintDrawsTheTopLineInRowZeroAndShiftsOnlyHorizontally) {
    m_sub->setGeometry(0, 0, 300, 300);
    QCoreApplication::processEvents();
    Show(LongText(6000));
    const int cw = CW(), lh = LH();
    ASSERT_TRUE(m_view->GetScrollState().HasHorizontalBar());
    m_view->SendMessage(WM_VSCROLL, tz::screen::kScrollThumbTrack, 10 * lh);
    ASSERT_EQ(m_view->Screen().TopLine(), 10);
    tz::screen::ScreenModel& s = m_view->Screen();
    const QColor linkText = ToColor(s.Colors().linkText), back = ToColor(s.Colors().back);
    // "Line 00011 has a ^target 00011^": the link text starts at column 18;
    // the first visible link becomes the selected one, drawn on the link colour.
    QImage image = Viewport()->grab().toImage();  // a paint keeps a visible link selected
    ASSERT_EQ(s.LinkText(), "target 00011");
    EXPECT_EQ(image.pixelColor(18 * cw, 0), linkText);
    EXPECT_EQ(image.pixelColor(17 * cw, 0), back);
    EXPECT_EQ(image.pixelColor(18 * cw, lh), back);  // the next line's link is not selected

    ASSERT_TRUE(m_view->OnScrollBy({40, 0}, true));
    EXPECT_EQ(m_view->GetScrollPosition().x, 40);
    EXPECT_EQ(m_view->Screen().TopLine(), 10);
    image = Viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(18 * cw - 40, 0), linkText);
    EXPECT_EQ(image.pixelColor(17 * cw - 40, 0), back);
}

TEST_F(TzSViewTest, ADragSelectsTextThatCopyPutsOnTheClipboard) {
    Show("first words here\r\nsecond row\r\n");
    const QPoint from = QPoint(6 * CW() + 1, LH() / 2);  // left half of "w"
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, Cell(8, 0), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, Cell(10, 0), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Cell(10, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(m_view->Screen().SelChanged());
    EXPECT_EQ(m_view->Screen().SelWord(), "words");

    QApplication::clipboard()->clear();
    EXPECT_TRUE(m_view->RouteCommand(57634));
    std::string text;
    EXPECT_TRUE(m_view->CopyTextFromClipBoard(text, CF_TEXT));
    EXPECT_EQ(text, "words");
}

TEST_F(TzSViewTest, CopyListingCopiesEveryLineOfAReportOnly) {
    const std::string report = "001 first\r\n002 second\r\n003 third\r\nPress ESC to continue\r\n";
    Show(report);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    m_view->m_strNodeName = "Topic01";
    m_view->OnCopyListing();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    m_view->m_strNodeName = "*";
    EXPECT_TRUE(m_view->RouteCommand(33119));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), report);
}

TEST_F(TzSViewTest, ClipboardRoundTripAndAnEmptyClipboard) {
    EXPECT_TRUE(m_view->CopyTextToClipBoard("node text\r\nline two", CF_TEXT));
    std::string text = "stale";
    EXPECT_TRUE(m_view->CopyTextFromClipBoard(text, CF_TEXT));
    EXPECT_EQ(text, "node text\r\nline two");
    EXPECT_TRUE(m_view->CopyTextToClipBoard("source", CF_DSPTEXT));
    EXPECT_TRUE(m_view->CopyTextFromClipBoard(text, CF_DSPTEXT));
    EXPECT_EQ(text, "source");
    EXPECT_TRUE(m_boxes.Texts().empty());

    EXPECT_FALSE(m_view->CopyTextToClipBoard(nullptr, CF_TEXT));
    EXPECT_TRUE(m_app.Logged("VSS271 No Op."));

    QApplication::clipboard()->clear();
    text = "stale";
    EXPECT_FALSE(m_view->CopyTextFromClipBoard(text, CF_TEXT));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(m_app.Logged("VSS271 Error copying text from Clipboard."));
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "VSS271 Error copying text from Clipboard.");
}

TEST_F(TzSViewTest, AShortTextFitsANormalFrameOnly) {
    // A low frame grows to its smallest usable height for a short text, to
    // its text for a longer one, and a shorter text never shrinks it.
    m_sub->setGeometry(0, 0, 720, 120);
    QCoreApplication::processEvents();
    Show("one\r\ntwo\r\nthree\r\n", /*fitFrame=*/true);
    EXPECT_GE(m_sub->height(), kTzMinChildHeight);
    std::string longer;
    for (int n = 0; n < 30; ++n) longer += "line\r\n";
    Show(longer, true);
    EXPECT_EQ(Viewport()->height(), 30 * LH());
    const int high = m_sub->height();
    Show("one\r\n", true);
    EXPECT_EQ(m_sub->height(), high);

    // Option 0x80 and a maximised frame keep the frame as it is.
    m_sub->setGeometry(0, 0, 720, 420);
    QCoreApplication::processEvents();
    const int before = m_sub->height();
    m_view->SetBufferFlags(0, tz::screen::kBufNoFitHeight);
    m_view->OnUpdate(nullptr, 0, nullptr);
    EXPECT_EQ(m_sub->height(), before);
    m_view->SetBufferFlags(tz::screen::kBufNoFitHeight, 0);
    m_sub->showMaximized();
    QCoreApplication::processEvents();
    const int maximised = m_sub->height();
    m_view->OnUpdate(nullptr, 0, nullptr);
    EXPECT_EQ(m_sub->height(), maximised);
    EXPECT_TRUE(m_sub->isMaximized());
}

TEST_F(TzSViewTest, TheContextMenuFollowsTheSelectionAndTheNodeName) {
    Show("some ^linked^ words\r\n");
    auto texts = [](QMenu* menu) {
        std::vector<std::string> out;
        for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return out;
    };
    m_view->m_strNodeName = "Topic01";
    std::unique_ptr<QMenu> c(m_view->BuildContextMenu());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(texts(c.get()).at(2), "R&eFocus");
    EXPECT_FALSE(c->actions()[1]->isEnabled());  // ReFind without a selection
    EXPECT_FALSE(c->actions()[10]->isEnabled());  // new alias: read-only without a file

    m_view->m_strNodeName = "*";
    std::unique_ptr<QMenu> s(m_view->BuildContextMenu());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(texts(s.get()), (std::vector<std::string>{"&Find", "&ReFind", "-", "&Copy Listing", "&Browse File",
                                                        "&Go To Selected"}));

    // Over a dragged selection: pop-up T, whose Copy runs through the view.
    Mouse(QEvent::MouseButtonPress, QPoint(1, LH() / 2), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, Cell(3, 0), Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Cell(3, 0), Qt::LeftButton, Qt::NoButton);
    std::unique_ptr<QMenu> t(m_view->BuildContextMenu());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->actions()[0]->data().toUInt(), 57634u);
    EXPECT_FALSE(t->actions()[5]->isEnabled());
}

TEST_F(TzSViewTest, ShowNodeAndReferencesCallTheThinkingPlugInWithTheView) {
    EXPECT_TRUE(m_view->RouteCommand(33284));
    EXPECT_TRUE(m_view->RouteCommand(33280));
    EXPECT_EQ(m_app.calls, (std::vector<std::string>{"TzBDLL08/ShowNode", "TzBDLL08/ShowNodeRef"}));
    EXPECT_EQ(m_app.lastCaller, static_cast<void*>(m_view));
    EXPECT_TRUE(m_view->QueryCommand(57634).m_bEnabled);
    EXPECT_EQ(m_view->m_strClassName, "TzSView");
}

TEST(TzSViewText, BytesAreDecodedByTheFontsCharacterSet) {
    TzTestQApp();
    const char bytes[] = "A\x80\xB0\xE9\x0D";
    EXPECT_EQ(TzDecodeForFont(bytes, 5, OEM_CHARSET), QString::fromUtf8("AÇ░Θ♪"));
    EXPECT_EQ(TzDecodeForFont(bytes, 5, ANSI_CHARSET), QString::fromUtf8("A\u0080°é\u240D"));
    // Menu resource 195 holds the six pop-ups in their order.
    const std::vector<TzPopupData>& popups = TzMenuResource(195);
    ASSERT_EQ(popups.size(), 6u);
    std::string names;
    for (const TzPopupData& p : popups) names += p.name;
    EXPECT_EQ(names, "CDSLTX");
}
