// The node document's side of the focus bar: creating and toggling the bar,
// filling its boxes from the list requests, creating a group or subject
// typed into them, hiding a subject and offering the table rebuild.
#include <QApplication>
#include <QWidget>

#include "tz/core/TzD.h"
#include "tz/core/TzUser.h"
#include "tz/gui/ComboBox.h"
#include "tz/gui/View.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzItemNames.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPath.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/frame/TzFocusBar.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"  // IDC_FOCUS_TOPIC

namespace {
const char* const kAdminPlugin = "TzBDLL02";
const char* const kPeerAdm = "Adm";

std::string Quoted(const char* format, const std::string& a, const std::string& b = {}) {
    std::string text = format;
    for (const std::string* arg : {&a, &b}) {
        const size_t at = text.find("%s");
        if (at == std::string::npos) break;
        text.replace(at, 2, *arg);
    }
    return text;
}
}  // namespace

// ---------------------------------------------------------------------------
// The bar

CWnd* CTzNDoc::ShowFocusBarIn() {
    auto* main = dynamic_cast<CTzMFrameWnd*>(AfxGetMainWnd());
    if (!main) return nullptr;
    if (CWnd* found = main->GetDescendantWindow(TZ_ID_FOCUSBAR)) return found;
    if (!TzCreateFocusBar(main, main->m_wndFocusBar)) return nullptr;
    main->m_wndFocusBar.ShowWindow(SW_SHOW);
    OnGroupDropDown();
    const auto views = GetViews();
    if (!views.empty() && views.front()->GetWidget()) views.front()->GetWidget()->setFocus();
    return nullptr;
}

void CTzNDoc::OnFocusBar() {
    CWnd* bar = ShowFocusBarIn();
    if (!bar) return;
    bar->ShowWindow(bar->IsWindowVisible() ? SW_HIDE : SW_SHOW);
}

void CTzNDoc::OnUpdateFocusBar(CCmdUI* ui) {
    CWnd* bar = TzFindFocusBar();
    ui->SetCheck(bar && bar->IsWindowVisible() ? 1 : 0);
}

void CTzNDoc::ShowFocusBar() {
    if (TzIsOpt(TZOPT_TEST)) TzLog("DAS234 CTzNDoc ShowFocusBar.", 29);
    if (CWnd* bar = ShowFocusBarIn()) bar->ShowWindow(SW_SHOW);
}

// ---------------------------------------------------------------------------
// Fills

void CTzNDoc::FillBox(unsigned id, CTzNetMsg& msg, bool (CTzNDoc::*request)(CTzNetMsg*)) {
    CComboBox* box = TzFocusBox(TzFindFocusBar(), id);
    if (!box) return;
    msg.m_strPeer = kPeerAdm;
    if (!(this->*request)(&msg)) msg.m_List1.clear();  // a failed request leaves the box empty
    TzFillFocusBox(*box, msg.m_List1);
}

void CTzNDoc::OnGroupDropDown() {
    if (!TzFindFocusBar()) return;
    CTzNetMsg msg;
    FillBox(IDC_FOCUS_GROUP, msg, &CTzNDoc::RequestGroupList);
}

void CTzNDoc::FillSubjects(const std::string& group) {
    CTzNetMsg msg;
    msg.m_strText = group;
    FillBox(IDC_FOCUS_SUBJECT, msg, &CTzNDoc::RequestSubjectList);
}

void CTzNDoc::FillTopics(const std::string& subject) {
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    const CTzSLE* entry = paths ? paths->FindSubject(subject) : nullptr;
    if (!entry) return;  // an unknown subject leaves the Topic box as it was
    CTzNetMsg msg;
    msg.m_nType = uint32_t(entry->m_nDID) << 16;
    FillBox(IDC_FOCUS_TOPIC, msg, &CTzNDoc::RequestTopicList);
}

void CTzNDoc::OnSubjectDropDown() {
    if (CWnd* bar = TzFindFocusBar()) FillSubjects(TzFocusBoxText(bar, IDC_FOCUS_GROUP));
}

void CTzNDoc::OnSubjectSetFocus() { OnSubjectDropDown(); }

void CTzNDoc::OnTopicDropDown() {
    if (CWnd* bar = TzFindFocusBar()) FillTopics(TzFocusBoxText(bar, IDC_FOCUS_SUBJECT));
}

namespace {
// A Topic box notification handed on to the document's node view.
void ToNodeView(CView* view, unsigned code) {
    if (view) view->OnCmdMsg(TzControlNotification(IDC_FOCUS_TOPIC, code), TzCmdCall::Run, nullptr);
}
}  // namespace

void CTzNDoc::OnTopicSelected() { ToNodeView(GetNodeView(), CBN_SELENDOK); }
void CTzNDoc::OnTopicEdited() { ToNodeView(GetNodeView(), CBN_EDITUPDATE); }
void CTzNDoc::OnTopicEditCancel() { ToNodeView(GetNodeView(), CBN_SELENDCANCEL); }

// Only a typed name is taken when the box is left: merely passing through
// the box leaves the focus with the editor.
void CTzNDoc::OnTopicKillFocus() {
    auto* view = dynamic_cast<CTzNView*>(GetNodeView());
    if (view && (view->m_nFocusBarFlags & TZ_FOCUS_TOPIC_EDITED)) ToNodeView(view, CBN_KILLFOCUS);
}

// On a selection the edit text is not yet the picked item: take the item.
void CTzNDoc::OnGroupSelected() {
    CWnd* bar = TzFindFocusBar();
    if (!bar) return;
    FillSubjects(TzFocusBoxSelected(bar, IDC_FOCUS_GROUP));
    OnSubjectSelected();
}

void CTzNDoc::OnSubjectSelected() {
    if (CWnd* bar = TzFindFocusBar()) FillTopics(TzFocusBoxSelected(bar, IDC_FOCUS_SUBJECT));
}

// ---------------------------------------------------------------------------
// New group and subject, hiding a subject

bool CTzNDoc::CanChangeStructure() {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    return user && user->IsAuthor();
}

void CTzNDoc::FillPathMessage(CTzNetMsg& msg, const std::string& group, const std::string& subject) {
    std::string drive, prefix;
    m_pApp->GetParmValue("TzBDrive", drive);
    m_pApp->GetParmValue("TzBPrefix", prefix);
    msg.m_strPeer = kPeerAdm;
    msg.m_nType = 1;
    msg.m_strText = "Path";
    msg.m_List1 = {m_pApp->GetProfileString("Configuration", "DefaultDrive", drive),
                   m_pApp->GetProfileString("TzBase", "TzBaseID", m_pApp->GetTzBaseID()), group, subject, prefix};
}

void CTzNDoc::OnGroupKillFocus() {
    CWnd* bar = TzFindFocusBar();
    CComboBox* box = TzFocusBox(bar, IDC_FOCUS_GROUP);
    if (!box) return;
    const std::string name = TzFocusBoxText(bar, IDC_FOCUS_GROUP);
    if (TzFocusBoxHasItem(*box, name) || !CanChangeStructure()) return;
    if (!tz::IsPlaceName(name, tz::kMaxGroupNameLength)) {
        TzMessageBox(tz::InvalidNameText("DAS228", "Group", name), MB_OK);
        return;
    }
    if (TzMessageBox(Quoted("DAS228 Create new Group = '%s'?", name), MB_YESNO) != IDYES) return;
    TzLog(Quoted("DAS228 Create new Group = '%s'.", name), 3);
    TzLog(Quoted("DAS228 Create new Subject = '%s' in Group '%s'.", name, name), 3);
    CTzNetMsg msg;
    FillPathMessage(msg, name, name);
    m_pApp->CallDll(kAdminPlugin, "TzBAddGroup", &msg);
}

void CTzNDoc::OnSubjectKillFocus() {
    CWnd* bar = TzFindFocusBar();
    CComboBox* box = TzFocusBox(bar, IDC_FOCUS_SUBJECT);
    if (!box) return;
    const std::string name = TzFocusBoxText(bar, IDC_FOCUS_SUBJECT);
    if (TzFocusBoxHasItem(*box, name) || !CanChangeStructure()) return;
    if (!tz::IsPlaceName(name, tz::kMaxSubjectNameLength)) {
        TzMessageBox(tz::InvalidNameText("DAS229", "Subject", name), MB_OK);
        return;
    }
    CTzD* paths = m_pApp->GetPathTable();
    CTzPath existing;
    if (paths && paths->FindDirOfPath(&existing, name)) {
        OnSubjectDropDown();
        return;
    }
    const std::string group = TzFocusBoxText(bar, IDC_FOCUS_GROUP);
    if (TzMessageBox(Quoted("DAS229 Create new Subject = '%s' in Group '%s'?", name, group), MB_YESNO) != IDYES)
        return;
    TzLog(Quoted("DAS229 Create new Subject = '%s' in Group '%s'.", name, group), 3);
    CTzNetMsg msg;
    FillPathMessage(msg, group, name);
    m_pApp->CallDll(kAdminPlugin, "TzBAddSubject", &msg);
}

void CTzNDoc::OnHideSubject() {
    CWnd* bar = TzFindFocusBar();
    if (!bar || !CanChangeStructure()) return;
    const std::string name = TzFocusBoxText(bar, IDC_FOCUS_SUBJECT);
    if (name.empty()) {
        QApplication::beep();
        return;
    }
    if (TzMessageBox(Quoted("DAS227 Remove Subject = '%s' from TzB?", name), MB_YESNO) != IDYES) return;
    CTzD* paths = m_pApp->GetPathTable();
    CTzPath dir;
    if (!paths || !paths->FindDirOfPath(&dir, name) || !dir.IsComplete()) {
        TzLog(Quoted("DAX227 Unable to Remove Subject = '%s' from TzB!", name), 10);
        return;
    }
    CTzNetMsg msg;
    msg.m_strPeer = kPeerAdm;
    msg.m_nType = 1;
    msg.m_strText = "Path";
    msg.m_List1 = {dir.m_drive, dir.m_base, dir.m_group, dir.m_subject, dir.m_prefix};
    m_pApp->CallDll(kAdminPlugin, "TzBRemPath", &msg);
}

void CTzNDoc::OnUpdateHideSubject(CCmdUI* ui) {
    if (CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr) ui->Enable(user->IsAuthor() != 0);
}

void CTzNDoc::OnLoadChanges() { TzOfferTableRebuild(); }

void CTzNDoc::OnUpdateLoadChanges(CCmdUI* ui) {
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    ui->Enable(paths && paths->IsPathTableValid() == 0);
}
