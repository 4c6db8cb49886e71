// "Discussion Setup" (dialog 246): the handle, the server and the group of a
// discussion window before it connects. The server list holds the systems
// of the system name table and the server last chosen (profile
// "Network"/"NetChatSrvr", written on OK); the group list the groups of the
// active topic document and the standard discussion groups. The support
// group talks to the support system at its own port.
//
// TzChatSetupDialog installs the dialog as the discussion documents'
// set-up for its lifetime.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "tz/ui/discussion/TzChatDoc.h"

class QComboBox;
class QLineEdit;

inline constexpr int IDD_TZ_CHAT_SETUP = 246;
inline constexpr int IDC_CHAT_HANDLE = 1413;
inline constexpr int IDC_CHAT_SERVER = 1416;
inline constexpr int IDC_CHAT_GROUP = 1017;
inline constexpr int IDC_CHAT_PORT = 1066;
inline constexpr int IDC_CHAT_CHANNEL = 1415;

// The name of the support system in the system name table.
inline constexpr const char* kTzSupportSystem = "HarrowLaneSoftware";
// The discussion port of the support group when the support entry names none.
inline constexpr int kTzSupportChatPort = 904;

// What the dialog starts from, gathered by the caller.
struct TzChatSetupInputs {
    std::string handle;
    std::string group;
    int port = 0;
    // The support system's entry ("host" or "host:port"); else the computer
    // name, else "0.0.0.0".
    std::string supportEntry;
    // "Network"/"NetChatSrvr", with supportEntry as its default.
    std::string storedServer;
    std::vector<std::string> systemAddresses;  // active systems, table order
    std::vector<std::string> nodeGroups;       // of the active topic document
    bool production = false;
};

// The lists (sorted without regard to case, each name once) and the
// selections that the dialog proposes.
struct TzChatSetupProposal {
    std::vector<std::string> handles;
    std::vector<std::string> servers;
    std::vector<std::string> groups;
    std::string handle;
    std::string server;
    std::string group;
    int port = 0;
};

TzChatSetupProposal TzProposeChatSetup(const TzChatSetupInputs& in);

// Reads the inputs from the application: the network manager's tables and
// the profile, the main frame's active topic document.
TzChatSetupInputs TzGatherChatSetupInputs(const std::string& handle, const std::string& group, int port);

class CTzChatSetupDlg : public QDialog {
public:
    explicit CTzChatSetupDlg(QWidget* parent = nullptr);

    int DoModal();
    // Fills the lists from the application (without a network manager they
    // stay empty) and shows the numbers.
    bool OnInitDialog();

    std::string m_strServer;  // out: "host" or "host:port"
    std::string m_strHandle;  // in and out
    std::string m_strGroup;   // in and out; "ChatP00": none chosen yet
    int m_nChannel = 0;       // 0 to 99
    int m_nPort = 0;

    QComboBox* m_cbGroup = nullptr;
    QComboBox* m_cbServer = nullptr;
    QComboBox* m_cbHandle = nullptr;

private:
    // The texts into the members, the server into the profile, then the
    // check of the numbers; the dialog stays open when it fails.
    void OnOK();
    void Show(const TzChatSetupProposal& proposal);

    QLineEdit* m_edPort = nullptr;
    QLineEdit* m_edChannel = nullptr;
};

// The set-up of the discussion documents through CTzChatSetupDlg.
class TzChatSetupDialog : public TzChatSetup {
public:
    TzChatSetupDialog();  // installs itself
    ~TzChatSetupDialog() override;
    TzChatSetupDialog(const TzChatSetupDialog&) = delete;
    TzChatSetupDialog& operator=(const TzChatSetupDialog&) = delete;

    bool Ask(TzChatSetupChoice& choice) override;

private:
    TzChatSetup* m_previous;
};
