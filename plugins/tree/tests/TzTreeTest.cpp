// The knowledge tree plug-in, loaded by name, on the mini knowledge base
// opened through the program's own templates on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSplitter>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbTestApp.h"
#include "TzMiniKb.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzD.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzEntries.h"
#include "tz/core/TzParm.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

// Plug-ins stay loaded to the end of the run: the template they add names
// their classes.
CTzDLMList& Plugins() {
    static auto* list = new CTzDLMList;
    return *list;
}

class PluginApp : public CTzKbUserApp {
public:
    PluginApp() { m_parm.SetHome("KB1.top"); }
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        // Only the plug-in under test is loaded; the program's other calls
        // (the first-run setup) get the test application's answer.
        if (plugin != "TzBDLL16") return CTzKbUserApp::CallDll(plugin, exportName, arg);
        return Plugins().CallDll(plugin, exportName, arg);
    }
    CTzParm* GetParm() override { return &m_parm; }
    CTzParm m_parm;
};

QStringList Texts(QTreeWidgetItem* parent) {
    QStringList texts;
    for (int i = 0; i < parent->childCount(); ++i) texts << parent->child(i)->text(0);
    return texts;
}

QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
}

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

}  // namespace

class TzTree : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_app.m_baseDir = m_kb.Base();
        // A topic named ".htx".
        std::ofstream(m_kb.Kb("Home/HTX/Home/.htx"), std::ios::binary)
            << ";start(Dot)\r\n;title() Dot\r\nA topic named only by its extension.\r\n;end(Dot)\r\n";
        // A topic whose nodes are listed out of order.
        std::ofstream order(m_kb.Kb("Home/HTX/Home/Order.htx"), std::ios::binary);
        for (const char* node : {"Start", "gamma", "beta", "Delta", "Alpha"})
            order << ";start(" << node << ")\r\n;title() " << node << "\r\nText of " << node << ".\r\n;end(" << node
                  << ")\r\n";
        order.close();
        ASSERT_EQ(m_app.LoadTables(), 1);
        // The file table as a table build leaves it.
        for (const auto& [subject, folder] : {std::pair{"Home", "Home/HTX/Home"}, {"Notes", "Home/HTX/Notes"},
                                              {"Tests", "Lab/HTX/Tests"}}) {
            uint16_t dirId = 0;
            for (int n = 1; CTzSLE* entry = m_app.GetPathTable()->GetSubjectAt(n); ++n)
                if (entry->m_strSubject == subject) dirId = entry->m_nDID;
            ASSERT_NE(dirId, 0) << subject;
            for (const auto& file : std::filesystem::directory_iterator(m_kb.Kb(folder))) {
                CTzFLE entry;
                entry.m_strName = file.path().filename().string();
                entry.m_nDID = dirId;
                m_app.GetFileTable()->AddFile(entry);
            }
        }
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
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
        Settle();
    }
    static void Settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    CTzNDoc* Open(const std::string& path) {
        return dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(path));
    }
    // The document's tree view, found by its class name.
    CView* TreeView(CTzNDoc* doc) {
        const CRuntimeClass* cls = CRuntimeClass::FromName("CTzTreeView");
        for (CView* view : doc->GetViews())
            if (cls && view->IsKindOf(cls)) return view;
        return nullptr;
    }
    QTreeWidget* Tree(CTzNDoc* doc) {
        CView* view = TreeView(doc);
        return view ? qobject_cast<QTreeWidget*>(view->GetWidget()) : nullptr;
    }
    int Run() { return m_app.CallDll("TzBDLL16", "RunTzTree", nullptr); }
    int Close() { return m_app.CallDll("TzBDLL16", "CloseTzTree", nullptr); }
    QMenuBar* MenuBar() { return static_cast<QMainWindow*>(m_frame->GetWidget())->menuBar(); }
    // The command ids of the View menu shown.
    QStringList ViewMenuIds() {
        QStringList ids;
        for (QAction* top : MenuBar()->actions()) {
            if (top->text() != "&View" || !top->menu()) continue;
            for (QAction* a : top->menu()->actions())
                if (a->data().isValid()) ids << QString::number(a->data().toUInt());
        }
        return ids;
    }
    bool TreeShown(CTzNDoc* doc) {
        auto* splitter = qobject_cast<QSplitter*>(Tree(doc)->parentWidget());
        return splitter && splitter->sizes().value(0) > 0;
    }

    TzProcessStateGuard m_state;
    TzMiniKb m_kb{TzTestFolder("tree")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    PluginApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
};

TEST_F(TzTree, OpensBesideTheNodeViewExpandsLazilyAndShowsTheSelection) {
    EXPECT_EQ(Run(), -10);  // no node document yet
    CTzNDoc* doc = Open(TzMiniKb::FirstPage());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Run(), 10);
    Settle();
    QTreeWidget* tree = Tree(doc);
    ASSERT_NE(tree, nullptr);
    CView* treeView = TreeView(doc);
    EXPECT_EQ(treeView->GetParentFrame()->GetWindowText(), "Knowledge Tree");
    // The tree frame carries the node view; the old node view frame went.
    ASSERT_NE(doc->GetNodeView(), nullptr);
    EXPECT_EQ(doc->GetNodeView()->GetParentFrame(), treeView->GetParentFrame());
    EXPECT_EQ(doc->GetViews().size(), 2u);
    EXPECT_TRUE(m_app.m_ann.GetNDocOpt() & 0x80);

    QTreeWidgetItem* home = tree->topLevelItem(0);
    EXPECT_EQ(home->text(0), "Home");
    // Synchronised with the document: its group and subject are open.
    home->setExpanded(true);
    EXPECT_EQ(Texts(home), (QStringList{"Home", "Notes"}));
    QTreeWidgetItem* subject = Child(home, "Home");
    subject->setExpanded(true);
    EXPECT_EQ(Texts(subject), (QStringList{".htx", "Aardvark", "Alpha", "Beta", "KB1", "Order", "WorkArea"}));
    QTreeWidgetItem* alpha = Child(subject, "Alpha");
    ASSERT_EQ(Texts(alpha), QStringList{"Only child"});
    alpha->setExpanded(true);
    const QStringList nodes = Texts(alpha);
    ASSERT_GT(nodes.size(), 5);
    for (int i = 1; i < nodes.size(); ++i)
        EXPECT_LE(nodes[i - 1].compare(nodes[i], Qt::CaseInsensitive), 0) << nodes[i - 1].toStdString();
    QTreeWidgetItem* order = Child(subject, "Order");
    order->setExpanded(true);
    EXPECT_EQ(Texts(order), (QStringList{"Alpha", "beta", "Delta", "gamma", "Start"}));
    EXPECT_EQ(alpha->child(0)->childCount(), 0);  // nodes have no placeholder

    // Selecting a node shows it in the document's views.
    tree->setCurrentItem(Child(alpha, "Outer"));
    ASSERT_NE(doc->GetSDoc()->GetNodeName(), nullptr);
    EXPECT_EQ(*doc->GetSDoc()->GetNodeName(), "Outer");
    EXPECT_EQ(doc->GetSDoc()->GetFileName(), "Alpha.htx");

    // The group written in another case finds its subjects; a subject
    // without topics keeps an expand button until expanded, then is empty.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* lab = tree->topLevelItem(1);
    lab->setExpanded(true);
    EXPECT_EQ(Texts(lab), (QStringList{"Spare", "Tests"}));
    QTreeWidgetItem* spare = Child(lab, "Spare");
    ASSERT_EQ(Texts(spare), QStringList{"Only child"});
    spare->setExpanded(true);
    EXPECT_EQ(spare->childCount(), 0);
    Child(lab, "Tests")->setExpanded(true);
    EXPECT_EQ(Texts(Child(lab, "Tests")), QStringList{"Tests"});

    // A second call hides the tree column, a third shows it again.
    EXPECT_TRUE(TreeShown(doc));
    ASSERT_EQ(Run(), 10);
    EXPECT_FALSE(TreeShown(doc));
    ASSERT_EQ(Run(), 10);
    EXPECT_TRUE(TreeShown(doc));
}

TEST_F(TzTree, AMissingNodeShowsTheHomePageAndADropOnItselfBeeps) {
    CTzNDoc* doc = Open(TzMiniKb::FirstPage());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Run(), 10);
    Settle();
    QTreeWidget* tree = Tree(doc);
    QTreeWidgetItem* subject = Child(tree->topLevelItem(0), "Home");
    ASSERT_NE(subject, nullptr);
    subject->setExpanded(true);
    QTreeWidgetItem* beta = Child(subject, "Beta");
    beta->setExpanded(true);
    QTreeWidgetItem* self = Child(beta, "Self");
    ASSERT_NE(self, nullptr);
    tree->setCurrentItem(Child(beta, "Cycle A"));
    EXPECT_EQ(doc->GetSDoc()->GetFileName(), "Beta.htx");

    // The node is gone from its topic: the home page is shown instead.
    self->setText(0, "No Such Node");
    tree->setCurrentItem(self);
    EXPECT_EQ(doc->GetSDoc()->GetFileName(), "KB1.top");

    // A drag from an item dropped on the same item: a beep, nothing else.
    tree->scrollToItem(beta);
    const QPoint at = tree->visualItemRect(beta).center();
    QWidget* port = tree->viewport();
    Mouse(port, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(port, QEvent::MouseMove, at + QPoint(QApplication::startDragDistance() + 2, 0), Qt::LeftButton);
    Mouse(port, QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_EQ(tree->property("tzBeeps").toInt(), 1);
    EXPECT_EQ(Child(subject, "Beta"), beta);
}

TEST_F(TzTree, CloseTzTreeOnlyForTheActiveTreeFrame) {
    CTzNDoc* doc = Open(TzMiniKb::FirstPage());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Close(), -11);  // no tree
    ASSERT_EQ(Run(), 10);
    Settle();
    // Another document's window comes forward: not the tree's frame.
    CTzNDoc* other = Open("C:\\KB1\\Home\\HTX\\Notes\\Notes.htx");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Close(), -11);
    EXPECT_NE(TreeView(doc), nullptr);
    static_cast<CMDIChildWnd*>(TreeView(doc)->GetParentFrame())->MDIActivate();
    EXPECT_EQ(Close(), 11);
    Settle();
    // The tree frame was the document's last frame, so the document may have
    // closed with it: look for a tree view among the documents still open.
    for (CDocument* open : AfxGetDocManager()->GetDocuments())
        if (auto* node = dynamic_cast<CTzNDoc*>(open)) EXPECT_EQ(TreeView(node), nullptr);
}

// The node window's View menu opens the tree with TzB Tree. The tree's
// frame then shows its own menus whichever pane is active; its View menu
// carries TzB Tree, which hides and shows the tree column, and Close Tree
// View.
TEST_F(TzTree, TheTreeFrameHasItsOwnMenus) {
    CTzNDoc* doc = Open(TzMiniKb::FirstPage());
    ASSERT_NE(doc, nullptr);
    Settle();
    EXPECT_EQ(m_frame->GetMenuId(), 129u);
    EXPECT_EQ(ViewMenuIds().mid(ViewMenuIds().size() - 2), (QStringList{"33245", "33264"}));
    ASSERT_TRUE(m_frame->RunFrameCommand(33245));
    Settle();
    ASSERT_NE(TreeView(doc), nullptr);
    ASSERT_EQ(m_frame->GetMenuId(), 152u);
    QStringList titles;
    for (QAction* top : MenuBar()->actions()) titles << top->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&View", "&Edit", "&Navigate", "&Show", "&Options", "TzB &Tools",
                                   "&Window", "&Help"}));
    EXPECT_EQ(ViewMenuIds().mid(ViewMenuIds().size() - 2), (QStringList{"33245", "33264"}));
    QAction* tzbTree = nullptr;
    for (QAction* a : m_frame->GetWidget()->actions())
        if (a->data().toUInt() == 33245) tzbTree = a;
    ASSERT_NE(tzbTree, nullptr);
    EXPECT_EQ(tzbTree->text(), "TzB T&ree");
    m_frame->UpdateCommandActions({tzbTree});
    EXPECT_TRUE(tzbTree->isEnabled());

    // The node view is the active pane; with the tree view active the menus
    // stay.
    auto* treeFrame = dynamic_cast<CMDIChildWnd*>(TreeView(doc)->GetParentFrame());
    ASSERT_NE(treeFrame, nullptr);
    EXPECT_EQ(treeFrame->GetActiveView(), doc->GetNodeView());
    ASSERT_TRUE(m_frame->RunFrameCommand(33245));
    EXPECT_FALSE(TreeShown(doc));
    ASSERT_TRUE(m_frame->RunFrameCommand(33245));
    EXPECT_TRUE(TreeShown(doc));
    treeFrame->SetActiveView(TreeView(doc));
    treeFrame->MDIActivate();
    Settle();
    EXPECT_EQ(m_frame->GetMenuId(), 152u);

    // Another document's window (a content topic) shows its node menus.
    ASSERT_NE(Open("C:\\KB1\\Home\\HTX\\Notes\\Notes.htx"), nullptr);
    Settle();
    EXPECT_EQ(m_frame->GetMenuId(), 132u);
}

// With two trees open the bit stays set until the last goes, and then has
// the value it had before the first.
TEST_F(TzTree, TwoTreesAndTheNodeDocumentBit) {
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before);
        m_app.m_ann.SetNDocOptWord(before ? 0x81 : 0x01);
        CTzNDoc* first = Open(TzMiniKb::FirstPage());
        ASSERT_EQ(Run(), 10);
        Settle();
        CTzNDoc* second = Open("C:\\KB1\\Home\\HTX\\Notes\\Notes.htx");
        ASSERT_EQ(Run(), 10);
        Settle();
        ASSERT_NE(TreeView(first), nullptr);
        ASSERT_NE(TreeView(second), nullptr);
        EXPECT_EQ(m_app.m_ann.GetNDocOpt(), 0x81u);
        TreeView(first)->GetParentFrame()->SendMessage(WM_CLOSE);
        Settle();
        EXPECT_EQ(m_app.m_ann.GetNDocOpt(), 0x81u);
        TreeView(second)->GetParentFrame()->SendMessage(WM_CLOSE);
        Settle();
        EXPECT_EQ(m_app.m_ann.GetNDocOpt(), before ? 0x81u : 0x01u);
    }
}
