// The report list view that the record lists of the plug-ins are built on
// (CListViewEx), with its in-place cell editor (CFldEdit).
//
// The list always shows a report: columns with headings, one row per item,
// each item with its item data (the subclass's record key), an icon, a
// state image and one text per column. The widget is a QTreeView over a
// table model of the items; rows are drawn by this class (state image, icon,
// texts shortened with "..." to fit, column alignment, highlight), and only
// the rows on screen are drawn, so the texts of a row may be filled on
// demand: an item inserted without texts is completed by FillItem when it is
// first shown or read.
//
// On top of the list it offers full-row selection (optionally out to the
// client area's right edge), the in-place edit of one cell of the selected
// row (Tab stores and moves on, Enter stores and saves the row, Escape
// drops the typed text and cancels the row's changes), the row keys handed
// to the subclass, and four virtual operations, in this fixed order:
// SelectRow, MoveRow, SaveRecord, CancelRecord.
#pragma once

#include <QLineEdit>
#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tz/ui/editors/TzTypedText.h"
#include "tz/ui/textview/ScrollViewEx.h"

class CListViewEx;
class QKeyEvent;
class QPainter;
class QPixmap;
class QStyleOptionViewItem;
class QTreeView;
class QFontMetrics;

// Item states, with the platform's numbers.
inline constexpr unsigned LVIS_FOCUSED = 0x0001;
inline constexpr unsigned LVIS_SELECTED = 0x0002;
inline constexpr unsigned LVIS_CUT = 0x0004;
inline constexpr unsigned LVIS_DROPHILITED = 0x0008;
inline constexpr unsigned LVIS_OVERLAYMASK = 0x0F00;
inline constexpr unsigned LVIS_STATEIMAGEMASK = 0xF000;
// The state bits of a 1-based state image number.
inline constexpr unsigned TzStateImageBits(int image) { return unsigned(image & 0xF) << 12; }
inline constexpr int TzStateImageOf(unsigned state) { return int((state & LVIS_STATEIMAGEMASK) >> 12); }

inline constexpr unsigned VK_RETURN = 0x0D;
inline constexpr unsigned VK_ESCAPE = 0x1B;

// Column alignments.
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;

// Window messages of the list and its cell editor.
inline constexpr unsigned WM_TZ_FLDEDIT_CANCEL = 0x8145;
inline constexpr unsigned WM_TZ_FLDEDIT_ACCEPT = 0x8146;
inline constexpr unsigned WM_TZ_FLDEDIT_NEXT = 0x8148;
// Commands of the list.
inline constexpr unsigned ID_TZ_EDIT_ROW = 32973;
inline constexpr unsigned ID_TZ_EDIT_FIELD = 33097;
// Control id of the cell editor.
inline constexpr unsigned IDC_TZ_FLDEDIT = 140;

// Hit-test flags of HitTest.
inline constexpr unsigned LVHT_NOWHERE = 0x01;
inline constexpr unsigned LVHT_ONITEMICON = 0x02;
inline constexpr unsigned LVHT_ONITEMLABEL = 0x04;
inline constexpr unsigned LVHT_ONITEMSTATEICON = 0x08;
inline constexpr unsigned LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;

// The image lists of the list.
enum class TzListImages { Normal, Small, State };

// One row of the list.
struct TzListItem {
    intptr_t data = 0;   // the subclass's record key
    int image = 0;       // index into the small (and normal) image list
    unsigned state = 0;  // state image, overlay and cut bits (selection lives in the view)
    std::vector<std::string> texts;  // one per column; missing ones are empty
    bool filled = true;  // false: FillItem completes it when it is first used
};

// The single-line cell editor. On key release Tab, Enter and Escape send
// WM_TZ_FLDEDIT_NEXT, WM_TZ_FLDEDIT_ACCEPT and WM_TZ_FLDEDIT_CANCEL to the
// list; every other key is the edit's own. Tab never moves the focus away.
class CFldEdit : public QLineEdit {
public:
    CFldEdit(CListViewEx* list, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    CListViewEx* m_pList;
};

class CListViewEx : public CView, public TzTypedTextView {
    TZ_DECLARE_DYNCREATE(CListViewEx)

public:
    CListViewEx();
    ~CListViewEx() override;

    // ---- the four operations a subclass supplies, in this order ------------
    // A row should become the selected one (Ctrl+Home, Ctrl+End).
    virtual void SelectRow(int row);
    // The user moves up (false) or down (true).
    virtual void MoveRow(bool down);
    // The edited row with this item data is to be saved; true when saved.
    virtual bool SaveRecord(intptr_t data);
    // The changes of the row with this item data were abandoned.
    virtual bool CancelRecord(intptr_t data);

    // Completes an item inserted unfilled (its data is set); nothing here.
    virtual void FillItem(int row, TzListItem& item);
    // Completes the unfilled items of rows first to first + count - 1; by
    // default FillItem for each. A subclass may read their records at once.
    virtual void FillItems(int first, int count);
    // Completes every unfilled item (before a sort, say).
    void FillAllItems();

    // ---- options -------------------------------------------------------------
    // Full-row drawing on or off; true when it changed.
    bool EnableFullRowSelect(bool on);
    // Only with full-row selection on: the highlight reaches the client
    // area's right edge; false (and nothing changes) otherwise.
    bool EnableClientWidthSelect(bool on);
    bool IsFullRowSelect() const { return m_bFullRowSel; }
    bool IsClientWidthSelect() const { return m_bClientWidthSel; }
    // Turning it on also turns full-row selection on. Always true.
    bool EnableFieldEdit(bool on);
    bool IsFieldEdit() const { return m_bFieldEdit; }
    void SetRowModified(bool modified) { m_bRowModified = modified; }
    bool IsRowModified() const { return m_bRowModified; }
    // A selected row is drawn selected also while the list has no focus.
    void SetShowSelectionAlways(bool on);
    // Rows are selected one at a time (the default) or several.
    void SetSingleSelection(bool on);

    // ---- columns and items ------------------------------------------------------
    int InsertColumn(int column, const std::string& heading, int format, int width);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    std::string GetColumnHeading(int column) const;
    int GetColumnFormat(int column) const;

    int GetItemCount() const;
    // Reserves room for that many rows.
    void SetItemCount(int count);
    // Inserts at index (clamped to the count); the row's index.
    int InsertItem(int index, TzListItem item);
    // Inserts the items in order at index in one step (the fast way to fill
    // a long list).
    void InsertItems(int index, std::vector<TzListItem> items);
    bool DeleteItem(int row);
    void DeleteAllItems();
    // The item of a row (filled first when it was inserted unfilled).
    const TzListItem& GetItem(int row);
    intptr_t GetItemData(int row) const;
    std::string GetItemText(int row, int column);
    // Replaces a cell's text; false for a row or column the list lacks.
    bool SetItemText(int row, int column, const std::string& text);
    bool SetItemImage(int row, int image);
    // Replaces a row's item (its selection stays); false for a missing row.
    bool SetItem(int row, TzListItem item);
    // State: LVIS_SELECTED and LVIS_FOCUSED are the view's selection and
    // current row; the other bits are the item's.
    unsigned GetItemState(int row, unsigned mask) const;
    bool SetItemState(int row, unsigned state, unsigned mask);
    // The row with that item data; -1 when none has it.
    int FindItem(intptr_t data) const;
    // The first selected row; -1 when none is selected.
    int GetFirstSelected() const;
    // Scrolls the row into view; a partly visible row counts as visible when
    // partialOK is set.
    bool EnsureVisible(int row, bool partialOK);
    // Orders the rows by less, keeping the order of equal ones.
    void SortItems(const std::function<bool(const TzListItem&, const TzListItem&)>& less);
    // Ascending by one column's texts, compared without regard to case (the
    // key order, tz::CompareNoCase), keeping the order of equal ones.
    void SortItemsByColumn(int column);
    // The order of a stable sort of texts without regard to case (the key
    // order: ASCII letters folded, a NUL a byte like any other): the indexes
    // of texts in sorted order. A long list is sorted in parts on threads.
    static std::vector<int> CaseOrder(const std::vector<const std::string*>& texts);

    void SetImageList(TzListImages kind, std::vector<QPixmap> images);
    const std::vector<QPixmap>& GetImageList(TzListImages kind) const;

    // The row under a point of the list's client area (-1: none); column
    // and flags (LVHT_*) when asked.
    int HitTest(TzPoint point, int* column = nullptr, unsigned* flags = nullptr);
    // A cell's rectangle in client coordinates.
    TzRect GetCellRect(int row, int column) const;
    // The label rectangle of a row: column 0 after the state image and icon.
    TzRect GetLabelRect(int row) const;
    // Scrolls horizontally so that the column of the edit item shows whole;
    // false for a column the list lacks.
    bool EnsureColumnVisible(int column);

    // ---- cell editing ------------------------------------------------------------
    // A place of typed text: a cell still open with changed text, or a row
    // edited and not yet saved, is taken into its row and the record saved
    // (SaveRecord) without a question; the document asks about the table
    // next. False when the record cannot be saved: the text stays.
    bool SettleTypedText(unsigned buttons) override;
    bool HoldsTypedText() override;
    // Opens the cell editor over the prepared cell.
    void BeginFieldEdit();
    // Deletes the cell editor, if any, without taking its text.
    void EndFieldEdit();
    CFldEdit* GetFieldEditor() const { return m_pEdit.data(); }
    int GetEditItem() const { return m_nEditItem; }
    int GetEditColumn() const { return m_nEditColumn; }

    // The text cut to fit width with the allowance: unchanged when it fits,
    // else its longest prefix that fits with "..." appended (one character
    // at least). shortened tells which.
    static std::string FitTextToWidth(const QFontMetrics& metrics, const std::string& text, int width, int allowance,
                                      bool* shortened = nullptr);

    // The sound of a refused step; tests count it.
    using BeepFn = void (*)();
    static BeepFn SetBeep(BeepFn beep);
    static void Beep();

    // ---- handlers (the subclass may override; default handling first) ------
    virtual void OnLButtonDown(unsigned flags, TzPoint point);
    virtual void OnLButtonDblClk(unsigned flags, TzPoint point);
    virtual void OnRButtonDown(unsigned flags, TzPoint point);
    virtual void OnRButtonUp(unsigned flags, TzPoint point);
    // key: a VK_ code; ctrl: the Ctrl key is down.
    virtual void OnKeyDown(unsigned key, bool ctrl);
    // A request for the context menu at a point of the screen.
    virtual void OnContextMenu(TzPoint screenPoint);
    // A column heading was clicked (after the cell edit ended).
    virtual void OnHeaderClicked(int column);
    void OnEditRow();
    void OnEditField();
    intptr_t OnFldEditCancel(TzWParam, TzLParam);
    intptr_t OnFldEditCommit(TzWParam, TzLParam);
    intptr_t OnFldEditNext(TzWParam, TzLParam);

    QTreeView* GetListCtrl() const;

    // Draws one cell (the delegate calls it).
    void DrawCell(QPainter& painter, const QStyleOptionViewItem& option, int row, int column);
    // Fills the strip right of the last column of a selected row when the
    // selection reaches the client width.
    void DrawRowTail(QPainter& painter, int row, int left, int top, int bottom);

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
    // A row's item as it is (not filled), for FillItems; no repaint follows.
    TzListItem& RawItem(int row);

    // The handling the list gives an event when nothing else does: a left
    // or double click selects the row under the point and takes the focus;
    // a key goes to the widget's own navigation.
    void DefaultButtonDown(TzPoint point);
    void DefaultKeyDown();
    // Selects the row (only it) and makes it the current row.
    void SetCurrentRow(int row);

private:
    friend class TzListCtrl;
    class Model;

    bool RowDrawnSelected(int row) const;
    void PrepareCell(int row);
    void StoreFieldText();
    void EditNextField();
    void ScrollHorizontally(int to);  // -1: left end, 1: right end
    void RepaintRow(int row);
    void RebuildDataIndex() const;

    // Members in the order of the list's description.
    bool m_bFullRowSel = true;
    bool m_bClientWidthSel = false;
    int m_cxClient = 0;
    bool m_bFieldEdit = false;
    std::string m_strTextBefore;
    bool m_bRowModified = false;
    int m_nEditItem = -1;
    int m_nEditColumn = -1;
    TzPoint m_ptClick;
    TzRect m_rcEditCell;
    QPointer<CFldEdit> m_pEdit;

    bool m_bShowSelAlways = false;
    std::unique_ptr<Model> m_pModel;
    std::vector<QPixmap> m_images[3];
    mutable std::unordered_map<intptr_t, int> m_dataIndex;
    mutable bool m_bDataIndexValid = false;
    QKeyEvent* m_pKeyEvent = nullptr;  // the key event under handling

    TZ_DECLARE_MESSAGE_MAP()
};
