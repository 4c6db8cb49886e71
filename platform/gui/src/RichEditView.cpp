#include "tz/gui/RichEditView.h"

#include <QTextDocument>
#include <QTextEdit>

#include "tz/gui/Text.h"

TZ_IMPLEMENT_DYNCREATE(CRichEditView, CView)

QWidget* CRichEditView::CreateViewWidget(QWidget* parent) {
    auto* edit = new QTextEdit(parent);
    edit->setAcceptRichText(false);
    return edit;
}

QTextEdit* CRichEditView::GetEditCtrl() const { return qobject_cast<QTextEdit*>(GetWidget()); }

std::string CRichEditView::GetText() const {
    QTextEdit* edit = GetEditCtrl();
    return edit ? TzFromQString(edit->toPlainText()) : std::string();
}

void CRichEditView::SetText(const std::string& text) {
    if (QTextEdit* edit = GetEditCtrl()) {
        edit->setPlainText(TzToQString(text));
        edit->document()->setModified(false);
    }
}

bool CRichEditView::GetModify() const {
    QTextEdit* edit = GetEditCtrl();
    return edit && edit->document()->isModified();
}

void CRichEditView::SetModify(bool modified) {
    if (QTextEdit* edit = GetEditCtrl()) edit->document()->setModified(modified);
}
