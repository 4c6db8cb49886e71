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

    // The control's text as 8-bit text (UTF-8), and replacing it; setting the
    // text leaves the control unmodified.
    std::string GetText() const;
    void SetText(const std::string& text);

    // The control's modified state.
    bool GetModify() const;
    void SetModify(bool modified);

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
};
