// The "Knowledge Item" dialog as the topic document sees it: the values a
// caller presets before the modal run and reads back after OK. The user
// interface installs a factory that makes its real dialog; without one
// (tools, tests, no display) the headless dialog answers Cancel and changes
// nothing.
//
// Field lengths are those of the dialog's controls; the dialog keeps to them,
// the callers check what they take from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CTzSDoc;

// Update permission of a new topic.
inline constexpr int TZITEM_UPDATE_AUTHOR = 1;
inline constexpr int TZITEM_UPDATE_GROUP = 2;
inline constexpr int TZITEM_UPDATE_ANY = 3;

class CTzItemDlg {
public:
    virtual ~CTzItemDlg() = default;

    // Shows the dialog modally; IDOK or IDCANCEL. After IDOK the fields hold
    // what the user chose.
    virtual int DoModal() = 0;

    std::string m_strThisItem;   // at most 60 characters
    std::string m_strFocusItem;  // at most 60 characters
    std::string m_strGroup;      // at most 8 characters
    std::string m_strSubject;    // at most 8 characters
    std::string m_strTopic;      // at most 13 characters
    bool m_bNew = false;         // a new topic is being named
    int m_nUpdatePermission = TZITEM_UPDATE_AUTHOR;
    bool m_bSecLevelGiven = false;  // the user chose a share level
    uint8_t m_nSecLevel = 0;

    // Option words the callers set before the run. Cleared, the second one
    // disables the group and subject choices (a topic of another system).
    bool m_bShowUpdatePermission = false;
    bool m_bPlacesChoosable = true;
    bool m_bShareLevelChangeable = true;
};

// Answers Cancel: there is nobody to ask.
class CTzHeadlessItemDlg : public CTzItemDlg {
public:
    int DoModal() override;
};

// Makes the dialog for a topic document (which the dialog may ask whether it
// is remote); may return null to fall back to the headless dialog.
using TzItemDlgFactory = std::unique_ptr<CTzItemDlg> (*)(CTzSDoc* doc);

// Installs the factory that makes Knowledge Item dialogs (null: the headless
// one); returns the one it replaces.
TzItemDlgFactory TzSetItemDlgFactory(TzItemDlgFactory factory);

// A new dialog from the installed factory.
std::unique_ptr<CTzItemDlg> TzCreateItemDlg(CTzSDoc* doc);
