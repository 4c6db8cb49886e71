// The desktop's logon dialog "Enter User ID and Password" (dialog 231): the
// user identifier in edit control 1093, the password, never shown, in edit
// control 1099, OK and Cancel. It runs modally on the user-interface thread
// (a caller on another thread waits for it). OK takes both fields; Cancel
// leaves them as they were set.
#pragma once

#include <memory>

#include "tz/core/TzUserDlg.h"

inline constexpr int IDD_TZ_USER = 231;
inline constexpr int IDC_TZ_USER_ID = 1093;
inline constexpr int IDC_TZ_USER_PASSWORD = 1099;

class CTzQtUserDlg : public CTzUserDlg {
public:
    int DoModal() override;

    // The factory for TzSetUserDlgFactory: null (the headless dialog then
    // answers) when no desktop runs.
    static std::unique_ptr<CTzUserDlg> Make();

private:
    int RunDialog();
};
