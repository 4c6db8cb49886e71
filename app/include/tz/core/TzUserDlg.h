// The logon dialog "Enter User ID and Password" (dialog 231): the edit
// control 1093 beside "User ID", the password edit control 1099 beside
// "Password", OK and Cancel.
//
// The dialog is an interface so that the program can show a real window;
// the user-interface layer installs a factory for its dialog. Without one
// (tools, tests, no display) the headless dialog answers Cancel and leaves
// both fields as they were.
#pragma once

#include <memory>
#include <string>

class CTzUserDlg {
public:
    virtual ~CTzUserDlg() = default;

    // Shows the dialog modally with the fields as set; IDOK or IDCANCEL, the
    // fields then hold what was entered.
    virtual int DoModal() = 0;

    std::string m_strPassword;  // empty at construction
    std::string m_strUserID;    // empty at construction
};

// Answers Cancel: there is nobody to ask.
class CTzHeadlessUserDlg : public CTzUserDlg {
public:
    int DoModal() override;
};

using TzUserDlgFactory = std::unique_ptr<CTzUserDlg> (*)();

// Installs the factory that makes logon dialogs (null: the headless one);
// returns the one it replaces.
TzUserDlgFactory TzSetUserDlgFactory(TzUserDlgFactory factory);

// A new logon dialog from the installed factory.
std::unique_ptr<CTzUserDlg> TzCreateUserDlg();
