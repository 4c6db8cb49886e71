// The topic document's file lock and update rule: the calling thread takes
// the lock (re-reading the file opened for update with other writers denied)
// and only that thread may release it; the update rule of the file's first
// node decides who may take it.
#include "SDocSupport.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzMFrame.h"
#include "tz/kb/TzSDoc.h"
#include "tz/core/TzUser.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"

using tz::EqualNoCaseToNul;

bool tz::sdoc::UserMayAuthor(const CTzUser& user) { return user.IsAuthor() != 0; }
bool tz::sdoc::UserInGroup(CTzUser& user, const std::string& group) { return user.IsGroupMember(group); }

// ---------------------------------------------------------------- owner

bool CTzSDoc::IsOwnerThread() const { return m_hasOwner && m_owner == std::this_thread::get_id(); }
bool CTzSDoc::HasOtherOwner() const { return m_hasOwner && m_owner != std::this_thread::get_id(); }

void CTzSDoc::SetOwner(bool owned) {
    m_hasOwner = owned;
    m_owner = owned ? std::this_thread::get_id() : std::thread::id();
}

// ---------------------------------------------------------------- queries

bool CTzSDoc::IsFileLocked() const {
    if (HasOtherOwner()) {
        TzLog("DIS181 TzSDoc::IsFileLocked: exception.", 10);
        return false;
    }
    return TestState(SDOC_STATE_LOCKED);
}

bool CTzSDoc::IsLockedForUpdate() const {
    return IsRemote() ? TestState(SDOC_STATE_REMOTE_GRANTED) : IsFileLocked();
}

bool CTzSDoc::IsCurrentNodeLocked() const {
    if (!m_node) return false;
    if (IsRemote()) return TestState(SDOC_STATE_REMOTE_GRANTED) && m_node->IsLocked();
    return IsFileLocked();
}

// ---------------------------------------------------------------- the update rule

bool CTzSDoc::CanUserModify(const std::string& name, bool report) {
    CTzUser* user = GetUser();
    if (!user || !tz::sdoc::UserMayAuthor(*user)) return false;
    const std::string& rule = GetFirstNodePointer()->GetUpdateRule();
    if (rule.empty() || rule == "update=any") return true;
    std::string author;
    GetNodeAuthor(author);
    const std::string& who = name.empty() ? user->GetName() : name;
    const bool isAuthor = EqualNoCaseToNul(author, who);
    if (rule == "update=author" && isAuthor) return true;
    if (rule == "update=group" && (isAuthor || IsSessionGroupMember(m_group))) return true;
    m_messageBuffer = "DIW191 Warning: User NOT authorized to modify document '" + m_fileName + "'.";
    AddMessage(m_messageBuffer);
    if (report && TestMode(SDOC_MODE_UPDATE_VIEW)) {
        TzLog(m_messageBuffer, 10);
        if (CanShowMessages()) TzMessageBox(m_messageBuffer, MB_ICONEXCLAMATION);
    }
    // A quiet document only shows no box: the refusal stands.
    return false;
}

bool CTzSDoc::CheckModifyAccess() {
    if (!TestState(SDOC_STATE_READ_ONLY)) return true;
    if (CanUserModify({}, true)) {
        AddMessage("DIS149 Document is currently not available for modification");
        AddMessage("\tPlease try later.");
    } else {
        AddMessage("DIS149 User is not authorized to modify this document");
        AddMessage("\tPlease see System Adminstrator for assistance.");
    }
    if (CanShowMessages()) TzMessageBox(m_messages, MB_ICONEXCLAMATION);
    return false;
}

// ---------------------------------------------------------------- lock and unlock

bool CTzSDoc::LockThisFile(const std::string& who) {
    if (TzIsOpt(TZOPT_TEST)) TzLog("DIS136 Start CTzSDoc LockThisFile.", 51);
    ++m_lockCount;
    if (!IsRemote() && HasOtherOwner()) {
        TzLog("DIS148 TzSDoc_LockThisFile: error.", 2);
        return false;
    }
    if (IsCurrentNodeLocked()) {
        TzLog("DIS148 Lock request for locked File.", 26);
        return true;
    }
    // A remote file read for update for this document (MarkFileLocked) is
    // held by the other system for the session's user, who is not this
    // program's user: that hold is the lock.
    if (IsRemote() && IsOwnerThread() && TestState(SDOC_STATE_LOCKED)) {
        TzLog("DIS148 Lock request for a file held for update.", 26);
        return true;
    }
    if (!CanUserModify({}, TestMode(SDOC_MODE_UPDATE_VIEW))) return false;
    if (IsRemote()) return MarkRemoteNodeLocked(who);  // the other system holds the real lock
    if (TestState(SDOC_STATE_READ_ONLY)) {
        SetNewFileState(true);
        if (!ReloadFile()) {
            CloseFile();
            ++m_lockRefusals;
            TzLog("DIS136 Lock Denied.", 6);
            return false;
        }
        RefreshCurrentNode();
        if (m_nodeDoc) m_nodeDoc->CheckModifyAllowed();
        if (!CheckModifyAccess()) {
            ++m_lockRefusals;
            return false;
        }
    }
    SetState(0, SDOC_STATE_LOCKED);
    if (m_node) m_node->SetLocked(true);
    SetOwner(true);
    if (TzIsSupOpt(0x800)) TzLog("DIS148 File Lock for " + m_fileName + "_" + who + ".", 62);
    return true;
}

bool CTzSDoc::UnLockThisFile(const std::string& who) {
    if (TzIsOpt(TZOPT_TEST)) TzLog("DIS137 Start CTzSDoc UnLockThisFile.", 51);
    if (IsRemote()) return MarkNodeUnlocked(who);  // released by its own request to the other system
    if (HasOtherOwner()) {
        TzLog("DIS182 TzSDoc_UnLockThisFile: error.", 2);
        return false;
    }
    CloseFile();
    SetState(SDOC_STATE_LOCKED, SDOC_STATE_READ_ONLY);
    // Both node objects: the current node may have moved to the other one
    // while the lock was held.
    for (CTzNode* node : {m_firstNode.get(), m_cNode.get()})
        if (node) node->SetLocked(false);
    SetOwner(false);
    if (TzIsSupOpt(0x800)) TzLog("DIS148 File UnLock for " + m_fileName + "_" + who + ".", 62);
    return true;
}

bool CTzSDoc::MarkFileLocked(bool lock) {
    if (lock) {
        if (m_hasOwner) {
            TzLog("DIS180 TzSDoc_MarkFileLocked: error.", 2);
            return false;
        }
        ++m_lockCount;
        SetState(SDOC_STATE_READ_ONLY, SDOC_STATE_LOCKED);
        if (m_node) m_node->SetLocked(true);
        SetOwner(true);
        return true;
    }
    if (!IsOwnerThread()) {
        TzLog("DIS180 TzSDoc_MarkFileUnLocked: error.", 2);
        return false;
    }
    SetState(SDOC_STATE_LOCKED, SDOC_STATE_READ_ONLY);
    if (m_node) m_node->SetLocked(false);
    SetOwner(false);
    return true;
}

bool CTzSDoc::RefreshCurrentNode() {
    const bool logging = TestMode(SDOC_MODE_LOGGING);
    SetMode8(false);
    std::string name = m_node ? m_node->GetNodeName() : std::string();
    if (name.empty()) name = m_wantedName;
    const std::string search = m_searchName;
    ScanFirstNode();
    LocateNode(name);
    m_searchName = search;
    SetMode8(logging);
    return true;
}

// ---------------------------------------------------------------- waiting for a remote reply

void CTzSDoc::SetWaitForServer() {
    if (TzIsOpt(TZOPT_TEST)) TzLog("DIS157 CTzSDoc::SetWaitForServer.", 26);
    if (m_node) m_node->SetFlags(0, TZNODE_WAIT_SERVER);
}

void CTzSDoc::RelWaitForServer(bool ok) {
    TzLog(std::string("DIS159 CTzSDoc::RelWaitForServer [") + (ok ? "Y" : "N") + "].", 26);
    if (!m_node) return;
    m_node->SetFlags(TZNODE_WAIT_SERVER | (ok ? TZNODE_UNAVAILABLE : 0), ok ? 0 : TZNODE_UNAVAILABLE);
}

bool CTzSDoc::IsWaitForServer() {
    bool waiting = false;
    if (!m_node) {
        TzLog("DIE174 Missing pNode [Logic Error].", 2);
    } else if (m_node->TestFlags(TZNODE_WAIT_SERVER)) {
        if (!IsRemote()) TzLog("DIE174 IsWaitForServer Logic Error.", 2);
        waiting = true;
    }
    if (TzIsSupOpt(0x20)) TzLog(std::string("DIS174 IsWaitForServer = ") + (waiting ? "True" : "False"), 48);
    return waiting;
}
