#include "tz/ui/dialogs/TzNDisplayDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgDdx.h"

namespace {
constexpr int kWrapMax = 1;
}

CTzNDisplayDlg::CTzNDisplayDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(TzDlgName(IDD_TZ_NDISPLAY));
    setWindowTitle(QStringLiteral("Node Display Preferences"));
    m_edWrap = TzNamed(new QLineEdit(this), IDC_NDISPLAY_WRAP);
    m_edWrap->setMaxLength(kWrapMax);
    m_chkKeep = TzNamed(new QCheckBox(QStringLiteral("Maintain Cursor Position"), this), IDC_NDISPLAY_KEEP_CURSOR);
    connect(m_edWrap, &QLineEdit::textEdited, this, [this] { OnChange(); });
    connect(m_chkKeep, &QCheckBox::clicked, this, [this] { OnChange(); });
    const auto [ok, cancel, row] = TzOkCancelButtons(this, [this] { OnOK(); });
    cancel->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_edWrap, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Auto Wrap Lines ( Y-yes, N-no, BLANK-use system wide default)"), this), 0, 1);
    grid->addWidget(ok, 0, 2);
    grid->addWidget(m_chkKeep, 1, 0, 1, 2);
    grid->addWidget(cancel, 2, 2);
}

bool CTzNDisplayDlg::OnInitDialog() {
    DoDataExchange(false);
    return true;
}

int CTzNDisplayDlg::DoModal() {
    OnInitDialog();
    return TzExecModal(*this);
}

bool CTzNDisplayDlg::DoDataExchange(bool save) {
    if (!save) {
        m_chkKeep->setChecked(m_bKeepCursor);
        m_edWrap->setText(TzToQString(m_strAutoWrap));
        return true;
    }
    const std::string wrap = TzText(m_edWrap);
    if (!TzDdvMaxChars(m_edWrap, wrap, kWrapMax)) return false;
    m_bKeepCursor = m_chkKeep->isChecked();
    m_strAutoWrap = wrap;
    return true;
}

void CTzNDisplayDlg::OnOK() {
    if (DoDataExchange(true)) accept();
}
