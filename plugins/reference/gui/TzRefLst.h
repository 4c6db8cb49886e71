// The reference list (CTzRefLst): one row per record of the reference file,
// showing the mark ("X" marked, "D" deleted, which wins), the reference
// number, the type and one further field that the list kind chooses:
//   1 title, 2 author, 3 keywords, 4 publisher, 6 year, 7 RefKey
// (any other kind shows no fourth column). The current row is the
// document's current reference; selecting a row makes that reference
// current.
#pragma once

#include <array>
#include <string>

#include "TzRowView.h"

class CTzApp;
class CTzRefDocument;

class CTzRefLst : public CRowView {
    TZ_DECLARE_DYNCREATE(CTzRefLst)

public:
    CTzRefLst();

    void MeasureRow(CDC* dc, int& width, int& height) override;
    int CurrentRow() override;
    int RowTotal() override;
    void PaintRow(CDC* dc, int row, int y, bool isCurrent) override;
    void StepSelection(bool toNext) override;
    void SelectRow(int row) override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;
    void OnLButtonDblClk(TzPoint clientPoint) override;

    // The texts a row shows: mark, number, type and the list kind's field.
    struct RowTexts {
        std::string mark, number, type, field;
    };
    RowTexts GetRowTexts(int row);
    int GetListKind() const { return m_nListKind; }
    // The field name of the last field-editor request.
    const std::string& GetEditField() const { return m_request[3]; }

    void OnTitleList() { SetListKind(1); }
    void OnAuthorList() { SetListKind(2); }
    void OnKeywordList() { SetListKind(3); }
    void OnPublisherList() { SetListKind(4); }
    void OnTimeline() { SetListKind(6); }
    void OnRefKeyList() { SetListKind(7); }
    void OnUpdateTitleList(CCmdUI* ui) { ui->SetCheck(m_nListKind == 1); }
    void OnUpdateAuthorList(CCmdUI* ui) { ui->SetCheck(m_nListKind == 2); }
    void OnUpdateKeywordList(CCmdUI* ui) { ui->SetCheck(m_nListKind == 3); }
    void OnUpdatePublisherList(CCmdUI* ui) { ui->SetCheck(m_nListKind == 4); }
    void OnUpdateTimeline(CCmdUI* ui) { ui->SetCheck(m_nListKind == 6); }
    void OnUpdateRefKeyList(CCmdUI* ui) { ui->SetCheck(m_nListKind == 7); }
    void OnEditNotes() { EditField("Notes"); }
    void OnEditAbstract() { EditField("Abstract"); }
    void SetListKind(int kind);

private:
    CTzRefDocument* GetRefDoc() const;
    void EditField(const char* field);

    CTzApp* m_pApp = nullptr;
    int m_nListKind = 1;
    std::array<std::string, 4> m_request = {"RefDoc", "flr", "", ""};

    TZ_DECLARE_MESSAGE_MAP()
};
