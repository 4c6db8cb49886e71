// The main frame's command table: the menus, accelerators and tool bar kept
// as data in resources/menus (the menus follow the active window's
// template), the commands that start plug-ins, open the program's own views
// and documents, edit tables in the text editor or drive the network
// manager, their feature switches and update rules, and the recent files.
#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <strings.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "tz/core/TzEvent.h"
#include "tz/core/TzNet.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/RecentFiles.h"
#include "tz/gui/Text.h"
#include "tz/gui/View.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/net/TzNetManager.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/StringTable.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/frame/TzPopupMenus.h"

// ---------------------------------------------------------------------------
// The tables

const std::vector<TzFrameLaunch>& TzFrameLaunches() {
    using V = TzFrameLaunch::Via;
    static const std::vector<TzFrameLaunch> launches = {
        {33130, V::Dll, "TzBDLL14", "RunLab", TZOPT_LAB},
        {32861, V::Dll, "TzBDLL12", "RunDEV", TZOPT_DEVVIEW},
        {33236, V::Dll, "TzBDLL22", "RunBView", TZOPT_LAB},
        {33221, V::Dll, "TzBDLL27", "RunEMSC", 0},
        {33264, V::Dll, "TzBDLL16", "CloseTzTree", 0},
        {32919, V::Dll, "TzBDLL03", "BuildTzBTables", 0},
        {33212, V::DllWithMessage, "TzBDLL01", "Wiz00", 0},
        {32785, V::Dll, "TzBDLL04", "RunTips", 0},
        {33069, V::Dll, "TzBDLL10", "RunDBM", TZOPT_DBM},
        {33281, V::Dll, "TzBDLL40", "RunRef", TZOPT_REFERENCE},
        {32957, V::Admin, "TzBDLL02", "TzBSettings", 0},
        {33046, V::Admin, "TzBDLL02", "RestoreDefaults", 0},
        {57667, V::Dll2, "TzBDLL19", "ShowHelp", 0},
        {57670, V::Dll2, "TzBDLL19", "ShowHelp", 0},
        {57671, V::Dll2, "TzBDLL19", "ShowHelp", 0},
        {32776, V::Test, "TzBDLL50", "RunTzPath", 0},
        {33083, V::Test, "TzBDLL50", "RunTest", 0},
        {33252, V::Test, "TzBDLL50", "RunNetOpr", 0},
        {33251, V::Test, "TzBDLL50", "CancelUser", 0},
        {33087, V::Test, "TzBDLL50", "RunTestPhone", 0},
        {33086, V::Test, "TzBDLL50", "RunVoiceLab", 0},
        {33085, V::Test, "TzBDLL50", "RunTestDLL", 0},
        {33089, V::Test, "TzBDLL50", "RunTestOther", 0},
        {33092, V::Test, "TzBDLL50", "RunStrTest", 0},
        {33098, V::Test, "TzBDLL50", "RunTestFunc", 0},
        {33079, V::Phone, "TzBDLL30", "RunPhone", 0},
        {33080, V::Speech, "TzBDLL31", "RunListen", 0},
        {33081, V::Speech, "TzBDLL31", "RunMicWizard", 0},
        {33082, V::Speech, "TzBDLL31", "BuildWavFile", 0},
        {33084, V::Speech, "TzBDLL31", "RunWavEdit", 0},
        {33088, V::Speech, "TzBDLL31", "ViewPhoneLog", 0},
    };
    return launches;
}

const std::vector<TzFrameSwitchedCommand>& TzFrameSwitchedCommands() {
    static const std::vector<TzFrameSwitchedCommand> commands = {
        {32854, TZOPT_EDITNODE},     // Edit Node
        {32948, TZOPT_FILEEDIT},     // Edit Topic File
        {32862, TZOPT_LAB},          // Edit Configuration (the rich-edit node editor)
        {33178, TZOPT_CHAT_SERVER},  // Chat Server
        {33197, TZOPT_CHAT_SERVER},  // Clear Discussion
        {32941, TZOPT_TEST},         // logging on and off
        {32849, TZOPT_TEST},
    };
    return commands;
}

namespace {
// Tables and batch files that open in the text editor after a question.
struct TextEdit {
    unsigned id;
    const char* question;
    const char* file;       // in the knowledge-base folder; null: stringId
    unsigned stringId;
};
const TextEdit kTextEdits[] = {
    {33272, "WAS154 Run NotePad to change Event Table?\nRemember to re-Load Event if modified.", "EList.dbf", 0},
    {33041, "WAS142 Run NotePad to change Path Table?\nRemember to re-Build TzB Tables if modified.", nullptr, 61459},
    {33042, "WAS125 Run NotePad to change WinTzB backup process?", nullptr, 61456},
    {33065, "WAS132 Run NotePad to change WinTzB system backup process?", nullptr, 61476},
};

// Documents of the knowledge-base folder that commands open.
struct DocOpen {
    unsigned id;
    uint32_t sw;
    const char* logText;  // logged at level 3 first; null: none
    const char* file;
};
const DocOpen kDocOpens[] = {
    {33181, TZOPT_CHAT_CLIENT, "WAS146 Chat Client is Starting.", "ChatP00.Net"},
    {33233, TZOPT_SUPPORT_CHAT, "WAS148 Support Chat Client is Starting.", "Support.net"},
    {33207, TZOPT_PRODUCTION, nullptr, "Remote01.rop"},
    {CTzMFrameWnd::kBeginRAOSessionCommand, TZOPT_RAO_SESSION, nullptr, "TzBRAO00.ra0"},
};

template <class T, size_t N>
const T* FindEntry(const T (&table)[N], unsigned id) {
    for (const T& e : table)
        if (e.id == id) return &e;
    return nullptr;
}

const TzFrameLaunch* FindLaunch(unsigned id) {
    for (const TzFrameLaunch& l : TzFrameLaunches())
        if (l.id == id) return &l;
    return nullptr;
}

bool OnSwitch(uint32_t sw) { return sw == 0 || TzIsOpt(sw); }

const char* const kRecentMarker = "@recent";
constexpr unsigned kMainMenuId = 128;
constexpr unsigned kEditorTemplateId = 131;
constexpr unsigned kBrowseViewCommand = 33236;  // Browse the Knowledge Base
}  // namespace

// ---------------------------------------------------------------------------
// Running table commands

bool CTzMFrameWnd::OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) {
    // Over the routing: a document's own update rule for the command (the
    // node document's Edit Node) must not enable what the frame's handler
    // will not do; its check mark stays.
    if (call != TzCmdCall::Probe && SwitchedOff(id)) {
        if (call == TzCmdCall::Update && ui) {
            CMDIFrameWnd::OnCmdMsg(id, call, ui);
            ui->Enable(false);
        }
        return true;
    }
    if (CMDIFrameWnd::OnCmdMsg(id, call, ui)) return true;
    const bool recent = id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + 16;
    if (!recent && !FindLaunch(id) && !FindEntry(kTextEdits, id) && !FindEntry(kDocOpens, id)) return false;
    if (call == TzCmdCall::Update && ui && !recent && !TableCommandReady(id)) ui->Enable(false);
    if (call == TzCmdCall::Run) {
        if (recent) OpenRecentFile(static_cast<int>(id - ID_FILE_MRU_FILE1));
        else RunTableCommand(id);
    }
    return true;
}

// A command whose feature switch is off shows greyed rather than doing
// nothing; so does the browse view, which opens only on a node document.
bool CTzMFrameWnd::TableCommandReady(unsigned id) {
    if (const TzFrameLaunch* l = FindLaunch(id)) {
        if (!OnSwitch(l->sw)) return false;
        return id != kBrowseViewCommand || GetActiveNodeDoc() != nullptr;
    }
    if (const DocOpen* d = FindEntry(kDocOpens, id)) return OnSwitch(d->sw);
    return true;
}

bool CTzMFrameWnd::SwitchedOff(unsigned id) {
    const auto& commands = TzFrameSwitchedCommands();
    const auto it = std::find_if(commands.begin(), commands.end(),
                                 [id](const TzFrameSwitchedCommand& c) { return c.id == id; });
    if (it == commands.end() || TzIsOpt(it->sw)) return false;
    CMDIChildWnd* child = MDIGetActive();
    return !(child && child->OnCmdMsg(id, TzCmdCall::Probe, nullptr));
}

int CTzMFrameWnd::RunTableCommand(unsigned id) {
    if (!m_pApp) return 0;
    if (const TzFrameLaunch* l = FindLaunch(id)) {
        if (!OnSwitch(l->sw)) return 0;
        using V = TzFrameLaunch::Via;
        switch (l->via) {
        case V::Dll: return m_pApp->CallDll(l->plugin, l->exportName, nullptr);
        case V::Dll2: return m_pApp->CallDll2(l->plugin, l->exportName, nullptr, nullptr);
        case V::DllWithMessage: {
            CTzNetMsg msg;
            return m_pApp->CallDll(l->plugin, l->exportName, &msg);
        }
        case V::Admin: return m_pApp->CallAdminDll(l->exportName);
        case V::Test: return m_pApp->CallTestDll(l->exportName);
        case V::Phone: return m_pApp->CallPhoneDll(l->exportName);
        case V::Speech: return m_pApp->CallSpeechDll(l->exportName);
        }
        return 0;
    }
    if (const TextEdit* e = FindEntry(kTextEdits, id)) {
        std::string name = e->file ? e->file : std::string();
        if (!e->file && !TzLoadString(e->stringId, name)) return 0;
        return RunTextEditor(e->question, m_pApp->GetTzBaseDir() + name) ? 1 : 0;
    }
    if (const DocOpen* d = FindEntry(kDocOpens, id)) {
        if (!OnSwitch(d->sw)) return 0;
        if (d->logText) TzLog(d->logText, 3);
        return AfxGetDocManager()->OpenDocumentFile(m_pApp->GetTzBaseDir() + d->file) ? 1 : 0;
    }
    return 0;
}

void CTzMFrameWnd::OpenRecentFile(int n) {
    TzRecentFileList* recent = AfxGetRecentFileList();
    if (!recent || n >= static_cast<int>(recent->Entries().size())) return;
    const std::string path = recent->Entries()[static_cast<size_t>(n)];
    if (!AfxGetDocManager()->OpenDocumentFile(path)) recent->Remove(n);
}

// ---------------------------------------------------------------------------
// Views and editors on the active node document

namespace {
// The editor template's (131) template for that view class; null when the
// program has none.
CDocTemplate* EditorTemplate(const CRuntimeClass* viewClass) {
    if (!viewClass) return nullptr;
    for (const auto& tmpl : AfxGetDocManager()->GetTemplates()) {
        if (tmpl->GetResourceId() == kEditorTemplateId && tmpl->GetViewClass() == viewClass) return tmpl.get();
    }
    return nullptr;
}
}  // namespace

// View TzB Browse: the active node document's node view comes forward, or
// a new one opens; without a node document nothing happens. The browse view
// of the plug-in is its own command (33236).
void CTzMFrameWnd::OnViewBrowse() { BrowseNodes(); }

// Step 1 the class, step 2 the document, step 3 the new view.
int CTzMFrameWnd::OpenEditor(const char* className, bool countTemplates) {
    const CRuntimeClass* viewClass = CRuntimeClass::FromName(className);
    CTzNDocLink* doc = GetActiveNodeDoc();
    if (!doc) return 2;
    if (ActivateViewOfClass(doc, viewClass)) return 0;
    if (countTemplates) CountDocTemplates(viewClass);
    CView* view = OpenViewOfClass(EditorTemplate(viewClass), doc, viewClass);
    if (!view) return 3;
    return 0;
}

void CTzMFrameWnd::OnEditNode() {
    if (!m_pApp || !TzIsOpt(TZOPT_EDITNODE)) return;
    TzLog("WAS101 Start CTzMFrame OnEditNode.", 16);
    const int step = OpenEditor("CTzNEdit", true);
    if (step != 0) {
        const uint32_t cls = 2, function = 101, event = 2;
        m_pApp->LogEventFailure(cls | (function << 16), static_cast<uint32_t>(step) | (event << 16), step);
    }
    TzLog("WAS101 ------------------------------------", 16);
}

void CTzMFrameWnd::OnEditTopicFile() {
    if (TzIsOpt(TZOPT_FILEEDIT)) OpenEditor("CTzFEdit", false);
}

CView* CTzMFrameWnd::EditTopicFileOf(CTzNDocLink* doc) {
    const CRuntimeClass* viewClass = CRuntimeClass::FromName("CTzFEdit");
    if (!doc || !viewClass) return nullptr;
    if (CView* open = ActivateViewOfClass(doc, viewClass)) return open;
    return OpenViewOfClass(EditorTemplate(viewClass), doc, viewClass);
}

void CTzMFrameWnd::OnEditConfiguration() {
    if (!TzIsOpt(TZOPT_LAB)) return;
    // The rich-edit node editor opens on the node editor's template: the
    // first time, a template like it with the rich-edit view joins the
    // program's templates, so that its frames and menus are the editor's.
    const CRuntimeClass* viewClass = CRuntimeClass::FromName("CTzSEdit");
    CDocTemplate* node = EditorTemplate(CRuntimeClass::FromName("CTzNEdit"));
    if (viewClass && node && !EditorTemplate(viewClass)) {
        std::string docString;
        for (int i = CDocTemplate::windowTitle; i <= CDocTemplate::regFileTypeName; ++i)
            docString += (i ? "\n" : "") + node->GetDocString(static_cast<CDocTemplate::DocStringIndex>(i));
        AfxGetDocManager()->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
            kEditorTemplateId, docString, node->GetDocClass(), node->GetFrameClass(), viewClass));
    }
    OpenEditor("CTzSEdit", true);
}

// ---------------------------------------------------------------------------
// Network, events and the rest

namespace {
// The network layer's manager, for the commands outside the manager's
// ordered operations; null without one.
CTzNetManager* NetManager(CTzNet* net) { return dynamic_cast<CTzNetManager*>(net); }

// A command's state as the network manager sets it.
class CmdUpdate : public CTzCmdUpdate {
public:
    explicit CmdUpdate(CCmdUI* ui) : m_ui(ui) {}
    void Enable(bool on) override { m_ui->Enable(on); }
    void SetCheck(int check) override { m_ui->SetCheck(check); }

private:
    CCmdUI* m_ui;
};
}  // namespace

CTzNet* CTzMFrameWnd::Net() const { return m_pApp ? m_pApp->GetNet() : nullptr; }

void CTzMFrameWnd::OnWhoAmI() {
    CTzNet* net = Net();
    if (!net || !net->WhoAmI()) TzMessageBox("WAS149 Network Server(s) Inactive", MB_OK, "Status display");
}

void CTzMFrameWnd::OnViewTaskList() {
    if (CTzNet* net = Net()) net->ShowTaskList();
}

void CTzMFrameWnd::OnChatServer() {
    if (!TzIsOpt(TZOPT_CHAT_SERVER)) return;
    if (CTzNetManager* net = NetManager(Net())) net->ToggleChatServer();
}

void CTzMFrameWnd::OnClearDiscussion() {
    if (!TzIsOpt(TZOPT_CHAT_SERVER)) return;
    if (CTzNetManager* net = NetManager(Net())) net->ClearDiscussion();
}

// A running node server is stopped even with publishing switched off; a new
// one starts only with it.
void CTzMFrameWnd::OnPublishTzB() {
    CTzNetManager* net = NetManager(Net());
    if (net && (net->IsRSOServerRunning() || TzIsOpt(TZOPT_PUBLISH))) net->ToggleRSOServer();
}

void CTzMFrameWnd::OnHangUp() {
    if (CTzNet* net = Net()) net->HangUp();
}

void CTzMFrameWnd::OnLoadNetTable() {
    if (CTzNet* net = Net()) net->ReloadNetTable();
}

void CTzMFrameWnd::OnDisplayNetworkStatus() {
    std::string text;
    CTzNet* net = Net();
    if (net && net->CheckStatus(text)) return;  // each server shows its own status
    text = "WAS137 Network Server(s) Inactive";
    if (auto* doc = dynamic_cast<CTzNDoc*>(GetActiveNodeDoc())) {
        std::string status;
        if (doc->GetNetStatusText(status)) text = status;
    }
    TzMessageBox(text, MB_OK, "Network Status display");
}

void CTzMFrameWnd::OnLoadEventList() {
    if (auto* events = dynamic_cast<CTzEvent*>(m_pApp ? m_pApp->GetComponent("TzEvent") : nullptr))
        events->LoadEventTable();
}

void CTzMFrameWnd::OnSupportSite() {
    const std::string site =
        m_pApp ? m_pApp->GetProfileString("Function", "SupportSite", "https://www.example.org/support/") : "";
    if (!site.empty()) RunWebBrowser(site + "help.htm");
}

void CTzMFrameWnd::OnSwitchToRefSummary() {
    if (TzIsOpt(TZOPT_TEST)) OnShowRefSummary(0, 0);
    else if (m_pApp) m_pApp->ShowTextInactive();
}

void CTzMFrameWnd::OnTestDllCall() {
    if (m_pApp) m_pApp->ShowTextInactive();
}

void CTzMFrameWnd::OnTestCRect() {}

void CTzMFrameWnd::OnSwitchLogFiles() { SwitchLogFiles(); }

// ---------------------------------------------------------------------------
// Update rules

namespace {
void EnableForUserOpt(CCmdUI* ui, uint32_t sw, uint32_t userOpt, CTzUser* user) {
    if (!TzIsOpt(sw)) {
        ui->Enable(false);
        return;
    }
    if (user) ui->Enable(user->TestUserOpt(userOpt));
}
}  // namespace

CTzUser* CTzMFrameWnd::CurrentUser() const { return m_pApp ? m_pApp->GetUser() : nullptr; }

void CTzMFrameWnd::OnUpdateEditNode(CCmdUI* ui) { EnableForUserOpt(ui, TZOPT_EDITNODE, 0x200, CurrentUser()); }
void CTzMFrameWnd::OnUpdateEditTopicFile(CCmdUI* ui) { EnableForUserOpt(ui, TZOPT_FILEEDIT, 0x400, CurrentUser()); }

void CTzMFrameWnd::OnUpdateAuthorEdit(CCmdUI* ui) {
    if (CTzUser* user = CurrentUser()) ui->Enable(user->IsAuthor() != 0);
}

void CTzMFrameWnd::OnUpdateUserChat(CCmdUI* ui) {
    CTzNet* net = m_pApp ? m_pApp->GetNet() : nullptr;
    ui->Enable(net && net->TestNetOpt(0x1));
}

void CTzMFrameWnd::OnUpdateChatServer(CCmdUI* ui) {
    CmdUpdate update(ui);
    if (CTzNetManager* net = NetManager(Net())) net->OnUpdateChatServer(update);
}

// Greyed while publishing is switched off and no node server runs to stop.
void CTzMFrameWnd::OnUpdateRSOServer(CCmdUI* ui) {
    CmdUpdate update(ui);
    CTzNetManager* net = NetManager(Net());
    ui->Enable(net && (net->IsRSOServerRunning() || TzIsOpt(TZOPT_PUBLISH)));
    if (net) net->OnUpdateRSOServer(update);
}

void CTzMFrameWnd::OnUpdateHangUp(CCmdUI* ui) {
    CmdUpdate update(ui);
    if (CTzNet* net = Net()) net->OnUpdateHangUp(update);
}

void CTzMFrameWnd::OnUpdateOpenReference(CCmdUI* ui) { ui->Enable(TzIsOpt(TZOPT_REFERENCE)); }
void CTzMFrameWnd::OnUpdateRunDBM(CCmdUI* ui) { ui->Enable(TzIsOpt(TZOPT_DBM)); }
void CTzMFrameWnd::OnUpdateDisable(CCmdUI* ui) { ui->Enable(false); }

void CTzMFrameWnd::OnUpdateRecentFile(CCmdUI* ui) {
    TzRecentFileList* recent = AfxGetRecentFileList();
    ui->Enable(recent && !recent->Entries().empty());
}

// ---------------------------------------------------------------------------
// Menus, accelerators and the tool bar from the resources

void CTzMFrameWnd::LoadMenus(unsigned menuId) {
    auto* window = static_cast<QMainWindow*>(GetWidget());
    if (!window) return;
    if (TzMenuResource(menuId).empty()) menuId = kMainMenuId;
    m_nMenuId = menuId;
    window->menuBar()->clear();
    m_recentMenu = nullptr;
    for (QAction* a : window->actions()) a->setShortcut(QKeySequence());
    std::map<std::string, QMenu*> topMenus;
    for (const TzPopupData& popup : TzMenuResource(menuId)) {
        if (popup.name == "@accelerators") {
            // A command may have several keys: each line adds one.
            for (const TzMenuItem& item : popup.items) {
                QAction* a = item.id ? CommandAction(item.id, std::string()) : nullptr;
                if (!a) continue;
                QList<QKeySequence> keys = a->shortcuts();
                keys.append(QKeySequence(TzToQString(item.text)));
                a->setShortcuts(keys);
            }
            continue;
        }
        if (!popup.name.empty() && popup.name[0] == '@') continue;
        QMenu* menu = nullptr;
        const size_t sub = popup.name.find('>');
        if (sub == std::string::npos) {
            menu = AddMenu(popup.name);
            topMenus[popup.name] = menu;
        } else {
            menu = AddSubMenu(topMenus, popup.name.substr(0, sub), popup.name.substr(sub + 1));
        }
        if (!menu) continue;
        for (const TzMenuItem& item : popup.items) {
            if (item.id == 0) menu->addSeparator();
            else if (item.text == kRecentMarker) FillRecentFiles(menu);
            else AddMenuCommand(menu, item.id, item.text, QKeySequence());
        }
    }
}

// "[Top>Sub]": the sub-menu Sub at the end of the menu Top named before it
// (made when there is none yet); its items show their state when it opens.
QMenu* CTzMFrameWnd::AddSubMenu(std::map<std::string, QMenu*>& topMenus, const std::string& top,
                                const std::string& title) {
    auto it = topMenus.find(top);
    QMenu* parent = it != topMenus.end() ? it->second : (topMenus[top] = AddMenu(top));
    if (!parent) return nullptr;
    QMenu* menu = parent->addMenu(TzToQString(title));
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
        const QList<QAction*> items = menu->actions();
        UpdateCommandActions(std::vector<QAction*>(items.begin(), items.end()));
    });
    return menu;
}

// The recent files go where the resource's marker is; the menu is filled
// again each time it shows.
void CTzMFrameWnd::FillRecentFiles(QMenu* menu) {
    m_recentMenu = menu;
    QAction* marker = menu->addSeparator();
    marker->setVisible(false);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu, marker] {
        if (menu != m_recentMenu) return;
        for (QAction* a : m_recentActions) menu->removeAction(a);
        m_recentActions.clear();
        TzRecentFileList* recent = AfxGetRecentFileList();
        if (!recent) return;
        const QList<QAction*> items = menu->actions();
        const int at = static_cast<int>(items.indexOf(marker));
        QAction* before = at + 1 < items.size() ? items[at + 1] : nullptr;
        for (size_t n = 0; n < recent->Entries().size(); ++n) {
            const std::string text = "&" + std::to_string(n + 1) + " " + recent->Entries()[n];
            QAction* a = CommandAction(ID_FILE_MRU_FILE1 + static_cast<unsigned>(n), text);
            a->setText(TzToQString(text));
            menu->insertAction(before, a);
            m_recentActions.push_back(a);
        }
    });
}

std::vector<unsigned> CTzMFrameWnd::MenuCommandIds() const {
    std::vector<unsigned> ids;
    auto* window = static_cast<QMainWindow*>(GetWidget());
    if (!window) return ids;
    std::vector<QMenu*> menus;
    for (QAction* top : window->menuBar()->actions())
        if (top->menu()) menus.push_back(top->menu());
    for (size_t n = 0; n < menus.size(); ++n) {
        for (QAction* a : menus[n]->actions()) {
            if (a->menu()) menus.push_back(a->menu());
            else if (a->data().isValid()) ids.push_back(a->data().toUInt());
        }
    }
    return ids;
}

// The menus of the active child's template: the frame's own when it has
// them, else the document's, unless the active view is a second view of
// another template (an editor opened on a node document), whose menus are
// then those of the view's template.
unsigned CTzMFrameWnd::ActiveChildMenuId() const {
    CMDIChildWnd* child = MDIGetActive();
    if (const unsigned own = child ? child->GetOwnMenuId() : 0) return own;
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    CDocTemplate* tmpl = doc ? doc->GetDocTemplate() : nullptr;
    if (!tmpl) return kMainMenuId;
    if (CView* view = child->GetActiveView(); view && tmpl->GetViewClass() != view->GetRuntimeClass()) {
        if (CDocTemplate* own = AfxGetDocManager()->FindTemplate(doc->GetRuntimeClass(), view->GetRuntimeClass()))
            tmpl = own;
    }
    return tmpl->GetResourceId();
}

void CTzMFrameWnd::FollowActiveChild() {
    QMdiArea* area = GetMdiArea();
    if (!area) return;
    // Queued: a child window that goes activates the next one while it is
    // being destroyed; the menus change once that is over.
    QObject::connect(
        area, &QMdiArea::subWindowActivated, area,
        [this](QMdiSubWindow*) {
            const unsigned id = ActiveChildMenuId();
            if (id != m_nMenuId) LoadMenus(id);
        },
        Qt::QueuedConnection);
}
