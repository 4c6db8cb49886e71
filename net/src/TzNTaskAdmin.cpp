// The node task of the administered side: the replies and commands of the
// administrator's console, the remote operations, and the console's topic
// files, answered with the request code plus 1 through the
// remote-administration client.
#include <strings.h>

#include <array>

#include "tz/core/TzMFrame.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/net/TzNTask.h"
#include "tz/net/TzRAOOps.h"
#include "tz/platform/Format.h"
#include "tz/platform/Text.h"

using tz::net::SplitFileNode;
using tz::net::TzSessionKind;

using tz::net::AppendFileLines;

namespace {

constexpr uint8_t kPointerKind = 0x40;
constexpr int kFound = 0x40;
constexpr uint32_t kRemoteSupportState = 0x2;
// A user option bit that lets the user past the nodes' access levels.
constexpr uint32_t kIgnoreAccessLevels = 0x4000;


bool TestSwitch() { return TzIsOpt(TZOPT_TEST); }

template <std::size_t N>
bool IsOneOf(const std::string& name, const std::array<const char*, N>& names) {
    for (const char* n : names)
        if (tz::EqualNoCase(name, n)) return true;
    return false;
}

}  // namespace

bool tz::net::IsRemoteOperation(const std::string& name) { return IsOneOf(name, tz::net::kRAOOperations); }

// ---------------------------------------------------------------- console commands

bool CTzNodeTask::IsRemoteSupportAllowed() {
    CTzApp* app = TzGetApp();
    return app && app->TestSystemState(kRemoteSupportState);
}

void CTzNodeTask::StopRAOClient() {
    if (TestSwitch()) TzLog("KYS134 TzNTask StopRAOClient.", 25);
    if (CTzApp* app = TzGetApp()) app->PostAppCommand(APP_CMD_STOP_RAO_CLIENT, 1);
    if (TestSwitch()) TzLog("KYS134 TzNTask StopRAOClient end.", 25);
}

bool CTzNodeTask::AcceptRAOLogonReply(CTzNetMsg* msg) {
    const std::string line = tz::EqualNoCase(msg->m_strText, "Logon Accepted") ? "KYS129 Logon accepted by Server system."
                                                                           : "KYS129 Logon rejected by Server system!";
    TzLog(line, 47);
    DisplayOnRAOClient(line);
    return false;
}

bool CTzNodeTask::AcceptRAOServerStop(CTzNetMsg* msg) {
    DisplayOnRAOClient("KYS133 " + msg->m_strText);
    if (IsRemoteSupportAllowed()) StopRAOClient();
    return false;
}

bool CTzNodeTask::AcceptClientStopRequest(CTzNetMsg*) {
    if (IsRemoteSupportAllowed()) StopRAOClient();
    return false;
}

bool CTzNodeTask::AcceptShutdownRequest(CTzNetMsg*) {
    if (!IsRemoteSupportAllowed()) return false;
    TzLog("KYS135 Accept RAOServer Shutdown request.", 43);
    if (CTzMFrame* frame = TzGetApp()->GetMainFrame()) frame->PostMessage(WM_CLOSE, 0, 0);
    return false;
}

// ---------------------------------------------------------------- remote operations

bool CTzNodeTask::RunProcess(CTzNetMsg* msg) {
    if (m_kind != TzSessionKind::Administered || !m_ports) return false;
    if (!tz::net::IsRemoteOperation(msg->m_strText)) {
        // Nothing is loaded for a name the operations library does not have.
        msg->m_strText = TzFormat("SDE120 Unable to locate %s", msg->m_strText.c_str());
        msg->m_nType += 1;
        return ReplyToRAOClient(msg);
    }
    DisplayOnRAOClient(TzFormat("KYS125 Process '%s' is being run now.", msg->m_strText.c_str()));
    // These work on the user-interface thread, which answers the client
    // itself.
    if (IsOneOf(msg->m_strText, tz::net::kRAOApplicationOperations)) return m_ports->PostToApplication(msg);
    const std::string name = msg->m_strText;
    m_ports->RunOperation(name, msg);
    msg->m_nType += 1;
    return ReplyToRAOClient(msg);
}

bool CTzNodeTask::GetEnvironment(CTzNetMsg* msg) {
    if (m_kind != TzSessionKind::Administered || !m_ports) return false;
    m_ports->RunOperation(tz::net::kOpGetEnvironment, msg);
    // The answer keeps its code; the console shows a reply of this code as
    // the environment.
    return ReplyToRAOClient(msg);
}

bool CTzNodeTask::ReplyToRAOClient(CTzNetMsg* msg) { return m_ports && m_ports->ReplyToRAOClient(msg); }

// ---------------------------------------------------------------- the console's topic files

bool CTzNodeTask::GetFileForRAO(CTzNetMsg* msg) {
    if (!m_pSDoc) return false;
    const uint32_t type = msg->m_nType;
    std::string file, node;
    SplitFileNode(msg->m_strText, file, node);
    msg->m_List1.clear();
    // A file held for update is given back before another is loaded.
    if (m_pSDoc->IsFileLocked()) m_pSDoc->UnLockThisFile();
    auto answer = [&](const char* status) {
        if (status) msg->m_strText = status;
        msg->m_nType += 1;
        return ReplyToRAOClient(msg);
    };
    if (!SwitchFile(file, node)) return answer("NF");
    int result = kFound;
    CTzNode* found = nullptr;
    if (m_docKind == NTASK_DOC_TOPIC) found = m_pSDoc->FindRNode(file, node, kPointerKind, result);
    const bool passesLevels = m_pUser && m_pUser->TestUserOpt(kIgnoreAccessLevels);
    if (m_docKind != NTASK_DOC_RAO && !passesLevels && found) {
        int8_t parentLevel = 0, ownLevel = 0;
        found->GetAccessLevels(parentLevel, ownLevel);
        if (parentLevel == 1 || ownLevel == 1) {
            m_pSDoc->CloseFile();
            return answer("NA");
        }
    }
    if (result != kFound) {
        m_pSDoc->CloseFile();
        return answer("NF");
    }
    if (type == GET_FILE_UPD) {
        DisplayOnRAOClient(TzFormat("KYS124 File '%s' requested with Read For Update.", file.c_str()));
        if (!m_pSDoc->LockThisFile()) msg->m_strText = "NL";
    }
    AppendFileLines(*m_pSDoc, msg->m_List1);
    msg->m_List2.push_back(m_pSDoc->GetPathName());
    msg->m_nType |= NETMSG_EXTENDED;
    return answer(nullptr);
}

void CTzNodeTask::ReplaceAndSave(CTzNetMsg* msg, const std::string& name) {
    m_pSDoc->Lines().Assign(msg->m_List1);
    m_pSDoc->SetModified(true);
    msg->m_strText = "OK";
    if (m_pSDoc->SaveFile(false)) {
        const std::string line = TzFormat("KYP122 File '%s' replaced.", name.c_str());
        DisplayOnRAOClient(line);
        TzLog(line, 3);
    } else {
        TzLog(TzFormat("KYX122 Unable to Save changes for '%s'", name.c_str()), 3);
        msg->m_strText = "NG";
    }
}

void CTzNodeTask::ReplaceNamed(CTzNetMsg* msg, bool named, const std::string& name) {
    if (!named)
        msg->m_strText = "NF";
    else if (!m_pSDoc->IsFileLocked())
        msg->m_strText = "NL";
    else
        ReplaceAndSave(msg, name);
}

bool CTzNodeTask::ReplaceFileForRAO(CTzNetMsg* msg) {
    if (!m_pSDoc) return false;
    const std::string path = msg->m_strText;
    msg->m_strText = "NS";
    if (m_docKind == NTASK_DOC_TOPIC) {
        msg->m_strText = "NA";
    } else if (m_docKind != NTASK_DOC_RAO) {
        // "NS": not served here.
    } else {
        ReplaceNamed(msg, !path.empty() && tz::EqualNoCase(path, m_pSDoc->GetPathName()), path);
    }
    msg->m_List1.clear();
    msg->m_nType += 1;
    return ReplyToRAOClient(msg);
}

bool CTzNodeTask::ReleaseFileForRAO(CTzNetMsg* msg) {
    if (!m_pSDoc) return false;
    const std::string path = msg->m_strText;
    if (!path.empty() && tz::EqualNoCase(path, m_pSDoc->GetPathName())) {
        const bool released = m_pSDoc->UnLockThisFile();
        msg->m_strText = released ? "OK" : "ER";
        DisplayOnRAOClient(TzFormat(released ? "KYS130 File '%s' released." : "KYS130 File '%s' not released.",
                                    path.c_str()));
    } else {
        msg->m_strText = "NF";
    }
    msg->m_nType += 1;
    return ReplyToRAOClient(msg);
}
