// The reference plug-in loaded by name through the program's loader, with a
// real main frame offscreen and real files in a temporary drive C:.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QCoreApplication>
#include <QFileDialog>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ScriptedAnswerer.h"
#include "TzQtTestApp.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "TzTypedTextCheck.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzRefDll.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/Frame.h"
#include "tz/gui/View.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/TypedText.h"
#include "tz/kb/TzSaveQuestion.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/frame/TzQuitSignals.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Answers the next modal file dialog: the native path typed in, or cancel
// when empty.
void AnswerFileDialog(const std::string& path) {
    QTimer::singleShot(0, [path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Reference File Name");
        if (path.empty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(QString::fromStdString(path));
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// The test application reaches the reference plug-in through the test's
// loader, as the main frame does through the program's; other plug-ins stay
// out of reach.
class RefPluginApp : public CTzTestApp {
public:
    CTzDLMList* m_loader = nullptr;
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return m_loader && plugin == kTzRefDll ? m_loader->CallDll(plugin, exportName, arg) : 0;
    }
};

class RefPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzrefplugin");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
        m_user.SetAuthorWord(1);
        m_app.m_user = &m_user;
        m_app.m_baseDir = "C:\\KB1\\";
        m_app.m_loader = m_loader.get();
        TzSetPluginDir(TZ_REF_PLUGIN_DIR);
    }
    void TearDown() override {
        if (CTzRefMgr* manager = Manager())
            while (CDocument* doc = manager->FindRefDoc()) doc->OnCloseDocument();
        if (m_frame) {
            m_frame->SendMessage(WM_CLOSE);
            AfxSetMainWnd(nullptr);
        }
        Settle();
        m_app.m_loader = nullptr;
        m_loader.reset();
        TzSetPluginDir({});
        tz::SetDriveMapping('C', {});
        fs::remove_all(m_root);
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void MakeFrame() {
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_frame->GetWidget()->resize(1000, 700);
        m_frame->GetWidget()->show();
    }
    int Call(const char* name) { return m_loader->CallDll(kTzRefDll, name, nullptr); }
    CTzRefMgr* Manager() {
        CTzRefMgr* manager = nullptr;
        return m_loader && m_loader->CallDll(kTzRefDll, kTzExportGetRefMgr, &manager) == 11 ? manager : nullptr;
    }
    fs::path Base() const { return m_root / "KB1"; }

    fs::path m_root;
    RefPluginApp m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
    std::unique_ptr<CTzDLMList> m_loader = std::make_unique<CTzDLMList>();
};

TEST_F(RefPlugin, RunRefOpensTheDefaultFileOnceInTheTableTemplate) {
    CTzRefMgr* manager = Manager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Manager(), manager);
    EXPECT_EQ(Call(kTzExportRunRef), -10);  // no main window yet

    MakeFrame();
    std::ofstream(Base() / "RefFile.flr", std::ios::binary);  // empty: gets its header
    EXPECT_EQ(Call(kTzExportRunRef), 10);
    EXPECT_TRUE(m_app.Logged("LQS150 Ref File Name = C:\\KB1\\RefFile.flr"));
    CDocument* doc = manager->FindRefDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetDocTemplate()->GetResourceId(), 134u);
    EXPECT_GT(fs::file_size(Base() / "RefFile.flr"), 0u);
    EXPECT_NE(manager->FindRefDocOptions(), nullptr);
    const size_t views = doc->GetViews().size();
    EXPECT_EQ(views, 1u);  // "View"/"RefViews" 17: the table only

    EXPECT_EQ(Call(kTzExportRunRef), 10);
    EXPECT_EQ(manager->FindRefDoc(), doc);
    EXPECT_EQ(AfxGetDocManager()->GetDocuments().size(), 1u);
    EXPECT_EQ(doc->GetViews().size(), views);

    // The settings sheet's views: list, keyword tree (with its link list in
    // the same frame) and summary join.
    m_app.WriteProfileInt("View", "RefViews", 2 | 4 | 8 | 1 | 16);
    EXPECT_EQ(Call(kTzExportRunRef), 10);
    EXPECT_EQ(doc->GetViews().size(), 5u);
}

// The sample's reference file, opened through the loader; the settings
// pages reach its options through the manager the export hands out.
TEST_F(RefPlugin, RunRefOpensTheSampleReferenceFile) {
    MakeFrame();
    for (const char* name : {"RefFile.flr", "RefFile.flk"})
        fs::copy_file(fs::path(TZ_SOURCE_DIR) / "samples" / "KB1" / name, Base() / name);
    const std::string before = ReadBytes(Base() / "RefFile.flr");
    EXPECT_EQ(Call(kTzExportRunRef), 10);
    CTzRefMgr* manager = Manager();
    CTzRefDoc* doc = manager->FindRefDocOptions();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(manager->FindRefDoc()->GetDocTemplate()->GetResourceId(), 134u);
    EXPECT_EQ(doc->GetFirstRefNo(), 101);
    EXPECT_EQ(doc->GetLastRefNo(), 112);
    EXPECT_EQ(doc->GoToRef(105)->texts[2], "Bees in the Orchard");
    EXPECT_EQ(manager->GetActiveRefDoc(), manager->FindRefDoc());
    doc->SetBrowseView(1);
    EXPECT_TRUE(doc->IsBrowseView());
    EXPECT_EQ(m_app.GetProfileInt("Options", "RefDocOpt", -1), 0x4);
    EXPECT_EQ(ReadBytes(Base() / "RefFile.flr"), before);  // opening writes nothing
}

// The sample in the table that RunRef shows: rows in number order with the
// current one selected, Ctrl+N and Ctrl+P (routed by the main frame to the
// active view) moving through them.
TEST_F(RefPlugin, RunRefShowsTheSampleInTheReferenceTable) {
    MakeFrame();
    for (const char* name : {"RefFile.flr", "RefFile.flk"})
        fs::copy_file(fs::path(TZ_SOURCE_DIR) / "samples" / "KB1" / name, Base() / name);
    ASSERT_EQ(Call(kTzExportRunRef), 10);
    CDocument* doc = Manager()->FindRefDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetViews().size(), 1u);
    CView* table = doc->GetViews().front();
    EXPECT_STREQ(table->GetRuntimeClass()->m_lpszClassName, "CTzListView");
    auto* tree = qobject_cast<QTreeView*>(table->GetWidget());
    ASSERT_NE(tree, nullptr);
    QAbstractItemModel* rows = tree->model();
    ASSERT_EQ(rows->rowCount(), 12);
    EXPECT_EQ(rows->headerData(5, Qt::Horizontal).toString(), "Year");
    for (int r = 0; r < 12; ++r) EXPECT_EQ(rows->index(r, 0).data().toString(), QString::number(101 + r));
    EXPECT_EQ(tree->selectionModel()->selectedRows().value(0).row(), 0);
    CTzRefDoc* refDoc = Manager()->FindRefDocOptions();
    if (auto* child = dynamic_cast<CMDIChildWnd*>(table->GetParentFrame())) child->MDIActivate();
    Settle();
    ASSERT_TRUE(m_frame->RunFrameCommand(32959));  // Ctrl+N
    ASSERT_TRUE(m_frame->RunFrameCommand(32959));
    EXPECT_EQ(refDoc->GetCurRefNo(), 103);
    ASSERT_TRUE(m_frame->RunFrameCommand(32960));  // Ctrl+P
    EXPECT_EQ(refDoc->GetCurRefNo(), 102);
    EXPECT_EQ(tree->selectionModel()->selectedRows().value(0).row(), 1);

    // "Edit Reference Notes" opens the field editor bound to the notes of
    // the current reference.
    ASSERT_TRUE(m_frame->RunFrameCommand(33021));
    Settle();
    CView* editor = nullptr;
    for (CView* view : doc->GetViews())
        if (std::string(view->GetRuntimeClass()->m_lpszClassName) == "CTzDEdit") editor = view;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetParentFrame()->GetWindowText().rfind("Edit Notes for Reference ", 0), 0u)
        << editor->GetParentFrame()->GetWindowText();
}

// Each load makes one manager and each unload deletes it: a new load starts
// with a new one.
TEST_F(RefPlugin, UnloadDeletesTheManagerAndALoadMakesANewOne) {
    CTzRefMgr* manager = Manager();
    ASSERT_NE(manager, nullptr);
    manager->SetFlags(0, 0x4);
    ASSERT_TRUE(manager->TestFlags(0x4));
    m_loader = std::make_unique<CTzDLMList>();
    CTzRefMgr* again = Manager();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->TestFlags(0x4));
    // A second loader holding the library shares its manager; freeing it
    // leaves the first one's manager alone.
    {
        CTzDLMList other;
        CTzRefMgr* shared = nullptr;
        ASSERT_EQ(other.CallDll(kTzRefDll, kTzExportGetRefMgr, &shared), 11);
        EXPECT_EQ(shared, again);
    }
    again->SetFlags(0, 0x1);
    EXPECT_TRUE(Manager()->TestFlags(0x1));
}

TEST_F(RefPlugin, RunRefWithoutAFileToOpen) {
    MakeFrame();
    fs::create_directories(Base() / "RefFile.flr");  // a folder: cannot be opened
    EXPECT_EQ(Call(kTzExportRunRef), -10);
    EXPECT_EQ(Manager()->FindRefDoc(), nullptr);
}

TEST_F(RefPlugin, NewRefStoresTheThreeNamesAndCreatesTheFile) {
    MakeFrame();
    std::ofstream(Base() / "RefFile.flr", std::ios::binary);
    fs::create_directories(m_root / "Ref.Box");

    // A name without extension gets the dialog's ".flr", stored as ".Ref".
    AnswerFileDialog((Base() / "Garden").string());
    EXPECT_EQ(Call(kTzExportNewRef), 12);
    EXPECT_TRUE(fs::exists(Base() / "Garden.Ref"));
    EXPECT_EQ(m_app.GetProfileString("DBF", "RefFile", ""), "C:\\KB1\\Garden.Ref");
    EXPECT_EQ(m_app.GetProfileString("DBF", "KWTree", ""), "C:\\KB1\\Garden.flk");
    EXPECT_EQ(m_app.GetProfileString("DBF", "DBFIndex", ""), "C:\\KB1\\Garden.fli");
    EXPECT_NE(Manager()->FindRefDoc(), nullptr);  // handed on to RunRef

    // A dot in a folder name leaves the files in that folder.
    AnswerFileDialog((m_root / "Ref.Box" / "Books").string());
    EXPECT_EQ(Call(kTzExportNewRef), 12);
    EXPECT_TRUE(fs::exists(m_root / "Ref.Box" / "Books.Ref"));
    EXPECT_EQ(m_app.GetProfileString("DBF", "KWTree", ""), "C:\\Ref.Box\\Books.flk");

    // An existing file is kept as it is, whatever extension was typed.
    std::ofstream(Base() / "Old.Ref", std::ios::binary) << "kept";
    AnswerFileDialog((Base() / "Old.txt").string());
    EXPECT_EQ(Call(kTzExportNewRef), 12);
    EXPECT_EQ(ReadBytes(Base() / "Old.Ref"), "kept");
    EXPECT_EQ(m_app.GetProfileString("DBF", "RefFile", ""), "C:\\KB1\\Old.Ref");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(RefPlugin, NewRefCancelled) {
    MakeFrame();
    AnswerFileDialog("");
    EXPECT_EQ(Call(kTzExportNewRef), -12);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"TZE136 Can not create DBF."});
    EXPECT_EQ(m_app.GetProfileString("DBF", "RefFile", "unset"), "unset");
}


// Notes typed in the notes editor are a place of typed text: each way out
// that takes the editor with it asks "VDS102" with Cancel offered (Esc is
// Cancel), Yes writes the note into the reference file, and a signal's end
// saves it unasked.
TEST_F(RefPlugin, TypedNotesAreAskedAboutAtEveryWayOut) {
    enum Way { kExit, kOwnClose, kSignal };
    const struct {
        const char* what;
        Way way;
        int answer;  // 0: no question
        bool closes;
        bool inFile;
    } cases[] = {
        {"File > Exit, Cancel", kExit, IDCANCEL, false, false},
        {"the notes window's close box, Cancel", kOwnClose, IDCANCEL, false, false},
        {"File > Exit, No", kExit, IDNO, true, false},
        {"the notes window's close box, Yes", kOwnClose, IDYES, true, true},
        {"File > Exit, Yes", kExit, IDYES, true, true},
        {"SIGTERM", kSignal, 0, true, true},
    };
    const char* const typed = "Typed note.";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"RefFile.flr", "RefFile.flk"}) {
            fs::remove(Base() / name);
            fs::copy_file(fs::path(TZ_SOURCE_DIR) / "samples" / "KB1" / name, Base() / name);
        }
        MakeFrame();
        ASSERT_EQ(Call(kTzExportRunRef), 10);
        CDocument* doc = Manager()->FindRefDoc();
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(m_frame->RunFrameCommand(33021));  // Edit Reference Notes
        Settle();
        CView* editor = nullptr;
        for (CView* view : doc->GetViews())
            if (std::string(view->GetRuntimeClass()->m_lpszClassName) == "CTzDEdit") editor = view;
        ASSERT_NE(editor, nullptr);
        auto* edit = qobject_cast<QPlainTextEdit*>(editor->GetWidget());
        ASSERT_NE(edit, nullptr);
        edit->moveCursor(QTextCursor::End);
        edit->insertPlainText(QString::fromLatin1(typed));
        const auto places = TzTypedTextPlaces();
        ASSERT_EQ(std::count_if(places.begin(), places.end(),
                                [](TzTypedTextView* p) { return p->HoldsTypedText(); }), 1);

        TzScriptedAnswerer boxes;
        if (c.answer) boxes.Answer(c.answer);
        if (c.way == kExit) {
            m_frame->SendMessage(WM_CLOSE);
        } else if (c.way == kOwnClose) {
            editor->GetParentFrame()->GetWidget()->close();
        } else {
            TzQuitSignals::CloseMainWindow(SIGTERM);
            for (int i = 0; i < 20 && AfxGetMainWnd(); ++i) QCoreApplication::processEvents();
            TzSetUnattendedEnd(false);
        }
        Settle();
        if (c.answer) {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, "VDS102 Save changes to Notes?");
            EXPECT_EQ(boxes.Boxes()[0].style & MB_TYPEMASK, unsigned(MB_YESNOCANCEL));
        } else {
            EXPECT_TRUE(boxes.Texts().empty());
        }
        EXPECT_EQ(ReadBytes(Base() / "RefFile.flr").find(typed) != std::string::npos, c.inFile);
        const bool editorOpen = Manager()->FindRefDoc() == doc &&
                                std::find(doc->GetViews().begin(), doc->GetViews().end(), editor) != doc->GetViews().end();
        EXPECT_EQ(editorOpen, !c.closes);
        if (editorOpen) EXPECT_NE(edit->toPlainText().toStdString().find(typed), std::string::npos);
        if (c.way != kOwnClose && c.closes) {
            EXPECT_EQ(AfxGetMainWnd(), nullptr);
            m_frame = nullptr;
        }
        // The next case starts anew: what is left closes without a word.
        while (CDocument* left = Manager()->FindRefDoc()) {
            left->SetModifiedFlag(false);
            left->OnCloseDocument();
        }
        if (m_frame) {
            m_frame->SendMessage(WM_CLOSE);
            AfxSetMainWnd(nullptr);
            m_frame = nullptr;
        }
        Settle();
    }
}


// The plug-in's views are places of typed text or views that take none.
TEST_F(RefPlugin, EveryViewOfThePluginIsAPlaceOfTypedTextOrTakesNone) {
    ASSERT_NE(Manager(), nullptr);  // the plug-in loaded, its classes registered
    MakeFrame();
    EXPECT_EQ(TzViewsWithoutATypedTextPlace(), std::vector<std::string>{});
}

}  // namespace
