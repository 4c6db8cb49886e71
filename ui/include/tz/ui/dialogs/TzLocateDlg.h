// "Locate Node" (dialog 226): the criteria of a search over the knowledge
// base: the phrase, where to search (knowledge base, group, subject or
// topic), the security level of the results and the reference topic. The
// caption ("Set Think Criteria", "Set Filter Criteria", "Set Locate
// Criteria") follows which texts the caller filled (see TzLocateModel.h,
// which holds the dialog's logic). Scope and security level are kept in the
// user's focus list, the reference in the profile.
//
// Group and subject take at most 8 characters; the standard message refuses
// more and the dialog stays open. A reference that is no place name is
// refused with "CSS121 Reference Name = '%s' is Invalid." and never stored.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "tz/ui/dialogs/models/TzLocateModel.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

inline constexpr int IDD_TZ_LOCATE = 226;
enum : int {
    IDC_LOC_FIND = 1066,
    IDC_LOC_REF = 1067,
    IDC_LOC_GROUP = 1017,
    IDC_LOC_SUBJECT = 1018,
    IDC_LOC_TOPIC = 1019,
    IDC_LOC_PRIVATE = 1393,
    IDC_LOC_PUBLIC = 1394,
    IDC_LOC_SHARE = 1396,
    IDC_LOC_IN_TZB = 1434,
    IDC_LOC_IN_GROUP = 1435,
    IDC_LOC_IN_SUBJECT = 1436,
    IDC_LOC_IN_TOPIC = 1437,
    IDC_LOC_HELP = 32951,
};

class CTzLocateDlg : public QDialog, public TzLocateFields {
public:
    explicit CTzLocateDlg(QWidget* parent = nullptr);
    ~CTzLocateDlg() override;

    int DoModal();
    bool OnInitDialog();

protected:
    // The active node document's group list; none without one.
    virtual std::optional<std::vector<std::string>> NodeDocGroups() const;
    bool DoDataExchange(bool save);

private:
    void BuildControls();
    void ShowList(QComboBox* combo, const TzComboList& list);
    void OnGroupChosen();
    void OnSubjectChosen();
    void OnTopicLeft();
    bool OnReferenceLeft();
    void OnHelp();
    void OnOK();
    void CheckRadios();

    TzLocateModel m_model;
    QLineEdit* m_edFind = nullptr;
    QLineEdit* m_edRef = nullptr;
    QComboBox* m_cbGroup = nullptr;
    QComboBox* m_cbSubject = nullptr;
    QComboBox* m_cbTopic = nullptr;
    std::vector<std::pair<QRadioButton*, int>> m_levels;
    std::vector<std::pair<QRadioButton*, int>> m_scopes;
};
