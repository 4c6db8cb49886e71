// The discussion window's document: opening and set-up, connecting and the
// questions around it, the lines shown in the views, leaving, the log file
// and the document's commands.
#include "tz/ui/discussion/TzChatDoc.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QTextEdit>

#include <strings.h>

#include <map>
#include <utility>

#include "tz/core/TzMFrame.h"
#include "tz/core/TzNet.h"
#include "tz/core/TzUser.h"
#include "tz/gui/RichEditView.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzOptions.h"
#include "tz/net/TzChatServer.h"
#include "tz/net/TzNetManager.h"
#include "tz/platform/Clock.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/discussion/TzCSendView.h"

TZ_IMPLEMENT_DYNCREATE(CTzChatDoc, CTzBDoc)

TZ_BEGIN_MESSAGE_MAP(CTzChatDoc, CTzBDoc)
    TZ_ON_COMMAND(57603, OnFileSave)
    TZ_ON_UPDATE_COMMAND_UI(57603, OnUpdateFileSave)
    TZ_ON_UPDATE_COMMAND_UI(33181, OnUpdateUserChat)
    TZ_ON_COMMAND(33190, OnNetFunctionTwo)
    TZ_ON_COMMAND(33192, OnIAmAway)
    TZ_ON_UPDATE_COMMAND_UI(33192, OnUpdateIAmAway)
    TZ_ON_UPDATE_COMMAND_UI(33201, OnUpdateSendCmdMessage)
    TZ_ON_UPDATE_COMMAND_UI(33207, OnUpdateStartRAOServer)
    TZ_ON_COMMAND(33269, OnViewLogRecords)
TZ_END_MESSAGE_MAP()

namespace {

constexpr uint32_t kChatTraceConnect = 0x20;  // support option: connections
constexpr uint32_t kChatTrace = 0x200;    // support option: the discussion
constexpr int kChatDefaultPort = 904;

TzChatSetup* g_chatSetup = nullptr;

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
// The listed windows of each group (user-interface thread only).
std::map<std::string, int, NoCaseLess> g_listedWindows;

TzChatSetup& ChatSetup() {
    static TzChatProfileSetup profile;
    return g_chatSetup ? *g_chatSetup : profile;
}

// The folder part of a path, with its separator.
std::string ChatFolderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The file name without folder and extension.
std::string ChatTitleOf(const std::string& path) {
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

}  // namespace

bool TzChatProfileSetup::Ask(TzChatSetupChoice& choice) {
    if (CTzApp* app = TzGetApp()) choice.server = app->GetProfileString("Network", "NetChatSrvr", "");
    return true;
}

TzChatSetup* TzSetChatSetup(TzChatSetup* setup) {
    TzChatSetup* previous = g_chatSetup;
    g_chatSetup = setup;
    return previous;
}

// ---------------------------------------------------------------------------
// Life

CTzChatDoc::CTzChatDoc() : m_client([this](const std::string& line) { DisplayMsg(line); }) {
    if (m_pUser) m_client.m_strHandle = m_pUser->GetUserName();
    if (m_pApp && m_pApp->IsSupOpt(kChatTrace)) Log("DHS101 TzChatDoc is Constructed.", 47);
}

CTzChatDoc::~CTzChatDoc() {
    if (m_pApp && m_pApp->IsSupOpt(kChatTrace)) Log("DHS999 TzChatDoc is Removed.", 47);
    Log("DHS999 ChatClient is Stopped.", 3);
    // An opening that failed after connecting: no leaving line, but the
    // group is free again for another window.
    Unlist();
}

void CTzChatDoc::List(CTzNet& net) {
    if (!m_strListed.empty()) return;
    if (!net.AddUser(GetGroup()) && !net.IsUser(GetGroup())) return;
    m_strListed = GetGroup();
    ++g_listedWindows[m_strListed];
}

void CTzChatDoc::Unlist() {
    if (m_strListed.empty()) return;
    const std::string group = std::exchange(m_strListed, std::string());
    auto it = g_listedWindows.find(group);
    if (it != g_listedWindows.end() && --it->second > 0) return;  // another window of the group is open
    if (it != g_listedWindows.end()) g_listedWindows.erase(it);
    if (CTzNet* net = Net()) net->RemoveUser(group);
}

CTzNet* CTzChatDoc::Net() const { return m_pApp ? m_pApp->GetNet() : nullptr; }

void CTzChatDoc::Log(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

void CTzChatDoc::Timing(const char* mark, const char* name) const {
    if (m_pApp && m_pApp->IsSupOpt(kChatTrace)) m_pApp->LogTiming(mark, name, 48);
}

// ---------------------------------------------------------------------------
// Opening

bool CTzChatDoc::OnNewDocument() { return CTzBDoc::OnNewDocument() && StartChatClient(); }

bool CTzChatDoc::OnOpenDocument(const std::string& path) {
    if (path.empty()) return OnNewDocument();
    m_client.m_strGroup = ChatTitleOf(path);
    if (!StartChatClient()) return false;
    return OpenNewChatLog(ChatFolderOf(path));
}

bool CTzChatDoc::StartChatClient() {
    Timing("S", "TzChatDoc::StartChatClient");
    struct End {
        const CTzChatDoc* doc;
        ~End() { doc->Timing("E", "TzChatDoc::StartChatClient"); }
    } end{this};
    CTzNet* net = Net();
    if (!net || !(net->GetNetOpt(true) & NETOPT_CHAT) || IsConnected()) return false;
    TzChatSetupChoice choice;
    choice.handle = GetHandle();
    choice.group = GetGroup();
    choice.port = m_pApp->GetProfileInt("Network", "NetChatPort", kChatDefaultPort);
    // A window that the local server asked for talks to this computer.
    if (net->IsUser(choice.group))
        net->GetComputerName(choice.server);
    else if (!ChatSetup().Ask(choice))
        return false;
    const int port = choice.port;
    if (TzChatHostOf(choice.server).empty()) {
        TzMessageBox("DHS121 Chat failed, no Server Name provided.", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const uint32_t netOpt = net->GetNetOpt(false);
    if ((netOpt & NETOPT_AUTOSTART) && !(netOpt & NETOPT_DIAL)) net->StartChatServer();
    if ((netOpt & NETOPT_DIAL) && !TzDialInternet(*net)) return false;
    for (;;) {
        m_client.m_strGroup = choice.group;
        // Refused before any connection: the name becomes a folder of the
        // log and a group on the server.
        if (!TzIsChatGroupName(choice.group)) {
            TzMessageBox("DHS121 Chat failed, the group name '" + choice.group + "' is not allowed.",
                         MB_OK | MB_ICONINFORMATION);
            return false;
        }
        if (ConnectSocket(choice.handle, choice.server, port)) {
            List(*net);
            Log("DHS121 ChatClient for G:H [" + GetGroup() + ":" + GetHandle() + "].", 3);
            return true;
        }
        if (TzMessageBox("Would you like to try a different address?", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        if (!ChatSetup().Ask(choice)) return false;
    }
}

bool CTzChatDoc::ConnectSocket(const std::string& handle, const std::string& server, int port) {
    const bool trace = m_pApp && m_pApp->IsSupOpt(kChatTraceConnect);
    if (trace) Log("DHS125 ------- S ConnectSocket ----------", 24);
    if (trace) m_pApp->LogTiming("S", "TzChatDoc::ConnectSocket", 48);
    bool connected = false;
    if (!IsConnected()) {
        m_client.m_strHandle = handle;
        for (;;) {
            std::string reason;
            if (m_client.Connect(server, port, reason)) {
                connected = true;
                break;
            }
            TzMessageBox(reason, MB_OK | MB_ICONINFORMATION);
            if (TzMessageBox("Failed to connect to server\nTry again?", MB_YESNO | MB_ICONQUESTION) != IDYES) break;
        }
    }
    if (trace) m_pApp->LogTiming("E", "TzChatDoc::ConnectSocket", 48);
    if (trace) Log("DHS125 ------- E ConnectSocket ----------", 24);
    return connected;
}

bool CTzChatDoc::OpenNewChatLog(const std::string& folder) {
    if (!TzOpenNewChatLog(folder, GetGroup(), GetHandle(), m_strLogPath)) return false;
    SetOpenMode(1);
    if (!CTzBDoc::OnOpenDocument(m_strLogPath)) {
        m_strLogPath.clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Lines

CTzCSendView* CTzChatDoc::GetSendView() const {
    for (CView* view : GetViews())
        if (auto* send = dynamic_cast<CTzCSendView*>(view)) return send;
    return nullptr;
}

void CTzChatDoc::DisplayMsg(const std::string& line) {
    if (m_pApp && m_pApp->IsOpt(TZOPT_SUPPORT)) Log("DHS127 TzChatDoc::DisplayMsg '" + line + "'", 48);
    ShowInViews(line);
    UpdateAllViews(nullptr);
}

void CTzChatDoc::ShowInViews(const std::string& line) {
    bool shown = false;
    for (CView* view : GetViews()) {
        if (auto* lines = dynamic_cast<TzChatLineView*>(view)) {
            lines->Message(line);
            shown = true;
        }
    }
    // Without a discussion view the transcript is the first rich-edit view.
    if (CRichEditView* rich = shown ? nullptr : GetRichEditView())
        if (QTextEdit* edit = rich->GetEditCtrl()) edit->append(TzToQString(line));
}

// ---------------------------------------------------------------------------
// Leaving and saving

void CTzChatDoc::StopChatClient() {
    Log("DHS122 ChatClient is Stopping", 43);
    if (!IsConnected()) return;
    Unlist();
    m_client.Leave();
}

bool CTzChatDoc::SaveTranscript() {
    // A document opened without a file has no log: nothing is written.
    if (m_strLogPath.empty()) return true;
    return OnSaveDocument(m_strLogPath);
}

// The discussion goes on until the close does: a later document's Cancel
// leaves this window in its discussion.
bool CTzChatDoc::SaveModified() { return SaveTranscript(); }

void CTzChatDoc::OnCloseDocument() {
    if (IsConnected()) {
        StopChatClient();
        SaveTranscript();  // with the leaving line
    }
    CTzBDoc::OnCloseDocument();
}

// ---------------------------------------------------------------------------
// Commands

void CTzChatDoc::OnFileSave() { SaveTranscript(); }

void CTzChatDoc::OnUpdateFileSave(CCmdUI* ui) { ui->Enable(IsModified()); }

void CTzChatDoc::OnUpdateUserChat(CCmdUI* ui) { ui->SetCheck(IsConnected() ? 1 : 0); }

std::string CTzChatDoc::ConnectionStatus() {
    const tz::net::CTzChatSocket* socket = m_client.Socket();
    if (!socket) {
        Log("DHS124 Chat is Inactive", 1);
        return "DHS124 Chat is Inactive";
    }
    const std::string id = std::to_string(reinterpret_cast<uintptr_t>(socket));
    std::string text;
    if (tz::net::HasDataReady(*socket)) {
        const std::string line = "DHS124 ChatSocket     [" + id + "] has Data Ready.";
        Log(line, 1);
        text += line + "\n";
        CheckForInput();
        socket = m_client.Socket();  // the data may have closed it
    }
    std::string local, peer;
    uint16_t port = 0;
    if (socket) {
        socket->GetSockName(local, port);
        socket->GetPeerName(peer, port);
    }
    const std::string client = "DHS123 Client IP address = " + local;
    const std::string server = "DHS124 Server IP address = " + peer;
    Log(client, 1);
    Log(server, 1);
    return text + client + "\n" + server;
}

void CTzChatDoc::OnNetFunctionTwo() { TzMessageBox(ConnectionStatus(), MB_OK | MB_ICONINFORMATION); }

void CTzChatDoc::OnIAmAway() {
    CTzNet* net = Net();
    if (net && TzToggleAway(*net)) m_bAwaySent = false;
}

void CTzChatDoc::OnUpdateIAmAway(CCmdUI* ui) {
    CTzNet* net = Net();
    ui->SetCheck(net && net->TestNetOpt(NETOPT_AWAY) ? 1 : 0);
}

void CTzChatDoc::OnUpdateSendCmdMessage(CCmdUI* ui) { ui->Enable(m_pApp && m_pApp->IsOpt(TZOPT_PRODUCTION)); }

void CTzChatDoc::OnUpdateStartRAOServer(CCmdUI* ui) { ui->Enable(m_pApp && m_pApp->IsOpt(TZOPT_PRODUCTION)); }

void CTzChatDoc::OnViewLogRecords() {
    CTzMFrame* frame = m_pApp ? m_pApp->GetMainFrame() : nullptr;
    if (!frame) return;
    const std::string proposal = tz::NativePath(TzChatLogProposal(m_pApp->GetTzBaseDir(), GetGroup(), tz::Now()));
    QFileDialog dlg(nullptr, "Chat Log File Name", QFile::decodeName(proposal.c_str()),
                    "GDF files (*.net);;All files (*.*)");
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix("net");
    dlg.selectFile(QFile::decodeName(proposal.c_str()));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    const std::string chosen = QFile::encodeName(dlg.selectedFiles().front()).toStdString();
    // A name of a file that does not exist is accepted only when confirmed.
    if (!QFile::exists(dlg.selectedFiles().front()) &&
        TzMessageBox(chosen + "\nThis file does not exist.\nCreate the file?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    Log("DHS126 View Chat Log[" + GetGroup() + " " + chosen + "].", 25);
    frame->RunTextEditor(std::string(), chosen);
}
