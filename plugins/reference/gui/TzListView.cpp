#include "TzListView.h"

#include <QMenu>
#include <QTreeView>

#include <memory>

#include "TzRefDoc.h"
#include "TzRefEdit.h"
#include "TzRefMgr.h"
#include "TzRefTable.h"
#include "tz/core/TzMFrame.h"
#include "tz/gui/Frame.h"
#include "tz/ui/lists/TzListIcons.h"
#include "tz/ui/frame/TzPopupMenus.h"

namespace {

constexpr unsigned kCmdOpenPreferred = 32796;
constexpr unsigned kContextMenu = 136;

}  // namespace

TZ_IMPLEMENT_DYNCREATE(CTzListView, CListViewEx)

TZ_BEGIN_MESSAGE_MAP(CTzListView, CListViewEx)
    TZ_ON_COMMAND(32959, OnNextRow)
    TZ_ON_UPDATE_COMMAND_UI(32959, OnUpdateStep)
    TZ_ON_COMMAND(32960, OnPreviousRow)
    TZ_ON_UPDATE_COMMAND_UI(32960, OnUpdateStep)
    TZ_ON_COMMAND(kCmdOpenPreferred, OnOpenPreferredView)
    TZ_ON_COMMAND(33021, OnEditNotes)
    TZ_ON_COMMAND(33022, OnEditAbstract)
TZ_END_MESSAGE_MAP()

CTzListView::CTzListView() = default;

CTzRefDocument* CTzListView::GetRefDoc() const { return dynamic_cast<CTzRefDocument*>(GetDocument()); }

void CTzListView::OnInitialUpdate() {
    CListViewEx::OnInitialUpdate();
    SetSingleSelection(true);
    SetShowSelectionAlways(true);
    // A page for a reference, the page crossed out for a deleted one, a
    // third page left unused; an empty and a ticked box for the mark.
    SetImageList(TzListImages::Normal, TzRecordIcons(32, 3));
    SetImageList(TzListImages::Small, TzRecordIcons(16, 3));
    SetImageList(TzListImages::State, TzMarkIcons());
    for (int c = 0; c < tzref::kTableColumnCount; ++c)
        InsertColumn(c, tzref::kTableColumns[size_t(c)].heading, LVCFMT_LEFT, tzref::kTableColumns[size_t(c)].width);
    CTzRefDocument* doc = GetRefDoc();
    if (doc && doc->GetRecordCount() > 0) {
        const int first = doc->GetFirstRefNo();
        const int last = doc->GetLastRefNo();
        // The rows are filled when they show (FillItem).
        std::vector<TzListItem> items(size_t(last - first + 1));
        for (int n = first; n <= last; ++n) {
            TzListItem& item = items[size_t(n - first)];
            item.data = n;
            item.filled = false;
        }
        InsertItems(0, std::move(items));
    }
    if (CFrameWnd* frame = GetParentFrame()) frame->SetWindowText("Reference Table");
    EnableFullRowSelect(false);
    if (doc && doc->GetRecordCount() > 0) SelectRefRow(doc->GetCurRefNo());
}

void CTzListView::SetItemFromRecord(TzListItem& item, int refNo, const char* record, uint32_t recordLength) {
    tzref::TableRow row;
    if (record)
        tzref::MakeTableRow(record, recordLength, refNo, row);
    else
        row.texts.fill(std::string());
    item.data = refNo;
    item.image = row.image;
    item.state = TzStateImageBits(row.stateImage);
    item.texts.assign(std::make_move_iterator(row.texts.begin()), std::make_move_iterator(row.texts.end()));
    item.filled = true;
}

// Read apart from the document's current reference, which a row must not
// move.
TzListItem CTzListView::MakeItem(int refNo) {
    TzListItem item;
    item.data = refNo;
    CTzRefDocument* doc = GetRefDoc();
    if (!doc) return item;
    tzref::RecordBuffer buffer{};
    const bool read =
        doc->ReadRecord(uint32_t(refNo - doc->GetFirstRefNo()), buffer.data()) == int64_t(doc->GetRecordLength());
    SetItemFromRecord(item, refNo, read ? buffer.data() : nullptr, doc->GetRecordLength());
    return item;
}

void CTzListView::FillItem(int, TzListItem& item) { item = MakeItem(int(item.data)); }

void CTzListView::FillItems(int first, int count) {
    CTzRefDocument* doc = GetRefDoc();
    if (!doc) return;
    auto read = [doc](uint32_t from, uint32_t n, char* buffer) { return doc->ReadRecords(from, n, buffer); };
    tzref::RecordChunks<decltype(read)> chunks(read, doc->GetRecordLength(), doc->GetRecordCount());
    const int firstNo = doc->GetFirstRefNo();
    for (int r = first; r < first + count && r < GetItemCount(); ++r) {
        TzListItem& item = RawItem(r);
        if (item.filled) continue;
        const int refNo = int(item.data);
        const char* record = refNo >= firstNo ? chunks.Record(uint32_t(refNo - firstNo)) : nullptr;
        SetItemFromRecord(item, refNo, record, doc->GetRecordLength());
    }
}

void CTzListView::OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) {
    CTzRefDocument* doc = GetRefDoc();
    const int kind = int((hint >> 16) & 0xFFFF);
    if ((kind & kRefHintKWTree) || !doc || doc->GetRecordCount() == 0) {
        CView::OnUpdate(sender, hint, hintObject);
        return;
    }
    // The record the hint names; the current reference without a record hint.
    int n = doc->GetCurRefNo();
    if (auto* record = dynamic_cast<CFixedLenRecHint*>(hintObject)) n = doc->GetFirstRefNo() + int(record->m_index);
    if (kind & 0x1) SelectRefRow(n);
    if (kind & 0x2) UpdateRefRow(n);
    if (kind & kRefHintRemoved) RemoveRefRow(n);
    CView::OnUpdate(sender, hint, hintObject);
}

void CTzListView::SelectRefRow(int refNo) {
    CTzRefDocument* doc = GetRefDoc();
    if (!doc || refNo < doc->GetFirstRefNo() || refNo > doc->GetLastRefNo()) return;
    const int row = FindItem(refNo);
    if (row < 0 || row == m_nCurRow) return;
    if (m_nCurRow >= 0) SetItemState(m_nCurRow, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(row, true);
    m_nCurRow = row;
}

bool CTzListView::UpdateRefRow(int refNo) {
    CTzRefDocument* doc = GetRefDoc();
    if (!doc || refNo < doc->GetFirstRefNo() || refNo > doc->GetLastRefNo()) return false;
    const int i = refNo - doc->GetFirstRefNo();
    const int count = GetItemCount();
    if (i > count) return false;
    if (i == count) {
        InsertItem(i, MakeItem(refNo));
        return true;
    }
    const int row = FindItem(refNo);
    if (row < 0) return false;
    return SetItem(row, MakeItem(refNo));
}

bool CTzListView::RemoveRefRow(int refNo) {
    CTzRefDocument* doc = GetRefDoc();
    if (!doc || refNo != doc->GetLastRefNo() + 1 || refNo - doc->GetFirstRefNo() > GetItemCount()) return false;
    const int row = FindItem(refNo);
    if (row >= 0) {
        DeleteItem(row);
        if (row == m_nCurRow)
            m_nCurRow = -1;
        else if (row < m_nCurRow)
            --m_nCurRow;
    }
    return true;
}

void CTzListView::SelectRow(int row) {
    CTzRefDocument* doc = GetRefDoc();
    if (!doc || row < 0 || row >= GetItemCount()) return;
    const int n = int(GetItemData(row));
    if (n == doc->GetCurRefNo()) return;
    doc->SelectRef(n);
    m_nCurRow = row;
}

void CTzListView::StepRow(bool down) {
    const int next = down ? m_nCurRow + 1 : m_nCurRow - 1;
    if (m_nCurRow < 0 || next < 0 || next >= GetItemCount()) {
        CTzRefDocument::Beep();
        return;
    }
    SelectRow(next);
}

void CTzListView::OnKeyDown(unsigned key, bool ctrl) {
    switch (key) {
        case VK_HOME:
            SelectRow(0);
            return;
        case VK_END:
            SelectRow(GetItemCount() - 1);
            return;
        case VK_UP:
            StepRow(false);
            return;
        case VK_DOWN:
            StepRow(true);
            return;
        case VK_RETURN:
            OnOpenPreferredView();
            return;
        default:
            CListViewEx::OnKeyDown(key, ctrl);
    }
}

void CTzListView::OnNextRow() { StepRow(true); }
void CTzListView::OnPreviousRow() { StepRow(false); }

void CTzListView::OnOpenPreferredView() {
    if (CTzRefDocument* doc = GetRefDoc()) doc->OpenPreferredView();
}

// A user without the author right marks nothing: a beep, as for a deleted
// reference.
void CTzListView::ToggleRowMark(int row) {
    CTzRefDocument* doc = GetRefDoc();
    if (!doc) return;
    if (doc->IsReadOnly() || !doc->ToggleMark(int(GetItemData(row)))) CTzRefDocument::Beep();
}

void CTzListView::OnLButtonDown(unsigned flags, TzPoint point) {
    int column = -1;
    unsigned hit = 0;
    const int row = HitTest(point, &column, &hit);
    if (row < 0) return;
    CListViewEx::OnLButtonDown(flags, point);
    bool toggle = false;
    if (IsFullRowSelect() && (hit & LVHT_ONITEM))
        toggle = m_bStateIcons && column == 0 && point.x < GetCellRect(row, 0).left + 16;
    else
        toggle = (hit & LVHT_ONITEMSTATEICON) != 0;
    if (toggle) ToggleRowMark(row);
    SelectRow(row);
}

void CTzListView::OnLButtonDblClk(unsigned flags, TzPoint point) {
    int column = -1;
    unsigned hit = 0;
    const int row = HitTest(point, &column, &hit);
    if (row < 0) return;
    // The report rows the table shows toggle nothing on a double click.
    CListViewEx::OnLButtonDblClk(flags, point);
    SelectRow(row);
    OnOpenPreferredView();
}

// The right button makes the row under it current, as its highlight shows,
// so that the pop-up menu's commands (the notes and abstract editors among
// them) act on the reference that was clicked.
void CTzListView::OnRButtonDown(unsigned flags, TzPoint point) {
    CListViewEx::OnRButtonDown(flags, point);
    const int row = HitTest(point);
    if (row >= 0) SelectRow(row);
}

void CTzListView::OnRButtonUp(unsigned flags, TzPoint point) {
    CListViewEx::OnRButtonUp(flags, point);
    if (m_nCurRow >= 0) SetCurrentRow(m_nCurRow);
}

void CTzListView::OnHeaderClicked(int column) {
    CTzRefDocument* doc = GetRefDoc();
    if (!doc || doc->GetRecordCount() == 0) return;
    const int current = doc->GetCurRefNo();
    SortItemsByColumn(column);
    // The update of the selection finds the current reference's new row.
    m_nCurRow = -1;
    doc->SelectRef(current);
    if (m_nCurRow < 0) SelectRefRow(current);
}

QMenu* CTzListView::MakeContextMenu() {
    QMenu* menu = TzLoadPopupMenu(kContextMenu, 0);
    if (!menu) return nullptr;
    CTzRefDocument* doc = GetRefDoc();
    const QList<QAction*> actions = menu->actions();
    if (doc && actions.size() > 13) {
        actions[7]->setCheckable(true);
        actions[7]->setChecked(doc->IsSummaryOn());
        TzEnablePopupItem(menu, 12, !doc->GetTargetKey().empty());
        TzEnablePopupItem(menu, 13, !doc->GetSourceKey().empty());
    }
    return menu;
}

void CTzListView::OnContextMenu(TzPoint screenPoint) {
    std::unique_ptr<QMenu> menu(MakeContextMenu());
    if (!menu) return;
    QAction* chosen = menu->exec(QPoint(screenPoint.x, screenPoint.y));
    if (chosen && chosen->data().toUInt() != 0) RunCommand(chosen->data().toUInt());
}

void CTzListView::OnEditNotes() { TzOpenRefFieldEditor("Notes"); }
void CTzListView::OnEditAbstract() { TzOpenRefFieldEditor("Abstract"); }

// The main frame opens or activates the field editor of the current
// reference through the reference manager; the editor of the active
// reference document is then bound to the field.
bool TzOpenRefFieldEditor(const std::string& docKind, const std::string& extension, const std::string& spare,
                          const std::string& field) {
    auto* main = dynamic_cast<CTzMFrame*>(AfxGetMainWnd());
    if (!main || main->OpenRefFieldEditor() == 0) return false;
    CDocument* doc = TzGetActiveRefDoc();
    if (!doc) return false;
    for (CView* view : doc->GetViews())
        if (auto* editor = dynamic_cast<CTzDEdit*>(view)) return editor->SetField(docKind, extension, spare, field) == 1;
    return false;
}

bool TzOpenRefFieldEditor(const std::string& field) { return TzOpenRefFieldEditor("", "", "", field); }
