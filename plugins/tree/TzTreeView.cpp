#include "TzTreeView.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <memory>

#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/platform/Text.h"

namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr int kBuiltRole = Qt::UserRole + 1;
constexpr const char* kPlaceholder = "Only child";

// Commands of the tree view and its frame.
constexpr unsigned ID_TREE_SELECT_SOURCE = 33011;
constexpr unsigned ID_TREE_SELECT_TARGET = 33012;
constexpr unsigned ID_TREE_COPY_BRANCH = 33013;
constexpr unsigned ID_TREE_MOVE_BRANCH = 33014;
constexpr unsigned ID_TREE_REFRESH = 33246;
constexpr unsigned ID_TREE_CLOSE_VIEW = 33264;
constexpr unsigned ID_DELETE_REFERENCE = 32976;
constexpr unsigned ID_FILE_SAVE = 57603;
constexpr unsigned ID_TEST_FUNCTION_ONE = 33189;
constexpr unsigned ID_TZB_TREE = 33245;

std::string Text(const QTreeWidgetItem* item) { return TzFromQString(item->text(0)); }

// A topic's item text: its file name without the extension, unless the
// only "." is the first character.
std::string TopicText(const std::string& file) {
    const std::size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// Our four images: a folder closed and open, each plain and selected.
QIcon FolderIcon(bool open) {
    QIcon icon;
    for (bool selected : {false, true}) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        const QColor body = selected ? QColor(40, 90, 200) : QColor(210, 170, 60);
        p.setPen(body.darker());
        p.setBrush(body);
        p.drawRect(1, 4, 13, 10);
        p.drawRect(1, 2, 6, 2);
        if (open) {
            p.setBrush(body.lighter(140));
            p.drawPolygon(QPolygon({QPoint(3, 8), QPoint(15, 8), QPoint(13, 14), QPoint(1, 14)}));
        }
        icon.addPixmap(pixmap, selected ? QIcon::Selected : QIcon::Normal);
    }
    return icon;
}

// While any tree view lives, bit 0x80 of the user's node-document option
// word is set; the value it had before the first is restored after the last.
int g_treeViews = 0;
bool g_savedBit = false;

CTzUser* User() {
    CTzApp* app = TzGetApp();
    return app ? app->GetUser() : nullptr;
}

// The tree widget: a press and a pull start a drag; the release drops on
// the item under the pointer. A drop changes nothing.
class TzTreeWidget : public QTreeWidget {
public:
    TzTreeWidget(QWidget* parent, CTzTreeView* view) : QTreeWidget(parent), m_view(view) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) return;  // the context menu comes on release
        QTreeWidget::mousePressEvent(event);
        m_pressAt = event->pos();
        m_pressed = itemAt(event->pos());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_dragging && m_pressed && (event->buttons() & Qt::LeftButton) &&
            (event->pos() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            m_view->BeginDrag(m_pressed);
        }
        if (m_dragging) {
            if (QTreeWidgetItem* under = itemAt(event->pos())) setCurrentItem(under);
            return;
        }
        QTreeWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (m_dragging) {
            m_dragging = false;
            m_view->Drop(itemAt(event->pos()));
            viewport()->update();
        }
        m_pressed = nullptr;
        QTreeWidget::mouseReleaseEvent(event);
    }

private:
    CTzTreeView* m_view;
    QPoint m_pressAt;
    QTreeWidgetItem* m_pressed = nullptr;
    bool m_dragging = false;
};

}  // namespace

void TzSortNodeNames(std::vector<std::string>& names) {
    if (names.size() < 2) return;
    TzLog("VSS123 Start Sort String List.", 16);
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return tz::CompareNoCase(a, b) < 0; });
}

// ---------------------------------------------------------------- the frame

TZ_IMPLEMENT_DYNCREATE(CTzTreeCFrame, CMDIChildWnd)

TZ_BEGIN_MESSAGE_MAP(CTzTreeCFrame, CMDIChildWnd)
    TZ_ON_COMMAND(ID_TEST_FUNCTION_ONE, OnToggleTree)
    TZ_ON_UPDATE_COMMAND_UI(ID_TZB_TREE, OnUpdateTzTree)
TZ_END_MESSAGE_MAP()

bool CTzTreeCFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CMDIChildWnd::PreCreateWindow(cs)) return false;
    cs.style &= ~FWS_ADDTOTITLE;
    CMDIFrameWnd* main = AfxGetMainWnd();
    if (QWidget* area = main ? main->GetMdiArea() : nullptr) {
        cs.x = 0;
        cs.y = 0;
        cs.cx = area->width();
        cs.cy = area->height();
    }
    return true;
}

bool CTzTreeCFrame::AddNodePane(CDocument* doc) {
    if (m_splitter) return true;
    auto* sub = qobject_cast<QMdiSubWindow*>(GetWidget());
    CTzApp* app = TzGetApp();
    CTzMFrame* main = app ? app->GetMainFrame() : nullptr;
    const CRuntimeClass* nodeClass = main ? main->GetNodeViewClass() : nullptr;
    CView* tree = GetActiveView();
    if (!sub || !nodeClass || !tree) return false;
    // Each view takes the frame's client on creation; both then move into
    // the splitter, which becomes the client.
    CView* node = CreateView(CCreateContext{nodeClass, doc, nullptr});
    if (!node) return false;
    sub->setWidget(nullptr);
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setChildrenCollapsible(true);
    m_splitter->addWidget(tree->GetWidget());
    m_splitter->addWidget(node->GetWidget());
    m_splitter->setSizes({m_treeWidth, std::max(200, sub->width() - m_treeWidth)});
    sub->setWidget(m_splitter);
    m_nodePane = node;
    node->OnInitialUpdate();
    return true;
}

bool CTzTreeCFrame::IsTreeShown() const { return m_splitter && m_splitter->sizes().value(0) != 0; }

void CTzTreeCFrame::ToggleTree() {
    if (!m_splitter) return;
    QList<int> sizes = m_splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (sizes.value(0) != 0) {
        m_treeWidth = sizes[0];
        sizes = {0, total};
    } else {
        sizes = {m_treeWidth, std::max(0, total - m_treeWidth)};
    }
    m_splitter->setSizes(sizes);
}

// ---------------------------------------------------------------- the view

TZ_IMPLEMENT_DYNCREATE(CTzTreeView, CView)

TZ_BEGIN_MESSAGE_MAP(CTzTreeView, CView)
    TZ_ON_COMMAND(ID_TREE_SELECT_SOURCE, OnSelectSource)
    TZ_ON_COMMAND(ID_TREE_SELECT_TARGET, OnSelectTarget)
    TZ_ON_COMMAND(ID_TREE_COPY_BRANCH, OnCopyBranch)
    TZ_ON_COMMAND(ID_TREE_MOVE_BRANCH, OnMoveBranch)
    TZ_ON_COMMAND(ID_TREE_REFRESH, OnRefresh)
    TZ_ON_COMMAND(ID_TREE_CLOSE_VIEW, OnCloseTreeView)
    TZ_ON_UPDATE_COMMAND_UI(ID_DELETE_REFERENCE, OnUpdateDisabled)
    TZ_ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateDisabled)
TZ_END_MESSAGE_MAP()

CTzTreeView::~CTzTreeView() {
    if (!m_counted) return;
    if (--g_treeViews == 0) {
        if (CTzUser* user = User()) {
            const uint32_t word = user->GetNDocOpt();
            user->SetNDocOptWord(g_savedBit ? word | kTzTreeNDocBit : word & ~kTzTreeNDocBit);
        }
    }
}

QWidget* CTzTreeView::CreateViewWidget(QWidget* parent) {
    auto* tree = new TzTreeWidget(parent, this);
    tree->setObjectName(QStringLiteral("TzTreeView"));
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [this](QTreeWidgetItem* item) {
        BuildChildren(item, false);
    });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [this](QTreeWidgetItem* item) { SetOpen(item, false); });
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this](QTreeWidgetItem* item) {
        OnSelectionChanged(item);
    });
    QObject::connect(tree, &QWidget::customContextMenuRequested, tree, [this](const QPoint& at) { ShowContextMenu(at); });
    return tree;
}

QTreeWidget* CTzTreeView::Tree() const { return qobject_cast<QTreeWidget*>(GetWidget()); }

int CTzTreeView::Depth(const QTreeWidgetItem* item) {
    int depth = 0;
    for (; item; item = item->parent()) ++depth;
    return depth;
}

void CTzTreeView::OnInitialUpdate() {
    m_doc = dynamic_cast<CTzNDoc*>(GetDocument());
    m_sdoc = m_doc ? m_doc->GetSDoc() : nullptr;
    if (CTzUser* user = User()) {
        const uint32_t word = user->GetNDocOpt();
        if (g_treeViews == 0) g_savedBit = (word & kTzTreeNDocBit) != 0;
        user->SetNDocOptWord(word | kTzTreeNDocBit);
    }
    ++g_treeViews;
    m_counted = true;
    auto* frame = dynamic_cast<CTzTreeCFrame*>(GetParentFrame());
    if (frame) frame->AddNodePane(GetDocument());
    FillGroups(false);
    if (frame) frame->SetWindowText("Knowledge Tree");
    SyncWithDocument();
}

void CTzTreeView::OnUpdate(CView*, TzLParam hint, CObject*) {
    if (!m_sdoc) return;
    if (hint & kTzTreeRebuildHint) FillGroups(Tree()->topLevelItemCount() > 0);
    SyncWithDocument();
}

void CTzTreeView::SetOpen(QTreeWidgetItem* item, bool open) {
    static const QIcon closed = FolderIcon(false);
    static const QIcon opened = FolderIcon(true);
    if (Depth(item) <= 3) item->setIcon(0, open ? opened : closed);
}

QTreeWidgetItem* CTzTreeView::AddItem(QTreeWidgetItem* parent, const std::string& text, int data, bool placeholder,
                                      bool sorted) {
    auto* item = new QTreeWidgetItem(QStringList(TzToQString(text)));
    item->setData(0, kDataRole, data);
    QTreeWidget* tree = Tree();
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    int at = count;
    if (sorted) {
        // After the last item that does not sort behind this one.
        int lo = 0, hi = count;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            const QTreeWidgetItem* other = parent ? parent->child(mid) : tree->topLevelItem(mid);
            if (tz::CompareNoCase(Text(other), text) <= 0) lo = mid + 1;
            else hi = mid;
        }
        at = lo;
    }
    if (parent) parent->insertChild(at, item);
    else tree->insertTopLevelItem(at, item);
    if (placeholder) {
        new QTreeWidgetItem(item, QStringList(QString::fromLatin1(kPlaceholder)));
        SetOpen(item, false);
    }
    return item;
}

void CTzTreeView::AddSorted(QTreeWidgetItem* parent, std::vector<std::pair<std::string, int>>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return tz::CompareNoCase(a.first, b.first) < 0; });
    for (const auto& [text, data] : entries) AddItem(parent, text, data, true, false);
}

void CTzTreeView::FillGroups(bool force) {
    QTreeWidget* tree = Tree();
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    if (!tree || !paths) return;
    if (!force && tree->topLevelItemCount() >= 2) return;
    m_source = m_target = nullptr;
    m_syncing = true;
    tree->clear();
    paths->TzLock();
    const int groups = paths->GetGroupCount();
    for (int n = 1; n <= groups; ++n) {
        if (const std::string* name = paths->GetGroupAt(n)) AddItem(nullptr, *name, n, true, true);
    }
    paths->TzUnLock();
    if (tree->topLevelItemCount() > 0) tree->setCurrentItem(tree->topLevelItem(0));
    m_syncing = false;
}

void CTzTreeView::BuildChildren(QTreeWidgetItem* item, bool force) {
    const int depth = Depth(item);
    if (depth < 1 || depth > 3) return;
    if (!force && item->data(0, kBuiltRole).toBool()) return;
    CTzApp* app = TzGetApp();
    if (!app) return;
    const std::string text = Text(item);
    if (depth == 3) {
        // The topic's nodes, read from its file; unreadable: the placeholder stays.
        CTzF* files = app->GetFileTable();
        std::string file;
        if (!files || !files->GetFileName(static_cast<uint16_t>(item->data(0, kDataRole).toInt()), file)) return;
        auto topic = std::make_unique<CTzSDoc>();
        topic->SetMode(8, 1);
        if (!topic->ChangeFileNode(file, "")) return;
        std::vector<std::string> names;
        TzLinePos position = 0;
        while (const std::string* name = topic->GetNextNodeName(position)) names.push_back(*name);
        TzSortNodeNames(names);
        qDeleteAll(item->takeChildren());
        QList<QTreeWidgetItem*> children;
        children.reserve(static_cast<int>(names.size()));
        const int fileId = item->data(0, kDataRole).toInt();
        for (const std::string& name : names) {
            auto* child = new QTreeWidgetItem(QStringList(TzToQString(name)));
            child->setData(0, kDataRole, fileId);
            children.append(child);
        }
        item->addChildren(children);
    } else if (depth == 1) {
        CTzD* paths = app->GetPathTable();
        if (!paths) return;
        qDeleteAll(item->takeChildren());
        std::vector<std::pair<std::string, int>> subjects;
        paths->TzLock();
        for (int n = 1; CTzSLE* subject = paths->GetSubjectAt(n); ++n) {
            if (tz::EqualNoCase(subject->m_strGroup, text)) subjects.emplace_back(subject->m_strSubject, subject->m_nDID);
        }
        paths->TzUnLock();
        AddSorted(item, subjects);
    } else {
        CTzF* files = app->GetFileTable();
        if (!files) return;
        qDeleteAll(item->takeChildren());
        const int dirId = item->data(0, kDataRole).toInt();
        std::vector<std::pair<std::string, int>> topics;
        files->TzLock();
        CTzF::Position pos = files->GetPositionAt(0);
        while (CTzFLE* entry = files->GetNext(pos)) {
            if (entry->m_nDID == dirId && !entry->m_strName.empty())
                topics.emplace_back(TopicText(entry->m_strName), entry->m_nFID);
            if (!pos) break;
        }
        files->TzUnLock();
        AddSorted(item, topics);
    }
    m_source = m_target = nullptr;
    item->setData(0, kBuiltRole, true);
    SetOpen(item, true);
}

bool CTzTreeView::ShowFileNode(uint16_t fileId, const std::string& node, bool withNode) {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    std::string file;
    if (!m_sdoc || !files || !files->GetFileName(fileId, file)) return false;
    return m_sdoc->ChangeFileNode(file, withNode ? node : std::string());
}

void CTzTreeView::UpdateOthers() {
    if (m_doc) m_doc->UpdateAllViews(this, 0, nullptr);
}

void CTzTreeView::OnSelectionChanged(QTreeWidgetItem* item) {
    if (m_syncing || !item || !m_sdoc) return;
    const int depth = Depth(item);
    const auto fileId = static_cast<uint16_t>(item->data(0, kDataRole).toInt());
    if (depth == 3) {
        if (ShowFileNode(fileId, {}, false)) UpdateOthers();
    } else if (depth == 4) {
        if (ShowFileNode(fileId, Text(item), true)) {
            UpdateOthers();
            return;
        }
        // Gone from its topic: the home page instead.
        CTzApp* app = TzGetApp();
        CTzParm* parm = app ? app->GetParm() : nullptr;
        if (parm && m_sdoc->ChangeFileNode(parm->GetHomePage(), "")) UpdateOthers();
    }
}

QTreeWidgetItem* CTzTreeView::FindChild(QTreeWidgetItem* parent, const std::string& text) const {
    QTreeWidget* tree = Tree();
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = parent ? parent->child(i) : tree->topLevelItem(i);
        if (tz::EqualNoCase(Text(child), text)) return child;
    }
    return nullptr;
}

void CTzTreeView::SyncWithDocument() {
    QTreeWidget* tree = Tree();
    if (!m_sdoc || !tree || tree->topLevelItemCount() == 0) return;
    const std::string* nodeName = m_sdoc->GetNodeName();
    const std::vector<std::string> wanted = {m_sdoc->GetGroup(), m_sdoc->GetSubject(), m_sdoc->GetTitle(),
                                             nodeName ? *nodeName : std::string()};
    // The path of the selected item, top down.
    std::vector<QTreeWidgetItem*> path;
    for (QTreeWidgetItem* item = tree->currentItem(); item; item = item->parent()) path.insert(path.begin(), item);
    std::size_t level = 0;
    while (level < wanted.size() && level < path.size() && tz::EqualNoCase(Text(path[level]), wanted[level])) ++level;
    if (level == wanted.size()) return;
    if (wanted[0].empty()) return;
    m_syncing = true;
    QTreeWidgetItem* parent = level == 0 ? nullptr : path[level - 1];
    if (level == 0) {
        parent = FindChild(nullptr, wanted[0]);
        if (!parent) {
            FillGroups(true);
            m_syncing = true;
            parent = FindChild(nullptr, wanted[0]);
        }
        if (!parent) {
            m_syncing = false;
            return;
        }
        tree->setCurrentItem(parent);
        level = 1;
    }
    for (; level < wanted.size(); ++level) {
        BuildChildren(parent, false);
        parent->setExpanded(true);
        QTreeWidgetItem* child = FindChild(parent, wanted[level]);
        if (!child) {
            BuildChildren(parent, true);
            parent->setExpanded(true);
            child = FindChild(parent, wanted[level]);
        }
        if (!child) break;
        tree->setCurrentItem(child);
        parent = child;
    }
    if (level == wanted.size()) tree->scrollToItem(parent);
    m_syncing = false;
}

bool CTzTreeView::TransferCheck() {
    if (m_source && m_target && m_source != m_target) return true;
    ++m_beeps;
    Tree()->setProperty("tzBeeps", m_beeps);  // what a user hears, for a look from outside
    QApplication::beep();
    return false;
}

void CTzTreeView::BeginDrag(QTreeWidgetItem* item) {
    m_source = item;
    if (item) Tree()->setCurrentItem(item);
}

void CTzTreeView::Drop(QTreeWidgetItem* item) {
    if (item) {
        m_target = item;
        TransferCheck();
    } else if (m_source) {
        Tree()->setCurrentItem(m_source);
    }
}

void CTzTreeView::OnSelectSource() {
    m_source = Tree()->currentItem();
    if (!m_source) TransferCheck();
}

void CTzTreeView::OnSelectTarget() {
    m_target = Tree()->currentItem();
    if (!m_target) TransferCheck();
}

void CTzTreeView::OnRefresh() {
    FillGroups(true);
    SyncWithDocument();
}

void CTzTreeView::OnCloseTreeView() {
    auto* frame = dynamic_cast<CTzTreeCFrame*>(GetParentFrame());
    if (!frame) return;
    frame->ToggleTree();
    if (CView* node = frame->GetNodePane()) {
        frame->SetActiveView(node);
        if (QWidget* w = node->GetWidget()) w->setFocus();
    }
}

void CTzTreeView::ShowContextMenu(const QPoint& at) {
    QMenu menu;
    QAction* refresh = menu.addAction(QStringLiteral("&Refresh TzTree View"));
    QAction* close = menu.addAction(QStringLiteral("Close Tree View"));
    QAction* chosen = menu.exec(Tree()->viewport()->mapToGlobal(at));
    if (chosen == refresh) OnRefresh();
    else if (chosen == close) OnCloseTreeView();
}
