// The rich-edit view: a view whose widget is an edit control (QTextEdit)
// holding the document's text. Its control keeps its own modified state,
// which documents that are edited in such a view take as theirs.
#pragma once

#include <string>

#include "tz/gui/View.h"

class QTextEdit;

class CRichEditView : public CView {
    TZ_DECLARE_DYNCREATE(CRichEditView)

public:
    // The edit control; null before the view is created.
    QTextEdit* GetEditCtrl() const;

    // The control's text as 8-bit text, and replacing it; setting the text
    // leaves the control unmodified. The text comes back in the encoding
    // (UTF-8, else Latin-1) and with the line ends (CR LF or LF) it was set
    // with, so an unchanged text keeps its bytes.
    std::string GetText() const;
    void SetText(const std::string& text);

    // The control's modified state.
    bool GetModify() const;
    void SetModify(bool modified);

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;

private:
    bool m_latin1 = false;  // the text set was no UTF-8: shown as Latin-1
    bool m_crlf = false;    // the text set ended its lines with CR LF
};
