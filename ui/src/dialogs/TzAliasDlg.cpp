#include "tz/ui/dialogs/TzAliasDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "tz/gui/Text.h"
#include "tz/kb/TzItemNames.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgDdx.h"

CTzAliasDlg::CTzAliasDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(TzDlgName(IDD_TZ_ALIAS));
    setWindowTitle(QStringLiteral("Add Alias to this Node"));
    m_edNode = TzNamed(new QLineEdit(this), IDC_ALIAS_NODE);
    m_edNode->setReadOnly(true);
    m_edAlias = TzNamed(new QLineEdit(this), IDC_ALIAS_NAME);
    const auto [ok, cancel, row] = TzOkCancelButtons(this, [this] { OnOK(); });
    cancel->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Node Name"), this), 0, 0);
    grid->addWidget(m_edNode, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Alias Name"), this), 2, 0);
    grid->addWidget(m_edAlias, 3, 0);
    grid->addWidget(ok, 0, 1);
    grid->addWidget(cancel, 1, 1);
}

bool CTzAliasDlg::OnInitDialog() {
    DoDataExchange(false);
    m_edAlias->setFocus();
    return true;
}

int CTzAliasDlg::DoModal() {
    OnInitDialog();
    return TzExecModal(*this);
}

bool CTzAliasDlg::DoDataExchange(bool save) {
    if (!save) {
        m_edAlias->setText(TzToQString(m_strAliasName));
        m_edNode->setText(TzToQString(m_strAliasNodeName));
        return true;
    }
    const std::string alias = TzText(m_edAlias);
    if (!tz::IsItemName(alias)) {
        TzMessageBox("CAS228 Alias Name = '" + alias + "' is Invalid.", MB_OK | MB_ICONEXCLAMATION);
        m_edAlias->setFocus();
        return false;
    }
    m_strAliasName = alias;
    m_strAliasNodeName = TzText(m_edNode);
    return true;
}

void CTzAliasDlg::OnOK() {
    if (DoDataExchange(true)) accept();
}
