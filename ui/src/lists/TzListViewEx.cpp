#include "tz/ui/lists/TzListViewEx.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>

#include "tz/gui/Text.h"
#include "tz/kb/TzKeyOrder.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"

namespace tzlistex {

constexpr int kRowHeight = 18;
constexpr int kIconSize = 16;
constexpr int kTextBuffer = 260;  // a cell shows at most this many bytes

void DefaultBeep() { QApplication::beep(); }
CListViewEx::BeepFn g_beep = &DefaultBeep;

// The longest prefix that fits with "...", one character at least.
QString FitText(const QFontMetrics& metrics, const QString& text, int width, int allowance, bool* shortened) {
    if (shortened) *shortened = false;
    if (text.isEmpty() || metrics.horizontalAdvance(text) + allowance <= width) return text;
    if (shortened) *shortened = true;
    const int dots = metrics.horizontalAdvance(QStringLiteral("..."));
    // Widths of prefixes grow with their length: the longest one that fits.
    int low = 1, high = int(text.size()) - 1, best = 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) + allowance + dots <= width) {
            best = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return text.left(best) + QStringLiteral("...");
}

QString CellText(const std::string& text) {
    return TzToQString(text.size() > size_t(kTextBuffer - 1) ? text.substr(0, kTextBuffer - 1) : text);
}

unsigned KeyCode(int key) {
    switch (key) {
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Tab: return VK_TAB;
        default: break;
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return unsigned(key);
    return 0;
}

TzPoint PointOf(const QPoint& p) { return {p.x(), p.y()}; }
TzRect RectOf(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect QRectOf(const TzRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace tzlistex


// ---- the items ---------------------------------------------------------------

class CListViewEx::Model : public QAbstractTableModel {
public:
    struct Column {
        std::string heading;
        int format = LVCFMT_LEFT;
        int width = 0;
    };

    explicit Model(CListViewEx* owner) : m_owner(owner) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(columns.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return TzToQString(m_owner->GetItemText(index.row(), index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= int(columns.size())) return {};
        if (role == Qt::DisplayRole) return TzToQString(columns[size_t(section)].heading);
        if (role == Qt::TextAlignmentRole) {
            const int f = columns[size_t(section)].format;
            return int((f == LVCFMT_RIGHT ? Qt::AlignRight : f == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) |
                       Qt::AlignVCenter);
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    void Reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    void Changed(int row) { emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1))); }
    void InsertColumn(int at, Column column) {
        beginInsertColumns({}, at, at);
        columns.insert(columns.begin() + at, std::move(column));
        endInsertColumns();
    }
    void InsertRows(int at, std::vector<TzListItem> items) {
        if (items.empty()) return;
        beginInsertRows({}, at, at + int(items.size()) - 1);
        rows.insert(rows.begin() + at, std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        endInsertRows();
    }
    void RemoveRow(int row) {
        beginRemoveRows({}, row, row);
        rows.erase(rows.begin() + row);
        endRemoveRows();
    }
    void Reorder(const std::function<void()>& change) {
        emit layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        std::vector<intptr_t> keys;
        for (const QModelIndex& i : before) keys.push_back(rows[size_t(i.row())].data);
        change();
        // Only the rows that persistent indexes point at are looked for.
        std::unordered_map<intptr_t, int> where;
        for (intptr_t key : keys) where.emplace(key, -1);
        if (!where.empty())
            for (size_t r = 0; r < rows.size(); ++r)
                if (auto it = where.find(rows[r].data); it != where.end() && it->second < 0) it->second = int(r);
        QModelIndexList after;
        for (int k = 0; k < before.size(); ++k) {
            const int row = where[keys[size_t(k)]];
            after.push_back(row < 0 ? QModelIndex() : index(row, before[k].column()));
        }
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }

    std::vector<TzListItem> rows;
    std::vector<Column> columns;

private:
    CListViewEx* m_owner;
};

// ---- the widget ------------------------------------------------------------------

class TzListDelegate : public QStyledItemDelegate {
public:
    TzListDelegate(CListViewEx* owner, QObject* parent) : QStyledItemDelegate(parent), m_owner(owner) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        m_owner->DrawCell(*painter, option, index.row(), index.column());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(40, tzlistex::kRowHeight); }

private:
    CListViewEx* m_owner;
};

// The list control: its mouse and key events go to the view's handlers.
class TzListCtrl : public QTreeView {
public:
    TzListCtrl(CListViewEx* owner, QWidget* parent) : QTreeView(parent), m_owner(owner) {
        setRootIsDecorated(false);
        setUniformRowHeights(true);
        setItemsExpandable(false);
        setAllColumnsShowFocus(true);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setFocusPolicy(Qt::StrongFocus);
        header()->setStretchLastSection(false);
        header()->setSectionsClickable(true);
        header()->setSectionsMovable(false);
        setItemDelegate(new TzListDelegate(owner, this));
    }
    void BaseKeyPress(QKeyEvent* event) { QTreeView::keyPressEvent(event); }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const TzPoint p = tzlistex::PointOf(event->position().toPoint());
        if (event->button() == Qt::LeftButton) m_owner->OnLButtonDown(Flags(event), p);
        if (event->button() == Qt::RightButton) m_owner->OnRButtonDown(Flags(event), p);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) m_owner->OnLButtonDblClk(Flags(event), tzlistex::PointOf(event->position().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) m_owner->OnRButtonUp(Flags(event), tzlistex::PointOf(event->position().toPoint()));
    }
    void mouseMoveEvent(QMouseEvent*) override {}
    void keyPressEvent(QKeyEvent* event) override {
        const unsigned key = tzlistex::KeyCode(event->key());
        QKeyEvent* outer = m_owner->m_pKeyEvent;
        m_owner->m_pKeyEvent = event;
        if (key == 0)
            BaseKeyPress(event);
        else
            m_owner->OnKeyDown(key, event->modifiers() & Qt::ControlModifier);
        m_owner->m_pKeyEvent = outer;
    }
    void contextMenuEvent(QContextMenuEvent* event) override { m_owner->OnContextMenu(tzlistex::PointOf(event->globalPos())); }
    void resizeEvent(QResizeEvent* event) override {
        QTreeView::resizeEvent(event);
        m_owner->m_cxClient = viewport()->width();
    }
    void focusInEvent(QFocusEvent* event) override {
        QTreeView::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QTreeView::focusOutEvent(event);
        viewport()->update();
    }
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QTreeView::drawRow(painter, option, index);
        const int right = header()->sectionViewportPosition(header()->count() - 1) +
                          header()->sectionSize(header()->count() - 1);
        m_owner->DrawRowTail(*painter, index.row(), right, option.rect.top(), option.rect.bottom() + 1);
    }

private:
    static unsigned Flags(QMouseEvent* event) {
        unsigned flags = 0;
        if (event->buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
        if (event->buttons() & Qt::RightButton) flags |= MK_RBUTTON;
        if (event->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
        if (event->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
        return flags;
    }
    CListViewEx* m_owner;
};

// ---- the cell editor -------------------------------------------------------------

CFldEdit::CFldEdit(CListViewEx* list, QWidget* parent) : QLineEdit(parent), m_pList(list) {
    setObjectName(TzCtrlName(int(IDC_TZ_FLDEDIT)));
    setFrame(true);
}

bool CFldEdit::event(QEvent* event) {
    // Tab belongs to the edit: it must not move the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            key->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CFldEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QLineEdit::keyPressEvent(event);
    }
}

void CFldEdit::keyReleaseEvent(QKeyEvent* event) {
    unsigned message = 0;
    switch (event->key()) {
        case Qt::Key_Tab: message = WM_TZ_FLDEDIT_NEXT; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: message = WM_TZ_FLDEDIT_ACCEPT; break;
        case Qt::Key_Escape: message = WM_TZ_FLDEDIT_CANCEL; break;
        default: QLineEdit::keyReleaseEvent(event); return;
    }
    event->accept();
    m_pList->SendMessage(message, 0, 0);
}

// ---- CListViewEx -----------------------------------------------------------------

TZ_IMPLEMENT_DYNCREATE(CListViewEx, CView)

TZ_BEGIN_MESSAGE_MAP(CListViewEx, CView)
    TZ_ON_COMMAND(ID_TZ_EDIT_ROW, OnEditRow)
    TZ_ON_COMMAND(ID_TZ_EDIT_FIELD, OnEditField)
    TZ_ON_MESSAGE(WM_TZ_FLDEDIT_CANCEL, OnFldEditCancel)
    TZ_ON_MESSAGE(WM_TZ_FLDEDIT_ACCEPT, OnFldEditCommit)
    TZ_ON_MESSAGE(WM_TZ_FLDEDIT_NEXT, OnFldEditNext)
TZ_END_MESSAGE_MAP()

CListViewEx::CListViewEx() : m_pModel(std::make_unique<Model>(this)) {}

CListViewEx::~CListViewEx() {
    // The editor is a child of the list's widget: it goes with it, or now.
    delete m_pEdit.data();
    if (QTreeView* tree = GetListCtrl()) tree->setModel(nullptr);
}

CListViewEx::BeepFn CListViewEx::SetBeep(BeepFn beep) {
    BeepFn old = tzlistex::g_beep;
    tzlistex::g_beep = beep ? beep : &tzlistex::DefaultBeep;
    return old;
}

void CListViewEx::Beep() { tzlistex::g_beep(); }

std::string CListViewEx::FitTextToWidth(const QFontMetrics& metrics, const std::string& text, int width, int allowance,
                                        bool* shortened) {
    bool cut = false;
    const QString fitted = tzlistex::FitText(metrics, TzToQString(text), width, allowance, &cut);
    if (shortened) *shortened = cut;
    return cut ? TzFromQString(fitted) : text;
}

void CListViewEx::SelectRow(int) {}
void CListViewEx::MoveRow(bool) {}
bool CListViewEx::SaveRecord(intptr_t) { return false; }
bool CListViewEx::CancelRecord(intptr_t) { return false; }
void CListViewEx::FillItem(int, TzListItem&) {}

void CListViewEx::FillItems(int first, int count) {
    for (int r = first; r < first + count && r < GetItemCount(); ++r) GetItem(r);
}

void CListViewEx::FillAllItems() {
    constexpr int kBatch = 4096;
    for (int r = 0; r < GetItemCount(); r += kBatch) FillItems(r, std::min(kBatch, GetItemCount() - r));
}

TzListItem& CListViewEx::RawItem(int row) { return m_pModel->rows.at(size_t(row)); }

QWidget* CListViewEx::CreateViewWidget(QWidget* parent) {
    auto* tree = new TzListCtrl(this, parent);
    tree->setModel(m_pModel.get());
    for (int c = 0; c < int(m_pModel->columns.size()); ++c) tree->setColumnWidth(c, m_pModel->columns[size_t(c)].width);
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree, [this](int column) {
        EndFieldEdit();
        OnHeaderClicked(column);
    });
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentRowChanged, tree,
                     [this](const QModelIndex& current, const QModelIndex&) { PrepareCell(current.row()); });
    return tree;
}

QTreeView* CListViewEx::GetListCtrl() const { return qobject_cast<QTreeView*>(GetWidget()); }

// ---- options ------------------------------------------------------------------------

bool CListViewEx::EnableFullRowSelect(bool on) {
    if (m_bFullRowSel == on) return false;
    m_bFullRowSel = on;
    if (QTreeView* tree = GetListCtrl()) {
        tree->setUpdatesEnabled(false);
        tree->viewport()->update();
        tree->setUpdatesEnabled(true);
    }
    return true;
}

bool CListViewEx::EnableClientWidthSelect(bool on) {
    if (!m_bFullRowSel) return false;
    m_bClientWidthSel = on;
    if (QTreeView* tree = GetListCtrl()) tree->viewport()->update();
    return true;
}

bool CListViewEx::EnableFieldEdit(bool on) {
    if (on) EnableFullRowSelect(true);
    m_bFieldEdit = on;
    return true;
}

void CListViewEx::SetShowSelectionAlways(bool on) {
    m_bShowSelAlways = on;
    if (QTreeView* tree = GetListCtrl()) tree->viewport()->update();
}

void CListViewEx::SetSingleSelection(bool on) {
    if (QTreeView* tree = GetListCtrl())
        tree->setSelectionMode(on ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
}

// ---- columns and items ------------------------------------------------------------------

int CListViewEx::InsertColumn(int column, const std::string& heading, int format, int width) {
    column = std::clamp(column, 0, GetColumnCount());
    m_pModel->InsertColumn(column, {heading, format, width});
    if (QTreeView* tree = GetListCtrl()) tree->setColumnWidth(column, width);
    return column;
}

int CListViewEx::GetColumnCount() const { return int(m_pModel->columns.size()); }

int CListViewEx::GetColumnWidth(int column) const {
    if (QTreeView* tree = GetListCtrl()) return tree->columnWidth(column);
    return column >= 0 && column < GetColumnCount() ? m_pModel->columns[size_t(column)].width : 0;
}

void CListViewEx::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= GetColumnCount()) return;
    m_pModel->columns[size_t(column)].width = width;
    if (QTreeView* tree = GetListCtrl()) tree->setColumnWidth(column, width);
}

std::string CListViewEx::GetColumnHeading(int column) const {
    return column >= 0 && column < GetColumnCount() ? m_pModel->columns[size_t(column)].heading : std::string();
}

int CListViewEx::GetColumnFormat(int column) const {
    return column >= 0 && column < GetColumnCount() ? m_pModel->columns[size_t(column)].format : LVCFMT_LEFT;
}

int CListViewEx::GetItemCount() const { return int(m_pModel->rows.size()); }

void CListViewEx::SetItemCount(int count) { m_pModel->rows.reserve(size_t(std::max(count, 0))); }

int CListViewEx::InsertItem(int index, TzListItem item) {
    index = std::clamp(index, 0, GetItemCount());
    const bool atEnd = index == GetItemCount();
    const intptr_t data = item.data;
    std::vector<TzListItem> one;
    one.push_back(std::move(item));
    m_pModel->InsertRows(index, std::move(one));
    if (atEnd && m_bDataIndexValid)
        m_dataIndex.emplace(data, index);
    else
        m_bDataIndexValid = false;
    return index;
}

void CListViewEx::InsertItems(int index, std::vector<TzListItem> items) {
    index = std::clamp(index, 0, GetItemCount());
    m_pModel->InsertRows(index, std::move(items));
    m_bDataIndexValid = false;
}

bool CListViewEx::DeleteItem(int row) {
    if (row < 0 || row >= GetItemCount()) return false;
    if (row == m_nEditItem) {
        EndFieldEdit();
        m_nEditItem = m_nEditColumn = -1;
    }
    m_pModel->RemoveRow(row);
    m_bDataIndexValid = false;
    return true;
}

void CListViewEx::DeleteAllItems() {
    EndFieldEdit();
    m_nEditItem = m_nEditColumn = -1;
    m_pModel->Reset([this] { m_pModel->rows.clear(); });
    m_bDataIndexValid = false;
}

const TzListItem& CListViewEx::GetItem(int row) {
    TzListItem& item = m_pModel->rows.at(size_t(row));
    if (!item.filled) {
        item.filled = true;
        FillItem(row, item);
    }
    return item;
}

intptr_t CListViewEx::GetItemData(int row) const {
    return row >= 0 && row < GetItemCount() ? m_pModel->rows[size_t(row)].data : 0;
}

std::string CListViewEx::GetItemText(int row, int column) {
    if (row < 0 || row >= GetItemCount() || column < 0) return {};
    const TzListItem& item = GetItem(row);
    return size_t(column) < item.texts.size() ? item.texts[size_t(column)] : std::string();
}

bool CListViewEx::SetItemText(int row, int column, const std::string& text) {
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount()) return false;
    GetItem(row);
    TzListItem& item = m_pModel->rows[size_t(row)];
    if (item.texts.size() <= size_t(column)) item.texts.resize(size_t(column) + 1);
    item.texts[size_t(column)] = text;
    m_pModel->Changed(row);
    return true;
}

bool CListViewEx::SetItemImage(int row, int image) {
    if (row < 0 || row >= GetItemCount()) return false;
    GetItem(row);
    m_pModel->rows[size_t(row)].image = image;
    m_pModel->Changed(row);
    return true;
}

bool CListViewEx::SetItem(int row, TzListItem item) {
    if (row < 0 || row >= GetItemCount()) return false;
    TzListItem& slot = m_pModel->rows[size_t(row)];
    if (slot.data != item.data) m_bDataIndexValid = false;
    item.state &= ~(LVIS_SELECTED | LVIS_FOCUSED);
    slot = std::move(item);
    m_pModel->Changed(row);
    return true;
}

unsigned CListViewEx::GetItemState(int row, unsigned mask) const {
    if (row < 0 || row >= GetItemCount()) return 0;
    unsigned state = m_pModel->rows[size_t(row)].state & ~(LVIS_SELECTED | LVIS_FOCUSED);
    if (QTreeView* tree = GetListCtrl()) {
        if (tree->selectionModel()->isRowSelected(row, {})) state |= LVIS_SELECTED;
        if (tree->selectionModel()->currentIndex().row() == row) state |= LVIS_FOCUSED;
    }
    return state & mask;
}

bool CListViewEx::SetItemState(int row, unsigned state, unsigned mask) {
    if (row < 0 || row >= GetItemCount()) return false;
    TzListItem& item = m_pModel->rows[size_t(row)];
    const unsigned own = mask & ~(LVIS_SELECTED | LVIS_FOCUSED);
    if (own) {
        item.state = (item.state & ~own) | (state & own);
        m_pModel->Changed(row);
    }
    QTreeView* tree = GetListCtrl();
    if (!tree) return true;
    QItemSelectionModel* selection = tree->selectionModel();
    const QModelIndex index = m_pModel->index(row, 0);
    if (mask & LVIS_SELECTED)
        selection->select(index, ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                     QItemSelectionModel::Rows);
    if (mask & LVIS_FOCUSED) {
        if (state & LVIS_FOCUSED)
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        else if (selection->currentIndex().row() == row)
            selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    RepaintRow(row);
    return true;
}

void CListViewEx::RebuildDataIndex() const {
    m_dataIndex.clear();
    m_dataIndex.reserve(m_pModel->rows.size());
    for (size_t r = 0; r < m_pModel->rows.size(); ++r) m_dataIndex.emplace(m_pModel->rows[r].data, int(r));
    m_bDataIndexValid = true;
}

int CListViewEx::FindItem(intptr_t data) const {
    if (!m_bDataIndexValid) RebuildDataIndex();
    auto it = m_dataIndex.find(data);
    return it == m_dataIndex.end() ? -1 : it->second;
}

int CListViewEx::GetFirstSelected() const {
    QTreeView* tree = GetListCtrl();
    if (!tree) return -1;
    int first = -1;
    for (const QModelIndex& index : tree->selectionModel()->selectedRows())
        if (first < 0 || index.row() < first) first = index.row();
    return first;
}

bool CListViewEx::EnsureVisible(int row, bool partialOK) {
    QTreeView* tree = GetListCtrl();
    if (!tree || row < 0 || row >= GetItemCount()) return false;
    const QModelIndex index = m_pModel->index(row, 0);
    const QRect rect = tree->visualRect(index);
    const QRect client = tree->viewport()->rect();
    if (partialOK && rect.isValid() && rect.bottom() >= client.top() && rect.top() <= client.bottom()) return true;
    tree->scrollTo(index, QAbstractItemView::EnsureVisible);
    return true;
}

void CListViewEx::SortItems(const std::function<bool(const TzListItem&, const TzListItem&)>& less) {
    FillAllItems();
    m_pModel->Reorder([&] { std::stable_sort(m_pModel->rows.begin(), m_pModel->rows.end(), less); });
    m_bDataIndexValid = false;
    if (QTreeView* tree = GetListCtrl()) tree->viewport()->update();
}

std::vector<int> CListViewEx::CaseOrder(const std::vector<const std::string*>& texts) {
    std::vector<uint32_t> rows(texts.size());
    std::iota(rows.begin(), rows.end(), 0u);
    const std::vector<uint32_t> sorted = tz::TzKeyOrder(
        rows, [&texts](uint32_t row) { return std::string_view(*texts[row]); }, [](uint32_t, uint32_t) { return 0; },
        nullptr, tz::TzKeyOrderThreads(rows.size()));
    return std::vector<int>(sorted.begin(), sorted.end());
}

void CListViewEx::SortItemsByColumn(int column) {
    FillAllItems();
    static const std::string empty;
    const size_t c = size_t(std::max(column, 0));
    std::vector<TzListItem>& rows = m_pModel->rows;
    std::vector<const std::string*> texts(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) texts[r] = c < rows[r].texts.size() ? &rows[r].texts[c] : &empty;
    const std::vector<int> order = CaseOrder(texts);
    m_pModel->Reorder([&] {
        // Row k of the sorted list is row order[k]: the rows are read where
        // they lie, each asked for well ahead of its turn (both cache lines
        // it may span), and written one after the other.
        const size_t n = order.size();
        constexpr size_t kAhead = 32;
        std::vector<TzListItem> sorted;
        sorted.reserve(n);
        for (size_t k = 0; k < n; ++k) {
            if (k + kAhead < n) {
                const char* row = reinterpret_cast<const char*>(&rows[size_t(order[k + kAhead])]);
                __builtin_prefetch(row);
                __builtin_prefetch(row + sizeof(TzListItem) - 1);
            }
            sorted.push_back(std::move(rows[size_t(order[k])]));
        }
        rows = std::move(sorted);
    });
    m_bDataIndexValid = false;
    if (QTreeView* tree = GetListCtrl()) tree->viewport()->update();
}

void CListViewEx::SetImageList(TzListImages kind, std::vector<QPixmap> images) {
    m_images[int(kind)] = std::move(images);
    if (QTreeView* tree = GetListCtrl()) tree->viewport()->update();
}

const std::vector<QPixmap>& CListViewEx::GetImageList(TzListImages kind) const { return m_images[int(kind)]; }

// ---- geometry ------------------------------------------------------------------------------

TzRect CListViewEx::GetCellRect(int row, int column) const {
    QTreeView* tree = GetListCtrl();
    if (!tree || row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount()) return {};
    return tzlistex::RectOf(tree->visualRect(m_pModel->index(row, column)));
}

TzRect CListViewEx::GetLabelRect(int row) const {
    TzRect rect = GetCellRect(row, 0);
    if (!m_images[int(TzListImages::State)].empty()) rect.left += tzlistex::kIconSize;
    if (!m_images[int(TzListImages::Small)].empty()) rect.left += tzlistex::kIconSize;
    return rect;
}

int CListViewEx::HitTest(TzPoint point, int* column, unsigned* flags) {
    if (column) *column = -1;
    if (flags) *flags = LVHT_NOWHERE;
    QTreeView* tree = GetListCtrl();
    if (!tree) return -1;
    const QModelIndex index = tree->indexAt(QPoint(point.x, point.y));
    if (!index.isValid()) return -1;
    if (column) *column = index.column();
    if (flags) {
        *flags = LVHT_ONITEMLABEL;
        if (index.column() == 0) {
            const TzRect cell = GetCellRect(index.row(), 0);
            int x = cell.left;
            if (!m_images[int(TzListImages::State)].empty()) {
                x += tzlistex::kIconSize;
                if (point.x < x) *flags = LVHT_ONITEMSTATEICON;
            }
            if (*flags == LVHT_ONITEMLABEL && !m_images[int(TzListImages::Small)].empty() && point.x < x + tzlistex::kIconSize)
                *flags = LVHT_ONITEMICON;
        }
    }
    return index.row();
}

bool CListViewEx::EnsureColumnVisible(int column) {
    QTreeView* tree = GetListCtrl();
    if (!tree || column < 0 || column >= GetColumnCount()) return false;
    QHeaderView* header = tree->header();
    const int left = header->sectionViewportPosition(column);
    const int right = left + header->sectionSize(column);
    if (left >= 0 && right <= tree->viewport()->width()) return true;
    QScrollBar* bar = tree->horizontalScrollBar();
    bar->setValue(bar->value() + left);
    tree->viewport()->update();
    return column < GetColumnCount();
}

void CListViewEx::ScrollHorizontally(int to) {
    QTreeView* tree = GetListCtrl();
    if (!tree) return;
    QScrollBar* bar = tree->horizontalScrollBar();
    bar->setValue(to < 0 ? bar->minimum() : bar->maximum());
}

void CListViewEx::RepaintRow(int row) {
    QTreeView* tree = GetListCtrl();
    if (!tree || row < 0 || row >= GetItemCount()) return;
    const QRect rect = tree->visualRect(m_pModel->index(row, 0));
    tree->viewport()->update(QRect(0, rect.top(), tree->viewport()->width(), rect.height()));
}

// ---- drawing -----------------------------------------------------------------------------------

bool CListViewEx::RowDrawnSelected(int row) const {
    const unsigned state = GetItemState(row, 0xFFFF);
    if (state & LVIS_DROPHILITED) return true;
    if (!(state & LVIS_SELECTED)) return false;
    QTreeView* tree = GetListCtrl();
    return m_bShowSelAlways || (tree && tree->hasFocus()) || (m_pEdit && m_pEdit->hasFocus());
}

void CListViewEx::DrawCell(QPainter& painter, const QStyleOptionViewItem& option, int row, int column) {
    if (row < 0 || row >= GetItemCount()) return;
    const TzListItem& item = GetItem(row);
    const unsigned state = GetItemState(row, 0xFFFF);
    const bool selected = RowDrawnSelected(row);
    const QPalette& palette = option.palette;
    const QColor highlight = palette.color(QPalette::Highlight);
    QRect cell = option.rect;
    painter.save();
    painter.setFont(option.font);
    QRect label = cell;
    if (column == 0) {
        const auto& stateImages = m_images[int(TzListImages::State)];
        const auto& small = m_images[int(TzListImages::Small)];
        if (!stateImages.empty()) label.setLeft(label.left() + tzlistex::kIconSize);
        if (!small.empty()) label.setLeft(label.left() + tzlistex::kIconSize);
        // The highlight: the label out to the cell's end.
        const bool lit = selected;
        painter.fillRect(label, lit ? highlight : palette.color(QPalette::Base));
        painter.fillRect(QRect(cell.left(), cell.top(), label.left() - cell.left(), cell.height()),
                         palette.color(QPalette::Base));
        const int stateImage = TzStateImageOf(state);
        if (stateImage > 0 && size_t(stateImage - 1) < stateImages.size())
            painter.drawPixmap(cell.left(), cell.top() + (cell.height() - tzlistex::kIconSize) / 2, stateImages[size_t(stateImage - 1)]);
        if (!small.empty() && cell.width() > 1 && item.image >= 0 && size_t(item.image) < small.size()) {
            const int x = cell.left() + (stateImages.empty() ? 0 : tzlistex::kIconSize);
            painter.setOpacity((state & LVIS_CUT) || selected ? 0.5 : 1.0);
            painter.drawPixmap(x, cell.top() + (cell.height() - tzlistex::kIconSize) / 2, small[size_t(item.image)]);
            painter.setOpacity(1.0);
        }
        painter.setPen(palette.color(lit ? QPalette::HighlightedText : QPalette::Text));
        const QString text = tzlistex::FitText(option.fontMetrics, tzlistex::CellText(item.texts.empty() ? std::string() : item.texts[0]),
                                     label.width(), 4, nullptr);
        painter.drawText(label.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        QTreeView* tree = GetListCtrl();
        if ((state & LVIS_FOCUSED) && tree && tree->hasFocus() && !(m_bFieldEdit && m_nEditColumn >= 1 && m_nEditItem == row)) {
            QStyleOptionFocusRect focus;
            focus.rect = label;
            focus.palette = palette;
            tree->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, tree);
        }
    } else {
        const bool lit = selected && m_bFullRowSel;
        painter.fillRect(cell, lit ? highlight : palette.color(QPalette::Base));
        painter.setPen(palette.color(lit ? QPalette::HighlightedText : QPalette::Text));
        const std::string& raw = size_t(column) < item.texts.size() ? item.texts[size_t(column)] : std::string();
        if (!raw.empty()) {
            bool shortened = false;
            const QString text = tzlistex::FitText(option.fontMetrics, tzlistex::CellText(raw), cell.width(), 12, &shortened);
            const int format = GetColumnFormat(column);
            Qt::Alignment align = Qt::AlignLeft;
            if (!shortened && format == LVCFMT_RIGHT) align = Qt::AlignRight;
            if (!shortened && format == LVCFMT_CENTER) align = Qt::AlignHCenter;
            painter.drawText(cell.adjusted(6, 0, -6, 0), align | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }
    }
    painter.restore();
}

void CListViewEx::DrawRowTail(QPainter& painter, int row, int left, int top, int bottom) {
    if (!m_bClientWidthSel || !m_bFullRowSel || left >= m_cxClient || !RowDrawnSelected(row)) return;
    QTreeView* tree = GetListCtrl();
    if (!tree) return;
    painter.fillRect(QRect(left, top, m_cxClient - left, bottom - top), tree->palette().color(QPalette::Highlight));
}

// ---- the cell editor ------------------------------------------------------------------------------

// The cell of the selected row under the last click's x; column 0 is never
// prepared.
void CListViewEx::PrepareCell(int row) {
    m_nEditItem = m_nEditColumn = -1;
    if (!m_bFieldEdit || row < 0 || row >= GetItemCount() || !GetItemState(row, LVIS_SELECTED)) return;
    for (int c = 1; c < GetColumnCount(); ++c) {
        const TzRect cell = GetCellRect(row, c);
        if (m_ptClick.x >= cell.left && m_ptClick.x <= cell.right) {
            m_rcEditCell = cell;
            m_nEditItem = row;
            m_nEditColumn = c;
            return;
        }
    }
}

void CListViewEx::BeginFieldEdit() {
    QTreeView* tree = GetListCtrl();
    if (!tree || m_nEditItem < 0 || m_nEditItem >= GetItemCount() || m_nEditColumn < 0) return;
    m_strTextBefore = GetItemText(m_nEditItem, m_nEditColumn);
    EndFieldEdit();
    m_rcEditCell = GetCellRect(m_nEditItem, m_nEditColumn);
    auto* edit = new CFldEdit(this, tree->viewport());
    edit->setGeometry(tzlistex::QRectOf(m_rcEditCell));
    edit->setFont(tree->font());
    edit->setText(TzToQString(m_strTextBefore));
    edit->selectAll();
    edit->show();
    edit->setFocus();
    m_pEdit = edit;
}

void CListViewEx::EndFieldEdit() {
    if (!m_pEdit) return;
    CFldEdit* edit = m_pEdit.data();
    m_pEdit = nullptr;
    const bool hadFocus = edit->hasFocus();
    edit->hide();
    edit->deleteLater();
    if (hadFocus)
        if (QTreeView* tree = GetListCtrl()) tree->setFocus();
}

void CListViewEx::StoreFieldText() {
    if (!m_bFieldEdit || !m_pEdit || m_nEditItem < 0) return;
    const std::string text = TzFromQString(m_pEdit->text());
    if (text == m_strTextBefore) return;
    if (SetItemText(m_nEditItem, m_nEditColumn, text)) m_bRowModified = true;
}

void CListViewEx::EditNextField() {
    if (!EnsureColumnVisible(m_nEditColumn + 1)) {
        Beep();
        return;
    }
    ++m_nEditColumn;
    m_rcEditCell = GetCellRect(m_nEditItem, m_nEditColumn);
    m_ptClick.x = m_rcEditCell.left + 1;
    BeginFieldEdit();
}

intptr_t CListViewEx::OnFldEditCommit(TzWParam, TzLParam) {
    StoreFieldText();
    if (m_bRowModified && SaveRecord(GetItemData(m_nEditItem))) m_bRowModified = false;
    EndFieldEdit();
    return 1;
}

bool CListViewEx::HoldsTypedText() {
    return m_bRowModified || (m_bFieldEdit && m_pEdit && m_nEditItem >= 0 && TzFromQString(m_pEdit->text()) != m_strTextBefore);
}

bool CListViewEx::SettleTypedText(unsigned) {
    if (!HoldsTypedText()) return true;
    if (m_nEditItem < 0 || m_nEditItem >= GetItemCount()) return true;
    StoreFieldText();
    if (m_bRowModified && !SaveRecord(GetItemData(m_nEditItem))) return false;
    m_bRowModified = false;
    EndFieldEdit();
    return true;
}

intptr_t CListViewEx::OnFldEditCancel(TzWParam, TzLParam) {
    EndFieldEdit();
    if (m_bRowModified) {
        CancelRecord(GetItemData(m_nEditItem));
        m_bRowModified = false;
    }
    return 1;
}

intptr_t CListViewEx::OnFldEditNext(TzWParam, TzLParam) {
    StoreFieldText();
    EditNextField();
    return 1;
}

void CListViewEx::OnEditRow() {
    EndFieldEdit();
    if (GetColumnCount() < 2) return;
    const int row = GetFirstSelected();
    if (row < 0) return;
    m_nEditItem = row;
    m_nEditColumn = 1;
    m_rcEditCell = GetCellRect(row, 1);
    m_ptClick.x = m_rcEditCell.left + 1;
    BeginFieldEdit();
}

void CListViewEx::OnEditField() {
    EndFieldEdit();
    if (m_nEditItem < 0 || m_nEditColumn < 0) return;
    m_ptClick.x = GetCellRect(m_nEditItem, m_nEditColumn).left + 1;
    BeginFieldEdit();
}

// ---- mouse and keys -------------------------------------------------------------------------------

void CListViewEx::SetCurrentRow(int row) {
    QTreeView* tree = GetListCtrl();
    if (!tree || row < 0 || row >= GetItemCount()) return;
    tree->selectionModel()->setCurrentIndex(m_pModel->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CListViewEx::DefaultButtonDown(TzPoint point) {
    QTreeView* tree = GetListCtrl();
    if (!tree) return;
    tree->setFocus();
    const int row = HitTest(point);
    if (row >= 0) SetCurrentRow(row);
}

void CListViewEx::DefaultKeyDown() {
    if (!m_pKeyEvent) return;
    if (auto* tree = dynamic_cast<TzListCtrl*>(GetListCtrl())) tree->BaseKeyPress(m_pKeyEvent);
}

void CListViewEx::OnLButtonDown(unsigned, TzPoint point) {
    DefaultButtonDown(point);
    if (!m_bFieldEdit) return;
    EndFieldEdit();
    const int row = HitTest(point);
    if (row < 0) {
        m_ptClick = {0, 0};
        return;
    }
    m_ptClick = point;
    PrepareCell(row);
    RepaintRow(row);
}

void CListViewEx::OnLButtonDblClk(unsigned, TzPoint point) {
    DefaultButtonDown(point);
    BeginFieldEdit();
}

void CListViewEx::OnRButtonDown(unsigned, TzPoint point) {
    EndFieldEdit();
    DefaultButtonDown(point);
}

void CListViewEx::OnRButtonUp(unsigned, TzPoint) {}

void CListViewEx::OnContextMenu(TzPoint) {}

void CListViewEx::OnHeaderClicked(int) {}

void CListViewEx::OnKeyDown(unsigned key, bool ctrl) {
    QTreeView* tree = GetListCtrl();
    switch (key) {
        case VK_END:
            if (ctrl)
                SelectRow(GetItemCount() - 1);
            else
                ScrollHorizontally(1);
            return;
        case VK_HOME:
            if (ctrl)
                SelectRow(0);
            else
                ScrollHorizontally(-1);
            return;
        case VK_LEFT:
            if (ctrl)
                ScrollHorizontally(-1);
            else if (tree)
                tree->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return;
        case VK_RIGHT:
            if (ctrl)
                ScrollHorizontally(1);
            else if (tree)
                tree->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return;
        case VK_UP:
            MoveRow(false);
            return;
        case VK_DOWN:
            MoveRow(true);
            return;
        default:
            DefaultKeyDown();
    }
}
