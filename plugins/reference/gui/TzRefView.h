// The summary view of a reference document (CTzRefView, the "Citation
// Ledger" window): either the summary of the current reference, every field
// with its label and wrapped at 80 columns, or one of the document's index
// lists, each name followed by the titles of the references filed under it
// as links. Clicking a title makes its reference current; double-clicking it
// opens the preferred edit view.
//
// View modes (the list shown and the frame title), kept in the settings
// ("View"/"ActiveView", 5 when not set):
//   0 the summary "Reference Summary"   5 keyword tree "Group KeyWord List"
//   1 titles "Title List"               6 timeline "Timeline"
//   2 authors "Author List"             7 reference keys "RefKey"
//   3 keywords "KeyWord List"           8 find list "Find List"
//   4 publishers "Publisher List"       9 journals "Journal/Conference List"
// Mode 0 always shows the summary; in the other modes the summary shows while
// the document's summary is on, or when the mode's list is missing or empty.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "TzView.h"

class CTzRefDocument;
class CTzRList;

// A formatted field line of the summary as view lines: the first holds 80
// characters, every further one "                  : " and 60 more. A CR LF
// within the allowance ends a line (and stays on it); a longer text breaks
// after its last blank within the allowance (on the first line not after the
// label alone), else at the allowance.
std::vector<std::string> TzWrapSummaryField(const std::string& text);

class CTzRefView : public CTzView {
    TZ_DECLARE_DYNCREATE(CTzRefView)
    TZ_DECLARE_MESSAGE_MAP()

public:
    static constexpr int kModeCount = 10;
    static constexpr int kDefaultMode = 5;

    CTzRefView();

    // Sets the mode and stores it; the summary is switched on for mode 0 and
    // off for every other mode (the views are updated). 1.
    int SetActiveView(int mode);
    int GetViewMode() const { return m_nViewMode; }
    static const char* ModeTitle(int mode);
    // The four texts handed to the field editor: "RefDoc", "flr", "" and the
    // field the last edit command chose.
    const std::array<std::string, 4>& GetFieldRequest() const { return m_request; }

    // ---- CTzView ------------------------------------------------------------------
    // A selected title makes its reference current.
    void SelectLink(int n) override;
    // A double-clicked title opens the preferred edit view.
    void ShowActiveLink() override;
    void OpenRefEditor() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;

    // ---- commands ---------------------------------------------------------------------
    void OnTitleList() { ChooseMode(1); }
    void OnAuthorList() { ChooseMode(2); }
    void OnKeywordList() { ChooseMode(3); }
    void OnPublisherList() { ChooseMode(4); }
    void OnGroupKeywordList() { ChooseMode(5); }
    void OnTimeline() { ChooseMode(6); }
    void OnRefKeyList() { ChooseMode(7); }
    void OnFindList() { ChooseMode(8); }
    void OnJournalList() { ChooseMode(9); }
    void OnUpdateTitleList(CCmdUI* ui) { ui->SetCheck(m_nViewMode == 1); }
    void OnUpdateAuthorList(CCmdUI* ui) { ui->SetCheck(m_nViewMode == 2); }
    void OnUpdateKeywordList(CCmdUI* ui) { ui->SetCheck(m_nViewMode == 3); }
    void OnUpdatePublisherList(CCmdUI* ui) { ui->SetCheck(m_nViewMode == 4); }
    void OnUpdateGroupKeywordList(CCmdUI* ui) { ui->SetCheck(m_nViewMode == 5); }
    void OnUpdateTimeline(CCmdUI* ui) { ui->SetCheck(m_nViewMode == 6); }
    void OnUpdateRefKeyList(CCmdUI* ui) { ui->SetCheck(m_nViewMode == 7); }
    void OnUpdateFindList(CCmdUI* ui);
    void OnUpdateJournalList(CCmdUI* ui) { ui->SetCheck(m_nViewMode == 9); }
    void OnEditNotes() { EditField("Notes"); }
    void OnEditAbstract() { EditField("Abstract"); }

private:
    CTzRefDocument* RefDoc() const;
    void ChooseMode(int mode);
    void StoreMode(int mode);
    void EditField(const char* field);
    void SetFrameTitle(const char* title);
    void AddIncompleteLines(const char* text);
    void FillSummary();
    bool FillTitleList();
    bool FillIndexList(int mode);

    int m_nViewMode = kDefaultMode;
    std::array<std::string, 4> m_request{"RefDoc", "flr", "", ""};
};
