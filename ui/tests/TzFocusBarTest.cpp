// The focus bar, the topic commands, the node document's commands and the
// node view's tool commands on the offscreen platform, on a copy of the
// sample knowledge base opened through the program's templates. Plug-in
// calls reach recording stand-ins in a test-only plug-in folder; mail goes
// to a recording "xdg-email" script put first on PATH.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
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
#include "tz/core/TzDLM.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzParm.h"
#include "tz/gui/ComboBox.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzItemDlg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"
#include "tz/platform/Process.h"
#include "tz/platform/Text.h"
#include "tz/ui/dialogs/TzCoreDialogs.h"
#include "tz/ui/editors/TzFEdit.h"
#include "tz/ui/editors/TzNEdit.h"
#include "tz/ui/frame/TzFocusBar.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

namespace fs = std::filesystem;

namespace {

const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";

// The application with the real plug-in loader and a parameters object.
class FocusApp : public CTzKbUserApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return plugins.CallDll(plugin, exportName, arg);
    }
    int CallDll2(const std::string& plugin, const std::string& exportName, void* arg1, void* arg2) override {
        return plugins.CallDll2(plugin, exportName, arg1, arg2);
    }
    CTzParm* GetParm() override { return parm.get(); }
    CTzDLMList plugins;
    std::unique_ptr<CTzParm> parm;
};

// The stand-ins' folder for the lifetime of the object.
class StandinPlugins {
public:
    StandinPlugins() : m_previous(TzGetPluginDir()) { TzSetPluginDir(TZ_ADMIN_STANDIN_DIR); }
    ~StandinPlugins() { TzSetPluginDir(m_previous); }

private:
    std::string m_previous;
};

// A Knowledge Item dialog that records its presets and makes the scripted
// choice.
class ScriptedItemDlg : public CTzItemDlg {
public:
    int DoModal() override;
};
struct ItemScript {
    bool ok = true;
    int permission = -1;  // -1: as preset
    int level = -1;
    ScriptedItemDlg seen;
};
ItemScript* g_item = nullptr;

int ScriptedItemDlg::DoModal() {
    static_cast<CTzItemDlg&>(g_item->seen) = *this;
    if (g_item->permission >= 0) m_nUpdatePermission = g_item->permission;
    if (g_item->level >= 0) m_nSecLevel = uint8_t(g_item->level);
    return g_item->ok ? IDOK : IDCANCEL;
}
std::unique_ptr<CTzItemDlg> MakeScriptedItemDlg(CTzSDoc*) { return std::make_unique<ScriptedItemDlg>(); }

std::vector<std::string> Items(QComboBox* box) {
    std::vector<std::string> items;
    for (int n = 0; n < box->count(); ++n) items.push_back(box->itemText(n).toStdString());
    return items;
}

}  // namespace

class TzFocusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        tz::SetClock([] { return std::time_t(1709649000); });
        m_kb.CopySample();
        std::string garden = m_kb.Read("Garden/HTX/Garden/Garden.top");
        garden.replace(garden.find(";author:&Owner"), 14, ";author:ann");
        m_kb.Write("Garden/HTX/Garden/Garden.top", garden);
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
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
    QComboBox* Box(unsigned id) {
        CComboBox* box = TzFocusBox(TzFindFocusBar(), id);
        return box ? box->GetComboBox() : nullptr;
    }
    // A notification of the bar, routed as the bar sends it.
    void Notify(unsigned control, unsigned code) {
        m_frame->OnCmdMsg(TzControlNotification(control, code), TzCmdCall::Run, nullptr);
    }
    void Type(unsigned id, const char* text) {
        Box(id)->setEditText(QString::fromLatin1(text));
        if (id == IDC_FOCUS_TOPIC) Notify(id, CBN_EDITUPDATE);
    }
    void Pick(unsigned id, const char* text) {
        Box(id)->setCurrentIndex(Box(id)->findText(QString::fromLatin1(text)));
        Notify(id, CBN_SELENDOK);
    }
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        for (const auto& line : m_app.Lines())
            if (line.text.rfind("ADM ", 0) == 0) calls.push_back(line.text.substr(4));
        return calls;
    }
    bool Logged(const std::string& text) const {
        for (const auto& line : m_app.Lines())
            if (line.text == text) return true;
        return false;
    }

    TzProcessStateGuard m_state;
    // Before the application: its loader keeps what it loaded.
    StandinPlugins m_standins;
    TzKbBuilder m_kb{TzTestFolder("focusbar")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    FocusApp m_app;
    TzCoreDialogs m_dialogs;
    CTzMFrameWnd* m_frame = nullptr;
};

TEST_F(TzFocusBarTest, BarFillsFromTheTablesAndTheViewCommandToggles) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    CWnd* bar = TzFindFocusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsWindowVisible());
    EXPECT_EQ(Items(Box(IDC_FOCUS_GROUP)), (std::vector<std::string>{"Compost", "Garden", "Orchard"}));
    // The shown node's place is in the boxes.
    EXPECT_EQ(Box(IDC_FOCUS_GROUP)->currentText().toStdString(), "Garden");
    EXPECT_EQ(Box(IDC_FOCUS_TOPIC)->currentText().toStdString(), "Garden");

    Pick(IDC_FOCUS_GROUP, "Orchard");
    EXPECT_EQ(Items(Box(IDC_FOCUS_SUBJECT)), (std::vector<std::string>{"Apples", "Orchard"}));
    Pick(IDC_FOCUS_SUBJECT, "Apples");
    EXPECT_EQ(Items(Box(IDC_FOCUS_TOPIC)), (std::vector<std::string>{"Apples"}));

    // A group that does not exist has no subjects; the typed text stays.
    Type(IDC_FOCUS_GROUP, "Nowhere");
    Notify(IDC_FOCUS_SUBJECT, CBN_DROPDOWN);
    EXPECT_EQ(Box(IDC_FOCUS_SUBJECT)->count(), 0);
    EXPECT_EQ(Box(IDC_FOCUS_GROUP)->currentText().toStdString(), "Nowhere");

    EXPECT_EQ(m_frame->QueryCommand(ID_TZ_FOCUS_BAR).m_nCheck, 1);
    EXPECT_TRUE(m_frame->RunCommand(ID_TZ_FOCUS_BAR));
    EXPECT_FALSE(bar->IsWindowVisible());
    EXPECT_EQ(m_frame->QueryCommand(ID_TZ_FOCUS_BAR).m_nCheck, 0);
    m_frame->RunCommand(ID_TZ_FOCUS_BAR);
    EXPECT_TRUE(bar->IsWindowVisible());
}

// Keys go through the platform's delivery, so the main window's accelerators
// (Return follows the selected link, Escape steps back) see them first, as
// they do for a user.
TEST_F(TzFocusBarTest, OpenListTakesReturnAndEscapeTheViewKeepsThemOtherwise) {
    CTzNView* view = Open("C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx");
    ASSERT_NE(view, nullptr);
    CTzSDoc* sdoc = view->GetSDoc();
    m_frame->GetWidget()->activateWindow();
    view->GetWidget()->setFocus();
    QCoreApplication::processEvents();
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QGuiApplication::focusWindow(), k, mods);
        QCoreApplication::processEvents();
    };
    const auto node = [&] { return *sdoc->GetNodeName(); };

    // Without an open list the view follows its selected link.
    key(Qt::Key_Return);
    ASSERT_EQ(node(), "Planting");
    ASSERT_EQ(view->GetNodeLevel(), 1);

    QComboBox* subject = Box(IDC_FOCUS_SUBJECT);
    subject->lineEdit()->setFocus();
    const auto openList = [&] {
        key(Qt::Key_Down, Qt::AltModifier);
        ASSERT_EQ(QApplication::activePopupWidget(), subject->view()->window());
        ASSERT_EQ(subject->view()->currentIndex().data().toString().toStdString(), "Roses");
        key(Qt::Key_Down);
    };

    // Escape closes the list and nothing else happens.
    openList();
    key(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(subject->currentText().toStdString(), "Roses");
    EXPECT_EQ(node(), "Planting");
    EXPECT_EQ(view->GetNodeLevel(), 1);

    // Return chooses the highlighted subject, as a click on it does.
    openList();
    key(Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(subject->currentText().toStdString(), "Vegetables");
    EXPECT_EQ(Items(Box(IDC_FOCUS_TOPIC)), (std::vector<std::string>{"Tomatoes"}));
    EXPECT_EQ(node(), "Planting");
    EXPECT_EQ(view->GetNodeLevel(), 1);

    // With the list closed Escape in the box keeps the box's choice; in the
    // view it steps back.
    key(Qt::Key_Escape);
    EXPECT_EQ(subject->currentText().toStdString(), "Vegetables");
    EXPECT_EQ(node(), "Planting");
    view->GetWidget()->setFocus();
    key(Qt::Key_Escape);
    EXPECT_EQ(node(), "Roses");
    EXPECT_EQ(view->GetNodeLevel(), 0);
}

// With their lists closed the boxes keep Return and Escape while they have
// the focus: Return opens the topic typed into the Topic box and chooses the
// item the Group box shows, Escape puts back a box's text; the view keeps
// both keys whenever the bar has no focus.
TEST_F(TzFocusBarTest, ClosedBoxesTakeReturnAndEscapeWhileTheyHaveTheFocus) {
    CTzNView* view = Open("C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx");
    ASSERT_NE(view, nullptr);
    CTzSDoc* sdoc = view->GetSDoc();
    m_frame->GetWidget()->activateWindow();
    view->GetWidget()->setFocus();
    QCoreApplication::processEvents();
    const auto key = [](Qt::Key k) {
        QTest::keyClick(QGuiApplication::focusWindow(), k);
        QCoreApplication::processEvents();
    };
    const auto type = [](QComboBox* box, const char* text) {
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        for (const char* c = text; *c; ++c) QTest::keyClick(QGuiApplication::focusWindow(), *c);
        QCoreApplication::processEvents();
    };
    const auto node = [&] { return *sdoc->GetNodeName(); };
    const auto text = [&](unsigned id) { return Box(id)->currentText().toStdString(); };
    QComboBox* group = Box(IDC_FOCUS_GROUP);
    QComboBox* topic = Box(IDC_FOCUS_TOPIC);
    const size_t boxes = m_boxes.Texts().size();

    // A typed topic opens on Return; the view's selected link is not followed.
    type(topic, "Tomatoes");
    key(Qt::Key_Return);
    EXPECT_EQ(sdoc->GetFileName(), "Tomatoes.htx");
    EXPECT_EQ(node(), "Tomatoes");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    EXPECT_EQ(QApplication::focusWidget(), view->GetWidget());

    // Escape puts back what the box showed, and leaving it opens nothing.
    type(topic, "Nothing");
    key(Qt::Key_Escape);
    EXPECT_EQ(text(IDC_FOCUS_TOPIC), "Tomatoes");
    view->GetWidget()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(node(), "Tomatoes");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    type(group, "Nowhere");
    key(Qt::Key_Escape);
    EXPECT_EQ(text(IDC_FOCUS_GROUP), "Garden");
    EXPECT_EQ(node(), "Tomatoes");
    EXPECT_EQ(view->GetNodeLevel(), 1);

    // Return in the Group box chooses the group it shows: its subjects fill
    // the Subject box.
    Box(IDC_FOCUS_SUBJECT)->clear();
    group->lineEdit()->setFocus();
    key(Qt::Key_Return);
    EXPECT_EQ(Items(Box(IDC_FOCUS_SUBJECT)), (std::vector<std::string>{"Garden", "Roses", "Vegetables"}));
    EXPECT_EQ(node(), "Tomatoes");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    EXPECT_EQ(m_boxes.Texts().size(), boxes);

    // Outside the bar the view steps back and follows its link.
    view->GetWidget()->setFocus();
    key(Qt::Key_Escape);
    EXPECT_EQ(node(), "Roses");
    EXPECT_EQ(view->GetNodeLevel(), 0);
    key(Qt::Key_Return);
    EXPECT_EQ(node(), "Planting");
    EXPECT_EQ(view->GetNodeLevel(), 1);
}

// A click or Shift+Tab from the Topic box into another box of the bar leaves
// the focus in the box chosen: what is typed goes there, and Return chooses
// in it; the page's selected link is not followed.
TEST_F(TzFocusBarTest, ClickOrTabFromTheTopicBoxKeepsTheFocusInTheBoxChosen) {
    CTzNView* view = Open("C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx");
    ASSERT_NE(view, nullptr);
    CTzSDoc* sdoc = view->GetSDoc();
    m_frame->GetWidget()->activateWindow();
    view->GetWidget()->setFocus();
    QCoreApplication::processEvents();
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QGuiApplication::focusWindow(), k, mods);
        QCoreApplication::processEvents();
    };
    const auto click = [](QComboBox* box) {
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    QComboBox* group = Box(IDC_FOCUS_GROUP);
    QComboBox* subject = Box(IDC_FOCUS_SUBJECT);
    QComboBox* topic = Box(IDC_FOCUS_TOPIC);
    const size_t boxes = m_boxes.Texts().size();

    click(topic);
    ASSERT_TRUE(topic->hasFocus());
    click(group);
    EXPECT_TRUE(group->hasFocus());
    group->lineEdit()->selectAll();
    for (const char* c = "Compost"; *c; ++c) QTest::keyClick(QGuiApplication::focusWindow(), *c);
    key(Qt::Key_Return);
    EXPECT_EQ(group->currentText().toStdString(), "Compost");
    EXPECT_EQ(Items(subject), (std::vector<std::string>{"Compost", "Heaps"}));
    EXPECT_EQ(*sdoc->GetNodeName(), "Roses");
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_EQ(m_boxes.Texts().size(), boxes);

    click(topic);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(subject->hasFocus());
}

// Every topic that the Topic box lists opens from it, chosen with Return or
// typed and left, whatever its file is named (the first page USR.top among
// them): the file the tables hold. One that cannot be read is named in its
// box, and the page and the bar stay as they were.
TEST_F(TzFocusBarTest, EveryTopicTheTopicBoxListsOpensFromIt) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    CTzSDoc* sdoc = view->GetSDoc();
    m_frame->GetWidget()->activateWindow();
    view->GetWidget()->setFocus();
    QCoreApplication::processEvents();
    QComboBox* topic = Box(IDC_FOCUS_TOPIC);
    const auto type = [&](const std::string& text, Qt::Key leaveBy) {
        topic->lineEdit()->setFocus();
        topic->lineEdit()->selectAll();
        for (char c : text) QTest::keyClick(QGuiApplication::focusWindow(), c);
        QTest::keyClick(QGuiApplication::focusWindow(), leaveBy);
        QCoreApplication::processEvents();
    };
    const auto shows = [&](const std::string& name) {
        const std::string file = sdoc->GetFileName();
        return tz::EqualNoCase(file.substr(0, file.rfind('.')), name) && topic->currentText().toStdString() == name;
    };
    const size_t boxes = m_boxes.Texts().size();
    int opened = 0;
    for (const std::string& group : Items(Box(IDC_FOCUS_GROUP))) {
        Pick(IDC_FOCUS_GROUP, group.c_str());
        for (const std::string& subject : Items(Box(IDC_FOCUS_SUBJECT))) {
            Pick(IDC_FOCUS_SUBJECT, subject.c_str());
            for (const std::string& name : Items(topic)) {
                SCOPED_TRACE(group + "/" + subject + "/" + name);
                type(name, Qt::Key_Return);
                EXPECT_TRUE(shows(name)) << sdoc->GetFileName();
                EXPECT_EQ(m_boxes.Texts().size(), boxes);
                ++opened;
            }
        }
    }
    EXPECT_EQ(opened, 9);

    // Typed and left by Tab (the focus stays in the bar), the same file opens.
    Pick(IDC_FOCUS_GROUP, "Garden");
    Pick(IDC_FOCUS_SUBJECT, "Garden");
    type("USR", Qt::Key_Tab);
    EXPECT_TRUE(shows("USR")) << sdoc->GetFileName();
    EXPECT_EQ(sdoc->GetFileName(), "USR.top");
    EXPECT_EQ(m_boxes.Texts().size(), boxes);

    fs::remove(m_kb.Kb("Garden/HTX/Garden/WorkArea.htx"));
    type("WorkArea", Qt::Key_Return);
    ASSERT_EQ(m_boxes.Texts().size(), boxes + 1);
    EXPECT_EQ(m_boxes.Texts().back(), "DIX123 File read failed for WorkArea.htx.");
    EXPECT_EQ(sdoc->GetFileName(), "USR.top");
    EXPECT_EQ(topic->currentText().toStdString(), "USR");
}

// A topic typed into the Topic box and Return while an editor of the
// document is the active window: its notifications reach the node view
// through the document, which says why the page does not change while a
// node or the topic file is edited; with the node view active the topic
// opens.
TEST_F(TzFocusBarTest, TopicTypedWhileAnEditorIsActiveSaysWhyTheTopicStays) {
    m_app.m_options |= TZOPT_EDITNODE | TZOPT_FILEEDIT;
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    CTzSDoc* sdoc = view->GetSDoc();
    CDocument* doc = view->GetDocument();
    QComboBox* topic = Box(IDC_FOCUS_TOPIC);
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    const auto typeTopic = [&](const std::string& text) {
        m_frame->GetWidget()->activateWindow();
        topic->lineEdit()->setFocus();
        topic->lineEdit()->selectAll();
        for (char c : text) QTest::keyClick(QGuiApplication::focusWindow(), c);
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        settle();
    };
    const auto editorOf = [&](const CRuntimeClass* viewClass) -> CView* {
        for (CView* v : doc->GetViews())
            if (v->GetRuntimeClass() == viewClass) return v;
        return nullptr;
    };
    const struct {
        void (CTzMFrameWnd::*open)();
        const CRuntimeClass* viewClass;
        std::string box;
    } editors[] = {
        {&CTzMFrameWnd::OnEditNode, TZ_RUNTIME_CLASS(CTzNEdit), "VBI117 May not change position while Editing Node Garden."},
        {&CTzMFrameWnd::OnEditTopicFile, TZ_RUNTIME_CLASS(CTzFEdit),
         "VBI263 May not open another Topic while File Garden.top is edited."},
    };
    for (const auto& e : editors) {
        SCOPED_TRACE(e.viewClass->m_lpszClassName);
        (m_frame->*e.open)();
        settle();
        CView* editor = editorOf(e.viewClass);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(m_frame->GetActivatedView(), editor);
        const size_t boxes = m_boxes.Texts().size();
        typeTopic("WorkArea");
        ASSERT_EQ(m_boxes.Texts().size(), boxes + 1) << ::testing::PrintToString(m_boxes.Texts());
        EXPECT_EQ(m_boxes.Texts().back(), e.box);
        EXPECT_EQ(sdoc->GetFileName(), "Garden.top");
        EXPECT_EQ(editorOf(e.viewClass), editor);
        editor->GetParentFrame()->SendMessage(WM_CLOSE);
        settle();
        ASSERT_EQ(editorOf(e.viewClass), nullptr);
    }
    // The node view active again: the topic opens, with no box.
    view->GetParentFrame()->ActivateFrame();
    settle();
    const size_t boxes = m_boxes.Texts().size();
    typeTopic("WorkArea");
    EXPECT_EQ(sdoc->GetFileName(), "WorkArea.htx");
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
}

TEST_F(TzFocusBarTest, TypedGroupsAndSubjectsReachTheAdministrationPlugin) {
    ASSERT_NE(Open(kGarden), nullptr);
    struct Case {
        unsigned box;
        const char* group;  // typed into the Group box first
        const char* name;
        bool author;
        std::vector<std::string> boxes;
        std::vector<std::string> calls;  // exports with group and subject of the path message
    } cases[] = {
        {IDC_FOCUS_GROUP, "", "Herbs", true,
         {"DAS228 Create new Group = 'Herbs'?"}, {"TzBAddGroup 1 Path Herbs|Herbs"}},
        {IDC_FOCUS_GROUP, "", "Herbs_123", true, {"DAS228 Group Name = 'Herbs_123' is Invalid."}, {}},
        {IDC_FOCUS_GROUP, "", "Bad;Name", true, {"DAS228 Group Name = 'Bad;Name' is Invalid."}, {}},
        {IDC_FOCUS_GROUP, "", "Herbs", false, {}, {}},
        {IDC_FOCUS_GROUP, "", "Garden", true, {}, {}},
        {IDC_FOCUS_SUBJECT, "Garden", "Mint", true,
         {"DAS229 Create new Subject = 'Mint' in Group 'Garden'?"}, {"TzBAddSubject 1 Path Garden|Mint"}},
        {IDC_FOCUS_SUBJECT, "Garden", "Mint Tea", true, {"DAS229 Subject Name = 'Mint Tea' is Invalid."}, {}},
        // A subject of another group is not created again.
        {IDC_FOCUS_SUBJECT, "Garden", "Apples", true, {}, {}},
        {IDC_FOCUS_SUBJECT, "Garden", "Mint", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app.ClearLines();
        m_app.m_ann.SetAuthorWord(c.author ? 1 : 0);
        const size_t before = m_boxes.Texts().size();
        if (*c.group) Type(IDC_FOCUS_GROUP, c.group);
        m_app.ClearLines();
        if (c.box == IDC_FOCUS_SUBJECT) Notify(IDC_FOCUS_SUBJECT, CBN_DROPDOWN);
        Type(c.box, c.name);
        if (!c.boxes.empty() && c.boxes.back().back() == '?') m_boxes.Answer(IDYES);
        Notify(c.box, CBN_KILLFOCUS);
        const std::vector<std::string> texts = m_boxes.Texts();
        EXPECT_EQ(std::vector<std::string>(texts.begin() + long(before), texts.end()), c.boxes);
        std::vector<std::string> calls;
        for (std::string call : Calls()) {
            // "<export> 1 Path [drive|base|group|subject|prefix]": keep group and subject.
            const size_t open = call.find('[');
            std::vector<std::string> parts;
            std::string rest = call.substr(open + 1, call.size() - open - 2);
            for (size_t bar; (bar = rest.find('|')) != std::string::npos; rest.erase(0, bar + 1))
                parts.push_back(rest.substr(0, bar));
            parts.push_back(rest);
            ASSERT_EQ(parts.size(), 5u) << call;
            calls.push_back(call.substr(0, open) + parts[2] + "|" + parts[3]);
        }
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(TzFocusBarTest, TopicFileNameTakesTopForTheGroupsOwnTopic) {
    EXPECT_EQ(TzTopicFileName("GARDEN", "Garden"), "GARDEN.top");
    EXPECT_EQ(TzTopicFileName("WorkArea", "Garden"), "WorkArea.htx");
    EXPECT_EQ(TzTopicFileName("Gardens", "Garden"), "Gardens.htx");
}

TEST_F(TzFocusBarTest, TypedTopicOpensOrIsRefused) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    CTzSDoc* sdoc = view->GetSDoc();

    // Left without an edit: nothing happens.
    Box(IDC_FOCUS_TOPIC)->setEditText("WorkArea");
    Notify(IDC_FOCUS_TOPIC, CBN_KILLFOCUS);
    EXPECT_EQ(sdoc->GetFileName(), "Garden.top");

    Type(IDC_FOCUS_TOPIC, "Topic_nine");
    Notify(IDC_FOCUS_TOPIC, CBN_KILLFOCUS);
    EXPECT_EQ(m_boxes.Texts().back(), "VBS263 Topic Name = 'Topic_nine' is Invalid.");
    EXPECT_EQ(sdoc->GetFileName(), "Garden.top");

    Type(IDC_FOCUS_TOPIC, "WorkArea");
    Notify(IDC_FOCUS_TOPIC, CBN_KILLFOCUS);
    EXPECT_EQ(sdoc->GetFileName(), "WorkArea.htx");
    EXPECT_EQ(view->GetNodeLevel(), 1);

    // The file the tables hold for the name, in their spelling.
    Type(IDC_FOCUS_TOPIC, "GARDEN");
    Notify(IDC_FOCUS_TOPIC, CBN_KILLFOCUS);
    EXPECT_EQ(sdoc->GetFileName(), "Garden.top");
    EXPECT_EQ(view->GetNodeLevel(), 2);

    // A picked topic that is already shown only beeps.
    Notify(IDC_FOCUS_TOPIC, CBN_DROPDOWN);
    Pick(IDC_FOCUS_TOPIC, "Garden");
    EXPECT_EQ(view->GetNodeLevel(), 2);
    Pick(IDC_FOCUS_TOPIC, "WorkArea");
    EXPECT_EQ(sdoc->GetFileName(), "WorkArea.htx");
    EXPECT_EQ(view->GetNodeLevel(), 3);
}

TEST_F(TzFocusBarTest, NewTopicFromTheBoxPointsBackAndOpensOneLevelHigher) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    CTzSDoc* sdoc = view->GetSDoc();

    // A non-author stays where he was, without a word.
    m_app.m_ann.SetAuthorWord(0);
    const size_t boxes = m_boxes.Texts().size();
    Type(IDC_FOCUS_TOPIC, "Herbs");
    Notify(IDC_FOCUS_TOPIC, CBN_KILLFOCUS);
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
    EXPECT_EQ(sdoc->GetFileName(), "Garden.top");
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_FALSE(fs::exists(m_kb.Kb("Garden/HTX/Garden/Herbs.htx")));

    // An author answering No is left there too.
    m_app.m_ann.SetAuthorWord(1);
    m_boxes.Answer(IDNO);
    Type(IDC_FOCUS_TOPIC, "Herbs");
    Notify(IDC_FOCUS_TOPIC, CBN_KILLFOCUS);
    EXPECT_EQ(m_boxes.Texts().back(), "VBS263 Create new Topic = 'Herbs' in Subject 'Garden'?");
    EXPECT_EQ(sdoc->GetFileName(), "Garden.top");

    m_boxes.Answer(IDYES);
    Type(IDC_FOCUS_TOPIC, "Herbs");
    Notify(IDC_FOCUS_TOPIC, CBN_KILLFOCUS);
    EXPECT_TRUE(fs::exists(m_kb.Kb("Garden/HTX/Garden/Herbs.htx")));
    EXPECT_EQ(sdoc->GetFileName(), "Herbs.htx");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    const std::string garden = m_kb.Read("Garden/HTX/Garden/Garden.top");
    EXPECT_NE(garden.find("Herbs.htx"), std::string::npos) << garden;
    view->OnPREV();
    EXPECT_EQ(sdoc->GetFileName(), "Garden.top");
    EXPECT_EQ(view->GetNodeLevel(), 0);
}

TEST_F(TzFocusBarTest, BrowseOnlyTurnsOffForAnAuthorOnly) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    auto* doc = view->m_pNodeDoc;
    doc->SetBrowseOnly(false);
    struct Step {
        bool author;
        bool after;
    } steps[] = {{false, true}, {false, true}, {true, false}, {true, true}, {true, false}};
    for (const Step& s : steps) {
        m_app.m_ann.SetAuthorWord(s.author ? 1 : 0);
        m_frame->RunCommand(33113);
        EXPECT_EQ(doc->IsBrowseOnly(), s.after);
        EXPECT_EQ(m_app.m_ann.IsNDocOpt10(), s.after);
    }
}

TEST_F(TzFocusBarTest, AccessControlStoresAndLogsOnlyRealChanges) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    ItemScript script;
    g_item = &script;
    const TzItemDlgFactory previous = TzSetItemDlgFactory(&MakeScriptedItemDlg);
    const std::string original = m_kb.Read("Garden/HTX/Garden/Garden.top");

    // Unchanged rule and level: nothing stored.
    m_frame->RunCommand(33112);
    EXPECT_TRUE(script.seen.m_bUpdatePermissionChangeable);
    EXPECT_TRUE(script.seen.m_bShowUpdatePermission);
    EXPECT_FALSE(script.seen.m_bPlacesChoosable);
    EXPECT_EQ(script.seen.m_strAuthor, "ann");
    const int rule = script.seen.m_nUpdatePermission;
    EXPECT_EQ(m_kb.Read("Garden/HTX/Garden/Garden.top"), original);

    script.permission = TZITEM_UPDATE_ANY;
    m_frame->RunCommand(33112);
    const std::string changed = m_kb.Read("Garden/HTX/Garden/Garden.top");
    EXPECT_NE(changed.find("update=any"), std::string::npos);
    EXPECT_TRUE(Logged("DAS192 Write Permission changed from " + std::to_string(rule) + " to 3 for 'Garden.top'."));
    for (const auto& line : m_app.Lines()) EXPECT_EQ(line.text.find("Security Level changed"), std::string::npos);

    // Another user than the topic's author: the dialog shows without
    // permissions and nothing changes.
    m_app.GetUser()->SetUserNameOnly("bob");
    script.permission = TZITEM_UPDATE_AUTHOR;
    m_frame->RunCommand(33112);
    EXPECT_FALSE(script.seen.m_bUpdatePermissionChangeable);
    EXPECT_FALSE(script.seen.m_bShareLevelChangeable);
    EXPECT_EQ(m_kb.Read("Garden/HTX/Garden/Garden.top"), changed);
    TzSetItemDlgFactory(previous);
    g_item = nullptr;
}

TEST_F(TzFocusBarTest, MailHandsSubjectAndBodyToTheMailProgramAsSingleArguments) {
    const fs::path bin = m_kb.Root() / "bin";
    fs::create_directories(bin);
    const fs::path record = m_kb.Root() / "mail.args";
    const std::string out = "'" + record.string() + "'";  // written whole through a rename
    TzWriteFile(bin / "xdg-email", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > " + out +
                                       ".part && mv " + out + ".part " + out + "\n");
    fs::permissions(bin / "xdg-email", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);

    std::string garden = m_kb.Read("Garden/HTX/Garden/Garden.top");
    const std::string first = "The garden group keeps";
    garden.replace(garden.find(first), first.size(), "Say \"hi\"; then\r\n'quote' " + first);
    m_kb.Write("Garden/HTX/Garden/Garden.top", garden);
    m_app.m_options |= TZOPT_MAIL;
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(m_frame->RunCommand(33194));
    setenv("PATH", path.c_str(), 1);

    std::vector<std::string> args;
    const std::string bytes = TzReadFile(record);
    for (size_t at = 0, end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1)
        args.push_back(bytes.substr(at, end - at));
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], "--subject");
    EXPECT_EQ(args[2], "--body");
    EXPECT_NE(args[3].find("Say \"hi\"; then\r\n'quote' The garden"), std::string::npos) << args[3];
}

TEST_F(TzFocusBarTest, MailItemGoesWithItsSeparators) {
    struct Case {
        const char* what;
        std::vector<unsigned> items;  // 0: a separator
        std::vector<unsigned> after;
    } cases[] = {
        {"between two separators", {1, 0, 9, 0, 2}, {1, 0, 2}},
        {"at the top", {9, 0, 2}, {2}},
        {"at the bottom", {1, 0, 9}, {1}},
        {"beside an item", {1, 9, 0, 2}, {1, 0, 2}},
        {"alone", {9}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMenu menu;
        for (unsigned id : c.items) {
            if (id) menu.addAction(QString::number(id))->setData(id);
            else menu.addSeparator();
        }
        EXPECT_TRUE(TzRemoveMenuCommand(&menu, 9));
        std::vector<unsigned> after;
        for (QAction* a : menu.actions()) after.push_back(a->isSeparator() ? 0 : a->data().toUInt());
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(TzFocusBarTest, MailCommandWithoutAMailProgramLeavesTheMenus) {
    m_app.m_options |= TZOPT_MAIL;
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", m_kb.Root().c_str(), 1);
    TzForgetMailProgram();
    ASSERT_NE(Open(kGarden), nullptr);
    QMenu* menu = m_frame->AddMenu("Mail test");
    menu->addAction("a")->setData(1);
    menu->addSeparator();
    menu->addAction("mail")->setData(33194);
    menu->addSeparator();
    EXPECT_FALSE(m_frame->QueryCommand(33194).m_bEnabled);
    setenv("PATH", path.c_str(), 1);
    TzForgetMailProgram();
    // The separators around the item collapse to one.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
}

TEST_F(TzFocusBarTest, PluginCommandsPassTheirValues) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    m_app.ClearLines();
    m_app.m_ann.SetNDocOpt(0x2000000, 0);
    view->OnScanAllTopics();
    m_app.m_ann.SetNDocOpt(0, 0x2000000);
    view->OnScanAllTopics();
    m_frame->RunCommand(33231);
    view->OnRunAppBackup();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ScanAllTzBTopics 4080604  []", "ScanAllTzBTopics 6080604  []",
                                                 "BuildTzBIndex 1000000  []", "RunAppBackup 1  []"}));
}

TEST_F(TzFocusBarTest, ShowNodesForLinkNotesMoreOnlyPastTheTenthPlace) {
    CTzF* files = m_app.GetFileTable();
    CTzL* links = m_app.GetLinkTable();
    for (int n = 1; n <= 11; ++n) {
        CTzFLE file;
        file.m_strName = "T" + std::to_string(n + 10) + ".htx";
        file.m_nDID = 1;
        file.m_cFlag = '3';
        ASSERT_TRUE(files->AddFile(file));
        CTzLLE link;
        link.m_strName = n <= 10 ? "Ten" : "Eleven";
        link.m_nFID = file.m_nFID;
        ASSERT_TRUE(links->AddLink(link));
    }
    const std::string ten = TzNodesForLinkReport(*links, *files, *m_app.GetPathTable(), "Ten");
    EXPECT_EQ(std::count(ten.begin(), ten.end(), '\n'), 10);
    EXPECT_EQ(ten.find("... more ..."), std::string::npos);
    EXPECT_EQ(ten.substr(0, 3), "01 ");

    for (int n = 1; n <= 10; ++n) {
        CTzF::Position pos{};
        CTzLLE link;
        link.m_strName = "Eleven";
        const CTzFLE* file = files->FindByName("T" + std::to_string(n + 10) + ".htx", pos);
        ASSERT_NE(file, nullptr);
        link.m_nFID = file->m_nFID;
        ASSERT_TRUE(links->AddLink(link));
    }
    const std::string eleven = TzNodesForLinkReport(*links, *files, *m_app.GetPathTable(), "Eleven");
    EXPECT_EQ(std::count(eleven.begin(), eleven.end(), '\n'), 10);
    EXPECT_EQ(eleven.substr(eleven.size() - 15), "   ... more ...");
    EXPECT_EQ(TzNodesForLinkReport(*links, *files, *m_app.GetPathTable(), "Nothing"), "");
}

TEST_F(TzFocusBarTest, GoToHomePageReturnsToTheBottomOfTheStack) {
    m_app.parm = std::make_unique<CTzParm>();
    m_app.parm->SetHome("Garden.top");
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    Type(IDC_FOCUS_TOPIC, "WorkArea");
    Notify(IDC_FOCUS_TOPIC, CBN_KILLFOCUS);
    ASSERT_EQ(view->GetNodeLevel(), 1);
    view->OnGoToHomePage();
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_EQ(view->GetSDoc()->GetFileName(), "Garden.top");
    view->OnPREV();
    EXPECT_EQ(m_boxes.Texts().back(), "VBS522 PREV Link: Already at Top.");
    EXPECT_EQ(view->GetSDoc()->GetFileName(), "Garden.top");
}

TEST_F(TzFocusBarTest, FocusKeepingTheCursorAddsItsStatementOnceAndSetsTheFocus) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    const std::string before = m_kb.Read("Garden/HTX/Garden/Garden.top");
    view->OnFocus();
    const std::string after = m_kb.Read("Garden/HTX/Garden/Garden.top");
    EXPECT_NE(after, before);
    EXPECT_TRUE(Logged("VBB108 CTzNView Focus changed."));
    // The node has its statement now: a second run leaves the file alone.
    view->OnFocus();
    EXPECT_EQ(m_kb.Read("Garden/HTX/Garden/Garden.top"), after);
}

TEST_F(TzFocusBarTest, RefusedRemoteTopicLeavesTheStackAsItWas) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    ItemScript script;
    g_item = &script;
    const TzItemDlgFactory previous = TzSetItemDlgFactory(&MakeScriptedItemDlg);
    struct Case {
        bool ok;
        const char* box;
    } cases[] = {
        {false, "VBS270 New document build cancelled by user!"},
        // A local topic document has no remote site to ask.
        {true, "VBS270 User not authorized to create Topic."},
    };
    for (const Case& c : cases) {
        script.ok = c.ok;
        view->OnCreateFileOnRemote();
        EXPECT_EQ(m_boxes.Texts().back(), c.box);
        EXPECT_EQ(view->GetNodeLevel(), 0);
        EXPECT_EQ(script.seen.m_strTopic, "Topic01");
        EXPECT_FALSE(script.seen.m_bGroupSubjectEnabled);
    }
    TzSetItemDlgFactory(previous);
    g_item = nullptr;
}
