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

#include <atomic>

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
#include "TzScans.h"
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

// Topics of the empty subject "Spare" for the checks, listed in the file
// table after the mini knowledge base's.
constexpr const char* kChecks =
    ";start(Checks)\r\n;title() Checks of the topic scan\r\n;cdate:12/31/99\r\nThe first node.\r\n;end(Checks)\r\n"
    ";start(Plain)\r\n;title() Plain\r\n;cdate:01/02/03\r\nTitled exactly with its name.\r\n;end(Plain)\r\n"
    ";start(Cased)\r\n;title() cased\r\nTitled with its name in another case.\r\n;end(Cased)\r\n"
    ";start(Other)\r\n;file() Alpha.htx Start\r\n;end(Other)\r\n"
    ";start(Start)\r\n;file() Alpha.htx Start\r\n;end(Start)\r\n"
    ";start(Special)\r\n;status:special\r\n;file() Alpha.htx Outer\r\n;end(Special)\r\n"
    ";start(Self)\r\n;file() Checks.htx\r\n;end(Self)\r\n"
    ";start(Alias 12/31/99)\r\n;file() Checks.htx Plain\r\n;end(Alias 12/31/99)\r\n"
    ";start(Compound)\r\n;file() Alpha.htx Compound\r\n;start(Nested)\r\n;title() Nested node\r\n;end(Nested)\r\n"
    ";end(Compound)\r\n"
    ";start(TOC)\r\n;title() Contents\r\n;cdate:12/31/30\r\n -^Plain^\r\n;end(TOC)\r\n"
    ";start(Broken)\r\n;title() A node without its end line\r\nIts text runs to the end of the file.\r\n";
constexpr const char* kDates = ";start(Dates)\r\n;title() Dated\r\n;cdate:06/01/98\r\nWritten in 1998.\r\n;end(Dates)\r\n";
constexpr const char* kArchive = ";start(Archive)\r\n;title() Old\r\n;cdate:01/01/25\r\nKept aside.\r\n;end(Archive)\r\n";

class SpareScan : public ScanPlugin {
protected:
    void AddSpare(const std::string& name, const std::string& text) {
        kb->Write("Lab/HTX/Spare/" + name, text);
        TzAddFile(*app->GetFileTable(), name, SpareDir());
    }
    uint16_t SpareDir() {
        CTzD* paths = app->GetPathTable();
        for (int n = 1; n <= paths->GetDirCount(); ++n)
            if (paths->GetDirAt(n)->find("Spare") != std::string::npos) return static_cast<uint16_t>(n);
        return 0;
    }
    // The checks' topics, and the node document on the first.
    void AddChecks() {
        AddSpare("Checks.htx", kChecks);
        AddSpare("Dates.htx", kDates);
        AddSpare("Archive.htx", kArchive);
        ASSERT_TRUE(ndoc->m_sdoc.ChangeFileNode("Checks.htx", "Checks"));
    }
    // The report between its head and its closing lines.
    static std::vector<std::string> Body(const std::string& out) {
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < out.size()) {
            const std::size_t end = out.find('\n', at);
            lines.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? out.size() : end + 1;
        }
        if (lines.size() < 4) return lines;
        return std::vector<std::string>(lines.begin() + 2, lines.end() - 2);
    }
};

// The main window's option word over the mini knowledge base: the golden
// report, and the creation-date report in the work area.
TEST_F(ScanPlugin, ScanAllTopicsWritesTheGoldenReport) {
    EXPECT_EQ(ScanTopics(0x4080604), Golden("ScanTopicsMini.txt"));
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text, "LIS125 Starting to read all files: ENTER to Continue");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Scan TzB Topics");
    EXPECT_TRUE(app->Logged("LIS133 ScanTopics has Stopped."));
    EXPECT_EQ(Topic("Home/HTX/Home/WorkArea.htx"), Golden("WorkAreaCDate.htx"));
}

// Each option word's findings in the checks' topic: a title equal to its
// name only in another case, a "special" pointer under the target rule and
// the nested node of a pointer are no errors.
TEST_F(SpareScan, OptionWordsReportTheirFindings) {
    AddChecks();
    const std::string self = "LIS125 File Checks.htx   has invalid Pointer = 'Self'. ";
    const std::string compound = "LIS125 Checks.htx   'Compound' is Compound Pointer [1]. ";
    const std::string broken = "LIS125 File Checks.htx   has invalid Node = 'Broken'. ";
    const std::string title = "LIS125 File Checks.htx   has invalid Title = 'Plain'. ";
    const std::string other = "LIS125 File Checks.htx   has invalid Pointer = 'Other'. ";
    const std::string special = "LIS125 File Checks.htx   has Special Pointer = 'Special'. ";
    const std::string alias = "LIS125 File Checks.htx   has invalid AliasPointer = 'Alias 12/31/99'. ";
    const struct {
        uint32_t options;
        std::vector<std::string> lines;
        const char* totals;
    } cases[] = {
        {0x4, {self, compound, broken}, "1/1"},
        {0x4 | 0x20, {self}, "0/1"},
        {0x4 | 0x20 | 0x200, {title}, "1/0"},
        {0x4 | 0x200, {title, self, compound, broken}, "2/1"},
        {0x4 | 0x400 | 0x80000, {other, self, compound, broken}, "1/2"},
        {0x4 | 0x400 | 0x80000 | 0x2000000, {other, special, self, compound, broken}, "1/2"},
        {0x4 | 0x200000, {self, alias, compound, broken}, "1/2"},
        {0x4 | 0x4000000, {self, compound, broken}, "1/1"},
    };
    // Option word 0 is 4 (over the whole base: 0x1 would make it no longer 0).
    EXPECT_EQ(ScanTopics(0), ScanTopics(0x4));
    for (const auto& c : cases) {
        SCOPED_TRACE(TzFormat("options 0x%x", c.options | 1));
        const std::string out = ScanTopics(c.options | 0x1);
        EXPECT_EQ(Body(out), c.lines);
        EXPECT_NE(out.find(TzFormat("LIS125 %s invalid Nodes/Pointers in 3 Files read of 12 total Files. ", c.totals)),
                  std::string::npos)
            << out;
    }
    // The dates compared as dates, oldest first, the nodes "TOC" and the
    // topic "Archive.htx" left out.
    const std::string area = Topic("Home/HTX/Home/WorkArea.htx");
    EXPECT_NE(area.find("---------- --------------\r\n           Archive.htx\r\n06/01/98   Dates.htx\r\n"
                        "01/02/03   Checks.htx\r\n---------- --------------\r\n"),
              std::string::npos)
        << area;
    EXPECT_NE(area.find("Files = 003 Nodes = 006  Lines = 003"), std::string::npos) << area;
}

// Repair mode gives the pointers with a node part "NoAutoDelete" and saves
// them; a topic the user may not change stays as it was.
TEST_F(SpareScan, RepairModeSavesNoAutoDeleteStatuses) {
    AddChecks();
    const std::string first = Topic("Home/HTX/Home/KB1.top");
    ScanTopics(0x100000 | 0x4);
    EXPECT_EQ(Topic("Lab/HTX/Spare/Checks.htx"), Golden("ChecksRepaired.htx"));
    EXPECT_EQ(Topic("Lab/HTX/Spare/Dates.htx"), kDates);
    EXPECT_EQ(Topic("Home/HTX/Home/KB1.top"), first) << "its access rule lets only its author change it";
    EXPECT_TRUE(app->Logged("LIS125 5 Changes made."));

    // Title repair on a locked topic clears the title equal to its node's
    // name, and the walk goes on after it.
    const std::string out = ScanTopics(0x4 | 0x10 | 0x200 | 0x40000 | 0x1);
    EXPECT_EQ(out.find("Title"), std::string::npos) << out;
    EXPECT_NE(out.find("has invalid Node = 'Broken'"), std::string::npos) << out;
    const std::string checks = Topic("Lab/HTX/Spare/Checks.htx");
    EXPECT_EQ(checks.find(";title() Plain\r\n"), std::string::npos) << checks;
    EXPECT_NE(checks.find(";start(Plain)\r\n;cdate:01/02/03\r\n"), std::string::npos) << checks;
}

// Yes to a dated alias queues one "RemovePointer" and reports nothing of it.
TEST_F(SpareScan, YesToADatedAliasQueuesItsRemoval) {
    AddChecks();
    boxes.Answer(IDOK);
    boxes.Answer(IDYES);
    const std::string out = ScanTopics(0x4 | 0x10 | 0x40 | 0x80 | 0x200000 | 0x1);
    const std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "LIS125 Pointer 'Alias 12/31/99' in File Checks.htx   has invalid Name. \n"
                        "LIS125 Remove this AliasPointer?");
    EXPECT_EQ(boxes.Boxes()[1].style & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(out.find("AliasPointer"), std::string::npos) << out;
    const std::string list = kb->Read("AList.dbf");
    EXPECT_NE(list.find("<>RemovePointer<>Alias 12/31/99<>Checks.htx<><>"), std::string::npos) << list;
    EXPECT_EQ(list.find("RemovePointer"), list.rfind("RemovePointer")) << list;

    // Without the action list, 0x80 starts nothing.
    app->m_withActions = false;
    boxes.Answer(IDOK);
    EXPECT_EQ(Body(ScanTopics(0x4 | 0x80 | 0x1)), std::vector<std::string>{});
    EXPECT_FALSE(app->LoggedPrefix("LIS133"));
}

// The file table is cleared from another thread while the scan waits for
// an answer, and a topic it has still to read is deleted: the scan goes on
// over what it took, and reports the topic as not located.
TEST_F(SpareScan, FileTableClearedMidScan) {
    AddChecks();
    class ClearingAnswerer : public TzScriptedAnswerer {
    public:
        explicit ClearingAnswerer(std::function<void()> clear) : m_clear(std::move(clear)) {}
        int Show(const std::string& text, const std::string& caption, unsigned style) override {
            if (text.rfind("LIS125 Pointer", 0) == 0) {
                std::thread(m_clear).join();
                return IDNO;
            }
            return TzScriptedAnswerer::Show(text, caption, style);
        }
        std::function<void()> m_clear;
    } answers([this] {
        app->GetFileTable()->RemoveAll();
        fs::remove(kb->Kb("Lab/HTX/Spare/Dates.htx"));
    });
    const std::string out = ScanTopics(0x4 | 0x10 | 0x40 | 0x200000 | 0x1);
    EXPECT_NE(out.find("LIS125 File Dates.htx    was not located. "), std::string::npos) << out;
    EXPECT_NE(out.find("in 2 Files read of 12 total Files. "), std::string::npos) << out;
}

// The pointer scan proposes the open topic; "Scan" lists the pointers to
// the file typed, in any letter case.
TEST_F(ScanPlugin, ScanAllPointersListsThePointersToAFile) {
    ASSERT_EQ(Call("ScanAllTzBPointers"), 5);
    QDialog* dlg = WaitForDialog(243);
    ASSERT_NE(dlg, nullptr);
    auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("ctl1391"));
    ASSERT_TRUE(PumpUntil([&] { return name->text() == QStringLiteral("KB1.top"); }));
    name->setText(QStringLiteral("alpha.HTX"));
    Press(dlg, IDOK);
    ASSERT_TRUE(WaitForWorker(2, "LIS127 ScanPointers is Starting."));
    EXPECT_EQ(Output(dlg), Golden("PointersToAlpha.txt"));
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text, "LIS128 Starting to read all files: ENTER to Continue");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Scan TzB Pointers");
}

// "Scan" while a scan waits for its start question: the running scan stops
// and a new one starts with the name now in the dialog.
TEST_F(ScanPlugin, ScanDuringAPointerScanStartsTheNewOne) {
    class HoldingAnswerer : public TzScriptedAnswerer {
    public:
        int Show(const std::string& text, const std::string& caption, unsigned style) override {
            if (m_asked++ == 0)
                while (!m_release) std::this_thread::yield();
            return TzScriptedAnswerer::Show(text, caption, style);
        }
        std::atomic<int> m_asked{0};
        std::atomic<bool> m_release{false};
    } answers;
    ASSERT_EQ(Call("ScanAllTzBPointers"), 5);
    QDialog* dlg = WaitForDialog(243);
    ASSERT_NE(dlg, nullptr);
    auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("ctl1391"));
    ASSERT_TRUE(PumpUntil([&] { return name->text() == QStringLiteral("KB1.top"); }));
    Press(dlg, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return answers.m_asked == 1; }));
    name->setText(QStringLiteral("Notes.htx"));
    Press(dlg, IDOK);
    ASSERT_TRUE(PumpUntil([&] { return app->Logged("LIS126 Request for ScanAllPointers to shutdown issued."); }));
    answers.m_release = true;
    ASSERT_TRUE(PumpUntil([&] { return Output(dlg).find("LIS128 2 match of ") != std::string::npos; }))
        << Output(dlg);
    EXPECT_EQ(answers.Texts().size(), 2u);
    EXPECT_NE(Output(dlg).find("KB1.top      Notes                     Notes.htx    \n"), std::string::npos);
    EXPECT_FALSE(app->LoggedPrefix("LIS990")) << "the first scan ended at its question";
}

// The callers' option word over the mini knowledge base: the golden
// analysis, and its totals in the log.
TEST_F(ScanPlugin, AnalyzeTopicsWritesTheGoldenAnalysis) {
    EXPECT_EQ(Analyze(0x1484), Golden("AnalyzeMini.txt"));
    EXPECT_TRUE(app->Logged("LIS134 19 Nodes, 20 Pointers, 4 AliasPointers detected in TzB. "));
    EXPECT_TRUE(app->Logged("LIS134 Average TzB File IQ = 30.7 "));
    EXPECT_TRUE(app->Logged("LIS134 AnalyzeAllTopics has Stopped."));
}

// Two nodes of one name, an alias to a text node, one to another pointer
// node and one to no node; 7 text nodes in 2 topics make the File IQ's
// average 3.
TEST_F(SpareScan, AnalysisReportsDuplicatesAndLostAliases) {
    AddSpare("Dup.htx",
             ";start(Dup)\r\n;title() Duplicates\r\nText.\r\n;end(Dup)\r\n;start(Same)\r\nOne.\r\n;end(Same)\r\n"
             ";start(same)\r\nTwo.\r\n;end(same)\r\n;start(Back)\r\n;file() Dup.htx Same\r\n;end(Back)\r\n"
             ";start(Serial)\r\n;file() Dup.htx Back\r\n;end(Serial)\r\n"
             ";start(Lost)\r\n;file() Dup.htx Nowhere\r\n;end(Lost)\r\n");
    std::string four;
    for (const char* node : {"Four", "A", "B", "C"})
        four += TzFormat(";start(%s)\r\nText.\r\n;end(%s)\r\n", node, node);
    AddSpare("Four.htx", four);
    ASSERT_TRUE(ndoc->m_sdoc.ChangeFileNode("Dup.htx", "Dup"));
    EXPECT_EQ(Analyze(0x1484 | 0x1), "LIS134 Analyze TzB Topics at 12/15/26 06:00 \n"
                                     "------------ -------------------------------------------------------- \n"
                                     "File Dup.htx      Node 'same' is duplicate \n"
                                     "Dup.htx      has invalid AP: ^Lost^ \n"
                                     "------------ -------------------------------------------------------- \n"
                                     "LIS134 2 Invalid conditions detected in TzB. \n"
                                     "LIS134 7 Nodes, 3 Pointers, 3 AliasPointers detected in TzB. \n"
                                     "LIS134 2 Files processed of 11 total Files in table. \n"
                                     "LIS134 Average TzB File IQ = 27.5 \n");
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(boxes.Texts()[0], "LIS134 Starting to read all files in Subject Spare: ENTER to Continue");
    const std::string list = kb->Read("AList.dbf");
    EXPECT_NE(list.find("<>RemovePointer<>Lost<>Dup.htx<><>"), std::string::npos) << list;
}

// 0x8 and 0x2000 analyse the start topic alone; a topic without text
// nodes logs its totals line but does not show it.
TEST_F(SpareScan, AnalysisOfTheStartTopicOnly) {
    AddSpare("Links.htx", ";start(Links)\r\n;title() Links only\r\n;end(Links)\r\n"
                          ";start(To Alpha)\r\n;file() Alpha.htx Start\r\n;end(To Alpha)\r\n");
    ASSERT_TRUE(ndoc->m_sdoc.ChangeFileNode("Links.htx", "Links"));
    for (uint32_t only : {0x8u, 0x2000u}) {
        SCOPED_TRACE(only);
        EXPECT_EQ(Analyze(0x1484 | only), "LIS134 Analyze TzB Topics at 12/15/26 06:00 \n"
                                          "------------ -------------------------------------------------------- \n"
                                          "------------ -------------------------------------------------------- \n"
                                          "LIS134 1 Files processed of 1 total Files in table. \n"
                                          "LIS134 Average TzB File IQ = 0.0 \n");
        EXPECT_TRUE(app->Logged("LIS134 0 Nodes, 1 Pointers, 0 AliasPointers detected in TzB. "));
    }
}

// Creation dates compare as dates, the two-digit year read as "%y" reads
// it; the report's lines sort on them, equal dates in their order and lines
// without a date first.
TEST(ScanDates, CreationDatesCompareAsDates) {
    const struct {
        const char* text;
        long key;
    } cases[] = {{"12/31/99", 19991231}, {"01/02/03", 20030102}, {"6/1/68", 20680601}, {"06/01/69", 19690601},
                 {" 05/02/24 ", 20240502}, {"", -1}, {"13/01/20", -1}, {"01/32/20", -1}, {"1/2", -1},
                 {"ab/cd/ef", -1}, {"01/02/2003", -1}, {"01//03", -1}};
    for (const auto& c : cases) EXPECT_EQ(TzScanDateKey(c.text), c.key) << "'" << c.text << "'";
    std::vector<std::string> lines = {"12/31/99   B.htx", "           A.htx", "01/02/03   C.htx", "12/31/99   A2.htx"};
    TzSortByLeadingDate(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"           A.htx", "12/31/99   B.htx", "12/31/99   A2.htx",
                                               "01/02/03   C.htx"}));
}

}  // namespace
