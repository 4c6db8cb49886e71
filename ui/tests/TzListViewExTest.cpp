// The report list view with its cell editor, offscreen: a small list of
// three rows and four columns in a child frame of a real main frame, driven
// by mouse and key events sent to its widgets.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <strings.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TzQtTestApp.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/Text.h"
#include "tz/ui/lists/TzListViewEx.h"
#include "tz/platform/Text.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace {

int g_beeps = 0;
void CountBeep() { ++g_beeps; }

}  // namespace

class TzListTestDoc : public CDocument {
    TZ_DECLARE_DYNCREATE(TzListTestDoc)
};
TZ_IMPLEMENT_DYNCREATE(TzListTestDoc, CDocument)

// Records what the list hands to its subclass.
class TzListTestView : public CListViewEx {
    TZ_DECLARE_DYNCREATE(TzListTestView)

public:
    void SelectRow(int row) override { calls.push_back("select " + std::to_string(row)); }
    void MoveRow(bool down) override { calls.push_back(down ? "down" : "up"); }
    bool SaveRecord(intptr_t data) override {
        calls.push_back("save " + std::to_string(data));
        return true;
    }
    bool CancelRecord(intptr_t data) override {
        calls.push_back("cancel " + std::to_string(data));
        return true;
    }
    std::vector<std::string> calls;
};
TZ_IMPLEMENT_DYNCREATE(TzListTestView, CListViewEx)

namespace {

class TzListViewExTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        g_beeps = 0;
        m_oldBeep = CListViewEx::SetBeep(&CountBeep);
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_frame->GetWidget()->resize(900, 600);
        m_frame->GetWidget()->show();
        m_tmpl = std::make_unique<CMultiDocTemplate>(150, "\nList\n\n\n\n\n", TZ_RUNTIME_CLASS(TzListTestDoc),
                                                     m_frame->GetChildFrameClass(), TZ_RUNTIME_CLASS(TzListTestView));
        m_doc = m_tmpl->CreateNewDocument();
        ASSERT_NE(m_doc, nullptr);
        m_doc->m_bAutoDelete = false;
        CMDIChildWnd* child = m_tmpl->CreateNewFrame(m_doc);
        ASSERT_NE(child, nullptr);
        m_tmpl->InitialUpdateFrame(child, m_doc, true);
        m_view = dynamic_cast<TzListTestView*>(m_doc->GetViews().at(0));
        ASSERT_NE(m_view, nullptr);
        auto* sub = dynamic_cast<QMdiSubWindow*>(child->GetWidget());
        sub->showNormal();
        sub->setGeometry(0, 0, 500, 300);
        const char* headings[] = {"No", "Name", "Town", "Note"};
        for (int c = 0; c < 4; ++c) m_view->InsertColumn(c, headings[c], c == 3 ? LVCFMT_RIGHT : LVCFMT_LEFT, 100);
        for (int r = 0; r < 3; ++r) {
            TzListItem item;
            item.data = 10 + r;
            item.texts = {std::to_string(r + 1), "name" + std::to_string(r), "town" + std::to_string(r), "note"};
            m_view->InsertItem(r, item);
        }
        Settle();
    }
    void TearDown() override {
        m_doc->OnCloseDocument();
        Settle();
        delete m_doc;
        m_frame->SendMessage(WM_CLOSE);
        Settle();
        CListViewEx::SetBeep(m_oldBeep);
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QTreeView* Tree() { return m_view->GetListCtrl(); }
    QPoint CellPoint(int row, int column) {
        const TzRect r = m_view->GetCellRect(row, column);
        return QPoint(r.left + 5, (r.top + r.bottom) / 2);
    }
    void Mouse(QEvent::Type type, QPoint at) {
        QWidget* vp = Tree()->viewport();
        QMouseEvent e(type, at, vp->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &e);
    }
    void Click(int row, int column) {
        Mouse(QEvent::MouseButtonPress, CellPoint(row, column));
        Mouse(QEvent::MouseButtonRelease, CellPoint(row, column));
    }
    void DoubleClick(int row, int column) {
        Click(row, column);
        Mouse(QEvent::MouseButtonDblClick, CellPoint(row, column));
        Mouse(QEvent::MouseButtonRelease, CellPoint(row, column));
    }
    static void Key(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QCoreApplication::sendEvent(to, &release);
    }
    void Type(const std::string& text) {
        CFldEdit* edit = m_view->GetFieldEditor();
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromStdString(text));
    }
    std::string EditText() {
        CFldEdit* edit = m_view->GetFieldEditor();
        return edit ? TzFromQString(edit->text()) : "<none>";
    }

    CListViewEx::BeepFn m_oldBeep = nullptr;
    CTzMFrameWnd* m_frame = nullptr;
    std::unique_ptr<CMultiDocTemplate> m_tmpl;
    CDocument* m_doc = nullptr;
    TzListTestView* m_view = nullptr;
};

TEST_F(TzListViewExTest, DoubleClickEditsTheCellUnderItButNeverColumnZero) {
    m_view->EnableFieldEdit(true);
    EXPECT_TRUE(m_view->IsFullRowSelect());
    DoubleClick(1, 0);
    EXPECT_EQ(m_view->GetFieldEditor(), nullptr);
    EXPECT_EQ(m_view->GetFirstSelected(), 1);

    DoubleClick(1, 2);
    CFldEdit* edit = m_view->GetFieldEditor();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(EditText(), "town1");
    EXPECT_EQ(edit->selectedText(), "town1");
    const TzRect cell = m_view->GetCellRect(1, 2);
    EXPECT_EQ(edit->geometry(), QRect(cell.left, cell.top, cell.Width(), cell.Height()));
    EXPECT_EQ(m_view->GetEditItem(), 1);
    EXPECT_EQ(m_view->GetEditColumn(), 2);
}

TEST_F(TzListViewExTest, WithEditingOffClicksPrepareNothingAndTheEditStoresNothing) {
    DoubleClick(0, 2);
    EXPECT_EQ(m_view->GetFieldEditor(), nullptr);
    EXPECT_EQ(m_view->GetEditItem(), -1);
    // Edit Row opens the editor on column 1 all the same.
    m_view->RunCommand(ID_TZ_EDIT_ROW);
    ASSERT_NE(m_view->GetFieldEditor(), nullptr);
    EXPECT_EQ(EditText(), "name0");
    Type("changed");
    Key(m_view->GetFieldEditor(), Qt::Key_Tab);
    EXPECT_EQ(m_view->GetItemText(0, 1), "name0");
    Type("changed");
    Key(m_view->GetFieldEditor(), Qt::Key_Return);
    EXPECT_EQ(m_view->GetItemText(0, 2), "town0");
    EXPECT_FALSE(m_view->IsRowModified());
    EXPECT_TRUE(m_view->calls.empty());
}

// Tab stores the cell and moves on; past the last column it beeps and the
// editor stays. Escape keeps what Tab stored and cancels the row once.
TEST_F(TzListViewExTest, TabStoresAndMovesOnEscapeCancelsTheRowOnce) {
    m_view->EnableFieldEdit(true);
    DoubleClick(2, 1);
    Type("Anna");
    Key(m_view->GetFieldEditor(), Qt::Key_Tab);
    Settle();
    EXPECT_EQ(m_view->GetItemText(2, 1), "Anna");
    EXPECT_TRUE(m_view->IsRowModified());
    EXPECT_EQ(m_view->GetEditColumn(), 2);
    EXPECT_EQ(EditText(), "town2");
    Key(m_view->GetFieldEditor(), Qt::Key_Tab);  // unchanged: stores nothing
    Settle();
    EXPECT_EQ(m_view->GetEditColumn(), 3);
    EXPECT_EQ(g_beeps, 0);
    Key(m_view->GetFieldEditor(), Qt::Key_Tab);
    Settle();
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(m_view->GetEditColumn(), 3);
    ASSERT_NE(m_view->GetFieldEditor(), nullptr);

    Type("typed, then dropped");
    Key(m_view->GetFieldEditor(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(m_view->GetFieldEditor(), nullptr);
    EXPECT_EQ(m_view->calls, std::vector<std::string>{"cancel 12"});
    EXPECT_FALSE(m_view->IsRowModified());
    EXPECT_EQ(m_view->GetItemText(2, 1), "Anna");
    EXPECT_EQ(m_view->GetItemText(2, 3), "note");
}

TEST_F(TzListViewExTest, EnterSavesOnlyAChangedRow) {
    m_view->EnableFieldEdit(true);
    DoubleClick(0, 3);
    Key(m_view->GetFieldEditor(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(m_view->GetFieldEditor(), nullptr);
    EXPECT_TRUE(m_view->calls.empty());

    DoubleClick(0, 3);
    Type("new note");
    Key(m_view->GetFieldEditor(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(m_view->calls, std::vector<std::string>{"save 10"});
    EXPECT_FALSE(m_view->IsRowModified());
    EXPECT_EQ(m_view->GetItemText(0, 3), "new note");
}

TEST_F(TzListViewExTest, TextsAreShortenedToTheirLongestFittingPrefix) {
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(12);
    const QFontMetrics fm(font);
    auto width = [&](const char* text) { return fm.horizontalAdvance(QString::fromLatin1(text)) + 4; };
    const struct {
        const char* text;
        int width;
        const char* shown;
    } cases[] = {
        {"abcdef", width("abcdef"), "abcdef"},  // fits exactly
        {"abcdef", width("ab..."), "ab..."},
        {"abcdef", width("ab...") - 1, "a..."},
        {"abcdef", 1, "a..."},  // one character at least, never "..." alone
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        bool shortened = true;
        EXPECT_EQ(CListViewEx::FitTextToWidth(fm, c.text, c.width, 4, &shortened), c.shown) << c.width;
        EXPECT_EQ(shortened, std::string(c.text) != c.shown);
    }
}

// The sort's order is that of a stable sort by strcasecmp, also where
// texts agree in their first 16 bytes or differ only in case.
TEST(TzListViewExSort, CaseOrderIsAStableCaseBlindSort) {
    const std::vector<std::string> texts = {"beta",  "Alpha", "alpha", "",
                                            "The Garden of Roses and Weeds", "the garden of roses and trees",
                                            "THE GARDEN OF ROSES", "1987", "1987", "alphabet", "\xe9t\xe9"};
    std::vector<const std::string*> pointers;
    for (const std::string& t : texts) pointers.push_back(&t);
    std::vector<int> expected(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) expected[i] = int(i);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return strcasecmp(texts[size_t(a)].c_str(), texts[size_t(b)].c_str()) < 0; });
    EXPECT_EQ(CListViewEx::CaseOrder(pointers), expected);
}

// The order CaseOrder must give: a stable sort by the key order (ASCII
// letters folded, a NUL a byte like any other, a text before its longer
// continuations).
static std::vector<int> ExpectedCaseOrder(const std::vector<std::string>& texts) {
    std::vector<int> expected(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) expected[i] = int(i);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return tz::LessNoCase(texts[size_t(a)], texts[size_t(b)]); });
    return expected;
}

// `count` texts, each a stem, in one of two when `numbered` is set after a
// 16-byte prefix ("No. " and one of `numbered` numbers, so that a few at a
// time agree in their first 16 bytes and go on differently), then a random
// tail of letters, NULs, spaces and bytes above 0x7F, with random case.
static std::vector<std::string> MixedTexts(int count, int numbered, const std::vector<std::string>& stems) {
    std::mt19937 random(7);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        std::string text = stems[random() % stems.size()];
        if (numbered > 0 && random() % 2 == 0) {
            const std::string number = std::to_string(random() % unsigned(numbered));
            text = "No. " + std::string(12 - number.size(), '0') + number + text;
        }
        const size_t tail = random() % 40;
        for (size_t k = 0; k < tail; ++k) text += "aAbB\0\xe9 "[random() % 8];
        for (char& ch : text)
            if (random() % 3 == 0) ch = char(toupper(static_cast<unsigned char>(ch)));
        texts.push_back(text);
    }
    return texts;
}

static std::vector<const std::string*> PointersTo(const std::vector<std::string>& texts) {
    std::vector<const std::string*> pointers;
    for (const std::string& t : texts) pointers.push_back(&t);
    return pointers;
}

// A NUL does not end a text: texts that agree up to a NUL are ordered by
// what follows it, at either side of the first 16 bytes.
TEST(TzListViewExSort, CaseOrderReadsPastANul) {
    using namespace std::string_literals;
    const std::vector<std::string> texts = {"a\0c"s, "A\0B"s, "a"s, "0123456789abcdef-\0z"s,
                                            "0123456789ABCDEF-\0Y"s, "0123456789abcdef-"s};
    EXPECT_EQ(CListViewEx::CaseOrder(PointersTo(texts)), (std::vector<int>{5, 4, 3, 2, 1, 0}));
}

// A list long enough to be sorted on threads: first bytes with only two
// values, one far more common, and runs of thousands that agree in 16 and
// 32 bytes.
static std::vector<std::string> LongMixedTexts() {
    return MixedTexts(60000, 6000,
                      {"19", "19", "19", "20", "1987", "The Garden of Roses", "the garden of roses and weeds, volume ",
                       "THE GARDEN OF ROSES AND WEEDS, VOLUME ONE AND TWO ", std::string("19\0", 3)});
}

// Enough rows for the radix sort, with runs that agree in 16, 32 and more
// bytes up to case, texts that end inside a shared prefix, NULs before and
// after byte 16, and bytes above 0x7F; and a list long enough for threads.
TEST(TzListViewExSort, CaseOrderOfManyTextsIsAStableCaseBlindSort) {
    const std::vector<std::vector<std::string>> lists = {
        MixedTexts(3000, 0,
                   {"", "a", "The Garden of Roses", "the garden of roses and weeds, volume ",
                    std::string("nul\0inside", 11), "1987", "\xe9t\xe9 \xc0 la plage"}),
        LongMixedTexts(),
    };
    for (const std::vector<std::string>& texts : lists)
        EXPECT_EQ(CListViewEx::CaseOrder(PointersTo(texts)), ExpectedCaseOrder(texts)) << texts.size();
}

// Two long lists sorted at once from two threads: the helper threads serve
// one of them, the other is sorted by its own thread alone, and both orders
// are right.
TEST(TzListViewExSort, LongListsSortedAtOnceFromTwoThreads) {
    const std::vector<std::string> texts = LongMixedTexts();
    const std::vector<int> expected = ExpectedCaseOrder(texts);
    std::vector<int> orders[2];
    std::thread other([&] { orders[1] = CListViewEx::CaseOrder(PointersTo(texts)); });
    orders[0] = CListViewEx::CaseOrder(PointersTo(texts));
    other.join();
    EXPECT_EQ(orders[0], expected);
    EXPECT_EQ(orders[1], expected);
}

// The time in nanoseconds each thread of the shared work pool, which the
// column sort's key order splits a long list on, has been running so far, by
// thread id (the pool's threads name themselves; other threads of the
// process are not the sort's).
static std::map<std::string, uint64_t> PoolThreadsRunTime() {
    std::map<std::string, uint64_t> times;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(entry.path() / "comm"), name);
        if (name != "tz work") continue;
        std::ifstream stat(entry.path() / "schedstat");
        uint64_t ns = 0;
        if (stat >> ns) times[entry.path().filename().string()] = ns;
    }
    return times;
}

// The threads that help with a long sort sleep as soon as it is done: in the
// 20 ms after each sort none of them runs for more than a trace of time (a
// wake that came late), where one watching for more work would run on.
TEST(TzListViewExSort, HelperThreadsSleepBetweenSorts) {
    if (!std::ifstream("/proc/thread-self/schedstat")) GTEST_SKIP() << "no scheduler statistics";
    std::mt19937 random(11);
    std::vector<std::string> texts(60000);
    for (std::string& text : texts)
        for (int k = 0; k < 20; ++k) text += char('a' + random() % 26);
    const std::vector<const std::string*> pointers = PointersTo(texts);
    int helpers = 0;  // threads that ran during a sort, over all rounds
    for (int round = 0; round < 10; ++round) {
        const std::map<std::string, uint64_t> start = PoolThreadsRunTime();
        CListViewEx::CaseOrder(pointers);
        const std::map<std::string, uint64_t> sorted = PoolThreadsRunTime();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::map<std::string, uint64_t> settled = PoolThreadsRunTime();
        for (const auto& [tid, ns] : sorted) {
            const auto before = start.find(tid);
            const auto after = settled.find(tid);
            if ((before != start.end() && before->second == ns) || after == settled.end()) continue;
            ++helpers;  // ran during the sort
            // A watch for more work runs on for half a millisecond; a late
            // wake, even under a sanitizer, for far less.
            EXPECT_LT(after->second - ns, 300000u) << "thread " << tid << " ran after sort " << round;
        }
    }
    // On a busy machine the caller may take every part of a round itself.
    if (std::thread::hardware_concurrency() > 1) EXPECT_GT(helpers, 0) << "no sort had a helper";
}

TEST_F(TzListViewExTest, RowKeysGoToTheSubclassAndEndAloneOnlyScrolls) {
    m_view->SetColumnWidth(3, 900);
    Settle();
    QScrollBar* bar = Tree()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    Key(Tree(), Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    Key(Tree(), Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(m_view->calls.empty());
    Key(Tree(), Qt::Key_End, Qt::ControlModifier);
    Key(Tree(), Qt::Key_Home, Qt::ControlModifier);
    Key(Tree(), Qt::Key_Down);
    Key(Tree(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(m_view->calls, (std::vector<std::string>{"select 2", "select 0", "down", "up"}));
}

TEST_F(TzListViewExTest, ClientWidthSelectionNeedsFullRowSelection) {
    EXPECT_TRUE(m_view->EnableFullRowSelect(false));
    EXPECT_FALSE(m_view->EnableFullRowSelect(false));
    EXPECT_FALSE(m_view->EnableClientWidthSelect(true));
    EXPECT_FALSE(m_view->IsClientWidthSelect());
    m_view->EnableFullRowSelect(true);
    EXPECT_TRUE(m_view->EnableClientWidthSelect(true));
    EXPECT_TRUE(m_view->IsClientWidthSelect());
}

}  // namespace
