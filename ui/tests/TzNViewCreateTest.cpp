// Node creation from the node view on the offscreen platform, on a copy of
// the sample knowledge base opened through the program's templates. The
// Knowledge Item dialog and the prompt plug-in's question are real and are
// answered by a scripted user; the topic files are compared with golden
// files after each creation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/core/TzAppWindows.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzLStr.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"
#include "tz/ui/dialogs/TzCoreDialogs.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/dialogs/TzNodeListDlg.h"
#include "tz/ui/dialogs/TzQtItemDlg.h"

namespace fs = std::filesystem;

namespace {

const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";
constexpr uint32_t kBuildOtherTopicNode = 0x20000;

// The application with the real plug-in loader behind CallDll.
class PluginUserApp : public CTzKbUserApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return plugins.CallDll(plugin, exportName, arg);
    }
    CTzDLMList plugins;
};

// What the scripted user saw of a Knowledge Item dialog.
struct ItemSeen {
    std::string caption, thisItem, topic;
    std::vector<std::string> topics;
    bool groupEnabled = false, subjectEnabled = false, topicEnabled = false;
    bool isNew = false, editNew = false, editNewEnabled = false;
};

// Answers the modal dialogs as they come: Knowledge Item dialogs with the
// next item step, prompt questions with the next prompt answer.
class ScriptedUser {
public:
    struct Prompt {
        bool yes;
        bool dontAskAgain;
    };
    using ItemStep = std::function<void(CTzQtItemDlg&)>;

    ScriptedUser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }
    static void Ok(CTzQtItemDlg& dlg) { dlg.findChild<QPushButton*>(TzCtrlName(IDOK))->click(); }
    static void Cancel(CTzQtItemDlg& dlg) { dlg.findChild<QPushButton*>(TzCtrlName(IDCANCEL))->click(); }

    std::deque<ItemStep> items;
    std::deque<Prompt> prompts;
    std::vector<ItemSeen> seen;
    std::vector<std::string> questions;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* item = dynamic_cast<CTzQtItemDlg*>(modal)) {
            seen.push_back(See(*item));
            ItemStep step = items.empty() ? ItemStep(&Cancel) : items.front();
            if (!items.empty()) items.pop_front();
            step(*item);
        } else if (modal && modal->objectName() == QStringLiteral("TzPromptDialog")) {
            questions.push_back(modal->findChild<QLabel*>()->text().toStdString());
            const Prompt p = prompts.empty() ? Prompt{false, false} : prompts.front();
            if (!prompts.empty()) prompts.pop_front();
            modal->findChild<QCheckBox*>(QStringLiteral("TzPromptAgain"))->setChecked(p.dontAskAgain);
            modal->findChild<QPushButton*>(p.yes ? QStringLiteral("TzPromptYes") : QStringLiteral("TzPromptNo"))->click();
        }
    }
    static ItemSeen See(CTzQtItemDlg& dlg) {
        auto combo = [&](int id) { return dlg.findChild<QComboBox*>(TzCtrlName(id)); };
        auto check = [&](int id) { return dlg.findChild<QCheckBox*>(TzCtrlName(id)); };
        ItemSeen s;
        s.caption = dlg.windowTitle().toStdString();
        s.thisItem = dlg.m_strThisItem;
        s.topic = combo(IDC_ITEM_TOPIC)->currentText().toStdString();
        for (int i = 0; i < combo(IDC_ITEM_TOPIC)->count(); ++i)
            s.topics.push_back(combo(IDC_ITEM_TOPIC)->itemText(i).toStdString());
        s.groupEnabled = combo(IDC_ITEM_GROUP)->isEnabled();
        s.subjectEnabled = combo(IDC_ITEM_SUBJECT)->isEnabled();
        s.topicEnabled = combo(IDC_ITEM_TOPIC)->isEnabled();
        s.isNew = check(IDC_ITEM_NEW)->isChecked();
        s.editNew = check(IDC_ITEM_EDIT_NEW)->isChecked();
        s.editNewEnabled = check(IDC_ITEM_EDIT_NEW)->isEnabled();
        return s;
    }

    QTimer m_timer;
};

// Chooses another topic of the subject in the dialog, then OK.
ScriptedUser::ItemStep ChooseTopic(const char* topic) {
    return [topic](CTzQtItemDlg& dlg) {
        dlg.findChild<QComboBox*>(TzCtrlName(IDC_ITEM_TOPIC))->setEditText(QString::fromLatin1(topic));
        ScriptedUser::Ok(dlg);
    };
}

// The topic file's bytes against the golden file of that name.
void ExpectGolden(const std::string& actual, const std::string& name) {
    const fs::path golden = fs::path(TZ_SOURCE_DIR) / "ui/tests/data/nodes" / name;
    EXPECT_EQ(actual, TzReadFile(golden)) << name;
    if (actual != TzReadFile(golden)) TzWriteFile(fs::temp_directory_path() / ("actual-" + name), actual);
}

}  // namespace

class TzNViewCreateTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        tz::SetClock([] { return std::time_t(1709649000); });  // 5 March 2024
        m_kb.CopySample();
        // A link to a node that does not exist yet, in the first page, whose
        // author is the signed-in user.
        std::string garden = m_kb.Read("Garden/HTX/Garden/Garden.top");
        garden.replace(garden.find(";author:&Owner"), 14, ";author:ann");
        const std::string last = " -^Work Area^\r\n";
        garden.replace(garden.find(last), last.size(), last + " -^Seeds^\r\n");
        m_kb.Write("Garden/HTX/Garden/Garden.top", garden);
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        // A first start names the user after the login account; this user is ann.
        m_app.GetUser()->SetUserNameOnly("ann");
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
    std::string GardenBytes() const { return m_kb.Read("Garden/HTX/Garden/Garden.top"); }
    // The flag of the link-table entry of the name; 0 when there is none.
    char LinkFlag(const std::string& name) {
        CTzL::Position pos{};
        const CTzLLE* entry = m_app.GetLinkTable()->FindByName(name, pos);
        return entry ? entry->m_cFlag : 0;
    }
    // Selects the link with the text, as a click on it does.
    void SelectLink(CTzNView& view, const std::string& text) {
        auto& screen = view.Screen();
        for (int n = 0; n < screen.LinkCount(); ++n) {
            if (screen.Link(n).text == text) {
                view.SelectLink(n);
                return;
            }
        }
        FAIL() << "no link " << text;
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("nviewcreate")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    PluginUserApp m_app;
    TzCoreDialogs m_dialogs;
    CTzMFrameWnd* m_frame = nullptr;
};

TEST_F(TzNViewCreateTest, NewNodeFollowsTheCurrentOneAndPreviousLinkReturns) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    user.items.push_back(&ScriptedUser::Ok);
    SelectLink(*view, "Seeds");
    view->OnNewNode();

    ASSERT_EQ(user.seen.size(), 1u);
    const ItemSeen& seen = user.seen[0];
    EXPECT_EQ(seen.caption, "Create New Knowledge Node");
    EXPECT_EQ(seen.thisItem, "Seeds");
    EXPECT_FALSE(seen.groupEnabled);
    EXPECT_FALSE(seen.subjectEnabled);
    EXPECT_TRUE(seen.topicEnabled);
    EXPECT_EQ(seen.topics, (std::vector<std::string>{"Garden", "USR", "WorkArea"}));
    EXPECT_EQ(seen.topic, "Garden");
    EXPECT_TRUE(seen.isNew);
    EXPECT_TRUE(seen.editNew && seen.editNewEnabled);

    ExpectGolden(GardenBytes(), "Garden-new-Seeds.top");
    EXPECT_EQ(LinkFlag("Seeds"), '4');
    EXPECT_EQ(view->m_strNodeName, "Seeds");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    EXPECT_NE(view->Screen().ScreenBuffer().find("Replace this with new item source."), std::string::npos);
    view->OnPREV();
    EXPECT_EQ(view->m_strNodeName, "Garden");
    EXPECT_EQ(view->GetNodeLevel(), 0);
}

TEST_F(TzNViewCreateTest, AnotherTopicOfTheSubjectTakesTheNodeAndIsGivenBack) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    user.items.push_back(ChooseTopic("WorkArea"));
    view->Screen().SetLinkText("  Tool Notes ");
    std::string file;
    bool editNow = true;
    ASSERT_TRUE(view->BuildNewNode(file, editNow));
    EXPECT_EQ(user.seen.at(0).thisItem, "Tool Notes");  // the link's text trimmed
    EXPECT_EQ(file, "WorkArea.htx");
    EXPECT_TRUE(editNow);
    ExpectGolden(m_kb.Read("Garden/HTX/Garden/WorkArea.htx"), "WorkArea-new-Tool-Notes.htx");
    EXPECT_EQ(LinkFlag("Tool Notes"), '4');
    EXPECT_EQ(view->GetNodeLevel(), 1);
}

TEST_F(TzNViewCreateTest, EmbeddedNodeCountsTextLinesWithWrapOn) {
    // The first text line of the page wraps on screen.
    std::string garden = GardenBytes();
    garden.replace(garden.find(";access(update=author)"), 22, ";access(update=author)\r\n;win() autowrap=Y");
    const std::string first = "The garden group keeps";
    garden.replace(garden.find(first), first.size(), first + std::string(150, '.'));
    m_kb.Write("Garden/HTX/Garden/Garden.top", garden);
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->Screen().DisplayLines(), 10);  // 9 text lines, the first one wrapped

    CTzLStr* buffer = view->GetActiveBuffer();
    const int second = int(buffer->find("vegetable patch"));
    buffer->SetSel(second, second);
    EXPECT_EQ(view->SelectionTextLine(), 2);
    buffer->SetSel(int(buffer->size()), -1);
    EXPECT_EQ(view->SelectionTextLine(), 0);

    // A selection past the end of the buffer refuses the command.
    ScriptedUser user;
    QApplication::clipboard()->setText(QStringLiteral("  Mulch "));
    view->OnEmbedNewNode();
    EXPECT_EQ(m_boxes.Texts().back(), "VBX274 Select a line of the node first.");
    EXPECT_TRUE(user.seen.empty());

    user.items.push_back(&ScriptedUser::Ok);
    buffer->SetSel(second + 3, second + 3);
    view->OnEmbedNewNode();
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].caption, "Embed New Knowledge Node");
    EXPECT_EQ(user.seen[0].thisItem, "Mulch");
    EXPECT_FALSE(user.seen[0].topicEnabled);
    ExpectGolden(GardenBytes(), "Garden-embedded-Mulch.top");
    EXPECT_EQ(LinkFlag("Mulch"), '4');
    EXPECT_EQ(view->m_strNodeName, "Mulch");

    // A clipboard name with a link mark is refused before the dialog.
    QApplication::clipboard()->setText(QStringLiteral("Mulch^2"));
    view->OnEmbedNewNode();
    EXPECT_EQ(m_boxes.Texts().back(), "VBS274 Node Name = 'Mulch^2' is Invalid.");
    EXPECT_EQ(user.seen.size(), 1u);
}

TEST_F(TzNViewCreateTest, RefusalsBeforeTheWriteLeaveFileAndStackAsTheyWere) {
    struct Case {
        const char* what;
        const char* link;
        ScriptedUser::ItemStep step;  // null: no dialog expected
        const char* box;
    } cases[] = {
        {"a node of the current topic", "Roses", nullptr, "VBS113 Item Roses already exist!"},
        {"a name that cannot be a node", "Two\nlines", nullptr, "VBS113 Node Name = 'Two\nlines' is Invalid."},
        {"too long a name", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", nullptr,
         "VBS113 Node Name = 'nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn' is Invalid."},
        {"the dialog cancelled", "Seeds", &ScriptedUser::Cancel, ""},
        {"a node of the chosen topic", "USR", ChooseTopic("USR"), "VBX113 Item already exist!"},
        // A typed topic is a new topic's file, which node creation does not make.
        {"a topic that matches no file", "Seeds", ChooseTopic("Nothing"), "VBE113 Logic error! in 'Nothing.htx'."},
    };
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    const std::string before = GardenBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUser user;
        if (c.step) user.items.push_back(c.step);
        const size_t boxes = m_boxes.Texts().size();
        view->Screen().SetLinkText(c.link);
        std::string file;
        bool editNow = true;
        EXPECT_FALSE(view->BuildNewNode(file, editNow));
        EXPECT_EQ(user.seen.size(), c.step ? 1u : 0u);
        if (*c.box) {
            ASSERT_GT(m_boxes.Texts().size(), boxes);
            EXPECT_EQ(m_boxes.Texts().back(), c.box);
        } else {
            EXPECT_EQ(m_boxes.Texts().size(), boxes);
        }
        EXPECT_EQ(view->GetNodeLevel(), 0);
        EXPECT_EQ(view->m_strNodeName, "Garden");
        EXPECT_EQ(GardenBytes(), before);
        EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    }
}

TEST_F(TzNViewCreateTest, ANodeOfAnotherTopicIsBuiltOnlyAfterAYesOrWithTheOption) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    const std::string before = GardenBytes();
    const std::string question = "VBS113 Item Tomatoes already exist in Tomatoes.htx.\nContinue the Build?";
    ScriptedUser user;
    std::string file;
    bool editNow = true;

    // Without the prompt plug-in (none loaded yet) the question counts as declined.
    const fs::path none = m_kb.Root() / "no-plugins";
    fs::create_directories(none);
    TzSetPluginDir(none.string());
    user.items.push_back(&ScriptedUser::Ok);
    view->Screen().SetLinkText("Tomatoes");
    EXPECT_FALSE(view->BuildNewNode(file, editNow));
    TzSetPluginDir({});
    EXPECT_EQ(m_boxes.Texts().back(), "KMS157 Unable to load TzBDLL07.DLL");
    EXPECT_EQ(GardenBytes(), before);
    EXPECT_TRUE(user.questions.empty());

    user.items.push_back(&ScriptedUser::Ok);
    user.prompts.push_back({false, true});  // no: "do not ask again" does not stand for a no
    view->Screen().SetLinkText("Tomatoes");
    EXPECT_FALSE(view->BuildNewNode(file, editNow));
    EXPECT_EQ(user.questions, std::vector<std::string>{question});
    EXPECT_EQ(GardenBytes(), before);
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_FALSE(m_app.m_ann.TestUserOpt(kBuildOtherTopicNode));

    user.items.push_back(&ScriptedUser::Ok);
    user.prompts.push_back({true, true});
    view->Screen().SetLinkText("Tomatoes");
    EXPECT_TRUE(view->BuildNewNode(file, editNow));
    EXPECT_EQ(user.questions.size(), 2u);
    EXPECT_TRUE(m_app.m_ann.TestUserOpt(kBuildOtherTopicNode));

    // With the option set the next such name is built without a question.
    view->OnPREV();
    user.items.push_back(&ScriptedUser::Ok);
    view->Screen().SetLinkText("Heaps");
    EXPECT_TRUE(view->BuildNewNode(file, editNow));
    EXPECT_EQ(user.questions.size(), 2u);
    ExpectGolden(GardenBytes(), "Garden-new-Tomatoes-Heaps.top");
}

TEST_F(TzNViewCreateTest, FailuresAfterTheLockReleaseItAndPopThePosition) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    std::string file;
    bool editNow = true;
    const std::string garden = GardenBytes();

    // Lock refused: another document holds the topic file for update. (The
    // insertion itself is refused only for a damaged document, which the
    // topic document's own tests cover.)
    {
        CTzSDoc other;
        ASSERT_TRUE(other.OnOpenDocument(kGarden));
        ASSERT_TRUE(other.LockThisFile());
        user.items.push_back(&ScriptedUser::Ok);
        view->Screen().SetLinkText("Seeds");
        EXPECT_FALSE(view->BuildNewNode(file, editNow));
        EXPECT_EQ(view->GetNodeLevel(), 0);
        EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
        other.UnLockThisFile();
    }
    EXPECT_EQ(GardenBytes(), garden);

    // A chosen topic that cannot be read: the document goes back to the view's node.
    m_kb.Write("Garden/HTX/Garden/WorkArea.htx", "Loose notes without statements.\r\n");
    user.items.push_back(ChooseTopic("WorkArea"));
    view->Screen().SetLinkText("Seeds");
    EXPECT_FALSE(view->BuildNewNode(file, editNow));
    EXPECT_EQ(m_boxes.Texts().back(), "VBE113 Logic error! in 'WorkArea.htx'.");
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_EQ(view->m_pSDoc->GetFileName(), "Garden.top");
    ASSERT_NE(view->m_pSDoc->GetNodeName(), nullptr);
    EXPECT_EQ(*view->m_pSDoc->GetNodeName(), "Garden");

    // Save failed: the file may not grow.
    user.items.push_back(&ScriptedUser::Ok);
    view->Screen().SetLinkText("Seeds");
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = garden.size();
    setrlimit(RLIMIT_FSIZE, &small);
    const bool built = view->BuildNewNode(file, editNow);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(built);
    EXPECT_EQ(m_boxes.Texts().back(), "VBE113 Unable to Save changes!");
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    EXPECT_EQ(GardenBytes(), garden);

    // The refused node did not stay in the document: the next try stores
    // exactly one new node.
    user.items.push_back(&ScriptedUser::Ok);
    view->Screen().SetLinkText("Seeds");
    EXPECT_TRUE(view->BuildNewNode(file, editNow));
    ExpectGolden(GardenBytes(), "Garden-new-Seeds.top");
}

TEST_F(TzNViewCreateTest, ARemoteTopicStartsWithNewUnticked) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    view->m_pSDoc->SetMode(0, SDOC_MODE_REMOTE);
    ScriptedUser user;
    view->Screen().SetLinkText("Seeds");
    std::string file;
    bool editNow = true;
    EXPECT_FALSE(view->BuildNewNode(file, editNow));  // cancelled
    view->m_pSDoc->SetMode(SDOC_MODE_REMOTE, 0);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_FALSE(user.seen[0].isNew);
    EXPECT_FALSE(user.seen[0].editNew || user.seen[0].editNewEnabled);
    EXPECT_EQ(user.seen[0].topics, std::vector<std::string>{"Garden"});
}

TEST_F(TzNViewCreateTest, NodeListOffersTheLinkTablesNodesOfTheName) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    CTzNodeListDlg dlg;
    dlg.m_strFromFile = "USR.top";
    dlg.m_strFromNode = "Garden";
    dlg.m_strSelection = "anything";
    ASSERT_TRUE(dlg.OnInitDialog());
    auto* list = dlg.findChild<QListWidget*>(TzCtrlName(IDC_NODELIST_LIST));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentRow(), 0);
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strSelection, "Garden.top\tGarden");
    EXPECT_EQ(dlg.m_strFromFile, "USR.top");

    CTzNodeListDlg none;
    none.m_strFromNode = "Nothing";
    EXPECT_EQ(none.DoModal(), IDCANCEL);  // cancelled before it shows
}
