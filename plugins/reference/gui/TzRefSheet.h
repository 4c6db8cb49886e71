// The reference edit sheets: "Reference (by type)" with the eight type pages
// and "Reference (by topic)" with the six topic pages, both CTzRefSh over one
// TzRefSheetModel (the shared working copy of the current reference). The
// pages are thin Qt faces of the model's pages; their controls carry the
// template ids as object names (TzCtrlName), the pages their template ids
// (TzDlgName). OK stores every changed page's working copy; a sheet whose
// store fails stays open with its edits. For a user without the author
// right the controls are read-only and OK closes without a store.
#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TzRefSheetModel.h"

class CTzRefDocument;
class CView;
class QPushButton;
class QTabWidget;

// One page: the controls of its definition, filled from the page model and
// reporting the user's changes to it.
class CTzRefPage : public QWidget {
public:
    CTzRefPage(TzRefPageModel& model, bool readOnly, QWidget* parent = nullptr);

    TzRefPageModel& Model() { return m_model; }
    QWidget* GetControl(unsigned id) const;
    // The model's shown texts into the controls; no change is reported.
    void Fill();

    // Called after every reported change (the sheet enables Apply).
    std::function<void()> onChanged;

private:
    void Edited(unsigned id, const std::string& text);

    TzRefPageModel& m_model;
    std::map<unsigned, QWidget*> m_controls;
    bool m_bFilling = false;
};

#define TZ_REF_PAGE_CLASS(Name)                         \
    class Name : public CTzRefPage {                    \
    public:                                             \
        using CTzRefPage::CTzRefPage;                   \
    };
TZ_REF_PAGE_CLASS(CTzArticlePg)
TZ_REF_PAGE_CLASS(CTzBookPg)
TZ_REF_PAGE_CLASS(CTzBookletPg)
TZ_REF_PAGE_CLASS(CTzManualPg)
TZ_REF_PAGE_CLASS(CTzPaperPg)
TZ_REF_PAGE_CLASS(CTzTechRptPg)
TZ_REF_PAGE_CLASS(CTzUnPubPg)
TZ_REF_PAGE_CLASS(CTzOtherPg)
TZ_REF_PAGE_CLASS(CTzRefIdPg)
TZ_REF_PAGE_CLASS(CTzAbstractPg)
TZ_REF_PAGE_CLASS(CTzNotesPg)
TZ_REF_PAGE_CLASS(CTzLocationPg)
TZ_REF_PAGE_CLASS(CTzSourcePg)
TZ_REF_PAGE_CLASS(CTzSponsorPg)
#undef TZ_REF_PAGE_CLASS

class CTzRefSh : public QDialog {
public:
    // byType: the eight type pages, opening on the reference type's page;
    // otherwise the six topic pages, opening on the first.
    CTzRefSh(CTzRefDocument* doc, bool byType, QWidget* parent = nullptr);
    ~CTzRefSh() override;

    // The document's current reference becomes the working copy (nothing
    // when the document holds no records).
    void LoadCurrentRef();
    // Loads the reference and shows the first page (or the type's page).
    void OnInitDialog();
    // Modal: IDOK or IDCANCEL. Tests run the sheet through their runner.
    int DoModal();
    using Runner = std::function<int(CTzRefSh&)>;
    static Runner SetRunner(Runner runner);

    TzRefSheetModel& Model() { return m_model; }
    QTabWidget* Tabs() const { return m_pTabs; }
    CTzRefPage* Page(size_t index) const { return m_pages[index]; }
    // Switches to that page as the user's click on its tab does.
    void SetActivePage(int index);
    // OK: every changed page stores; the sheet closes unless a store failed.
    void OnOK();
    // Apply: the same without closing.
    bool OnApply();

private:
    bool Store();
    void UpdateApply();

    CTzRefDocument* m_pDoc;
    bool m_bByType;
    bool m_bReadOnly;
    TzRefSheetModel m_model;
    QTabWidget* m_pTabs = nullptr;
    QPushButton* m_pApply = nullptr;
    std::vector<CTzRefPage*> m_pages;
    bool m_bSwitching = false;
};

// The document's sheet command: the sheet on the current reference
// (modal), then the keyword follow-up.
void TzShowRefSheet(CTzRefDocument* doc, bool byType);
