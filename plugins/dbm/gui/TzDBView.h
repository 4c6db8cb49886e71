// The record list view of the database manager (CTzDBView): the records of
// one table of a database document as report rows. Column 0 ("Control") is
// the record number; the data columns show the fields a view definition
// maps to them (or every element after the control fields). A row's icon
// tells deleted records apart, its state image is the record's mark.
//
// Selecting a row makes its record the document's current one, and every
// view of the document then shows that record selected. A cell edited in
// place is written into the field the cell shows when the row is saved
// (Enter, or a move to another row), and the record's date and time are
// stamped. The view whose list has the focus makes its table the document's
// current table, so the document's record commands act on it.
#pragma once

#include <QObject>

#include <string>

#include "TzFldSpec.h"
#include "tz/ui/frame/TzCFrame.h"
#include "tz/ui/lists/TzListViewEx.h"

class CTzDBDoc;
class CTzDBF;
class CTzDBV;
class CTzString;
class QMenu;

// Command ids of the record list.
inline constexpr unsigned ID_DBV_NEXT_RECORD = 32959;
inline constexpr unsigned ID_DBV_PREV_RECORD = 32960;
inline constexpr unsigned ID_DBV_NEW_RECORD = 32993;
inline constexpr unsigned ID_DBV_COPY_MARKED = 57634;
inline constexpr unsigned ID_DBV_APPEND_CLIPBOARD = 57637;
inline constexpr unsigned ID_DBV_EXTRACT_TZB = 33101;
inline constexpr unsigned ID_DBV_LARGE_ICONS = 33056;
inline constexpr unsigned ID_DBV_SMALL_ICONS = 33057;
inline constexpr unsigned ID_DBV_LIST = 59410;
inline constexpr unsigned ID_DBV_DETAILS = 59411;
inline constexpr unsigned ID_DBV_FULL_ROW = 33060;
inline constexpr unsigned ID_DBV_CLIENT_WIDTH = 32788;
inline constexpr unsigned ID_DBV_STATE_ICONS = 32782;
inline constexpr unsigned ID_DBV_APPEND_SUMMARY = 33103;

class CTzDBView : public CListViewEx {
    TZ_DECLARE_DYNCREATE(CTzDBView)

public:
    // How the rows are laid out. The list draws report rows in every mode;
    // the mode is what the display commands chose.
    enum class Mode { Icon, SmallIcon, List, Report };

    CTzDBView();
    ~CTzDBView() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;

    // ---- the four operations of the list ---------------------------------------
    void SelectRow(int row) override;
    void MoveRow(bool down) override;
    // Writes the row's cell texts into the fields they show and stamps the
    // record; false when the list is behind the document, no row carries
    // the record or the record cannot be read.
    bool SaveRecord(intptr_t recNo) override;
    bool CancelRecord(intptr_t recNo) override;

    // ---- rows --------------------------------------------------------------------
    // The field a data column shows (the field map's, else the control field
    // count + column).
    int MapColumn(int column) const;
    // Selects (only) the row of the record and scrolls it into view.
    void ShowSelection(int recNo);
    // Rewrites the record's row, or appends it (insert) when it is the one
    // record the list lacks; false otherwise.
    bool UpdateRow(int recNo, bool insert);
    bool RemoveRow(int recNo);
    // Column 0: the record number ("%03d"); others the field of the record
    // read last.
    std::string GetCellText(int recNo, int column);

    // ---- what the view shows (for its frame, commands and tests) ------------------
    CTzDBF* GetTable() const { return m_pDBF; }
    CTzDBV* GetViewDef() const { return m_pDBV; }
    const std::string& GetViewName() const { return m_strViewName; }
    const std::string& GetTableName() const { return m_strTableName; }
    const std::string& GetIndexName() const { return m_strIndexName; }
    int GetSelectedRow() const { return m_nSelectedRow; }
    int GetDataColumnCount() const { return m_nColumnCount; }
    Mode GetMode() const { return m_mode; }
    bool AreStateIconsShown() const { return m_bStateIcons; }

    // ---- handlers ----------------------------------------------------------------------
    // Makes the view's table the document's current table again.
    void OnSetFocus();
    void OnLButtonDown(unsigned flags, TzPoint point) override;
    void OnLButtonDblClk(unsigned flags, TzPoint point) override;
    void OnRButtonDown(unsigned flags, TzPoint point) override;
    void OnContextMenu(TzPoint screenPoint) override;
    void OnHeaderClicked(int column) override;
    // The context menu with its items enabled for the document's mode; the
    // caller owns it.
    QMenu* MakeContextMenu();

    void OnNextRecord() { MoveRow(true); }
    void OnPrevRecord() { MoveRow(false); }
    void OnNewRecord();
    void OnCopyMarked();
    void OnAppendFromClipboard();
    void OnExtractTzB();
    void OnNothing() {}
    void OnShowInactive();
    void OnLargeIcons() { SetMode(Mode::Icon); }
    void OnSmallIcons() { SetMode(Mode::SmallIcon); }
    void OnListMode() { SetMode(Mode::List); }
    void OnDetails();
    void OnFullRowDetails();
    void OnClientWidth() { EnableClientWidthSelect(!IsClientWidthSelect()); }
    void OnStateIcons();

protected:
    CTzDBDoc* GetDBDoc() const;
    // The view and table to show, asked with the "Select View" dialog; false
    // (both left empty) for "View all fields".
    virtual bool AskForView(std::string& viewName, std::string& tableName);
    // The row of a record, read now; false when it cannot be read.
    bool MakeItem(int recNo, TzListItem& item);
    // The mark of a row's record flips (a beep when refused).
    void ToggleMark(int row);
    void SetMode(Mode mode);
    // Logs at a level and shows the text with the exclamation icon.
    void Complain(const std::string& text, int level);
    void CloseFrame();

private:
    class FocusWatch;

    int m_nSelectedRow = -1;
    int m_nCtrlFldCnt = 0;
    int m_nColumnCount = 0;
    std::string m_strViewName;
    CTzFldMap m_fieldMap;
    bool m_bStateIcons = true;
    std::string m_strTableName;
    std::string m_strIndexName;
    CTzDBV* m_pDBV = nullptr;
    CTzDBF* m_pDBF = nullptr;
    CTzString* m_pRecord = nullptr;
    std::string m_strMsg;
    std::string m_strCell;
    int m_nSignInPos = 0;
    Mode m_mode = Mode::Report;
    FocusWatch* m_pFocusWatch = nullptr;

    TZ_DECLARE_MESSAGE_MAP()
};
