// The messages a remote topic document receives from the other system: the
// logon answers, the file replies, the lock-release and operation replies,
// the service request of an administration session and the server's stop.
#include "SDocSupport.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzMFrame.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/core/TzUser.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"

using tz::EqualNoCaseToNul;

namespace {

constexpr uint32_t kLogonReply = 0x10;
constexpr uint32_t kServiceRequest = 0x12;
constexpr uint32_t kServiceLogonRequest = 0x14;
constexpr uint32_t kClientLogonReply = 0x15;
constexpr uint32_t kCreateFileFailed = 0x82;
constexpr uint32_t kFileUpdateForConsole = 0x181;
constexpr uint32_t kFileReadForConsole = 0x101;
constexpr size_t kItemAccessMode = 5;  // of the logon items
constexpr size_t kItemUserToken = 1;
constexpr size_t kItemUserMessage = 1;  // of the second list of an operation reply

bool IsOperationReply(uint32_t code) {
    switch (code) {
    case 0x81: case kCreateFileFailed: case 0x102: case REPLACE_FILE: case 0x281: case 0x401:
        return true;
    default:
        return false;
    }
}

}  // namespace

void CTzSDoc::ProcessNetMessage(CTzNetMsg* msg) { DispatchNetMessage(msg); }

bool CTzSDoc::DispatchNetMessage(CTzNetMsg* msg) {
    if (!msg) return false;
    Timing("S", "TzSDoc::ProcessNetMessage", 24, 0x20);
    TzLog("DIS129 NetTask " + std::to_string(static_cast<int32_t>(msg->m_nType)) + " [" +
              std::to_string(msg->m_List1.size()) + "] '" + msg->m_strText + "'",
          47);
    const uint32_t code = msg->m_nType & NETMSG_CODE_MASK;
    bool taken = false;
    if (code == kLogonReply) {
        taken = OnLogonReply(msg);
    } else if (code == kServiceRequest) {
        taken = OnServiceRequest(msg);
    } else if (code == kClientLogonReply) {
        taken = OnClientLogonReply(msg);
    } else if (code == GET_FILE || code == GET_FILE_UPD || code == kFileUpdateForConsole || code == kFileReadForConsole) {
        taken = ReplaceNetFile(msg);
    } else if (IsOperationReply(code)) {
        taken = OnRemoteOperationReply(msg);
    } else if (code == REL_FILE_NODE) {
        taken = OnLockReleasedReply(msg);
    } else if (code == CLOSE_REQ) {
        TzLog("DIS129 ROS Server Has Stopped.", 45);
        if (m_nodeDoc) m_nodeDoc->CloseROSocket();
        // No reply will come for a request still outstanding.
        if (m_node && m_node->TestFlags(TZNODE_WAIT_SERVER)) RelWaitForServer(false);
    }
    Timing("E", "TzSDoc::ProcessNetMessage", 24, 0x20);
    return taken;
}

void CTzSDoc::TellViews(int hint, CTzNetMsg* msg) {
    if (m_nodeDoc) m_nodeDoc->UpdateAllViews(nullptr, hint, msg);
}

// ---------------------------------------------------------------- logon

bool CTzSDoc::OnLogonReply(CTzNetMsg* msg) { return TakeLogonReply(msg, "DIS142", true); }
bool CTzSDoc::OnConnectLogonReply(CTzNetMsg* msg) { return TakeLogonReply(msg, "DIS176", false); }

bool CTzSDoc::TakeLogonReply(CTzNetMsg* msg, const char* code, bool requestFile) {
    if (!msg) return false;
    const std::string prefix = std::string(code) + " ";
    if (!EqualNoCaseToNul(msg->m_strText, "Logon Accepted")) {
        m_remoteGroups.clear();
        m_messageBuffer = prefix + "Logon rejected by Remote system!";
        TzLog(m_messageBuffer, 47);
        if (CanShowMessages()) TzMessageBox(m_messageBuffer, MB_ICONEXCLAMATION);
        if (m_nodeDoc) m_nodeDoc->CloseNodeView();
        return false;
    }
    // The other system's groups hold for this session only: the local
    // user's membership is not theirs to change.
    m_remoteGroups = msg->m_List2;
    const std::vector<std::string>& items = msg->m_List1;
    const bool hasMode = items.size() > kItemAccessMode;
    const std::string mode = hasMode ? items[kItemAccessMode] : std::string("ReadOnly");
    const bool modify = EqualNoCaseToNul(mode, "Modify");
    SetRemoteUpdate(modify);
    CTzUser* user = GetUser();
    if (hasMode && !modify && user && user->IsRSOModify())
        ShowMessage(prefix + "Read for Update not accepted by Remote system.", 0, true);
    SetMode(SDOC_MODE_UPDATE_VIEW, SDOC_MODE_REMOTE);
    TzLog(prefix + "Logon for " + mode + " accepted by Remote system.", 47);
    return requestFile ? RequestFile(m_rsoFile, m_rsoNode) : true;
}

bool CTzSDoc::OnClientLogonReply(CTzNetMsg* msg) {
    if (!msg) return false;
    TzLog(EqualNoCaseToNul(msg->m_strText, "Logon Accepted") ? "DIS147 Logon accepted by Client system."
                                                        : "DIS147 Logon rejected by Client system!",
          47);
    SetMode(SDOC_MODE_UPDATE_VIEW, SDOC_MODE_REMOTE);
    return false;
}

bool CTzSDoc::OnServiceRequest(CTzNetMsg* msg) {
    // Only a logon the server accepted is answered: the answer is this
    // side's own logon, which goes to nobody that has not logged on rightly.
    if (!msg || !EqualNoCaseToNul(msg->m_strText, "Logon Accepted")) return false;
    SetMode(SDOC_MODE_UPDATE_VIEW, SDOC_MODE_REMOTE);
    if (!m_nodeDoc) return false;
    CTzNetMsg answer;
    std::string when;
    if (CTzApp* app = TzGetApp()) app->GetDateTimeText(when);
    answer.m_strText = "Service request [" + when + "]";
    m_nodeDoc->BuildLogonRequest(&answer);
    // The administrator's side reads only the user's name: the user's token
    // is never handed to the system that asked.
    if (answer.m_List1.size() > kItemUserToken) answer.m_List1[kItemUserToken].clear();
    answer.m_nType = kServiceLogonRequest;
    return Send(answer, "RAO");
}

bool CTzSDoc::IsSessionGroupMember(const std::string& group) {
    if (IsRemote()) {
        for (const std::string& name : m_remoteGroups)
            if (EqualNoCaseToNul(name, group)) return true;
        return false;
    }
    CTzUser* user = GetUser();
    return user && tz::sdoc::UserInGroup(*user, group);
}

// ---------------------------------------------------------------- file replies

bool CTzSDoc::ReplaceNetFile(CTzNetMsg* msg) {
    if (!msg) return true;
    if (!IsRemote()) {
        // Lines and a path from another system never become a local file.
        TzLog("DIX130 ReplaceNetFile ignored for a local document.", 10);
        return false;
    }
    CTzPath path;
    const bool hasPath = !msg->m_List2.empty() && !msg->m_List2.front().empty();
    if (hasPath) path.SetTzBPath(msg->m_List2.front());
    const std::string& title = hasPath ? path.m_title : m_rsoFile;
    const uint32_t code = msg->m_nType & NETMSG_CODE_MASK;
    const std::string& status = msg->m_strText;

    m_messageBuffer.clear();
    if (status == "NF") m_messageBuffer = "DIS143 '" + title + "' not found on Remote system!";
    if (status == "NA")
        m_messageBuffer = "DIS143 '" + title + "' access not allowed by Remote system." +
                          "\n\tYou do not have sufficient authorization. ";
    if (!m_messageBuffer.empty()) {
        ShowMessage(m_messageBuffer, 0, true);
        m_fileName.clear();
        if (m_node) m_node->SetFlags(0, TZNODE_UNAVAILABLE);
        RelWaitForServer(false);
        TellViews(TZ_HINT_FILE_REPLY, msg);
        return false;
    }

    // A refused lock ("NL") still carries the lines; the names are those asked for.
    const bool lockRefused = (code == GET_FILE_UPD || code == kFileUpdateForConsole) && status == "NL";
    std::string file = m_rsoFile;
    std::string node = m_rsoNode;
    if (!lockRefused) {
        const size_t blank = status.find(' ');
        file = status.substr(0, blank);
        node = blank == std::string::npos ? std::string() : status.substr(blank + 1);
    }
    if (node.empty()) node = m_searchName;

    DeleteContents();
    m_lines.Assign(msg->m_List1);
    m_fileName = file;
    if (hasPath) {
        m_path = msg->m_List2.front();
        SetTopicPath(m_path);
    }
    ScanFirstNode();

    if (code == kFileUpdateForConsole && !lockRefused) {
        SetBrowseOnly(false);
        MarkFileLocked(true);
    } else if (lockRefused) {
        SetUpdateAllowed(false);
        m_messageBuffer = "DIS143 '" + title + "' update not allowed by Remote system.";
        TzLog(m_messageBuffer, 10);
        m_messageBuffer += "\n\tThe Topic may be in use for update (try later) or ";
        m_messageBuffer += "\n\tyou may not have sufficient authorization. ";
        ShowMessage(m_messageBuffer, 0, false);
    } else {
        SetUpdateAllowed(code == GET_FILE_UPD);
    }

    if (m_nodeDoc) m_nodeDoc->CheckModifyAllowed();
    FindNode(&node);
    TzLog("DIS130 ReplaceNetFile [" + std::to_string(GetLineCount()) + "] '" + status + "'", 46);
    RelWaitForServer(true);
    TellViews(TZ_HINT_FILE_REPLY, msg);
    return true;
}

// ---------------------------------------------------------------- lock and operation replies

bool CTzSDoc::OnLockReleasedReply(CTzNetMsg* msg) {
    if (msg) {
        TzLog("DIS155 Remote LockReleased returned " + msg->m_strText + ".", 47);
        if (EqualNoCaseToNul(msg->m_strText, "OK")) {
            SetUpdateAllowed(false);
            if (!msg->m_List2.empty() && EqualNoCaseToNul(msg->m_List2.front(), m_path)) SetTopicPath(msg->m_List2.front());
        }
    }
    RelWaitForServer(true);
    TellViews(TZ_HINT_OPERATION_REPLY, msg);
    return true;
}

bool CTzSDoc::OnRemoteOperationReply(CTzNetMsg* msg) {
    if (!msg) return false;
    const uint32_t code = msg->m_nType & NETMSG_CODE_MASK;
    // A replaced file counts as written only on the other system's "OK".
    const bool ok = code != kCreateFileFailed && (code != REPLACE_FILE || EqualNoCaseToNul(msg->m_strText, "OK"));
    if (code == REPLACE_FILE && ok) SetModified(false);
    m_messageBuffer = "DIS146 Remote Operation " + std::to_string(static_cast<int32_t>(msg->m_nType)) +
                      " returned " + msg->m_strText + ".";
    TzLog(m_messageBuffer, 47);
    if (msg->m_List2.size() > kItemUserMessage) {
        m_messageBuffer = msg->m_List2[kItemUserMessage];
        if (CanShowMessages()) TzMessageBox(m_messageBuffer, MB_ICONEXCLAMATION);
    } else if (!ok && CanShowMessages()) {
        TzMessageBox(m_messageBuffer, MB_ICONEXCLAMATION);
    }
    RelWaitForServer(ok);
    TellViews(TZ_HINT_OPERATION_REPLY, msg);
    return ok;
}
