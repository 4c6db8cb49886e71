// "Subject/File Map" (dialog 164): the user picks a subject, or one of its
// topic files, from a tree of the path table's subjects. Each subject starts
// with one placeholder child so that it can be expanded; its files are read
// from the file table when it is expanded the first time. Choosing a file
// ticks "Browse Selected File". After OK the subject holds the chosen
// subject (a file's parent) and the file the chosen file (unchanged when a
// subject was chosen). A double click is OK.
#pragma once

#include <QDialog>

#include <string>

class CTzApp;
class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;

inline constexpr int IDD_TZ_SUBJECT_MAP = 164;
inline constexpr int IDC_SUBMAP_TREE = 1076;
inline constexpr int IDC_SUBMAP_BROWSE = 1101;
// The text of the placeholder child of a subject not yet expanded.
inline constexpr const char* kTzSubMapPlaceholder = "Only child";

class CTzSubMapDlg : public QDialog {
public:
    explicit CTzSubMapDlg(QWidget* parent = nullptr);

    int DoModal();
    bool OnInitDialog();

    std::string m_strFile;     // the chosen file, after OK
    std::string m_strSubject;  // preset to preselect; the chosen subject after OK
    QTreeWidget* m_Tree = nullptr;
    bool m_bBrowse = false;    // "Browse Selected File"
    CTzApp* m_pApp = nullptr;

protected:
    // A subject expanded for the first time gets its files in place of its
    // placeholder.
    void OnItemExpanding(QTreeWidgetItem* item);
    void OnSelChanged();
    void OnOK();

private:
    QCheckBox* m_chkBrowse = nullptr;
};
