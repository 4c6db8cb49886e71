#include "tz/ui/dialogs/TzQtUserDlg.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"

namespace {
QLineEdit* AddEdit(QDialog& dlg, QFormLayout& form, const char* label, int id, const std::string& text) {
    auto* edit = new QLineEdit(TzToQString(text), &dlg);
    edit->setObjectName(TzCtrlName(id));
    form.addRow(QString::fromLatin1(label), edit);
    return edit;
}

void NameButton(QDialogButtonBox& box, QDialogButtonBox::StandardButton which, int id) {
    box.button(which)->setObjectName(TzCtrlName(id));
}
}  // namespace

int CTzQtUserDlg::DoModal() {
    int result = IDCANCEL;
    if (!TzRunOnUiThread([&] { result = RunDialog(); })) return IDCANCEL;
    return result;
}

int CTzQtUserDlg::RunDialog() {
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(TzDlgName(IDD_TZ_USER));
    dlg.setWindowTitle(QStringLiteral("Enter User ID and Password"));
    auto* form = new QFormLayout(&dlg);
    QLineEdit* id = AddEdit(dlg, *form, "User ID", IDC_TZ_USER_ID, m_strUserID);
    QLineEdit* password = AddEdit(dlg, *form, "Password", IDC_TZ_USER_PASSWORD, m_strPassword);
    password->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    NameButton(*buttons, QDialogButtonBox::Ok, IDOK);
    NameButton(*buttons, QDialogButtonBox::Cancel, IDCANCEL);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (m_strPassword.empty() && !m_strUserID.empty()) password->setFocus();

    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok) {
        m_strUserID = TzFromQString(id->text());
        m_strPassword = TzFromQString(password->text());
    }
    password->clear();
    return ok ? IDOK : IDCANCEL;
}

std::unique_ptr<CTzUserDlg> CTzQtUserDlg::Make() {
    if (!QApplication::instance()) return nullptr;
    return std::make_unique<CTzQtUserDlg>();
}
