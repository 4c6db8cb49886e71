#include "TzTView.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <memory>

#include "TzRefDoc.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzEList.h"
#include "tz/ui/frame/TzPopupMenus.h"

TZ_IMPLEMENT_DYNCREATE(CTzTView, CView)

TZ_BEGIN_MESSAGE_MAP(CTzTView, CView)
    TZ_ON_COMMAND(33011, OnSelectSource)
    TZ_ON_UPDATE_COMMAND_UI(33011, OnUpdateSelectSource)
    TZ_ON_COMMAND(33012, OnSelectTarget)
    TZ_ON_UPDATE_COMMAND_UI(33012, OnUpdateSelectTarget)
    TZ_ON_COMMAND(33013, OnCopyBranch)
    TZ_ON_UPDATE_COMMAND_UI(33013, OnUpdateCopyMove)
    TZ_ON_COMMAND(33014, OnMoveBranch)
    TZ_ON_UPDATE_COMMAND_UI(33014, OnUpdateCopyMove)
    TZ_ON_UPDATE_COMMAND_UI(32976, OnUpdateDeleteRef)
TZ_END_MESSAGE_MAP()

namespace {

constexpr unsigned kMenuId = 184;
constexpr int kTreePopup = 0;

std::vector<std::string> PartsOf(const CTzRLE& entry) { return SplitKeywordPath(entry.GetName()); }
std::size_t DepthOf(const CTzRLE& entry) { return PartsOf(entry).size(); }
std::string LastPartOf(const CTzRLE& entry) {
    const auto parts = PartsOf(entry);
    return parts.empty() ? std::string() : parts.back();
}

// The four images, 16 by 14: a closed folder, the same selected, an open
// folder, the same selected.
QPixmap DrawImage(int image) {
    QPixmap pixmap(16, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const bool open = image >= 2, selected = image % 2 == 1;
    const QColor body = selected ? QColor(0x40, 0x80, 0xE0) : QColor(0xE8, 0xC0, 0x40);
    const QColor edge = selected ? QColor(0x10, 0x30, 0x80) : QColor(0x80, 0x60, 0x10);
    p.setPen(edge);
    p.setBrush(body);
    p.drawRect(1, 2, 6, 2);  // the tab
    if (open) {
        p.drawRect(1, 4, 12, 8);
        p.setBrush(body.lighter(130));
        const QPointF lid[] = {{3, 7}, {15, 7}, {13, 12}, {1, 12}};
        p.drawPolygon(lid, 4);
    } else {
        p.drawRect(1, 4, 13, 8);
    }
    return pixmap;
}

const QIcon& ImagePair(int normal, int selected) {
    static std::array<std::array<QIcon, 4>, 4> icons;
    QIcon& icon = icons[std::size_t(normal & 3)][std::size_t(selected & 3)];
    if (icon.isNull()) {
        icon.addPixmap(DrawImage(normal), QIcon::Normal);
        icon.addPixmap(DrawImage(selected), QIcon::Selected);
    }
    return icon;
}

}  // namespace

// The tree control: a right press changes nothing, a drag is the view's own
// (the items never move by themselves) and the context menu is the view's.
class TzKeywordTreeWidget : public QTreeWidget {
public:
    TzKeywordTreeWidget(CTzTView* view, QWidget* parent) : QTreeWidget(parent), m_view(view) {
        setObjectName(QStringLiteral("KeywordTree"));
        setHeaderHidden(true);
        setRootIsDecorated(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setDragEnabled(false);
        setIconSize(QSize(16, 14));
    }
    CTzTView* m_view;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton) {
            e->accept();
            return;
        }
        if (e->button() == Qt::LeftButton) {
            m_pressPos = e->position().toPoint();
            m_pressItem = itemAt(m_pressPos);
        }
        QTreeWidget::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!m_view) return QTreeWidget::mouseMoveEvent(e);
        const QPoint pos = e->position().toPoint();
        if (m_view->IsDragging()) {
            m_view->DragMove(pos);
            return;
        }
        if (!(e->buttons() & Qt::LeftButton)) return QTreeWidget::mouseMoveEvent(e);
        if (m_pressItem && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            QTreeWidgetItem* item = m_pressItem;
            m_pressItem = nullptr;
            m_view->BeginDrag(item);
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        m_pressItem = nullptr;
        if (m_view && e->button() == Qt::LeftButton && m_view->IsDragging())
            m_view->EndDrag(e->position().toPoint(), e->modifiers() & Qt::ControlModifier);
        QTreeWidget::mouseReleaseEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        if (m_view) m_view->ShowContextMenu(e->globalPos());
        e->accept();
    }

private:
    QPoint m_pressPos;
    QTreeWidgetItem* m_pressItem = nullptr;
};

// The widget may outlive the view a little: from here on neither its events
// nor its signals reach the view.
CTzTView::~CTzTView() {
    if (auto* tree = dynamic_cast<TzKeywordTreeWidget*>(Tree())) {
        tree->m_view = nullptr;
        QObject::disconnect(tree, nullptr, tree, nullptr);
    }
}

QWidget* CTzTView::CreateViewWidget(QWidget* parent) {
    auto* tree = new TzKeywordTreeWidget(this, parent);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this](QTreeWidgetItem*, QTreeWidgetItem*) {
        if (!m_bQuiet) OnSelChanged();
    });
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [this](QTreeWidgetItem* item) {
        if (!m_bQuiet) OnItemExpanded(item);
    });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [this](QTreeWidgetItem* item) {
        if (!m_bQuiet) OnItemCollapsed(item);
    });
    return tree;
}

QTreeWidget* CTzTView::Tree() const { return qobject_cast<QTreeWidget*>(GetWidget()); }

CTzRefDocument* CTzTView::RefDoc() const { return dynamic_cast<CTzRefDocument*>(GetDocument()); }

CTzRList* CTzTView::KeywordTree() const {
    CTzRefDocument* doc = RefDoc();
    return doc ? doc->GetKeywordTree() : nullptr;
}

uint32_t CTzTView::ItemId(const QTreeWidgetItem* item) {
    return item ? item->data(0, kDataRole).toUInt() : 0;
}

void CTzTView::SetImages(QTreeWidgetItem* item, int normal, int selected) {
    item->setData(0, kImageRole, normal);
    item->setData(0, kSelImageRole, selected);
    item->setIcon(0, ImagePair(normal, selected));
}

QTreeWidgetItem* CTzTView::InsertSorted(QTreeWidgetItem* parent, const std::string& text, uint32_t id) {
    QTreeWidget* tree = Tree();
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    int at = 0;
    while (at < count) {
        QTreeWidgetItem* sibling = parent ? parent->child(at) : tree->topLevelItem(at);
        if (TzKeyCompare(text, TzFromQString(sibling->text(0))) < 0) break;
        ++at;
    }
    auto* item = new QTreeWidgetItem(QStringList(TzToQString(text)));
    item->setData(0, kDataRole, id);
    if (parent)
        parent->insertChild(at, item);
    else
        tree->insertTopLevelItem(at, item);
    return item;
}

std::vector<QTreeWidgetItem*> CTzTView::ShownItems() const {
    std::vector<QTreeWidgetItem*> items;
    QTreeWidget* tree = Tree();
    auto visit = [&](auto& self, QTreeWidgetItem* item) -> void {
        items.push_back(item);
        if (!item->isExpanded()) return;
        for (int i = 0; i < item->childCount(); ++i) self(self, item->child(i));
    };
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) visit(visit, tree->topLevelItem(i));
    return items;
}

QTreeWidgetItem* CTzTView::FindItem(const std::vector<std::string>& path) const {
    QTreeWidget* tree = Tree();
    QTreeWidgetItem* found = nullptr;
    for (const std::string& text : path) {
        const int count = found ? found->childCount() : tree->topLevelItemCount();
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* item = found ? found->child(i) : tree->topLevelItem(i);
            if (TzFromQString(item->text(0)) == text) next = item;
        }
        if (!next || (found && !found->isExpanded())) return nullptr;
        found = next;
    }
    return found;
}

// ---- initial update, update ----------------------------------------------------------------

void CTzTView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    FillTree();
    if (CFrameWnd* frame = GetParentFrame()) frame->SetWindowText("Reference Keywords");
}

void CTzTView::OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) {
    if (hint == kKWTreeHint && Tree()) {
        if (Tree()->topLevelItemCount() == 0)
            FillTree();
        else
            Resync();
    }
    CView::OnUpdate(sender, hint, hintObject);
}

// Roots and their children; then the first item is selected.
void CTzTView::FillTree() {
    QTreeWidget* tree = Tree();
    CTzRList* list = KeywordTree();
    if (!tree) return;
    m_bQuiet = true;
    tree->clear();
    // Each root with its own children; an entry whose root has no entry is
    // nobody's child.
    for (std::size_t i = 0; list && i < list->GetCount(); ++i) {
        const CTzRLE& root = *list->GetAt(i);
        if (DepthOf(root) != 1) continue;
        QTreeWidgetItem* item = InsertSorted(nullptr, LastPartOf(root), root.GetId());
        SetImages(item, 0, 1);
        for (std::size_t c : KeywordChildren(*list, root.GetName()))
            SetImages(InsertSorted(item, LastPartOf(*list->GetAt(c)), list->GetAt(c)->GetId()), 0, 0);
    }
    tree->setCurrentItem(tree->topLevelItem(0));
    m_bQuiet = false;
    OnSelChanged();
}

void CTzTView::Resync() {
    QTreeWidget* tree = Tree();
    CTzRList* list = KeywordTree();
    if (!tree || !list) return;
    const uint32_t selectedBefore = ItemId(tree->currentItem());
    m_bQuiet = true;
    // 1. Items of removed entries; each deletion starts the visit again.
    for (bool again = true; again;) {
        again = false;
        for (QTreeWidgetItem* item : ShownItems()) {
            const uint32_t id = ItemId(item);
            if (id != 0 && list->FindId(id)) continue;
            QTreeWidgetItem* parent = item->parent();
            delete item;
            if (parent && parent->childCount() == 0) SetImages(parent, 0, 1);
            again = true;
            break;
        }
    }
    // 2. New roots, with their children.
    for (std::size_t i = 0; i < list->GetCount(); ++i) {
        const CTzRLE& root = *list->GetAt(i);
        if (DepthOf(root) != 1) continue;
        const QString text = TzToQString(LastPartOf(root));
        bool shown = false;
        for (int r = 0; r < tree->topLevelItemCount() && !shown; ++r) shown = tree->topLevelItem(r)->text(0) == text;
        if (shown) continue;
        QTreeWidgetItem* newRoot = InsertSorted(nullptr, LastPartOf(root), root.GetId());
        SetImages(newRoot, 0, 1);
        for (std::size_t c : KeywordChildren(*list, root.GetName()))
            SetImages(InsertSorted(newRoot, LastPartOf(*list->GetAt(c)), list->GetAt(c)->GetId()), 0, 0);
    }
    // 3. New children of the items shown, a new child with its first child
    // (which gives it its expand button); the other entries two levels below
    // an item are left for the expansion of their parent.
    for (QTreeWidgetItem* item : ShownItems()) {
        std::size_t at = 0;
        const uint32_t id = ItemId(item);
        while (at < list->GetCount() && list->GetAt(at)->GetId() != id) ++at;
        if (at >= list->GetCount()) continue;
        for (std::size_t c : KeywordChildren(*list, list->GetAt(at)->GetName())) {
            const CTzRLE& child = *list->GetAt(c);
            const QString text = TzToQString(LastPartOf(child));
            bool shown = false;
            for (int k = 0; k < item->childCount() && !shown; ++k) shown = item->child(k)->text(0) == text;
            if (shown) continue;
            QTreeWidgetItem* newChild = InsertSorted(item, LastPartOf(child), child.GetId());
            SetImages(newChild, 0, 1);
            SetImages(item, item->isExpanded() ? 2 : 0, item->isExpanded() ? 3 : 1);
            const std::vector<std::size_t> below = KeywordChildren(*list, child.GetName());
            if (!below.empty()) InsertSorted(newChild, LastPartOf(*list->GetAt(below.front())), list->GetAt(below.front())->GetId());
        }
    }
    // The selection stays on its keyword where that is still shown.
    if (tree->currentItem() == nullptr || ItemId(tree->currentItem()) != selectedBefore)
        for (QTreeWidgetItem* item : ShownItems())
            if (ItemId(item) == selectedBefore) {
                tree->setCurrentItem(item);
                break;
            }
    m_bQuiet = false;
    if (ItemId(tree->currentItem()) != selectedBefore) OnSelChanged();
}

// ---- expanding, collapsing, selecting ------------------------------------------------------

void CTzTView::BuildChildren(QTreeWidgetItem* item) {
    CTzRList* list = KeywordTree();
    qDeleteAll(item->takeChildren());
    std::size_t at = 0;
    const uint32_t id = ItemId(item);
    while (list && at < list->GetCount() && list->GetAt(at)->GetId() != id) ++at;
    if (!list || at + 1 >= list->GetCount()) return;
    for (std::size_t c : KeywordChildren(*list, list->GetAt(at)->GetName())) {
        const CTzRLE& child = *list->GetAt(c);
        QTreeWidgetItem* made = InsertSorted(item, LastPartOf(child), child.GetId());
        SetImages(made, 0, 1);
        // The first child of the child gives it its expand button; the
        // child's expansion builds its real children.
        const std::vector<std::size_t> below = KeywordChildren(*list, child.GetName());
        if (!below.empty()) InsertSorted(made, LastPartOf(*list->GetAt(below.front())), list->GetAt(below.front())->GetId());
    }
}

void CTzTView::OnItemExpanded(QTreeWidgetItem* item) {
    QTreeWidget* tree = Tree();
    const uint32_t selectedBefore = ItemId(tree->currentItem());
    const bool selectedBelow = tree->currentItem() && tree->currentItem() != item &&
                               [&] {
                                   for (QTreeWidgetItem* p = tree->currentItem()->parent(); p; p = p->parent())
                                       if (p == item) return true;
                                   return false;
                               }();
    m_bQuiet = true;
    BuildChildren(item);
    SetImages(item, item->childCount() > 0 ? 2 : 0, item->childCount() > 0 ? 3 : 1);
    if (selectedBelow) {
        QTreeWidgetItem* again = item;
        for (int c = 0; c < item->childCount(); ++c)
            if (ItemId(item->child(c)) == selectedBefore) again = item->child(c);
        tree->setCurrentItem(again);
    }
    m_bQuiet = false;
    if (ItemId(tree->currentItem()) != selectedBefore) OnSelChanged();
}

void CTzTView::OnItemCollapsed(QTreeWidgetItem* item) { SetImages(item, 0, 1); }

void CTzTView::OnSelChanged() {
    CTzRefDocument* doc = RefDoc();
    if (!doc) return;
    const uint32_t id = ItemId(Tree() ? Tree()->currentItem() : nullptr);
    CTzRList* list = KeywordTree();
    if (!list || id < list->GetNextId()) doc->SetKWCurrentId(list ? id : 0);
    doc->UpdateAllViews(this, kKWTreeHint, nullptr);
}

// ---- source, target, copy and move ---------------------------------------------------------

void CTzTView::ChooseEnd(End& end) {
    QTreeWidgetItem* item = Tree() ? Tree()->currentItem() : nullptr;
    if (!item) {
        end = End{};
        CTzRefDocument::Beep();
        return;
    }
    end = {true, ItemId(item)};
}

void CTzTView::OnSelectSource() { ChooseEnd(m_source); }
void CTzTView::OnSelectTarget() { ChooseEnd(m_target); }

bool CTzTView::CopyBranch() {
    auto refuse = [] {
        CTzRefDocument::Beep();
        return false;
    };
    CTzRList* list = KeywordTree();
    if (!list || !m_source.chosen || !m_target.chosen || m_source.id == m_target.id) return refuse();
    CTzRLE* source = list->FindId(m_source.id);
    CTzRLE* target = list->FindId(m_target.id);
    if (!source || !target) return refuse();
    // Filing an entry below itself would lose its references on a move.
    const std::string sourceName = source->GetName() + "\\";
    const std::string targetName = target->GetName();
    if (targetName.size() >= sourceName.size() && TzKeyCompare(targetName.substr(0, sourceName.size()), sourceName) == 0)
        return refuse();
    const std::string leaf = LastPartOf(*source);
    CTzRLE* destination = target;
    if (TzKeyCompare(leaf, LastPartOf(*target)) != 0) {
        const std::string name = targetName + "\\" + leaf;
        list->AddNameGetId(name, 0);
        destination = list->FindName(name);
    }
    // The source filed under its own parent is the source itself.
    if (!destination || destination == source) return refuse();
    const CTzRNum& numbers = source->GetNumbers();
    for (std::size_t i = 0; i < numbers.GetCount(); ++i) destination->AddNumber(numbers.GetAt(i));
    m_target = End{};
    return true;
}

void CTzTView::UpdateKeywordViews() {
    if (CTzRefDocument* doc = RefDoc()) {
        doc->SetKWTreeModified();
        doc->UpdateAllViews(nullptr, kKWTreeHint, nullptr);
    }
}

void CTzTView::OnCopyBranch() {
    if (CopyBranch()) UpdateKeywordViews();
}

void CTzTView::OnMoveBranch() {
    if (!CopyBranch()) return;
    CTzRList* list = KeywordTree();
    if (CTzRLE* source = list->FindId(m_source.id)) {
        source->GetNumbers().RemoveAll();
        list->RemoveId(m_source.id);
    }
    m_source = End{};
    UpdateKeywordViews();
}

// ---- drag and drop ---------------------------------------------------------------------------

QTreeWidgetItem* CTzTView::ItemAtLabel(const QPoint& point) const {
    QTreeWidget* tree = Tree();
    QTreeWidgetItem* item = tree ? tree->itemAt(point) : nullptr;
    if (!item) return nullptr;
    const QRect rect = tree->visualItemRect(item);
    const int labelRight = rect.left() + tree->iconSize().width() + tree->fontMetrics().horizontalAdvance(item->text(0)) + 12;
    return point.x() <= labelRight ? item : nullptr;
}

void CTzTView::BeginDrag(QTreeWidgetItem* item) {
    if (!item || !Tree()) return;
    m_source = {true, ItemId(item)};
    Tree()->setCurrentItem(item);
    m_bDragging = true;
    Tree()->viewport()->setCursor(Qt::DragMoveCursor);
}

void CTzTView::DragMove(const QPoint& point) {
    if (!m_bDragging) return;
    if (QTreeWidgetItem* item = ItemAtLabel(point)) Tree()->setCurrentItem(item);
}

void CTzTView::EndDrag(const QPoint& point, bool ctrl) {
    if (!m_bDragging) return;
    m_bDragging = false;
    Tree()->viewport()->unsetCursor();
    if (QTreeWidgetItem* item = ItemAtLabel(point)) {
        m_target = {true, ItemId(item)};
        if (ctrl)
            OnCopyBranch();
        else
            OnMoveBranch();
    } else {
        for (QTreeWidgetItem* shown : ShownItems())
            if (ItemId(shown) == m_source.id) {
                Tree()->setCurrentItem(shown);
                break;
            }
    }
    Tree()->viewport()->update();
}

// ---- context menu -------------------------------------------------------------------------------

QMenu* CTzTView::BuildContextMenu() {
    QMenu* menu = TzLoadPopupMenu(kMenuId, kTreePopup);
    if (!menu) return nullptr;
    for (QAction* action : menu->actions()) {
        const unsigned id = action->data().toUInt();
        if (id == 0) continue;
        const CCmdUI state = QueryCommand(id);
        action->setEnabled(state.m_bEnabled);
        if (state.m_nCheck >= 0) {
            action->setCheckable(true);
            action->setChecked(state.m_nCheck == 1);
        }
    }
    return menu;
}

void CTzTView::ShowContextMenu(const QPoint& globalPoint) {
    std::unique_ptr<QMenu> menu(BuildContextMenu());
    if (!menu) return;
    QAction* chosen = menu->exec(globalPoint);
    if (chosen && chosen->data().toUInt() != 0) RunCommand(chosen->data().toUInt());
}
