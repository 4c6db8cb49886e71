// The developer plug-in, loaded by name, on node documents of the sample
// knowledge base opened from the main frame on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzDev.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzWords.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzEntries.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/kb/TzOptions.h"
#include "tz/gui/Desktop.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzPopupMenus.h"
#include "tz/core/TzOwner.h"

namespace {

const char* const kFirstPage = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";
const char* const kOtherPage = "C:\\KB1\\Orchard\\HTX\\Orchard\\Orchard.top";
constexpr unsigned kViewBuild = 32861;

CTzDLMList& Plugins() {
    static auto* list = new CTzDLMList;
    return *list;
}

// The application over the sample knowledge base: the developer plug-in is
// called through the loader; calls of other plug-ins are only recorded.
class PluginApp : public CTzKbUserApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        if (plugin == "TzBDLL12") return Plugins().CallDll(plugin, exportName, arg);
        m_calls.push_back(plugin + " " + exportName);
        return 0;
    }
    int CallDll2(const std::string& plugin, const std::string& exportName, void*, void* view) override {
        m_calls.push_back(plugin + " " + exportName + (view ? " +view" : ""));
        return 0;
    }
    CTzParm* GetParm() override { return &m_parm; }
    bool TestSystemState(uint32_t bits) override { return (m_systemState & bits) != 0; }
    CObject* GetComponent(const std::string& name) override {
        if (name == "TzWords") return &m_words;
        if (name == "TzAuxWords") return &m_auxWords;
        return CTzKbUserApp::GetComponent(name);
    }
    std::vector<std::string> m_calls;
    CTzParm m_parm;
    uint32_t m_systemState = 0;
    CTzWords m_words;
    CTzWords m_auxWords;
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

std::string ReadData(const std::string& name) {
    std::ifstream in(std::string(TZ_DEV_TEST_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// With TZ_DEV_GOLDEN_OUT set to a folder, the texts compared with golden
// files are written there as well (to renew the goldens after a change).
void WriteGolden(const char* name, const std::string& text) {
    if (getenv("TZ_DEV_GOLDEN_OUT")) std::ofstream(std::string(getenv("TZ_DEV_GOLDEN_OUT")) + "/" + name, std::ios::binary) << text;
}

// The screen text as lines (CR LF between them).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2) out.push_back(text.substr(from, at - from));
    if (from < text.size()) out.push_back(text.substr(from));
    return out;
}

// Answers the next modal dialog: its first line edit gets `text`, then OK.
class DialogAnswer {
public:
    explicit DialogAnswer(std::string text) : m_text(std::move(text)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            m_timer.stop();
            if (auto* edit = dlg->findChild<QLineEdit*>()) {
                m_proposed = edit->text().toStdString();
                edit->setText(QString::fromStdString(m_text));
            }
            for (QPushButton* button : dlg->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("OK")) return button->click();
            dlg->accept();
        });
        m_timer.start(5);
    }
    std::string m_proposed;

private:
    std::string m_text;
    QTimer m_timer;
};

}  // namespace

class TzDevView : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        TzSetPluginDir(TZ_DEV_PLUGIN_DIR);
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_DEVVIEW;
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_app.GetFileTable()->LoadFileList();
        m_app.MakeLinkTable().LoadLinkList();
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
    CTzDev* GetDev() {
        CTzDev* view = nullptr;
        m_app.CallDll("TzBDLL12", "GetTzBDev", &view);
        return view;
    }
    // The developer view on the first page, opened through View/TzB Build.
    CTzDev* StartDev() {
        if (!Open(kFirstPage)) return nullptr;
        m_frame->OnCmdMsg(kViewBuild, TzCmdCall::Run, nullptr);
        m_app.m_calls.clear();
        return GetDev();
    }
    static std::vector<CView*> DevViews(CTzNDoc* doc) {
        std::vector<CView*> out;
        const CRuntimeClass* dev = CRuntimeClass::FromName("CTzDev");
        for (CView* v : doc->GetViews())
            if (dev && v->IsKindOf(dev)) out.push_back(v);
        return out;
    }
    // Names the file the single-file tools work on (Change File Name).
    void UseFile(CTzDev& dev, const std::string& name) {
        DialogAnswer answer(name);
        EXPECT_TRUE(dev.RunCommand(32806));
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("devview")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    PluginApp m_app;
    PageFrame* m_frame = nullptr;
};

TEST_F(TzDevView, ViewTzBBuildOpensOneDevViewPerNodeDocument) {
    EXPECT_EQ(m_app.CallDll("TzBDLL12", "RunDEV", nullptr), -10);  // no node document yet
    CTzNDoc* page = Open(kFirstPage);
    ASSERT_NE(page, nullptr);
    m_frame->OnCmdMsg(kViewBuild, TzCmdCall::Run, nullptr);
    ASSERT_EQ(DevViews(page).size(), 1u);
    EXPECT_TRUE(page->IsDevViewActive());
    CTzDev* dev = GetDev();
    ASSERT_EQ(dev, DevViews(page).front());
    EXPECT_EQ(dev->ScreenText(), "Knowledge Base Development has started.\r\n");
    EXPECT_EQ(dev->GetParentFrame()->GetWindowText(), "TzB Build: Garden.top");
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->GetMenuId(), 147u);

    // Another document comes forward; asked again for the first, its view
    // returns instead of a second one.
    ASSERT_NE(Open(kOtherPage), nullptr);
    static_cast<CMDIChildWnd*>(dev->GetParentFrame())->MDIActivate();
    EXPECT_EQ(m_app.CallDll("TzBDLL12", "RunDEV", nullptr), 10);
    EXPECT_EQ(DevViews(page).size(), 1u);
    EXPECT_EQ(m_frame->MDIGetActive(), dev->GetParentFrame());

    // File Close: the document's flag goes with the view.
    dev->OnCmdMsg(57602, TzCmdCall::Run, nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(page->IsDevViewActive());
    EXPECT_TRUE(DevViews(page).empty());
}

// Every command of menu 147 reaches the view: a handler (enabled) or an
// update rule (greyed); only the two Build Link List entries have neither.
TEST_F(TzDevView, EveryMenuCommandIsRouted) {
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    // Carried by the base view, the main frame or the framework.
    const std::set<unsigned> others = {57607, 57609, 57606, 57616, 57665, 59392, 59393, 32919, 32957, 32859, 32786,
                                       33252, 33295, 33017, 32950, 57648, 57650, 57651, 57649, 57667, 33074, 57664};
    const std::set<unsigned> greyed = {57600, 57601, 57603, 57604, 32854, 32861, 32777, 32778};
    int routed = 0;
    for (const TzPopupData& p : TzMenuResource(147)) {
        if (p.name == "@accelerators") continue;
        for (const TzMenuItem& item : p.items) {
            if (item.id == 0 || others.count(item.id)) continue;
            const CCmdUI state = dev->QueryCommand(item.id);
            const bool handled =
                dev->OnCmdMsg(item.id, TzCmdCall::Probe, nullptr) || state.m_bEnableChanged || state.m_nCheck != -1;
            EXPECT_TRUE(handled) << item.id << " " << item.text;
            ++routed;
            if (greyed.count(item.id)) EXPECT_FALSE(state.m_bEnabled) << item.id << " " << item.text;
        }
    }
    EXPECT_GE(routed, 80);
    EXPECT_EQ(dev->QueryCommand(kViewBuild).m_nCheck, 1);
}

// Screen commands, each with its whole screen as golden lines.
TEST_F(TzDevView, ScreenCommandsWriteTheirGoldenLines) {
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    struct Case {
        unsigned id;
        const char* golden;
    } cases[] = {{32813, "DataTypes.txt"},    {32867, "DumpDocument.txt"},     {32868, "DisplayDocument.txt"},
                 {32774, "FileList.txt"},     {32835, "LinkList.txt"},         {32792, "DirArray.txt"},
                 {32812, "DirArrayDump.txt"}, {32851, "Subjects.txt"},         {32866, "Groups.txt"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(dev->RunCommand(c.id)) << c.id;
        WriteGolden(c.golden, dev->ScreenText());
        EXPECT_EQ(dev->ScreenText(), ReadData(c.golden)) << c.golden;
    }
    ASSERT_TRUE(dev->RunCommand(32773));  // Clear Screen
    std::string blank;
    for (int i = 0; i < 24; ++i) blank += "\r\n";
    EXPECT_EQ(dev->ScreenText(), blank);
}

// The character table is a listing: 256 lines that Copy Listing copies; a
// document display is none, and Copy Listing then leaves the clipboard.
TEST_F(TzDevView, CharacterTableIsAListingThatCopyListingCopies) {
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    TzSetClipboardText("before");
    ASSERT_TRUE(dev->RunCommand(32868));
    ASSERT_TRUE(dev->RunCommand(33119));
    EXPECT_EQ(TzGetClipboardText().value_or(""), "before");

    ASSERT_TRUE(dev->RunCommand(32814));
    EXPECT_TRUE(dev->HasListingMark());
    const std::vector<std::string> lines = Lines(dev->ScreenText());
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_EQ(lines[65], "For c =  65, Hex = 41, Display = A");
    EXPECT_EQ(lines[255], "For c = 255, Hex = FF, Display = \xFF");
    ASSERT_TRUE(dev->RunCommand(33119));
    // The clipboard's text is compared where it is plain ASCII.
    const std::vector<std::string> copied = Lines(TzGetClipboardText().value_or(""));
    ASSERT_EQ(copied.size(), 256u);
    EXPECT_EQ(std::vector<std::string>(copied.begin(), copied.begin() + 128),
              std::vector<std::string>(lines.begin(), lines.begin() + 128));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(TzDevView, ThinkAboutStartsThinkingWithTheView) {
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(dev->RunCommand(33290));
    EXPECT_EQ(m_app.m_calls, std::vector<std::string>{"TzBDLL08 StartThinking +view"});
}

// The screen commands the lab view carries as well: the test screen (the
// lab's golden text with this view's font name) and the font and screen size
// boxes with their log lines.
TEST_F(TzDevView, TestScreenAndSizeBoxes) {
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(dev->RunCommand(32772));
    std::ifstream in(std::string(TZ_SOURCE_DIR) + "/plugins/lab/tests/data/TestScreen.txt", std::ios::binary);
    std::string golden((std::istreambuf_iterator<char>(in)), {});
    const std::string::size_type at = golden.find("%FONT%");
    ASSERT_NE(at, std::string::npos);
    golden.replace(at, 6, dev->m_strFontName);
    EXPECT_EQ(dev->ScreenText(), golden);

    const size_t before = m_boxes.Boxes().size();
    ASSERT_TRUE(dev->RunCommand(32799));
    ASSERT_TRUE(dev->RunCommand(32998));
    const std::vector<TzScriptedAnswerer::Box> boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), before + 2);
    EXPECT_EQ(boxes[before].caption, "Size Text");
    EXPECT_EQ(boxes[before].text.rfind("VAP183 Font Name = " + dev->m_strFontName + "\nVAP183 Line_spacing = ", 0), 0u);
    EXPECT_TRUE(m_app.LoggedPrefix("VAP183 Line_spacing = "));
    EXPECT_EQ(boxes[before + 1].caption, "Sizescreen");
    EXPECT_EQ(boxes[before + 1].text.rfind("Size of screen = ", 0), 0u);
    EXPECT_NE(boxes[before + 1].text.find("\nTopLine = 0\nLinesOnPage = "), std::string::npos);
    EXPECT_TRUE(m_app.LoggedPrefix("VAP522 Sizescreen "));
}

// ---- topic-file analysis ----

namespace {
const char* const kProbeRel = "Garden/HTX/Roses/Roses.htx";  // a file of the file table
}

// File List shows every line whole (the long one and the last one without a
// line feed too); Count Good Starts counts a start only with its ')' and an
// end only at a line's beginning, while the end match finds it anywhere.
TEST_F(TzDevView, FileListAndCountGoodStartsReadWholeLines) {
    m_kb.Write(kProbeRel, ReadData("Probe.htx"));
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    UseFile(*dev, "Roses.htx");
    EXPECT_EQ(dev->GetFileName(), "Roses.htx");
    ASSERT_TRUE(dev->RunCommand(32811));
    std::string expected = ReadData("Probe.htx");
    for (size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.replace(at, 2, "\n");
    std::string shown = dev->ScreenText();
    for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.replace(at, 2, "\n");
    EXPECT_EQ(shown, expected + "\n");

    ASSERT_TRUE(dev->RunCommand(32952));
    const std::vector<TzScriptedAnswerer::Box> boxes = m_boxes.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Count TzF Starts");
    EXPECT_EQ(boxes.back().text, "VAP529 For file = Roses.htx, Good Starts = 1, Good Ends = 2");

    // A file that is not there: the box, and no report.
    UseFile(*dev, "Nowhere.htx");
    ASSERT_TRUE(dev->RunCommand(32811));
    EXPECT_EQ(m_boxes.Boxes().back().text, "Error opening file Nowhere.htx.");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "List File");
}

// File Dump of a 3-byte file: one row, the bytes in hex, the rest blank up
// to ":  :", the characters with their stand-ins.
TEST_F(TzDevView, FileDumpOfAThreeByteFile) {
    m_kb.Write(kProbeRel, std::string("A\tZ"));
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    UseFile(*dev, "Roses.htx");
    ASSERT_TRUE(dev->RunCommand(32810));
    WriteGolden("FileDump3.txt", dev->ScreenText());
    EXPECT_EQ(dev->ScreenText(), ReadData("FileDump3.txt"));
    EXPECT_EQ(m_boxes.Boxes().back().text, "ENTER to Continue");
}

// The census over the sample's file table, on the screen and appended to
// "TzB.RPT" (one report more per run).
TEST_F(TzDevView, CensusReportsOnScreenAndToTheReportFile) {
    std::filesystem::remove(m_kb.Kb("Garden/HTX/Garden/WorkArea.htx"));
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    struct Case {
        unsigned id;
        const char* golden;
    } cases[] = {{32802, "SummaryReport.txt"}, {32807, "DetailReport.txt"}, {32809, "MissingReport.txt"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(dev->RunCommand(c.id)) << c.id;
        WriteGolden(c.golden, dev->ScreenText());
        EXPECT_EQ(dev->ScreenText(), ReadData(c.golden)) << c.golden;
    }
    // Cancel at the start question: nothing is read.
    m_boxes.Answer(IDCANCEL);
    ASSERT_TRUE(dev->RunCommand(32807));
    EXPECT_EQ(dev->ScreenText(), ReadData("MissingReport.txt"));

    auto reports = [&] {
        const std::string text = m_kb.Read("TzB.RPT");
        size_t n = 0;
        for (size_t at = 0; (at = text.find(": File summary report", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    ASSERT_TRUE(dev->RunCommand(32808));
    EXPECT_EQ(reports(), 1u);
    ASSERT_TRUE(dev->RunCommand(32808));
    EXPECT_EQ(reports(), 2u);
    const std::string rpt = m_kb.Read("TzB.RPT");
    EXPECT_NE(rpt.find("\r\nFor file=Garden.top    #starts=    6, #files=    5, #title =    6, #bdate=    1, #end  =    6"),
              std::string::npos);
    EXPECT_NE(rpt.find("\r\n#end .................:"), std::string::npos);
    EXPECT_EQ(m_boxes.Boxes().back().text, "Report is complete.");
}

// ---- table tools ----

namespace {
constexpr uint32_t kPauseAtPageEnd = 0x8000000;

// A link table of `count` links "Node01".. in file 1.
void FillLinks(CTzL& links, int count) {
    ASSERT_TRUE(links.RemoveAll());
    for (int i = 1; i <= count; ++i) {
        CTzLLE e;
        e.m_nLID = static_cast<uint32_t>(i);
        e.m_nFID = 1;
        e.m_cFlag = '1';
        char name[16];
        std::snprintf(name, sizeof name, "Node%02d", i);
        e.m_strName = name;
        ASSERT_TRUE(links.AddLink(e));
    }
}
}  // namespace

// The table files' and sorts' boxes; storing the link table is the one
// outcome that is not logged.
TEST_F(TzDevView, TableCommandsSayTheirOutcome) {
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    struct Case {
        unsigned id;
        const char* caption;
        const char* text;
        bool logged;
    } cases[] = {{32816, "Store File List", "VAP222 File Table Stored.", true},
                 {32834, "Store Link List", "VAS509 Link Table Stored.", false},
                 {32815, "Load File List", "VAP223 File Table Loaded.", true},
                 {32827, "Sort TzF On Name", "Sort is complete.", false},
                 {32833, "Clear Link List", "VAS508 Link Table Cleared.", true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(dev->RunCommand(c.id)) << c.id;
        ASSERT_FALSE(m_boxes.Boxes().empty());
        EXPECT_EQ(m_boxes.Boxes().back().caption, c.caption);
        EXPECT_EQ(m_boxes.Boxes().back().text, c.text);
        EXPECT_EQ(m_app.Logged(c.text), c.logged) << c.text;
    }
    EXPECT_EQ(m_app.GetLinkTable()->GetCount(), 0);
}

// Build File List Two reports a folder without topic files as it does one
// that cannot be read; Locate File Name takes the current file's id when the
// file table holds it.
TEST_F(TzDevView, BuildFileListTwoAndLocateFileName) {
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    CTzD* paths = m_app.GetPathTable();
    const int last = paths->GetDirCount();
    ASSERT_GT(last, 0);
    const std::string folder = tz::NativePath(*paths->GetDirAt(last));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) std::filesystem::remove(entry.path());
    std::ofstream(folder + "/notes.txt") << "x";
    ASSERT_TRUE(dev->RunCommand(32820));
    const std::string missing = "VAS145 No first file for " + *paths->GetDirAt(last) + "*.*";
    EXPECT_EQ(m_boxes.Boxes().back().text, missing);
    EXPECT_TRUE(m_app.Logged(missing));

    UseFile(*dev, "Compost.top");
    ASSERT_TRUE(dev->RunCommand(32803));
    EXPECT_EQ(m_boxes.Boxes().back().text, "File Compost.top was Found in FLE");
    EXPECT_EQ(dev->GetFileId(), 8);
    UseFile(*dev, "Nowhere.htx");
    ASSERT_TRUE(dev->RunCommand(32803));
    EXPECT_EQ(m_boxes.Boxes().back().text, "File Nowhere.htx was NOT Found in FLE");
    EXPECT_EQ(dev->GetFileId(), 8);
}

// Show Link List One proposes the link after the last one shown after a
// Cancel, and the count plus 2 once the end of the table was reached.
TEST_F(TzDevView, ShowLinkListOneProposesTheNextLink) {
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    FillLinks(*m_app.GetLinkTable(), 30);
    m_app.m_ann.SetNDocOpt(0, kPauseAtPageEnd);
    {
        DialogAnswer answer("5");
        m_boxes.Answer(IDCANCEL);  // at the first pause
        ASSERT_TRUE(dev->RunCommand(32836));
    }
    std::vector<std::string> lines = Lines(dev->ScreenText());
    ASSERT_EQ(lines.size(), 23u);  // header, separator, 20 rows, dashes
    EXPECT_EQ(lines[2], "    5   6 1   1 Node05");
    EXPECT_EQ(lines[21], "   24   6 1   1 Node24");
    EXPECT_EQ(dev->GetNextLink(), 25);
    {
        DialogAnswer answer("25");
        ASSERT_TRUE(dev->RunCommand(32836));
        EXPECT_EQ(answer.m_proposed, "25");
    }
    lines = Lines(dev->ScreenText());
    ASSERT_EQ(lines.size(), 9u);  // header, separator, 6 rows, the closing dashes
    EXPECT_EQ(lines[7], "   30   6 1   1 Node30");
    EXPECT_EQ(dev->GetNextLink(), 32);
    EXPECT_EQ(dev->GetLinkId(), 30);
}

// Show Files starts at the name or the next larger one; past the last
// entry it only beeps (nothing written).
TEST_F(TzDevView, ShowFilesStartsAtTheNextName) {
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    {
        DialogAnswer answer("Banana.htx");
        ASSERT_TRUE(dev->RunCommand(32921));
        EXPECT_EQ(answer.m_proposed, "Garden.top");
    }
    // Compost.top to WorkArea.htx, then the closing dashes.
    std::vector<std::string> lines = Lines(dev->ScreenText());
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[2], "    8  11 3   6 Compost.top");
    EXPECT_EQ(lines[9], "    3  12 3   1 WorkArea.htx");
    EXPECT_EQ(dev->GetFileId(), 3);
    const std::string before = dev->ScreenText();
    {
        DialogAnswer answer("Zinnia.htx");
        ASSERT_TRUE(dev->RunCommand(32921));
    }
    EXPECT_EQ(dev->ScreenText(), before);
}

// Check Link List One over one link: the average is that link's length.
TEST_F(TzDevView, CheckLinkListOneWithOneLink) {
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    FillLinks(*m_app.GetLinkTable(), 1);
    ASSERT_TRUE(dev->RunCommand(32837));
    const std::vector<std::string> lines = Lines(dev->ScreenText());
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[4], "Longest string is 6 characters, average is 6");
    EXPECT_EQ(lines[7], "    1   6 1   1 Node01");
    EXPECT_EQ(dev->GetLinkId(), 1);
    // The file element of the link follows.
    EXPECT_EQ(lines[9], "FID   Len F DID File name");
}

// Add 20 files on a table whose entries are all read ends after one pass.
TEST_F(TzDevView, AddTwentyFilesOnAReadTableEndsAtOnce) {
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    const int before = m_app.GetFileTable()->GetCount();
    m_app.m_ann.SetNDocOpt(0, 0x4000000);
    ASSERT_TRUE(dev->RunCommand(32775));
    EXPECT_EQ(m_app.GetFileTable()->GetCount(), before);
    // No pass question: only the closing file count box.
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes().back().caption, "File count");
}

// Test Link List One writes the links without a file in a directory: file
// id 0, a file id past the file count, a file in directory 0.
TEST_F(TzDevView, TestLinkListOneWritesLinksWithoutADirectory) {
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    CTzF& files = *m_app.GetFileTable();
    CTzFLE loose;
    loose.m_cFlag = '2';
    loose.m_strName = "Loose.htx";
    ASSERT_TRUE(files.AddFile(loose));
    CTzL& links = *m_app.GetLinkTable();
    ASSERT_TRUE(links.RemoveAll());
    const struct {
        uint32_t id;
        uint16_t file;
        const char* name;
    } entries[] = {{1, 0, "NoFile"}, {2, 99, "PastTheFiles"}, {3, loose.m_nFID, "InNoFolder"}, {4, 1, "Placed"}};
    for (const auto& e : entries) {
        CTzLLE link;
        link.m_nLID = e.id;
        link.m_nFID = e.file;
        link.m_cFlag = '2';
        link.m_strName = e.name;
        ASSERT_TRUE(links.AddLink(link));
    }
    ASSERT_TRUE(dev->RunCommand(32847));
    const std::vector<std::string> lines = Lines(dev->ScreenText());
    std::vector<std::string> rows(lines.begin() + 2, lines.end() - 2);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"    1   6 2   0 NoFile", "    2  12 2  99 PastTheFiles",
                                              "    3  10 2  10 InNoFolder"}));
    EXPECT_EQ(m_boxes.Boxes().back().text, "Test is complete.");
}

// ---- builders ----

namespace {
// The text with today's "mm/dd/yyyy" (and the test application's date text)
// put as "<today>", for comparing with a golden file.
std::string WithoutToday(std::string text, const std::vector<std::string>& dates) {
    for (const std::string& date : dates)
        for (size_t at; !date.empty() && (at = text.find(date)) != std::string::npos;) text.replace(at, date.size(), "<today>");
    return text;
}

std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%m/%d/%Y", &local);
    return buffer;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

const char* const kNotesDir =
    ";start(NOTESDIR)\r\n;title() Notes of the garden\r\nMonths:\r\n;end(NOTESDIR)\r\n;===========================\r\n";
}  // namespace

// File Index skips the subject's own topic, shows titles from the 15th
// column and proposes the next directory; Node Index lists the directory's
// nodes with their files.
TEST_F(TzDevView, IndexTopicsOfASubjectDirectory) {
    m_app.WriteProfileString("TzBase", "Copyright", "(c) Copyright Ann Gardener");
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    {
        DialogAnswer answer("1");
        ASSERT_TRUE(dev->RunCommand(32822));
        EXPECT_EQ(answer.m_proposed, "1");
    }
    const std::string idx = WithoutToday(m_kb.Read("Garden/HTX/Garden/Garden.IDX"), {TodayText()});
    WriteGolden("Garden.IDX", idx);
    EXPECT_EQ(idx, ReadData("Garden.IDX"));
    EXPECT_EQ(m_boxes.Boxes().back().text, "Build process is complete.");
    EXPECT_EQ(dev->GetDirNumber(), 2);
    {
        DialogAnswer answer("1");
        ASSERT_TRUE(dev->RunCommand(32842));
        EXPECT_EQ(answer.m_proposed, "2");
    }
    const std::string ldx = WithoutToday(m_kb.Read("Garden/HTX/Garden/Garden.LDX"), {TodayText()});
    WriteGolden("Garden.LDX", ldx);
    EXPECT_EQ(ldx, ReadData("Garden.LDX"));
    EXPECT_EQ(m_boxes.Boxes().back().text, "LDX build is complete.");
}

// The notes of 2004: a leap February whose first week rule follows the 6th
// (a Friday); a second run writes nothing and adds no link line again.
TEST_F(TzDevView, NoteTopicsOfAYearAndTheirDirectoryLinks) {
    m_app.WriteProfileString(kTzOwnerSection, "OwnerName", "Ann Gardener");
    m_kb.Write("Garden/HTX/Garden/NotesDir.htx", kNotesDir);
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    {
        DialogAnswer answer("Notes04.htx");
        ASSERT_TRUE(dev->RunCommand(33241));
        EXPECT_EQ(answer.m_proposed, "Notes03.htx");
    }
    EXPECT_EQ(m_boxes.Boxes().back().text, "VAS233 Note Files for 2004 created");
    const std::string february = m_kb.Read("Garden/HTX/Garden/Notes04B.htx");
    WriteGolden("Notes04B.htx", february);
    EXPECT_EQ(february, ReadData("Notes04B.htx"));
    EXPECT_EQ(Count(february, ";cursor(0)"), 29);
    EXPECT_NE(february.find(" -^02/06/04^\r\n   --------\r\n -^02/07/04^"), std::string::npos);
    const std::string directory = m_kb.Read("Garden/HTX/Garden/NotesDir.htx");
    EXPECT_EQ(Count(directory, ";file() Notes04"), 12);
    EXPECT_EQ(Count(directory, "              ^01/04^ ^02/04^ ^03/04^ ^04/04^ ^05/04^ ^06/04^ \r\n"), 1);
    EXPECT_EQ(Count(directory, "              ^07/04^ ^08/04^ ^09/04^ ^10/04^ ^11/04^ ^12/04^ \r\n"), 1);

    m_kb.Write("Garden/HTX/Garden/Notes04C.htx", "the user's notes\r\n");
    {
        DialogAnswer answer("Notes04.htx");
        ASSERT_TRUE(dev->RunCommand(33241));
    }
    EXPECT_EQ(m_kb.Read("Garden/HTX/Garden/Notes04C.htx"), "the user's notes\r\n");
    EXPECT_EQ(m_kb.Read("Garden/HTX/Garden/NotesDir.htx"), directory);
}

// The word list writes one file of the user's words (flag 1) per run; with
// all twelve files there it writes none and reports 0 words.
TEST_F(TzDevView, WordListTopicsTakeTheUsersWords) {
    m_app.WriteProfileString(kTzOwnerSection, "OwnerName", "Ann Gardener");
    m_app.WriteProfileInt("Options", "LabOpt", 0x20);
    m_kb.Write("Garden/HTX/Garden/NotesDir.htx", kNotesDir);
    for (int i = 1; i <= 12; ++i) m_app.m_words.AddKey("word" + std::to_string(100 + i), TZW_USER_ADDED);
    m_app.m_words.AddKey("original", TZW_ORIGINAL);
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    {
        DialogAnswer answer("WordL04.htx");
        ASSERT_TRUE(dev->RunCommand(33226));
        EXPECT_EQ(answer.m_proposed, "WordL07.htx");
    }
    EXPECT_EQ(m_boxes.Boxes().back().text, "VAS236 Word List of 12 words created");
    const std::string list = WithoutToday(m_kb.Read("Garden/HTX/Garden/WordL04A.htx"), {m_app.GetDateText()});
    WriteGolden("WordL04A.htx", list);
    EXPECT_EQ(list, ReadData("WordL04A.htx"));
    EXPECT_FALSE(std::filesystem::exists(m_kb.Kb("Garden/HTX/Garden/WordL04B.htx")));

    for (char letter = 'B'; letter <= 'L'; ++letter) m_kb.Write(std::string("Garden/HTX/Garden/WordL04") + letter + ".htx", "x\r\n");
    {
        DialogAnswer answer("WordL04.htx");
        ASSERT_TRUE(dev->RunCommand(33226));
    }
    EXPECT_EQ(m_boxes.Boxes().back().text, "VAS236 Word List of 0 words created");
    m_app.m_words.SetModified(false);
}

// The word files spread all words, whatever their flag, over the day nodes
// of the months; the month after the list is used up is not written.
TEST_F(TzDevView, WordFileTopicsSpreadTheWordsOverTheDays) {
    m_app.WriteProfileInt("Options", "LabOpt", 0x40);
    m_kb.Write("Garden/HTX/Garden/NotesDir.htx", kNotesDir);
    for (int i = 0; i < 1005; ++i) m_app.m_words.AddKey("w" + std::to_string(10000 + i), uint8_t(i % 2));
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    {
        DialogAnswer answer("WList04.htx");
        ASSERT_TRUE(dev->RunCommand(33226));
        EXPECT_EQ(answer.m_proposed, "WList07.htx");
    }
    EXPECT_EQ(m_boxes.Boxes().back().text, "VAS233 Word Files for 2004 created");
    const std::string january = m_kb.Read("Garden/HTX/Garden/WList04A.htx");
    EXPECT_EQ(january.rfind(";start(WList04A)\r\n", 0), 0u);
    // 1000 words on the 1st, the last 5 on the 2nd; February is not written.
    EXPECT_NE(january.find("w11004 \r\n" + std::string(76, '-') + "\r\n\r\n" + std::string(76, '-') + "\r\n;end(01/02/04)"),
              std::string::npos);
    EXPECT_EQ(Count(january, "w1"), 1005);
    EXPECT_FALSE(std::filesystem::exists(m_kb.Kb("Garden/HTX/Garden/WList04B.htx")));
    m_app.m_words.SetModified(false);
}

// Reset marks every word original; Clean removes the main list's words from
// the auxiliary list, only while the auxiliary list is chosen.
TEST_F(TzDevView, ResetAndCleanTheWordLists) {
    m_app.m_words.AddKey("rose", TZW_USER_ADDED);
    m_app.m_auxWords.AddKey("rose", TZW_USER_ADDED);
    m_app.m_auxWords.AddKey("thorn", TZW_USER_ADDED);
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(dev->RunCommand(33266));
    EXPECT_EQ(m_boxes.Boxes().back().text, "VAS237 'Words.WL1' Dictionay was Reset.");
    EXPECT_EQ(m_app.m_words.Lookup("rose")->m_cFlag, TZW_ORIGINAL);

    ASSERT_TRUE(dev->RunCommand(33162));
    EXPECT_EQ(m_boxes.Boxes().back().text, "VAS235 Select AUX Dictionary to Clean.");
    m_app.m_systemState = 0x100000;
    ASSERT_TRUE(dev->RunCommand(33162));
    EXPECT_EQ(m_boxes.Boxes().back().text, "VAS235 CleanDictionary: 1 words remain in 'Words.WL1'");
    EXPECT_EQ(m_app.m_auxWords.Lookup("rose"), nullptr);
    EXPECT_NE(m_app.m_auxWords.Lookup("thorn"), nullptr);
    m_app.m_words.SetModified(false);
    m_app.m_auxWords.SetModified(false);
}

// Dump rows of an empty line (no hex groups), of 10 characters (one group)
// and of 15 characters (two groups, the second padded).
TEST_F(TzDevView, DumpDocumentRowsByLineLength) {
    m_kb.Write(kProbeRel, ReadData("Rows.htx"));
    ASSERT_NE(Open("C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx"), nullptr);
    ASSERT_EQ(m_app.CallDll("TzBDLL12", "RunDEV", nullptr), 10);
    CTzDev* dev = GetDev();
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(dev->RunCommand(32867));
    const std::vector<std::string> lines = Lines(dev->ScreenText());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "   2 :                    :");
    EXPECT_EQ(lines[3], "   3 :0123456789          : :30313233343536373839:");
    EXPECT_EQ(lines[4], "   4 :fifteen chars!!     : :6669667465656E206368: :6172732121          :");
}

// The source lister asks for its file with the file dialog and lists the
// marked lines; a "Change date:" line without "Build date:" is skipped.
TEST_F(TzDevView, SourceListerListsTheMarkedLines) {
    const std::filesystem::path source = m_kb.Kb("Source.cpp");
    m_kb.Write("Source.cpp", ReadData("Source.cpp"));
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    std::string title;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        timer.stop();
        title = dlg->windowTitle().toStdString();
        dlg->selectFile(QString::fromStdString(source.string()));
        static_cast<QDialog*>(dlg)->accept();
    });
    timer.start(5);
    ASSERT_TRUE(dev->RunCommand(33132));
    EXPECT_EQ(title, "MFC File Name");
    std::vector<std::string> lines = Lines(dev->ScreenText());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].rfind("   Source Functions as of ", 0), 0u);
    const std::string sep = "   ---------------------------- --------------------  ---------------------";
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{sep, "void Draw() // Change date: 1   Build date: 2", sep,
                                        "// TzRem: drawing helpers", sep,
                                        "int CTzView::Height() {} // Change date: 03/03/03Build date: 03/01/03"}));
    EXPECT_TRUE(dev->HasListingMark());
}

// Change Doc File Name renames the topic file under the view; a name that
// another file of the folder has is refused with the rename's own message.
TEST_F(TzDevView, ChangeDocFileNameRenamesTheTopicFile) {
    CTzDev* dev = StartDev();
    ASSERT_NE(dev, nullptr);
    {
        DialogAnswer answer("USR.top");
        ASSERT_TRUE(dev->RunCommand(32880));
    }
    EXPECT_EQ(m_boxes.Boxes().back().text, "DAX206 File already exist");
    EXPECT_TRUE(std::filesystem::exists(m_kb.Kb("Garden/HTX/Garden/Garden.top")));
    const std::string before = m_kb.Read("Garden/HTX/Garden/Garden.top");
    {
        DialogAnswer answer("Yard.top");
        ASSERT_TRUE(dev->RunCommand(32880));
        EXPECT_EQ(answer.m_proposed, "Garden.top");
    }
    EXPECT_FALSE(std::filesystem::exists(m_kb.Kb("Garden/HTX/Garden/Garden.top")));
    EXPECT_EQ(m_kb.Read("Garden/HTX/Garden/Yard.top"), before);
}
