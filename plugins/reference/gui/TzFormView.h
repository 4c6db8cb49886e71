// The reference form view "Reference Item" (dialog template 181): the whole
// current reference of a reference document on one form, with buttons to
// step, append and save. The form keeps its own copy of the reference and
// writes it into the document only on "Save Changes" or on the Yes answer of
// the question the document asks (SaveIfChanged) before it moves, appends or
// closes. A Yes whose store fails keeps the document and the form's text
// where they are. An update of the document loads the reference it names,
// except while the form holds unsaved edits and the update is no move of the
// document (a rewritten record, a summary toggle): the form then stays on its
// reference and takes from the document only the fields it has not edited.
// For a user without the author right the controls are read-only and nothing
// is stored.
//
// The controls carry their template ids as object names (TzCtrlName).
#pragma once

#include <map>
#include <string>

#include "TzRefDoc.h"
#include "tz/core/TzRefDll.h"
#include "tz/gui/View.h"
#include "tz/ui/editors/TzTypedText.h"

class CTzApp;
class QMenu;
class QPoint;

class CTzFormView : public CView, public CTzRefCommitView, public TzTypedTextView {
    TZ_DECLARE_DYNCREATE(CTzFormView)

public:
    // One control of the form and the field it shows (field numbers 1 to 31;
    // the others below).
    enum Kind { kEdit, kMultiLine, kRefNumber, kCheck, kCombo };
    static constexpr int kDeletedField = -1, kSelectedField = -2, kRefNoField = 0;
    struct Control {
        unsigned id;
        const char* label;
        int field;
        Kind kind;
    };
    // The form's controls from top to bottom (the four buttons apart).
    static const std::vector<Control>& Controls();

    CTzFormView();

    CTzRefDocument* GetRefDoc() const;
    uint32_t GetRefNo() const { return m_nRefNo; }
    // The form's values as they stand (its members).
    const RefRecord& GetValues() const { return m_values; }
    const RefRecord& GetFormRecord() const { return m_form; }
    // The control of that id; null when the form has none.
    QWidget* GetControl(unsigned id) const;

    // The document may move on: nothing changed, the changes were saved or
    // dropped. False keeps the document where it is (Cancel, or a store that
    // failed).
    bool SaveIfChanged() override;
    // A place of typed text: the same question; a No lets the edits go
    // with the window.
    bool SettleTypedText(unsigned buttons) override;
    bool HoldsTypedText() override { return ControlsToMembers() && IsFormChanged(); }
    // True when the form differs from the stored reference (texts compared
    // exactly, case included).
    bool IsFormChanged();
    void CopyFormToRecord();

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;

    void OnCommitReference();
    void OnNewReference();
    void OnEditKeywordTree();
    // The context menu (popup 0 of menu 137) with its items' states; the
    // caller owns it.
    QMenu* MakeContextMenu();
    void OnContextMenu(const QPoint& globalPos);

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;

private:
    std::string& Member(int field);
    // Controls to members; false when validation fails (it never does: only
    // the read-only reference number has a rule).
    bool ControlsToMembers();
    void MembersToControls();
    void KeywordFollowUp();
    // Runs the keyword tree dialog and takes its keyword text.
    void RunKeywordDialog();
    bool IsReadOnly() const;
    // Whether the members differ from the reference as it was loaded.
    bool HasEdits() const;

    RefRecord m_form;
    RefRecord* m_pForm = &m_form;
    uint32_t m_nRefNo = 0;
    RefRecord m_values;  // the members: flags and the 31 texts
    RefRecord m_loaded;  // the reference as the last update read it
    CTzApp* m_pApp = nullptr;
    std::map<unsigned, QWidget*> m_controls;

    TZ_DECLARE_MESSAGE_MAP()
};
