#include "tz/ui/dialogs/TzAppDlgs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/core/TzMainApp.h"
#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"

#ifndef TZ_PRODUCT_VERSION
#error "the build names the product version in TZ_PRODUCT_VERSION"
#endif

const char* TzProductVersion() { return TZ_PRODUCT_VERSION; }

namespace {
// The dialog's OK (and Cancel) buttons with their control ids as names.
QDialogButtonBox* AddButtons(QDialog& dlg, QDialogButtonBox::StandardButtons which) {
    auto* box = new QDialogButtonBox(which, &dlg);
    box->button(QDialogButtonBox::Ok)->setObjectName(TzCtrlName(IDOK));
    if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) cancel->setObjectName(TzCtrlName(IDCANCEL));
    QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    return box;
}
}  // namespace

int CAboutDlg::DoModal() {
    QDialog dlg(m_parent);
    dlg.setObjectName(TzDlgName(IDD_ABOUTBOX));
    dlg.setWindowTitle(QStringLiteral("About WinVLO"));
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QString::fromLatin1(kTzAppTitle), &dlg));
    layout->addWidget(new QLabel(QStringLiteral("WinVLO Version %1").arg(QString::fromLatin1(TzProductVersion())), &dlg));
    layout->addWidget(AddButtons(dlg, QDialogButtonBox::Ok));
    dlg.exec();
    return IDOK;
}

int CTzAMsgDlg::DoModal() {
    QDialog dlg(m_parent);
    dlg.setObjectName(TzDlgName(IDD_TZ_AMSG));
    dlg.setWindowTitle(QStringLiteral("Log Comment"));
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QStringLiteral("Please enter comment to Log"), &dlg));
    auto* edit = new QLineEdit(&dlg);
    edit->setObjectName(TzCtrlName(IDC_TZ_COMMENT));
    edit->setMaxLength(kTzCommentMaxChars);
    edit->setText(TzToQString(m_strComment));
    layout->addWidget(edit);
    layout->addWidget(AddButtons(dlg, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    if (dlg.exec() != QDialog::Accepted) return IDCANCEL;
    m_strComment = TzFromQString(edit->text());
    return IDOK;
}
