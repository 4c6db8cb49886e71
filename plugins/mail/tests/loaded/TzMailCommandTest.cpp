// The main frame's "e&Mail" command (33221) through the real plug-in loader:
// the mail-centre plug-in is loaded by name and its window is looked at only
// as the Qt widgets the user sees.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace {

class MailApp : public CTzKbUserApp {
public:
    int CallDll(const std::string& plugin, const std::string& name, void* arg) override {
        return m_dlls.CallDll(plugin, name, arg);
    }
    CTzDLMList m_dlls;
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

void FocusIn(QWidget* w) {
    QFocusEvent event(QEvent::FocusIn);
    QApplication::sendEvent(w, &event);
}

void Click(QTreeView* view, const QModelIndex& index) {
    const QPoint at = view->visualRect(index).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
}

class MailCommand : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_app.m_baseDir = m_kb.Base();
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
    }
    void TearDown() override {
        // The window and the template go before the plug-in that made them.
        AfxGetDocManager()->CloseAllDocuments();
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto& t : AfxGetDocManager()->GetTemplates()) {
            if (t->GetResourceId() == 150) {
                AfxGetDocManager()->RemoveDocTemplate(t.get());
                break;
            }
        }
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("mailcmd")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    MailApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
};

TEST_F(MailCommand, OpensTheMailCentreShowingFoldersMailsAndTitles) {
    // The menu item, as the user chooses it.
    QAction* item = nullptr;
    for (QAction* action : m_frame->GetWidget()->findChildren<QAction*>())
        if (action->text().startsWith(QStringLiteral("e&Mail"))) item = action;
    ASSERT_NE(item, nullptr);
    item->trigger();
    QApplication::processEvents();
    auto* sub = m_frame->GetWidget()->findChild<QMdiSubWindow*>();
    ASSERT_NE(sub, nullptr);
    QTreeWidget* tree = sub->findChild<QTreeWidget*>();
    QTreeView* list = nullptr;
    for (QTreeView* view : sub->findChildren<QTreeView*>())
        if (!qobject_cast<QTreeWidget*>(view)) list = view;
    QTextEdit* text = sub->findChild<QTextEdit*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(text, nullptr);

    QTreeWidgetItem* root = tree->invisibleRootItem();
    EXPECT_EQ(Texts(root), (QStringList{"In", "Out", "Trash", "Companies"}));
    EXPECT_EQ(Texts(Child(root, "Companies")), (QStringList{"Vendor A", "Vendor B"}));

    ASSERT_EQ(list->model()->rowCount(), 3);
    Click(list, list->model()->index(1, 4));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("This is a very short message [2]."));

    tree->setCurrentItem(Child(root, "Out"));
    FocusIn(list);
    QApplication::processEvents();  // the caption is set once the events settle
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Out eMail List"));
}

}  // namespace
