// "Index List" (dialog 161): the user picks one index entry of the topic
// shown in the main window's active node document. Each line is index file,
// index node, source file and source node separated by TABs, sorted; the
// line of the current node's own index text (key and value, without regard
// to case) is selected. Without an active node document the list is empty
// and OK returns an empty selection. A double click on a line is OK.
#pragma once

#include <QDialog>

#include <string>

class CTzApp;
class CTzSDoc;
class QListWidget;

inline constexpr int IDD_TZ_INDEX_LIST = 161;
inline constexpr int IDC_INDEX_LIST = 1074;

class CTzIndxfDlg : public QDialog {
public:
    // Logs "CCS101 Start CTzIndxfDlg Construct." at level 16.
    explicit CTzIndxfDlg(QWidget* parent = nullptr);

    int DoModal();
    bool OnInitDialog();

    std::string m_strSelection;  // the chosen line, after OK
    CTzApp* m_pApp = nullptr;

protected:
    // The topic document of the main window's active node document; null
    // without one.
    virtual CTzSDoc* ActiveSDoc() const;

private:
    void OnOK();

    QListWidget* m_list = nullptr;
};
