// The node task: start, dispatch, logon and close of a session.
#include "tz/net/TzNTask.h"

#include <strings.h>


#include "tz/core/TzStanding.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/net/TzLogonThrottle.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzNetMsgCodec.h"
#include "tz/net/TzNetSrv.h"
#include "tz/platform/Format.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzNodeTask, CTzTask)

using tz::net::TzSessionKind;

namespace {

constexpr const char* kServiceRequest = "Service request";
constexpr const char* kAccepted = "Logon Accepted";
constexpr const char* kNotAccepted = "Logon NOT Accepted";
constexpr std::size_t kModeItem = 5;


// The first 15 characters are "Service request", case ignored.
bool IsServiceRequest(const std::string& text) {
    const std::size_t n = std::char_traits<char>::length(kServiceRequest);
    return text.size() >= n && strncasecmp(text.c_str(), kServiceRequest, n) == 0;
}

const std::string* Item(const CTzNetMsg& msg, std::size_t index) {
    return index < msg.m_List1.size() ? &msg.m_List1[index] : nullptr;
}

// A logon request becomes its reply in place: the token it carried (item 1)
// never goes back; the item stays, empty, where the reply's layout has it.
void DropToken(CTzNetMsg& msg) {
    if (msg.m_List1.size() > 1) msg.m_List1[1].clear();
}

// The code moves to `code`, keeping bit 0x1000 and the high word.
void SetCode(CTzNetMsg& msg, uint32_t code) { msg.m_nType = (msg.m_nType & ~NETMSG_CODE_MASK) | code; }

bool TestSwitch() { return TzIsOpt(TZOPT_TEST); }

// The system user table has an active record of that name and id, the one
// whose token the profile check proved.
bool IsRecordedUser(const std::string& name, const std::string& id) {
    CTzApp* app = TzGetApp();
    CTzDBFile table;
    if (!app || !table.LoadTzStr(app->GetUserBaseDir() + "TzBUsr.utf", false)) return false;
    auto field = [&table](int n) {
        const std::string* text = table.GetField(n);
        return text ? *text : std::string();
    };
    const int lines = table.CountLines();
    for (int n = 1; n <= lines; ++n) {
        table.GetLineText(n);
        if (field(1) == "0" && field(6) == "User" && tz::EqualNoCase(field(8), name) && tz::EqualNoCase(field(7), id))
            return true;
    }
    return false;
}

}  // namespace

namespace tz::net {

bool TzIsPlainRead(uint32_t code) {
    switch (code) {
        case NUL_REQ:
        case GET_IP_ADDRESS:
        case GET_FILE:
        case GET_FILE_F_NODE:
        case GET_LINK_LIST:
        case GET_GROUP_LIST:
        case GET_SUBJECT_LIST:
        case GET_TOPIC_LIST:
        case GET_NODE_FILE:
        case GET_NODE_LIST: return true;
        default: return false;
    }
}

void SplitFileNode(const std::string& text, std::string& file, std::string& node) {
    const std::size_t blank = text.find(' ');
    file = text.substr(0, blank);
    node = blank == std::string::npos ? std::string() : text.substr(blank + 1);
}

void AppendFileLines(CTzSDoc& doc, std::vector<std::string>& list) {
    std::string line;
    TzLinePos position = 0;
    while (doc.GetNextLine(line, position)) {
        list.push_back(line);
        if (position == 0) break;
    }
}

void TzNTaskPorts::LogFromPeer(const std::string&, const std::string& text, int level) { TzLog(text, level); }

}  // namespace tz::net

CTzNodeTask::CTzNodeTask() {
    if (TestSwitch()) TzLog("KYS100 TzNTask is created.", 43);
}

CTzNodeTask* CTzNodeTask::Start(TzSessionKind kind, int taskNo, tz::net::TzNTaskPorts* ports, bool registered) {
    auto* task =
        static_cast<CTzNodeTask*>(TzBeginThread(TZ_RUNTIME_CLASS(CTzNodeTask), THREAD_PRIORITY_ABOVE_NORMAL, true));
    if (!task) return nullptr;
    task->SetAutoDelete(false);
    task->Attach(kind, taskNo, ports);
    task->m_strName = "TzN Task";
    if (CTzApp* app = TzGetApp(); app && registered) app->AddThread(task, false);
    task->ResumeThread();
    return task;
}

CTzNodeTask::~CTzNodeTask() {
    if (m_pSDoc) m_pSDoc.release()->Discard();
    m_pUser.reset();
    if (TestSwitch()) TzLog(TzFormat("KYS999 TzNTask[%d] is released.", m_nTaskNo), 43);
}

void CTzNodeTask::Attach(TzSessionKind kind, int taskNo, tz::net::TzNTaskPorts* ports) {
    m_kind = kind;
    m_nTaskNo = taskNo;
    m_ports = ports;
    m_docKind = kind == TzSessionKind::Administered ? NTASK_DOC_RAO : NTASK_DOC_TOPIC;
}

bool CTzNodeTask::MakeSession() {
    if (!m_pUser) {
        m_pUser = std::make_unique<CTzUser>();
        m_pUser->SetUserOpt(0, TZUSR_SESSION);
    }
    if (!m_pSDoc) {
        m_pSDoc = std::make_unique<CTzSDoc>(this);
        m_pSDoc->SetSessionTask(this);
        m_pSDoc->SetMode(0, SDOC_MODE_QUIET);  // no boxes on a server's screen
    }
    return m_pUser && m_pSDoc;
}

bool CTzNodeTask::InitInstance() {
    const bool made = MakeSession();
    Publish();
    return made;
}

int CTzNodeTask::ExitInstance() {
    const TzDetailLinesTo lines(PeerLines());
    if (TestSwitch()) TzLog("KYS905 TzNTask ExitInstance.", 43);
    if (m_pSDoc && m_pSDoc->IsModified()) {
        // The session ends with changes nobody saved: they are lost, and the
        // lock goes with them.
        TzLog("DIS127 TzSDoc is destroying modified.", 2);
        m_pSDoc->SetModified(false);
    }
    if (m_pSDoc && m_pSDoc->IsFileLocked()) m_pSDoc->UnLockThisFile();
    if (CTzApp* app = TzGetApp()) app->RemoveThread(this);
    return m_nExitCode;
}

void CTzNodeTask::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    // Until the session proved its user, what its stop and its other
    // commands log is its peer's (a record's lines have their own scope).
    const TzDetailLinesTo lines(PeerLines());
    if (message == WM_TZ_NET_MESSAGE) {
        ProcessMessage(reinterpret_cast<CTzNetMsg*>(lParam));
    } else if (message == WM_TZ_SESSION_USER_OPT) {
        if (m_pUser) {
            const auto bits = static_cast<uint32_t>(wParam);
            const uint32_t set = ~m_pUser->GetUserOpt() & bits;
            m_pUser->SetUserOptInMemory(bits & ~set, set);
            Publish();
        }
    } else if (message == WM_TZ_TASK_COMMAND) {
        if (wParam == TASK_CMD_STOP) StopTask();
    } else {
        CTzTask::OnThreadMessage(message, wParam, lParam);
    }
}

TzSessionInfo CTzNodeTask::GetSessionInfo() {
    std::lock_guard lock(m_infoMutex);
    return m_info;
}

void CTzNodeTask::Publish() {
    TzSessionInfo info;
    if (m_pUser) {
        info.userName = m_pUser->GetUserName();
        info.userId = m_pUser->GetUserID();
        info.userOpt = m_pUser->GetUserOpt();
    }
    if (m_pSDoc && m_pSDoc->IsLockedForUpdate()) info.lockedFile = m_pSDoc->GetFileName();
    info.logonAccepted = m_logonAccepted;
    info.unproved = IsUnprovedSession();
    info.proved = m_logonAccepted && m_identityChecked;
    std::lock_guard lock(m_infoMutex);
    m_info = std::move(info);
}

// ---------------------------------------------------------------- dispatch

void CTzNodeTask::ProcessMessage(CTzNetMsg* msg) {
    const TzDetailLinesTo lines(PeerLines());
    TzLog("KYS138 ======= S ProcessMessage =======", 24);
    Timing("S", "TzNTask::ProcessMessage");
    if (TestSwitch()) TzLog("KYS138 CTzNTask::ProcessMessage.", 43);
    if (msg)
        RunRequest(msg);
    else
        TzLog("KYX138 CTzNTask::ProcessMessage missing pMsg.", 10);
    Timing("E", "TzNTask::ProcessMessage");
    TzLog("KYS138 ======= E ProcessMessage =======", 24);
}

void CTzNodeTask::RunRequest(CTzNetMsg* msg) {
    const std::size_t cost = tz::net::TzRecordCost(*msg);
    const uint32_t code = msg->m_nType & NETMSG_CODE_MASK;
    // Nobody waits for the answer: the session is ending (its close request
    // still runs, and ends it), or its peer has gone and the request only
    // reads (what changes something still runs).
    const bool ending = m_cancel.Cancelled() && code != CLOSE_REQ;
    if (ending || (m_ports && m_ports->AnswersRefused() && tz::net::TzIsPlainRead(code))) {
        delete msg;
    } else {
        if (TzLogs(45))
            TzLog(TzFormat("KYS138 TzNTask[%d] %d [%d/%d] '%s'", m_nTaskNo, static_cast<int>(code),
                           static_cast<int>(msg->m_List1.size()), static_cast<int>(msg->m_List2.size()),
                           tz::net::TzLogSafe(msg->m_strText).c_str()),
                  45);
        const Handler handler = ChooseHandler(code);
        bool handedOn = handler && (this->*handler)(msg);
        if (code == RAO_CLIENT_STOP_REQ || code == RAO_SHUTDOWN_REQ) handedOn = false;
        if (!handedOn) {
            if (TestSwitch())
                TzLog(TzFormat("KYX138 Disgard ReadMsg %d [%d/%d] '%s'", static_cast<int>(msg->m_nType),
                               static_cast<int>(msg->m_List1.size()), static_cast<int>(msg->m_List2.size()),
                               tz::net::TzLogSafe(msg->m_strText).c_str()),
                      10);
            delete msg;
        }
        Publish();
    }
    if (m_ports) m_ports->RequestDone(cost);
}

CTzNodeTask::Handler CTzNodeTask::ChooseHandler(uint32_t code) {
    switch (m_kind) {
        case TzSessionKind::Node: return ChooseNodeHandler(code);
        case TzSessionKind::RemoteAdmin: return ChooseRAOHandler(code);
        case TzSessionKind::Administered: return ChooseAdministeredHandler(code);
    }
    return nullptr;
}

CTzNodeTask::Handler CTzNodeTask::ChooseNodeHandler(uint32_t code) {
    if (code == LOGON_REQ) return &CTzNodeTask::AcceptLogon;
    if (code == CLOSE_REQ) return &CTzNodeTask::AcceptClientLogOff;
    if (!m_logonAccepted) return nullptr;
    switch (code) {
        case CLOSE_SERVER_REQ: return &CTzNodeTask::AcceptCloseServer;
        case GET_LINK_LIST: return &CTzNodeTask::GetLinkList;
        case GET_GROUP_LIST: return &CTzNodeTask::GetGroupList;
        case GET_SUBJECT_LIST: return &CTzNodeTask::GetSubjectList;
        case GET_TOPIC_LIST: return &CTzNodeTask::GetTopicList;
        case GET_NODE_FILE: return &CTzNodeTask::GetNodeFile;
        case GET_NODE_LIST: return &CTzNodeTask::GetNodeList;
        case GET_IP_ADDRESS: return &CTzNodeTask::GetIPAddress;
        case GET_FILE:
        case GET_FILE_UPD: return &CTzNodeTask::GetFile;
        case GET_FILE_F_NODE: return &CTzNodeTask::GetFileNodeList;
        case CREATE_FILE: return &CTzNodeTask::CreateTopicFile;
        case NEW_DOCUMENT: return &CTzNodeTask::CreateDocument;
        case REPLACE_FILE: return &CTzNodeTask::ReplaceFile;
        case REL_FILE_NODE: return &CTzNodeTask::ReleaseFile;
        default: return nullptr;
    }
}

CTzNodeTask::Handler CTzNodeTask::ChooseRAOHandler(uint32_t code) {
    switch (code) {
        case CLOSE_REQ: return &CTzNodeTask::AcceptRAOClose;
        case RAO_LOGON_REQ: return &CTzNodeTask::AcceptRAOLogon;
        case RAO_SRV_LOGON_RPL: return m_logonAccepted ? &CTzNodeTask::AcceptRAOServerLogonReply : nullptr;
        case RUN_PROCESS_RPL:
        case GET_ENVIRONMENT:
        case GET_FILE_RPL:
        case GET_FILE_UPD_RPL:
        case REPLACE_FILE_RPL:
        case REL_FILE_NODE_RPL: return m_logonAccepted ? &CTzNodeTask::ForwardReplyToConsole : nullptr;
        default: return nullptr;
    }
}

CTzNodeTask::Handler CTzNodeTask::ChooseAdministeredHandler(uint32_t code) {
    if (code == RAO_SRV_LOGON_REQ) return &CTzNodeTask::AcceptRAOServerLogon;
    // The server's answer to this side's own logon is only shown.
    if (code == RAO_LOGON_RPL) return &CTzNodeTask::AcceptRAOLogonReply;
    if (code == CLOSE_REQ) return nullptr;  // the administered side's own close: deleted without effect
    if (!m_logonAccepted || !m_ports || !m_ports->HasUserConsent()) return nullptr;
    switch (code) {
        case RAO_SERVER_STOPPING: return &CTzNodeTask::AcceptRAOServerStop;
        case RAO_CLIENT_STOP_REQ: return &CTzNodeTask::AcceptClientStopRequest;
        case RAO_SHUTDOWN_REQ: return &CTzNodeTask::AcceptShutdownRequest;
        case RUN_PROCESS: return &CTzNodeTask::RunProcess;
        case GET_ENVIRONMENT: return &CTzNodeTask::GetEnvironment;
        // A plain read, without the lock, when the administrator chose not
        // to modify; both answer with the request's code plus one.
        case GET_FILE:
        case GET_FILE_UPD: return &CTzNodeTask::GetFileForRAO;
        case REPLACE_FILE: return &CTzNodeTask::ReplaceFileForRAO;
        case REL_FILE_NODE: return &CTzNodeTask::ReleaseFileForRAO;
        default: return nullptr;
    }
}

// ---------------------------------------------------------------- logon

void CTzNodeTask::SetUpSessionUser(const CTzNetMsg& msg, bool withId) {
    // A fresh user for every logon, so nothing of an earlier one stays; its
    // option words stay in memory from the first setter on.
    m_pUser = std::make_unique<CTzUser>();
    m_pUser->SetUserOpt(0, TZUSR_SESSION);
    const std::string* name = Item(msg, 2);
    m_pUser->SetUserNameOnly(name ? *name : std::string());
    if (withId) {
        m_pUser->SetUserID("Remote");
        if (const std::string* id = Item(msg, 3)) m_pUser->SetUserID(*id);
    }
    const std::string* token = Item(msg, 1);
    m_pUser->SetUserToken(token && !TzIsTokenless(*token) ? *token : std::string());
    m_pUser->SetTokenCheckTurn(TokenCheckTurn(m_pUser->GetUserName()));
}

TzCheckTurn CTzNodeTask::TokenCheckTurn(const std::string& user) {
    TzCheckTurn turn;
    turn.source = m_peerHost;
    turn.user = user;
    turn.known = TzProcessStanding().Proved(user, m_peerHost);
    turn.cancel = &m_cancel;
    // A check waits while its connection waits for the logon; one on a
    // connection logged on already (its logon time ended) the checks' own
    // wait.
    turn.until = m_logonEnd;
    return turn;
}

bool CTzNodeTask::JudgeLogon(bool accepted) {
    tz::net::TzLogonThrottle* throttle = m_ports ? m_ports->LogonThrottle() : nullptr;
    // A tokenless logon proves nothing and fails nothing.
    if (!throttle || !m_pUser || m_pUser->GetUserToken().empty()) return accepted;
    const std::string server = m_kind == TzSessionKind::RemoteAdmin ? "RAO" : "RSO";
    const std::string user = m_pUser->GetUserName();
    const bool unchecked = !accepted && m_pUser->TokenCheckTimedOut();
    const auto verdict =
        throttle->Decide(user, m_peerHost, accepted, unchecked, throttle->Now());
    if (verdict.started.scope != tz::net::TzLogonThrottle::Scope::None)
        TzLog(tz::net::TzRefusalStartedLine(server, user, m_peerHost, verdict.started), 10);
    if (verdict.heldBack.scope != tz::net::TzLogonThrottle::Scope::None)
        TzLog(tz::net::TzLogonHeldBackLine(server, user, m_peerHost, verdict.heldBack), 10);
    return verdict.accepted;
}

void CTzNodeTask::NoteLogonOutcome(bool accepted) {
    m_logonAccepted = accepted;
    // The server ends the connection's logon time with the answer.
    if (accepted) m_logonEnd.reset();
    m_logonUnchecked = !accepted && m_pUser && m_pUser->TokenCheckTimedOut();
}

TzDetailLinesTo::Sink CTzNodeTask::PeerLines() const {
    if (!m_ports || (m_logonAccepted && m_identityChecked)) return {};
    return [ports = m_ports, host = m_peerHost](const std::string& text, int level) {
        ports->LogFromPeer(host, text, level);
    };
}

bool CTzNodeTask::IsUnprovedSession() const {
    return m_kind == TzSessionKind::Node && m_logonAccepted && !m_identityChecked;
}

bool CTzNodeTask::IsUserProved() {
    // The peer has proved nothing yet: what the check logs at the default
    // level goes through its limit of such lines too, as a crowd of wrong
    // tokens would have a line each.
    const TzDetailLinesTo lines(PeerLines(), 3);  // from the default level on
    // The id the peer sent must be the proved user's own, or the groups it
    // owns would go with another user's token.
    return m_pUser->LoadUserProfile() && IsRecordedUser(m_pUser->GetUserName(), m_pUser->GetUserID());
}

bool CTzNodeTask::CheckLogon(bool& checked) {
    checked = false;
    CTzNet* net = TzGetApp() ? TzGetApp()->GetNet() : nullptr;
    const uint32_t netOpt = net ? net->GetNetOpt(false) : 0;
    if (!(netOpt & NETOPT_CHECK_USER)) return true;
    if (IsUserProved()) {
        checked = m_pUser->IsRSORead() != 0;
        return checked;
    }
    if (!(netOpt & NETOPT_PUBLIC_ACCESS)) return false;
    // Let in as nobody in particular: none of the named user's groups or
    // rights go with an unproved token.
    const std::string name = m_pUser->GetUserName();
    m_pUser = std::make_unique<CTzUser>();
    m_pUser->SetUserOpt(0, TZUSR_SESSION);
    m_pUser->SetUserNameOnly(name);
    m_pUser->SetUserID("Remote");
    return true;
}

bool CTzNodeTask::AcceptLogon(CTzNetMsg* msg) {
    Timing("S", "TzNTask::AcceptLogon");
    const bool answered = DecideLogon(msg);
    Timing("E", "TzNTask::AcceptLogon");
    return answered;
}

bool CTzNodeTask::DecideLogon(CTzNetMsg* msg) {
    if (!TzGetApp() || !TzGetApp()->GetNet()) return false;
    if (!IsServiceRequest(msg->m_strText)) return false;
    SetUpSessionUser(*msg, true);
    DropToken(*msg);
    msg->m_strText = kNotAccepted;
    m_identityChecked = false;
    if (m_pSDoc) m_pSDoc->SetRemoteUpdate(false);

    bool checked = false;
    const bool accepted = JudgeLogon(CheckLogon(checked));
    if (accepted) {
        m_identityChecked = checked;
        const std::string* mode = Item(*msg, kModeItem);
        const bool modify = mode && tz::EqualNoCase(*mode, "Modify");
        if (modify && checked && m_pUser->IsRSOModify() && m_pSDoc) {
            m_pSDoc->SetRemoteUpdate(true);
        } else if (modify || (!checked && mode)) {
            msg->m_List1[kModeItem] = "ReadOnly";
        } else if (!checked) {
            msg->m_List1.resize(kModeItem + 1);
            msg->m_List1[kModeItem] = "ReadOnly";
        }
        msg->m_strText = kAccepted;
        m_pUser->GetMemberGroups(msg);
        msg->m_nType |= NETMSG_EXTENDED;
        m_strName = "RSO Client - " + m_pUser->GetUserName();
    }
    NoteLogonOutcome(accepted);
    // The server reads what is published when it is told of the answer.
    Publish();
    const std::string user = tz::net::TzLogSafe(m_pUser->GetUserName());
    if (accepted) {
        // A session let in by public access is not the named user's.
        const std::string shown = IsUnprovedSession() ? TzUnprovedUserName(user) : user;
        DisplayOnRAOServer(TzFormat("KYS123 Logon Accepted for %s.", shown.c_str()));
        const std::string line = TzFormat("KYS123 %s for %s.", msg->m_strText.c_str(), shown.c_str());
        if (IsUnprovedSession() && m_ports)
            m_ports->LogFromPeer(m_peerHost, line, 3);
        else
            TzLog(line, 3);
    } else {
        // The server logs the refusal with the address, a flood of them as
        // one line.
        TzLog(TzFormat("KYS123 %s for %s at %s.", msg->m_strText.c_str(), user.c_str(), m_peerHost.c_str()), 47);
    }
    const bool answered = ReplyToClient(msg);
    m_nTaskFlags |= TASKF_LOGGED_ON;
    return answered;
}

bool CTzNodeTask::AcceptClientLogOff(CTzNetMsg* msg) {
    if (TestSwitch()) TzLog("KYS139 Start CTzNTask::AcceptClientLogOff.", 57);
    TzLog("KYS139 " + tz::net::TzLogSafe(msg->m_strText), 47);
    m_nTaskFlags &= ~TASKF_LOGGED_ON;
    const uint32_t code = msg->m_nType & NETMSG_CODE_MASK;
    if (code != CLOSE_REQ && code != CLOSE_SERVER_REQ) return false;
    SetCode(*msg, CLOSE_RPL);
    return ReplyToClient(msg);
}

bool CTzNodeTask::AcceptCloseServer(CTzNetMsg* msg) {
    // Only a proved system administrator ends the server; anyone else only
    // closes the own connection.
    if (!m_identityChecked || !m_pUser || !m_pUser->IsSystemAdmin()) return AcceptClientLogOff(msg);
    TzLog("KYS142 " + tz::net::TzLogSafe(msg->m_strText), 47);
    SetCode(*msg, CLOSE_SERVER_RPL);
    const bool answered = ReplyToClient(msg);
    if (m_ports) m_ports->CloseServer();
    return answered;
}

bool CTzNodeTask::GetIPAddress(CTzNetMsg* msg) {
    if (msg->m_nType != GET_IP_ADDRESS) return false;
    CTzNet* net = TzGetApp() ? TzGetApp()->GetNet() : nullptr;
    if (const std::string* system = Item(*msg, 0); system && net) {
        std::string address;
        if (net->LookupRSOAddress(address, *system)) msg->m_List1.push_back(address);
    }
    return ReplyToClient(msg);
}

// ---------------------------------------------------------------- remote administration

bool CTzNodeTask::AcceptRAOLogon(CTzNetMsg* msg) {
    if (!IsServiceRequest(msg->m_strText)) return false;
    SetUpSessionUser(*msg, true);
    DropToken(*msg);
    msg->m_strText = kNotAccepted;
    const uint32_t netOpt = TzGetNetOpt(TzGetApp(), true);
    const bool accepted =
        JudgeLogon(!(netOpt & NETOPT_CHECK_USER) || (IsUserProved() && m_pUser->IsRSORead()));
    NoteLogonOutcome(accepted);
    m_identityChecked = accepted && (netOpt & NETOPT_CHECK_USER);
    if (accepted) {
        msg->m_strText = kAccepted;
        DisplayOnRAOServer(TzFormat("KYS128 Logon Accepted for %s.", m_pUser->GetUserName().c_str()));
    }
    // The console's answer to the logon goes by this session's published
    // outcome: published before the console can have it.
    Publish();
    auto reply = std::make_unique<CTzNetMsg>();
    reply->m_strPeer = "RAS";
    reply->m_nType = msg->m_nType + 1;
    reply->m_strText = msg->m_strText;
    reply->m_List1 = msg->m_List1;
    reply->m_List2 = msg->m_List2;
    if (ReplyToClient(reply.get())) reply.release();
    // Only an accepted logon reaches the console, which answers it with the
    // administrator's own logon.
    return accepted && ForwardReplyToConsole(msg);
}

bool CTzNodeTask::AcceptRAOClose(CTzNetMsg* msg) {
    DisplayOnRAOServer("KYS132 " + msg->m_strText);
    return false;
}

bool CTzNodeTask::AcceptRAOServerLogonReply(CTzNetMsg* msg) {
    DisplayOnRAOServer(tz::EqualNoCase(msg->m_strText, kAccepted) ? "KYS131 Logon accepted by Client system."
                                                               : "KYS131 Logon rejected by Client system!");
    return ForwardReplyToConsole(msg);
}

bool CTzNodeTask::ForwardReplyToConsole(CTzNetMsg* msg) { return m_ports && m_ports->ForwardReplyToConsole(msg); }

bool CTzNodeTask::AcceptRAOServerLogon(CTzNetMsg* msg) {
    if (!IsServiceRequest(msg->m_strText) || !Item(*msg, 2)) return false;
    SetUpSessionUser(*msg, true);
    DropToken(*msg);
    msg->m_strText = kNotAccepted;
    const uint32_t netOpt = TzGetNetOpt(TzGetApp(), true);
    const bool accepted = !(netOpt & NETOPT_CHECK_USER) || (IsUserProved() && m_pUser->IsRSORead());
    NoteLogonOutcome(accepted);
    if (accepted) {
        msg->m_strText = kAccepted;
        DisplayOnRAOClient(TzFormat("KYS127 Logon Accepted for %s.", m_pUser->GetUserName().c_str()));
    }
    msg->m_nType += 1;
    return m_ports && m_ports->ReplyToRAOClient(msg);
}

// ---------------------------------------------------------------- ports and stop

bool CTzNodeTask::ReplyToClient(CTzNetMsg* msg) {
    TzLog("KYS141 ======= S TzNTask to Client =======", 24);
    Timing("S", "TzNTask::ReplyToClient");
    if (TestSwitch()) TzLog("KYS141 S CTzNTask::ReplyToClient.", 48);
    const bool answered = m_ports && m_ports->ReplyToClient(msg);
    if (TestSwitch()) TzLog(TzFormat("KYS141 E CTzNTask::ReplyToClient bRC = %d", answered ? 1 : 0), 48);
    Timing("E", "TzNTask::ReplyToClient");
    TzLog("KYS141 ======= E TzNTask to Client =======", 24);
    return answered;
}

void CTzNodeTask::Timing(const char* mark, const char* operation) {
    CTzApp* app = TzGetApp();
    if (app && app->IsSupOpt(0x20)) app->LogTiming(mark, operation, 48);
}

void CTzNodeTask::DisplayOnRAOServer(const std::string& text) {
    if (m_ports) m_ports->DisplayOnRAOServer(text);
}

void CTzNodeTask::DisplayOnRAOClient(const std::string& text) {
    if (m_ports) m_ports->DisplayOnRAOClient(text);
}

void CTzNodeTask::StopTask() {
    if (TestSwitch()) TzLog("KYS990 S TzNTask::StopTask.", 43);
    m_nExitCode = 0;
    LogSessionEnd();
    TzLog(TzFormat("KYS901 TzNTask[%d] was asked to stop.", m_nTaskNo), 43);
    // A cancelled session would only drop what it still has queued: it ends
    // at once, and the thread's end frees the records with their queue.
    if (m_cancel.Cancelled())
        PostUrgentThreadMessage(WM_QUIT, 0, 0);
    else
        PostQuitMessage(0);
    if (TestSwitch()) TzLog("KYS990 E TzNTask::StopTask.", 43);
}

void CTzNodeTask::LogSessionEnd() {
    std::string line = "KYS121 ";
    if (m_pUser && !m_pUser->GetUserName().empty()) line += "RSO User '" + m_pUser->GetUserName() + "' ";
    if (m_pSDoc) {
        std::string counts;
        m_pSDoc->GetOpenCounts(counts);
        line += counts;
    }
    TzLog(line, 31);
}
