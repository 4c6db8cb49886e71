// Dial-up and the network provider on Linux. The Internet connection is
// always present: nothing is dialled, no connection is ever "dialled" for
// the hang-up, and there are no dial-up entries. Network drives and the
// network-provider enumeration do not exist here; their queries answer
// through ReportNetError with the call's name, saying so.
#include <string>

#include "tz/kb/TzApp.h"
#include "tz/net/TzNetManager.h"
#include "tz/platform/MessageBox.h"

namespace {

// The provider's extended error and the error it reports for a service it
// does not offer.
constexpr int kExtendedError = 1208;
constexpr long kNotSupported = 50;
const char* const kProviderName = "Linux";
const char* const kNoProvider = "There are no network drives or network-provider services on this system.";

}  // namespace

bool CTzNetManager::LoadNetLibraries() {
    // The connection needs no dialler: the dial-up service counts as
    // complete.
    if (m_bLibrariesPending) {
        m_bLibrariesPending = false;
        m_bDialSupported = true;
    }
    return m_bDialSupported;
}

bool CTzNetManager::DialInternet() { return LoadNetLibraries(); }

bool CTzNetManager::HangUp() {
    if (!m_bDialled) return false;
    StopChatServer();
    StopRSOServer();
    m_bDialled = false;
    return true;
}

void CTzNetManager::OnUpdateHangUp(CTzCmdUpdate& ui) { ui.Enable(m_bDialled); }

bool CTzNetManager::ListRasConnections() {
    const std::string text = "The following RAS connections are currently active\n\n";
    if (m_pApp && m_pApp->IsOpt(TZOPT_SUPPORT)) TzMessageBox(text);
    return false;
}

bool CTzNetManager::ReportNetError(int error, const std::string& callName) {
    if (error == kExtendedError) {
        TzMessageBox(std::string(kProviderName) + " failed with code " + std::to_string(kNotSupported) + ";\n" +
                         kNoProvider,
                     MB_OK, callName + " error");
        return true;
    }
    TzMessageBox(callName + " failed; \nResult is " + std::to_string(error), MB_OK, callName + " error");
    return true;
}

bool CTzNetManager::GetDriveConnection() {
    ReportNetError(kExtendedError, "WNetGetConnection");
    return false;
}

bool CTzNetManager::GetDriveUser() {
    ReportNetError(kExtendedError, "WNetGetUser");
    return false;
}

bool CTzNetManager::EnumerateNetResources() {
    ReportNetError(kExtendedError, "WNetOpenEnum");
    return false;
}
