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

// The control holds the text decoded for display; GetText encodes it back
// the way SetText decoded it (UTF-8, or Latin-1 for bytes that are no
// UTF-8) with the line ends SetText found (CR LF or LF), so that text not
// changed in the control comes back as the bytes it was given. The raw text
// is taken, not the plain text, which would turn no-break spaces into
// blanks.
std::string CRichEditView::GetText() const {
    QTextEdit* edit = GetEditCtrl();
    if (!edit) return {};
    QString text = edit->document()->toRawText();
    const QString lineEnd = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    text.replace(QChar::ParagraphSeparator, lineEnd).replace(QChar::LineSeparator, lineEnd);
    if (!m_latin1) return TzFromQString(text);
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void CRichEditView::SetText(const std::string& text) {
    if (QTextEdit* edit = GetEditCtrl()) {
        const QString decoded = TzToQString(text);
        m_latin1 = decoded.toUtf8() != QByteArrayView(text.data(), static_cast<qsizetype>(text.size()));
        m_crlf = text.find("\r\n") != std::string::npos;
        QString shown = decoded;
        if (m_crlf) shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        edit->setPlainText(shown);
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
