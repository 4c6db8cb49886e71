// "Select Node for Link" (dialog 172): the author picks, for a link that
// leads nowhere, one of the nodes of the knowledge base that have the link's
// name. The list is the active node document's answer to a node-list request
// (CTzNDoc::RequestNodeList, answered by the link table or the remote site),
// at most 100 lines "file<TAB>node", sorted, the first selected. With no
// node document or no line the dialog cancels itself before it shows.
// A double click on a line ends the dialog as OK.
#pragma once

#include <QDialog>

#include <string>

class CTzNDoc;
class QLineEdit;
class QListWidget;

inline constexpr int IDD_TZ_NODE_LIST = 172;
inline constexpr int IDC_NODELIST_FILE = 1066;
inline constexpr int IDC_NODELIST_NODE = 1067;
inline constexpr int IDC_NODELIST_LIST = 1118;

class CTzNodeListDlg : public QDialog {
public:
    explicit CTzNodeListDlg(QWidget* parent = nullptr);

    // OnInitDialog, then the modal run; IDOK or IDCANCEL (also when the
    // dialog cancelled itself).
    int DoModal();
    // Fills the list; false when the dialog cancelled itself.
    bool OnInitDialog();

    std::string m_strFromFile;   // the link's topic file
    std::string m_strFromNode;   // the link's name, the text of the request
    std::string m_strSelection;  // the chosen line, after OK

protected:
    // The main window's active node document; null without one.
    virtual CTzNDoc* ActiveNodeDoc() const;
    void DoDataExchange(bool save);

private:
    void OnOK();

    QLineEdit* m_edFile = nullptr;
    QLineEdit* m_edNode = nullptr;
    QListWidget* m_list = nullptr;
};
