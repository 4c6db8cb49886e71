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
    auto* ok = TzNamed(new QPushButton(QStringLiteral("OK"), this), IDOK);
    auto* cancel = TzNamed(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Update the File Name as required and press OK."), this));
    layout->addWidget(m_edName);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

bool CTzFNameDlg::OnInitDialog() {
    DoDataExchange(false);
    m_edName->setFocus();
    return true;
}

int CTzFNameDlg::DoModal() {
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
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
