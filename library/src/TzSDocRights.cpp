// The topic document's rights and states: who may read the current node (the
// security levels of the node and its parent, the user's groups and, for a
// remote user, the network options), who may update the file (the first
// node's update rule), which groups and subjects a user may use, the mode
// bits that say what kind of view the document is, and the document's links
// to the focus list and the tables.
#include "SDocSupport.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzD.h"
#include "tz/kb/TzEntries.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzNet.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/core/TzUser.h"

namespace {

// Network option: remote users may read every open node.
constexpr uint32_t kNetOptRemoteReadOpen = 0x20;
// User options.
constexpr uint32_t kUserRemote = 0x4;               // the user is a remote client
constexpr uint32_t kUserRemotePrivate = 0x4000;     // a remote user who may read private nodes

enum class Access { Open, Group, Private };

// The kind of node by the security levels of its parent (a) and its own (b):
// the first rule that matches decides.
Access Classify(int a, int b) {
    if (a == 1 || b == 1) return Access::Private;
    if (a == 2 || b == 2) return Access::Group;
    if (a == 127 && (b == 127 || b == 0)) return Access::Open;
    if (a == 0 && b == 0) return Access::Open;
    return Access::Group;
}

// A network option as a remote user's read sees it: off without a network
// manager.
bool NetOpt(uint32_t bit) {
    CTzApp* app = TzGetApp();
    CTzNet* net = app ? app->GetNet() : nullptr;
    return net && net->TestNetOpt(bit);
}

// ---------------------------------------------------------------- reading

// Whether the user may read a node or subject of that kind and group.
bool ReadAllowed(CTzUser& user, Access access, const std::string& group) {
    const bool remote = user.TestUserOpt(kUserRemote);
    switch (access) {
    case Access::Open:
        if (!remote || NetOpt(kNetOptRemoteReadOpen)) return true;
        return NetOpt(NETOPT_CHECK_USER) && user.IsRSORead() != 0;
    case Access::Group:
        return tz::sdoc::UserInGroup(user, group);
    case Access::Private:
        if (remote && user.TestUserOpt(kUserRemotePrivate)) return true;
        if (remote && user.IsRSOPrivate() == 0) return false;
        return tz::sdoc::UserInGroup(user, group);
    }
    return false;
}

}  // namespace

bool CTzSDoc::IsReadAllowed() {
    CTzUser* user = GetUser();
    if (!user || !m_node) return false;
    int8_t parentLevel = 0, ownLevel = 0;
    m_node->GetAccessLevels(parentLevel, ownLevel);
    const bool allowed = ReadAllowed(*user, Classify(parentLevel, ownLevel), m_group);
    if (TzIsOpt(TZOPT_TEST))
        TzLog("DIS160 " + m_fileName + "[" + m_node->GetNodeName() + "] Read " + (allowed ? "" : "not ") +
                  "Allowed for " + user->GetName(),
              63);
    return allowed;
}

bool CTzSDoc::IsSubjectReadAllowed(int shareLevel, const std::string& group) {
    CTzUser* user = GetUser();
    return user && ReadAllowed(*user, Classify(shareLevel, shareLevel), group);
}

// ---------------------------------------------------------------- updating

bool CTzSDoc::CanUpdate(const std::string& name, bool report) {
    if (IsRemote() && !TestMode(SDOC_MODE_REMOTE_UPDATE)) return false;
    return CanUserModify(name, report);
}

bool CTzSDoc::IsReadOnly() {
    if (TestMode(SDOC_MODE_BROWSE)) return true;
    if (!TestMode(SDOC_MODE_UPDATE_VIEW | SDOC_MODE_REMOTE_UPDATE)) return true;
    return !CanUserModify({}, false);
}

bool CTzSDoc::GetUpdateStatus(std::string& text) {
    if (!TestMode(SDOC_MODE_UPDATE_VIEW | SDOC_MODE_REMOTE_UPDATE)) {
        text = "DIS148 Read Only Remote view of TzB.";
        return true;
    }
    if (TestMode(SDOC_MODE_BROWSE)) {
        text = "DIS148 Browse only view of TzB.";
        return true;
    }
    if (CanUserModify({}, false)) {
        text = "DIS148 TzB Updates are allowed.";
        return false;
    }
    text = "DIS148 User is Not authorized to modify TzB.";
    return true;
}

bool CTzSDoc::IsGroupAllowed(const std::string& name) {
    CTzUser* user = GetUser();
    if (!user || !tz::sdoc::UserMayAuthor(*user)) return false;
    if (!user->IsSystemMember() || tz::sdoc::UserInGroup(*user, name)) return true;
    // A subject outside the user's groups: only one listed in the path table
    // file itself may be used.
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    const CTzSLE* subject = paths ? paths->FindSubject(name) : nullptr;
    return subject && (subject->m_nKind & TZD_KIND_PATH_TABLE) != 0;
}

void CTzSDoc::GetNodeAuthor(std::string& text) const {
    text.clear();
    if (m_node) m_node->GetAuthor(text);
    if (text.empty() && m_firstNode) m_firstNode->GetAuthor(text);
}

// ---------------------------------------------------------------- modes

bool CTzSDoc::SetBrowseOnly(bool on) { return SetMode(SDOC_MODE_BROWSE, on ? SDOC_MODE_BROWSE : 0); }
bool CTzSDoc::SetRemote(bool on) { return SetMode(SDOC_MODE_REMOTE, on ? SDOC_MODE_REMOTE : 0); }
bool CTzSDoc::SetRemoteUpdate(bool on) {
    return SetMode(SDOC_MODE_REMOTE_UPDATE, on ? SDOC_MODE_REMOTE_UPDATE : 0);
}

bool CTzSDoc::SetUpdateAllowed(bool on) {
    SetBrowseOnly(!on);
    SetState(SDOC_STATE_REMOTE_GRANTED, on ? SDOC_STATE_REMOTE_GRANTED : 0);
    return true;
}

// ---------------------------------------------------------------- remote node lock

bool CTzSDoc::MarkRemoteNodeLocked(const std::string&) {
    if (!IsRemote() || !TestState(SDOC_STATE_REMOTE_GRANTED) || !m_node) return false;
    m_node->SetLocked(true);
    return true;
}

bool CTzSDoc::MarkNodeUnlocked(const std::string&) {
    if (m_node) m_node->SetLocked(false);
    return true;
}

// ---------------------------------------------------------------- focus and links

bool CTzSDoc::SetFocusArea(const std::string& text) {
    CTzUser* user = GetUser();
    if (!user || !user->GetFocus()) return false;
    m_focusSubject = m_subject;
    m_focusArea = text;
    TzLog("DIP125 Focus: " + text, 4);
    user->AddFocusEntry(text, m_fileName, 50);
    return true;
}

void CTzSDoc::GetLinkFileName(CTzNetMsg* msg) {
    if (!msg) return;
    msg->m_List1.clear();
    CTzApp* app = TzGetApp();
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (!links || !files) return;
    CTzL::Position pos{};
    const CTzLLE* link = links->FindByName(msg->m_strText, pos);
    const CTzFLE* file = link ? files->FindById(link->m_nFID) : nullptr;
    if (file) msg->m_List1.push_back(file->m_strName);
}
