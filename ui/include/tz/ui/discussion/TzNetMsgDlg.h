// "Message" (dialog 248): one multi-line text that the user edits and
// confirms, such as the command of a moderator's command message.
#pragma once

#include <QDialog>

#include <string>

class QPlainTextEdit;

inline constexpr int IDD_TZ_NET_MSG = 248;
inline constexpr int IDC_NET_MSG_TEXT = 1420;

class CTzNetMsgDlg : public QDialog {
public:
    explicit CTzNetMsgDlg(QWidget* parent = nullptr);

    // Shows m_strText; after OK m_strText holds the text as confirmed (line
    // breaks as CR LF). 1 for OK, 2 for Cancel.
    int DoModal();

    std::string m_strText;
    QPlainTextEdit* m_edText = nullptr;
};
