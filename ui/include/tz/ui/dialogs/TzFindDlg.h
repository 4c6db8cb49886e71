// "Enter word(s) to locate" (dialog 141): the phrase to find, at most 80
// characters.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

inline constexpr int IDD_TZ_FIND = 141;
inline constexpr int IDC_FIND_TEXT = 1066;
inline constexpr int kTzFindMax = 80;

class CTzFindDlg : public QDialog {
public:
    explicit CTzFindDlg(QWidget* parent = nullptr);

    int DoModal();
    bool OnInitDialog();

    std::string m_strFind;

protected:
    bool DoDataExchange(bool save);

private:
    void OnOK();

    QLineEdit* m_edFind = nullptr;
};
