// The reference export as the reference document runs it: TzBDLL41 loaded by
// name, a real reference document on a .Ref file in a temporary drive C:,
// the file dialog and the message boxes answered as the user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
#include "tz/kb/TopicScan.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ExpectGolden(const std::string& actual, const std::string& golden) {
    const fs::path path = fs::path(TZ_REFIO_DATA) / golden;
    if (std::getenv("TZ_UPDATE_GOLDENS")) std::ofstream(path, std::ios::binary) << actual;
    EXPECT_EQ(actual, ReadBytes(path)) << golden;
}

// `chosen` runs once the dialog has taken the name, before the export
// goes on with it.
void AnswerFileDialog(const std::string& path, const char* title, std::function<void()> chosen = {}) {
    QTimer::singleShot(0, [path, title, chosen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), title);
        dialog->selectFile(QString::fromStdString(path));
        QMetaObject::invokeMethod(dialog, "accept");
        if (chosen) chosen();
    });
}

// Fixed dates, and the options sheet answered OK.
class ExportApp : public CTzTestApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void*) override {
        return plugin == "TzBDLL02" && (exportName == "RefImport" || exportName == "RefExport") ? 1 : 0;
    }
    std::string GetDateText() override { return "12/15/26"; }
    void GetDateTimeText(std::string& text) override { text = "12/15/26 14:30"; }
    std::string GetRefTreeFileName() override { return m_treeFile; }
    std::string m_treeFile;
};

struct Ref {
    std::vector<std::pair<int, std::string>> fields;
    int deleted = 0;
    int selected = 0;
};

class Export : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzrefexport");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
        m_user.SetUserNameOnly("Tester");
        m_app.m_user = &m_user;
        m_app.m_baseDir = "C:\\KB1\\";
        m_app.m_treeFile = "C:\\KB1\\Refs.flk";
        m_app.WriteProfileString("Export", "ShowOnExport", "FALSE");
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
    CTzRefDocument* NewRefs(const std::string& name, const std::vector<Ref>& refs = {}) {
        std::ofstream(m_root / "KB1" / name, std::ios::binary);
        auto* doc = dynamic_cast<CTzRefDocument*>(TzRefTableTemplate()->OpenDocumentFile("C:\\KB1\\" + name));
        if (!doc) return nullptr;
        m_docs.push_back(doc);
        bool first = true;
        for (const Ref& ref : refs) {
            if (!first) doc->AppendRef();
            first = false;
            const int n = doc->GetCurRefNo();
            RefRecord* record = doc->GoToRef(n);
            record->refNo = n;
            record->deleted = ref.deleted;
            record->selected = ref.selected;
            for (std::string& text : record->texts) text.clear();
            for (const auto& [index, value] : ref.fields) record->texts[size_t(index)] = value;
            EXPECT_TRUE(doc->ReplaceRef(n));
        }
        return doc;
    }
    // The export of the plug-in into a new file of that name in the
    // layout; the file's bytes.
    std::string Run(CTzRefDocument* doc, int type, const std::string& name) {
        m_app.WriteProfileString("Export", "ExportType", std::to_string(type));
        AnswerFileDialog((m_root / name).string(), "Reference Export File Name");
        EXPECT_EQ(doc->CallRefPlugin("RefExport"), 1);
        m_message = m_boxes.Texts().empty() ? std::string() : m_boxes.Texts().back();
        return ReadBytes(m_root / name);
    }
    int Import(CTzRefDocument* doc, const fs::path& bib) {
        AnswerFileDialog(bib.string(), "Reference Import File Name");
        return doc->CallRefPlugin("RefImport");
    }

    // Three references, the second deleted; the notes and key of the first
    // would be statements if copied as they are.
    std::vector<Ref> Three() const {
        return {
            {{{0, "Article"}, {1, "a)b"}, {2, std::string(60, 't') + " with words that run past the first line"},
              {3, "Smith, J.; Doe, K."}, {4, "1999"}, {6, "English"}, {13, "P"},
              {9, "one\r\n;run() prog\nlone LF"}, {30, "https://example.org/?a=1&b=2"}}, 0, 1},
            {{{0, "Book"}, {1, "gone"}, {2, "Deleted"}, {6, "german"}}, 1, 0},
            {{{0, ""}, {1, "k3"}, {2, "No Type"}, {4, "2001"}}, 0, 0},
        };
    }

    fs::path m_root;
    ExportApp m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
    std::vector<CTzRefDocument*> m_docs;
    std::string m_message;
};

TEST_F(Export, LayoutsGiveTheirGoldens) {
    CTzRefDocument* doc = NewRefs("Three.Ref", Three());
    ASSERT_NE(doc, nullptr);
    const char* ext[] = {"", "txt", "bib", "htx", "htm"};
    for (const char* deleted : {"TRUE", "FALSE"}) {
        m_app.WriteProfileString("Export", "ExportDeleted", deleted);
        for (int type = 1; type <= 4; ++type) {
            const std::string name = std::string("export-") + (deleted[0] == 'T' ? "all." : "live.") + ext[type];
            SCOPED_TRACE(name);
            ExpectGolden(Run(doc, type, name), name);
        }
        EXPECT_EQ(m_message, "DBS125 2 selected references exported to " + std::string("export-") +
                                 (deleted[0] == 'T' ? "all" : "live") + ".htm.");
    }
    // Only the selected ones.
    m_app.WriteProfileString("Export", "OnlySelected", "TRUE");
    Run(doc, 2, "sel.bib");
    EXPECT_EQ(m_message, "DBS125 1 selected references exported to sel.bib.");
}

TEST_F(Export, TextListStyles) {
    std::vector<Ref> refs(7, Ref{{{0, "Misc"}, {3, "X"}}});
    refs[6] = Ref{{{0, "Book"}, {3, "Doe"}, {2, "T"}, {13, "P"}, {4, "1999"}}};
    CTzRefDocument* doc = NewRefs("Seven.Ref", refs);
    ASSERT_NE(doc, nullptr);
    const std::string list = Run(doc, 1, "seven.txt");
    EXPECT_NE(list.find("\r\n  7 Doe\r\n    T\r\n    P (1999)\r\n\r\n"), std::string::npos) << list;
    // User fields with no field chosen write nothing at all.
    m_app.WriteProfileString("Export", "UserFields", "TRUE");
    EXPECT_EQ(Run(doc, 1, "none.txt"), "");
    EXPECT_EQ(m_message, "DBS125 0 selected references exported to none.txt.");
    m_app.WriteProfileString("Export", "ExportField1", std::to_string(0x4 | 0x100));
    m_app.WriteProfileString("Export", "ExportField2", "2");
    EXPECT_NE(Run(doc, 1, "some.txt").find("Ref ID  = 107\r\nAuthor  = Doe\r\n\r\n"), std::string::npos);
}

TEST_F(Export, TopicFileReadsBackAsOneNodePerReference) {
    CTzRefDocument* doc = NewRefs("Three.Ref", Three());
    ASSERT_NE(doc, nullptr);
    const std::string topic = Run(doc, 3, "My List.htx");
    EXPECT_EQ(topic.rfind(";start(My List)\r\n", 0), 0u);
    // Every line that starts with ";" is one of the statements written here.
    std::vector<std::string> starts;
    size_t at = 0;
    while (at < topic.size()) {
        const size_t eol = topic.find("\r\n", at);
        ASSERT_NE(eol, std::string::npos);
        const std::string line = topic.substr(at, eol - at);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
        if (line.rfind(";start(", 0) == 0) starts.push_back(line);
        if (!line.empty() && line[0] == ';')
            EXPECT_TRUE(line.rfind(";start(", 0) == 0 || line.rfind(";end(", 0) == 0 || line.rfind(";cdate:", 0) == 0 ||
                        line.rfind(";bdate:", 0) == 0 || line.rfind(";title()", 0) == 0 ||
                        line.rfind(";author:", 0) == 0 || line == ";===========================")
                << line;
        at = eol + 2;
    }
    EXPECT_EQ(starts, (std::vector<std::string>{";start(My List)", ";start(Ref101)", ";start(k3)"}));
    // The library's topic scan finds the heading node and one text node per
    // reference, none with a pointer.
    tz::TopicScan scan(topic);
    std::vector<std::string> nodes;
    uint32_t position = 0;
    tz::TopicScanNode node;
    while (scan.Next(position, node) && node.kind != 0) {
        nodes.push_back(std::string(node.name));
        EXPECT_EQ(node.kind, tz::kTopicScanText) << node.name;
        EXPECT_EQ(node.pointerLine, 0u) << node.name;
        if (position == 0) break;
    }
    EXPECT_EQ(nodes, (std::vector<std::string>{"My List", "Ref101", "k3"}));
}

TEST_F(Export, ReplaceAnsweredNoLeavesTheFile) {
    CTzRefDocument* doc = NewRefs("Three.Ref", Three());
    ASSERT_NE(doc, nullptr);
    const fs::path old = m_root / "old.bib";
    std::ofstream(old, std::ios::binary) << "before";
    m_boxes.Answer(IDNO);
    AnswerFileDialog(old.string(), "Reference Export File Name");
    EXPECT_EQ(doc->CallRefPlugin("RefExport"), 0);
    EXPECT_EQ(m_boxes.Texts().back(), "DBS125 OK to replace file " + old.string() + "?");
    EXPECT_EQ(ReadBytes(old), "before");

    m_boxes.Answer(IDYES);
    AnswerFileDialog(old.string(), "Reference Export File Name");
    EXPECT_EQ(doc->CallRefPlugin("RefExport"), 1);
    EXPECT_EQ(ReadBytes(old).rfind("% Selected references exported from WinTzB", 0), 0u);

}

// An export that cannot be finished leaves the folder as it was: the file
// that was there keeps its bytes, no temporary file stays behind, and the
// user is told with the file's name. The folder or a directory appears in
// the way right after the name was chosen; the write fails past a file size
// limit of the process, as on a full disk.
TEST_F(Export, AFailedExportLeavesTheFolderAsItWas) {
    CTzRefDocument* doc = NewRefs("Three.Ref", Three());
    ASSERT_NE(doc, nullptr);
    const fs::path dir = m_root / "out";
    const fs::path target = dir / "refs.bib";
    struct Case {
        const char* name;
        std::function<void()> chosen;  // after the dialog took the name
        rlim_t sizeLimit;              // RLIM_INFINITY: no limit
        bool asksReplace;              // something is there under the name
        const char* message;
    };
    const Case cases[] = {
        {"directory in the way", [&] { fs::create_directory(target); }, RLIM_INFINITY, true,
         "DBS125 Unable to write refs.bib; the file was left as it was."},
        {"folder gone", [&] { fs::remove_all(dir); }, RLIM_INFINITY, false, "DBS125 Unable to open refs.bib."},
        {"write past the size limit", {}, 16, true, "DBS125 Unable to write refs.bib; the file was left as it was."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const bool old = c.sizeLimit != RLIM_INFINITY;
        if (old) std::ofstream(target, std::ios::binary) << "before";
        m_app.WriteProfileString("Export", "ExportType", "2");
        if (c.asksReplace) m_boxes.Answer(IDYES);
        AnswerFileDialog(target.string(), "Reference Export File Name", c.chosen);

        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        auto* const previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = c.sizeLimit;
        setrlimit(RLIMIT_FSIZE, &limited);
        const int answer = doc->CallRefPlugin("RefExport");
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        EXPECT_EQ(answer, 0);
        EXPECT_EQ(m_boxes.Texts().back(), c.message);
        if (fs::exists(dir)) {
            std::vector<std::string> left;
            for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
            EXPECT_EQ(left, std::vector<std::string>{"refs.bib"});
        }
        if (old) EXPECT_EQ(ReadBytes(target), "before");
        if (fs::is_directory(target)) EXPECT_TRUE(fs::is_empty(target));
    }
}

// Mark-up, scripts, quotes and ampersands in every field come out as text;
// the page passes tidy without errors.
TEST_F(Export, HtmlOfAHostileReference) {
    const std::string hostile = "<script>alert('x&y')</script> \"q\" <b>&amp; </dl>";
    Ref ref{{}, 0, 0};
    for (int f = 0; f < kRefFieldCount; ++f) ref.fields.push_back({f, hostile});
    ref.fields.push_back({30, "javascript:alert(1)"});
    CTzRefDocument* doc = NewRefs("Hostile.Ref", {ref, Ref{{{0, "Book"}, {30, "HTTPS://example.org/a?b=1&c=\"2\""}}}});
    ASSERT_NE(doc, nullptr);
    const std::string page = Run(doc, 4, "<page> & 'more'.htm");
    EXPECT_EQ(m_message, "DBS125 2 selected references exported to <page> & 'more'.htm.");
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("href=\"javascript"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&amp;y&#39;)&lt;/script&gt; &quot;q&quot; &lt;b&gt;&amp;amp; &lt;/dl&gt;"),
              std::string::npos);
    EXPECT_NE(page.find("<a href=\"HTTPS://example.org/a?b=1&amp;c=%222%22\">"), std::string::npos);
    if (std::system("command -v tidy >/dev/null 2>&1") != 0) GTEST_SKIP() << "tidy is not installed";
    const std::string command = "tidy -errors -quiet '" + (m_root / "page.htm").string() + "' 2>&1";
    fs::copy_file(m_root / "<page> & 'more'.htm", m_root / "page.htm");
    EXPECT_EQ(std::system(command.c_str()), 0) << page;
}

// A key that would break "@type{key," is written otherwise, kept whole in a
// key field and told; a value line that starts like an entry starts none.
TEST_F(Export, BibTeXKeysAndLinesThatWouldBreakTheFile) {
    CTzRefDocument* doc = NewRefs("Keys.Ref", {Ref{{{0, "Article"}, {1, "Smith, J. 1999"}, {9, "see\r\n@misc{x,"}}},
                                               Ref{{{0, "Book"}, {1, "plain"}}}});
    ASSERT_NE(doc, nullptr);
    const std::string bib = Run(doc, 2, "keys.bib");
    EXPECT_EQ(m_message,
              "DBS125 2 selected references exported to keys.bib.\n"
              "Ref 101: the key \"Smith, J. 1999\" is written as Smith__J._1999, and whole in a key field.");
    EXPECT_NE(bib.find("@article{Smith__J._1999,\r\nnotes={see\r\n{@}misc\\textbraceleft{}x,},\r\nkey={Smith, J. 1999}}"),
              std::string::npos)
        << bib;
    EXPECT_NE(bib.find("@book{plain,}"), std::string::npos);
}

// A .bib of every entry type and every field the import knows (and a few it
// keeps in the notes), each value in turn one with accents, escapes, braces,
// commands, commas, line breaks or UTF-8, written in braces, in quotes or
// through a macro.
std::string EveryTypeAndField() {
    const char* types[] = {"article",     "book",      "inbook",     "booklet",    "manual",        "paper",
                           "incollection", "inproceedings", "proceedings", "conference", "techrpt", "report",
                           "techreport",  "unpub",     "unpublished", "misc",     "phdthesis", "mastersthesis", "Weird"};
    const char* fields[] = {"title",   "author",       "publisher", "howpublished", "address",     "year",
                            "journal", "volume",       "pages",     "month",        "booktitle",   "language",
                            "keywords", "abstract",    "notes",     "note",         "contents",    "refersto",
                            "referencedby", "editor",  "reporttype", "series",      "number",      "ISBN",
                            "edition", "chapter",      "organization", "institution", "school",    "location",
                            "callnumber", "annote",    "crossref",  "type",         "key",         "email",
                            "url",     "date",         "journaltitle", "doi"};
    const char* values[] = {"Plain words",
                            "M{\\\"u}ller and \\'Etienne \\c{c}a",
                            "A \\& B 50\\% \\#1 a\\_b",
                            "{DNA} and \\emph{RNA}",
                            "\\smash{\\'E}thique",
                            "\\{Meta\\}",
                            "line one\\\\& two",
                            "x, y, z",
                            "1984/1986",
                            "\xC3\x85ngstr\xC3\xB6m",
                            "math $x_1$ here",
                            "first\nsecond"};
    std::string bib = "@string{pub = {Ace Press}}\n\n";
    int entry = 0;
    auto write = [&](const std::string& type, const std::vector<std::string>& names) {
        bib += "@" + type + "{k" + std::to_string(entry) + ",\n";
        for (size_t f = 0; f < names.size(); ++f) {
            const std::string value = values[(size_t(entry) + f) % std::size(values)];
            bib += "  " + names[f] + " = ";
            switch ((size_t(entry) + f) % 4) {
                case 0: bib += "{" + value + "}"; break;
                case 1: bib += "pub # { " + value + "}"; break;
                case 2: bib += names[f] == "month" ? "jan" : "{" + value + "}"; break;
                default: bib += "\"" + value + "\""; break;
            }
            bib += ",\n";
        }
        bib += "}\n\n";
        ++entry;
    };
    for (const char* type : types) {
        write(type, std::vector<std::string>(std::begin(fields), std::end(fields)));  // every field at once
        for (const char* field : fields) write(type, {"title", field});              // each on its own
    }
    bib += "@comment{A note to the reader, not read further}\n";
    return bib;
}

// A file imported, exported as BibTeX and imported again gives the same
// references, field by field.
class ExportRoundTrip : public Export {
protected:
    void Expect(const fs::path& bib, const std::string& name) {
        m_boxes.Answer(IDOK);
        CTzRefDocument* first = NewRefs(name + "1.Ref");
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(Import(first, bib), 1);
        Run(first, 2, name + ".bib");
        const std::vector<RefRecord> left = Records(first);
        CTzRefDocument* second = NewRefs(name + "2.Ref");
        ASSERT_NE(second, nullptr);
        m_boxes.Answer(IDOK);
        ASSERT_EQ(Import(second, m_root / (name + ".bib")), 1);
        const std::vector<RefRecord> right = Records(second);
        ASSERT_GT(left.size(), 1u);
        ASSERT_EQ(left.size(), right.size());
        for (size_t r = 0; r < left.size(); ++r)
            for (int f = 0; f < kRefFieldCount; ++f)
                EXPECT_EQ(left[r].texts[size_t(f)], right[r].texts[size_t(f)])
                    << "reference " << r + 1 << " " << kRefFieldNames[size_t(f)];
    }
    // The document's references; the document is closed, so that the next
    // one may hold the keyword-tree file.
    std::vector<RefRecord> Records(CTzRefDocument* doc) {
        std::vector<RefRecord> records;
        for (int n = doc->GetFirstRefNo(); n <= doc->GetLastRefNo(); ++n) records.push_back(*doc->GoToRef(n));
        doc->OnCloseDocument();
        m_docs.pop_back();
        return records;
    }
};

// hard.bib with the default options, and with mark-up removed and "and"
// kept.
TEST_F(ExportRoundTrip, HardFile) {
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        m_app.WriteProfileString("Import", "RemoveMarkUp", pass ? "TRUE" : "FALSE");
        m_app.WriteProfileString("Import", "ConvertAnd", pass ? "FALSE" : "TRUE");
        Expect(fs::path(TZ_REFIO_DATA) / "hard.bib", "hard" + std::to_string(pass));
    }
}

TEST_F(ExportRoundTrip, EveryTypeAndField) {
    const fs::path bib = m_root / "every.bib";
    std::ofstream(bib, std::ios::binary) << EveryTypeAndField();
    Expect(bib, "every");
    EXPECT_NE(m_message.find("DBS125 "), std::string::npos);
}

}  // namespace
