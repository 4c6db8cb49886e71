#include "TzUserCancel.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "tz/core/TzNet.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNetSrv.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Thread.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"

bool TzAskUserId(std::string& userId) {
    if (!QApplication::instance()) return false;
    QDialog dlg;
    dlg.setObjectName(TzDlgName(IDD_TZ_USER_ID));
    dlg.setWindowTitle(QStringLiteral("Enter User ID"));
    auto* form = new QFormLayout(&dlg);
    auto* combo = new QComboBox(&dlg);
    combo->setObjectName(TzCtrlName(IDC_TZ_USER_ID));
    combo->setEditable(true);
    combo->setEditText(TzToQString(userId));
    form->addRow(QStringLiteral("User ID"), combo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (dlg.exec() != QDialog::Accepted) return false;
    userId = TzFromQString(combo->currentText());
    return true;
}

int TzCancelUser() {
    CTzApp* app = TzGetApp();
    CTzUser* user = app ? app->GetUser() : nullptr;
    if (!user || !user->IsSystemAdmin()) {
        TzMessageBox("IGS130 Only the system administrator may cancel a user's session.", MB_OK | MB_ICONSTOP);
        return -20;
    }
    std::string userId = "Support";
    if (!TzAskUserId(userId)) return -20;
    CTzNet* net = app->GetNet();
    if (!net) return -20;
    CTzThread* server = net->GetRSOServer();
    auto* msg = new CTzNetMsg;
    msg->m_nType = CLOSE_REQ;
    msg->m_strText = userId;
    // From here the server thread owns the message; one that ends before
    // taking it deletes it.
    if (!server || !server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_SESSION_REQUEST,
                                              reinterpret_cast<TzLParam>(msg), &TzDropNetMsg)) {
        delete msg;
        TzMessageBox("IGS131 No node server is running.", MB_OK | MB_ICONINFORMATION);
        return -2;
    }
    return 20;
}
