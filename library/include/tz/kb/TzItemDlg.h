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

    // Window titles: the first is set first, the second after it; empty
    // ones are not set.
    std::string m_strFirstCaption;
    std::string m_strSecondCaption;

    std::string m_strThisItem;   // at most 60 characters
    std::string m_strFocusItem;  // at most 60 characters
    std::string m_strGroup;      // at most 8 characters
    std::string m_strSubject;    // at most 8 characters
    std::string m_strTopic;      // at most 13 characters
    std::string m_strAuthor;     // shown read-only; "unspecified" when empty
    // The file of the chosen topic, resolved when the topic is taken: the
    // subject's file whose title is the topic; for a typed new topic the
    // topic with ".htx"; otherwise empty. The caller may preset it (a remote
    // dialog keeps the preset: it has no file table to look in).
    std::string m_strTopicFile;
    bool m_bNew = false;         // a new topic is being named
    bool m_bEditNew = false;     // open the new item in the editor
    bool m_bRememberPos = true;  // "Remember Position in Node"
    bool m_bSetFocus = false;    // "Set current to focus"
    int m_nUpdatePermission = TZITEM_UPDATE_AUTHOR;
    bool m_bSecLevelGiven = false;  // the user chose a share level
    uint8_t m_nSecLevel = 0;        // 1 private, 2 share, 127 public
    uint8_t m_nDefaultSecLevel = 0; // ticked while m_nSecLevel is 0

    // Option words the callers set before the run. Cleared, the second one
    // disables the group and subject choices (a topic of another system).
    bool m_bShowUpdatePermission = false;
    bool m_bPlacesChoosable = true;
    bool m_bShareLevelChangeable = true;
    bool m_bFocusMode = false;                 // shows "Set current to focus", hides "Allow Update By"
    bool m_bUpdatePermissionChangeable = false;
    bool m_bFocusSwitchChangeable = false;
    bool m_bGroupSubjectEnabled = true;
    bool m_bTopicEnabled = true;
    bool m_bRememberPosChangeable = true;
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
