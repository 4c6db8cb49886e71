#include "tz/ui/dialogs/TzCtxtDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgDdx.h"
#include "tz/ui/dialogs/models/TzSmallDlgModels.h"

namespace tzctxt {
constexpr int kDateMax = 10;
constexpr int kTextMax = 60;

QLineEdit* Edit(QWidget* parent, int id, int max) {
    auto* edit = TzNamed(new QLineEdit(parent), id);
    edit->setMaxLength(max);
    return edit;
}

// A labelled row of a group's grid.
void Row(QGridLayout* grid, int row, const char* label, QWidget* field, QWidget* extra = nullptr) {
    grid->addWidget(new QLabel(QString::fromLatin1(label)), row, 0);
    grid->addWidget(field, row, 1);
    if (extra) grid->addWidget(extra, row, 2);
}
}  // namespace tzctxt

CTzCtxtDlg::CTzCtxtDlg(QWidget* parent) : QDialog(parent), m_pApp(TzGetApp()) {
    using tzctxt::Edit;
    setObjectName(TzDlgName(IDD_TZ_CONTEXT));
    setWindowTitle(QStringLiteral("Information Context"));
    m_edItem = Edit(this, IDC_CTXT_ITEM, tzctxt::kTextMax);
    m_edItem->setReadOnly(true);
    m_edTitle = Edit(this, IDC_CTXT_TITLE, tzctxt::kTextMax);
    m_chkChangeTitle = TzNamed(new QCheckBox(QStringLiteral("Change Title"), this), IDC_CTXT_CHANGE_TITLE);
    m_edCDate = Edit(this, IDC_CTXT_CDATE, tzctxt::kDateMax);
    m_edBDate = Edit(this, IDC_CTXT_BDATE, tzctxt::kDateMax);
    m_chkAddCDate = TzNamed(new QCheckBox(QStringLiteral("Add Change Date"), this), IDC_CTXT_ADD_CDATE);
    m_chkAddBDate = TzNamed(new QCheckBox(QStringLiteral("Add Build Date"), this), IDC_CTXT_ADD_BDATE);
    m_edAuthor = Edit(this, IDC_CTXT_AUTHOR, tzctxt::kTextMax);
    m_edAuthor->setReadOnly(true);
    m_edEditor = Edit(this, IDC_CTXT_EDITOR, tzctxt::kTextMax);
    m_edEditor->setReadOnly(true);
    m_edShareLevel = TzNamed(new QLineEdit(this), IDC_CTXT_SHARE_LEVEL);
    m_rbPrivate = TzNamed(new QRadioButton(QStringLiteral("Private"), this), IDC_CTXT_PRIVATE);
    m_rbShare = TzNamed(new QRadioButton(QStringLiteral("Share"), this), IDC_CTXT_SHARE);
    m_rbPublic = TzNamed(new QRadioButton(QStringLiteral("Public"), this), IDC_CTXT_PUBLIC);
    const TzOkCancel buttons = TzOkCancelRow(this, [this] { OnOK(); });
    buttons.cancel->setAutoDefault(false);

    auto* what = new QGroupBox(QStringLiteral("What"), this);
    auto* whatGrid = new QGridLayout(what);
    tzctxt::Row(whatGrid, 0, "Item", m_edItem);
    tzctxt::Row(whatGrid, 1, "Title", m_edTitle, m_chkChangeTitle);
    auto* when = new QGroupBox(QStringLiteral("When"), this);
    auto* whenGrid = new QGridLayout(when);
    tzctxt::Row(whenGrid, 0, "Change Date", m_edCDate, m_chkAddCDate);
    tzctxt::Row(whenGrid, 1, "Build Date", m_edBDate, m_chkAddBDate);
    auto* who = new QGroupBox(QStringLiteral("Who"), this);
    auto* whoGrid = new QGridLayout(who);
    tzctxt::Row(whoGrid, 0, "Author", m_edAuthor);
    tzctxt::Row(whoGrid, 1, "Editor", m_edEditor);
    auto* share = new QGroupBox(QStringLiteral("Share Level"), this);
    auto* shareRow = new QHBoxLayout(share);
    shareRow->addWidget(m_edShareLevel);
    shareRow->addWidget(m_rbPrivate);
    shareRow->addWidget(m_rbShare);
    shareRow->addWidget(m_rbPublic);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* group : {static_cast<QWidget*>(what), static_cast<QWidget*>(when), static_cast<QWidget*>(who),
                           static_cast<QWidget*>(share)})
        layout->addWidget(group);
    layout->addLayout(buttons.row);
}

bool CTzCtxtDlg::OnInitDialog() {
    m_strAuthor = tz::dlg::ShownPerson(m_strAuthor);
    m_strEditor = tz::dlg::ShownPerson(m_strEditor);
    const tz::dlg::ContextControls controls =
        tz::dlg::ContextControlStates({m_bModify, m_nDefaultShareLevel, m_strBDate, m_strCDate, m_nShareLevel});
    m_rbPrivate->setChecked(controls.checkedShareLevel == tz::dlg::kShareLevelPrivate);
    m_rbShare->setChecked(controls.checkedShareLevel == tz::dlg::kShareLevelShare);
    m_rbPublic->setChecked(controls.checkedShareLevel == tz::dlg::kShareLevelPublic);
    for (QWidget* display : {static_cast<QWidget*>(m_rbPrivate), static_cast<QWidget*>(m_rbShare),
                             static_cast<QWidget*>(m_rbPublic), static_cast<QWidget*>(m_edShareLevel)})
        display->setEnabled(false);
    DoDataExchange(false);
    m_edTitle->setReadOnly(controls.titleReadOnly);
    m_chkChangeTitle->setEnabled(controls.changeTitleEnabled);
    m_edBDate->setReadOnly(controls.buildDateReadOnly);
    m_chkAddBDate->setEnabled(controls.addBuildDateEnabled);
    m_edCDate->setReadOnly(controls.changeDateReadOnly);
    m_chkAddCDate->setEnabled(controls.addChangeDateEnabled);
    return true;
}

int CTzCtxtDlg::DoModal() {
    OnInitDialog();
    return TzExecModal(*this);
}

bool CTzCtxtDlg::DoDataExchange(bool save) {
    if (!save) {
        m_edBDate->setText(TzToQString(m_strBDate));
        m_edCDate->setText(TzToQString(m_strCDate));
        m_edItem->setText(TzToQString(m_strItem));
        m_edTitle->setText(TzToQString(m_strTitle));
        m_chkChangeTitle->setChecked(m_bChangeTitle);
        m_chkAddBDate->setChecked(m_bAddBDate);
        m_chkAddCDate->setChecked(m_bAddCDate);
        m_edAuthor->setText(TzToQString(m_strAuthor));
        m_edEditor->setText(TzToQString(m_strEditor));
        m_edShareLevel->setText(QString::number(m_nShareLevel));
        return true;
    }
    struct Text {
        QLineEdit* edit;
        std::string* field;
        int max;
    };
    const Text texts[] = {
        {m_edBDate, &m_strBDate, tzctxt::kDateMax}, {m_edCDate, &m_strCDate, tzctxt::kDateMax},
        {m_edItem, &m_strItem, tzctxt::kTextMax},   {m_edTitle, &m_strTitle, tzctxt::kTextMax},
        {m_edAuthor, &m_strAuthor, tzctxt::kTextMax}, {m_edEditor, &m_strEditor, tzctxt::kTextMax},
    };
    for (const Text& t : texts) {
        if (!TzDdvMaxChars(t.edit, TzText(t.edit), t.max)) return false;
    }
    for (const Text& t : texts) *t.field = TzText(t.edit);
    m_bChangeTitle = m_chkChangeTitle->isChecked();
    m_bAddBDate = m_chkAddBDate->isChecked();
    m_bAddCDate = m_chkAddCDate->isChecked();
    bool number = false;
    const int level = m_edShareLevel->text().trimmed().toInt(&number);
    if (number) m_nShareLevel = level;
    return true;
}

void CTzCtxtDlg::OnOK() {
    if (DoDataExchange(true)) accept();
}
