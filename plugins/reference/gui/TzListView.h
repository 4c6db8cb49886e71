// The reference table (CTzListView): a report list with one row per record
// of the reference file (number, type, key, title, authors, year, keywords),
// the mark as the row's state image and an icon that tells deleted
// references apart. Selecting a row makes its reference the document's
// current one; the rows follow the document's record hints (the record's
// index taken from the hint object). A click on a column heading sorts the
// rows by that column's texts and keeps the current reference selected.
//
// Rows are filled on demand from the records: opening a file of 100,000
// references reads only the rows that show.
#pragma once

#include <string>

#include "tz/ui/lists/TzListViewEx.h"

class CTzRefDocument;
class QMenu;

// Opens or activates the field editor of the current reference and binds it
// to a field ("Notes", "Abstract") with the four request texts; false when
// the main frame gives none or the editor refuses the field.
bool TzOpenRefFieldEditor(const std::string& docKind, const std::string& extension, const std::string& spare,
                          const std::string& field);
// The same with three empty request texts.
bool TzOpenRefFieldEditor(const std::string& field);

class CTzListView : public CListViewEx {
    TZ_DECLARE_DYNCREATE(CTzListView)

public:
    CTzListView();

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;
    void SelectRow(int row) override;
    void FillItem(int row, TzListItem& item) override;
    // Reads the records of the rows in chunks (a sort fills every row).
    void FillItems(int first, int count) override;

    // Selects the row of reference refNo and scrolls it into view.
    void SelectRefRow(int refNo);
    // Rebuilds the row of refNo, or appends it when it is the next row.
    bool UpdateRefRow(int refNo);
    // Deletes the row of a reference just removed from the end of the file.
    bool RemoveRefRow(int refNo);
    int GetCurrentRow() const { return m_nCurRow; }
    bool AreStateIconsShown() const { return m_bStateIcons; }

    void OnLButtonDown(unsigned flags, TzPoint point) override;
    void OnLButtonDblClk(unsigned flags, TzPoint point) override;
    void OnRButtonDown(unsigned flags, TzPoint point) override;
    void OnRButtonUp(unsigned flags, TzPoint point) override;
    void OnKeyDown(unsigned key, bool ctrl) override;
    void OnContextMenu(TzPoint screenPoint) override;
    void OnHeaderClicked(int column) override;

    void OnNextRow();
    void OnPreviousRow();
    void OnOpenPreferredView();
    void OnEditNotes();
    void OnEditAbstract();
    void OnUpdateStep(CCmdUI* ui) { ui->Enable(GetItemCount() > 0); }

    // The context menu (popup 0 of menu 136) with its states set; the
    // caller owns it.
    QMenu* MakeContextMenu();

private:
    CTzRefDocument* GetRefDoc() const;
    // Moves the selection one row; a beep at either end.
    void StepRow(bool down);
    // Toggles the mark of the reference of a row; a beep when refused.
    void ToggleRowMark(int row);
    TzListItem MakeItem(int refNo);
    // The item of reference refNo from its record's bytes (null: unreadable).
    static void SetItemFromRecord(TzListItem& item, int refNo, const char* record, uint32_t recordLength);

    bool m_bStateIcons = true;
    int m_nCurRow = -1;

    TZ_DECLARE_MESSAGE_MAP()
};
