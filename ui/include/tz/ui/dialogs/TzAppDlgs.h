// The application's own dialogs, both run modally on the user-interface
// thread: the About box (dialog 100) with the product's name and version,
// and the "Log Comment" dialog (template 160) whose one edit field (1060)
// takes a comment of at most 40 characters for the daily log.
#pragma once

#include <string>

class QWidget;

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_TZ_AMSG = 160;
inline constexpr int IDC_TZ_COMMENT = 1060;
inline constexpr int kTzCommentMaxChars = 40;

// The version of the program as the build names it ("0.1").
const char* TzProductVersion();

class CAboutDlg {
public:
    explicit CAboutDlg(QWidget* parent = nullptr) : m_parent(parent) {}
    // Shows the box until OK; IDOK.
    int DoModal();

private:
    QWidget* m_parent;
};

class CTzAMsgDlg {
public:
    explicit CTzAMsgDlg(QWidget* parent = nullptr) : m_parent(parent) {}
    // IDOK, and m_strComment then holds the text entered; IDCANCEL leaves it
    // as it was.
    int DoModal();

    std::string m_strComment;  // shown in the edit field, cut to its limit

private:
    QWidget* m_parent;
};
