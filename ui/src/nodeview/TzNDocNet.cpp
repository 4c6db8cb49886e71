// The node document's side of a node-server connection and its list
// requests. The list requests answer from the local tables while the topic
// document is local; for a remote topic document they travel over the
// connection. Without a connection every exchange reports it and fails.
//
// Everything runs on the user-interface thread: a request that awaits its
// reply blocks that thread in WaitForReply, and a record that arrives unasked
// is read when the socket tells it (ProcessPendingCRead), never in the middle
// of an awaited reply.
#include <QWidget>

#include <atomic>
#include <cstdio>

#include "nodeview/TzRSOConnection.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzNet.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Desktop.h"
#include "tz/gui/View.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/net/TzNetManager.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/nodeview/TzNDoc.h"

using tz::net::CTzRSOSocket;

namespace {
constexpr int kRSOPort = 905;               // "Network"/"NetRSOPort" by default
constexpr int kRSOTestPort = 915;           // the same with the test switch
constexpr int kPollsPerQuestion = 200;      // polls of a reply wait before the question
constexpr uint32_t kSupNetTrace = 0x20;     // support switch: flush the trace after a failed wait
constexpr auto kShutDownTime = std::chrono::seconds(2);
std::atomic<long long> g_pollMs{100};

// Request codes of the list requests.
constexpr uint32_t kReqLinkListing = 0x40;
constexpr uint32_t kReqGroupList = 0x41;
constexpr uint32_t kReqSubjectList = 0x42;
constexpr uint32_t kReqTopicList = 0x43;
constexpr uint32_t kReqNodeFile = 0x44;
constexpr uint32_t kReqNodeList = 0x45;

// A small number that tells message objects apart in the log.
int ObjectNumber(const void* object) { return static_cast<int>(reinterpret_cast<uintptr_t>(object) & 0xFFFF); }

std::string Counts(const CTzNetMsg& msg) {
    return std::to_string(msg.m_nType & NETMSG_CODE_MASK) + " [" + std::to_string(msg.m_List1.size()) + "/" +
           std::to_string(msg.m_List2.size()) + "] '" + msg.m_strText + "'";
}

std::string SocketNumber(const CTzRSOSocket& socket) { return std::to_string(reinterpret_cast<uintptr_t>(&socket)); }

// The base-port text of a site: digits only, and one below a port.
bool ParseBasePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    port = std::stoi(text) + 1;
    return port <= 0xFFFF;
}
}  // namespace

// ---------------------------------------------------------------------------
// The list requests

bool CTzNDoc::ExchangeRequest(CTzNetMsg* msg, uint32_t code) {
    msg->m_nType |= code;
    return SendNetMsg(msg) && RecvNetMsg(msg);
}

bool CTzNDoc::RequestLinkListing(CTzNetMsg* msg) {
    CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    if (!msg || !links) return false;
    if (m_pSDoc->IsRemote()) return ExchangeRequest(msg, kReqLinkListing);
    links->GetListing(msg);
    return true;
}

bool CTzNDoc::RequestGroupList(CTzNetMsg* msg) {
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    if (!msg || !paths) return false;
    if (m_pSDoc->IsRemote()) return ExchangeRequest(msg, kReqGroupList);
    paths->GetGroupList(msg);
    return true;
}

bool CTzNDoc::RequestSubjectList(CTzNetMsg* msg) {
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    if (!msg || !paths) return false;
    if (m_pSDoc->IsRemote()) return ExchangeRequest(msg, kReqSubjectList);
    paths->FilterSubjects(msg);
    return true;
}

// The directory id travels in the high word of the type word, which only the
// extended form carries: a remote request is sent in that form.
bool CTzNDoc::RequestTopicList(CTzNetMsg* msg) {
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!msg || !files) return false;
    if (m_pSDoc->IsRemote()) return ExchangeRequest(msg, kReqTopicList | NETMSG_EXTENDED);
    files->ListDirFiles(msg);
    return true;
}

bool CTzNDoc::RequestNodeFile(CTzNetMsg* msg) {
    if (!msg) return false;
    if (m_pSDoc->IsRemote()) return ExchangeRequest(msg, kReqNodeFile);
    m_pSDoc->GetLinkFileName(msg);
    return true;
}

bool CTzNDoc::RequestNodeList(CTzNetMsg* msg) {
    CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    if (!msg || !links) return false;
    if (m_pSDoc->IsRemote()) return ExchangeRequest(msg, kReqNodeList);
    links->BuildNameList(msg);
    return true;
}

bool CTzNDoc::GetLocalNodeList(CTzNetMsg* msg, CTzStatPak* counters) {
    CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    if (!msg || !links || m_pSDoc->IsRemote()) return false;
    links->GetNodeList(msg, counters);
    return true;
}

// ---------------------------------------------------------------------------
// The connection object

void TzRSOConnection::ProcessPendingCRead() { m_doc.ProcessPendingCRead(); }

bool TzRSOConnection::Send(CTzNetMsg& msg) { return m_doc.SendNetMsg(&msg); }

TzNetReceive TzRSOConnection::Receive(CTzNetMsg& msg, std::chrono::milliseconds wait) {
    msg.m_List1.clear();
    msg.m_List2.clear();
    if (m_socket.WaitForRecord(tz::net::TzSockClock::now() + wait) && m_socket.ReadMsg(msg)) {
        m_doc.LogNetMsg("DAS239 TzNDoc::RecvNetMsg:", &msg);
        return TzNetReceive::Received;
    }
    const TzNetReceive result = Ended() ? TzNetReceive::Closed : TzNetReceive::TimedOut;
    // Out of step with the server from now on: a late reply must never be
    // taken for a later request. Closing deletes this object.
    CTzNDoc& doc = m_doc;
    doc.CloseROSocket();
    return result;
}

// ---------------------------------------------------------------------------
// Messages

void CTzNDoc::SetReplyPollInterval(std::chrono::milliseconds interval) { g_pollMs = interval.count(); }

void CTzNDoc::LogIfBlocking(const char* code) {
    if (IsBlocking()) TzLog(std::string(code) + " ROSocket is Blocking.", 2);
}

bool CTzNDoc::SendAndReceive(CTzNetMsg* msg) { return SendNetMsg(msg) && RecvNetMsg(msg); }

bool CTzNDoc::SendNetMsg(CTzNetMsg* msg) {
    if (!msg) return false;
    Timing("S", "TzNDoc::SendNetMsg");
    LogNetMsg("DAS238 TzNDoc::SendNetMsg:", msg);
    bool sent = false;
    if (!HasConnection()) {
        TzLog("DAE238 ROSocket is Closed.", 2);
    } else {
        CTzRSOSocket& socket = m_pConnection->Socket();
        TzLog("DAS238 SendNetMsg on Socket [" + SocketNumber(socket) + "].", 21);
        LogIfBlocking("DAS238");
        ++m_nSendCount;  // failed attempts count too
        if (m_pConnection->CanSend()) {
            sent = socket.WriteMsg(*msg) && socket.FailedWith() == 0;
            if (!sent) {
                const std::string line = "DAX238 SendNetMsg Exception " + std::to_string(socket.FailedWith());
                TzLog(line, 10);
                TzMessageBox(line);
                m_pConnection->StopSending();
            }
        }
        if (!sent) {
            const std::string line = "DAX238 Session to Server is inactive.";
            TzMessageBox(line);
            TzLog(line, 10);
            TzLog("DAX238 SendNetMsg failed.", 10);
        } else {
            TzLog("DAS238 SendNetMsg " + Counts(*msg), 48);
            TzLog("DAS238 TzNDoc::SendNMsg complete.", 21);
            SetViewWaitCursor(true);  // until the next receive
        }
    }
    Timing("E", "TzNDoc::SendNetMsg");
    return sent;
}

void CTzNDoc::SetViewWaitCursor(bool on) {
    CView* view = GetNodeView();
    QWidget* widget = view ? view->GetWidget() : nullptr;
    if (!widget) return;
    if (on)
        widget->setCursor(Qt::WaitCursor);
    else
        widget->unsetCursor();
}

bool CTzNDoc::WaitForReply() {
    if (!m_pApp) return true;
    int polls = 0;
    while (HasConnection()) {
        CTzRSOSocket& socket = m_pConnection->Socket();
        if (socket.WaitForRecord(tz::net::TzSockClock::now() + std::chrono::milliseconds(g_pollMs.load()))) {
            TzLog("DAS243 ROSocket has Data.", 48);
            return true;
        }
        if (m_pConnection->Ended()) return false;
        if (++polls < kPollsPerQuestion) continue;
        polls = 0;
        // Unanswered (no display) the wait ends rather than blocking for ever.
        if (TzMessageBox("DAS243 Continue to wait for reply", MB_YESNO | MB_DEFBUTTON2) == IDYES) continue;
        if (!HasConnection()) return false;
        LogIfBlocking("DAS243");
        TzLog("DAX243 Receive Timeout on ROSocket [" + SocketNumber(m_pConnection->Socket()) + "].", 10);
        return false;
    }
    return false;
}

void CTzNDoc::EndWaitAfterFailedRead() {
    m_pSDoc->RelWaitForServer(false);
    if (m_pApp && TzIsSupOpt(kSupNetTrace)) m_pApp->FlushTrace(0);
}

bool CTzNDoc::ReadReply(CTzNetMsg* msg, const char* failCode) {
    msg->m_List1.clear();
    msg->m_List2.clear();
    ++m_nWaiting;
    const bool waited = WaitForReply();
    --m_nWaiting;
    if (!waited) {
        EndWaitAfterFailedRead();
        // A wait that ends closes the connection: a late reply is never
        // taken for a later request.
        CloseROSocket();
        return false;
    }
    if (!HasConnection() || !m_pConnection->Socket().ReadMsg(*msg)) {
        const int error = HasConnection() ? m_pConnection->Socket().FailedWith() : 0;
        TzLog(std::string(failCode) + " Receive Exception " + std::to_string(error), 2);
        CloseROSocket();
        return false;
    }
    return true;
}

bool CTzNDoc::RecvNetMsg(CTzNetMsg* msg) {
    Timing("S", "TzNDoc::RecvNetMsg 1");
    if (TzIsOpt(TZOPT_TEST)) TzLog("DAS239 CTzNDoc::RecvNetMsg.", 21);
    bool received = false;
    if (!HasConnection()) {
        TzLog("DAE239 ROSocket is Closed.", 2);
    } else {
        TzLog("DAS239 RecvNetMsg on Socket [" + SocketNumber(m_pConnection->Socket()) + "].", 21);
        LogIfBlocking("DAS239");
        if (!msg) {
            TzLog("DAE239 RecvNetMsg: No TzNetMsg.", 2);
        } else {
            received = ReadReply(msg, "DAX239");
        }
        if (received) {
            LogNetMsg("DAS239 TzNDoc::RecvNetMsg:", msg);
            TzLog("DAS239 RecvNetMsg " + Counts(*msg), 48);
        } else {
            TzLog("DAX239 RecvNetMsg failed.", 2);
        }
    }
    SetViewWaitCursor(false);
    Timing("E", "TzNDoc::RecvNetMsg 1");
    return received;
}

bool CTzNDoc::ReceiveMsg() {
    Timing("S", "TzNDoc::ReceiveMsg");
    TzLog("DAS225 TzNDoc::ReceiveMsg", 48);
    bool received = false;
    if (!HasConnection()) {
        TzLog("DAE225 ROSocket is Closed.", 2);
    } else {
        CTzNetMsg msg;
        msg.m_strPeer = "Clt";
        LogIfBlocking("DAS225");
        received = ReadReply(&msg, "DAX220");
        if (received) {
            TzLog("DAS225 ReceiveMsg " + Counts(msg), 48);
            LogNetMsg("DAS225 TzNDoc::ReceiveMsg:", &msg);
            m_pSDoc->ProcessNetMessage(&msg);
        } else {
            TzLog("DAX225 ReceiveMsg failed.", 2);
        }
    }
    SetViewWaitCursor(false);
    Timing("E", "TzNDoc::ReceiveMsg");
    return received;
}

bool CTzNDoc::ProcessPendingCRead() {
    Timing("S", "TzNDoc::ProcessPendingCRead");
    if (TzIsOpt(TZOPT_TEST)) TzLog("DAS237 TzNDoc::ProcessPendingCRead.", 48);
    bool read = false;
    if (!HasConnection()) {
        TzLog("DAS237 TzNDoc::ProcessPendingCRead: Socket closed.", 2);
    } else if (m_pSDoc->IsBusy() || IsBlocking()) {
        // The request that waits reads the data itself.
        TzLog("DAS237 Skip TzNDoc::ProcessPendingCRead.", 1);
    } else {
        CTzNetMsg msg;
        msg.m_strPeer = "Clt";
        read = RecvNetMsg(&msg);
        if (!HasConnection()) TzLog("DAX236 TzNDoc::ProcessPendingCRead socket Error.", 2);
        m_pSDoc->ProcessNetMessage(&msg);
    }
    Timing("E", "TzNDoc::ProcessPendingCRead");
    return read;
}

bool CTzNDoc::CheckForInput() {
    if (!HasConnection() || !tz::net::HasDataReady(m_pConnection->Socket())) return false;
    const bool read = ProcessPendingCRead();
    if (read) TzLog("DAS246 TzNDoc::CheckForInput found Data", 69);
    return read;
}

CTzRSOSocket* CTzNDoc::GetROSocket() { return HasConnection() ? &m_pConnection->Socket() : nullptr; }

void CTzNDoc::LogNetMsg(const std::string& prefix, CTzNetMsg* msg) {
    Timing("S", "TzNDoc::LogNetMsg");
    if (!msg) {
        TzLog(prefix + ": pMsG is NULL", 48);
    } else {
        const uint32_t code = msg->m_nType & NETMSG_CODE_MASK;
        char counts[64];
        std::snprintf(counts, sizeof counts, " %u [%zu/%zu] '", code, msg->m_List1.size(), msg->m_List2.size());
        std::string name;
        msg->GetRequestName(name);
        TzLog(prefix + " [" + std::to_string(ObjectNumber(msg)) + ":" + name + "]" + counts +
                  msg->m_strText + "'",
              48);
        if (TzIsOpt(TZOPT_NET_LOG)) {
            const int number = ObjectNumber(msg);
            for (size_t i = 0; i < msg->m_List1.size(); ++i) {
                if (code == LOGON_REQ && i == 1) continue;  // the user's token never goes to the log
                TzLog(prefix + " [" + std::to_string(number) + ":Msg]" + msg->m_List1[i], 48);
            }
            for (const std::string& item : msg->m_List2)
                TzLog(prefix + " [" + std::to_string(number) + ":CTL]" + item, 41);
        }
    }
    Timing("E", "TzNDoc::LogNetMsg");
}

// Item 2 is the token the core holds in memory since the user's system
// logon; it is never read from the profile.
void CTzNDoc::BuildLogonRequest(CTzNetMsg* msg) {
    if (!msg) return;
    msg->m_nType = LOGON_REQ;
    CTzUser* user = m_pApp ? m_pApp->GetUser() : m_pUser;
    CTzNet* net = m_pApp ? m_pApp->GetNet() : nullptr;
    std::string computer = "Computer Name";
    if (net) net->GetComputerName(computer);
    msg->m_List1.push_back("");
    msg->m_List1.push_back(user ? user->GetUserToken() : "text2");
    msg->m_List1.push_back(m_strUserName);
    msg->m_List1.push_back(user ? user->GetUserID() : "text4");
    msg->m_List1.push_back("");
    msg->m_List1.push_back(user && user->IsRSOModify() ? "Modify" : "ReadOnly");
    msg->m_List1.push_back(computer);
}

// ---------------------------------------------------------------------------
// The connection

bool CTzNDoc::StartRSOClient(const std::string& site) {
    TzLog("DAS222 Request to start RSO Client.", 3);
    const uint32_t netOpt = TzGetNetOpt(m_pApp, true);
    if (!(netOpt & NETOPT_RSO_CLIENT)) return false;
    if (HasConnection()) return true;
    const size_t colon = site.find(':');
    const std::string host = site.substr(0, colon);
    int port = m_pApp ? m_pApp->GetProfileInt("Network", "NetRSOPort", TzIsOpt(TZOPT_TEST) ? kRSOTestPort : kRSOPort)
                      : kRSOPort;
    // "host:B" names the other system's base port B; its node server
    // listens one above it. A port part that is not a number is refused.
    const std::string portText = colon == std::string::npos ? std::string() : site.substr(colon + 1);
    if (host.empty() || (!portText.empty() && !ParseBasePort(portText, port))) {
        TzLog("DAS222 Unable to start RSO Client.", 10);
        return false;
    }
    CTzNet* net = m_pApp ? m_pApp->GetNet() : nullptr;
    if ((netOpt & NETOPT_RSO_SERVER) && !(netOpt & NETOPT_DIAL) && net) net->StartRSOServer();
    if (netOpt & NETOPT_DIAL) {
        if (!net) return false;
        auto* manager = dynamic_cast<CTzNetManager*>(net);
        bool dialled = false;
        {
            CWaitCursor wait;
            if (manager) manager->DialMutex().Lock();
            dialled = net->DialInternet();
            if (manager) manager->DialMutex().Unlock();
        }
        if (!dialled) return false;
    }
    if (!ConnectSocketSynch(m_strUserName, host, port)) return false;
    TzLog("DAS222 RSO Client Connect to '" + host + "'.", 3);
    return true;
}

bool CTzNDoc::ConnectSocketSynch(const std::string& user, const std::string& host, int port) {
    Timing("S", "TzNDoc::ConnectSocketSynch");
    if (TzIsOpt(TZOPT_TEST)) TzLog("DAS244 TzNDoc ConnectSocketSynch.", 21);
    if (HasConnection()) {
        Timing("E", "TzNDoc::ConnectSocketSynch");
        return false;
    }
    m_strUserName = user;
    auto connection = std::make_unique<TzRSOConnection>(*this);
    for (;;) {
        m_pSDoc->SetWaitForServer();
        if (port > 0 && port <= 0xFFFF && connection->Socket().Connect(host, static_cast<uint16_t>(port))) break;
        const int error = connection->Socket().LastError();
        const std::string line = "DAS244 Start RSO to " + host + " port " + std::to_string(port) +
                                 " failed in Connect with RC '" + std::to_string(error) + "'";
        TzLog(line, 10);
        std::string box = line;
        if (CTzNet* net = m_pApp ? m_pApp->GetNet() : nullptr) {
            std::string reason;
            net->GetSocketErrorText(reason, error);
            box += " \r\nDAS244 " + reason;
        }
        // A refused certificate says which fingerprint changed and what to remove.
        if (!connection->Socket().LastMessage().empty()) box += "\r\n" + connection->Socket().LastMessage();
        TzMessageBox(box);
        // Unanswered (no display) the question never retries for ever.
        if (TzMessageBox("Failed to connect to server\nTry again?", MB_YESNO | MB_DEFBUTTON2) != IDYES) {
            m_pSDoc->RelWaitForServer(false);
            Timing("E", "TzNDoc::ConnectSocketSynch");
            return false;
        }
    }
    m_pConnection = std::move(connection);
    m_pSDoc->SetNetLink(m_pConnection.get());
    if (TzIsOpt(TZOPT_TEST)) TzLog("DAS244 TzNDoc ConnectSocketSynch is connected.", 21);

    CTzNetMsg logon;
    logon.m_strPeer = "Clt";
    std::string now;
    if (m_pApp) m_pApp->GetDateTimeText(now);
    logon.m_strText = "Service request [" + now + "]";
    BuildLogonRequest(&logon);
    m_pSDoc->SetWaitForServer();
    const bool answered = SendNetMsg(&logon) && RecvNetMsg(&logon);
    bool done = false;
    if (answered && (logon.m_nType & NETMSG_CODE_MASK) == LOGON_REQ) {
        // The topic document takes the answer: a refusal shows its message
        // and closes the node view; an acceptance requests the file and node
        // of the site access, awaited here so that its failure is known.
        m_pSDoc->SetBusy(true);
        done = m_pSDoc->OnLogonReply(&logon);
        m_pSDoc->SetBusy(false);
        if (!done) {
            // A refusal closed the view already; a failed file request closes it now.
            if (m_pSDoc->IsRemote()) CloseNodeView();
            StopROClient();
        }
    } else {
        // Not a logon reply: the view closes, which ends the session. A wait
        // that ended has closed the connection already.
        m_pSDoc->RelWaitForServer(false);
        CloseNodeView();
        done = HasConnection();
    }
    Timing("E", "TzNDoc::ConnectSocketSynch");
    return done;
}

void CTzNDoc::NotifyServer() {
    if (!HasConnection() || !m_pConnection->CanSend()) return;
    Timing("S", "TzNDoc::NotifyServer");
    CTzNetMsg leave;
    leave.m_strPeer = "Clt";
    leave.m_nType = CLOSE_REQ;
    std::string now;
    if (m_pApp) m_pApp->GetDateTimeText(now);
    leave.m_strText = m_strUserName + ": has left RO session [" + now + "]";
    SendNetMsg(&leave);
    Timing("E", "TzNDoc::NotifyServer");
}

void CTzNDoc::StopROClient() {
    Timing("S", "TzNDoc::StopROClient");
    if (HasConnection()) TzLog("DAS223 RSO Client is Stopping.", 3);
    NotifyServer();
    CloseROSocket();
    m_pSDoc->SetMode(SDOC_MODE_REMOTE, SDOC_MODE_UPDATE_VIEW);
    Timing("E", "TzNDoc::StopROClient");
}

void CTzNDoc::CloseROSocket() {
    TzLog("DAS230 S TzNDoc::CloseROSocket", 43);
    if (HasConnection()) {
        LogIfBlocking("DAS230");
        m_pSDoc->SetNetLink(nullptr);
        std::unique_ptr<TzRSOConnection> closing = std::move(m_pConnection);
        CTzRSOSocket& socket = closing->Socket();
        if (tz::net::HasDataReady(socket)) TzLog("DAS230 ROSocket [" + SocketNumber(socket) + "] has Input.", 48);
        // What is still buffered (the leave notice) goes out first.
        socket.ShutDownSending(tz::net::TzSockClock::now() + kShutDownTime);
        closing.reset();
        m_pSDoc->RelWaitForServer(false);
    }
    TzLog("DAS230 E TzNDoc::CloseROSocket", 45);
}

bool CTzNDoc::RequestIPAddress(std::string& address, const std::string& systemName) {
    if (!m_pSDoc->IsRemote()) {
        TzLog("DAX231 Unable to start RSO Client.", 10);
        return false;
    }
    address.clear();
    CTzNetMsg request;
    request.m_strPeer = "Clt";
    request.m_strText = systemName;
    request.m_List1.push_back(systemName);
    request.m_nType = GET_IP_ADDRESS;
    if (SendNetMsg(&request) && RecvNetMsg(&request) && request.m_List1.size() > 1) {
        address = request.m_List1[1];
        TzLog("DAS231 Remote provided " + address + " for " + systemName + ".", 3);
    }
    if (address.empty()) {
        TzLog("DAX231 Unable to start RSO Client.", 10);
        return false;
    }
    return true;
}

bool CTzNDoc::GetNetStatusText(std::string& text) {
    if (!m_pSDoc->IsRemote()) return false;
    text = "DAS242 Send count = " + std::to_string(m_nSendCount) +
           ", Wait = " + (m_pSDoc->IsWaitForServer() ? "Yes" : "No") + ".";
    return true;
}
