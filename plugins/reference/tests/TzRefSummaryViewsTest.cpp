// The summary view, the keyword link list and the keyword tree view on the
// sample reference file, in process under a real main frame offscreen: the
// views are opened by the document's commands and driven through their
// window messages, commands and tree control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzAddKW.h"
#include "TzQtTestApp.h"
#include "TzRefDoc.h"
#include "TzRefMgr.h"
#include "TzRefViews.h"
#include "TzSCFrame.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/Text.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;

namespace {

int g_beeps = 0;
void CountBeep() { ++g_beeps; }

using Lines = std::vector<std::string>;

// name:numbers for every entry of a list, in list order.
Lines Dump(const CTzRList* list) {
    Lines lines;
    for (std::size_t i = 0; list && i < list->GetCount(); ++i) {
        const CTzRLE& e = *list->GetAt(i);
        std::string line = e.GetName() + ":";
        for (std::size_t n = 0; n < e.GetNumbers().GetCount(); ++n)
            line += (n ? "," : "") + std::to_string(e.GetNumbers().GetAt(n));
        lines.push_back(line);
    }
    return lines;
}

// "name:numbers" of the entry named name; empty when there is none.
std::string EntryOf(CTzRList* list, const std::string& name) {
    const CTzRLE* entry = list->FindName(name);
    if (!entry) return {};
    std::string line = entry->GetName() + ":";
    for (std::size_t n = 0; n < entry->GetNumbers().GetCount(); ++n)
        line += (n ? "," : "") + std::to_string(entry->GetNumbers().GetAt(n));
    return line;
}

class RefSummaryViews : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzrefsumviews");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        for (const char* name : {"RefFile.flr", "RefFile.flk"})
            fs::copy_file(fs::path(TZ_SOURCE_DIR) / "samples" / "KB1" / name, m_root / "KB1" / name);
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
        m_doc = dynamic_cast<CTzRefDocument*>(TzRefTableTemplate()->OpenDocumentFile("C:\\KB1\\RefFile.flr"));
        ASSERT_NE(m_doc, nullptr);
        Settle();
    }
    void TearDown() override {
        CTzRefDocument::SetKWDialogRunner(nullptr);
        while (CDocument* doc = TzFindRefDoc()) {
            if (auto* refDoc = dynamic_cast<CTzRefDocument*>(doc)) refDoc->SaveKeywordTree();
            doc->OnCloseDocument();
        }
        m_frame->SendMessage(WM_CLOSE);
        Settle();
        CTzRefDocument::SetBeep(m_oldBeep);
        tz::SetDriveMapping('C', {});
        fs::remove_all(m_root);
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    template <typename View>
    View* Find() const {
        for (CView* view : m_doc->GetViews())
            if (auto* v = dynamic_cast<View*>(view)) return v;
        return nullptr;
    }
    CTzRefView* OpenSummary() {
        m_doc->RunCommand(32992);
        Settle();
        return Find<CTzRefView>();
    }
    const std::string& Title(int refNo) { return m_doc->GoToRef(refNo)->texts[2]; }
    // Clicks (or double-clicks) the middle of cell (column, line).
    static void Click(CTzView* view, int line, int column, bool twice = false) {
        const int cw = view->Lines().CharWidth(), lh = view->Lines().LineHeight();
        const TzLParam at = TzMakePointParam(column * cw + cw / 2, line * lh + lh / 2);
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        if (twice) view->SendMessage(0x0203, MK_LBUTTON, at);
    }
    static int LineOf(const CTzView* view, const std::string& text) {
        const Lines& lines = view->Lines().Lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == text) return int(i);
        return -1;
    }
    static std::string FrameTitle(CView* view) { return view->GetParentFrame()->GetWindowText(); }

    fs::path m_root;
    CTzTestApp m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
    CTzRefDocument* m_doc = nullptr;
    CTzRefDocument::BeepFn m_oldBeep = nullptr;
};

// ---- the summary view ------------------------------------------------------------------

TEST(SummaryWrap, FieldLinesWrapAtTheirAllowance) {
    const std::string label = "title ............: ";
    const std::string c = "\r\n";
    const std::string prefix = "                  : ";
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {label + std::string(150, 'x'),
         {label + std::string(60, 'x'), prefix + std::string(60, 'x'), prefix + std::string(30, 'x')}},
        // A break after the last blank within the allowance; the blank stays.
        {label + std::string(50, 'a') + " " + std::string(20, 'b'),
         {label + std::string(50, 'a') + " ", prefix + std::string(20, 'b')}},
        // A CR LF within the allowance ends the line and stays on it.
        {label + "one" + c + "two", {label + "one" + c, prefix + "two"}},
        {label + "short", {label + "short"}},
    };
    for (const auto& t : cases) EXPECT_EQ(TzWrapSummaryField(t.text), t.lines) << t.text;
}

// A first run has no "ActiveView": with the summary off the view shows the
// keyword tree, each keyword followed by its titles as links.
TEST_F(RefSummaryViews, FirstRunShowsTheGroupKeywordList) {
    CTzRefManager manager(&m_app);
    EXPECT_EQ(manager.ShowRefSummary(0, 0), 0);
    CTzRefView* view = Find<CTzRefView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetViewMode(), 5);
    EXPECT_TRUE(m_doc->IsSummaryOn());
    EXPECT_EQ(FrameTitle(view), "Reference Summary");
    EXPECT_EQ(view->GetParentFrame()->GetWidget()->geometry(), QRect(0, 100, 640, 100));

    m_doc->SetSummary(0);
    EXPECT_EQ(FrameTitle(view), "Group KeyWord List");
    Lines expected;
    const CTzRList* tree = m_doc->GetKeywordTree();
    for (std::size_t i = 0; i < tree->GetCount(); ++i) {
        expected.push_back(tree->GetAt(i)->GetName());
        const CTzRNum& numbers = tree->GetAt(i)->GetNumbers();
        for (std::size_t k = 0; k < numbers.GetCount(); ++k)
            expected.push_back("  ~" + Title(int(numbers.GetAt(k))) + "~");
    }
    EXPECT_EQ(view->Lines().Lines(), expected);
    EXPECT_GT(expected.size(), tree->GetCount());  // the sample files references under its keywords
}

TEST_F(RefSummaryViews, SummaryLeavesOutEmptyOptionalFields) {
    RefRecord ref = *m_doc->GoToRef(103);
    for (auto& text : ref.texts) text.clear();
    ref.texts[0] = "Book";
    ref.texts[1] = "Okafor:2010a";
    ref.texts[7] = "Soil";
    ref.texts[13] = "North Press";
    ref.selected = 1;
    ASSERT_TRUE(m_doc->StoreRef(ref, 103));
    m_doc->SelectRef(103);
    CTzRefView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    const Lines expected = {
        "First/Last Reference Number ..: = 101/112",
        "Current Reference Number .....: = 103",
        "",
        "Reference type ...: Book",
        "Reference id .....: 103",
        "Reference key ....: Okafor:2010a",
        "Item deleted .....: False",
        "Item selected ....: True",
        "title ............: ",
        "author(s) ........: ",
        "keywords .........: Soil",
        "publisher ........: North Press",
    };
    EXPECT_EQ(view->Lines().Lines(), expected);

    // A source key and incomplete indexes add their lines.
    m_doc->RunCommand(33011);
    m_doc->SelectRef(112);
    m_boxes.Answer(IDNO);
    m_doc->RunCommand(32976);  // deleting leaves the indexes incomplete
    m_doc->SelectRef(112);
    const Lines& lines = view->Lines().Lines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[2], "Source/Target RefKey ..: = Okafor:2010a/");
    EXPECT_EQ(lines[4], "Index Lists are incomplete:  Use Options/Build Indexes to include new entries.");
    EXPECT_EQ(lines[LineOf(view, "Item deleted .....: True")], "Item deleted .....: True");
}

// Storing a reference that is not the current one updates the open summary;
// the update must not swap the reference being stored and indexed.
TEST_F(RefSummaryViews, AnOpenSummaryLeavesTheStoredReferenceAlone) {
    m_doc->SelectRef(101);
    CTzRefView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    const int reads = m_doc->GetReadCount();
    RefRecord ref = *m_doc->GoToRef(105);
    ref.texts[2] = "Zebra Fences";
    ASSERT_TRUE(m_doc->StoreRef(ref, 105));
    CTzRIE* filed = m_doc->GetIndexes().Titles()->FindKey("Zebra Fences");
    ASSERT_NE(filed, nullptr);
    EXPECT_EQ(filed->GetNumber(), 105u);
    EXPECT_EQ(m_doc->GetCurrentRef().refNo, 105);
    EXPECT_EQ(m_doc->GetReadCount(), reads + 1);
    EXPECT_EQ(view->Lines().Lines().at(1), "Current Reference Number .....: = 101");
}

// The menu's list commands switch the view between the lists and the
// summary; each is stored and checked.
TEST_F(RefSummaryViews, MenuSwitchesBetweenTheListsAndTheSummary) {
    CTzRefView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->QueryCommand(33053).m_bEnabled);  // no find list yet
    const struct {
        unsigned command;
        int mode;
        const char* title;
        CTzRList* list;
    } cases[] = {
        {32963, 2, "Author List", m_doc->GetIndexes().Authors()},
        {32962, 3, "KeyWord List", m_doc->GetIndexes().Keywords()},
        {32965, 4, "Publisher List", m_doc->GetIndexes().Publishers()},
        {33001, 5, "Group KeyWord List", m_doc->GetKeywordTree()},
        {33007, 6, "Timeline", m_doc->GetIndexes().Timeline()},
        {33030, 7, "RefKey", m_doc->GetIndexes().RefKeys()},
        {33070, 9, "Journal/Conference List", m_doc->GetIndexes().Journals()},
        {32964, 1, "Title List", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(view->RunCommand(c.command));
        EXPECT_EQ(view->GetViewMode(), c.mode);
        EXPECT_EQ(m_app.GetProfileInt("View", "ActiveView", -1), c.mode);
        EXPECT_FALSE(m_doc->IsSummaryOn());
        EXPECT_EQ(view->QueryCommand(c.command).m_nCheck, 1);
        EXPECT_EQ(FrameTitle(view), c.title);
        const std::string first = c.list ? c.list->GetAt(0)->GetName()
                                         : "~" + std::string(m_doc->GetIndexes().Titles()->GetAt(0)->GetKey()) + "~";
        EXPECT_EQ(view->Lines().Lines().at(0), first);
    }
    m_doc->RunCommand(32966);  // the summary toggle
    EXPECT_EQ(FrameTitle(view), "Reference Summary");
    EXPECT_EQ(view->Lines().Lines().at(0).rfind("First/Last Reference Number", 0), 0u);
}

// A name with two references shows the name and their two title links.
TEST_F(RefSummaryViews, AuthorListIndentsTheTitlesOfEachName) {
    CTzRefView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    view->RunCommand(32963);
    CTzRLE* lind = nullptr;
    for (std::size_t i = 0; i < m_doc->GetIndexes().Authors()->GetCount(); ++i)
        if (m_doc->GetIndexes().Authors()->GetAt(i)->GetName().rfind("Lind", 0) == 0)
            lind = m_doc->GetIndexes().Authors()->GetAt(i);
    ASSERT_NE(lind, nullptr);
    ASSERT_EQ(lind->GetNumbers().GetCount(), 2u);
    const int at = LineOf(view, lind->GetName());
    ASSERT_GE(at, 0);
    const Lines& lines = view->Lines().Lines();
    ASSERT_GT(lines.size(), std::size_t(at + 2));
    EXPECT_EQ(lines[at + 1], "  ~" + Title(104) + "~");
    EXPECT_EQ(lines[at + 2], "  ~" + Title(105) + "~");
}

// The manager shows the find list; emptied, the view falls back to the
// summary.
TEST_F(RefSummaryViews, EmptiedFindListFallsBackToTheSummary) {
    CTzRList& found = m_doc->MakeFindList();
    found.AddName("mulch", 103);
    found.AddName("mulch", 107);
    CTzRefManager manager(&m_app);
    ASSERT_EQ(manager.ShowRefView(8, 0), 1);
    CTzRefView* view = Find<CTzRefView>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(m_doc->IsSummaryOn());
    EXPECT_TRUE(view->QueryCommand(33053).m_bEnabled);
    EXPECT_EQ(FrameTitle(view), "Find List");
    EXPECT_EQ(view->Lines().Lines(), (Lines{"mulch", "  ~" + Title(103) + "~", "  ~" + Title(107) + "~"}));

    m_doc->RunCommand(33054);
    EXPECT_EQ(FrameTitle(view), "Reference Summary");
    EXPECT_EQ(view->Lines().Lines().at(0).rfind("First/Last Reference Number", 0), 0u);

    ASSERT_EQ(manager.ShowRefView(0, 0), 1);
    EXPECT_TRUE(m_doc->IsSummaryOn());
    EXPECT_EQ(m_app.GetProfileInt("View", "ActiveView", -1), 0);
}

// Clicking a title makes its reference current (of two equal titles the
// first); double-clicking opens the preferred edit view.
TEST_F(RefSummaryViews, TitleLinksSelectAndOpenTheirReference) {
    RefRecord twin = *m_doc->GoToRef(110);
    twin.texts[2] = Title(104);
    ASSERT_TRUE(m_doc->StoreRef(twin, 110));
    CTzRefView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    view->RunCommand(32964);
    const std::string link = "~" + Title(104) + "~";
    const int first = LineOf(view, link);
    ASSERT_GE(first, 0);
    ASSERT_EQ(view->Lines().Line(first + 1), link);

    m_doc->SelectRef(101);
    Click(view, first + 1, 2);
    EXPECT_EQ(m_doc->GetCurRefNo(), 104);
    EXPECT_EQ(view->GetSelectedLinkText(), Title(104));

    m_doc->SelectRef(101);
    Click(view, LineOf(view, "~" + Title(107) + "~"), 0, true);
    EXPECT_EQ(m_doc->GetCurRefNo(), 107);
    EXPECT_NE(Find<CTzFormView>(), nullptr);  // preferred edit view 1
}

TEST_F(RefSummaryViews, FieldEditorCommandsNeedALinkOrTheSummary) {
    CTzRefView* view = OpenSummary();
    ASSERT_NE(view, nullptr);
    m_doc->SetSummary(0);
    view->RunCommand(33021);
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(view->GetFieldRequest()[3], "");
    m_doc->SetSummary(1);
    view->RunCommand(33022);
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(view->GetFieldRequest(), (std::array<std::string, 4>{"RefDoc", "flr", "", "Abstract"}));
}

// ---- the keyword tree frame ---------------------------------------------------------------

class KeywordTreeFrame : public RefSummaryViews {
protected:
    void SetUp() override {
        RefSummaryViews::SetUp();
        CTzRList* tree = m_doc->GetKeywordTree();
        ASSERT_NE(tree, nullptr);
        for (uint32_t n : {101u}) tree->AddName("Optics", n);
        for (uint32_t n : {107u, 102u, 105u}) tree->AddName("Lasers", n);
        tree->AddName("Physics", 0);
        tree->AddName("Physics\\Lasers", 104);
        tree->AddName("Empty", 0);
        m_doc->RunCommand(33009);
        Settle();
        m_tree = Find<CTzTView>();
        m_links = Find<CTzLView>();
        ASSERT_NE(m_tree, nullptr);
        ASSERT_NE(m_links, nullptr);
    }
    QTreeWidget* Widget() const { return m_tree->Tree(); }
    QTreeWidgetItem* Item(const Lines& path) {
        QTreeWidgetItem* item = m_tree->FindItem(path);
        EXPECT_NE(item, nullptr) << path.back();
        return item;
    }
    void Select(const Lines& path) { Widget()->setCurrentItem(Item(path)); }
    void Expand(const Lines& path) { Item(path)->setExpanded(true); }
    // A point on the item's label.
    QPoint LabelPoint(const Lines& path) {
        const QRect rect = Widget()->visualItemRect(Item(path));
        return {rect.left() + 20, rect.center().y()};
    }
    void Drag(const Lines& from, const Lines& onto, bool ctrl) {
        m_tree->BeginDrag(Item(from));
        m_tree->DragMove(LabelPoint(onto));
        m_tree->EndDrag(LabelPoint(onto), ctrl);
    }
    Lines Roots() const {
        Lines roots;
        for (int i = 0; i < Widget()->topLevelItemCount(); ++i) roots.push_back(TzFromQString(Widget()->topLevelItem(i)->text(0)));
        return roots;
    }
    static std::pair<int, int> Images(QTreeWidgetItem* item) {
        return {item->data(0, CTzTView::kImageRole).toInt(), item->data(0, CTzTView::kSelImageRole).toInt()};
    }

    CTzTView* m_tree = nullptr;
    CTzLView* m_links = nullptr;
};

TEST_F(KeywordTreeFrame, OpensBesideTheLinksWithTheFirstKeywordSelected) {
    auto* frame = dynamic_cast<CTzSCFrame*>(m_tree->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetPane(0), m_tree);
    EXPECT_EQ(frame->GetPane(1), m_links);
    EXPECT_EQ(frame->GetWindowText(), "Reference Keywords");
    EXPECT_EQ(Roots(), (Lines{"Empty", "Herbs", "Lasers", "Optics", "Orchard", "Physics", "Soil", "Vegetables", "Water"}));
    EXPECT_EQ(Widget()->currentItem(), Widget()->topLevelItem(0));
    EXPECT_EQ(m_doc->GetKWCurrentId(), CTzTView::ItemId(Widget()->topLevelItem(0)));
}

// Selecting a keyword lists its titles in reference number order; a
// keyword without references, or none, lists nothing.
TEST_F(KeywordTreeFrame, SelectingAKeywordListsItsTitles) {
    Select({"Lasers"});
    EXPECT_EQ(m_links->Lines().Lines(),
              (Lines{"~" + Title(102) + "~", "~" + Title(105) + "~", "~" + Title(107) + "~"}));
    Select({"Empty"});
    EXPECT_TRUE(m_links->Lines().Lines().empty());

    // An emptied tree leaves nothing selected: identifier 0, no titles.
    Select({"Lasers"});
    CTzRList* tree = m_doc->GetKeywordTree();
    while (tree->GetCount() > 0) {
        std::size_t last = tree->GetCount() - 1;
        tree->RemoveId(tree->GetAt(last)->GetId());
    }
    m_doc->UpdateAllViews(nullptr, CTzTView::kKWTreeHint, nullptr);
    EXPECT_EQ(Widget()->topLevelItemCount(), 0);
    EXPECT_EQ(m_doc->GetKWCurrentId(), 0u);
    EXPECT_TRUE(m_links->Lines().Lines().empty());
}

// Double-clicking a title makes it current and opens the preferred edit
// view; "Edit Reference" waits for a clicked title.
TEST_F(KeywordTreeFrame, TitlesOpenThePreferredEditView) {
    Select({"Lasers"});
    std::unique_ptr<QMenu> menu(m_links->BuildContextMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().at(0)->text(), "Edit Reference");
    EXPECT_FALSE(menu->actions().at(0)->isEnabled());

    const struct {
        int edView;
        int line;
        int refNo;
        bool form;
    } cases[] = {{0, 0, 102, false}, {4, 2, 107, false}, {1, 1, 105, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edView);
        m_doc->SetRefEdView(c.edView);
        m_doc->SelectRef(101);
        Click(m_links, c.line, 1, true);
        EXPECT_EQ(m_doc->GetCurRefNo(), c.refNo);
        EXPECT_EQ(Find<CTzFormView>() != nullptr, c.form);
    }
    menu.reset(m_links->BuildContextMenu());
    EXPECT_TRUE(menu->actions().at(0)->isEnabled());
    EXPECT_FALSE(m_links->QueryCommand(32976).m_bEnabled);
}

// Losing the focus clears the selected title, unless a context menu took it.
TEST_F(KeywordTreeFrame, FocusLossClearsTheSelectedTitle) {
    Select({"Lasers"});
    Click(m_links, 1, 1);
    ASSERT_EQ(m_links->GetSelectedLinkText(), Title(105));
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(m_links->GetWidget(), &popup);
    EXPECT_EQ(m_links->GetSelectedLinkText(), Title(105));
    QFocusEvent away(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(m_links->GetWidget(), &away);
    EXPECT_EQ(m_links->GetSelectedLinkText(), "");
    EXPECT_FALSE(m_links->QueryCommand(33015).m_bEnabled);
}

// Dragging Lasers onto Optics files its references under Optics\Lasers;
// without Ctrl the Lasers entry goes, with Ctrl it stays.
TEST_F(KeywordTreeFrame, DragMovesOrCopiesAKeywordsReferences) {
    const struct {
        bool ctrl;
        std::string lasers;
    } cases[] = {{false, ""}, {true, "Lasers:102,105,107"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ctrl);
        CTzRList* tree = m_doc->GetKeywordTree();
        if (!tree->FindName("Lasers")) {
            for (uint32_t n : {107u, 102u, 105u}) tree->AddName("Lasers", n);
            tree->RemoveId(tree->FindName("Optics\\Lasers")->GetId());
            m_doc->UpdateAllViews(nullptr, CTzTView::kKWTreeHint, nullptr);
        }
        Drag({"Lasers"}, {"Optics"}, c.ctrl);
        EXPECT_TRUE(m_doc->IsKWTreeModified());
        EXPECT_EQ(EntryOf(tree, "Optics\\Lasers"), "Optics\\Lasers:102,105,107");
        EXPECT_EQ(EntryOf(tree, "Lasers"), c.lasers);
        EXPECT_EQ(m_tree->FindItem({"Lasers"}) != nullptr, c.ctrl);
        Expand({"Optics"});
        EXPECT_NE(m_tree->FindItem({"Optics", "Lasers"}), nullptr);
    }
    EXPECT_EQ(g_beeps, 0);
}

TEST_F(KeywordTreeFrame, DropsThatFileNothingNew) {
    CTzRList* tree = m_doc->GetKeywordTree();
    Expand({"Physics"});
    // The same last part: the references join that keyword itself.
    Drag({"Lasers"}, {"Physics", "Lasers"}, false);
    EXPECT_EQ(tree->FindName("Lasers"), nullptr);
    EXPECT_EQ(tree->FindName("Physics\\Lasers\\Lasers"), nullptr);
    EXPECT_EQ(EntryOf(tree, "Physics\\Lasers"), "Physics\\Lasers:102,104,105,107");

    // Beside the items: the dragged item is selected again, nothing changes.
    const Lines before = Dump(tree);
    const QRect optics = Widget()->visualItemRect(Item({"Optics"}));
    m_tree->BeginDrag(Item({"Optics"}));
    m_tree->DragMove(LabelPoint({"Orchard"}));
    EXPECT_EQ(Widget()->currentItem(), Item({"Orchard"}));
    m_tree->EndDrag({Widget()->viewport()->width() - 2, optics.center().y()}, false);
    EXPECT_EQ(Widget()->currentItem(), Item({"Optics"}));
    EXPECT_FALSE(m_tree->IsDragging());
    EXPECT_EQ(Dump(tree), before);

    // Onto its own child: refused with a beep.
    Expand({"Orchard"});
    Drag({"Orchard"}, {"Orchard", "Pruning"}, false);
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(Dump(tree), before);
    // Onto its own parent: it would be filed under itself and lost on the move.
    Drag({"Orchard", "Pruning"}, {"Orchard"}, false);
    EXPECT_EQ(g_beeps, 2);
    EXPECT_EQ(Dump(tree), before);
}

// Moving an entry with entries below it empties its numbers but keeps it.
TEST_F(KeywordTreeFrame, CommandsMoveAnEntryWithEntriesBelowIt) {
    CTzRList* tree = m_doc->GetKeywordTree();
    tree->AddName("Orchard", 106);
    Select({"Orchard"});
    m_tree->RunCommand(33011);
    EXPECT_FALSE(m_tree->QueryCommand(33014).m_bEnabled);
    Select({"Water"});
    m_tree->RunCommand(33012);
    std::unique_ptr<QMenu> menu(m_tree->BuildContextMenu());
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 12);
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_TRUE(items[4]->isEnabled());
    EXPECT_EQ(items[11]->text(), "Remove all Ref from KWTree");

    ASSERT_TRUE(m_tree->RunCommand(33014));
    EXPECT_FALSE(m_tree->HasSource());
    EXPECT_FALSE(m_tree->HasTarget());
    ASSERT_NE(tree->FindName("Orchard"), nullptr);
    EXPECT_TRUE(tree->FindName("Orchard")->GetNumbers().IsEmpty());
    EXPECT_EQ(tree->FindName("Water\\Orchard")->GetNumbers().Last(), 106u);
    EXPECT_NE(m_tree->FindItem({"Orchard"}), nullptr);

    // Without both ends the command is disabled, and a copy only beeps.
    EXPECT_FALSE(m_tree->QueryCommand(33013).m_bEnabled);
    const Lines before = Dump(tree);
    m_tree->OnCopyBranch();
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(Dump(tree), before);
}

// Collapsing shows the closed images; expanding rebuilds the children.
TEST_F(KeywordTreeFrame, ExpandingRebuildsTheChildrenFromTheList) {
    Expand({"Soil"});
    EXPECT_EQ(Images(Item({"Soil"})), std::make_pair(2, 3));
    m_doc->GetKeywordTree()->AddName("Soil\\Peat", 0);  // no update: not shown yet
    EXPECT_EQ(m_tree->FindItem({"Soil", "Peat"}), nullptr);
    Item({"Soil"})->setExpanded(false);
    EXPECT_EQ(Images(Item({"Soil"})), std::make_pair(0, 1));
    Expand({"Soil"});
    EXPECT_NE(m_tree->FindItem({"Soil", "Peat"}), nullptr);
}

// An entry whose root has no entry of its own is nobody's child: neither the
// filling, the update nor an expansion puts it below the root before it. A
// root that sorts between another root and its children takes none of them.
TEST_F(KeywordTreeFrame, AChildWithoutItsRootStaysOutOfTheRootBeforeIt) {
    m_doc->GetKeywordTree()->AddName("Plants\\Moss", 106);  // sorts behind Physics\Lasers
    m_doc->GetKeywordTree()->AddName("Physics-2", 0);  // between Physics and its children
    m_doc->UpdateAllViews(nullptr, CTzTView::kKWTreeHint, nullptr);
    EXPECT_NE(m_tree->FindItem({"Physics-2"}), nullptr);
    EXPECT_EQ(m_tree->FindItem({"Physics", "Moss"}), nullptr);
    Expand({"Physics"});
    EXPECT_NE(m_tree->FindItem({"Physics", "Lasers"}), nullptr);
    EXPECT_EQ(m_tree->FindItem({"Physics", "Moss"}), nullptr);
    m_tree->FillTree();
    QTreeWidgetItem* physics = Item({"Physics"});
    ASSERT_NE(physics, nullptr);
    ASSERT_EQ(physics->childCount(), 1);
    EXPECT_EQ(physics->child(0)->text(0), "Lasers");
    EXPECT_EQ(Item({"Physics-2"})->childCount(), 0);
}

// A root the dialog adds takes its sorted place; open items stay open.
TEST_F(KeywordTreeFrame, NewRootFromTheDialogKeepsTheOthersOpen) {
    Expand({"Soil"});
    CTzRefDocument::SetKWDialogRunner([](CTzAddKW& dialog) {
        dialog.Model().EditChanged("Meadow");
        dialog.Model().NewRoot();
        dialog.done(QDialog::Accepted);
        return IDOK;
    });
    m_doc->RunCommand(33010);
    EXPECT_EQ(Roots(),
              (Lines{"Empty", "Herbs", "Lasers", "Meadow", "Optics", "Orchard", "Physics", "Soil", "Vegetables", "Water"}));
    EXPECT_TRUE(Item({"Soil"})->isExpanded());
    EXPECT_NE(m_tree->FindItem({"Soil", "Compost"}), nullptr);
}

// The pointer drives the drag: press on Lasers, move onto Optics, release
// with Ctrl held copies.
TEST_F(KeywordTreeFrame, MouseDragWithCtrlCopies) {
    QWidget* viewport = Widget()->viewport();
    const QPoint from = LabelPoint({"Lasers"}), to = LabelPoint({"Optics"});
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers mods) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, mods);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(m_tree->IsDragging());
    send(QEvent::MouseMove, to + QPoint(1, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    EXPECT_FALSE(m_tree->IsDragging());
    CTzRList* tree = m_doc->GetKeywordTree();
    ASSERT_NE(tree->FindName("Optics\\Lasers"), nullptr);
    EXPECT_EQ(tree->FindName("Optics\\Lasers")->GetNumbers().GetCount(), 3u);
    EXPECT_EQ(tree->FindName("Lasers")->GetNumbers().GetCount(), 3u);
}

}  // namespace
