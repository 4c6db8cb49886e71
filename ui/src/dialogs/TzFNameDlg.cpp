#include "tz/ui/dialogs/TzFNameDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgDdx.h"

CTzFNameDlg::CTzFNameDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(TzDlgName(IDD_TZ_FILE_NAME));
    setWindowTitle(QStringLiteral("File Name"));
    m_edName = TzNamed(new QLineEdit(this), IDC_FNAME_EDIT);
    m_edName->setMaxLength(kTzFileNameMax);
    const TzOkCancel buttons = TzOkCancelRow(this, [this] { OnOK(); });
    buttons.cancel->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Update the File Name as required and press OK."), this));
    layout->addWidget(m_edName);
    layout->addLayout(buttons.row);
}

bool CTzFNameDlg::OnInitDialog() {
    DoDataExchange(false);
    m_edName->setFocus();
    return true;
}

int CTzFNameDlg::DoModal() {
    OnInitDialog();
    return TzExecModal(*this);
}

bool CTzFNameDlg::DoDataExchange(bool save) {
    if (!save) {
        // The caller's name as it is: a longer one is refused at OK.
        m_edName->setMaxLength(std::max<int>(kTzFileNameMax, int(m_strFileName.size())));
        m_edName->setText(TzToQString(m_strFileName));
        return true;
    }
    const std::string text = TzText(m_edName);
    if (!TzDdvMaxChars(m_edName, text, kTzFileNameMax)) return false;
    m_strFileName = text;
    return true;
}

void CTzFNameDlg::OnOK() {
    if (DoDataExchange(true)) accept();
}
