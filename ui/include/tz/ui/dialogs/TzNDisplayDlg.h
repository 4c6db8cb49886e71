// "Node Display Preferences" (dialog 275): the node's own auto-wrap letter
// ("Y", "N", or empty for the user's system-wide setting; at most one
// character) and whether the node keeps a cursor position. Every change the
// user makes to either sets m_bChanged; the caller acts only on a changed
// dialog.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;

inline constexpr int IDD_TZ_NDISPLAY = 275;
inline constexpr int IDC_NDISPLAY_WRAP = 1066;
inline constexpr int IDC_NDISPLAY_KEEP_CURSOR = 1112;

class CTzNDisplayDlg : public QDialog {
public:
    explicit CTzNDisplayDlg(QWidget* parent = nullptr);

    int DoModal();
    bool OnInitDialog();

    bool m_bChanged = false;
    bool m_bKeepCursor = false;
    std::string m_strAutoWrap;

protected:
    bool DoDataExchange(bool save);

private:
    void OnChange() { m_bChanged = true; }
    void OnOK();

    QCheckBox* m_chkKeep = nullptr;
    QLineEdit* m_edWrap = nullptr;
};
