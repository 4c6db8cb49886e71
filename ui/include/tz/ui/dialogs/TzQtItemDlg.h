// The "Knowledge Item" dialog (dialog 149) on the desktop: the user names a
// knowledge item and places it by group, subject and topic, with share level,
// update permission and options. The fields and switches are those of
// CTzItemDlg (tz/kb/TzItemDlg.h), which callers preset; the lists and the
// topic resolution are TzItemDlgModel's. TzCoreDialogs installs Make as the
// factory of Knowledge Item dialogs.
//
// OK takes the topic, then the controls into the fields: texts longer than
// their controls allow (item and focus 60, group and subject 8, topic 13)
// are refused with the standard message; a new topic that names no file and
// is no valid topic name is refused with "CAS149 Topic Name = '%s' is
// Invalid."; the dialog stays open in both cases.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "tz/kb/TzItemDlg.h"
#include "tz/ui/dialogs/models/TzItemDlgModel.h"

class CTzSDoc;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

inline constexpr int IDD_TZ_ITEM = 149;
enum : int {
    IDC_ITEM_THIS = 1007,
    IDC_ITEM_NEW = 1008,
    IDC_ITEM_EDIT_NEW = 1011,
    IDC_ITEM_REMEMBER = 1012,
    IDC_ITEM_FOCUS_ITEM = 1010,
    IDC_ITEM_SET_FOCUS = 1104,
    IDC_ITEM_GROUP = 1017,
    IDC_ITEM_SUBJECT = 1018,
    IDC_ITEM_TOPIC = 1019,
    IDC_ITEM_AUTHOR = 1102,
    IDC_ITEM_UPDATE_BOX = 1366,
    IDC_ITEM_BY_AUTHOR = 1363,
    IDC_ITEM_BY_GROUP = 1364,
    IDC_ITEM_BY_ANY = 1365,
    IDC_ITEM_LEVEL = 1395,
    IDC_ITEM_PRIVATE = 1393,
    IDC_ITEM_PUBLIC = 1394,
    IDC_ITEM_SHARE = 1396,
    IDC_ITEM_WARNING = 1189,
};

class CTzQtItemDlg : public QDialog, public CTzItemDlg {
public:
    // `doc` (may be null) decides whether the dialog is remote.
    explicit CTzQtItemDlg(CTzSDoc* doc, QWidget* parent = nullptr);
    ~CTzQtItemDlg() override;

    // The factory TzCoreDialogs installs.
    static std::unique_ptr<CTzItemDlg> Make(CTzSDoc* doc);

    int DoModal() override;
    // The set-up DoModal runs; false when the focus went to OK.
    bool OnInitDialog();

    bool IsRemoteDialog() const { return m_model.IsRemote(); }

protected:
    bool DoDataExchange(bool save);

private:
    void BuildControls();
    void ShowList(QComboBox* combo, const TzComboList& list);
    void OnGroupSelected();
    void OnSubjectSelected();
    void TakeTopic();
    void OnShareLevel(int level);
    void OnOK();

    TzItemDlgModel m_model;
    QLineEdit* m_edThis = nullptr;
    QLineEdit* m_edFocus = nullptr;
    QLineEdit* m_edAuthor = nullptr;
    QLineEdit* m_edLevel = nullptr;
    QCheckBox* m_chkNew = nullptr;
    QCheckBox* m_chkEditNew = nullptr;
    QCheckBox* m_chkRemember = nullptr;
    QCheckBox* m_chkSetFocus = nullptr;
    QComboBox* m_cbGroup = nullptr;
    QComboBox* m_cbSubject = nullptr;
    QComboBox* m_cbTopic = nullptr;
    QGroupBox* m_updateBox = nullptr;
    QRadioButton* m_rbUpdate[3] = {};
    QRadioButton* m_rbPrivate = nullptr;
    QRadioButton* m_rbShare = nullptr;
    QRadioButton* m_rbPublic = nullptr;
    QLabel* m_lblWarning = nullptr;
    QWidget* m_ok = nullptr;
};
