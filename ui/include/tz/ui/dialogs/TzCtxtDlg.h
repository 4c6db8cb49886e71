// "Information Context" (dialog 153): a node's item name, title, dates,
// author, editor and share level. An empty author or editor shows as
// "unspecified"; author, editor, item and the share level are display only.
// A date already set cannot be changed and its "Add" box is disabled;
// without the modify right the title and both dates are read-only and the
// three check boxes disabled. The share level ticks "Private" (1), "Share"
// (2) or "Public" (127); a level of 0 ticks by the default level.
#pragma once

#include <QDialog>

#include <string>

class CTzApp;
class QCheckBox;
class QLineEdit;
class QRadioButton;

inline constexpr int IDD_TZ_CONTEXT = 153;
inline constexpr int IDC_CTXT_ITEM = 1020;
inline constexpr int IDC_CTXT_TITLE = 1021;
inline constexpr int IDC_CTXT_CHANGE_TITLE = 1037;
inline constexpr int IDC_CTXT_CDATE = 1022;
inline constexpr int IDC_CTXT_BDATE = 1023;
inline constexpr int IDC_CTXT_ADD_CDATE = 1058;
inline constexpr int IDC_CTXT_ADD_BDATE = 1059;
inline constexpr int IDC_CTXT_AUTHOR = 1102;
inline constexpr int IDC_CTXT_EDITOR = 1103;
inline constexpr int IDC_CTXT_SHARE_LEVEL = 1395;
inline constexpr int IDC_CTXT_PRIVATE = 1393;
inline constexpr int IDC_CTXT_SHARE = 1396;
inline constexpr int IDC_CTXT_PUBLIC = 1394;

class CTzCtxtDlg : public QDialog {
public:
    explicit CTzCtxtDlg(QWidget* parent = nullptr);

    int DoModal();
    bool OnInitDialog();

    bool m_bModify = true;
    int m_nDefaultShareLevel = 0;
    std::string m_strBDate;  // at most 10 characters
    std::string m_strCDate;  // at most 10
    std::string m_strItem;   // at most 60
    std::string m_strTitle;  // at most 60
    bool m_bChangeTitle = false;
    bool m_bAddBDate = false;
    bool m_bAddCDate = false;
    std::string m_strAuthor;  // at most 60
    std::string m_strEditor;  // at most 60
    int m_nShareLevel = 0;
    CTzApp* m_pApp = nullptr;

protected:
    // Controls into the fields (save) or back; false when a check refused.
    bool DoDataExchange(bool save);

private:
    void OnOK();

    QLineEdit* m_edItem = nullptr;
    QLineEdit* m_edTitle = nullptr;
    QCheckBox* m_chkChangeTitle = nullptr;
    QLineEdit* m_edCDate = nullptr;
    QLineEdit* m_edBDate = nullptr;
    QCheckBox* m_chkAddCDate = nullptr;
    QCheckBox* m_chkAddBDate = nullptr;
    QLineEdit* m_edAuthor = nullptr;
    QLineEdit* m_edEditor = nullptr;
    QLineEdit* m_edShareLevel = nullptr;
    QRadioButton* m_rbPrivate = nullptr;
    QRadioButton* m_rbShare = nullptr;
    QRadioButton* m_rbPublic = nullptr;
};
