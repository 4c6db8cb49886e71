// Node creation from the node view: a new node after the current one (or in
// another topic of the subject) and a node embedded in the current node's
// text. Both confirm name and place in the Knowledge Item dialog, refuse a
// name the target topic has, ask before taking a name another topic has,
// and write under the topic file's lock: lock, insert, save (which releases
// the lock), then a link-table entry '4'. From the position push on, every
// way out but success pops the position again.
#include <QApplication>

#include <memory>
#include <string>

#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzItemDlg.h"
#include "tz/kb/TzItemNames.h"
#include "tz/kb/TzLStr.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/platform/Text.h"

namespace {

constexpr uint32_t kBuildOtherTopicNode = 0x20000;
constexpr char kPromptDll[] = "TzBDLL07";

// What differs between a new and an embedded node.
struct Creation {
    const char* code;      // "113" or "274"
    bool embedded;
    int textLine = 0;      // embedded: the line of the current node's text
    bool remember = false; // new node: the dialog's "Remember Position in Node"
};

// One creation pass on a view; the texts carry the pass's code.
class NodeCreator {
public:
    NodeCreator(CTzNView& view, Creation how) : m_v(view), m_how(how) {}

    // Steps up to the dialog: the name is refused (or the dialog cancelled)
    // before anything is pushed. Then the writes. True when stored.
    bool Run(std::string* fileOut, bool* editOut);

private:
    std::string Text(const char* kind, const std::string& rest) const {
        return std::string(kind) + m_how.code + " " + rest;
    }
    void Box(const std::string& text) { TzMessageBox(text, MB_OK, m_v.m_strCaption); }
    void Log(const std::string& text, int level) { TzLog(text, level); }
    bool RefuseName(const std::string& name);
    std::unique_ptr<CTzItemDlg> AskPlace(const std::string& name);
    bool AskOtherTopic(const std::string& name);
    // The steps after the position push; false leaves the lock released.
    bool Write(const std::string& target, const std::string& name);
    // Every way out after the push but success: the position popped and the
    // document back on the view's node. After a failed save the stored file
    // is read again first, so that the refused node does not stay in memory.
    bool GiveUp(bool reread);

    CTzNView& m_v;
    Creation m_how;
};

bool NodeCreator::RefuseName(const std::string& name) {
    if (tz::IsItemName(name)) return false;
    QApplication::beep();
    m_v.m_strMsg = Text("VBS", "Node Name = '" + name + "' is Invalid.");
    Log(m_v.m_strMsg, 10);
    Box(m_v.m_strMsg);
    return true;
}

std::unique_ptr<CTzItemDlg> NodeCreator::AskPlace(const std::string& name) {
    CTzSDoc* doc = m_v.m_pSDoc;
    std::unique_ptr<CTzItemDlg> dlg = TzCreateItemDlg(doc);
    dlg->m_strFirstCaption = m_how.embedded ? "Embed New Knowledge Node" : "Create New Knowledge Node";
    dlg->m_strThisItem = name;
    dlg->m_strFocusItem = doc->GetFocusArea();
    dlg->m_strGroup = doc->GetGroup();
    dlg->m_strSubject = doc->GetSubject();
    dlg->m_strTopic = doc->GetTitle();
    dlg->m_strTopicFile = m_v.m_strFileName;
    dlg->m_bPlacesChoosable = true;
    dlg->m_bGroupSubjectEnabled = false;
    dlg->m_bTopicEnabled = !m_how.embedded;
    dlg->m_bNew = !doc->IsRemote();
    dlg->m_bUpdatePermissionChangeable = true;
    if (dlg->DoModal() != IDOK) return nullptr;
    return dlg;
}

bool NodeCreator::AskOtherTopic(const std::string& name) {
    CTzApp* app = TzGetApp();
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    if (!links) return true;
    CTzL::Position pos{};
    const CTzLLE* entry = links->FindByName(name, pos);
    if (!entry) return true;
    std::string file;
    if (CTzF* files = app->GetFileTable()) {
        if (const CTzFLE* fle = files->FindById(entry->m_nFID)) file = fle->m_strName;
    }
    // A file id the file table lacks is named by its number.
    if (file.empty()) file = "file id " + std::to_string(entry->m_nFID);
    m_v.m_strMsg = Text("VBS", "Item " + name + " already exist in " + file + ".") + "\nContinue the Build?";
    CTzUser* user = app->GetUser();
    if (user && user->TestUserOpt(kBuildOtherTopicNode)) return true;
    CTzNetMsg question;
    question.m_strText = m_v.m_strMsg;
    question.m_List1.push_back(m_v.m_strCaption);
    question.m_nType = 0;
    const int answer = app->CallDll(kPromptDll, "ShowPrompt", &question);
    if (question.m_nType != 0 && user) user->SetUserOpt(0, kBuildOtherTopicNode);
    return answer != 0;
}

bool NodeCreator::Run(std::string* fileOut, bool* editOut) {
    CTzSDoc* doc = m_v.m_pSDoc;
    const std::string name = m_v.Screen().LinkText();
    if (RefuseName(name)) return false;
    const bool exists = doc->LocateNode(name) != 0;
    if (exists) {
        QApplication::beep();
        m_v.m_strMsg = Text("VBS", "Item " + name + " already exist!");
        Log(m_v.m_strMsg, 10);
        Box(m_v.m_strMsg);
    }
    m_v.RepositionOnNode(m_v.m_strNodeName);
    if (exists) return false;

    std::unique_ptr<CTzItemDlg> dlg = AskPlace(name);
    if (!dlg) return false;
    const std::string target = dlg->m_strTopicFile;
    if (fileOut) *fileOut = target;
    if (editOut) *editOut = dlg->m_bEditNew;
    const std::string chosen = tz::Trimmed(dlg->m_strThisItem, " ");
    if (RefuseName(chosen)) return false;
    m_how.remember = dlg->m_bRememberPos;
    return Write(target, chosen);
}

bool NodeCreator::GiveUp(bool reread) {
    CTzSDoc* doc = m_v.m_pSDoc;
    m_v.PopPosition();
    if (reread) {
        const std::string path = doc->GetPathName();
        doc->SetModified(false);
        doc->OnOpenDocument(path);
    }
    if (reread || !tz::EqualNoCase(doc->GetFileName(), m_v.m_strFileName))
        m_v.RefreshNode(m_v.m_strFileName, m_v.m_strNodeName);
    return false;
}

bool NodeCreator::Write(const std::string& target, const std::string& name) {
    CTzSDoc* doc = m_v.m_pSDoc;
    m_v.PushPosition();
    // An empty target is the dialog's answer for a topic that matched no file.
    if (target.empty() || !doc->ChangeFileNode(target, {})) {
        QApplication::beep();
        m_v.m_strMsg = Text("VBE", "Logic error! in '" + target + "'.");
        Box(m_v.m_strMsg);
        Log(m_v.m_strMsg, 2);
        return GiveUp(false);
    }
    if (doc->FindNode(&name) != 0) {
        QApplication::beep();
        Box(Text("VBX", "Item already exist!"));
        return GiveUp(false);
    }
    if (!AskOtherTopic(name) || !doc->LockThisFile(m_v.m_strNodeName)) return GiveUp(false);
    if (tz::EqualNoCase(target, m_v.m_strFileName)) doc->FindNode(&m_v.m_strNodeName);
    else doc->FindNode(nullptr);
    const bool inserted = m_how.embedded ? doc->InsertEmbeddedNode(name, m_how.textLine) : doc->InsertNode(name);
    if (!inserted) {
        doc->UnLockThisFile(m_v.m_strNodeName);
        m_v.m_strMsg = Text("VBE", "Unable to add new item!");
        Log(m_v.m_strMsg, 10);
        Box(m_v.m_strMsg);
        return GiveUp(false);
    }
    if (!m_how.embedded && m_how.remember && doc->FindNode(&name) != 0) {
        if (CTzNode* node = doc->GetCNode()) node->SetCursor(name, 0, true);
    }
    if (!doc->SaveFile(true)) {
        Log(Text("VBE", "File save failed."), 2);
        Box(Text("VBE", "Unable to Save changes!"));
        doc->UnLockThisFile(m_v.m_strNodeName);
        return GiveUp(true);
    }
    m_v.m_strMsg = Text("VBS", "New Node '" + name + "' created in '" + doc->GetTitle() + "'.");
    Log(m_v.m_strMsg, 3);
    doc->AddLLE('4');
    m_v.m_strNodeName = name;
    return true;
}

}  // namespace

bool CTzNView::BuildNewNode(std::string& fileName, bool& editNow) {
    const bool trace = IsTestOn();
    if (trace) LogMsg("VBS113 S TzNView::BuildNewNode.", 21);
    bool built = false;
    if (m_pSDoc) {
        m_strCaption = "Add New Node";
        m_screen.SetLinkText(tz::Trimmed(m_screen.LinkText(), " "));
        built = NodeCreator(*this, {"113", false}).Run(&fileName, &editNow);
    }
    if (trace) LogMsg("VBS113 E TzNView::BuildNewNode.", 21);
    return built;
}

void CTzNView::OnNewNode() {
    if (IsTestOn()) LogMsg("VBS280 Start TzNView::OnNewNode.", 21);
    std::string fileName;
    bool editNow = true;
    if (!BuildNewNode(fileName, editNow)) return;
    if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
    if (CMDIFrameWnd* frame = AfxGetMainWnd(); frame && editNow) frame->PostMessage(WM_TZ_EDIT_NODE, 0, 0);
}

int CTzNView::SelectionTextLine() {
    CTzLStr* buffer = GetActiveBuffer();
    if (!buffer) return 0;
    int start = 0, end = 0;
    buffer->GetSel(start, end);
    const std::string& text = *buffer;
    if (start < 0 || size_t(start) >= text.size()) return 0;
    int line = 1;
    for (int i = 0; i < start; ++i) {
        if (text[size_t(i)] == '\n') ++line;
    }
    return line;
}

void CTzNView::OnEmbedNewNode() {
    if (IsTestOn()) LogMsg("VBS274 Start CTzNView OnEmbedNewNode.", 21);
    if (!m_pSDoc) return;
    m_strCaption = "Add Embedded New Node";
    if (!GetActiveBuffer()) return;
    const int line = SelectionTextLine();
    if (line == 0) {
        QApplication::beep();
        m_strMsg = "VBX274 Select a line of the node first.";
        LogMsg(m_strMsg, 10);
        TzMessageBox(m_strMsg, MB_OK, m_strCaption);
        return;
    }
    std::string clip;
    CopyTextFromClipBoard(clip, CF_TEXT);
    m_screen.SetLinkText(tz::Trimmed(clip, " "));
    Creation how{"274", true};
    how.textLine = line;
    if (!NodeCreator(*this, how).Run(nullptr, nullptr)) return;
    if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
}
