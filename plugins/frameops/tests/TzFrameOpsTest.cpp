// The main frame's operations as a plug-in calls them: TzBDLL95 reaches the
// frame through the application object and calls its operations by their
// places in the frame's interface. Programs are real: a recording script in
// the test's folder writes the arguments it gets, one per line.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzQtTestApp.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"
#include "TzNullNet.h"
#include "tz/core/TzNet.h"
#include "tz/core/TzRefDll.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzCFrame.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;

namespace {
constexpr uint32_t kRunWithoutAsking = 0x40000;

// A network manager that only keeps NetOpt, as the real one does.
class NoNet : public CTzStoredOptNet {
public:
    using CTzStoredOptNet::CTzStoredOptNet;
};

// The reference plug-in is not built yet; its manager answers from here.
class RefMgr : public CTzRefMgr {
public:
    explicit RefMgr(CDocTemplate* refs) : m_refs(refs) {}
    CDocument* FindRefDoc() override {
        return m_refs->GetDocuments().empty() ? nullptr : m_refs->GetDocuments().front();
    }
    int FindReplace(TzWParam, TzLParam) override { return 41; }
    int OpenEditView() override { return 42; }
    int ShowRefSummary(TzWParam, TzLParam) override { return 43; }
    int ShowRefView(TzWParam, TzLParam) override { return 44; }

private:
    CDocTemplate* m_refs;
};

// Plug-ins are loaded by name from the plug-in folder, except the reference
// manager's, answered by the test's manager when it has one.
class PluginApp : public CTzTestApp {
public:
    PluginApp() { m_user = &user; }
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        if (plugin == kTzRefDll && exportName == kTzExportGetRefMgr) {
            *static_cast<CTzRefMgr**>(arg) = refMgr;
            return refMgr ? 1 : 0;
        }
        return plugins.CallDll(plugin, exportName, arg);
    }
    CTzNet* GetNet() override { return withNet ? &net : nullptr; }

    CTzDLMList plugins;
    CTzUser user;
    NoNet net{*this};
    bool withNet = true;
    CTzRefMgr* refMgr = nullptr;
};

// A node document as far as the frame needs one (the core's side of it): it takes the pending name
// when it opens and shows a topic document that may be remote.
class TestNodeDoc : public CDocument, public CTzNDocLink {
    TZ_DECLARE_DYNCREATE(TestNodeDoc)

public:
    void UpdateAllViews(CView* sender, TzLParam hint, CObject* hintObject) override {
        CDocument::UpdateAllViews(sender, hint, hintObject);
    }
    void SetModifiedFlag(bool modified) override { CDocument::SetModifiedFlag(modified); }
    void SetPathName(const std::string& path, bool addToRecent) override { CDocument::SetPathName(path, addToRecent); }
    bool SendAndReceive(CTzNetMsg*) override { return false; }
    void CloseROSocket() override {}
    bool RecvNetMsg(CTzNetMsg*) override { return false; }
    bool SendNetMsg(CTzNetMsg*) override { return false; }
    void CloseNodeView() override {}
    void AutoOpenTree() override {}
    bool RequestIPAddress(std::string&, const std::string&) override { return false; }
    void CheckModifyAllowed() override {}
    bool StartRSOClient(const std::string&) override { return false; }
    CTzSDoc* GetSDoc() override { return &sdoc; }
    void BuildLogonRequest(CTzNetMsg*) override {}

    bool OnOpenDocument(const std::string&) override {
        if (FailOpen()) return false;
        std::string name;
        TzGetApp()->GetMainFrame()->TakePendingOpenName(name);
        Taken().push_back(name);
        return true;
    }
    static bool& FailOpen() {
        static bool fail = false;
        return fail;
    }
    static std::vector<std::string>& Taken() {
        static std::vector<std::string> taken;
        return taken;
    }

    CTzSDoc sdoc;
};
TZ_IMPLEMENT_DYNCREATE_VIA(TestNodeDoc, CDocument, CDocument)

class PlainDoc : public CDocument {
    TZ_DECLARE_DYNCREATE(PlainDoc)
};
TZ_IMPLEMENT_DYNCREATE(PlainDoc, CDocument)

class TestView : public CView {
    TZ_DECLARE_DYNCREATE(TestView)
};
TZ_IMPLEMENT_DYNCREATE(TestView, CView)

CDocTemplate* AddTemplate(unsigned id, const CRuntimeClass* docClass) {
    return AfxGetDocManager()->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        id, "\nTest\nTest\n\n.tst\n\n", docClass, TZ_RUNTIME_CLASS(CTzCFrame), TZ_RUNTIME_CLASS(TestView)));
}

// The application's templates, added once for the whole run: the node view's,
// one of plain documents and the reference manager's.
struct Templates {
    CDocTemplate* node;
    CDocTemplate* plain;
    CDocTemplate* refs;
};
const Templates& Tmpl() {
    static const Templates t{AddTemplate(kTzNodeViewTemplateId, TZ_RUNTIME_CLASS(TestNodeDoc)),
                             AddTemplate(200, TZ_RUNTIME_CLASS(PlainDoc)), AddTemplate(201, TZ_RUNTIME_CLASS(PlainDoc))};
    return t;
}

// Does what the user does in the prompt plug-in's next dialog.
class PromptUser {
public:
    PromptUser(bool yes, bool dontAskAgain) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, yes, dontAskAgain] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            questions.push_back(dlg->findChild<QLabel*>()->text().toStdString());
            dlg->findChild<QCheckBox*>(QStringLiteral("TzPromptAgain"))->setChecked(dontAskAgain);
            dlg->findChild<QPushButton*>(yes ? QStringLiteral("TzPromptYes") : QStringLiteral("TzPromptNo"))->click();
        });
        m_timer.start(5);
    }
    std::vector<std::string> questions;

private:
    QTimer m_timer;
};

struct Result {
    int done = 0;
    std::vector<std::string> texts;
};

class TzFrameOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_folder = TzTestFolder("frameops");
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "kb");
        fs::create_directories(m_folder / "with blank");
        app.m_baseDir = (m_folder / "kb").string() + "/";
        m_script = WriteRecorder(m_folder / "rec.sh");
        m_blankScript = WriteRecorder(m_folder / "with blank" / "rec.sh");
        // A saved placement: no first-run set-up.
        app.WriteProfileString("Settings", "TzMFPos", "0,1,-1,-1,-1,-1,0,0,700,500");
        frame = new CTzMFrameWnd;
        ASSERT_TRUE(frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(frame);
        app.SetMainFrame(frame);
        TestNodeDoc::Taken().clear();
        TestNodeDoc::FailOpen() = false;
        Tmpl();
    }
    void TearDown() override {
        AfxGetDocManager()->CloseAllDocuments();
        frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents();
        fs::remove_all(m_folder);
    }

    // A script that writes its arguments, one per line, to args.txt beside
    // it (whole, through a rename).
    std::string WriteRecorder(const fs::path& path) {
        std::ofstream(path) << "#!/bin/sh\n"
                               "out=\"$(dirname \"$0\")/args.txt\"\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                               "mv \"$out.tmp\" \"$out\"\n";
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }

    // The arguments that the recording script beside `script` got.
    static std::vector<std::string> Recorded(const std::string& script) {
        const fs::path out = fs::path(script).parent_path() / "args.txt";
        for (int i = 0; i < 2000 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        fs::remove(out);
        return lines;
    }

    // Calls a frame operation through the plug-in.
    Result Op(const std::string& name, std::vector<std::string> args = {}) {
        CTzNetMsg msg;
        msg.m_strText = name;
        msg.m_List1 = std::move(args);
        EXPECT_EQ(app.CallDll("TzBDLL95", "FrameOp", &msg), 1) << name;
        return {static_cast<int>(msg.m_nType), msg.m_List2};
    }

    static CDocTemplate* NodeTemplate() { return Tmpl().node; }

    TzQtUiLoop loop;
    TzScriptedAnswerer boxes;
    PluginApp app;
    CTzMFrameWnd* frame = nullptr;
    fs::path m_folder;
    std::string m_script;
    std::string m_blankScript;
};
}  // namespace

TEST_F(TzFrameOpsTest, LookupsAndReferenceCallsThroughThePlugin) {
    EXPECT_EQ(Op("GetChildFrameClass").texts, std::vector<std::string>{"CTzCFrame"});
    for (const char* op : {"FindFirstNodeDoc", "GetActiveNodeDoc", "GetActiveSDoc", "FindFirstRAOSD", "FindFirstRAOCD",
                           "OpenRefFieldEditor", "ShowRefView", "OnFindReplace"})
        EXPECT_EQ(Op(op).done, 0) << op << " with no documents and no reference manager";

    ASSERT_NE(NodeTemplate()->OpenDocumentFile(""), nullptr);
    Tmpl().plain->OpenDocumentFile("");
    // The active child shows a plain document: the first node document stands in.
    for (const char* op : {"FindFirstNodeDoc", "GetActiveNodeDoc", "GetActiveSDoc"}) EXPECT_EQ(Op(op).done, 1) << op;
    EXPECT_EQ(Op("FindFirstRAOSD").done, 0);

    RefMgr refs(Tmpl().refs);
    app.refMgr = &refs;
    EXPECT_EQ(Op("OpenRefFieldEditor").done, 42);
    EXPECT_EQ(Op("ShowRefView").done, 0) << "reference feature off";
    app.m_options |= TZOPT_REFERENCE;
    EXPECT_EQ(Op("ShowRefView").done, 44);
    EXPECT_EQ(Op("OnFindReplace").done, 41);

    app.m_options |= TZOPT_SUPPORT;
    Op("CountDocTemplates");
    EXPECT_TRUE(app.Logged("WAS156 3 MultiDocTemplates"));
}

TEST_F(TzFrameOpsTest, RemoteViewNamesAreTakenOnceAndCounted) {
    // A document that fails to open leaves no name for the next one.
    TestNodeDoc::FailOpen() = true;
    EXPECT_EQ(Op("OpenRSOView", {"S0", "N0", "L0", "T0.htx"}).done, 0);
    EXPECT_TRUE(app.Logged("WAS158 Did not Open 'RSO1.ctl'"));
    EXPECT_EQ(Op("TakePendingOpenName").texts, std::vector<std::string>{""});
    TestNodeDoc::FailOpen() = false;

    EXPECT_EQ(Op("OpenRSOView", {"S1", "N1", "L1", "T1.htx"}).done, 1);
    EXPECT_TRUE(app.Logged("WAS158 Opened 'RSO2.ctl'"));
    EXPECT_EQ(Op("TakePendingOpenName").texts, std::vector<std::string>{""}) << "the document took it";

    EXPECT_EQ(Op("OpenRSOView", {"S1", "", "L1", "T1.htx"}).done, 0);
    EXPECT_TRUE(app.Logged("WAS158 Did not Open ''"));
    EXPECT_EQ(Op("OpenRSOView", {"10.0.0.5:4000", "N2", "L2", "T2.htx"}).done, 1);
    EXPECT_TRUE(app.Logged("WAS158 Opened 'RSO3.ctl'")) << "an empty node does not count";

    EXPECT_EQ(TestNodeDoc::Taken(), (std::vector<std::string>{"[S1 N1 T1.htx]C:\\L1", "[10.0.0.5:4000 N2 T2.htx]C:\\L2"}));
    const auto& docs = NodeTemplate()->GetDocuments();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0]->GetTitle(), "RSO2.ctl");
    EXPECT_EQ(fs::path(docs[1]->GetPathName()).filename(), "RSO3.ctl");

    // Browsing opens another view of the active node document's template.
    const size_t views = docs[1]->GetViews().size();
    Op("BrowseNodes");
    EXPECT_EQ(docs[1]->GetViews().size(), views + 1);
}

TEST_F(TzFrameOpsTest, ProgramsGetTheirArgumentsUnchanged) {
    app.user.SetUserOpt(0, kRunWithoutAsking);
    app.WriteProfileInt("Options", "NetOpt", 0x8);  // the configured browser without asking
    const std::string file = (m_folder / "kb" / "Action List.txt").string();
    const std::string notes = (m_folder / "kb" / "notes.txt").string();
    struct Case {
        const char* what;
        std::string textEditor, webBrowser;
        std::string op;
        std::vector<std::string> args;
        std::string script;
        std::vector<std::string> recorded;
    } cases[] = {
        {"run pointer: quotes and semicolons reach the program", "", "", "RunFunction",
         {"Run it?", m_script + " a\"b c;d 'e' $(x) `y` |z"}, m_script,
         {"a\"b", "c;d", "'e'", "$(x)", "`y`", "|z"}},
        {"a quoted program may hold blanks", "", "", "RunFunction", {"Run it?", "\"" + m_blankScript + "\" one  two"},
         m_blankScript, {"one", "two"}},
        {"built-in name in any case: the table in the text editor", m_script + " -n", "", "RunFunction",
         {"Edit?", "editnettable "}, m_script, {"-n", app.m_baseDir + "NetTable.DBF"}},
        {"text editor: the file is one argument", m_script, "", "RunTextEditor", {"", file}, m_script, {file}},
        {"the platform's text editor by name with a file: the text editor", m_script, "", "RunFunction",
         {"Edit?", "C:\\Windows\\notepad.EXE " + notes}, m_script, {notes}},
        {"configured browser: the address is one argument", "", "\"" + m_blankScript + "\" --new", "RunWebBrowser",
         {"https://example.org/a?b=1;c&d"}, m_blankScript, {"--new", "https://example.org/a?b=1;c&d"}},
    };
    for (const Case& c : cases) {
        app.WriteProfileString("Function", "TextEditor", c.textEditor);
        app.WriteProfileString("Function", "WebBrowser", c.webBrowser);
        EXPECT_EQ(Op(c.op, c.args).done, 1) << c.what;
        EXPECT_EQ(Recorded(c.script), c.recorded) << c.what;
    }
    EXPECT_TRUE(boxes.Texts().empty()) << ::testing::PrintToString(boxes.Texts());
}

TEST_F(TzFrameOpsTest, RefusedAddressesAndProgramsRunNothing) {
    app.user.SetUserOpt(0, kRunWithoutAsking);
    app.WriteProfileInt("Options", "NetOpt", 0x8);
    app.WriteProfileString("Function", "WebBrowser", m_script);
    for (const std::string& address :
         {std::string("javascript:x"), std::string("http://a b"), std::string("http://a\"b"), std::string("http://a'b"),
          std::string("http://a\x01z"), std::string("file:///etc/passwd"), std::string("http://")}) {
        for (const char* op : {"RunWebBrowser", "OpenUrl"}) {
            boxes.Answer(IDOK);
            EXPECT_EQ(Op(op, {address}).done, 0) << op << " " << address;
            ASSERT_FALSE(boxes.Texts().empty());
            EXPECT_NE(boxes.Texts().back().find("Refused web address"), std::string::npos) << boxes.Texts().back();
        }
    }

    Result r = Op("RunFunction", {"Run it?", "/no/such/program x"});
    EXPECT_EQ(r.done, 0);
    EXPECT_EQ(r.texts[0], "WAX135 Unable to Run /no/such/program x: the program '/no/such/program' was not found.");
    // Without the trailing blank the built-in name is a program name.
    r = Op("RunFunction", {"Run it?", "EditNetTable"});
    EXPECT_EQ(r.texts[0], "WAX135 Unable to Run EditNetTable: the program 'EditNetTable' was not found.");
    // A folder is not a program.
    EXPECT_EQ(Op("RunFunction", {"Run it?", m_folder.string()}).done, 0);

    app.WriteProfileString("Function", "TextEditor", "/no/such/editor");
    EXPECT_EQ(Op("RunTextEditor", {"", "/tmp/x.txt"}).done, 0);
    EXPECT_EQ(boxes.Texts().back(), "WAX129 Unable to Run /no/such/editor /tmp/x.txt. Name a program in the \"Text "
                                    "editor\" box on the \"Functions\" page of Tools > System Definition.");

    app.withNet = false;
    EXPECT_EQ(Op("RunWebBrowser", {"https://example.org"}).done, 0) << "no network manager";
    EXPECT_FALSE(fs::exists(m_folder / "args.txt"));
}

// Besides http and https, "mailto:" addresses go to the browser as written,
// and "file:" addresses of documents inside the knowledge base's folder as
// their real path. A file outside it (also through ".." or a link), a
// program, a launcher, a missing file or another host is refused.
TEST_F(TzFrameOpsTest, MailAndKnowledgeBaseFileAddressesAreOpened) {
    app.user.SetUserOpt(0, kRunWithoutAsking);
    app.WriteProfileInt("Options", "NetOpt", 0x8);
    app.WriteProfileString("Function", "WebBrowser", m_script);
    const fs::path kb = fs::canonical(m_folder / "kb");
    fs::create_directories(kb / "Docs");
    std::ofstream(kb / "Docs" / "Soil test.txt") << "pH 6.5\n";
    std::ofstream(kb / "Docs" / "start.desktop") << "[Desktop Entry]\nExec=true\n";
    std::ofstream(kb / "Docs" / "tool") << "#!/bin/sh\n";
    fs::permissions(kb / "Docs" / "tool", fs::perms::owner_all);
    std::ofstream(m_folder / "outside.txt") << "x\n";
    fs::create_symlink(m_folder / "outside.txt", kb / "Docs" / "link.txt");
    ASSERT_TRUE(tz::SetDriveMapping('K', kb.string()));

    const std::string soil = "file://" + kb.string() + "/Docs/Soil%20test.txt";
    const struct {
        std::string address, opened;
    } opened[] = {
        {"mailto:ann@example.org?subject=Soil%20test&body=a;b", "mailto:ann@example.org?subject=Soil%20test&body=a;b"},
        {"MailTo:bob@example.org", "MailTo:bob@example.org"},
        {"file://" + kb.string() + "/Docs/Soil%20test.txt", soil},
        {"file://localhost" + kb.string() + "/Docs/../Docs/Soil%20test.txt", soil},
        {"file:" + kb.string() + "/Docs/Soil%20test.txt", soil},
        {"file:///K:/docs/soil%20TEST.txt", soil},  // drive form, any case
        {"file://" + kb.string() + "/Docs", "file://" + kb.string() + "/Docs"},
    };
    for (const auto& c : opened) {
        EXPECT_EQ(Op("RunWebBrowser", {c.address}).done, 1) << c.address;
        EXPECT_EQ(Recorded(m_script), std::vector<std::string>{c.opened}) << c.address;
    }
    EXPECT_TRUE(boxes.Texts().empty()) << ::testing::PrintToString(boxes.Texts());

    for (const std::string& address : {
             std::string("mailto:"),
             std::string("mailto:a b@example.org"),
             "file://" + m_folder.string() + "/outside.txt",
             "file://" + kb.string() + "/../outside.txt",
             "file://" + kb.string() + "/Docs/link.txt",
             "file://" + kb.string() + "/Docs/tool",
             "file://" + kb.string() + "/Docs/start.desktop",
             "file://" + kb.string() + "/Docs/missing.txt",
             "file://server" + kb.string() + "/Docs/Soil%20test.txt",
             "file://" + kb.string() + "/Docs/Soil%2",
             "file://" + kb.string() + "/Docs/%0A",
         }) {
        boxes.Answer(IDOK);
        EXPECT_EQ(Op("RunWebBrowser", {address}).done, 0) << address;
        ASSERT_FALSE(boxes.Texts().empty());
        EXPECT_NE(boxes.Texts().back().find("Refused web address"), std::string::npos) << boxes.Texts().back();
    }
    tz::SetDriveMapping('K', "");
    EXPECT_FALSE(fs::exists(m_folder / "args.txt"));
}

TEST_F(TzFrameOpsTest, QuestionsShowTheProgramAndRemoteDocumentsAlwaysAsk) {
    // No question, or no user: nothing is asked or run.
    EXPECT_EQ(Op("RunFunction", {"", m_script}).done, 0);
    app.m_user = nullptr;
    EXPECT_EQ(Op("RunFunction", {"Run it?", m_script}).done, 0);
    app.m_user = &app.user;

    {
        PromptUser user(true, true);
        EXPECT_EQ(Op("RunFunction", {"Run it?", m_script + " a;b"}).done, 1);
        ASSERT_EQ(user.questions.size(), 1u);
        EXPECT_EQ(user.questions[0], "Run it?\n\nProgram: " + m_script + "\nArgument 1: a;b");
    }
    EXPECT_EQ(Recorded(m_script), std::vector<std::string>{"a;b"});
    EXPECT_TRUE(app.user.TestUserOpt(kRunWithoutAsking)) << "do not ask again";

    auto* doc = dynamic_cast<TestNodeDoc*>(NodeTemplate()->OpenDocumentFile(""));
    ASSERT_NE(doc, nullptr);
    doc->sdoc.SetRemote(true);
    {
        PromptUser user(false, false);
        EXPECT_EQ(Op("RunFunction", {"Run it?", m_script + " x"}).done, 0);
        EXPECT_EQ(user.questions.size(), 1u) << "a document of another workstation asks again";
    }
    doc->sdoc.SetRemote(false);
    EXPECT_EQ(Op("RunFunction", {"Run it?", m_script + " y"}).done, 1);
    EXPECT_EQ(Recorded(m_script), std::vector<std::string>{"y"});

    // The text editor's question is a plain Yes/No box with the program.
    app.WriteProfileString("Function", "TextEditor", m_script);
    boxes.Answer(IDNO);
    EXPECT_EQ(Op("RunTextEditor", {"Edit the list?", "/tmp/list.txt"}).done, 0);
    EXPECT_EQ(boxes.Texts().back(), "Edit the list?\n\nProgram: " + m_script + "\nArgument 1: /tmp/list.txt");
}

// A web address offers the desktop's default browser first and then the
// configured one: declining both runs nothing; a default browser that does
// not start (no opener, or one that ends with a failure) is reported with
// WAX141 and the configured browser is offered next.
TEST_F(TzFrameOpsTest, AWebAddressOffersTheDefaultBrowserThenTheConfiguredOne) {
    // A PATH without the default browser's opener: the configured browser
    // records its argument with shell built-ins only.
    const fs::path bin = m_folder / "bin";
    fs::create_directories(bin);
    const fs::path browser = bin / "browser.sh";
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"${0%/*}/seen.txt\"\n";
    fs::permissions(browser, fs::perms::owner_all);
    app.WriteProfileInt("Options", "NetOpt", 0);
    app.WriteProfileString("Function", "WebBrowser", browser.string());
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", bin.c_str(), 1);
    const fs::path seen = bin / "seen.txt";
    const auto seenLine = [&seen] {
        std::string line;
        for (int i = 0; i < 2000 && line.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream in(seen);
            std::getline(in, line);
        }
        return line;
    };
    const std::string address = "https://example.org/help.htm";
    {
        PromptUser user(false, false);
        EXPECT_EQ(Op("RunWebBrowser", {address}).done, 0);
        ASSERT_EQ(user.questions.size(), 2u) << ::testing::PrintToString(user.questions);
        EXPECT_EQ(user.questions[0].substr(0, 6), "WAS141");
        EXPECT_EQ(user.questions[1].substr(0, 6), "WAS128");
    }
    EXPECT_FALSE(fs::exists(seen));
    struct Case {
        const char* opener;  // the desktop's opener's script, none when empty
        std::string report;
    } cases[] = {
        {"", "WAX141 Unable to Run default Web browser for URL: '" + address + "', RC = 2"},
        {"#!/bin/sh\necho 'no method available' >&2\nexit 3\n",
         "WAX141 Unable to Run default Web browser for URL: '" + address + "', RC = 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        fs::remove(bin / "xdg-open");
        if (*c.opener) {
            std::ofstream(bin / "xdg-open") << c.opener;
            fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        }
        fs::remove(seen);
        boxes.Answer(IDOK);
        PromptUser user(true, false);
        EXPECT_EQ(Op("RunWebBrowser", {address}).done, 1);
        EXPECT_EQ(user.questions.size(), 2u) << ::testing::PrintToString(user.questions);
        ASSERT_FALSE(boxes.Texts().empty());
        EXPECT_EQ(boxes.Texts().back(), c.report);
        EXPECT_EQ(seenLine(), address);
    }
    setenv("PATH", path.c_str(), 1);
}

// A configured browser that is missing or cannot start: reported, and the
// next web address offers the desktop's default browser again.
TEST_F(TzFrameOpsTest, AConfiguredBrowserThatDoesNotStartGivesTheDefaultOneItsTurnAgain) {
    app.user.SetUserOpt(0, kRunWithoutAsking);
    const fs::path plain = m_folder / "plain.txt";  // there, but no program
    std::ofstream(plain) << "text\n";
    for (const std::string& browser : {std::string("/no/such/browser"), plain.string()}) {
        app.WriteProfileInt("Options", "NetOpt", 0x8 | 0x1);  // the configured browser without asking
        app.WriteProfileString("Function", "WebBrowser", browser);
        boxes.Answer(IDOK);
        EXPECT_EQ(Op("RunWebBrowser", {"https://example.org/"}).done, 0) << browser;
        ASSERT_FALSE(boxes.Texts().empty());
        EXPECT_EQ(boxes.Texts().back(), "WAX128 Unable to Run " + browser + " https://example.org/");
        EXPECT_EQ(app.GetProfileInt("Options", "NetOpt", 0), 0x1) << browser;
    }
}

TEST_F(TzFrameOpsTest, SpeechHasNothingToInstall) {
    app.user.SetUserOpt(0, kRunWithoutAsking);
    Result r = Op("RunFunction", {"Install speech?", "RunInstallSpeech "});
    EXPECT_EQ(r.done, 1);
    ASSERT_EQ(boxes.Texts().size(), 1u) << ::testing::PrintToString(boxes.Texts());
    EXPECT_NE(boxes.Texts()[0].find("nothing to install"), std::string::npos);
}

TEST_F(TzFrameOpsTest, CloseAllDocumentsClosesTheSwitchedOffFeatures) {
    struct Case {
        const char* what;
        uint32_t options;
        size_t nodeDocs, refDocs;
    } cases[] = {
        {"both on: nothing closes", TZOPT_KBASE | TZOPT_REFERENCE, 2, 1},
        {"knowledge base off: every node document closes", TZOPT_REFERENCE, 0, 1},
        {"references off: the reference document closes", TZOPT_KBASE, 2, 0},
        {"both off", 0, 0, 0},
    };
    CDocTemplate* plain = Tmpl().plain;
    CDocTemplate* refs = Tmpl().refs;
    RefMgr refMgr(refs);
    app.refMgr = &refMgr;
    for (const Case& c : cases) {
        AfxGetDocManager()->CloseAllDocuments();
        NodeTemplate()->OpenDocumentFile("");
        NodeTemplate()->OpenDocumentFile("");
        refs->OpenDocumentFile("");
        plain->OpenDocumentFile("");  // active, and no node document
        app.m_options = c.options;
        Op("CloseAllDocuments");
        EXPECT_EQ(NodeTemplate()->GetDocuments().size(), c.nodeDocs) << c.what;
        EXPECT_EQ(refs->GetDocuments().size(), c.refDocs) << c.what;
        EXPECT_EQ(plain->GetDocuments().size(), 1u) << c.what;
    }
}
