// The console of remote administration: document, view, the environment
// and its configuration table.
#include "tz/ui/remote/TzRAOSD.h"

#include <strings.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

#include "frame/TzUiPost.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/net/TzNTask.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzRAOOps.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzFileListDlg.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/platform/Text.h"

namespace tzraosd {

constexpr int kConsoleDocKind = 4;
constexpr int kConfigFields = 8;
constexpr int kFieldState = 1;
constexpr int kFieldKind = 6;
constexpr int kFieldLabel = 7;
constexpr int kFieldValue = 8;
constexpr std::size_t kItemToken = 1;
constexpr std::size_t kItemId = 3;
constexpr const char* kRemoteFile = "C:\\SYS\\TzB\\RQX\\TzB.pth";
constexpr const char* kGroupEntry = "08 - Group Entry ..........: ";

const char* const kEnvironmentLabels[tz::net::kRAOEnvironmentItems] = {
    "TzB Index",          "Owner Name",          "Organization",        "Is Join System",
    "Library Drive",      "System Drive",        "Knowledge Base ID",   "Knowledge Base Name",
    "Knowledge Base Owner", "Copyright Notice",  "Copyright Date",      "User Name",
    "User Organization",  "User ID",             "User Password",       "Admin Level",
    "Access Level",       "User Token",          "Author Context",      "Editor Context",
    "Allow Author functions", "Allow Node Editing", "Allow File Editing", "Allow TzB Lab",
    "Allow Event scheduling", "Web browser",     "Text editor",         "Default Drive",
    "Default Group",      "Default Subject",     "Main Topic Name",     "System ID",
    "System directory"};

const char* const kSystemLabels[] = {"01 - System directory .....: ", "02 - User Table Address ...: ",
                                     "03 - User Path Table Adr ..: ", "04 - Group Table address ..: ",
                                     "05 - System Path Table Adr : "};


std::mutex& ChooserMutex() {
    static std::mutex mutex;
    return mutex;
}
TzRAONameChooser& Chooser() {
    static TzRAONameChooser chooser;
    return chooser;
}

bool ChooseRAOName(const std::vector<std::string>& names, std::string& chosen) {
    TzRAONameChooser chooser;
    {
        std::lock_guard lock(ChooserMutex());
        chooser = Chooser();
    }
    if (chooser) return chooser(names, chosen);
    CTzFileListDlg dialog;
    dialog.m_NameList = names;
    if (!names.empty()) dialog.m_strName = names.front();
    if (dialog.DoModal() != IDOK) return false;
    chosen = dialog.m_strName;
    return true;
}

// The file's title: its name without folders and extension.
std::string TitleOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool IsSecretPosition(int position) {
    return position == tz::net::kRAOPasswordItem || position == tz::net::kRAOTokenItem;
}

CTzNetMsg* NewRequest(uint32_t code, const std::string& text) {
    auto* msg = new CTzNetMsg;
    msg->m_strPeer = "RAO";
    msg->m_nType = code;
    msg->m_strText = text;
    return msg;
}

}  // namespace tzraosd
using namespace tzraosd;

TzRAONameChooser TzSetRAONameChooser(TzRAONameChooser chooser) {
    std::lock_guard lock(ChooserMutex());
    TzRAONameChooser previous = std::move(Chooser());
    Chooser() = std::move(chooser);
    return previous;
}

std::string TzRAOEnvironmentLabel(int position) {
    if (position < 1 || position > tz::net::kRAOEnvironmentItems) return {};
    std::string label = kEnvironmentLabels[position - 1];
    if (label.size() < 22) {
        label += ' ';
        label.resize(22, '.');
    }
    char number[8];
    std::snprintf(number, sizeof number, "%02d", position);
    return std::string(number) + " - " + label + ": ";
}

// The document is made by the name its template gives, "CTzRAOSD".
CObject* CTzRAOSDoc::CreateObject() { return new CTzRAOSDoc; }
const CRuntimeClass CTzRAOSDoc::classCTzRAOSDoc = {"CTzRAOSD", kTzSchemaNone, &CTzRAOSDoc::CreateObject,
                                                   TZ_RUNTIME_CLASS(CTzNDoc)};
const CRuntimeClass* CTzRAOSDoc::GetRuntimeClass() const { return &classCTzRAOSDoc; }
static const tz::detail::ClassRegistrar tzRegistrarCTzRAOSDoc(&CTzRAOSDoc::classCTzRAOSDoc);

TZ_IMPLEMENT_DYNCREATE(CTzRAOSV, CTzRAOLogView)

TZ_BEGIN_MESSAGE_MAP(CTzRAOSDoc, CTzNDoc)
    TZ_ON_COMMAND(57601, OnOpenFile)
    TZ_ON_COMMAND(33209, OnGetEnvironment)
    TZ_ON_COMMAND(33210, OnGetSystemEnvironment)
    TZ_ON_COMMAND(33218, OnStopClient)
    TZ_ON_COMMAND(33217, OnShutdownClient)
    TZ_ON_COMMAND(33196, OnLoadEventTable)
TZ_END_MESSAGE_MAP()

TZ_BEGIN_MESSAGE_MAP(CTzRAOSV, CTzSView)
    TZ_ON_COMMAND(32948, OnEditTopicFile)
    TZ_ON_COMMAND(32862, OnEditConfiguration)
    TZ_ON_COMMAND(33211, OnModifyEnvironmentCommand)
    TZ_ON_COMMAND(32818, OnDisplayStatus)
    TZ_ON_COMMAND(32919, OnBuildTables)
    TZ_ON_MESSAGE(WM_TZ_NET_MESSAGE, OnNetMessageMsg)
    TZ_ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMsg)
TZ_END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// The document

CTzRAOSDoc::CTzRAOSDoc() : m_self(std::make_shared<CTzRAOSDoc*>(this)) {
    m_nDocKind = kConsoleDocKind;
    GetSDoc()->SetMode(0, SDOC_MODE_REMOTE_UPDATE);
    GetSDoc()->SetNetLink(this);
}

CTzRAOSDoc::~CTzRAOSDoc() {
    StopConsole();
    GetSDoc()->SetNetLink(nullptr);
    m_self.reset();
}

bool CTzRAOSDoc::OnNewDocument() { return false; }

bool CTzRAOSDoc::OpenSessionFile(const std::string& path) {
    return CTzBDoc::OnOpenDocument(path) && TzOpenRAOSessionFile(*this, path);
}

bool CTzRAOSDoc::OnOpenDocument(const std::string& path) {
    std::string chosen = path;
    if (!ChooseRAOName({path}, chosen)) return false;
    if (chosen.empty()) return OnNewDocument();
    CTzPath maker;
    maker.MakeFile(chosen);
    if (!OpenSessionFile(chosen)) return false;
    m_strClientName = TitleOf(chosen);
    tz::net::TzSetRAOConsole(this);
    m_bConsole = true;
    if (CTzApp* app = TzGetApp(); app && app->GetNet()) app->GetNet()->StartRAOServer();
    return true;
}

void CTzRAOSDoc::StopConsole() {
    if (!m_bConsole) return;
    m_bConsole = false;
    tz::net::TzSetRAOConsole(nullptr);
}

void CTzRAOSDoc::StopRAOServer() {
    StopConsole();
    if (CTzApp* app = TzGetApp(); app && app->GetNet()) app->GetNet()->StopRAOServer();
}

std::string CTzRAOSDoc::ConfigPath() const {
    CTzApp* app = TzGetApp();
    return (app ? app->GetTzBaseDir() : std::string()) + "RAO\\" + m_strClientName + ".RA1";
}

void CTzRAOSDoc::DisplayMessage(const std::string& text) {
    TzRunOnUi([weak = std::weak_ptr<CTzRAOSDoc*>(m_self), text] {
        auto self = weak.lock();
        if (!self) return;
        for (CView* view : (*self)->GetViews())
            if (auto* console = dynamic_cast<CTzRAOSV*>(view)) console->AddLogLine(text);
    });
}

bool CTzRAOSDoc::ForwardReply(int session, CTzNetMsg* msg) {
    return TzRunOnUi([weak = std::weak_ptr<CTzRAOSDoc*>(m_self), session, msg] {
        auto self = weak.lock();
        CTzRAOSV* view = self ? (*self)->GetRAOView() : nullptr;
        if (view)
            view->OnNetMessage(static_cast<TzWParam>(session), msg);
        else
            delete msg;
    });
}

void CTzRAOSDoc::ProcessFromSession(int session, CTzNetMsg* msg) {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    // What the topic document sends while it takes the record answers that
    // session; a record handed on in between keeps its own.
    const int previous = std::exchange(m_answering, session);
    sdoc->ProcessNetMessage(msg);
    m_answering = previous;
}

CTzRAOSV* CTzRAOSDoc::GetRAOView() {
    for (CView* view : GetViews())
        if (auto* console = dynamic_cast<CTzRAOSV*>(view)) return console;
    return nullptr;
}

CTzRAOServer* CTzRAOSDoc::Server() {
    CTzApp* app = TzGetApp();
    auto* manager = dynamic_cast<CTzNetManager*>(app ? app->GetNet() : nullptr);
    return manager ? dynamic_cast<CTzRAOServer*>(manager->GetRAOServer()) : nullptr;
}

bool CTzRAOSDoc::SendToClient(CTzNetMsg* msg) {
    CTzRAOServer* server = Server();
    const int session = m_answering ? m_answering : m_session;
    return server && msg && session && server->SendToSession(session, msg, false);
}

bool CTzRAOSDoc::SendLogon(std::unique_ptr<CTzNetMsg>& logon) {
    // Only an accepted logon being answered now gets the console's logon.
    CTzRAOServer* server = Server();
    if (!server || !m_answering) return false;
    // The administered side checks the administrator as the server checked
    // its user: by token and id, which travel inside TLS only, and only to
    // a session that proved its user by a right token.
    const bool proved = server->IsProvedSession(m_answering);
    CTzUser* user = proved && TzGetApp() ? TzGetApp()->GetUser() : nullptr;
    if (logon->m_List1.size() <= kItemId) logon->m_List1.resize(kItemId + 1);
    logon->m_List1[kItemToken] = user ? user->GetUserToken() : std::string();
    logon->m_List1[kItemId] = user ? user->GetUserID() : std::string();
    if (!server->SendToSession(m_answering, logon.get(), proved)) return false;
    logon.release();
    // The session the console administers from now on.
    m_session = m_answering;
    return true;
}

bool CTzRAOSDoc::Send(CTzNetMsg& msg) {
    auto copy = std::make_unique<CTzNetMsg>();
    copy->m_strPeer = msg.m_strPeer;
    copy->m_nType = msg.m_nType;
    copy->m_strText = msg.m_strText;
    copy->m_List1 = msg.m_List1;
    copy->m_List2 = msg.m_List2;
    const bool logon = (copy->m_nType & NETMSG_CODE_MASK) == RAO_SRV_LOGON_REQ;
    if (logon ? !SendLogon(copy) : !SendToClient(copy.get())) {
        TzLog("DAE238 ROSocket is Closed.", 10);
        return false;
    }
    copy.release();
    return true;
}

TzNetReceive CTzRAOSDoc::Receive(CTzNetMsg&, std::chrono::milliseconds) { return TzNetReceive::Closed; }

bool CTzRAOSDoc::SendRequest(uint32_t code, const std::string& text) {
    CTzNetMsg* msg = NewRequest(code, text);
    if (SendToClient(msg)) return true;
    delete msg;  // dropped without a word: no session
    return false;
}

bool CTzRAOSDoc::SendOperation(const std::string& name) { return SendRequest(RUN_PROCESS, name); }

void CTzRAOSDoc::OnOpenFile() { GetSDoc()->RequestFile(kRemoteFile, ""); }

void CTzRAOSDoc::OnStopClient() {
    if (TzMessageBox("VUS123 Are you SURE you want to stop the RAO Client?", MB_YESNO | MB_ICONQUESTION) == IDYES)
        SendRequest(RAO_CLIENT_STOP_REQ, "RAO Client Stop Request");
}

void CTzRAOSDoc::OnShutdownClient() {
    if (TzMessageBox("VUS122 Are you SURE you want to stop the Remote application?", MB_YESNO | MB_ICONQUESTION) ==
        IDYES)
        SendRequest(RAO_SHUTDOWN_REQ, "Application Shutdown Request");
}

// ---------------------------------------------------------------------------
// The view

CTzRAOSV::CTzRAOSV() = default;

void CTzRAOSV::OnInitialUpdate() {
    m_pRAOSD = dynamic_cast<CTzRAOSDoc*>(GetDocument());
    CTzSView::OnInitialUpdate();
    StartLog("Remote Administration Control", 0, 200);
    AddLogLine("Wait for RAO Client to Logon.");
}

intptr_t CTzRAOSV::OnNetMessageMsg(TzWParam wParam, TzLParam lParam) {
    return OnNetMessage(wParam, reinterpret_cast<CTzNetMsg*>(lParam));
}

intptr_t CTzRAOSV::OnNetMessage(TzWParam session, CTzNetMsg* msg) {
    std::unique_ptr<CTzNetMsg> owned(msg);
    if (!msg) return 0;
    TzLog(TzFormat("VUS121 TzNDoc %d [%d] '%s'", static_cast<int>(msg->m_nType), static_cast<int>(msg->m_List1.size()),
                   msg->m_strText.c_str()),
          45);
    if (m_pRAOSD)
        m_pRAOSD->ProcessFromSession(static_cast<int>(session), msg);
    else if (CTzSDoc* sdoc = GetSDoc())
        sdoc->ProcessNetMessage(msg);
    return 0;
}

void CTzRAOSV::OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) {
    auto* msg = dynamic_cast<CTzNetMsg*>(hintObject);
    if (hint == TZ_HINT_FILE_REPLY && msg) {
        OpenFileEditor();
        AddLogLine(TzFormat("DIS146 Remote Operation %d returned %s.", static_cast<int>(msg->m_nType),
                            msg->m_strText.c_str()));
    } else if (hint == TZ_HINT_OPERATION_REPLY && msg) {
        AddLogLine(TzFormat("VUS120 Remote Operation %d returned %s.", static_cast<int>(msg->m_nType),
                            msg->m_strText.c_str()));
        const uint32_t code = msg->m_nType & NETMSG_CODE_MASK;
        const std::string& name = msg->m_strText;
        if (code == GET_ENVIRONMENT || (code == RUN_PROCESS_RPL && tz::EqualNoCase(name, tz::net::kOpGetEnvironment))) {
            ShowEnvironment(msg->m_List1);
        } else if (code == RUN_PROCESS_RPL && tz::EqualNoCase(name, tz::net::kOpGetSystemEnvironment)) {
            ShowSystemEnvironment(msg->m_List1);
        } else if (code == RUN_PROCESS_RPL && tz::EqualNoCase(name, tz::net::kOpGetSystemFiles)) {
            ShowSystemFiles(msg->m_List1);
        } else if (code == RUN_PROCESS_RPL && (tz::EqualNoCase(name, tz::net::kOpDisplayTzBStatus) ||
                                               tz::EqualNoCase(name, tz::net::kOpBuildTzBTables))) {
            for (const std::string& item : msg->m_List1) AddLogLine(item);
        }
    }
    CTzSView::OnUpdate(sender, hint, hintObject);
}

void CTzRAOSV::OpenFileEditor() {
    CTzSDoc* sdoc = GetSDoc();
    // Only a file held for update: the editor takes the file's lock and
    // closes at once without it (a plain read stays in the topic document).
    if (!m_pRAOSD || !sdoc || !sdoc->IsRemote() || sdoc->GetFileName().empty() || !sdoc->IsFileLocked()) return;
    const CRuntimeClass* editor = CRuntimeClass::FromName("CTzFEdit");
    for (CView* view : m_pRAOSD->GetViews())
        if (editor && view->IsKindOf(editor)) return;
    // The document's modified flag is the editor's "file changed" from now
    // on; the log lines before it are no change of the file.
    m_pRAOSD->SetModifiedFlag(false);
    if (auto* frame = dynamic_cast<CTzMFrameWnd*>(AfxGetMainWnd())) frame->EditTopicFileOf(m_pRAOSD);
}

void CTzRAOSV::ShowEnvironment(const std::vector<std::string>& items) {
    if (!m_pRAOSD) return;
    const std::string path = m_pRAOSD->ConfigPath();
    CTzPath maker;
    maker.MakeFile(path);
    m_Config.Clear();
    m_lastEnvironment.clear();
    for (int n = 1; n <= tz::net::kRAOEnvironmentItems && n <= static_cast<int>(items.size()); ++n) {
        const std::string label = TzRAOEnvironmentLabel(n);
        const std::string& item = items[static_cast<std::size_t>(n - 1)];
        m_Config.NewRecord(n, "RAOC", kConfigFields);
        m_Config.SetField(label, kFieldLabel);
        m_Config.SetField(item, kFieldValue);
        m_Config.AppendLine(m_Config.GetCurrentLine());
        m_lastEnvironment.push_back(item);
        AddLogLine(label + item);
    }
    m_Config.SaveTzStr(path);
    m_pRAOSD->RequestSystemFiles();
}

void CTzRAOSV::ShowSystemEnvironment(const std::vector<std::string>& items) {
    for (std::size_t i = 0; i < items.size() && i < std::size(kSystemLabels); ++i) AddLogLine(kSystemLabels[i] + items[i]);
}

void CTzRAOSV::ShowSystemFiles(const std::vector<std::string>& items) {
    m_lstFiles = items;
    for (std::size_t i = 0; i < items.size(); ++i)
        AddLogLine((i < 4 ? std::string(kSystemLabels[i + 1]) : std::string(kGroupEntry)) + items[i]);
}

bool CTzRAOSV::OnModifyEnvironment() {
    if (!m_pRAOSD) return false;
    const std::string path = m_pRAOSD->ConfigPath();
    m_Config.LoadTzStr(path, true);
    const int lines = m_Config.CountLines();
    if (lines <= 0) return false;
    auto msg = std::unique_ptr<CTzNetMsg>(NewRequest(RUN_PROCESS, tz::net::kOpModifyEnvironment));
    // One value per position, so that no later value moves: an inactive
    // record sends what leaves its item as it is.
    for (int n = 1; n <= lines && n <= tz::net::kRAOEnvironmentItems; ++n) {
        const std::string* line = m_Config.GetLine(n);
        if (!line) break;
        m_Config.SetCurrentLine(*line);
        // Each field is read into the table's one field buffer: copied at once.
        auto field = [&](int n) {
            const std::string* text = m_Config.GetField(n);
            return text ? std::optional<std::string>(*text) : std::nullopt;
        };
        const std::optional<std::string> state = field(kFieldState);
        const std::optional<std::string> kind = field(kFieldKind);
        const std::optional<std::string> value = field(kFieldValue);
        const bool active = state == "0" && kind == "RAOC";
        std::string sent;
        if (active && value) {
            sent = *value;
        } else if (IsSecretPosition(n)) {
            sent = tz::net::kRAOHiddenValue;
        } else if (static_cast<std::size_t>(n) <= m_lastEnvironment.size()) {
            sent = m_lastEnvironment[static_cast<std::size_t>(n - 1)];
        } else if (value) {
            sent = *value;
        }
        msg->m_List1.push_back(sent);
    }
    if (!m_pRAOSD->SendToClient(msg.get())) return false;
    msg.release();
    // The secrets never stay in the table in clear.
    for (int n : {tz::net::kRAOPasswordItem, tz::net::kRAOTokenItem}) {
        const std::string* line = m_Config.GetLine(n);
        if (!line) continue;
        m_Config.SetCurrentLine(*line);
        m_Config.SetField(tz::net::kRAOHiddenValue, kFieldValue);
        m_Config.StoreCurrentLine(n);
    }
    m_Config.SaveTzStr(path);
    return true;
}

void CTzRAOSV::OnEditTopicFile() {
    std::string chosen;
    if (!ChooseRAOName(m_lstFiles, chosen) || chosen.empty()) return;
    if (CTzSDoc* sdoc = GetSDoc()) sdoc->RequestFile(chosen, "");
}

void CTzRAOSV::OnEditConfiguration() {
    CTzApp* app = TzGetApp();
    CTzMFrame* frame = app ? app->GetMainFrame() : nullptr;
    if (frame && m_pRAOSD)
        frame->RunTextEditor("VUS120 Run NotePad to change Remote Configuration?", m_pRAOSD->ConfigPath());
}

void CTzRAOSV::OnDisplayStatus() {
    if (m_pRAOSD) m_pRAOSD->SendOperation(tz::net::kOpDisplayTzBStatus);
}

void CTzRAOSV::OnBuildTables() {
    if (m_pRAOSD) m_pRAOSD->SendOperation(tz::net::kOpBuildTzBTables);
}

void CTzRAOSV::OnDestroy() {
    if (m_pRAOSD) {
        CTzNetMsg* stopping = NewRequest(RAO_SERVER_STOPPING, "RAO Server is stopping");
        if (!m_pRAOSD->SendToClient(stopping)) delete stopping;
        // The stop command is queued after the message, which is written first.
        m_pRAOSD->StopRAOServer();
    }
    if (CTzSDoc* sdoc = GetSDoc()) sdoc->SetMode(SDOC_MODE_REMOTE | SDOC_MODE_REMOTE_UPDATE, 0);
    SaveLogInto(m_strLogPath);
    CTzRAOLogView::OnDestroy();
}
