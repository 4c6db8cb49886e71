#include "tz/ui/dialogs/TzFileListDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgDdx.h"
#include "tz/ui/dialogs/models/TzSmallDlgModels.h"

CTzFileListDlg::CTzFileListDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(TzDlgName(IDD_TZ_NAME_LIST));
    setWindowTitle(QStringLiteral("Name Selection List"));
    m_combo = TzNamed(new QComboBox(this), IDC_NAMELIST_COMBO);
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    const TzOkCancel buttons = TzOkCancelRow(this, [this] { OnOK(); });
    buttons.cancel->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Update the Name as required and press OK."), this));
    layout->addWidget(m_combo);
    layout->addLayout(buttons.row);
}

bool CTzFileListDlg::OnInitDialog() {
    const tz::dlg::NameChoice choice = tz::dlg::ChooseName(m_NameList, m_strName);
    m_combo->clear();
    for (const std::string& name : choice.items) m_combo->addItem(TzToQString(name));
    if (!choice.items.empty()) m_combo->setCurrentIndex(0);
    m_combo->setEditText(TzToQString(choice.shown));
    return true;
}

int CTzFileListDlg::DoModal() {
    OnInitDialog();
    return TzExecModal(*this);
}

void CTzFileListDlg::OnOK() {
    m_strName = TzText(m_combo);
    accept();
}
