// The dialog "User Authorizations": nine check boxes over a user record's
// rights string (the record's text is the user name, its first value the
// rights shown, its second value receives the new rights). Controls carry
// their ids as object names ("1011", ... "1091" user name, "1376" rights).
#pragma once

#include <QDialog>
#include <array>

#include "TzUserAllows.h"

class QCheckBox;
class CTzApp;
class CTzNetMsg;

class CTzUAllowDlg : public QDialog {
public:
    CTzUAllowDlg(CTzApp* app, CTzNetMsg* record, QWidget* parent = nullptr);

    // OK: when a box was clicked, the second value of the record becomes
    // the nine rights; otherwise it stays as the caller put it.
    void accept() override;

    TzUserAllows m_allows;
    bool m_bChanged = false;

private:
    CTzNetMsg* m_pRecord;
    std::array<QCheckBox*, TzUserAllows::kRights> m_boxes{};
};
