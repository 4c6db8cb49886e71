// "Name Selection List" (dialog 247): the user picks a name from the list
// the caller fills, or types one. The editable combo box keeps its names
// sorted and shows the first of them; with no names it shows the preset
// name.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;

inline constexpr int IDD_TZ_NAME_LIST = 247;
inline constexpr int IDC_NAMELIST_COMBO = 1391;

class CTzFileListDlg : public QDialog {
public:
    explicit CTzFileListDlg(QWidget* parent = nullptr);

    int DoModal();
    bool OnInitDialog();

    std::string m_strName;                // the chosen or typed name, after OK
    std::vector<std::string> m_NameList;  // the names to offer

private:
    void OnOK();

    QComboBox* m_combo = nullptr;
};
