// The base document's kept file and the node document without views: the
// open name's parts, the update open that falls back to read-only, saves
// that fail part-way, and the list requests answered from the local tables;
// then the base document in a rich-edit view on the offscreen platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTextCursor>
#include <QTextEdit>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTables.h"
#include "TzKbTestApp.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/RichEditView.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Archive.h"
#include "tz/platform/File.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/nodeview/TzBDoc.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A base document whose text is a string of its own; `failAfter` makes its
// store write that many bytes of the text and then fail.
class TextDoc : public CTzBDoc {
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsLoading()) return;
        if (failAfter >= 0) {
            ar.Write(text.data(), static_cast<size_t>(failAfter));
            throw CArchiveException(CArchiveException::generic, "store failed");
        }
        ar.Write(text.data(), text.size());
    }
    std::string text;
    int failAfter = -1;
};

}  // namespace

TEST(TzNDocOpenName, ReadsLocalPathsAndRemoteReferences) {
    struct Case {
        const char* name;
        bool remote;
        const char* site;
        const char* node;
        const char* file;
        const char* fileName;
    } cases[] = {
        {"C:\\KB1\\Grp\\HTX\\Sub\\Title.htx", false, "", "", "", "Title.htx"},
        {"\\\\server\\share\\Title.htx", false, "", "", "", "Title.htx"},  // no colon at all
        {"[SYS1 Node1 Topic1.htx]C:\\RSO1.ctl", true, "SYS1", "Node1", "Topic1.htx", "RSO1.ctl"},
        // the last colon of the folder part is the drive's
        {"[SYS1:904 Node1 Topic1.htx]C:\\RSO1.ctl", true, "SYS1:904", "Node1", "Topic1.htx", "RSO1.ctl"},
        {"[SYS1]C:\\RSO1.ctl", true, "", "", "", "RSO1.ctl"},  // no blank: nothing to reach
        {"[SYS1 Node1 Topic1.htx]C:\\", true, "SYS1", "Node1", "Topic1.htx", ""},
        {"[SYS1  Topic1.htx]C:\\RSO1.ctl", true, "SYS1", "", "Topic1.htx", "RSO1.ctl"},  // blanks lead the rest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TzNDocOpenName parsed = TzParseNDocOpenName(c.name);
        EXPECT_EQ(parsed.remote, c.remote);
        EXPECT_EQ(parsed.site, c.site);
        EXPECT_EQ(parsed.node, c.node);
        EXPECT_EQ(parsed.file, c.file);
        EXPECT_EQ(parsed.fileName, c.fileName);
    }
    EXPECT_EQ(TzBuildRSOOpenName("SYS1", "Node1", "Topic1.htx", "C:\\RSO1.ctl"), "[SYS1 Node1 Topic1.htx]C:\\RSO1.ctl");
}

class TzBDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        WriteFile(m_file, "old text\r\n");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    TzProcessStateGuard m_state;
    CTzTestApp m_app;
    fs::path m_dir = TzTestFolder("bdoc");
    fs::path m_file = m_dir / "Topic.htx";
    std::string m_path = m_file.string();
};

// Another holder writing the file keeps the document from holding it for
// update: it holds it read-only, and its saves are refused until it opens
// again after the holder has gone.
TEST_F(TzBDocTest, OpenForUpdateFallsBackToReadOnlyWhileAnotherHolderWrites) {
    TzFile other;
    ASSERT_TRUE(other.Open(m_path, TzFile::modeReadWrite));
    TextDoc doc;
    doc.text = "new text\r\n";
    doc.SetOpenMode(1);
    ASSERT_TRUE(doc.OnOpenDocument(m_path));
    ASSERT_NE(doc.GetKeptFile(), nullptr);
    EXPECT_TRUE(doc.IsFileReleased());
    EXPECT_FALSE(doc.OnSaveDocument(m_path));
    EXPECT_EQ(ReadFile(m_file), "old text\r\n");

    other.Close();
    ASSERT_TRUE(doc.OnOpenDocument(m_path));  // the refused save left the open mode at 1
    EXPECT_FALSE(doc.IsFileReleased());
    EXPECT_FALSE(doc.OnSaveDocument((m_dir / "Other.htx").string()));  // never under another name
    EXPECT_FALSE(fs::exists(m_dir / "Other.htx"));
    ASSERT_TRUE(doc.OnSaveDocument(m_path));
    EXPECT_EQ(ReadFile(m_file), "new text\r\n");
    // While held for update, no other holder may write.
    EXPECT_FALSE(other.Open(m_path, TzFile::modeReadWrite));
}

TEST_F(TzBDocTest, ANewDocumentsFirstSaveCreatesAndHoldsItsFile) {
    const std::string path = (m_dir / "New.htx").string();
    {
        TextDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.text = "first\r\n";
        ASSERT_TRUE(doc.OnSaveDocument(path));
        EXPECT_FALSE(doc.IsFileReleased());
        doc.text = "second\r\n";
        ASSERT_TRUE(doc.OnSaveDocument(path));
        EXPECT_EQ(ReadFile(path), "second\r\n");
        doc.CloseKeptFile();
        ASSERT_TRUE(doc.OnOpenDocument(path));
        ASSERT_TRUE(doc.OnOpenDocument(path));
    }
    EXPECT_TRUE(m_app.Logged("DGS999 TzB Open Count 3."));
}

// A save that fails part-way leaves the old text in the file, and the
// document still holds the file for update.
TEST_F(TzBDocTest, AnInterruptedSaveKeepsTheOldFile) {
    const std::string newText(4096, 'n');
    struct Case {
        const char* what;
        bool newDocument;   // a new document's first save over the file
        int failAfter;      // the store fails after that many bytes
        rlim_t sizeLimit;   // the largest file the process may write
    } cases[] = {
        {"the document's text fails half-way", false, 100, RLIM_INFINITY},
        {"the file may not grow to the new length", false, -1, 1024},
        {"a new document's text fails over an existing file", true, 100, RLIM_INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(m_file, "old text\r\n");
        TextDoc doc;
        doc.SetOpenMode(1);
        ASSERT_TRUE(c.newDocument ? doc.OnNewDocument() : doc.OnOpenDocument(m_path));
        doc.text = newText;
        doc.failAfter = c.failAfter;

        rlimit before{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit limited = before;
        limited.rlim_cur = c.sizeLimit;
        auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool saved = doc.OnSaveDocument(m_path);
        ::setrlimit(RLIMIT_FSIZE, &before);
        ::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(saved);
        EXPECT_EQ(ReadFile(m_file), "old text\r\n");
        EXPECT_FALSE(fs::exists(tz::RewriteJournalPath(m_path)));
        EXPECT_FALSE(doc.IsFileReleased());
        doc.failAfter = -1;
        doc.text = "after\r\n";
        EXPECT_TRUE(doc.OnSaveDocument(m_path));
        EXPECT_EQ(ReadFile(m_file), "after\r\n");
    }
}

// ---------------------------------------------------------------------------
// The node document's list requests

class TzNDocListTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_kb.AddSubject("Garden", "Roses");
        m_kb.AddSubject("Orchard", "Apples");
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_roses = TzAddFile(*m_app.m_fileTable, "Roses.htx", 1);
        TzAddFile(*m_app.m_fileTable, "Apples.htx", 2);
        CTzL& links = m_app.MakeLinkTable();
        ASSERT_TRUE(TzAddLink(links, "Climbers", m_roses));
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("ndoclist")};
    CTzKbUserApp m_app;
    uint16_t m_roses = 0;
};

TEST_F(TzNDocListTest, LocalTopicsAnswerFromTheTables) {
    CTzNDoc doc;
    auto ask = [&](bool (CTzNDoc::*request)(CTzNetMsg*), const std::string& text, uint32_t type = 0) {
        CTzNetMsg msg;
        msg.m_strText = text;
        msg.m_nType = type;
        EXPECT_TRUE((doc.*request)(&msg)) << text;
        return msg.m_List1;
    };
    using List = std::vector<std::string>;
    EXPECT_EQ(ask(&CTzNDoc::RequestGroupList, ""), (List{"Garden", "Orchard"}));
    EXPECT_EQ(ask(&CTzNDoc::RequestSubjectList, "Orchard"), (List{"Apples"}));
    EXPECT_EQ(ask(&CTzNDoc::RequestTopicList, "", 2u << 16), (List{"Apples"}));
    EXPECT_EQ(ask(&CTzNDoc::RequestNodeFile, "Climbers"), (List{"Roses.htx"}));
    EXPECT_EQ(ask(&CTzNDoc::RequestNodeList, "Climbers"), (List{"Roses.htx\tClimbers"}));
    const List listing = ask(&CTzNDoc::RequestLinkListing, "", NETMSG_EXTENDED | (0x100u << 16));  // every link
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_NE(listing[0].find("Roses.htx    Climbers"), std::string::npos) << listing[0];
    EXPECT_FALSE(m_app.LoggedPrefix("DAE238"));  // nothing went to the network
    EXPECT_FALSE(doc.RequestGroupList(nullptr));

    // Without the answering table a request fails; the file of a node needs none.
    m_app.m_linkTable = nullptr;
    m_app.m_pathTable = nullptr;
    m_app.m_fileTable = nullptr;
    CTzNetMsg msg;
    EXPECT_FALSE(doc.RequestNodeList(&msg));
    EXPECT_FALSE(doc.RequestLinkListing(&msg));
    EXPECT_FALSE(doc.RequestGroupList(&msg));
    EXPECT_FALSE(doc.RequestSubjectList(&msg));
    EXPECT_FALSE(doc.RequestTopicList(&msg));
    EXPECT_FALSE(doc.GetLocalNodeList(&msg, nullptr));
    EXPECT_TRUE(doc.RequestNodeFile(&msg));
}

// A remote topic document sends the request, its code in the type word,
// over the node-server connection; with none the request fails.
TEST_F(TzNDocListTest, RemoteTopicsSendTheRequestAndFailWithoutAConnection) {
    CTzNDoc doc;
    doc.GetSDoc()->SetMode(0, SDOC_MODE_REMOTE);
    CTzNetMsg msg;
    msg.m_nType = 0x10000;
    EXPECT_FALSE(doc.RequestSubjectList(&msg));
    EXPECT_EQ(msg.m_nType, 0x10042u);
    EXPECT_TRUE(m_app.Logged("DAE238 ROSocket is Closed."));
    EXPECT_EQ(doc.GetSendCount(), 0);
    EXPECT_FALSE(doc.GetLocalNodeList(&msg, nullptr));
    std::string status = "unchanged";
    EXPECT_TRUE(doc.GetNetStatusText(status));
    EXPECT_EQ(status, "DAS242 Send count = 0, Wait = No.");
}

TEST_F(TzNDocListTest, ClosingNeverAsksAndModifyIsAllowedOnlyOnceComputed) {
    CTzNDoc doc;
    EXPECT_EQ(doc.GetDocKind(), 1);
    EXPECT_FALSE(doc.IsModifyAllowed());
    doc.GetSDoc()->SetModified(true);
    EXPECT_TRUE(doc.SaveModified());
    doc.SetBrowseOnly(true);
    EXPECT_FALSE(doc.IsWriteAllowed());
    EXPECT_EQ(doc.GetUserRights(), 0);
    std::string status = "unchanged";
    EXPECT_FALSE(doc.GetNetStatusText(status));
    EXPECT_EQ(status, "unchanged");
}

// ---------------------------------------------------------------------------
// The base document in a rich-edit view

class TzBDocViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents();
        fs::remove_all(m_dir);
    }
    // A frame of the template's view class for the document.
    void Show(CDocTemplate& tmpl, CDocument& doc) {
        CMDIChildWnd* child = tmpl.CreateNewFrame(&doc);
        ASSERT_NE(child, nullptr);
        tmpl.InitialUpdateFrame(child, &doc, true);
    }

    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    CTzTestApp m_app;
    fs::path m_dir = TzTestFolder("bdocview");
    CTzMFrameWnd* m_frame = nullptr;
};

// The rich-edit view holds the document's text and its control's modified
// state is the document's; a save writes the control's text.
TEST_F(TzBDocViewTest, ARichEditViewHoldsTheTextAndDecidesTheModifiedState) {
    const fs::path file = m_dir / "Notes.txt";
    WriteFile(file, "first line\nsecond line\n");
    CMultiDocTemplate tmpl(131, "\nNotes\n\n\n\n\n", TZ_RUNTIME_CLASS(CTzBDoc), m_frame->GetChildFrameClass(),
                           TZ_RUNTIME_CLASS(CRichEditView));
    auto* doc = dynamic_cast<CTzBDoc*>(tmpl.CreateNewDocument());
    ASSERT_NE(doc, nullptr);
    doc->m_bAutoDelete = false;

    // Without a rich-edit view the document keeps its own flag.
    doc->SetModifiedFlag(true);
    EXPECT_TRUE(doc->IsModified());
    doc->SetModifiedFlag(false);

    Show(tmpl, *doc);
    doc->SetOpenMode(1);
    ASSERT_TRUE(doc->OnOpenDocument(file.string()));
    CRichEditView* view = doc->GetRichEditView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetText(), "first line\nsecond line\n");
    EXPECT_FALSE(doc->IsModified());

    QTextCursor end = view->GetEditCtrl()->textCursor();
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("third line"));
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->OnSaveDocument(file.string()));
    EXPECT_FALSE(view->GetModify());
    EXPECT_EQ(ReadFile(file), "first line\nsecond line\nthird line");
    doc->OnCloseDocument();
    delete doc;
}
