// The node document's command table and its commands: the administration
// sheets, the group list editor, browse-only, access control of the topic
// file, mailing a node, the plug-in launches, the developer test menu and
// the enable rules of commands that the main frame and the editors carry
// out. The focus bar's handlers are in TzNDocFocus.cpp.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QWidget>

#include <optional>

#include "tz/core/TzMFrame.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzItemDlg.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Process.h"
#include "tz/ui/frame/TzFocusBar.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/frame/TzPopupMenus.h"

TZ_BEGIN_MESSAGE_MAP(CTzNDoc, CTzBDoc)
    TZ_ON_COMMAND(33116, OnConfigurationControl)
    TZ_ON_UPDATE_COMMAND_UI(33116, OnUpdateConfigurationControl)
    TZ_ON_COMMAND(33117, OnGroupControl)
    TZ_ON_UPDATE_COMMAND_UI(33117, OnUpdateGroupControl)
    TZ_ON_COMMAND(33118, OnSystemControl)
    TZ_ON_UPDATE_COMMAND_UI(33118, OnUpdateSystemControl)
    TZ_ON_COMMAND(33120, OnEditGroupList)
    TZ_ON_UPDATE_COMMAND_UI(33120, OnUpdateEditGroupList)
    TZ_ON_COMMAND(33113, OnReadOnly)
    TZ_ON_COMMAND(33112, OnAccessControl)
    TZ_ON_COMMAND(33194, OnEMailNode)
    TZ_ON_UPDATE_COMMAND_UI(33194, OnUpdateEMailNode)
    TZ_ON_COMMAND(33193, OnEMailSend)
    TZ_ON_UPDATE_COMMAND_UI(33193, OnUpdateDisable)
    TZ_ON_COMMAND(33069, OnRunDBM)
    TZ_ON_UPDATE_COMMAND_UI(33069, OnUpdateRunDBM)
    TZ_ON_COMMAND(33245, OnTzBTree)
    TZ_ON_COMMAND(33231, OnBuildTzBIndex)
    TZ_ON_COMMAND(33067, OnUpdateProject)
    TZ_ON_COMMAND(32926, OnTestPopup)
    TZ_ON_UPDATE_COMMAND_UI(32926, OnUpdateTestPopup)
    // The focus bar
    TZ_ON_COMMAND(ID_TZ_FOCUS_BAR, OnFocusBar)
    TZ_ON_UPDATE_COMMAND_UI(ID_TZ_FOCUS_BAR, OnUpdateFocusBar)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_GROUP, CBN_DROPDOWN), OnGroupDropDown)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_GROUP, CBN_SELENDOK), OnGroupSelected)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_GROUP, CBN_KILLFOCUS), OnGroupKillFocus)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_SUBJECT, CBN_DROPDOWN), OnSubjectDropDown)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_SUBJECT, CBN_SETFOCUS), OnSubjectSetFocus)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_SUBJECT, CBN_SELENDOK), OnSubjectSelected)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_SUBJECT, CBN_KILLFOCUS), OnSubjectKillFocus)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_TOPIC, CBN_DROPDOWN), OnTopicDropDown)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_TOPIC, CBN_SELENDOK), OnTopicSelected)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_TOPIC, CBN_EDITUPDATE), OnTopicEdited)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_TOPIC, CBN_SELENDCANCEL), OnTopicEditCancel)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_TOPIC, CBN_KILLFOCUS), OnTopicKillFocus)
    TZ_ON_COMMAND(IDC_FOCUS_HIDE_SUBJECT, OnHideSubject)
    TZ_ON_UPDATE_COMMAND_UI(IDC_FOCUS_HIDE_SUBJECT, OnUpdateHideSubject)
    TZ_ON_COMMAND(IDC_FOCUS_LOAD_CHANGES, OnLoadChanges)
    TZ_ON_UPDATE_COMMAND_UI(IDC_FOCUS_LOAD_CHANGES, OnUpdateLoadChanges)
    // Enable rules of commands carried out elsewhere
    TZ_ON_UPDATE_COMMAND_UI(32854, OnUpdateEditNode)
    TZ_ON_UPDATE_COMMAND_UI(32861, OnUpdateLab)
    TZ_ON_UPDATE_COMMAND_UI(32948, OnUpdateEditTopicFile)
    TZ_ON_UPDATE_COMMAND_UI(57600, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(57648, OnUpdateDisable)
TZ_END_MESSAGE_MAP()

namespace {
constexpr uint32_t kUserOptEditNode = 0x200;
constexpr uint32_t kUserOptEditTopicFile = 0x400;
constexpr unsigned kTestMenuId = 229;
const char* const kMailProgram = "xdg-email";

// Whether the desktop's mail program is there, decided once a run.
std::optional<bool>& MailAvailable() {
    static std::optional<bool> available;
    return available;
}

int RuleNumber(const std::string& rule) {
    const char* const rules[] = {"update=author", "update=group", "update=any"};
    for (int n = 0; n < 3; ++n) {
        if (strcasecmp(rule.c_str(), rules[n]) == 0) return n + 1;
    }
    return 0;
}

std::string Format(const char* format, int a, int b, const std::string& name) {
    char text[512];
    std::snprintf(text, sizeof text, format, a, b, name.c_str());
    return text;
}
}  // namespace

void TzForgetMailProgram() { MailAvailable().reset(); }

bool TzRemoveMenuCommand(QMenu* menu, unsigned id) {
    if (!menu) return false;
    QList<QAction*> items = menu->actions();
    for (qsizetype at = 0; at < items.size(); ++at) {
        if (items[at]->isSeparator() || items[at]->data().toUInt() != id || items[at]->menu()) continue;
        menu->removeAction(items[at]);
        items.removeAt(at);
        // A missing neighbour at the menu's edge counts as a separator.
        const bool before = at == 0 || items[at - 1]->isSeparator();
        const bool after = at >= items.size() || items[at]->isSeparator();
        if (before && after && !items.isEmpty()) {
            if (at > 0) menu->removeAction(items[at - 1]);
            else menu->removeAction(items[at]);
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Administration sheets and the group list

namespace {
void RunAdminSheet(CTzApp* app, uint32_t type, const char* log) {
    if (!app) return;
    CTzNetMsg msg;
    msg.m_strPeer = "Adm";
    msg.m_nType = type;
    TzLog(log, 3);
    app->CallDll("TzBDLL02", "TzBSAdmin", &msg);
}
}  // namespace

// Each sheet checks its right itself: a command may arrive without its menu.
void CTzNDoc::OnConfigurationControl() {
    CCmdUI ui(33116);
    OnUpdateConfigurationControl(&ui);
    if (ui.m_bEnabled) RunAdminSheet(m_pApp, 1, "VBS249 Configuration Administration is being run.");
}

void CTzNDoc::OnUpdateConfigurationControl(CCmdUI* ui) {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    ui->Enable(user && user->IsAuthor() && !user->IsSystemMember());
}

void CTzNDoc::OnGroupControl() {
    CCmdUI ui(33117);
    OnUpdateGroupControl(&ui);
    if (ui.m_bEnabled) RunAdminSheet(m_pApp, 2, "VBS250 Group Administration is being run.");
}

void CTzNDoc::OnUpdateGroupControl(CCmdUI* ui) {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    ui->Enable(user && user->IsGroupAdmin() && user->GetOwnedGroupCount() != 0);
}

void CTzNDoc::OnSystemControl() {
    CCmdUI ui(33118);
    OnUpdateSystemControl(&ui);
    if (ui.m_bEnabled) RunAdminSheet(m_pApp, 4, "VBS251 System Administration is being run.");
}

void CTzNDoc::OnUpdateSystemControl(CCmdUI* ui) {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    ui->Enable(user && user->IsSystemAdmin());
}

void CTzNDoc::OnEditGroupList() {
    auto* main = dynamic_cast<CTzMFrame*>(AfxGetMainWnd());
    if (!main || !m_pApp || !m_pApp->IsMultiUser()) return;
    main->RunTextEditor("DAS196 Run NotePad to change Group List?\nRemember to re-Build TzB Tables if modified.",
                        m_pApp->GetTzBaseDir() + "Grp.pth");
}

void CTzNDoc::OnUpdateEditGroupList(CCmdUI* ui) { ui->Enable(m_pApp && m_pApp->IsMultiUser() != 0); }

// ---------------------------------------------------------------------------
// Browse-only

void CTzNDoc::OnReadOnly() {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    const bool on = !m_bBrowseOnly || !(user && user->IsAuthor());
    if (on == m_bBrowseOnly) {
        QApplication::beep();
        return;
    }
    m_bBrowseOnly = on;
    if (user) user->SetNDocOpt10(on);
    if (on) CloseKeptFile();
    TzLog(std::string("DAS193 Browse Only is ") + (on ? "On" : "Off") + ".", 14);
}

// ---------------------------------------------------------------------------
// Access control

void CTzNDoc::OnAccessControl() {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    CTzNode* node = m_pSDoc->GetCNode();
    if (!node || !user) return;
    std::string author, rule;
    node->GetAuthor(author);
    node->GetAccessRule(rule);
    const std::string& name = user->GetUserName();
    const int oldRule = RuleNumber(rule);
    const bool allowed = strcasecmp(author.c_str(), name.c_str()) == 0 && m_pSDoc->CanUpdate(name, false);
    int8_t parentLevel = 0, ownLevel = 0;
    node->GetAccessLevels(parentLevel, ownLevel);
    const std::string nodeName = node->GetNodeName();

    std::unique_ptr<CTzItemDlg> dlg = TzCreateItemDlg(m_pSDoc.get());
    dlg->m_nDefaultSecLevel = uint8_t(parentLevel);
    dlg->m_bPlacesChoosable = false;
    dlg->m_bShowUpdatePermission = true;
    dlg->m_nUpdatePermission = oldRule;
    dlg->m_bShareLevelChangeable = allowed;
    dlg->m_bUpdatePermissionChangeable = allowed;
    dlg->m_strThisItem = nodeName;
    dlg->m_strFocusItem = m_pSDoc->GetFocusArea();
    dlg->m_strGroup = m_pSDoc->GetGroup();
    dlg->m_strSubject = m_pSDoc->GetSubject();
    dlg->m_strTopic = m_pSDoc->GetTitle();
    dlg->m_bNew = false;
    dlg->m_nSecLevel = uint8_t(ownLevel);
    dlg->m_strAuthor = author;
    int cursor = 0;
    dlg->m_bRememberPos = node->GetCursor(nodeName, cursor);
    dlg->m_bRememberPosChangeable = false;
    if (dlg->DoModal() != IDOK || !allowed) return;

    const int newRule = dlg->m_nUpdatePermission;
    const int newLevel = int8_t(dlg->m_nSecLevel & 0xFF);
    // Only a real change is stored and logged; level 0 may be set back.
    if (newRule == oldRule && newLevel == ownLevel) return;
    const bool tookLock = !m_pSDoc->IsFileLocked();
    if (tookLock && !m_pSDoc->LockThisFile(nodeName)) return;
    node->SetUpdateRule(newRule);
    node->SetSecLevel(nodeName, int8_t(newLevel));
    if (!m_pSDoc->SaveFile(tookLock)) {
        TzLog("DAE192 Save Changes Failed.", 2);
        if (tookLock) m_pSDoc->UnLockThisFile(nodeName);
        // Show what is stored, not the changed node.
        const std::string file = m_pSDoc->GetFileName();
        m_pSDoc->ChangeFileNode(file, nodeName);
        return;
    }
    if (newRule != oldRule)
        TzLog(Format("DAS192 Write Permission changed from %d to %d for '%s'.", oldRule, newRule,
                     m_pSDoc->GetFileName()), 0);
    if (newLevel != ownLevel)
        TzLog(Format("DAS192 Security Level changed from %d to %d for '%s'.", ownLevel, newLevel, nodeName), 0);
}

// ---------------------------------------------------------------------------
// Mail

void CTzNDoc::OnEMailNode() {
    CTzNode* node = m_pSDoc->GetCNode();
    const std::string program = TzFindProgram(kMailProgram);
    if (program.empty()) {
        m_strMsg = "DAS221 The mail program is not available.";
        TzLog(m_strMsg, 0);
        TzMessageBox(m_strMsg, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!node) return;
    std::string subject, body;
    node->GetCaption(subject);
    node->GetNodeText(node->GetNodeName(), body);
    // Each text is one argument: no shell sees it.
    const TzProcessResult run = TzStartProcess({program, "--subject", subject, "--body", body}, true);
    if (!run.started || run.exitCode != 0) {
        m_strMsg = "DAS221 Unable to send mail.";
        TzLog(m_strMsg, 0);
        TzMessageBox(m_strMsg, MB_OK | MB_ICONINFORMATION);
    }
}

void CTzNDoc::OnUpdateEMailNode(CCmdUI* ui) {
    if (!TzIsOpt(TZOPT_MAIL)) {
        ui->Enable(false);
        return;
    }
    if (!MailAvailable()) MailAvailable() = !TzFindProgram(kMailProgram).empty();
    ui->Enable(*MailAvailable());
    if (*MailAvailable()) return;
    // Without a mail program the item goes from the main window's menus.
    if (CMDIFrameWnd* main = AfxGetMainWnd(); main && main->GetWidget()) {
        for (QMenu* menu : main->GetWidget()->findChildren<QMenu*>()) TzRemoveMenuCommand(menu, ui->m_nID);
    }
}

void CTzNDoc::OnEMailSend() {}

void CTzNDoc::OnUpdateDisable(CCmdUI* ui) { ui->Enable(false); }

// ---------------------------------------------------------------------------
// Plug-in launches and the test menu

void CTzNDoc::OnRunDBM() {
    if (m_pApp && TzIsOpt(TZOPT_DBM)) m_pApp->CallDll("TzBDLL10", "RunDBM", nullptr);
}
// Greyed while the database manager's switch is off.
void CTzNDoc::OnUpdateRunDBM(CCmdUI* ui) { ui->Enable(TzIsOpt(TZOPT_DBM)); }

void CTzNDoc::OnTzBTree() {
    if (m_pApp) m_pApp->CallDll("TzBDLL16", "RunTzTree", nullptr);
}

void CTzNDoc::OnBuildTzBIndex() {
    if (!m_pApp) return;
    CTzNetMsg msg;
    msg.m_strPeer = "Adm";
    msg.m_nType = 0x1000000;
    m_pApp->CallDll("TzBDLL03", "BuildTzBIndex", &msg);
}

void CTzNDoc::OnUpdateProject() {
    if (m_pApp) m_pApp->CallDll("TzBDLL20", "UpdateProject", nullptr);
}

// Greyed without the test switch, under which alone the menu opens.
void CTzNDoc::OnUpdateTestPopup(CCmdUI* ui) { ui->Enable(TzIsOpt(TZOPT_TEST)); }

void CTzNDoc::OnTestPopup() {
    CMDIFrameWnd* main = AfxGetMainWnd();
    if (!TzIsOpt(TZOPT_TEST) || !main || !main->GetWidget()) return;
    std::unique_ptr<QMenu> menu(TzLoadPopupMenu(kTestMenuId, 0));
    if (!menu) return;
    QObject::connect(menu.get(), &QMenu::triggered, main->GetWidget(),
                     [main](QAction* a) { main->RunCommand(a->data().toUInt()); });
    menu->exec(main->GetWidget()->mapToGlobal(QPoint(10, 10)));
}

// ---------------------------------------------------------------------------
// Enable rules for the editors and the developer view

void CTzNDoc::OnUpdateEditNode(CCmdUI* ui) {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    if (!user) return;
    ui->Enable(user->TestUserOpt(kUserOptEditNode) && m_bModifyAllowed);
    ui->SetCheck(m_bNodeEditActive ? 1 : 0);
}

void CTzNDoc::OnUpdateEditTopicFile(CCmdUI* ui) {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    ui->Enable(user && user->TestUserOpt(kUserOptEditTopicFile) && m_bModifyAllowed);
}

void CTzNDoc::OnUpdateLab(CCmdUI* ui) {
    ui->Enable(TzIsOpt(TZOPT_DEVVIEW));
    ui->SetCheck(m_bDevViewActive ? 1 : 0);
}
