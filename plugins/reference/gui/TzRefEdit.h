// The notes and abstract field editor of a reference document.
//
// CTzEdit is a plain text view in the main frame's edit font with two typing
// aids: a Tab key that inserts blanks up to the next tab column (profile
// "Edit"/"TabToSpaces" exactly "TRUE", "Edit"/"TabSpaces" wide, read once
// when the view is made) and command 32927 (Ctrl+T), which inserts the date
// and time. The text holds at most 65,535 characters.
//
// CTzDEdit binds the view to the notes (field 10) or the abstract (field 9)
// of one reference and writes the edited text back into that reference. The
// document's modified flag stands for the editor's unsaved text. Unsaved
// text is never dropped without a question: rebinding asks first (Yes saves,
// No drops, Cancel keeps the text and the binding), and every close that
// takes the editor with it (its own, the document's, the program's) asks
// "VDS102 Save changes to <field>?" as a place of typed text (TzTypedText.h):
// Cancel, or a save that fails, keeps the window open with its text. For a
// user without the author right the text is read-only and nothing is stored.
#pragma once

#include <QPointer>

#include <string>

#include "tz/core/TzRefDll.h"
#include "tz/gui/View.h"
#include "tz/ui/editors/TzTypedText.h"

class CTzApp;
class CTzRefDocument;
class QPlainTextEdit;

class CTzEdit : public CView {
    TZ_DECLARE_DYNCREATE(CTzEdit)

public:
    static constexpr int kTextLimit = 65535;

    CTzEdit();

    QPlainTextEdit* GetEditCtrl() const;
    // The editor's whole text (lines joined by CR LF).
    std::string GetText() const;
    // Replaces the text without marking anything changed.
    void SetText(const std::string& text);

    void OnInitialUpdate() override;
    // Date and time ("%x %H:%M" of the application) and one blank replace the
    // selection, as one undoable step.
    void OnInsertTime();
    // The Tab key: true when the blanks were inserted, false when the control
    // should insert its own Tab character.
    bool OnTab();
    bool IsTabToSpaces() const { return m_bTabToSpaces; }
    int GetTabSpaces() const { return m_nTabSpaces; }

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
    // The user changed the text.
    virtual void OnTextEdited() {}
    void ReplaceSelection(const std::string& text);

    CTzApp* m_pApp = nullptr;
    bool m_bTabToSpaces = true;
    int m_nTabSpaces = 4;
    bool m_bFilling = false;
    std::string m_strShownFrom;  // the text last put in (its encoding is kept)

    TZ_DECLARE_MESSAGE_MAP()
};

class CTzDEdit : public CTzEdit, public TzTypedTextView {
    TZ_DECLARE_DYNCREATE(CTzDEdit)

public:
    CTzDEdit();
    ~CTzDEdit() override;

    // Binds the editor to the field ("Notes" or "Abstract") of the current
    // reference and shows its text; 1 when shown. 0 for any other field name
    // (nothing changes), and 0 when unsaved text was kept (Cancel, or a
    // failed save) instead of being replaced.
    int SetField(std::string docKind, std::string extension, std::string spare, std::string fieldName);
    // Writes the text into the bound field when it changed; true when there
    // is nothing left unsaved. A failure shows "Field save failed".
    bool SaveField();
    // The closing question; false keeps the window (and its text).
    bool SettleTypedText(unsigned buttons) override;
    bool HoldsTypedText() override { return IsChanged(); }

    bool IsChanged() const;
    const std::string& GetFieldName() const { return m_strFieldName; }
    int GetRefNo() const { return m_nRefNo; }
    CTzRefDocument* GetRefDoc() const;

    void OnSave() { SaveField(); }
    void OnUpdateFileSave(CCmdUI* ui);
    void OnInitialUpdate() override;

protected:
    void OnTextEdited() override;
    void OnDestroy() override;

private:
    // Unsaved text before a rebind: true when the editor may take new text.
    bool AskBeforeRebind();
    void SetChanged(bool changed);
    std::string& BoundText(RefRecord& ref) const;

    std::string m_strMessage;
    std::string m_strDocKind, m_strExtension, m_strSpare;
    std::string m_strFieldName;
    int m_nRefNo = 0;

    TZ_DECLARE_MESSAGE_MAP()
};
