// Opening a topic of another system: the site's address, the client
// connection of the node document, the modify question and the file
// requests. The replies arrive through ProcessNetMessage (TzSDocReply.cpp).
#include <chrono>

#include "SDocSupport.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzNet.h"
#include "tz/kb/TzNetLink.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/core/TzUser.h"
#include "tz/platform/MessageBox.h"

namespace {

constexpr uint32_t kSupRemoteTiming = 0x20;           // support switch: timing and trace of remote requests
constexpr uint32_t kUserAlwaysModifyRemote = 0x400000;
constexpr uint32_t kUserMayModifyRemote = 0x200000;

std::string FileNodeText(const std::string& file, const std::string& node) {
    return node.empty() ? file : file + " " + node;
}

}  // namespace

bool CTzSDoc::GetSiteAddress(std::string& address, const std::string& site) {
    bool found = false;
    if (IsRemote()) {
        // The server this document is connected to knows the other systems.
        address.clear();
        found = m_nodeDoc && m_nodeDoc->RequestIPAddress(address, site);
    } else {
        CTzApp* app = TzGetApp();
        CTzNet* net = app ? app->GetNet() : nullptr;
        found = net && net->LookupRSOAddress(address, site);
    }
    if (!found) TzLog("DIX167 Unable to start RSO Client.", 10);
    return found;
}

bool CTzSDoc::AccessRSOSite(const std::string& host, const std::string& file, const std::string& node,
                            const std::string& site) {
    Timing("S", "TzSDoc::AccessRSOSite", 24, kSupRemoteTiming);
    m_rsoHost = host;
    m_rsoFile = file;
    m_rsoNode = node;
    m_remoteSite = site;
    bool ok = false;
    if (site.empty()) {
        ok = ChangeFile(file, {});
    } else if (m_nodeDoc) {
        SetMode(SDOC_MODE_UPDATE_VIEW, 0);
        ok = m_nodeDoc->StartRSOClient(host);
    }
    RelWaitForServer(ok);
    Timing("E", "TzSDoc::AccessRSOSite", 24, kSupRemoteTiming);
    return ok;
}

bool CTzSDoc::AskModifyRemote() {
    if (TestMode(SDOC_MODE_MODIFY_CONFIRMED)) return true;
    CTzUser* user = GetUser();
    if (!user) return false;
    if (user->TestUserOpt(kUserAlwaysModifyRemote)) return true;
    if (!user->TestUserOpt(kUserMayModifyRemote)) return false;
    if (TestMode(SDOC_MODE_MODIFY_ASKED)) return false;
    CTzApp* app = TzGetApp();
    if (!app) return false;
    CTzNetMsg question;
    question.m_strPeer = "Clt";
    question.m_strText = m_messageBuffer = "DIS154 Do you wish to modify the remote TzB?";
    // The prompt leaves a type word when its answer is to stand; without the
    // plug-in the loader reports it and the answer is no.
    const int answer = app->CallDll("TzBDLL07", "ShowPrompt", &question);
    if (question.m_nType != 0)
        SetMode(0, SDOC_MODE_MODIFY_ASKED | (answer != 0 ? SDOC_MODE_MODIFY_CONFIRMED : 0));
    return answer != 0;
}

bool CTzSDoc::RequestFile(const std::string& file, const std::string& node) {
    const bool trace = TzIsSupOpt(kSupRemoteTiming);
    if (trace) TzLog("DIS175 ------- S RequestFile ----------", 24);
    Timing("S", "TzSDoc::RequestFile", 24, kSupRemoteTiming);
    m_rsoFile = file;
    m_rsoNode = node;
    CTzNetMsg msg;
    msg.m_strText = FileNodeText(file, node);
    msg.m_nType = TestMode(SDOC_MODE_REMOTE_UPDATE) && AskModifyRemote() ? GET_FILE_UPD : GET_FILE;
    bool result = false;
    if (!IsBusy()) {
        SendRequest(msg);  // the reply comes later through the node document
    } else if (SendRequest(msg)) {
        // The result is the reply's: a refusal ("NF", "NA") is a failure.
        result = ReceiveReply(msg) && DispatchNetMessage(&msg);
        if (m_node && m_node->TestFlags(TZNODE_WAIT_SERVER)) RelWaitForServer(result);
    }
    SetBusy(false);
    Timing("E", "TzSDoc::RequestFile", 24, kSupRemoteTiming);
    if (trace) TzLog("DIS175 ------- E RequestFile ----------", 24);
    return result;
}

bool CTzSDoc::RequestNetFile(const std::string& file, const std::string& node) {
    const bool trace = TzIsSupOpt(kSupRemoteTiming);
    if (trace) TzLog("DIS177 ------- S RequestNetFile ----------", 24);
    Timing("S", "TzSDoc::RequestNetFile", 24, kSupRemoteTiming);
    const bool result = RequestFile(file, node);
    Timing("E", "TzSDoc::RequestNetFile", 24, kSupRemoteTiming);
    if (trace) TzLog("DIS177 ------- E RequestNetFile ----------", 24);
    return result;
}

bool CTzSDoc::RequestCreateFile(const std::string& file, const std::string& node) {
    if (!IsRemote()) return false;
    if (!TestMode(SDOC_MODE_REMOTE_UPDATE) && !AskModifyRemote()) return false;
    CTzNetMsg msg;
    msg.m_nType = CREATE_FILE;
    msg.m_strText = FileNodeText(file, node);
    return SendRequest(msg);
}

bool CTzSDoc::ReceiveReply(CTzNetMsg& msg) {
    TzNetReceive got = TzNetReceive::Closed;
    if (m_netLink) got = m_netLink->Receive(msg, std::chrono::seconds(kReplyWaitSeconds));
    if (got == TzNetReceive::Received) return true;
    m_messageBuffer = got == TzNetReceive::TimedOut ? "DIS175 Remote system did not answer within " +
                                                          std::to_string(kReplyWaitSeconds) + " seconds."
                                                    : std::string("DIS175 RecvNetMsg failed.");
    TzLog(m_messageBuffer, 2);
    AddMessage(m_messageBuffer);
    if (CanShowMessages()) TzMessageBox(m_messageBuffer, MB_ICONEXCLAMATION);
    return false;
}
