// The lab plug-in, loaded by name, on node documents of the sample knowledge
// base opened from the main frame on the offscreen platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "TzKbBuilder.h"
#include "TzLabTestKit.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/StringTable.h"
#include "tz/ui/frame/TzPopupMenus.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

const char* const kFirstPage = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";
const char* const kOtherPage = "C:\\KB1\\Orchard\\HTX\\Orchard\\Orchard.top";
constexpr unsigned kViewLab = 33130;

// One call of a plug-in export: "<plugin> <export> <type word in hex>
// [<text>]", "... -" without a parameter block, and " +view" for a call that
// names the calling view.
std::string CallText(const std::string& plugin, const std::string& exportName, void* arg, bool view) {
    std::string line = plugin + " " + exportName;
    if (auto* msg = static_cast<CTzNetMsg*>(arg)) {
        char type[16];
        std::snprintf(type, sizeof type, " %X", unsigned(msg->m_nType));
        line += type;
        if (!msg->m_strText.empty()) line += " " + msg->m_strText;
    } else {
        line += " -";
    }
    return view ? line + " +view" : line;
}

// The application over the sample knowledge base, calling plug-ins through
// the loader (the lab plug-in through the run-long list, the others through
// a list of the test's own that ends their tasks when it goes), recording
// every call of another plug-in and the option words it stores.
class PluginApp : public TzLabTestApp {
public:
    ~PluginApp() override { EndPlugins(); }
    // Frees the other plug-ins (their tasks end; calls made meanwhile find no
    // list), then stops the task threads.
    // The tasks end first: a running task (the thinking task started by a
    // test) may still call into the plug-ins the list holds.
    void EndPlugins() {
        End();
        delete m_others.exchange(nullptr);
    }
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        if (plugin == "TzBDLL14") return TzLabPlugins().CallDll(plugin, exportName, arg);
        Record(CallText(plugin, exportName, arg, false));
        CTzDLMList* others = m_others;
        return others ? others->CallDll(plugin, exportName, arg) : 0;
    }
    int CallDll2(const std::string& plugin, const std::string& exportName, void* arg, void* view) override {
        Record(CallText(plugin, exportName, arg, view != nullptr));
        CTzDLMList* others = m_others;
        return others ? others->CallDll2(plugin, exportName, arg, view) : 0;
    }
    bool WriteProfileInt(const std::string& s, const std::string& k, int v) override {
        if (s == "Options" && k == "LabOpt") m_labOptWrites.push_back(v);
        return TzLabTestApp::WriteProfileInt(s, k, v);
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(m_callsMutex);
        return m_calls;
    }
    void ClearCalls() {
        std::lock_guard lock(m_callsMutex);
        m_calls.clear();
    }
    std::vector<int> m_labOptWrites;

private:
    void Record(const std::string& call) {
        std::lock_guard lock(m_callsMutex);
        m_calls.push_back(call);
    }
    std::mutex m_callsMutex;
    std::vector<std::string> m_calls;
    std::atomic<CTzDLMList*> m_others{new CTzDLMList};
};

}  // namespace

class TzLabView : public TzLabFixture<TzKbBuilder, PluginApp> {
protected:
    TzLabView() : TzLabFixture("labview") {}
    void SetUp() override {
        m_kb.CopySample();
        TzLabFixture::SetUp();
    }
    void TearDown() override {
        m_app.EndPlugins();
        CloseFrame();
    }
    CTzNDoc* Open(const std::string& path) { return dynamic_cast<CTzNDoc*>(PageTemplate()->OpenDocumentFile(path)); }
    // The lab view on the first page, with the calls and boxes of the start
    // forgotten.
    CTzLabV* StartLab() {
        if (!Open(kFirstPage)) return nullptr;
        CTzLabV* lab = GetLab();
        m_app.ClearCalls();
        m_boxBase = m_boxes.Boxes().size();
        return lab;
    }
    std::vector<TzScriptedAnswerer::Box> NewBoxes() const {
        std::vector<TzScriptedAnswerer::Box> all = m_boxes.Boxes();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(m_boxBase, all.size())), all.end()};
    }
    std::vector<std::string> NewTexts() const {
        std::vector<std::string> out;
        for (const auto& b : NewBoxes()) out.push_back(b.text);
        return out;
    }
    CTzLabV* GetLab() {
        CTzLabV* view = nullptr;
        EXPECT_EQ(m_app.CallDll("TzBDLL14", "GetTzBLab", &view), 10);
        return view;
    }
    static std::vector<CView*> LabViews(CTzNDoc* doc) {
        std::vector<CView*> out;
        const CRuntimeClass* lab = CRuntimeClass::FromName("CTzLabV");
        for (CView* v : doc->GetViews())
            if (lab && v->IsKindOf(lab)) out.push_back(v);
        return out;
    }

    size_t m_boxBase = 0;
};

TEST_F(TzLabView, ViewTzBLabOpensOneLabViewPerNodeDocument) {
    CTzNDoc* page = Open(kFirstPage);
    ASSERT_NE(page, nullptr);
    m_frame->OnCmdMsg(kViewLab, TzCmdCall::Run, nullptr);
    std::vector<CView*> labs = LabViews(page);
    ASSERT_EQ(labs.size(), 1u);
    EXPECT_TRUE(page->IsLabViewActive());
    CTzLabV* lab = GetLab();
    ASSERT_EQ(lab, labs.front());
    EXPECT_EQ(lab->ScreenText(), "Knowledge Base Lab has started.\r\n");
    EXPECT_EQ(lab->GetParentFrame()->GetWindowText(), "TzB Lab: Garden.top");

    // Another document comes forward; asked again, the first lab view returns.
    CTzNDoc* other = Open(kOtherPage);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(m_frame->GetActiveNodeDoc(), other);
    static_cast<CMDIChildWnd*>(lab->GetParentFrame())->MDIActivate();
    EXPECT_EQ(GetLab(), lab);
    EXPECT_EQ(LabViews(page).size(), 1u);
    EXPECT_EQ(m_frame->MDIGetActive(), lab->GetParentFrame());

    // File New, Open, Save and Save As are greyed; View TzB Lab is greyed
    // and checked.
    for (unsigned id : {57600u, 57601u, 57603u, 57604u, kViewLab}) EXPECT_FALSE(lab->QueryCommand(id).m_bEnabled) << id;
    EXPECT_EQ(lab->QueryCommand(kViewLab).m_nCheck, 1);

    // File Close: the document's flag goes and the next call opens a new view.
    lab->OnCmdMsg(57602, TzCmdCall::Run, nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(page->IsLabViewActive());
    EXPECT_TRUE(LabViews(page).empty());
    static_cast<CMDIChildWnd*>(page->GetNodeView()->GetParentFrame())->MDIActivate();
    CTzLabV* again = GetLab();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(LabViews(page).size(), 1u);
    EXPECT_TRUE(page->IsLabViewActive());
}

TEST_F(TzLabView, WithoutANodeDocumentThereIsNoLabView) {
    CTzLabV* view = reinterpret_cast<CTzLabV*>(this);
    EXPECT_EQ(m_app.CallDll("TzBDLL14", "RunLab", nullptr), -10);
    EXPECT_EQ(m_app.CallDll("TzBDLL14", "GetTzBLab", &view), 0);
    EXPECT_EQ(view, nullptr);
}

// The word is stored only when it changes, and never with the bits a running
// command sets for itself.
TEST_F(TzLabView, LabOptionsStoreOnlyChangesAndNoInternalBits) {
    m_app.WriteProfileInt("Options", "LabOpt", LABOPT_DETAIL);
    m_app.m_labOptWrites.clear();
    ASSERT_NE(Open(kFirstPage), nullptr);
    CTzLabV* lab = GetLab();
    ASSERT_NE(lab, nullptr);
    EXPECT_TRUE(lab->TestLabOption(LABOPT_DETAIL));
    lab->SetLabOptions(0, 0);
    lab->SetLabOptions(0, LABOPT_DETAIL);
    EXPECT_TRUE(m_app.m_labOptWrites.empty());

    lab->SetLabOptions(0, LABOPT_APPLY | LABOPT_QUIET | LABOPT_REFERENCES);
    EXPECT_TRUE(lab->TestLabOption(LABOPT_APPLY));
    EXPECT_TRUE(m_app.m_labOptWrites.empty());
    lab->SetLabOptions(LABOPT_DETAIL, LABOPT_MAP);
    ASSERT_EQ(m_app.m_labOptWrites, std::vector<int>{LABOPT_MAP});
    lab->SetLabOptions(LABOPT_INTERNAL, 0);
    EXPECT_EQ(m_app.m_labOptWrites.size(), 1u);
    EXPECT_EQ(lab->GetLabOptions(), LABOPT_MAP);
}

// Report lines go into the screen buffer; a new report starts empty and as
// wide as the view's columns.
TEST_F(TzLabView, ReportLinesGoIntoTheScreenBuffer) {
    ASSERT_NE(Open(kFirstPage), nullptr);
    CTzLabV* lab = GetLab();
    ASSERT_NE(lab, nullptr);
    CTzLabReportSink& sink = *lab;
    sink.BeginReport();
    EXPECT_EQ(lab->ScreenText(), "");
    EXPECT_EQ(lab->DisplayWidth(), lab->GetPageLines());
    sink.WriteLine("one");
    sink.WriteLine("two\r\nthree");
    sink.WriteLine("");
    EXPECT_EQ(lab->ScreenText(), "one\r\ntwo\r\nthree\r\n\r\n");
}

// ---- the command table ----

namespace {
// Ids of the lab menu that nothing handles: they show greyed.
const std::set<unsigned> kUnhandled = {32773, 33134, 33166, 33168};
// Ids of the lab menu that the base view, the main frame or the application
// carry (print, fonts, settings, network, window, help, exit, recent files).
bool IsOtherTargets(unsigned id) {
    static const std::set<unsigned> ids = {57607, 57609, 57616, 57665, 32945, 32946, 32947, 32859, 32786, 33213,
                                           33018, 32919, 33212, 32957, 33400, 33203, 33178, 33179, 32879, 32930,
                                           57648, 57650, 57651, 57667, 32785, 57664};
    return ids.count(id) != 0;
}
}  // namespace

// Every lab command of menu 133 reaches the lab view: a handler of its own
// (enabled), or an update rule (greyed). Nothing is left unrouted.
TEST_F(TzLabView, EveryLabMenuCommandIsRouted) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    const std::vector<TzPopupData>& menu = TzMenuResource(133);
    std::string names;
    for (const TzPopupData& p : menu)
        if (p.name.find('>') == std::string::npos && p.name[0] != '@') names += p.name + "|";
    EXPECT_EQ(names, "&File|&View|&Analyze|&Build|&Display|&Find|&Map|M&ove|&Scan|TzDi&r|TzF&ile|Tz&Link|TzB &Tools|"
                     "&Window|&Help|");

    // The greyed entries: File New, Open, Save, Save As, View Edit Node and
    // TzB Lab, and the four without a handler.
    const std::set<unsigned> greyed = {57600, 57601, 57603, 57604, 32854, 33130};
    int routed = 0;
    for (const TzPopupData& p : menu) {
        if (p.name == "@accelerators") continue;
        for (const TzMenuItem& item : p.items) {
            if (item.id == 0 || IsOtherTargets(item.id)) continue;
            const CCmdUI state = lab->QueryCommand(item.id);
            const bool handled =
                lab->OnCmdMsg(item.id, TzCmdCall::Probe, nullptr) || state.m_bEnableChanged || state.m_nCheck != -1;
            if (kUnhandled.count(item.id)) {
                EXPECT_FALSE(handled) << item.id;
                EXPECT_FALSE(state.m_bEnabled) << item.id;
                continue;
            }
            EXPECT_TRUE(handled) << item.id << " " << item.text;
            ++routed;
            if (item.id == 32860) continue;  // its state is the main frame's; the view sets the check mark
            const bool expectEnabled = !greyed.count(item.id) && item.id != 32861;
            EXPECT_EQ(state.m_bEnabled, expectEnabled) << item.id << " " << item.text;
        }
    }
    EXPECT_GT(routed, 100);
    // The main window shows the lab's menus while the lab view is active.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->GetMenuId(), 133u);
    // Commands reached from elsewhere: Plan File Move of the context menu and
    // the two without a menu entry.
    for (unsigned id : {33135u, 32998u, 32865u})
        EXPECT_TRUE(lab->OnCmdMsg(id, TzCmdCall::Probe, nullptr) || lab->QueryCommand(id).m_bEnableChanged) << id;
    // View TzB Build follows the developer-view switch.
    EXPECT_FALSE(lab->QueryCommand(32861).m_bEnabled);
    m_app.m_options |= TZOPT_DEVVIEW;
    EXPECT_TRUE(lab->QueryCommand(32861).m_bEnabled);
    EXPECT_EQ(lab->QueryCommand(32861).m_nCheck, 0);
}

// Build Dictionary and command 32865 do nothing at all.
TEST_F(TzLabView, EmptyHandlersDoNothing) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    const std::string screen = lab->ScreenText();
    EXPECT_TRUE(lab->OnCmdMsg(33266, TzCmdCall::Run, nullptr));
    EXPECT_TRUE(lab->OnCmdMsg(32865, TzCmdCall::Run, nullptr));
    EXPECT_TRUE(NewBoxes().empty());
    EXPECT_EQ(lab->ScreenText(), screen);
    EXPECT_TRUE(m_app.Calls().empty());
}

TEST(TzLabCommandTable, PromptsPartStatusTextAndTip) {
    std::string status, tip;
    ASSERT_TRUE(TzLoadCommandPrompt(33231, status, tip));
    EXPECT_EQ(status, "Build TzB Index");
    EXPECT_EQ(tip, "Index TzB");
    ASSERT_TRUE(TzLoadCommandPrompt(33223, status, tip));
    EXPECT_EQ(status, "Replace Standard Nodes in Topic");
    EXPECT_EQ(tip, "Standard Nodes");
    EXPECT_FALSE(TzLoadCommandPrompt(33266, status, tip));
    // The lab's context menu: pop-up 3 of the shared menu 195.
    std::vector<unsigned> ids;
    for (const TzMenuItem& item : TzMenuResource(195).at(3).items) ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<unsigned>{57634, 0, 32883, 32886, 0, 33119, 33135, 33267}));
}

// ---- frame commands ----

TEST_F(TzLabView, QuestionsGateTheTestAndNetworkFunctions) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    for (int answer : {IDNO, IDYES, IDNO, IDYES}) m_boxes.Answer(answer);  // Test Function, Net Function Two
    EXPECT_TRUE(lab->RunCommand(33162));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Answered Yes, the calculator opens (closed here at once).
    QString opened;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        timer.stop();
        opened = modal->objectName();
        static_cast<QDialog*>(modal)->reject();
    });
    timer.start(5);
    EXPECT_TRUE(lab->RunCommand(33162));
    EXPECT_EQ(opened, QStringLiteral("dlg290"));
    EXPECT_TRUE(lab->RunCommand(33190));
    EXPECT_TRUE(m_app.Calls().empty());
    // Answered Yes, the scan is called whatever it then does.
    EXPECT_TRUE(lab->RunCommand(33190));
    EXPECT_EQ(m_app.Calls(), std::vector<std::string>{"TzBDLL11 ScanAllTzBTopics 80404"});
    const std::vector<std::string> texts = NewTexts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "VAS272 Run function TzCalIQ?");
    EXPECT_EQ(texts[1], "VAS272 Run function TzCalIQ?");
    EXPECT_EQ(texts[2], "VAS270 Run function TzBDLL11::ScanAllTzBTopics?");
}

// Test Screen writes its golden text; a view narrower than ten characters
// still reports ten columns wide.
TEST_F(TzLabView, TestScreenAndNarrowReports) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(lab->RunCommand(32772));
    std::ifstream in(std::string(TZ_SOURCE_DIR) + "/plugins/lab/tests/data/TestScreen.txt", std::ios::binary);
    std::string golden((std::istreambuf_iterator<char>(in)), {});
    const std::string::size_type at = golden.find("%FONT%");
    ASSERT_NE(at, std::string::npos);
    golden.replace(at, 6, lab->m_strFontName);
    EXPECT_EQ(lab->ScreenText(), golden);
    EXPECT_EQ(lab->m_strPrintTitle, "Display Test Screen");

    lab->GetWidget()->resize(60, 300);
    lab->SendMessage(WM_SIZE, 0, 0);
    lab->UpdateSizes();
    lab->BeginReport();
    EXPECT_EQ(lab->DisplayWidth(), 10);
}

TEST_F(TzLabView, FontSizeMetricsAndStatusBoxes) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    m_app.MakeLinkTable();
    m_app.MakePointerList();
    ASSERT_TRUE(lab->RunCommand(32799));
    ASSERT_TRUE(lab->RunCommand(32998));
    ASSERT_TRUE(lab->RunCommand(33138));
    const std::vector<TzScriptedAnswerer::Box> boxes = NewBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "Size Text");
    EXPECT_EQ(boxes[0].text.rfind("VAP183 Font Name = " + lab->m_strFontName + "\nVAP183 Line_spacing = ", 0), 0u);
    EXPECT_TRUE(m_app.LoggedPrefix("VAP183 Line_spacing = "));
    EXPECT_EQ(boxes[1].caption, "Sizescreen");
    EXPECT_EQ(boxes[1].text.rfind("Size of screen = ", 0), 0u);
    EXPECT_NE(boxes[1].text.find("\nTopLine = 0\nLinesOnPage = "), std::string::npos);
    EXPECT_TRUE(m_app.LoggedPrefix("VAP522 Total scroll size = "));
    EXPECT_EQ(boxes[2].caption, "Status display");
    EXPECT_NE(boxes[2].text.find("KCS118"), std::string::npos);
}

// ---- build and run commands ----

// Each command calls its plug-in's export with its type word; the real
// table, thinking and structure plug-ins and the sleep-mode stand-in answer.
TEST_F(TzLabView, BuildAndRunCommandsCallTheirExports) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    const std::string subject = lab->GetSDoc()->GetSubject();
    dynamic_cast<CTzBSelf*>(m_app.GetComponent("TzBMgr"))->SetFlags(0x40000, 0);
    struct Case {
        unsigned id;
        std::string call;
    };
    const std::vector<Case> cases = {
        {33231, "TzBDLL03 BuildTzBIndex 1000000"},
        {32822, "TzBDLL03 BuildSIndex 1000000 " + subject},
        {33223, "TzBDLL15 ScanOneTopic 1000000"},
        {33224, "TzBDLL15 RunSleepMode 1001000"},
        {33268, "TzBDLL15 StopSleepMode 1000000"},
        {33289, "TzBDLL11 AnalyzeStructure -"},
        {33226, "TzBDLL11 ScanAllTzBTopics 4"},
        {33214, "TzBDLL11 BuildStructure -"},
        {33290, "TzBDLL08 StartThinking 0 +view"},
        {33296, "TzBDLL08 StartThinking 1000000 +view"},
    };
    for (const Case& c : cases) {
        m_app.ClearCalls();
        EXPECT_TRUE(lab->RunCommand(c.id)) << c.id;
        // (The thinking task may call on from its own thread.)
        const std::vector<std::string> calls = m_app.Calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.call), calls.end()) << c.id;
        // A task a command started (the thinking task walks the topics and
        // moves the user's focus) ends before the next command runs.
        m_app.GetTaskMgr()->StopThreads();
    }
    EXPECT_TRUE(m_app.Logged("VAS146 Start CTzLabV Build IDX File."));
    // Build Pointer List is the view's own: without the component nothing
    // happens; with it the list asks before it reads every topic.
    ASSERT_TRUE(lab->RunCommand(33139));
    m_app.MakePointerList();
    m_boxes.Answer(IDCANCEL);
    ASSERT_TRUE(lab->RunCommand(33139));
    const std::vector<std::string> texts = NewTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "KPS120 Starting to read all files: ENTER to Continue"), 1);
    EXPECT_TRUE(m_app.Logged("SLP RunSleepMode 1001000"));
    EXPECT_TRUE(m_app.Logged("SLP ScanOneTopic 1000000"));
}

// Begin Sleep refuses while the content is not backed up; Start Thinking
// needs a topic document, Think About does not; Select Screen Color needs
// the view's parent window.
TEST_F(TzLabView, SleepAndThinkingRefusals) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    auto* self = dynamic_cast<CTzBSelf*>(m_app.GetComponent("TzBMgr"));
    ASSERT_NE(self, nullptr);
    self->SetFlags(0, 0x40000);
    ASSERT_TRUE(lab->RunCommand(33224));
    EXPECT_TRUE(m_app.Calls().empty());
    ASSERT_EQ(NewBoxes().size(), 1u);
    EXPECT_EQ(NewBoxes()[0].text, "VAS266 TzB needs to be BackedUp prior to this function!.");
    EXPECT_EQ(NewBoxes()[0].caption, "Request cannot run.");

    // A lab view on no document.
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CTzLabV")->CreateObject());
    auto* bare = static_cast<CTzLabV*>(made.get());
    EXPECT_TRUE(bare->OnCmdMsg(33296, TzCmdCall::Run, nullptr));
    EXPECT_TRUE(m_app.Calls().empty());
    EXPECT_TRUE(bare->OnCmdMsg(33290, TzCmdCall::Run, nullptr));
    // (The thinking task may call on from its own thread.)
    const std::vector<std::string> calls = m_app.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "TzBDLL08 StartThinking 0 +view");
    // Without a parent window there is no colour to choose.
    EXPECT_TRUE(bare->OnCmdMsg(32791, TzCmdCall::Run, nullptr));
    EXPECT_TRUE(m_app.Logged("VAE105 pParentWnd invalid."));
}

// Build File List Two offers the topic files of each path-table folder with
// the folder's place as directory id and the flag '1'.
TEST_F(TzLabView, BuildFileListTwoAddsTheFoldersTopicFiles) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    CTzD* paths = m_app.GetPathTable();
    ASSERT_GT(paths->GetDirCount(), 0);
    const int last = paths->GetDirCount();
    const std::string folder = tz::NativePath(*paths->GetDirAt(last));
    std::ofstream(folder + "/Fresh.htx") << "x";
    std::ofstream(folder + "/notes.txt") << "x";
    ASSERT_TRUE(lab->RunCommand(32820));
    CTzF* files = m_app.GetFileTable();
    const CTzFLE* fresh = nullptr;
    for (int n = 0; n < files->GetCount(); ++n) {
        const CTzFLE* e = files->GetFileAt(n);
        EXPECT_NE(e->m_strName, "notes.txt");
        if (e->m_strName == "Fresh.htx") fresh = e;
    }
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->m_nDID, last);
    EXPECT_EQ(fresh->m_cFlag, '1');
    EXPECT_TRUE(m_app.Logged("VAS145 Start CTzLabV Build File List Two."));
    EXPECT_TRUE(m_app.Logged("VAS145 ------------------------------------"));

    // A folder that cannot be searched is reported, and the others still go.
    std::filesystem::remove_all(folder);
    const int before = files->GetCount();
    ASSERT_TRUE(lab->RunCommand(32820));
    const std::string text = "VAS145 No first file for " + *paths->GetDirAt(last) + "*.*";
    ASSERT_EQ(NewBoxes().size(), 1u);
    EXPECT_EQ(NewBoxes()[0].text, text);
    EXPECT_EQ(NewBoxes()[0].caption, "Build File List Two");
    EXPECT_TRUE(m_app.Logged(text));
    EXPECT_EQ(files->GetCount(), before);
}

// Releasing the left button over a selection of the report keeps the link
// name that the selection rule cuts out of it.
TEST_F(TzLabView, ButtonReleaseKeepsTheSelectedLinkName) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    for (const char* selection : {"^Node Name^ more words", "Name~more text", "^Name;;comment^", "Plain;text"}) {
        SCOPED_TRACE(selection);
        lab->BeginReport();
        lab->WriteLine(selection);
        lab->GetActiveBuffer()->SetSel(0, static_cast<int>(std::string(selection).size()));
        lab->SendMessage(WM_LBUTTONUP, 0, 0);
        std::string name;
        ASSERT_TRUE(tz::screen::ScreenModel::LinkNameOfSelection(selection, name));
        EXPECT_EQ(lab->SelectedLinkName(), name);
    }
}

// The right button pops up the lab's pop-up of menu 195 at the mouse.
TEST_F(TzLabView, RightButtonShowsTheLabContextMenu) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    QStringList shown;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        timer.stop();
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) shown << a->text();
        menu->close();
    });
    timer.start(5);
    lab->SendMessage(WM_CONTEXTMENU, 0, 0);
    EXPECT_EQ(shown, (QStringList{"&Copy", "&Find", "&ReFind", "&Copy Listing", "Plan File &Move", "&Spell Check"}));
}

// ---- file-list and link-list tools ----

namespace {
// The number of lines of the file holding `pattern` (lower case) or, for
// ";start(", a ')' after it: counted here line by line with the streams.
size_t LinesHolding(const std::string& path, const std::string& pattern) {
    std::ifstream in(path, std::ios::binary);
    size_t count = 0;
    for (std::string line; std::getline(in, line);) {
        std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        const size_t at = line.find(pattern);
        if (at == std::string::npos) continue;
        if (pattern == ";start(" && line.find(')', at + pattern.size()) == std::string::npos) continue;
        ++count;
    }
    return count;
}

// A link table of three nodes in the first topic file.
CTzL* MakeLinks(CTzKbTestApp& app) {
    CTzL& links = app.MakeLinkTable();
    const uint16_t fid = app.GetFileTable()->GetFileAt(0)->m_nFID;
    for (const char* name : {"Alpha", "Beta", "Gamma;;note"}) {
        CTzLLE e;
        e.m_nFID = fid;
        e.m_cFlag = '2';
        e.m_strName = name;
        EXPECT_TRUE(links.AddLink(e)) << name;
    }
    return &links;
}

std::string SummaryLine(const char* label, size_t value) {
    char text[96];
    std::snprintf(text, sizeof text, "VAP528 %s:%6zu", label, value);
    return text;
}
}  // namespace

TEST_F(TzLabView, FileSummaryReportCountsEqualAnIndependentLineCount) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    CTzF* files = m_app.GetFileTable();
    CTzD* paths = m_app.GetPathTable();
    ASSERT_GT(files->GetCount(), 0);
    size_t starts = 0, fileStmts = 0, titles = 0, bdates = 0;
    for (int i = 0; i < files->GetCount(); ++i) {
        const std::string name = files->GetFileAt(i)->m_strName;
        const std::string* dir = paths->FindTopicDir(name);
        ASSERT_NE(dir, nullptr) << name;
        const std::string path = tz::NativePath(*dir + name);
        starts += LinesHolding(path, ";start(");
        fileStmts += LinesHolding(path, ";file()");
        titles += LinesHolding(path, ";title()");
        bdates += LinesHolding(path, ";bdate:");
    }
    EXPECT_GT(starts + fileStmts + titles + bdates, 0u);

    ASSERT_TRUE(lab->RunCommand(32802));
    const std::string screen = lab->ScreenText();
    const size_t n = static_cast<size_t>(files->GetCount());
    for (const std::string& line :
         {SummaryLine("Total files in list ..", n), SummaryLine("Number read ..........", n),
          SummaryLine("#starts ..............", starts), SummaryLine("#files ...............", fileStmts),
          SummaryLine("#title ...............", titles), SummaryLine("#bdate ...............", bdates)}) {
        EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
        EXPECT_TRUE(m_app.Logged(line)) << line;
    }
    EXPECT_TRUE(m_app.Logged("VAS127 Start CTzLabV File Summary Report."));
    EXPECT_EQ(screen.find("For file="), std::string::npos);

    // Cancel at the question ends the run before the screen changes.
    m_boxes.Answer(IDCANCEL);
    ASSERT_TRUE(lab->RunCommand(32807));
    EXPECT_EQ(lab->ScreenText(), screen);
    // The detail report has one line per file; the last file tried is the
    // current file name, which Locate File Name then finds.
    ASSERT_TRUE(lab->RunCommand(32807));
    const std::string last = files->GetFileAt(files->GetCount() - 1)->m_strName;
    EXPECT_NE(lab->ScreenText().find("For file=" + last), std::string::npos);
    m_boxBase = m_boxes.Boxes().size();
    ASSERT_TRUE(lab->RunCommand(32803));
    ASSERT_EQ(NewBoxes().size(), 1u);
    EXPECT_EQ(NewBoxes()[0].caption, "Locate File Name");
    const bool found = NewBoxes()[0].text == "File " + last + " was Found in FLE";
    EXPECT_TRUE(found || NewBoxes()[0].text == "File " + last + " was NOT Found in FLE") << NewBoxes()[0].text;
}

TEST_F(TzLabView, MissingTopicFilesAreCountedListedAndReported) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    CTzF* files = m_app.GetFileTable();
    CTzFLE* gone = files->GetFileAt(0);
    const std::string name = gone->m_strName;
    const std::string* dir = m_app.GetPathTable()->FindTopicDir(name);
    ASSERT_NE(dir, nullptr);
    ASSERT_TRUE(std::filesystem::remove(tz::NativePath(*dir + name)));
    const size_t n = static_cast<size_t>(files->GetCount());

    ASSERT_TRUE(lab->RunCommand(32809));
    const std::string screen = lab->ScreenText();
    EXPECT_NE(screen.find("VAS503 Unable to open " + name + "."), std::string::npos) << screen;
    EXPECT_NE(screen.find(SummaryLine("Number read ..........", n - 1)), std::string::npos) << screen;

    // List Files Missing lists the entries flagged '2' by the table build.
    gone->m_cFlag = '2';
    ASSERT_TRUE(lab->RunCommand(32825));
    char line[128];
    std::snprintf(line, sizeof line, "%4d %3d 2 %3d %s", int(gone->m_nFID), int(name.size()), int(gone->m_nDID), name.c_str());
    const std::string listing = lab->ScreenText();
    EXPECT_NE(listing.find(line), std::string::npos) << listing;
    EXPECT_NE(listing.find("FID  Len F DID Contents"), std::string::npos);

    // The report file: appended to, lines end in CR LF, no final line end.
    const std::string rpt = tz::NativePath(m_app.GetTzBaseDir() + "TzB.RPT");
    std::filesystem::remove(rpt);
    for (int run = 0; run < 2; ++run) ASSERT_TRUE(lab->RunCommand(32808));
    std::ifstream in(rpt, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t runs = 0;
    for (size_t at = 0; (at = text.find(": Start to read all files:", at)) != std::string::npos; ++at) ++runs;
    EXPECT_EQ(runs, 2u);
    EXPECT_EQ(text.substr(0, 2), "\r\n");
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
    char read[64];
    std::snprintf(read, sizeof read, "\r\nNumber read ..........:%6zu", n - 1);
    EXPECT_NE(text.find(read), std::string::npos);
    EXPECT_EQ(text.find(name + " "), std::string::npos);  // nothing is written for the missing file
    EXPECT_EQ(lab->ScreenText(), listing);
    EXPECT_EQ(m_boxes.Boxes().back().text, "Report is complete.");
}

TEST_F(TzLabView, TableToolsStoreLoadExportAndImportTheRealTables) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    CTzF* files = m_app.GetFileTable();
    CTzL* links = MakeLinks(m_app);
    const int fileCount = files->GetCount();
    const int linkCount = links->GetCount();
    ASSERT_GT(fileCount, 0);
    ASSERT_GT(linkCount, 0);
    struct Step {
        unsigned id;
        const char* text;
        const char* caption;
    } const steps[] = {
        {32816, "VAP222 File Table Stored.", "Store File List"},
        {33169, "VAP251 File Table Exported.", "Export File List"},
        {32817, "VAP221 File Table Cleared.", "Clear File List"},
        {32815, "VAP223 File Table Loaded.", "Load File List"},
        {32817, "VAP221 File Table Cleared.", "Clear File List"},
        {33170, "VAP252 File Table Imported.", "Import File List"},
        {32834, "VAS509 Link Table Stored.", "Store Link List"},
        {33171, "VAP253 Link Table Exported.", "Export Link List"},
        {32833, "VAS152 Link Table Cleared.", "Clear Link List"},
        {32832, "VAS507 Link Table Loaded.", "Load Link List"},
        {32833, "VAS152 Link Table Cleared.", "Clear Link List"},
        {33172, "VAP254 Link Table Imported.", "Import Link List"},
    };
    for (const Step& s : steps) {
        m_boxBase = m_boxes.Boxes().size();
        ASSERT_TRUE(lab->RunCommand(s.id));
        ASSERT_EQ(NewBoxes().size(), 1u) << s.text;
        EXPECT_EQ(NewBoxes()[0].text, s.text);
        EXPECT_EQ(NewBoxes()[0].caption, s.caption);
        EXPECT_TRUE(m_app.Logged(s.text));
    }
    EXPECT_EQ(files->GetCount(), fileCount);
    EXPECT_EQ(links->GetCount(), linkCount);

    // With unsaved changes the clear asks first; Cancel keeps the table.
    files->SetModified(true);
    m_boxBase = m_boxes.Boxes().size();
    m_boxes.Answer(IDCANCEL);
    ASSERT_TRUE(lab->RunCommand(32817));
    ASSERT_EQ(NewBoxes().size(), 1u);
    EXPECT_EQ(NewBoxes()[0].text, "VAS152 File Table has unsaved changes. Discard?");
    EXPECT_EQ(files->GetCount(), fileCount);
    ASSERT_TRUE(lab->RunCommand(32817));
    EXPECT_EQ(files->GetCount(), 0);
    // An empty table is not exported; loading the missing stored file fails.
    m_boxBase = m_boxes.Boxes().size();
    ASSERT_TRUE(lab->RunCommand(33169));
    std::filesystem::remove(tz::NativePath(m_app.GetTzBaseDir() + "TzF.FL1"));
    ASSERT_TRUE(lab->RunCommand(32815));
    EXPECT_EQ(NewTexts(), (std::vector<std::string>{"VAE251 Error Exporting File Table.", "VAE223 Error loading File Table."}));
}

TEST_F(TzLabView, TestLinkListOneReportsEntriesWithoutAValidFile) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    CTzL* links = MakeLinks(m_app);
    CTzL::Position pos{};
    CTzLLE* entry = links->GetLinkAt(0, pos);
    ASSERT_NE(entry, nullptr);
    entry->m_nFID = 0;
    ASSERT_TRUE(lab->RunCommand(32847));
    char line[160];
    std::snprintf(line, sizeof line, "%5d %3d %c %4d %s", int(entry->m_nLID), int(entry->m_strName.size()), entry->m_cFlag,
                  0, entry->m_strName.c_str());
    EXPECT_NE(lab->ScreenText().find(line), std::string::npos) << lab->ScreenText();
    EXPECT_TRUE(m_app.Logged(line));
    const std::string done = m_boxes.Boxes().back().text;
    EXPECT_EQ(done.rfind("VAS168 ", 0), 0u);
    EXPECT_NE(done.find(" in " + std::to_string(links->GetCount()) + " LLE's scanned."), std::string::npos) << done;
}

// ---- node index files ----

namespace {
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%Y", std::localtime(&now));
    return text;
}

// The expected index file: `links` are "\r\n"-free lines of the list node,
// `pointers` the pointer nodes, each as written.
std::string IndexGolden(const std::string& s, const std::string& links, const std::string& pointers) {
    const std::string d = TodayText();
    return ";start(" + s + ")\r\n;start(Item Index;;" + s + ")\r\n;title() Hypertext system index " + d +
           "\r\n;bdate:" + d + "\r\n;box() trow=1 lcol=1\r\n -^all Items;;" + s + "^\r\n;end(Item Index;;" + s +
           ")\r\n;end(" + s + ")\r\n;===========================\r\n;start(all Items;;" + s +
           ")\r\n;title() composite Item index " + d + "\r\n;bdate:" + d + "\r\n;box() trow=1 lcol=1\r\n" + links +
           "\r\n              ^Notice^ This material is not to be copied.\r\n\r\n"
           "(c)Copyright TzB Owner, Owner City, State, 1997\r\n;end(all Items;;" + s +
           ")\r\n;===========================\r\n" + pointers;
}
}  // namespace

TEST_F(TzLabView, BuildIndexFilesWritesOneNodeIndexPerDirectoryThenTheIndexBuild) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    CTzL* links = MakeLinks(m_app);
    CTzLLE orphan;
    orphan.m_nFID = 0;
    orphan.m_cFlag = '2';
    orphan.m_strName = "Orphan";
    ASSERT_TRUE(links->AddLink(orphan));
    CTzD* paths = m_app.GetPathTable();
    const CTzFLE* first = m_app.GetFileTable()->GetFileAt(0);
    const int dirs = paths->GetDirCount();
    ASSERT_GE(dirs, 2);

    ASSERT_TRUE(lab->RunCommand(33146));
    // The index build it started ends while its plug-in is loaded.
    while (m_app.GetTaskMgr()->GetCount() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_app.Calls(), (std::vector<std::string>{"TzBDLL03 BuildTzBIndex 1000000"}));
    EXPECT_TRUE(m_app.Logged("VAS233 Start CTzLabV Build LDX Files."));
    for (int d = 1; d <= dirs; ++d) {
        std::string dir = *paths->GetDirAt(d);
        std::string subject = dir.substr(0, dir.size() - 1);
        subject = subject.substr(subject.rfind('\\') + 1);
        const std::string text = ReadAll(tz::NativePath(dir + subject + ".LDX"));
        EXPECT_TRUE(m_app.Logged("VAF167 " + subject + ".LDX replaced."));
        EXPECT_EQ(text.find("Orphan"), std::string::npos);
        if (d == first->m_nDID) {
            std::string pointers;
            for (const char* node : {"Alpha", "Beta", "Gamma;;note"})
                pointers += std::string(";start(") + node + ")\r\n;file() " + first->m_strName + "\r\n;end(" + node +
                            ")\r\n;===========================\r\n";
            EXPECT_EQ(text, IndexGolden(subject, " -^Alpha^\r\n -^Beta^\r\n -^Gamma;;note^\r\n", pointers)) << d;
        } else {
            EXPECT_EQ(text, IndexGolden(subject, "", "")) << d;
        }
    }

    // A directory that is not in the path table gives nothing.
    EXPECT_EQ(lab->BuildNodeIndex(dirs + 1), 0);
    // Cancel at the question: no file, no index build.
    m_app.ClearCalls();
    m_boxes.Answer(IDCANCEL);
    ASSERT_TRUE(lab->RunCommand(33146));
    EXPECT_TRUE(m_app.Calls().empty());
}

// ---- displays ----

namespace {
size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}
}  // namespace

TEST_F(TzLabView, TableListingsFollowTheLineLimitAndThePause) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    CTzF* files = m_app.GetFileTable();
    for (const char* name : {"Extra1.htx", "Extra2.htx", "Extra3.htx"}) {
        CTzFLE entry;
        entry.m_nDID = 1;
        entry.m_cFlag = '3';
        entry.m_strName = name;
        ASSERT_TRUE(files->AddFile(entry)) << name;
    }
    const int count = files->GetCount();
    ASSERT_GE(count, 3);
    CTzUser* user = m_app.GetUser();
    user->SetUserOpt(0x8000000, 0);

    // The limit is tested before an entry counts: limit + 1 entries.
    struct Case {
        int limit;
        int entries;
    } const cases[] = {{count - 2, count - 1}, {count - 1, count}, {count + 5, count}};
    for (const Case& c : cases) {
        user->SetLineLimit(c.limit);
        ASSERT_TRUE(lab->RunCommand(32774));
        const std::string screen = lab->ScreenText();
        int listed = 0;
        for (int i = 0; i < count; ++i) {
            const CTzFLE* e = files->GetFileAt(i);
            char line[160];
            std::snprintf(line, sizeof line, "%5d %3d %c %3d %s", int(e->m_nFID), int(e->m_strName.size()), e->m_cFlag,
                          int(e->m_nDID), e->m_strName.c_str());
            listed += screen.find(line) != std::string::npos;
        }
        EXPECT_EQ(listed, c.entries) << c.limit;
        EXPECT_EQ(CountOf(screen, "FID   Len F DID Contents"), 2u);
    }

    // With the pause every 20 entries; Cancel ends the listing.
    CTzL* links = &m_app.MakeLinkTable();
    for (int i = 0; i < 25; ++i) {
        CTzLLE e;
        e.m_nFID = files->GetFileAt(0)->m_nFID;
        e.m_cFlag = '2';
        e.m_strName = "Node" + std::to_string(100 + i);
        ASSERT_TRUE(links->AddLink(e));
    }
    user->SetUserOpt(0, 0x8000000);
    m_boxBase = m_boxes.Boxes().size();
    m_boxes.Answer(IDCANCEL);
    ASSERT_TRUE(lab->RunCommand(32903));
    ASSERT_EQ(NewBoxes().size(), 1u);
    EXPECT_EQ(NewBoxes()[0].text, "ENTER to Continue");
    EXPECT_EQ(NewBoxes()[0].caption, "Display LL1");
    std::string screen = lab->ScreenText();
    EXPECT_NE(screen.find("Node119"), std::string::npos);
    EXPECT_EQ(screen.find("Node120"), std::string::npos);
    // OK starts a new screen with the rest and the total.
    ASSERT_TRUE(lab->RunCommand(32835));
    screen = lab->ScreenText();
    EXPECT_EQ(screen.find("Node119"), std::string::npos);
    EXPECT_NE(screen.find("Node124"), std::string::npos);
    EXPECT_NE(screen.find("VAS184 25 total Nodes."), std::string::npos);

    // Empty tables say so before the screen changes.
    m_app.MakeLinkTable();
    m_boxBase = m_boxes.Boxes().size();
    ASSERT_TRUE(lab->RunCommand(32835));
    ASSERT_TRUE(lab->RunCommand(32801));
    EXPECT_EQ(NewTexts(), (std::vector<std::string>{"VAS501 Link List One is empty.", "VAP524 link count = 0"}));
    EXPECT_EQ(lab->ScreenText(), screen);
}

TEST_F(TzLabView, DiagnosticDisplaysShowDumpSizesAndCharacters) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    CTzD* paths = m_app.GetPathTable();
    ASSERT_TRUE(lab->RunCommand(32812));
    std::string screen = lab->ScreenText();
    const std::string first = *paths->GetDirAt(1);
    std::string hex;
    for (size_t i = 0; i < first.size() && i < 30; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%2X", unsigned(static_cast<unsigned char>(first[i])));
        hex += b;
    }
    char start[16];
    std::snprintf(start, sizeof start, "%3d %3d ", 1, int(first.size()));
    EXPECT_NE(screen.find(start + hex), std::string::npos) << screen;
    if (first.size() > 30) {
        char next[4];
        std::snprintf(next, sizeof next, "%2X", unsigned(static_cast<unsigned char>(first[30])));
        EXPECT_EQ(screen.find(start + hex + next), std::string::npos);
    }

    ASSERT_TRUE(lab->RunCommand(32813));
    screen = lab->ScreenText();
    for (const char* line : {"A  char           is 1 bytes", "An int            is 4 bytes", "A  short          is 2 bytes",
                             "A  long           is 8 bytes", "An unsigned long  is 8 bytes", "A  double         is 8 bytes"})
        EXPECT_NE(screen.find(line), std::string::npos) << line;

    ASSERT_TRUE(lab->RunCommand(32814));
    screen = lab->ScreenText();
    EXPECT_NE(screen.find("For c =  65, Hex = 41, Display = A"), std::string::npos);
    EXPECT_NE(screen.find("For c = 255, Hex = FF, Display = "), std::string::npos);

    m_boxBase = m_boxes.Boxes().size();
    ASSERT_TRUE(lab->RunCommand(32800));
    ASSERT_EQ(NewBoxes().size(), 1u);
    EXPECT_EQ(NewBoxes()[0].text, "VAP523 file count = " + std::to_string(m_app.GetFileTable()->GetCount()));
    EXPECT_EQ(NewBoxes()[0].caption, "File count");
}

TEST_F(TzLabView, DirectoryAndGroupDisplays) {
    CTzLabV* lab = StartLab();
    ASSERT_NE(lab, nullptr);
    CTzD* paths = m_app.GetPathTable();
    ASSERT_TRUE(lab->RunCommand(32840));
    const std::string first = *paths->GetDirAt(1);
    char line[256];
    std::snprintf(line, sizeof line, "%5d %3d 1    1 %s", 1, int(first.size()), first.c_str());
    EXPECT_NE(lab->ScreenText().find(line), std::string::npos) << lab->ScreenText();

    ASSERT_TRUE(lab->RunCommand(32866));
    std::string screen = lab->ScreenText();
    ASSERT_NE(paths->GetGroupAt(1), nullptr);
    EXPECT_NE(screen.find("    1 ~" + *paths->GetGroupAt(1) + ";;grp~"), std::string::npos) << screen;
    const std::string count = std::to_string(paths->GetGroupCount());
    EXPECT_NE(screen.find(count + " of " + count + " Groups displayed at "), std::string::npos);

    // Each directory whose subject is in the subject table is listed.
    ASSERT_TRUE(lab->RunCommand(32792));
    screen = lab->ScreenText();
    for (int d = 1; d <= paths->GetDirCount(); ++d) {
        std::string dir = *paths->GetDirAt(d);
        std::string subject = dir.substr(0, dir.size() - 1);
        subject = subject.substr(subject.rfind('\\') + 1);
        const CTzSLE* s = paths->FindSubject(subject);
        std::snprintf(line, sizeof line, "%5d %3d %2d %3d %s", d, int(dir.size()), s ? int(s->m_nKind) : 0,
                      s ? int(s->m_nShareLevel) : 0, dir.c_str());
        EXPECT_EQ(screen.find(line) != std::string::npos, s != nullptr) << line;
    }
}
