// The node view's topic commands: a new topic from the selected link, a
// topic file created on the remote site, and the focus bar's Topic box (a
// picked topic opens; a typed one opens, or is created for an author with a
// pointer to it from the node it was typed on) and "Load Changes".
#include <QApplication>
#include <QWidget>

#include <strings.h>

#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzItemDlg.h"
#include "tz/kb/TzItemNames.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/gui/Frame.h"
#include "tz/ui/frame/TzFocusBar.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/platform/Text.h"

namespace {
constexpr int8_t kFilePointer = 1;


std::string Subst(std::string text, const std::string& a, const std::string& b = {}) {
    for (const std::string* arg : {&a, &b}) {
        const size_t at = text.find("%s");
        if (at == std::string::npos) break;
        text.replace(at, 2, *arg);
    }
    return text;
}
}  // namespace

std::string TzTopicFileName(const std::string& topic, const std::string& group) {
    return topic + (tz::EqualNoCase(topic, group) ? ".top" : ".htx");
}

namespace {
// The file of a topic that the Topic box lists, or that a user types, for
// the subject the Subject box shows: the file the tables hold under that
// name in the subject's directory (the list comes from them); the naming
// rule for a name they do not know, and for a topic of another site, whose
// tables are not these.
std::string TopicFile(CTzApp* app, CTzSDoc& sdoc, const std::string& topic, const std::string& group,
                      const std::string& subject) {
    CTzD* paths = app && !sdoc.IsRemote() ? app->GetPathTable() : nullptr;
    CTzF* files = paths ? app->GetFileTable() : nullptr;
    const CTzSLE* dir = files ? paths->FindSubject(subject) : nullptr;
    std::string held = dir ? files->FindDirFile(dir->m_nDID, topic) : std::string();
    return held.empty() ? TzTopicFileName(topic, group) : held;
}
}  // namespace

// ---------------------------------------------------------------------------
// New topic and the remote topic file

void CTzNView::OnNewTopic() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc || !m_pNode) return;
    m_strCaption = "New Topic";
    PushPosition();
    if (!sdoc->BuildNewTopic(m_screen.LinkText())) {
        PopPosition();
        sdoc->ChangeFileNode(m_strFileName, m_strNodeName);
    }
    if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
}

void CTzNView::OnCreateFileOnRemote() {
    CTzSDoc* sdoc = m_pNDoc ? m_pNDoc->GetSDoc() : nullptr;
    if (!sdoc) return;
    CTzPath path;
    path.SetTzBPath(sdoc->GetPathNameRef());
    m_strMsg = "VBS270 New document build cancelled by user!";
    std::unique_ptr<CTzItemDlg> dlg = TzCreateItemDlg(sdoc);
    dlg->m_strGroup = sdoc->GetGroup();
    dlg->m_strSubject = sdoc->GetSubject();
    dlg->m_bGroupSubjectEnabled = false;
    dlg->m_strTopic = "Topic01";
    dlg->m_strFocusItem = sdoc->GetTitle();
    dlg->m_strThisItem = m_screen.LinkText();
    dlg->m_bNew = true;
    dlg->m_bShareLevelChangeable = false;
    dlg->m_bUpdatePermissionChangeable = false;
    dlg->m_bShowUpdatePermission = false;
    if (dlg->DoModal() != IDOK || !dlg->m_bNew) {
        TzMessageBox(m_strMsg, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The topic becomes a file name on the other site: the place-name rule.
    if (!tz::IsPlaceName(dlg->m_strTopic, tz::kMaxTopicNameLength)) {
        m_strMsg = tz::InvalidNameText("VBS270", "Topic", dlg->m_strTopic);
        TzMessageBox(m_strMsg, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    PushPosition();
    path.m_title = dlg->m_strTopic;
    path.m_extension = "htx";
    const std::string full = path.BuildTzBPath();
    if (!sdoc->RequestCreateFile(full, m_screen.LinkText())) {
        m_strMsg = "VBS270 User not authorized to create Topic.";
        TzMessageBox(m_strMsg, MB_OK | MB_ICONEXCLAMATION);
        PopPosition();  // nothing was created: the pushed position goes again
    }
}

// ---------------------------------------------------------------------------
// The Topic box

// The Topic box changes the page only where a link may: not while the node
// is edited, nor while the topic file is (its editor writes that file back).
bool CTzNView::RefuseTopicChange() {
    CTzNDoc* ndoc = GetNDoc();
    std::string text;
    if (!CanChangePosition())
        text = Subst("VBI117 May not change position while Editing Node %s.", m_strNodeName);
    else if (ndoc && ndoc->IsFileEditActive())
        text = Subst("VBI263 May not open another Topic while File %s is edited.", m_strFileName);
    if (text.empty()) return false;
    QApplication::beep();
    m_strMsg = text;
    TzMessageBox(m_strMsg, MB_OK, "Topic");
    return true;
}

void CTzNView::OnFocusTopicSelected() {
    // The choice is the box's text now: the focus loss that follows does not
    // open it a second time as a typed name.
    m_nFocusBarFlags &= ~TZ_FOCUS_TOPIC_EDITED;
    if (RefuseTopicChange()) return;
    if (GetWidget()) GetWidget()->setFocus();
    CWnd* bar = TzFindFocusBar();
    if (!bar) return;
    const std::string topic = TzFocusBoxSelected(bar, IDC_FOCUS_TOPIC);
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    if (tz::EqualNoCase(topic, sdoc->GetTitle())) {
        QApplication::beep();
        return;
    }
    const std::string file =
        TopicFile(m_pApp, *sdoc, topic, TzFocusBoxText(bar, IDC_FOCUS_GROUP), TzFocusBoxText(bar, IDC_FOCUS_SUBJECT));
    StopSpeaking();
    PushPosition();
    if (sdoc->ChangeFile(file, std::string())) {
        if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
        return;
    }
    m_strMsg = sdoc->GetMessages();
    TzMessageBox(m_strMsg, MB_OK);
    PopPosition();
    sdoc->ChangeFileNode(m_strFileName, m_strNodeName);
    RepositionOnNode(m_strNodeName);
    UpdateStatusBar();  // the bar shows the place of the page that stays
}

void CTzNView::OnFocusTopicKillFocus() {
    // The view takes the focus back when it leaves the bar; a click or Tab
    // into another of the bar's boxes leaves it there, and so does an
    // editor of the document that is the active view (the box's name then
    // came through the document).
    CMDIFrameWnd* main = AfxGetMainWnd();
    const bool active = !main || !main->GetActivatedView() || main->GetActivatedView() == this;
    if (GetWidget() && active && !TzFocusInBar()) GetWidget()->setFocus();
    if (!(m_nFocusBarFlags & TZ_FOCUS_TOPIC_EDITED)) return;
    m_nFocusBarFlags &= ~TZ_FOCUS_TOPIC_EDITED;
    CWnd* bar = TzFindFocusBar();
    CTzSDoc* sdoc = GetSDoc();
    if (!bar || !sdoc || RefuseTopicChange()) return;
    const std::string group = TzFocusBoxText(bar, IDC_FOCUS_GROUP);
    const std::string subject = TzFocusBoxText(bar, IDC_FOCUS_SUBJECT);
    const std::string topic = TzFocusBoxText(bar, IDC_FOCUS_TOPIC);
    if (!tz::IsPlaceName(topic, 8)) {
        m_strMsg = tz::InvalidNameText("VBS263", "Topic", topic);
        TzMessageBox(m_strMsg, MB_OK);
        return;
    }
    const std::string file = TopicFile(m_pApp, *sdoc, topic, group, subject);
    const std::string prevFile = sdoc->GetFileName();
    const std::string* current = sdoc->GetNodeName();
    const std::string prevNode = current ? *current : std::string();
    PushPosition();
    m_strNodeName.clear();
    if (sdoc->ChangeFileNode(file, std::string())) {
        if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
        ScrollToTopLine();
        return;
    }
    if (sdoc->IsRemote()) return;
    PopPosition();
    sdoc->ChangeFile(prevFile, prevNode);
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    if (!user || !user->IsAuthor()) return;
    if (TzMessageBox(Subst("VBS263 Create new Topic = '%s' in Subject '%s'?", topic, subject), MB_YESNO) != IDYES)
        return;
    if (!sdoc->IsGroupAllowed(group)) {
        m_strMsg = Subst("VBS263 User is not a member of Group = '%s'.", group);
        TzMessageBox(m_strMsg, MB_OK);
        return;
    }
    CreateTopicFromBar(topic, subject);
}

void CTzNView::CreateTopicFromBar(const std::string& topic, const std::string& subject) {
    CTzSDoc* sdoc = GetSDoc();
    PushPosition();
    const std::string keptFile = m_pNode ? m_pNode->GetFileName() : m_strFileName;
    const std::string keptNode = m_pNode ? m_pNode->GetNodeName() : m_strNodeName;
    const std::string keptLink = m_screen.LinkText();
    bool built = sdoc->NewDocument(topic, subject);
    m_strNodeName.clear();
    built = built && sdoc->FindNode(&m_strNodeName) != 0;
    m_pNode = built ? sdoc->GetCNode() : nullptr;
    if (!m_pNode) {
        PopPosition();
        sdoc->ChangeFileNode(m_strFileName, m_strNodeName);
        if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
        return;
    }
    m_pNode->GetFileAndName(m_strFileName, m_strNodeName);
    if (m_screen.m_bAddLinkEntry) sdoc->AddLLE('4');
    PushPosition();
    // The node the topic was typed on points to the new topic.
    if (!m_strFileName.empty() && sdoc->ChangeFileNode(keptFile, keptNode) && sdoc->LockThisFile(keptNode)) {
        std::string target = m_strFileName;
        if (!tz::EqualNoCase(keptLink, m_strNodeName)) target += " " + m_strNodeName;
        sdoc->FindPointer(keptLink, true);
        m_pNode = sdoc->GetCNode();
        AddPointer(topic, target, kFilePointer);
    }
    PopPosition();
    sdoc->ChangeFileNode(m_strFileName, m_strNodeName);
    m_screen.SetTopLine(0);
    if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
}

void CTzNView::OnLoadChanges() { TzOfferTableRebuild(); }
