// The database-manager plug-in loaded by name through the program's loader,
// with a real main frame offscreen, scripted file dialogs and real files in a
// temporary drive C:.
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

#include <deque>

#include "DbmFixture.h"
#include "TzQtTestApp.h"
#include "tz/core/TzDLM.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/Frame.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace {

// The program's file names: the profile's, else the defaults.
class DbmPluginApp : public FixedClockApp {
public:
    std::string GetFlrFileName(const std::string& n) override {
        return GetProfileString("DBF", n, m_baseDir + n + ".flr");
    }
    std::string GetDBMFileName(const std::string& n) override {
        return GetProfileString("DBF", "DBMFile", GetDbdDir() + n + "\\" + n + ".DBD");
    }
};

// Answers the next modal dialogs in turn: a file dialog with its title and
// the native path typed in ("" cancels), or the "Select View" dialog with a
// preset button.
struct Answer {
    std::string title;
    std::string path;  // file dialogs
    int preset = 0;    // "Select View"
};

void AnswerDialogs(std::deque<Answer> answers, int tries = 0) {
    if (answers.empty()) return;
    QTimer::singleShot(tries ? 10 : 0, [answers, tries]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        const Answer answer = answers.front();
        // The dialog before it may still be closing: wait for this one.
        if (!modal || modal->windowTitle().toStdString() != answer.title) {
            ASSERT_LT(tries, 500) << "no dialog " << answer.title;
            AnswerDialogs(answers, tries + 1);
            return;
        }
        answers.pop_front();
        AnswerDialogs(answers);
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            if (answer.path.empty()) {
                files->reject();
                return;
            }
            files->selectFile(QString::fromStdString(answer.path));
            QMetaObject::invokeMethod(files, "accept");
            return;
        }
        auto* button = modal->findChild<QPushButton*>(QString::number(answer.preset));
        ASSERT_NE(button, nullptr);
        button->click();
    });
}

}  // namespace

class DbmPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzdbmplugin");
        fs::remove_all(m_root);
        fs::create_directories(Kb());
        tz::SetDriveMapping('C', m_root.string());
        m_app.m_baseDir = "C:\\KB1\\";
        TzSetPluginDir(TZ_DBM_PLUGIN_DIR);
    }
    void TearDown() override {
        if (CDocManager* manager = AfxGetDocManager())
            for (CDocument* doc : manager->GetDocuments()) doc->OnCloseDocument();
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        AfxSetMainWnd(nullptr);
        Settle();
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
    void CopySamples() { fs::copy(fs::path(TZ_SOURCE_DIR) / "samples" / "DBD", Dbd(), fs::copy_options::recursive); }
    int Call(const char* name) { return m_loader->CallDll("TzBDLL10", name, nullptr); }
    static std::string Native(const fs::path& p) { return p.string(); }
    static size_t TemplateCount() { return AfxGetDocManager()->GetTemplates().size(); }
    static std::vector<CDocument*> Documents() { return AfxGetDocManager()->GetDocuments(); }
    fs::path Kb() const { return m_root / "KB1"; }
    fs::path Dbd() const { return Kb() / "DBD"; }

    fs::path m_root;
    DbmPluginApp m_app;
    TzScriptedAnswerer m_boxes;
    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
    std::unique_ptr<CTzDLMList> m_loader = std::make_unique<CTzDLMList>();
};

TEST_F(DbmPlugin, CancelledOrWithoutAWindowTheExportsAnswerTheirNegativeAndLeaveTheProfileAlone) {
    EXPECT_EQ(Call("RunDBM"), -10);  // no main window
    EXPECT_EQ(Call("OpenDBF"), -11);
    EXPECT_EQ(Call("NewDBF"), -12);
    MakeFrame();
    CopySamples();
    struct Case {
        const char* exportName;
        std::deque<Answer> answers;
        int result;
    };
    const Case cases[] = {
        {"RunDBM", {{"Data Base Manager File Name", ""}}, -10},
        {"NewDBF", {{"Select Data Base Type", ""}}, -12},
        {"OpenDBF", {}, -11},  // no profile values: the file "Food", which does not exist
    };
    for (const Case& c : cases) {
        AnswerDialogs(c.answers);
        EXPECT_EQ(Call(c.exportName), c.result) << c.exportName;
    }
    for (const char* key : {"DBMFile", "DBDFile", "Food"}) EXPECT_EQ(m_app.GetProfileString("DBF", key, "unset"), "unset");
    EXPECT_TRUE(Documents().empty());
    EXPECT_TRUE(m_app.Logged("LCS151 Flr name[4] = Food"));
}

TEST_F(DbmPlugin, RunDbmShowsTheChosenFileThroughItsTableDefinitionAndAddsTheTemplatesOnce) {
    MakeFrame();
    CopySamples();
    const size_t before = TemplateCount();
    const std::string items = Native(Dbd() / "Food" / "Items.DBV");
    AnswerDialogs({{"Data Base Manager File Name", items}});
    ASSERT_EQ(Call("RunDBM"), 10);
    EXPECT_EQ(m_app.GetProfileString("DBF", "DBMFile", ""), "C:\\KB1\\DBD\\Food\\Items.DBV");
    EXPECT_TRUE(m_app.Logged("LCS150 DBD name[3] = C:\\KB1\\DBD\\DBD\\DBD.DBD"));
    EXPECT_EQ(TemplateCount(), before + 2);
    ASSERT_EQ(Documents().size(), 1u);
    CDocument* doc = Documents().front();
    EXPECT_EQ(doc->GetDocTemplate()->GetResourceId(), 148u);
    ASSERT_EQ(doc->GetViews().size(), 1u);
    // The view definition's records, one row each, in the "DBV" table.
    EXPECT_EQ(doc->GetViews().front()->GetParentFrame()->GetWindowText(), "DBV view of Items.DBV");
    EXPECT_TRUE(m_app.Logged("VPS131 File Type = DBV View Name = DBV, IsForDBM = 1"));

    AnswerDialogs({{"Data Base Manager File Name", items}});
    EXPECT_EQ(Call("RunDBM"), 10);
    EXPECT_EQ(TemplateCount(), before + 2);
    EXPECT_EQ(Documents().size(), 1u);
}

TEST_F(DbmPlugin, NewDbfKeepsAnExistingDictionaryAndOpensTheFoodLogItChose) {
    MakeFrame();
    CopySamples();
    const std::string dictionary = ReadBytes(Dbd() / "Food" / "Food.DBD");
    AnswerDialogs({{"Select Data Base Type", Native(Dbd() / "Food" / "Food.DBD")},
                   {"Select Data Base File Name", Native(Dbd() / "Food" / "Food.flr")},
                   {"Select View", "", 1331}});
    EXPECT_EQ(Call("NewDBF"), 12);
    EXPECT_EQ(ReadBytes(Dbd() / "Food" / "Food.DBD"), dictionary);
    EXPECT_EQ(m_app.GetProfileString("DBF", "DBDFile", ""), "C:\\KB1\\DBD\\Food\\Food.DBD");
    EXPECT_EQ(m_app.GetProfileString("DBF", "Food", ""), "C:\\KB1\\DBD\\Food\\Food.flr");
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Documents().front()->GetDocTemplate()->GetResourceId(), 163u);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(DbmPlugin, AFoodLogOutsideAFolderNamedAfterItsTypeDoesNotOpenButNewDbfStillAnswers) {
    MakeFrame();
    CopySamples();
    fs::copy_file(Dbd() / "Food" / "Food.flr", Kb() / "Diary.flr");
    // A new type: its folder and empty dictionary are made.
    AnswerDialogs({{"Select Data Base Type", Native(Kb() / "Garden.dbd")},
                   {"Select Data Base File Name", Native(Kb() / "Diary.flr")}});
    EXPECT_EQ(Call("NewDBF"), 12);
    EXPECT_EQ(m_boxes.Texts().front(), "C:\\KB1\\Garden.dbd\nThis file does not exist.\nCreate the file?");
    EXPECT_TRUE(fs::exists(Dbd() / "Garden" / "Garden.DBD"));
    EXPECT_EQ(fs::file_size(Dbd() / "Garden" / "Garden.DBD"), 0u);
    EXPECT_TRUE(Documents().empty());
    ASSERT_FALSE(m_boxes.Texts().empty());
    EXPECT_EQ(m_boxes.Texts().back(), "DFS104 No definition for DBF KB1");
}
