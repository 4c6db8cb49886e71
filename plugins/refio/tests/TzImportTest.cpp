// The BibTeX import as the reference document runs it: TzBDLL41 loaded by
// name from the plug-in folder, called with a real reference document on a
// new .Ref file in a temporary drive C:, under a real main frame offscreen;
// the options sheet is the test application's answer, the file dialog is
// answered as the user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ScriptedAnswerer.h"
#include "TzQtTestApp.h"
#include "TzRefDoc.h"
#include "TzRefViews.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzRList.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares with a golden file; TZ_UPDATE_GOLDENS=1 writes it instead.
void ExpectGolden(const std::string& actual, const std::string& golden) {
    const fs::path path = fs::path(TZ_REFIO_DATA) / golden;
    if (std::getenv("TZ_UPDATE_GOLDENS")) std::ofstream(path, std::ios::binary) << actual;
    EXPECT_EQ(actual, ReadBytes(path)) << golden;
}

// Answers the next modal file dialog with the path, or cancels it.
void AnswerFileDialog(const std::string& path) {
    QTimer::singleShot(0, [path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Reference Import File Name");
        if (path.empty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(QString::fromStdString(path));
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// A form view with pending edits that it refuses to save.
class StuckFormView : public CView, public CTzRefCommitView {
public:
    bool SaveIfChanged() override { return false; }
};

// The administration plug-in's options sheet is this answer; the number of
// times it was asked for is counted.
class ImportApp : public CTzTestApp {
public:
    int m_sheetAnswer = 1;
    int m_sheets = 0;
    int CallDll(const std::string& plugin, const std::string& exportName, void*) override {
        if (plugin != "TzBDLL02" || (exportName != "RefImport" && exportName != "RefExport")) return 0;
        ++m_sheets;
        return m_sheetAnswer;
    }
    std::string GetRefTreeFileName() override { return m_treeFile; }
    std::string m_treeFile;
};

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

class Import : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzrefimport");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
        m_user.SetAuthorWord(1);
        m_app.m_user = &m_user;
        m_app.m_baseDir = "C:\\KB1\\";
        m_app.m_treeFile = "C:\\KB1\\Refs.flk";
        m_app.WriteProfileString("Import", "ShowOnImport", "FALSE");
        TzSetPluginDir(TZ_REFIO_PLUGIN_DIR);
        TzRegisterRefTemplates();
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
    }
    void TearDown() override {
        for (CTzRefDocument* doc : m_docs) doc->OnCloseDocument();
        m_frame->SendMessage(WM_CLOSE);
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        tz::SetDriveMapping('C', {});
        fs::remove_all(m_root);
    }
    // A new, empty reference file: one blank reference.
    CTzRefDocument* NewRefs(const std::string& name) {
        std::ofstream(m_root / "KB1" / name, std::ios::binary);
        auto* doc = dynamic_cast<CTzRefDocument*>(TzRefTableTemplate()->OpenDocumentFile("C:\\KB1\\" + name));
        if (doc) m_docs.push_back(doc);
        return doc;
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path path = m_root / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    int Run(CTzRefDocument* doc, const fs::path& bib) {
        AnswerFileDialog(bib.string());
        return doc->CallRefPlugin("RefImport");
    }
    // Every reference, its non-empty fields by name.
    static std::string Dump(CTzRefDocument* doc) {
        std::string out;
        for (int n = doc->GetFirstRefNo(); n <= doc->GetLastRefNo(); ++n) {
            const RefRecord* ref = doc->GoToRef(n);
            if (!ref) continue;
            out += "[" + std::to_string(ref->refNo) + "]\n";
            for (int f = 0; f < kRefFieldCount; ++f)
                if (!ref->texts[size_t(f)].empty()) out += std::string(kRefFieldNames[size_t(f)]) + " = " + Escaped(ref->texts[size_t(f)]) + "\n";
        }
        return out;
    }
    // The lines of the closing message after its first.
    std::string ReportOfLastBox() const {
        const std::string text = m_boxes.Texts().back();
        const size_t eol = text.find('\n');
        return eol == std::string::npos ? std::string() : text.substr(eol + 1) + "\n";
    }

    fs::path m_root;
    ImportApp m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
    std::vector<CTzRefDocument*> m_docs;
};

// The fixture and its Latin-1 twin give the same references and report.
TEST_F(Import, HardFixtureGivesItsGoldens) {
    for (const char* file : {"hard.bib", "hard-latin1.bib"}) {
        SCOPED_TRACE(file);
        CTzRefDocument* doc = NewRefs(std::string(file) + ".Ref");
        ASSERT_NE(doc, nullptr);
        const size_t boxes = m_boxes.Texts().size();
        EXPECT_EQ(Run(doc, fs::path(TZ_REFIO_DATA) / file), 1);
        const auto texts = m_boxes.Texts();
        ASSERT_EQ(texts.size(), boxes + 2);  // the one DBE123 question, the closing message
        EXPECT_EQ(texts[boxes].substr(0, texts[boxes].find('\n')), "DBE123 Invalid Import entry format.");
        EXPECT_EQ(texts.back().substr(0, texts.back().find('\n')),
                  "DBS121 Import has added 18 references from " + std::string(file) + ".");
        ExpectGolden(Dump(doc), "hard.expected");
        ExpectGolden(ReportOfLastBox(), "hard.report");
        EXPECT_TRUE(doc->IsIndexesBuilt());
        EXPECT_FALSE(doc->IsKWTreeModified());  // saved
        ASSERT_NE(doc->GetKWTree(), nullptr);
        EXPECT_NE(doc->GetKWTree()->FindName("genetics"), nullptr);
        EXPECT_NE(doc->GetKWTree()->FindName("Need to review"), nullptr);
        // The keyword-tree file is the application's one: the next document
        // may open it only once this one let it go.
        doc->OnCloseDocument();
        m_docs.clear();
    }
    EXPECT_TRUE(m_app.LoggedPrefix("DBE125 line "));
    EXPECT_TRUE(m_app.LoggedPrefix("DBE124 Weird type not found for RefNo "));
    // The report's lines are notes the user was shown, not error events
    // (the program counts those and holds its backup at exit for them).
    for (const CTzTestApp::Line& line : m_app.Lines())
        if (line.text.rfind("DBE125 ", 0) == 0) EXPECT_NE(line.level, 2) << line.text;
}

// Every entry that a rule changed is in the report with its line and what
// changed; an entry too large only through the fields kept in its notes is
// stored without them; an undefined macro is told with its line.
TEST_F(Import, TheReportTellsEveryChangedEntry) {
    CTzRefDocument* doc = NewRefs("A.Ref");
    ASSERT_NE(doc, nullptr);
    const std::string big(3900, 'd');
    const fs::path bib = Write("changed.bib",
                               "@string{pub = {Ace}}\n"
                               "@incollection{c1, title={In a Book}, publisher=pub, keywords={a, b}}\n"
                               "@misc{m2,\n"
                               "  title = {Undefined},\n"
                               "  publisher = OUP}\n"
                               "@unpublished{k3, key={K3}, note={n}, annote={m}, keywords={x}}\n"
                               "@phdthesis{t4, title={Habil}, type={Habil.}, date={1984/1986}, keywords={x}}\n"
                               "@article{big5, title={Big}, keywords={k}, eprint={e}, doi={" + big + "}}\n"
                               "@article{plain6, title={Plain}, keywords={k}}\n");
    ASSERT_EQ(Run(doc, bib), 1);
    EXPECT_EQ(m_boxes.Texts().back(),
              "DBS121 Import has added 6 references from changed.bib.\n"
              "line 2, c1: changed: type incollection stored as Paper; commas in the keywords became semicolons\n"
              "line 3, m2: changed: type misc stored as UnPub; default keyword Need to review added\n"
              "line 5, m2: undefined macro OUP in field publisher; stored as its name\n"
              "line 6, k3: changed: key field K3 replaced the citation key k3; field note replaced by annote\n"
              "line 8, big5: changed: fields dropped to fit the record length 4000: doi");
    const RefRecord* thesis = doc->GoToRef(doc->GetFirstRefNo() + 3);
    ASSERT_NE(thesis, nullptr);
    EXPECT_EQ(thesis->texts[17], "phdthesis");
    EXPECT_EQ(thesis->texts[4], "1984");
    EXPECT_EQ(thesis->texts[9], "type = {Habil.}\r\ndate = {1984/1986}");
    const RefRecord* large = doc->GoToRef(doc->GetFirstRefNo() + 4);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->texts[2], "Big");
    EXPECT_EQ(large->texts[9], "eprint = {e}");
    EXPECT_TRUE(m_app.LoggedPrefix("DBE125 line 8, big5: changed: "));

    // Too large without any kept field: asked about under its own message.
    const size_t boxes = m_boxes.Texts().size();
    ASSERT_EQ(Run(doc, Write("huge.bib", "@article{huge, abstract={" + std::string(4100, 'a') + "}}")), 1);
    ASSERT_EQ(m_boxes.Texts().size(), boxes + 2);
    EXPECT_EQ(m_boxes.Texts()[boxes].rfind("DBE128 Reference too large for the record length.\n"
                                           "line 1, huge: too large for the record length 4000 (",
                                           0),
              0u);
}

// The sheet is offered only for exactly "TRUE"; anything but OK at it, or
// a cancelled file dialog, ends the call with 0 and changes nothing.
TEST_F(Import, SheetAndDialogDecideWhetherItRuns) {
    CTzRefDocument* doc = NewRefs("A.Ref");
    ASSERT_NE(doc, nullptr);
    const fs::path bib = Write("a.bib", "@misc{a, title={T}}");
    m_app.WriteProfileString("Import", "ShowOnImport", "True");
    EXPECT_EQ(Run(doc, bib), 1);
    EXPECT_EQ(m_app.m_sheets, 0);

    m_app.WriteProfileString("Import", "ShowOnImport", "TRUE");
    m_app.m_sheetAnswer = 2;
    const size_t boxes = m_boxes.Texts().size();
    EXPECT_EQ(doc->CallRefPlugin("RefImport"), 0);  // no file dialog comes
    EXPECT_EQ(m_app.m_sheets, 1);
    m_app.m_sheetAnswer = 1;
    AnswerFileDialog("");
    EXPECT_EQ(doc->CallRefPlugin("RefImport"), 0);
    EXPECT_EQ(m_app.m_sheets, 2);
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
    EXPECT_EQ(doc->GetLastRefNo(), doc->GetFirstRefNo());

    // The export answers its sheet and writes nothing yet.
    m_app.m_sheetAnswer = 2;
    EXPECT_EQ(doc->CallRefPlugin("RefExport"), 0);
    EXPECT_EQ(m_app.m_sheets, 3);

    // A null document: 0, nothing shown, no sheet.
    CTzDLMList loader;
    EXPECT_EQ(loader.CallDll("TzBDLL41", "RefImport", nullptr), 0);
    EXPECT_EQ(loader.CallDll("TzBDLL41", "RefExport", nullptr), 0);
    EXPECT_EQ(m_app.m_sheets, 3);
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
}

// Cancel at the question of the first broken entry stops the import; what
// was stored stays, and the closing message still comes. A file without an
// entry imports nothing and says nothing.
TEST_F(Import, CancelAtTheBrokenEntryStops) {
    CTzRefDocument* doc = NewRefs("A.Ref");
    ASSERT_NE(doc, nullptr);
    const fs::path bib = Write("a.bib", "@misc{a, year=1}\n@misc{b, title={T\n@misc{c, year=3}\n");
    m_boxes.Answer(IDCANCEL);
    EXPECT_EQ(Run(doc, bib), 1);
    EXPECT_EQ(Dump(doc), "[101]\ntype = UnPub\nRefKey = a\nyear = 1\nlanguage = English\nkeywords = Need to review\n");
    const auto texts = m_boxes.Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "DBE123 Invalid Import entry format.\nline 2, b: unbalanced braces");
    EXPECT_EQ(texts.back(),
              "DBS121 Import has added 1 references from a.bib.\n"
              "line 1, a: changed: type misc stored as UnPub; default keyword Need to review added\n"
              "line 2, b: unbalanced braces");
    EXPECT_TRUE(m_app.Logged("DBE123 Invalid Import entry format."));
    EXPECT_TRUE(m_app.Logged("DBE125 line 2, b: unbalanced braces"));

    const size_t boxes = m_boxes.Texts().size();
    EXPECT_EQ(Run(doc, Write("b.bib", "No entries, only text @ home.")), 0);
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
}

// When the reference form does not let the document move, the import stops
// with a message before it touches the current reference.
TEST_F(Import, StopsWhenTheFormKeepsTheDocument) {
    CTzRefDocument* doc = NewRefs("A.Ref");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Run(doc, Write("a.bib", "@misc{a, year=1}")), 1);
    const std::string before = Dump(doc);
    StuckFormView form;
    doc->AddView(&form);
    EXPECT_EQ(Run(doc, Write("b.bib", "@misc{b, year=2}\n@misc{c, year=3}")), 1);
    doc->RemoveView(&form);
    EXPECT_EQ(Dump(doc), before);
    const auto texts = m_boxes.Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2].substr(0, 7), "DBE127 ");
    EXPECT_EQ(texts.back(), "DBS121 Import has added 0 references from b.bib.");
}

// The keyword options, read afresh at every import: the default keyword and
// where the keywords are filed.
TEST_F(Import, KeywordOptionsAreReadAtEachImport) {
    struct Case {
        const char* toAll;
        const char* dkwToTree;
        const char* allToTree;
        const char* defaultKW;
        const char* keywords;  // of the entry "b", which has "x, y"
        bool xFiled, defaultFiled;
    };
    const Case cases[] = {
        {"FALSE", "FALSE", "TRUE", "Check", "x; y", true, true},  // "a" has none: the default, filed
        {"TRUE", "FALSE", "TRUE", "Later", "x; y; Later", true, true},
        {"FALSE", "TRUE", "TRUE", "Mine", "x; y", false, true},   // only the default keyword filed
        {"FALSE", "FALSE", "FALSE", "Off", "x; y", false, false},
        {"FALSE", "FALSE", "true", "Off2", "x; y", false, false}, // only "TRUE" is on
    };
    const fs::path bib = Write("k.bib", "@misc{a, title={A}}\n@misc{b, keywords={x, y}}\n");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultKW);
        m_app.WriteProfileString("Import", "AddDKWToAll", c.toAll);
        m_app.WriteProfileString("Import", "DKWToTree", c.dkwToTree);
        m_app.WriteProfileString("Import", "AllToTree", c.allToTree);
        m_app.WriteProfileString("Import", "DefaultKW", c.defaultKW);
        // Each file with a keyword tree of its own.
        m_app.m_treeFile = "C:\\KB1\\K" + std::to_string(++n) + ".flk";
        CTzRefDocument* doc = NewRefs("K" + std::to_string(n) + ".Ref");
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(Run(doc, bib), 1);
        const int first = doc->GetFirstRefNo();
        EXPECT_EQ(doc->GoToRef(first)->texts[7], c.defaultKW);
        EXPECT_EQ(doc->GoToRef(first + 1)->texts[7], c.keywords);
        CTzRList* tree = doc->GetKWTree();
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->FindName("x") != nullptr, c.xFiled);
        EXPECT_EQ(tree->FindName(c.defaultKW) != nullptr, c.defaultFiled);
        doc->OnCloseDocument();
        m_docs.clear();
    }
}

}  // namespace
