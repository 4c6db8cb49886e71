#include "TzMsgTableDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <limits>

#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/StringTable.h"

CTzMsgTableDlg::CTzMsgTableDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TzMsgTableDlg"));
    setWindowTitle(QStringLiteral("Load and Display message"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("TzMsgNumber"));
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), this));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("TzMsgText"));
    fields->addRow(QStringLiteral("Enter message number"), m_number);
    fields->addRow(QString(), m_text);
    layout->addLayout(fields);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* display = buttons->addButton(QStringLiteral("Display"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    display->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTzMsgTableDlg::Display);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    WriteFields();
}

void CTzMsgTableDlg::Display() {
    if (!ReadFields()) return;
    if (!TzLoadString(m_nMessage, m_strMessage))
        TzMessageBox("Error Loading String # " + std::to_string(m_nMessage), MB_OK | MB_ICONINFORMATION);
    WriteFields();
}

bool CTzMsgTableDlg::ReadFields() {
    const std::string digits = TzFromQString(m_number->text());
    const unsigned long long number = digits.empty() ? 0 : std::stoull(digits);
    if (number > std::numeric_limits<unsigned>::max()) {
        TzMessageBox("Error Loading String # " + digits, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    m_nMessage = static_cast<unsigned>(number);
    m_strMessage = TzFromQString(m_text->text());
    return true;
}

void CTzMsgTableDlg::WriteFields() {
    m_number->setText(QString::number(m_nMessage));
    m_text->setText(TzToQString(m_strMessage));
}
