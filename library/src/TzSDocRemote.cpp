// The requests a remote topic document sends to the node server of the other
// system, through the client connection of its node document.
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetLink.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/core/TzMFrame.h"
#include "tz/kb/TzSDoc.h"

bool CTzSDoc::Send(CTzNetMsg& msg, const char* peer) {
    msg.m_strPeer = peer;
    if (!msg.m_List2.empty()) msg.m_nType |= NETMSG_EXTENDED;  // the second list travels only then
    if (m_netLink) return m_netLink->Send(msg);
    return m_nodeDoc && m_nodeDoc->SendNetMsg(&msg);
}

bool CTzSDoc::SendRequest(CTzNetMsg& msg) {
    SetWaitForServer();
    if (Send(msg)) return true;
    // No answer will come: the wait ends at once as failed.
    TzLog("DIS175 SendNetMsg failed.", 2);
    RelWaitForServer(false);
    return false;
}

std::string CTzSDoc::NodeRequestText() const {
    std::string text = m_fileName;
    if (m_node && !m_node->GetNodeName().empty()) text += " " + m_node->GetNodeName();
    return text;
}

bool CTzSDoc::RequestReadForUpdate() {
    if (!m_node) return true;
    CTzNetMsg msg;
    msg.m_nType = TestMode(SDOC_MODE_REMOTE_UPDATE) ? GET_FILE_UPD : GET_FILE;
    msg.m_strText = NodeRequestText();
    SendRequest(msg);
    return false;
}

bool CTzSDoc::ReleaseReadForUpdate() {
    CTzNetMsg msg;
    msg.m_nType = REL_FILE_NODE;
    msg.m_strText = NodeRequestText();
    msg.m_List2.push_back(m_path);
    return Send(msg);
}

bool CTzSDoc::SendReplaceFile() {
    if (!TestMode(SDOC_MODE_REMOTE_UPDATE)) return false;
    CTzNetMsg msg;
    msg.m_nType = REPLACE_FILE;
    msg.m_strText = m_fileName;
    msg.m_List1 = m_lines.Texts();
    // The document stays modified until the other system answers that it
    // wrote the file (OnRemoteOperationReply).
    return Send(msg);
}

bool CTzSDoc::SendReleaseFile() {
    CTzNetMsg msg;
    msg.m_nType = REL_FILE_NODE;
    msg.m_strText = m_path;
    return Send(msg);
}
