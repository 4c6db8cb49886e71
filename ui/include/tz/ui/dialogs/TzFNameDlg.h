// "File Name" (dialog 162): the user types or corrects a topic file name of
// at most 12 characters.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

inline constexpr int IDD_TZ_FILE_NAME = 162;
inline constexpr int IDC_FNAME_EDIT = 1073;
inline constexpr int kTzFileNameMax = 12;

class CTzFNameDlg : public QDialog {
public:
    explicit CTzFNameDlg(QWidget* parent = nullptr);

    int DoModal();
    bool OnInitDialog();

    std::string m_strFileName;

protected:
    // Controls into the fields (save) or back; false when a check refused.
    bool DoDataExchange(bool save);

private:
    void OnOK();

    QLineEdit* m_edName = nullptr;
};
