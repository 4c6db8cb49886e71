#include "tz/ui/dialogs/TzFindDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgDdx.h"

CTzFindDlg::CTzFindDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(TzDlgName(IDD_TZ_FIND));
    setWindowTitle(QStringLiteral("Enter word(s) to locate"));
    m_edFind = TzNamed(new QLineEdit(this), IDC_FIND_TEXT);
    m_edFind->setMaxLength(kTzFindMax);
    const TzOkCancel buttons = TzOkCancelRow(this, [this] { OnOK(); });
    buttons.cancel->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edFind);
    layout->addLayout(buttons.row);
}

bool CTzFindDlg::OnInitDialog() {
    DoDataExchange(false);
    m_edFind->setFocus();
    return true;
}

int CTzFindDlg::DoModal() {
    OnInitDialog();
    return TzExecModal(*this);
}

bool CTzFindDlg::DoDataExchange(bool save) {
    if (!save) {
        // The caller's text as it is: a longer one is refused at OK.
        m_edFind->setMaxLength(std::max<int>(kTzFindMax, int(m_strFind.size())));
        m_edFind->setText(TzToQString(m_strFind));
        return true;
    }
    const std::string text = TzText(m_edFind);
    if (!TzDdvMaxChars(m_edFind, text, kTzFindMax)) return false;
    m_strFind = text;
    return true;
}

void CTzFindDlg::OnOK() {
    if (DoDataExchange(true)) accept();
}
