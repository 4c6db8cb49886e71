#include "tz/ui/discussion/TzNetMsgDlg.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tz/gui/Text.h"

CTzNetMsgDlg::CTzNetMsgDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Message");
    setObjectName(QString::number(IDD_TZ_NET_MSG));
    m_edText = new QPlainTextEdit(this);
    m_edText->setObjectName(QString::number(IDC_NET_MSG_TEXT));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edText);
    layout->addWidget(buttons);
}

int CTzNetMsgDlg::DoModal() {
    QString shown = TzToQString(m_strText);
    shown.replace("\r\n", "\n");
    m_edText->setPlainText(shown);
    if (exec() != QDialog::Accepted) return 2;
    m_strText.clear();
    for (char c : TzFromQString(m_edText->toPlainText())) {
        if (c == '\n') m_strText += '\r';
        m_strText += c;
    }
    return 1;
}
