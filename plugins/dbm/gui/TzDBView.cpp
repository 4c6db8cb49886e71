#include "TzDBView.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QTreeView>

#include <cstdio>
#include <memory>

#include "TzDBDoc.h"
#include "TzDBVDlg.h"
#include "TzDbmText.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Desktop.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzString.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/StringTable.h"
#include "tz/ui/lists/TzListIcons.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/frame/TzPopupMenus.h"

namespace {

// Record (0), deleted record (1), check mark (2).
std::vector<QPixmap> RecordIcons(int size) {
    std::vector<QPixmap> icons;
    for (int kind = 0; kind < 3; ++kind) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        const int m = size / 8;
        if (kind == 2) {
            p.setPen(QPen(QColor(0, 110, 0), size / 8 + 1));
            p.drawLine(m, size / 2, size / 2 - m, size - 2 * m);
            p.drawLine(size / 2 - m, size - 2 * m, size - m, m);
        } else {
            const QRect card(m, 2 * m, size - 2 * m - 1, size - 4 * m);
            p.setPen(QPen(Qt::darkGray, 1));
            p.setBrush(QColor(235, 240, 255));
            p.drawRect(card);
            p.setPen(QPen(QColor(70, 90, 140), 1));
            for (int y = card.top() + size / 5; y < card.bottom() - 1; y += size / 5)
                p.drawLine(card.left() + 2, y, card.right() - 2, y);
            if (kind == 1) {
                p.setPen(QPen(QColor(200, 0, 0), size / 8 + 1));
                p.drawLine(card.topLeft(), card.bottomRight());
                p.drawLine(card.topRight(), card.bottomLeft());
            }
        }
        icons.push_back(pixmap);
    }
    return icons;
}

std::string RecNoText(int recNo) {
    char text[24];
    std::snprintf(text, sizeof text, "%03d", recNo);
    return text;
}

// The context menu of the record list.
constexpr unsigned kCmdEditRow = 32973;
constexpr unsigned kCmdMark = 32977;
constexpr unsigned kCmdUnmark = 32996;
constexpr unsigned kCmdDelete = 32976;
constexpr unsigned kCmdOpenDictionary = 33099;
constexpr unsigned kCmdExport = 33002;
constexpr int kPosOpenDictionary = 10;
constexpr int kPosAppendSummary = 13;

const TzPopupData& RecordListMenu() {
    static const TzPopupData menu{"Record",
                                  {{kCmdEditRow, "&Edit Row"},
                                   {0, {}},
                                   {kCmdMark, "&Mark record\tCtrl+M"},
                                   {kCmdUnmark, "&UnMark record\tCtrl+U"},
                                   {0, {}},
                                   {kCmdDelete, "&Delete record (toggle)"},
                                   {0, {}},
                                   {ID_DBV_COPY_MARKED, "&Copy Marked to Clipboard"},
                                   {ID_DBV_APPEND_CLIPBOARD, "&Append from Clipboard"},
                                   {0, {}},
                                   {kCmdOpenDictionary, "&Open DB Dictionary"},
                                   {kCmdExport, "E&xport Records"},
                                   {0, {}},
                                   {ID_DBV_APPEND_SUMMARY, "Append &Summary Record"}}};
    return menu;
}

}  // namespace

// Focus reaching the list (or its cell editor) makes the view's table the
// document's current one.
class CTzDBView::FocusWatch : public QObject {
public:
    explicit FocusWatch(CTzDBView* view) : m_view(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) m_view->OnSetFocus();
        return QObject::eventFilter(watched, event);
    }

private:
    CTzDBView* m_view;
};

TZ_IMPLEMENT_DYNCREATE(CTzDBView, CListViewEx)

TZ_BEGIN_MESSAGE_MAP(CTzDBView, CListViewEx)
    TZ_ON_COMMAND(ID_DBV_NEXT_RECORD, OnNextRecord)
    TZ_ON_COMMAND(ID_DBV_PREV_RECORD, OnPrevRecord)
    TZ_ON_COMMAND(ID_DBV_NEW_RECORD, OnNewRecord)
    TZ_ON_COMMAND(ID_DBV_COPY_MARKED, OnCopyMarked)
    TZ_ON_COMMAND(ID_DBV_APPEND_CLIPBOARD, OnAppendFromClipboard)
    TZ_ON_COMMAND(ID_DBV_EXTRACT_TZB, OnExtractTzB)
    TZ_ON_COMMAND(32796, OnNothing)
    TZ_ON_COMMAND(33062, OnShowInactive)
    TZ_ON_COMMAND(33063, OnShowInactive)
    TZ_ON_COMMAND(32926, OnShowInactive)
    TZ_ON_COMMAND(ID_DBV_LARGE_ICONS, OnLargeIcons)
    TZ_ON_COMMAND(ID_DBV_SMALL_ICONS, OnSmallIcons)
    TZ_ON_COMMAND(ID_DBV_LIST, OnListMode)
    TZ_ON_COMMAND(ID_DBV_DETAILS, OnDetails)
    TZ_ON_COMMAND(ID_DBV_FULL_ROW, OnFullRowDetails)
    TZ_ON_COMMAND(ID_DBV_CLIENT_WIDTH, OnClientWidth)
    TZ_ON_COMMAND(ID_DBV_STATE_ICONS, OnStateIcons)
TZ_END_MESSAGE_MAP()

CTzDBView::CTzDBView() = default;

CTzDBView::~CTzDBView() { delete m_pFocusWatch; }

CTzDBDoc* CTzDBView::GetDBDoc() const { return dynamic_cast<CTzDBDoc*>(GetDocument()); }

int CTzDBView::MapColumn(int column) const {
    const unsigned field = m_fieldMap.GetField(column);
    return field != 0 ? int(field) : m_nCtrlFldCnt + column;
}

void CTzDBView::Complain(const std::string& text, int level) {
    if (CTzApp* app = TzGetApp()) app->LogMsg(text, level);
    TzMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CTzDBView::CloseFrame() {
    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE, 0, 0);
}

bool CTzDBView::AskForView(std::string& viewName, std::string& tableName) {
    CTzDBVDlg dialog(GetDBDoc(), GetWidget());
    if (dialog.exec() != QDialog::Accepted) return false;
    viewName = dialog.ViewName();
    tableName = dialog.TableName();
    return true;
}

void CTzDBView::OnInitialUpdate() {
    CListViewEx::OnInitialUpdate();
    SetSingleSelection(true);
    SetShowSelectionAlways(true);
    SetImageList(TzListImages::Normal, RecordIcons(32));
    SetImageList(TzListImages::Small, RecordIcons(16));
    SetImageList(TzListImages::State, TzMarkIcons());
    if (QTreeView* tree = GetListCtrl()) {
        m_pFocusWatch = new FocusWatch(this);
        tree->installEventFilter(m_pFocusWatch);
    }

    CTzDBDoc* doc = GetDBDoc();
    if (!doc) return;
    CTzApp* app = TzGetApp();
    // The table and view to show.
    if (doc->IsFuncDBM()) {
        if (doc->IsElementIdsRequested()) m_strTableName = "Elements";
    } else {
        if (doc->IsViewRequested()) {
            m_strViewName = doc->TakeRequestedView();
            m_strTableName = doc->TakeRequestedFileType();
        } else if (!AskForView(m_strViewName, m_strTableName)) {
            m_strViewName.clear();
            m_strTableName.clear();
        }
        m_pDBV = static_cast<CTzDBV*>(doc->OpenView(m_strViewName));
        if (m_pDBV && m_strTableName.empty()) m_strTableName = m_pDBV->GetFileName(0);
    }
    if (m_strTableName.empty()) m_strTableName = doc->GetFileTypeName();
    if (m_strTableName.empty()) {
        const std::string user = app && app->GetUser() ? app->GetUser()->GetUserName() : std::string();
        m_nSignInPos = doc->SignIn(user, 1);
        m_pDBF = static_cast<CTzDBF*>(doc->SelectUser(m_nSignInPos));
    } else {
        m_pDBF = static_cast<CTzDBF*>(doc->OpenDBF(m_strTableName));
    }
    if (doc->IsFuncDBM() && m_strViewName.empty() && m_pDBF)
        m_strViewName = tz::dbm::PathExtension(m_pDBF->GetFileName());
    if (!m_pDBV) m_pDBV = static_cast<CTzDBV*>(doc->OpenView(m_strViewName));
    if (m_pDBV) {
        m_fieldMap = m_pDBV->GetFieldMap();
        m_strIndexName = m_pDBV->GetIndexName();
    }
    if (!m_pDBF) {
        Complain("VPS131 No definition found for " + m_strTableName + ".", 10);
        CloseFrame();
        return;
    }
    m_pDBF->SelectIndex(m_strIndexName);
    m_nCtrlFldCnt = doc->GetCtrlFldCnt();
    if (app)
        app->LogMsg("VPS131 File Type = " + m_strTableName + " View Name = " + m_strViewName +
                        ", IsForDBM = " + std::to_string(doc->IsFuncDBM() ? 1 : 0),
                    43);
    {
        CWaitCursor wait;
        m_nColumnCount = m_fieldMap.GetColumnCount() > 0 ? m_fieldMap.GetColumnCount()
                                                        : std::max(0, doc->GetElementCount() - m_nCtrlFldCnt);
        InsertColumn(0, "Control", LVCFMT_RIGHT, 65);
        const CTzFldSpecList* specs = doc->GetFldSpecList();
        for (int c = 1; c <= m_nColumnCount; ++c) {
            const CTzFldSpec* spec = specs ? specs->GetSpec(MapColumn(c)) : nullptr;
            if (spec) InsertColumn(c, spec->m_strHeading, spec->m_nAlign, spec->m_nWidth);
        }
        const int count = doc->GetRecordCount();
        SetItemCount(count);
        std::vector<TzListItem> items;
        items.reserve(size_t(count));
        for (int p = 1; p <= count; ++p) {
            int recNo = 0;
            if (!doc->GetRecordAt(p, recNo) || recNo <= 0) continue;
            TzListItem item;
            if (MakeItem(recNo, item)) items.push_back(std::move(item));
        }
        InsertItems(0, std::move(items));
    }
    const std::string title = m_pDBV && !m_pDBV->GetTitle().empty() ? m_pDBV->GetTitle() : m_strViewName;
    const std::string dataFile = doc->GetDataFileName();
    if (CFrameWnd* frame = GetParentFrame()) frame->SetWindowText(title + " view of " + dataFile);
    std::string appTitle;
    if (!TzLoadString(61450, appTitle)) appTitle = "WinTzB";
    if (CMDIFrameWnd* main = AfxGetMainWnd()) main->SetWindowText(appTitle + " - " + dataFile);
    EnableFieldEdit(true);
    ShowSelection(doc->GetCurRecNo());
    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_TZ_FIT_CHILD_FRAME, 0, 0);
}

bool CTzDBView::MakeItem(int recNo, TzListItem& item) {
    CTzDBDoc* doc = GetDBDoc();
    if (!doc || !doc->GetRecord(recNo, false)) return false;
    item.data = recNo;
    item.image = doc->IsDeleted(recNo) ? 1 : 0;
    item.state = TzStateImageBits(doc->IsSelected(recNo) ? 2 : 1);
    // The flags read the table's records too: the texts come from a read of
    // their own.
    m_pRecord = doc->GetRecord(recNo, false);
    item.texts.assign(size_t(m_nColumnCount) + 1, std::string());
    for (int c = 0; c <= m_nColumnCount; ++c) item.texts[size_t(c)] = GetCellText(recNo, c);
    item.filled = true;
    return true;
}

std::string CTzDBView::GetCellText(int recNo, int column) {
    if (column == 0) {
        m_strCell = RecNoText(recNo);
    } else {
        m_strCell = m_pRecord ? tz::dbm::FieldOf(m_pRecord->GetCurrentLine(), MapColumn(column)) : std::string();
    }
    return m_strCell;
}

void CTzDBView::ShowSelection(int recNo) {
    const int row = FindItem(recNo);
    if (row < 0 || row == m_nSelectedRow) return;
    if (m_nSelectedRow >= 0 && m_nSelectedRow < GetItemCount())
        SetItemState(m_nSelectedRow, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_nSelectedRow = row;
    EnsureVisible(row, true);
}

void CTzDBView::OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) {
    const int code = int((hint >> 16) & 0xFFFF);
    auto* object = dynamic_cast<CDBRecHint*>(hintObject);
    CTzDBDoc* doc = GetDBDoc();
    if (!(code & 0x10) && object && doc) {
        if (object->m_pDBF != m_pDBF) return;
        if (doc->GetRecordCount() > 0) {
            if (code & tz::dbm::kHintChanged) UpdateRow(object->m_nRecNo, (code & tz::dbm::kHintNew) != 0);
            if (code & tz::dbm::kHintCurrent) ShowSelection(object->m_nRecNo);
            if (code & tz::dbm::kHintRemoved) RemoveRow(object->m_nRecNo);
        }
    }
    CListViewEx::OnUpdate(sender, hint, hintObject);
}

bool CTzDBView::UpdateRow(int recNo, bool insert) {
    CTzDBDoc* doc = GetDBDoc();
    if (!doc) return false;
    const int rows = GetItemCount();
    const int n = doc->GetRecordCount();
    if (n > rows + 1) return false;
    int row = -1;
    if (n == rows + 1) {
        if (!insert) return false;
    } else {
        row = FindItem(recNo);
        if (row < 0) return false;
    }
    TzListItem item;
    if (!MakeItem(recNo, item)) return false;
    if (row < 0) {
        InsertItem(rows, std::move(item));
        return true;
    }
    return SetItem(row, std::move(item));
}

bool CTzDBView::RemoveRow(int recNo) {
    CTzDBDoc* doc = GetDBDoc();
    if (!doc || doc->GetRecordCount() > GetItemCount()) return false;
    const int row = FindItem(recNo);
    if (row < 0) return false;
    DeleteItem(row);
    if (row == m_nSelectedRow)
        m_nSelectedRow = -1;
    else if (row < m_nSelectedRow)
        --m_nSelectedRow;
    return true;
}

// ---------------------------------------------------------------------------
// The four operations

void CTzDBView::SelectRow(int row) {
    CTzDBDoc* doc = GetDBDoc();
    if (!doc || row < 0 || row >= GetItemCount()) return;
    const int recNo = int(GetItemData(row));
    if (recNo == doc->GetCurRecNo()) return;
    if (IsRowModified()) {
        const int current = doc->GetCurRecNo();
        if (!SaveRecord(current)) {
            m_strMsg = "VPE130 SaveRecord failed for RecNo = " + std::to_string(current) + ".";
            if (CTzApp* app = TzGetApp()) app->LogMsg(m_strMsg, 2);
            // The edited texts stay in their row; the user is told.
            if (auto* main = dynamic_cast<CTzMFrameWnd*>(AfxGetMainWnd()))
                main->GetStatusBar().SetPaneText(0, m_strMsg + " The edit is kept in its row.");
        } else {
            SetRowModified(false);
        }
    }
    doc->SetCurRecNo(recNo);
    m_nSelectedRow = row;
}

void CTzDBView::MoveRow(bool down) {
    if (down) {
        if (m_nSelectedRow >= GetItemCount() - 1) {
            Beep();
            return;
        }
        SelectRow(m_nSelectedRow + 1);
    } else {
        if (m_nSelectedRow < 1) {
            Beep();
            return;
        }
        SelectRow(m_nSelectedRow - 1);
    }
}

bool CTzDBView::SaveRecord(intptr_t data) {
    CTzDBDoc* doc = GetDBDoc();
    const int recNo = int(data);
    if (!doc || doc->GetRecordCount() > GetItemCount()) return false;
    const int row = FindItem(recNo);
    if (row < 0) return false;
    CTzString* record = doc->GetRecord(recNo, false);
    if (!record) return false;
    for (int c = 1; c <= m_nColumnCount; ++c) record->SetField(GetItemText(row, c), MapColumn(c));
    doc->StampEditRecord();
    return doc->ReplaceRecord(recNo);
}

bool CTzDBView::CancelRecord(intptr_t) { return false; }

// ---------------------------------------------------------------------------
// Commands

void CTzDBView::OnNewRecord() {
    CTzDBDoc* doc = GetDBDoc();
    const int recNo = doc ? doc->AppendRecord(nullptr) : 0;
    if (recNo == 0) {
        Beep();
        return;
    }
    OnEditRow();
}

void CTzDBView::OnCopyMarked() {
    if (CTzDBDoc* doc = GetDBDoc()) {
        doc->ClearRecordClipboard();
        doc->CopyMarked();
    }
}

void CTzDBView::OnAppendFromClipboard() {
    if (CTzDBDoc* doc = GetDBDoc()) doc->AppendFromClipboard();
}

void CTzDBView::OnExtractTzB() {
    if (CTzDBDoc* doc = GetDBDoc()) doc->ExtractToTzB();
}

void CTzDBView::OnShowInactive() {
    if (CTzApp* app = TzGetApp()) app->ShowTextInactive();
}

void CTzDBView::SetMode(Mode mode) {
    if (m_mode == mode) return;
    m_mode = mode;
    if (QTreeView* tree = GetListCtrl()) tree->viewport()->update();
}

void CTzDBView::OnDetails() {
    if (m_mode == Mode::Report && !IsFullRowSelect()) return;
    EnableFullRowSelect(false);
    SetMode(Mode::Report);
}

void CTzDBView::OnFullRowDetails() {
    if (m_mode == Mode::Report && IsFullRowSelect()) return;
    EnableFullRowSelect(true);
    SetMode(Mode::Report);
}

void CTzDBView::OnStateIcons() {
    m_bStateIcons = !m_bStateIcons;
    SetImageList(TzListImages::State, m_bStateIcons ? TzMarkIcons() : std::vector<QPixmap>{});
}

// ---------------------------------------------------------------------------
// Focus, mouse and sorting

void CTzDBView::OnSetFocus() {
    CTzDBDoc* doc = GetDBDoc();
    if (!doc || !m_pDBF) return;
    CTzDBFBase* table = m_strTableName.empty() ? doc->SelectUser(m_nSignInPos) : doc->OpenDBF(m_strTableName);
    if (table != m_pDBF) {
        Complain("VPE132 OnSetFocus logic error.", 2);
        CloseFrame();
        return;
    }
    m_pDBF->SetViewName(m_strViewName);
    if (!m_strIndexName.empty()) m_pDBF->SelectIndex(m_strIndexName);
}

void CTzDBView::ToggleMark(int row) {
    CTzDBDoc* doc = GetDBDoc();
    if (!doc || !doc->ToggleMark(int(GetItemData(row)))) Beep();
}

void CTzDBView::OnLButtonDown(unsigned flags, TzPoint point) {
    CListViewEx::OnLButtonDown(flags, point);
    int column = -1;
    unsigned hit = 0;
    const int row = HitTest(point, &column, &hit);
    if (row < 0) return;
    bool toggle = false;
    if (IsFullRowSelect())
        toggle = m_bStateIcons && (hit & LVHT_ONITEM) && column == 0 && point.x < GetCellRect(row, 0).left + 16;
    else
        toggle = (hit & LVHT_ONITEMSTATEICON) != 0;
    if (toggle) ToggleMark(row);
    SelectRow(row);
}

void CTzDBView::OnLButtonDblClk(unsigned flags, TzPoint point) {
    const int row = HitTest(point);
    if (row >= 0 && (!m_bStateIcons || m_mode == Mode::Icon || m_mode == Mode::SmallIcon)) ToggleMark(row);
    if (row < 0) return;
    CListViewEx::OnLButtonDblClk(flags, point);
    SelectRow(row);
}

void CTzDBView::OnRButtonDown(unsigned flags, TzPoint point) {
    const int row = HitTest(point);
    if (row >= 0) SelectRow(row);
    CListViewEx::OnRButtonDown(flags, point);
}

QMenu* CTzDBView::MakeContextMenu() {
    auto* menu = new QMenu;
    for (const TzMenuItem& item : RecordListMenu().items) {
        if (item.id == 0)
            menu->addSeparator();
        else
            TzAddPopupCommand(menu, item.id, item.text);
    }
    CTzDBDoc* doc = GetDBDoc();
    const bool management = doc && doc->IsFuncDBM();
    TzEnablePopupItem(menu, kPosOpenDictionary, management);
    TzEnablePopupItem(menu, kPosAppendSummary, !management);
    return menu;
}

void CTzDBView::OnContextMenu(TzPoint screenPoint) {
    std::unique_ptr<QMenu> menu(MakeContextMenu());
    QAction* chosen = menu->exec(QPoint(screenPoint.x, screenPoint.y));
    if (chosen && chosen->data().toUInt() != 0) RunCommand(chosen->data().toUInt());
}

void CTzDBView::OnHeaderClicked(int column) {
    CListViewEx::OnHeaderClicked(column);
    CTzDBDoc* doc = GetDBDoc();
    if (!doc || column < 0 || column >= GetColumnCount()) return;
    const int current = doc->GetCurRecNo();
    const size_t c = size_t(column);
    if (GetColumnFormat(column) == LVCFMT_RIGHT) {
        // Numbers: a shorter text first, equal lengths without regard to case.
        SortItems([c](const TzListItem& a, const TzListItem& b) {
            const std::string& x = c < a.texts.size() ? a.texts[c] : std::string();
            const std::string& y = c < b.texts.size() ? b.texts[c] : std::string();
            if (x.size() != y.size()) return x.size() < y.size();
            return strcasecmp(x.c_str(), y.c_str()) < 0;
        });
    } else {
        SortItemsByColumn(column);
    }
    m_nSelectedRow = -1;
    doc->SetCurRecNo(current);
}
