// "Add Alias to this Node" (dialog 228): the alias name for the current node,
// whose name is shown read-only. OK refuses an alias that is no item name
// (tz/kb/TzItemNames.h) with "CAS228 Alias Name = '%s' is Invalid." and
// keeps the dialog open.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

inline constexpr int IDD_TZ_ALIAS = 228;
inline constexpr int IDC_ALIAS_NAME = 1042;
inline constexpr int IDC_ALIAS_NODE = 1007;

class CTzAliasDlg : public QDialog {
public:
    explicit CTzAliasDlg(QWidget* parent = nullptr);

    int DoModal();
    bool OnInitDialog();

    std::string m_strAliasName;
    std::string m_strAliasNodeName;

protected:
    // Controls into the fields (save) or back; false when a check refused.
    bool DoDataExchange(bool save);

private:
    void OnOK();

    QLineEdit* m_edAlias = nullptr;
    QLineEdit* m_edNode = nullptr;
};
