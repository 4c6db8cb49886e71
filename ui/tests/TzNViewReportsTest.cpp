// The node view's screen reports, table listings, statistics and status
// boxes on the offscreen platform, on a copy of the sample knowledge base
// opened through the program's templates: each listing against a golden
// screen text and Escape back to the node; the page stop with scripted
// answers; the evaluation's node in "WorkArea.htx"; a report printed as a
// PDF. The text view's fonts and page arithmetic are tested here too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/core/TzBSelf.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"
#include "tz/ui/dialogs/TzCoreDialogs.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/dialogs/TzLocateDlg.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

namespace fs = std::filesystem;

namespace {

const char* const kTomatoes = "C:\\KB1\\Garden\\HTX\\Vegetables\\Tomatoes.htx";
const char* const kRoses = "C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx";
const char* const kWorkAreaRel = "Garden/HTX/Garden/WorkArea.htx";

// Answers each modal dialog with the next step as it comes; Cancel when none is left.
class ScriptedUser {
public:
    using Step = std::function<void(QWidget&)>;
    ScriptedUser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }
    static void Click(QWidget& dlg, int id) { dlg.findChild<QPushButton*>(TzCtrlName(id))->click(); }
    // Enters the text into the dialog's edit `id` and presses OK.
    static Step Enter(int id, const std::string& text) {
        return [id, text](QWidget& dlg) {
            dlg.findChild<QLineEdit*>(TzCtrlName(id))->setText(QString::fromStdString(text));
            Click(dlg, IDOK);
        };
    }
    std::deque<Step> steps;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (steps.empty()) {
            Click(*modal, IDCANCEL);
            return;
        }
        Step step = steps.front();
        steps.pop_front();
        step(*modal);
    }
    QTimer m_timer;
};

// Gathers what a widget is asked to paint while it lives.
class PaintedRegion : public QObject {
public:
    explicit PaintedRegion(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintedRegion() override { m_widget->removeEventFilter(this); }
    // Runs the event loop, with no input event, until the whole widget was
    // painted or a second has passed.
    bool WaitForWhole() {
        const QDeadlineTimer deadline(1000);
        while (!region.contains(m_widget->rect()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return region.contains(m_widget->rect());
    }
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QWidget* m_widget;
};

fs::path GoldenDir() { return fs::path(TZ_SOURCE_DIR) / "ui/tests/data/reports"; }

void ExpectGolden(const std::string& actual, const std::string& name) {
    const std::string expected = fs::exists(GoldenDir() / name) ? TzReadFile(GoldenDir() / name) : std::string();
    EXPECT_EQ(actual, expected) << name;
    if (actual != expected) TzWriteFile(fs::temp_directory_path() / ("actual-" + name), actual);
}

int CountPdfPages(const std::string& pdf) {
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

}  // namespace

class TzNViewReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        tz::SetClock([] { return std::time_t(1709649000); });  // 5 March 2024
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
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
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tz::SetClock(nullptr);
    }

    CTzNView* Open(const std::string& path) {
        auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(path));
        return doc ? dynamic_cast<CTzNView*>(doc->GetNodeView()) : nullptr;
    }
    static std::string Screen(CTzNView& view) { return view.ReportScreenText(); }
    // Escape from a report: the node and the top line it left.
    static void ExpectBackAt(CTzNView& view, const std::string& node, int topLine,
                             const std::string& file = "Tomatoes.htx") {
        view.OnPREV();
        EXPECT_EQ(view.m_strNodeName, node);
        EXPECT_EQ(view.GetNodeLevel(), 0);
        EXPECT_EQ(view.Screen().TopLine(), topLine);
        EXPECT_EQ(view.m_pSDoc->GetFileName(), file);
    }
    // The start name of the link table's last `rows` entries.
    std::string NameOfLastLinks(int rows) {
        CTzL::Position pos;
        EXPECT_TRUE(m_app.GetLinkTable()->GetPositionAt(m_app.GetLinkTable()->GetCount() - rows, pos));
        return m_app.GetLinkTable()->GetNext(pos)->m_strName;
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("nviewreports")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    CTzKbUserApp m_app;
    TzCoreDialogs m_dialogs;
    CTzMFrameWnd* m_frame = nullptr;
};

// ---------------------------------------------------------------- topic listings

TEST_F(TzNViewReportsTest, TopicListingsShowTheirGoldenScreenAndEscapeReturns) {
    m_app.m_ann.SetNDocOpt(0x100, 0);
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* golden;
        std::function<void(CTzNView&)> run;
    } cases[] = {
        {"nodes.txt", [](CTzNView& v) { v.OnShowNodesInTopic(); }},
        {"node-dates.txt", [](CTzNView& v) { v.OnShowNodeChangeDates(); }},
        {"pointers.txt", [](CTzNView& v) { v.OnShowPointersInTopic(); }},
        {"tzb-pointers.txt", [](CTzNView& v) { v.OnShowTzBPointers(); }},
        {"dbf-pointers.txt", [](CTzNView& v) { v.OnShowDbfPointers(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        c.run(*view);
        EXPECT_EQ(view->m_strNodeName, "*");
        EXPECT_EQ(view->GetNodeLevel(), 1);
        EXPECT_TRUE(view->m_bReportPage);
        ExpectGolden(Screen(*view), c.golden);
        ExpectBackAt(*view, "Tomatoes", 0);
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(TzNViewReportsTest, AKeptNodesListingBecomesTheSavedScreen) {
    m_app.m_ann.SetNDocOpt(0, 0x100);
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    view->OnShowNodesInTopic();
    EXPECT_EQ(view->m_strNodeName, "&");
    EXPECT_FALSE(view->m_bReportPage);  // a link followed from here pushes the saved screen
    // Again from the saved screen: the flag stays, so the saved screen is not pushed twice.
    view->OnShowNodesInTopic();
    EXPECT_EQ(view->m_strNodeName, "&");
    EXPECT_TRUE(view->m_bReportPage);
    EXPECT_EQ(view->GetNodeLevel(), 2);
}

// A report is on the screen once its command is done, with no click or key
// to follow: the whole text area is repainted and shows the report.
TEST_F(TzNViewReportsTest, AReportIsPaintedWithoutAnInputEvent) {
    m_app.m_ann.SetNDocOpt(0x100, 0);
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    QWidget* viewport = view->GetViewport();
    ASSERT_NE(viewport, nullptr);
    struct Case {
        const char* name;
        std::function<void(CTzNView&)> run;
    } cases[] = {
        {"Show Pointers in Topic", [](CTzNView& v) { v.OnShowPointersInTopic(); }},
        {"Show Nodes in Topic", [](CTzNView& v) { v.OnShowNodesInTopic(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCoreApplication::processEvents();  // the node's own paint is done
        const QImage before = viewport->grab().toImage();
        PaintedRegion painted(viewport);
        c.run(*view);
        ASSERT_EQ(view->m_strNodeName, "*");
        EXPECT_TRUE(painted.WaitForWhole()) << painted.region.boundingRect().width() << "x"
                                            << painted.region.boundingRect().height();
        EXPECT_NE(viewport->grab().toImage(), before);
        view->OnPREV();
    }
}

// ---------------------------------------------------------------- table listings

TEST_F(TzNViewReportsTest, TableListingsShowTheirGoldenScreenAndEscapeReturns) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    struct Case {
        const char* golden;
        ScriptedUser::Step answer;
        std::function<void(CTzNView&)> run;
        const char* printTitle;
    } cases[] = {
        // A start name between two entries starts at the next one.
        {"show-files.txt", ScriptedUser::Enter(IDC_FIND_TEXT, "H"), [](CTzNView& v) { v.OnShowFiles(); },
         "FL1 Show Files Report"},
        {"show-links.txt", ScriptedUser::Enter(IDC_FIND_TEXT, "Sowing"), [](CTzNView& v) { v.OnShowLinks(); },
         "LL1 Show Links Report"},
        {"show-pointers.txt", ScriptedUser::Enter(IDC_FIND_TEXT, "tomatoes.htx"), [](CTzNView& v) { v.OnShowPointers(); },
         "LL1 Show Pointers Report"},
        {"show-no-pointers.txt", ScriptedUser::Enter(IDC_FIND_TEXT, "Nothing.htx"),
         [](CTzNView& v) { v.OnShowPointers(); }, "LL1 Show Pointers Report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        user.steps.push_back(c.answer);
        c.run(*view);
        EXPECT_EQ(view->m_strNodeName, "*");
        EXPECT_EQ(view->m_strPrintTitle, c.printTitle);
        ExpectGolden(Screen(*view), c.golden);
        ExpectBackAt(*view, "Tomatoes", 0);
    }
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(TzNViewReportsTest, LocateNodeListsTheLinesOfTheRequest) {
    CTzNView* view = Open(kRoses);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    user.steps.push_back(ScriptedUser::Enter(IDC_LOC_FIND, "Compost"));
    view->OnLocateNode();
    EXPECT_EQ(view->m_strPrintTitle, "LL1 Locate Node Report");
    ExpectGolden(Screen(*view), "locate-node.txt");
    ExpectBackAt(*view, "Roses", 0, "Roses.htx");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(TzNViewReportsTest, ThePageStopComesAfterTwentyRowsAndCancelEndsTheListing) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    ASSERT_GE(m_app.GetLinkTable()->GetCount(), 21);
    ScriptedUser user;
    // Exactly 20 rows: the box, and OK leaves header and rule before the closing lines.
    user.steps.push_back(ScriptedUser::Enter(IDC_FIND_TEXT, NameOfLastLinks(20)));
    m_boxes.Answer(IDOK);
    view->OnShowLinks();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes().back().text, "VBA109 ENTER to Continue");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Display LL1");
    EXPECT_EQ(Screen(*view), "LID   Len F FID  Node Name                                  File Name\r\n"
                             "----- --- - ---- ------------------------------------------ ------------\r\n"
                             "\r\nPress ESC to continue\r\n");
    view->OnPREV();

    // 21 rows and Cancel at the stop: the listing ends with the first page.
    user.steps.push_back(ScriptedUser::Enter(IDC_FIND_TEXT, NameOfLastLinks(21)));
    m_boxes.Answer(IDCANCEL);
    view->OnShowLinks();
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    const std::string screen = Screen(*view);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 2 + 20 + 1 + 2);
    EXPECT_EQ(screen.find(NameOfLastLinks(1)), std::string::npos);
    EXPECT_NE(screen.find("\r\n\r\nPress ESC to continue\r\n"), std::string::npos);
}

TEST_F(TzNViewReportsTest, ThreeEqualLinkNamesMakeOneSetOfThreeRows) {
    CTzL& links = *m_app.GetLinkTable();
    for (uint16_t fid : {1, 2, 3}) {
        CTzLLE link;
        link.m_nFID = fid;
        link.m_cFlag = '3';
        link.m_strName = "Zz Twice";
        ASSERT_TRUE(links.AddLink(link));
    }
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    user.steps.push_back(ScriptedUser::Enter(IDC_FIND_TEXT, "Zz"));
    view->OnListDuplicateNodes();
    const std::string screen = Screen(*view);
    const std::string summary = "VBS163 1 sets of 3 duplicates in " + std::to_string(links.GetCount()) + " total Links.";
    EXPECT_NE(screen.find(summary), std::string::npos) << screen;
    EXPECT_EQ(view->m_strPrintTitle, "List Dup Links");
}

// ---------------------------------------------------------------- statistics

TEST_F(TzNViewReportsTest, EvaluateTzBWritesItsGoldenNodeIntoTheWorkArea) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    m_boxes.Answer(IDOK);
    view->OnEvaluateTzB();
    EXPECT_EQ(m_boxes.Boxes().back().text, "VBS272 Starting to read all files in TzB: ENTER to Continue");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Evaluate TzB");
    ExpectGolden(Screen(*view), "evaluate.txt");
    ExpectGolden(m_kb.Read(kWorkAreaRel), "WorkArea-evaluated.htx");
    ExpectBackAt(*view, "Tomatoes", 0);

    // Cancel at the question changes nothing.
    const std::string workArea = m_kb.Read(kWorkAreaRel);
    m_boxes.Answer(IDCANCEL);
    view->OnEvaluateTzB();
    EXPECT_EQ(view->m_strNodeName, "Tomatoes");
    EXPECT_EQ(m_kb.Read(kWorkAreaRel), workArea);
}

TEST_F(TzNViewReportsTest, ExamineSubjectAndCountNodesByDirectoryShowTheirGoldenScreens) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    m_boxes.Answer(IDOK);
    view->OnExamineSubject();
    EXPECT_EQ(m_boxes.Boxes().back().text, "VBS273 Starting to read all files in Subject Vegetables: ENTER to Continue");
    ExpectGolden(Screen(*view), "examine-subject.txt");
    ExpectBackAt(*view, "Tomatoes", 0);

    view->OnCountNodesByDirectory();
    ExpectGolden(Screen(*view), "count-by-directory.txt");
    EXPECT_NE(m_kb.Read(kWorkAreaRel).find(";start(CountNodesByDirectory)"), std::string::npos);
    ExpectBackAt(*view, "Tomatoes", 0);
}

TEST_F(TzNViewReportsTest, CountNodesByDirectoryCountsDirectoriesAboveNinetyEight) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    // A path table of 120 directories; a file in the last one holds two links.
    CTzD& paths = *m_app.GetPathTable();
    std::string table;
    for (int d = 1; d <= 120; ++d) table += "C:\\KB1\\Garden\\HTX\\D" + std::to_string(d) + "\\\r\n";
    m_kb.Write("TzB.PTH", table);
    ASSERT_GE(paths.LoadPathTable(), 0);
    ASSERT_EQ(paths.GetDirCount(), 120);
    CTzFLE file;
    file.m_nDID = 120;
    file.m_cFlag = '3';
    file.m_strName = "Far.htx";
    ASSERT_TRUE(m_app.GetFileTable()->AddFile(file));
    for (const char* name : {"Far One", "Far Two"}) {
        CTzLLE link;
        link.m_nFID = file.m_nFID;
        link.m_cFlag = '3';
        link.m_strName = name;
        ASSERT_TRUE(m_app.GetLinkTable()->AddLink(link));
    }
    view->OnCountNodesByDirectory();
    const std::string screen = Screen(*view);
    EXPECT_NE(screen.find("Nodes in directory[120] =     2 path = C:\\KB1\\Garden\\HTX\\D120\\"), std::string::npos)
        << screen;
}

TEST_F(TzNViewReportsTest, KeywordsMetSixTimesAreListedAndFiveTimesAreNot) {
    CTzL& links = *m_app.GetLinkTable();
    const char* names[] = {"alpha gamma", "alpha gamma x", "alpha gamma yy", "alpha gamma zz", "alpha gamma ww", "alpha"};
    for (const char* name : names) {
        CTzLLE link;
        link.m_nFID = 1;
        link.m_cFlag = '3';
        link.m_strName = name;
        ASSERT_TRUE(links.AddLink(link));
    }
    CTzNView* view = Open(kRoses);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    user.steps.push_back(ScriptedUser::Enter(IDC_LOC_REF, "WorkArea"));
    view->OnExploreKeywords();
    const std::string screen = Screen(*view);
    EXPECT_NE(screen.find("     6 alpha\r\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("gamma"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Press ESC"), std::string::npos);
    EXPECT_NE(m_kb.Read(kWorkAreaRel).find(";start(Keyword List)"), std::string::npos);

    // An empty reference names no hub topic: refused, nothing stored.
    const std::string workArea = m_kb.Read(kWorkAreaRel);
    user.steps.push_back(ScriptedUser::Enter(IDC_LOC_REF, ""));
    view->OnExploreKeywords();
    EXPECT_EQ(m_boxes.Texts().back(), "CSS121 Reference Name = '' is Invalid.");
    EXPECT_EQ(m_kb.Read(kWorkAreaRel), workArea);
}

// ---------------------------------------------------------------- status boxes

TEST_F(TzNViewReportsTest, StatusBoxesAnswerAndDoNothingWithoutADocument) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    view->OnShowViewPosition();
    EXPECT_EQ(m_boxes.Boxes().back().text, "TzL 00  Tomatoes\n");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Active Node list");
    view->OnDisplayDocName();
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Document name");
    const std::string docName = m_boxes.Texts().back();
    EXPECT_EQ(std::count(docName.begin(), docName.end(), '\n'), 1);
    view->OnCountDocLines();
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Document size");
    EXPECT_NE(m_boxes.Texts().back().find("VBS133 Nodes = 2, Pointers = 1, Topic IQ = 23.0\n"), std::string::npos)
        << m_boxes.Texts().back();
    view->DisplayStatus();
    EXPECT_EQ(m_boxes.Boxes().back().caption, "WinTzB Status Display");
    EXPECT_NE(m_boxes.Texts().back().find("Node Name \t= Tomatoes\nNode Title \t= Tomatoes\nNode Level \t= 0"),
              std::string::npos);

    const size_t boxes = m_boxes.Texts().size();
    CTzNView bare;
    bare.DisplayStatus();
    bare.OnDisplayDocName();
    bare.OnCountDocLines();
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
}

// ---------------------------------------------------------------- fonts and printing

TEST_F(TzNViewReportsTest, SwitchFontsStartsAtTzFont1AndSixUsesComeBack) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    CTzSView::s_nFontCycle = 3;
    const char* expected[] = {"TzFont1", "TzFont2", "TzFont3", "SystemFont", "AnsiFont", "TerminalFont", "TzFont1"};
    for (const char* name : expected) {
        view->OnSwitchFonts();
        EXPECT_EQ(view->m_strFontName, name);
    }
    EXPECT_EQ(view->m_nFontIndex, 1);
    const QFontMetrics metrics(view->m_viewFont);  // a monospace face
    EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('M')));
    // The choice is in the profile, and a view opened later reads it.
    view->OnLargeFont();
    const std::string face = m_app.GetProfileString("Font", "FaceName", "");
    EXPECT_FALSE(face.empty());
    EXPECT_EQ(m_app.GetProfileInt("Font", "Weight", 0), 700);
    CTzNView later;
    later.m_pApp = &m_app;
    later.LoadViewFont();
    EXPECT_EQ(later.m_strFontName, face);
    EXPECT_EQ(QFontInfo(later.m_viewFont).pixelSize(), 24);
}

TEST(TzPrintLayout, PagesOfBodyLines) {
    struct Case {
        int pageHeight, lineHeight, lines;
        int linesPerPage, pages, lastPageTop;
    } cases[] = {
        {640, 10, 130, 60, 3, 120},  // 130 lines at 60 a page: page 3 from line 120
        {640, 10, 120, 60, 2, 60},
        {30, 10, 5, 1, 5, 4},        // a page too small for one line still prints one
        {640, 10, 0, 60, 1, 0},
    };
    for (const Case& c : cases) {
        const TzPrintLayout layout = TzComputePrintLayout(c.pageHeight, c.lineHeight, c.lines);
        EXPECT_EQ(layout.linesPerPage, c.linesPerPage);
        EXPECT_EQ(layout.pages, c.pages);
        EXPECT_EQ(layout.bodyHeight, c.linesPerPage * c.lineHeight);
        EXPECT_EQ(layout.footerOffset, (c.linesPerPage + 3) * c.lineHeight);
        EXPECT_EQ(TzPrintTopLine(layout.pages, layout.bodyHeight, c.lineHeight), c.lastPageTop);
    }
}

TEST_F(TzNViewReportsTest, AReportPrintsAsAPdfOfItsPagesHeadedByThePrintTitle) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    m_boxes.Answer(IDOK);
    view->OnEvaluateTzB();
    // A report longer than a page.
    for (int n = 1; n <= 150; ++n) view->WriteReportLine("Line " + std::to_string(n));
    const fs::path pdf = fs::temp_directory_path() / ("tz-report-" + std::to_string(::getpid()) + ".pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    const int pages = view->PrintPages(printer);
    EXPECT_GE(pages, 2);
    EXPECT_EQ(pages, view->PrintLayout().pages);
    EXPECT_EQ(CountPdfPages(TzReadFile(pdf)), pages);
    EXPECT_EQ(view->PrintHeader(), "Evaluate TzB");
    // Back at the node, the header is the node's title.
    view->OnPREV();
    EXPECT_EQ(view->PrintHeader(), "Evaluate TzB");
    view->m_strPrintTitle.clear();
    EXPECT_EQ(view->PrintHeader(), "Tomatoes");
    fs::remove(pdf);
}
