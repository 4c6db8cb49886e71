// The keyword link list (CTzLView), the right pane of the keyword-tree
// frame: the titles of the references filed under the keyword selected in
// the keyword tree view, one link per line ("~title~"), in ascending
// reference number order. Clicking a title makes its reference current;
// double-clicking it, or "Edit Reference" of its context menu, opens the
// reference in the preferred edit view.
#pragma once

#include "TzView.h"

class CTzRefDocument;
class QMenu;

class CTzLView : public CTzView {
    TZ_DECLARE_DYNCREATE(CTzLView)
    TZ_DECLARE_MESSAGE_MAP()

public:
    // The lines for the keyword tree's current identifier: none for 0, an
    // unknown identifier or titles the title list does not know.
    void FillLinks();

    // ---- CTzView ------------------------------------------------------------------
    // The selected title makes its reference current (the first reference of
    // that title in the title list).
    void SelectLink(int n) override;
    // Makes the selected title's reference current and opens the editor.
    void ShowActiveLink() override;
    // The preferred edit view: 1 the form, 2 the topic sheet, 3 the type sheet.
    void OpenRefEditor() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;

    // The context menu (popup 1 of menu 184): "Edit Reference", enabled when
    // a title is selected. The caller owns it.
    QMenu* BuildContextMenu();
    intptr_t OnContextMenu(TzWParam, TzLParam point);
    void OnEditReference() { ShowActiveLink(); }
    void OnUpdateEditReference(CCmdUI* ui) { ui->Enable(!GetSelectedLinkText().empty()); }
    void OnUpdateDeleteRef(CCmdUI* ui) { ui->Enable(false); }

private:
    CTzRefDocument* RefDoc() const;
};

// What the summary and the link list do with a selected title: the first
// reference of the title list with that title (without regard to case)
// becomes current. False when there is none.
bool TzSelectTitleRef(CTzRefDocument* doc, const std::string& title);
