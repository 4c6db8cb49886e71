// The reference table on a file of five references (102 marked, 104
// deleted) written for the test, under a real main frame offscreen: rows and
// icons, the row keys, sorting by a heading, marking by the state icon and
// the rows following the document's hints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzQtTestApp.h"
#include "TzRefDoc.h"
#include "TzRefFileWriter.h"
#include "TzRefMgr.h"
#include "TzRefViews.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzRefDll.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;

namespace {

int g_beeps = 0;
void CountBeep() { ++g_beeps; }

// The application, giving the frame the reference manager as the plug-in's
// GetRefMgr export does.
class ManagerApp : public CTzTestApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        if (plugin != kTzRefDll || exportName != kTzExportGetRefMgr || !manager) return 0;
        *static_cast<CTzRefMgr**>(arg) = manager;
        return 11;
    }
    CTzRefMgr* manager = nullptr;
};

struct Ref {
    int refNo;
    const char* title;
    const char* year;
    int selected, deleted;
};

class RefTable : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzreftable");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
        m_user.SetAuthorWord(1);
        m_app.m_user = &m_user;
        m_app.m_baseDir = "C:\\KB1\\";
        m_oldBeep = CTzRefDocument::SetBeep(&CountBeep);
        g_beeps = 0;
        TzRegisterRefTemplates();
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_frame->GetWidget()->resize(1000, 700);
        m_frame->GetWidget()->show();
    }
    void TearDown() override {
        while (CDocument* doc = TzFindRefDoc()) doc->OnCloseDocument();
        m_frame->SendMessage(WM_CLOSE);
        Settle();
        CTzRefDocument::SetBeep(m_oldBeep);
        tz::SetDriveMapping('C', {});
        fs::remove_all(m_root);
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Writes the references and opens the file in the table template.
    void Open(const std::vector<Ref>& refs = Five()) {
        tzref::RefFileWriter writer;
        ASSERT_TRUE(writer.Open((m_root / "KB1" / "Five.Ref").string(), 1024));
        for (const Ref& r : refs) {
            RefRecord ref;
            ref.refNo = r.refNo;
            ref.selected = r.selected;
            ref.deleted = r.deleted;
            ref.texts[0] = "Book";
            ref.texts[1] = "Key" + std::to_string(r.refNo);
            ref.texts[2] = r.title;
            ref.texts[3] = "Author " + std::to_string(r.refNo);
            ref.texts[4] = r.year;
            ref.texts[7] = "kw";
            ASSERT_TRUE(writer.Add(ref));
        }
        ASSERT_TRUE(writer.Close());
        m_doc = dynamic_cast<CTzRefDocument*>(TzRefTableTemplate()->OpenDocumentFile("C:\\KB1\\Five.Ref"));
        ASSERT_NE(m_doc, nullptr);
        for (CView* view : m_doc->GetViews())
            if (auto* table = dynamic_cast<CTzListView*>(view)) m_view = table;
        ASSERT_NE(m_view, nullptr);
        Settle();
    }
    static std::vector<Ref> Five() {
        return {{101, "Soil", "1999", 0, 0},
                {102, "Apples", "1987", 1, 0},
                {103, "Bees", "2005", 0, 0},
                {104, "Compost", "1987", 0, 1},
                {105, "Drains", "2001", 0, 0}};
    }
    std::vector<int> Order() {
        std::vector<int> numbers;
        for (int r = 0; r < m_view->GetItemCount(); ++r) numbers.push_back(int(m_view->GetItemData(r)));
        return numbers;
    }
    int SelectedRef() { return int(m_view->GetItemData(m_view->GetFirstSelected())); }
    void Click(int row, int x) {
        const TzRect cell = m_view->GetCellRect(row, 0);
        const QPoint at(cell.left + x, (cell.top + cell.bottom) / 2);
        QWidget* vp = m_view->GetListCtrl()->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &press);
    }
    // Presses the right button on a row's label, chooses a pop-up menu item
    // while the button is down (as the desktop opens the menu on the press),
    // then lets the button go.
    void RightClickAndChoose(int row, const QString& item) {
        const TzRect cell = m_view->GetCellRect(row, 1);
        const QPoint at(cell.left + 4, (cell.top + cell.bottom) / 2);
        QWidget* vp = m_view->GetListCtrl()->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &press);
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            timer.stop();
            for (QAction* a : menu->actions())
                if (a->text() == item) menu->setActiveAction(a);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
        });
        timer.start(5);
        const QPoint global = vp->mapToGlobal(at);
        m_view->OnContextMenu({global.x(), global.y()});
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &release);
    }

    fs::path m_root;
    ManagerApp m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
    CTzRefDocument* m_doc = nullptr;
    CTzListView* m_view = nullptr;
    CTzRefDocument::BeepFn m_oldBeep = nullptr;
};

TEST_F(RefTable, RowsInNumberOrderWithIconsAndMarks) {
    Open();
    EXPECT_EQ(Order(), (std::vector<int>{101, 102, 103, 104, 105}));
    EXPECT_EQ(m_view->GetParentFrame()->GetWindowText(), "Reference Table");
    const std::vector<std::string> row1 = {"102", "Book", "Key102", "Apples", "Author 102", "1987", "kw"};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(m_view->GetItemText(1, c), row1[size_t(c)]);
    const struct {
        int row, image, stateImage;
    } icons[] = {{0, 0, 1}, {1, 0, 2}, {3, 1, 1}};
    for (const auto& i : icons) {
        EXPECT_EQ(m_view->GetItem(i.row).image, i.image) << i.row;
        EXPECT_EQ(TzStateImageOf(m_view->GetItemState(i.row, LVIS_STATEIMAGEMASK)), i.stateImage) << i.row;
    }
    EXPECT_EQ(m_view->GetCurrentRow(), 0);
    EXPECT_EQ(m_view->GetItemState(0, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_FALSE(m_view->IsFullRowSelect());
}

TEST_F(RefTable, RowKeysMoveThroughTheRowsAndBeepAtTheEnds) {
    Open();
    m_view->OnKeyDown(VK_UP, false);
    EXPECT_EQ(g_beeps, 1);
    m_view->OnKeyDown(VK_END, false);
    EXPECT_EQ(m_doc->GetCurRefNo(), 105);
    EXPECT_EQ(SelectedRef(), 105);
    m_view->OnKeyDown(VK_DOWN, false);
    EXPECT_EQ(g_beeps, 2);
    m_view->RunCommand(32960);  // Ctrl+P
    EXPECT_EQ(m_doc->GetCurRefNo(), 104);
    m_view->OnKeyDown(VK_HOME, false);
    m_view->RunCommand(32959);  // Ctrl+N
    EXPECT_EQ(m_doc->GetCurRefNo(), 102);
    EXPECT_EQ(SelectedRef(), 102);
}

TEST_F(RefTable, YearHeadingSortsAndKeepsTheCurrentReference) {
    Open();
    m_doc->SelectRef(101);
    emit m_view->GetListCtrl()->header()->sectionClicked(5);
    EXPECT_EQ(Order(), (std::vector<int>{102, 104, 101, 105, 103}));  // equal years keep their order
    EXPECT_EQ(m_doc->GetCurRefNo(), 101);
    EXPECT_EQ(SelectedRef(), 101);
    EXPECT_EQ(m_view->GetCurrentRow(), 2);
    m_view->RunCommand(32959);
    EXPECT_EQ(m_doc->GetCurRefNo(), 105);
    // Another document step keeps the sorted rows and finds the row.
    m_doc->SelectRef(102);
    EXPECT_EQ(SelectedRef(), 102);
    EXPECT_EQ(m_view->GetCurrentRow(), 0);
}

TEST_F(RefTable, StateIconClickTogglesTheMark) {
    Open();
    Click(2, 4);  // the state icon of 103
    EXPECT_EQ(m_doc->GetCurRefNo(), 103);
    EXPECT_EQ(m_doc->GoToRef(103)->selected, 1);
    EXPECT_EQ(TzStateImageOf(m_view->GetItemState(2, LVIS_STATEIMAGEMASK)), 2);
    Click(2, 30);  // the label: selects only
    EXPECT_EQ(m_doc->GoToRef(103)->selected, 1);
    EXPECT_EQ(g_beeps, 0);
    Click(3, 4);  // deleted: refused
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(m_doc->GoToRef(104)->selected, 0);
    EXPECT_EQ(m_doc->GetCurRefNo(), 104);
}

// A user without the author right marks nothing: a beep, no message.
TEST_F(RefTable, StateIconOfAReadOnlyFileOnlyBeeps) {
    m_user.SetAuthorWord(0);
    Open();
    ASSERT_TRUE(m_doc->IsReadOnly());
    Click(2, 4);
    EXPECT_EQ(g_beeps, 1);
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(m_doc->GoToRef(103)->selected, 0);
    EXPECT_EQ(TzStateImageOf(m_view->GetItemState(2, LVIS_STATEIMAGEMASK)), 1);
}

TEST_F(RefTable, RemovingTheLastReferenceDeletesItsRow) {
    Open();
    m_doc->SelectRef(105);
    m_boxes.Answer(IDYES);
    m_doc->RunCommand(32976);  // delete toggle, then remove
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0].rfind("DBS130 Remove Ref Number 105", 0), 0u);
    EXPECT_EQ(Order(), (std::vector<int>{101, 102, 103, 104}));
    EXPECT_EQ(SelectedRef(), 104);
    EXPECT_EQ(m_view->GetCurrentRow(), 3);
}

// The rows follow the record the hint names: a rewrite of another record
// than the current one, an append, and never a keyword-tree hint.
TEST_F(RefTable, RowsFollowTheRecordHints) {
    Open();
    m_doc->GoToRef(103)->texts[2] = "Bees and Wasps";
    ASSERT_TRUE(m_doc->ReplaceRef(103));
    EXPECT_EQ(m_view->GetItemText(2, 3), "Bees and Wasps");
    EXPECT_EQ(m_view->GetItemText(0, 3), "Soil");
    EXPECT_EQ(SelectedRef(), 101);

    CFixedLenRecHint hint;
    hint.m_index = 4;
    m_doc->UpdateAllViews(nullptr, (TzLParam(kRefHintKWTree | kRefHintSelected) << 16) | 4, &hint);
    EXPECT_EQ(SelectedRef(), 101);

    m_doc->AppendRef();
    EXPECT_EQ(Order(), (std::vector<int>{101, 102, 103, 104, 105, 106}));
    EXPECT_EQ(m_view->GetItemText(5, 0), "106");
}

TEST_F(RefTable, ARecordWithAnotherNumberShowsAnEmptyRow) {
    std::vector<Ref> refs = Five();
    refs[2].refNo = 999;
    Open(refs);
    for (int c = 0; c < 7; ++c) EXPECT_EQ(m_view->GetItemText(2, c), "") << c;
    EXPECT_EQ(m_view->GetItemText(3, 0), "104");
}

TEST_F(RefTable, ContextMenuFollowsTheDocument) {
    Open();
    m_doc->SelectRef(102);
    m_doc->RunCommand(33011);  // source: Key102
    std::unique_ptr<QMenu> menu(m_view->MakeContextMenu());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 14);
    EXPECT_EQ(items[4]->text(), "Mark reference\tCtrl+M");
    EXPECT_FALSE(items[7]->isChecked());
    EXPECT_FALSE(items[12]->isEnabled());  // no target
    EXPECT_TRUE(items[13]->isEnabled());
    EXPECT_TRUE(items[3]->isSeparator());
}

// An item chosen from the pop-up menu runs its command on the current
// reference: the menu is opened as the right button opens it and the item
// taken with the keyboard.
TEST_F(RefTable, AChosenContextMenuItemRunsItsCommand) {
    Open();
    m_doc->SelectRef(103);
    auto choose = [&](const QString& text) {
        QString shown;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            timer.stop();
            for (QAction* a : menu->actions())
                if (a->text() == text) menu->setActiveAction(a);
            shown = menu->activeAction() ? menu->activeAction()->text() : QString();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
        });
        timer.start(5);
        m_view->OnContextMenu({10, 10});
        EXPECT_EQ(shown, text);
    };
    choose("Mark reference\tCtrl+M");
    EXPECT_EQ(m_doc->GoToRef(103)->selected, 1);
    EXPECT_EQ(m_doc->GoToRef(101)->selected, 0);
    choose("Select active as target");
    std::unique_ptr<QMenu> menu(m_view->MakeContextMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions()[12]->isEnabled());  // a target now
}

// A right click makes the clicked row's reference current, so that Edit
// Reference Notes from its pop-up menu opens and stores that reference's
// notes, not those of the row current before.
TEST_F(RefTable, RightClickedRowIsTheOneTheNotesEditorEdits) {
    CTzRefManager manager(&m_app);
    m_app.manager = &manager;
    Open();
    ASSERT_EQ(m_doc->GetCurRefNo(), 101);
    RightClickAndChoose(4, "Edit Reference Notes");
    EXPECT_EQ(m_doc->GetCurRefNo(), 105);
    EXPECT_EQ(SelectedRef(), 105);
    CTzDEdit* editor = nullptr;
    for (CView* view : m_doc->GetViews())
        if (auto* e = dynamic_cast<CTzDEdit*>(view)) editor = e;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetParentFrame()->GetWindowText(), "Edit Notes for Reference Key105");
    editor->GetEditCtrl()->insertPlainText("Lent out.");
    EXPECT_TRUE(editor->RunCommand(57603));  // Save
    EXPECT_EQ(m_doc->GoToRef(105)->texts[9], "Lent out.");
    EXPECT_EQ(m_doc->GoToRef(101)->texts[9], "");

    // A right click beside the rows keeps the current reference.
    const QPoint below(10, m_view->GetListCtrl()->viewport()->height() - 2);
    QMouseEvent press(QEvent::MouseButtonPress, below, below, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view->GetListCtrl()->viewport(), &press);
    EXPECT_EQ(m_doc->GetCurRefNo(), 105);
    m_app.manager = nullptr;
}

}  // namespace
