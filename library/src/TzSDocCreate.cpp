// Creating topics: the document becoming a new, empty topic of a subject
// (named by the caller or in the Knowledge Item dialog), a topic created for
// a creation request and linked from the requesting document by a pointer,
// and the user's command that builds such a request from the current node,
// here or on the system that holds a remote topic.
//
// A creation that fails takes back what it made: the new file is deleted and
// its file-table entry dropped, so that a failed creation leaves nothing
// behind.
#include <filesystem>
#include <memory>

#include "SDocSupport.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzD.h"
#include "tz/kb/TzEntries.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzItemDlg.h"
#include "tz/kb/TzItemNames.h"
#include "tz/core/TzMFrame.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/core/TzUser.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"

using tz::EqualNoCaseToNul;

// What a new topic file is made of.
struct CTzSDoc::NewTopic {
    std::string path;       // full path, drive form
    std::string directory;  // its folder, ending with a backslash
    std::string fileName;
    std::string title;      // the first node's name
    std::string levelNode;  // the node that receives the security level
    std::string extraNode;  // a second node, or empty
    int updateRule = TZITEM_UPDATE_AUTHOR;
    uint8_t secLevel = 0;   // 0: none
    int entriesBefore = 0;  // size of the file table before the creation
};

namespace {

constexpr const char* kDefaultTopicName = "Topic01";
// The longest node name that BuildNewTopic proposes as a topic name.
constexpr size_t kProposedTopicMax = 8;

// The title of a new file ends before its first '.'; false when the '.' is
// its first character.
bool CutTitle(std::string& title) {
    const size_t dot = title.find('.');
    if (dot == 0) return false;
    if (dot != std::string::npos) title.erase(dot);
    return true;
}

bool IsNodeName(const std::string& name) {
    return !name.empty() && name.find_first_of("\r\n") == std::string::npos;
}

// Both callers ask for a new topic with the same switches.
void PresetNewTopic(CTzItemDlg& dlg) {
    dlg.m_bNew = true;
    dlg.m_bShowUpdatePermission = true;
    dlg.m_bPlacesChoosable = true;
    dlg.m_bShareLevelChangeable = true;
    dlg.m_bUpdatePermissionChangeable = true;
}

// The group, subject and topic the dialog gave become folder and file names
// here or on the other system: each must be a place name. The refusal is
// shown; true when all three pass.
bool CheckPlaceNames(CTzSDoc& doc, const CTzItemDlg& dlg, const std::string& code) {
    std::string refusal;
    if (!tz::IsPlaceName(dlg.m_strGroup, tz::kMaxFolderNameLength))
        refusal = tz::InvalidNameText(code, "Group", dlg.m_strGroup);
    else if (!tz::IsPlaceName(dlg.m_strSubject, tz::kMaxFolderNameLength))
        refusal = tz::InvalidNameText(code, "Subject", dlg.m_strSubject);
    else if (!tz::IsTopicText(dlg.m_strTopic))
        refusal = tz::InvalidNameText(code, "Topic", dlg.m_strTopic);
    if (refusal.empty()) return true;
    doc.ShowMessage(refusal, 0, true);
    return false;
}

}  // namespace

// ---------------------------------------------------------------- shared steps

bool CTzSDoc::AddNewFileEntry(const NewTopic& topic) {
    CTzD* paths = tz::sdoc::PathTable();
    CTzF* files = tz::sdoc::FileTable();
    if (!paths || !files) return false;
    CTzFLE entry;
    entry.m_strName = topic.fileName;
    entry.m_nFID = 0;
    entry.m_nDID = static_cast<uint16_t>(paths->FindDirIndex(topic.directory));
    entry.m_cFlag = entry.m_nDID != 0 ? '3' : '1';
    if (!files->FindFile(entry) && !files->AddFile(entry)) return false;
    m_fileId = entry.m_nFID;
    m_dirId = entry.m_nDID;
    return true;
}

bool CTzSDoc::WriteFirstNode(const NewTopic& topic) {
    if (!InsertNode(topic.title)) return false;
    m_node->SetCopyright();
    m_node->SetAuthor(topic.title);
    m_node->SetUpdateRule(topic.updateRule);
    if (topic.secLevel != 0) m_node->SetSecLevel(topic.levelNode, static_cast<int8_t>(topic.secLevel));
    return true;
}

void CTzSDoc::DiscardNewFile(const NewTopic& topic) {
    if (IsFileLocked()) UnLockThisFile();
    CloseFile();
    SetModified(false);
    std::error_code error;
    std::filesystem::remove(tz::NativePath(topic.path), error);
    CTzF* files = tz::sdoc::FileTable();
    if (files && files->GetCount() > topic.entriesBefore) files->RemoveFile(topic.fileName);
    DeleteContents();
    TzLog("DIE166 New File '" + topic.fileName + "' taken back.", 2);
}

// ---------------------------------------------------------------- a new document

bool CTzSDoc::NewDefaultDocument() { return NewDocument(kDefaultTopicName, {}); }

bool CTzSDoc::NewDocument(const std::string& topicName, const std::string& subject) {
    if (IsRemote()) return false;
    DeleteContents();
    if (CTzUser* user = GetUser()) SetNewFileState(user->IsAuthor() != 0);
    CTzApp* app = TzGetApp();
    const std::string defaultTopic = app ? app->GetProfileString("Configuration", "DefaultTopic", "") : "";
    CTzD* paths = tz::sdoc::PathTable();
    CTzF* files = tz::sdoc::FileTable();
    if (!paths || !files) return false;

    CTzPath path;
    NewTopic topic;
    if (!subject.empty()) {
        if (paths->FindDirOfPath(&path, subject) != 1) return false;
        topic.title = topic.levelNode = topicName;
    } else {
        std::unique_ptr<CTzItemDlg> dlg = TzCreateItemDlg(this);
        dlg->m_strThisItem = topicName;
        dlg->m_strFocusItem = defaultTopic;
        dlg->m_strGroup = m_group;
        dlg->m_strSubject = m_subject;
        dlg->m_strTopic = topicName;
        PresetNewTopic(*dlg);
        m_messageBuffer = "DIS124 New document build cancelled by user!";
        if (dlg->DoModal() != IDOK || !dlg->m_bNew) {
            ShowMessage(m_messageBuffer, 0, false);
            return false;
        }
        if (paths->FindDirOfPath(&path, dlg->m_strSubject) != 1) return false;
        path.SetDefaults();
        topic.title = dlg->m_strTopic;
        topic.levelNode = dlg->m_strThisItem;
        topic.updateRule = dlg->m_nUpdatePermission;
        if (dlg->m_bSecLevelGiven) topic.secLevel = dlg->m_nSecLevel;
    }
    if (!CutTitle(topic.title)) return false;
    path.m_title = topic.title;
    path.BuildTzBPath();
    // The name becomes a file of the subject's folder: it may name no other.
    if (!tz::IsPlainName(path.m_fileName) || topic.title.empty()) return false;
    topic.path = path.m_path;
    topic.directory = path.m_directory;
    topic.fileName = path.m_fileName;
    CTzF::Position pos{};
    if (files->FindByName(topic.fileName, pos)) {
        ShowMessage("DIS124 " + topic.fileName + " already exist!", 0, false);
        return false;
    }

    topic.entriesBefore = files->GetCount();
    if (!CreateNewFile(topic.path)) return false;
    SetPathName(topic.path);
    SetTopicPath(topic.path);
    CheckFileInTzB(topic.path);
    m_node = GetCNodePointer();
    m_node->m_name = topic.levelNode;
    m_node->SetFileName(m_fileName);
    if (!LockThisFile() || !AddNewFileEntry(topic)) {
        DiscardNewFile(topic);
        return false;
    }
    if (!m_lines.empty()) TzLog("DIS124 New Document create error", 2);

    bool created = false;
    if (!WriteFirstNode(topic)) {
        TzLog("DIS124 New Document add TOC error", 2);
    } else if (SaveFile(true)) {
        created = true;
        TzLog("DIS124 New File  " + m_fileName + " created.", 3);
        AddLLE('4');
        TzLog("DIS124 New Topic " + m_node->GetNodeName() + " created.", 3);
    }
    TzLog("DIP124 Dir  : " + m_directory, 4);
    TzLog("DIP124 File : " + m_fileName, 4);
    TzLog("DIP124 Topic: " + topic.title, 26);
    if (!created) {
        DiscardNewFile(topic);
        return false;
    }
    ScanFirstNode();
    if (m_nodeDoc) m_nodeDoc->CheckModifyAllowed();
    SetStructureModified();
    return true;
}

// ---------------------------------------------------------------- a topic for a creation request

bool CTzSDoc::CreateSubjectTopic(CTzNetMsg* request) {
    const std::string file = m_fileName;
    const std::string node = m_node ? m_node->GetNodeName() : std::string();
    const bool lockedBefore = IsFileLocked();
    CTzD* paths = tz::sdoc::PathTable();
    CTzF* files = tz::sdoc::FileTable();
    if (!request || IsRemote() || !CanUpdate({}, false) || !paths || !files) return false;

    // A refusal with a reason goes back in the request's first list.
    auto refuse = [&](const std::string& reason) {
        request->m_List1.clear();
        request->m_List1.push_back(reason);
        if (IsFileLocked()) UnLockThisFile();
        return false;
    };
    const uint8_t level = static_cast<uint8_t>((request->m_nType >> 16) & 0xFF);
    const int rule = static_cast<int>((request->m_nType >> 24) & 0xFF);

    const std::string& text = request->m_strText;
    const size_t blank = text.find(' ');
    CTzPath path;
    path.SetTzBPath(text.substr(0, blank));
    NewTopic topic;
    if (blank != std::string::npos) topic.extraNode = text.substr(blank + 1);

    CTzPath found;
    if (paths->FindDirOfPath(&found, path.m_subject) != 1)
        return refuse("DIX166 '" + path.m_subject + "' Subject is Invalid.");
    // The file goes into the subject's folder under its own name only.
    const std::string fileName = path.m_fileName;
    path.SetTzBPath(found.m_directory + fileName);
    if (!tz::IsPlainName(fileName) || path.m_title.empty() ||
        (!topic.extraNode.empty() && !IsNodeName(topic.extraNode)))
        return refuse("DIX166 '" + fileName + "' Name is Invalid.");
    topic.path = path.m_path;
    topic.directory = path.m_directory;
    topic.fileName = fileName;
    topic.title = topic.levelNode = path.m_title;
    if (EqualNoCaseToNul(topic.extraNode, topic.title)) topic.extraNode.clear();
    const std::string target = topic.extraNode.empty() ? topic.title : topic.extraNode;

    CTzF::Position pos{};
    if (files->FindByName(fileName, pos)) {
        TzLog("DIX166 " + fileName + " already exist!", 10);
        return false;
    }
    // The subject's share level is checked whatever level the request
    // carries: a request without one gets the subject's.
    uint8_t subjectLevel = 0;
    paths->GetSubjectLevel(found.m_subject, subjectLevel);
    if (level != 0 && level != subjectLevel) return refuse("DIX166 Share Level incorrect for this Subject.");
    if (!IsGroupAllowed(found.m_group) && !IsGroupAllowed(found.m_subject))
        return refuse("DIX166 User NOT authorized for Subject '" + found.m_subject + "'.");
    topic.secLevel = level != 0 ? level : subjectLevel;
    topic.updateRule = rule;

    // The topic first, in a document of its own; then the pointer to it.
    auto creator = m_task ? std::make_unique<CTzSDoc>(m_task) : std::make_unique<CTzSDoc>();
    creator->SetMode(SDOC_MODE_BROWSE, m_mode & SDOC_MODE_QUIET);
    // The new topic is made with the rights of the same user as this one.
    creator->SetSessionTask(m_sessionTask);
    topic.entriesBefore = files->GetCount();
    if (!creator->BuildSubjectTopic(topic)) return false;
    if (!AddPointer(target, fileName, {}, tz::TZPTR_FILE)) {
        creator->DiscardNewFile(topic);
        return false;
    }
    if (IsFileLocked()) UnLockThisFile();
    creator->AddSubjectTopicLinks(topic);
    SetStructureModified();

    if (HasOwnerTask()) {
        // A node task goes on serving its client where it was.
        ChangeFileNode(file, node);
        if (lockedBefore) LockThisFile(target);
    } else {
        ChangeFile(fileName, {});
    }
    return true;
}

bool CTzSDoc::BuildSubjectTopic(const NewTopic& topic) {
    if (!CreateNewFile(topic.path)) return false;
    auto fail = [&] {
        DiscardNewFile(topic);
        return false;
    };
    if (!AddNewFileEntry(topic)) return fail();
    CTzPath path;
    path.SetTzBPath(topic.path);
    SetPath(path);
    m_node = GetCNodePointer();
    m_node->m_name = topic.title;
    m_node->SetFileName(m_fileName);
    if (!LockThisFile()) return fail();
    if (!m_lines.empty()) TzLog("DIE166 New Document create error", 2);
    if (!WriteFirstNode(topic)) {
        TzLog("DIE166 Save New File '" + m_fileName + "' failed.", 2);
        return fail();
    }
    if (!SaveFile(false)) return fail();
    TzLog("DIS124 New File  " + m_fileName + " created.", 3);
    if (!topic.extraNode.empty()) {
        if (!InsertNode(topic.extraNode)) {
            TzLog("DIE166 New Document add Node error", 2);
        } else if (!SaveFile(true)) {
            TzLog("DIE166 Save New File '" + m_fileName + "' failed.", 2);
            return fail();
        }
    }
    if (IsFileLocked()) UnLockThisFile();
    TzLog("DIP166 Dir  : " + m_directory, 4);
    TzLog("DIP166 File : " + m_fileName, 4);
    TzLog("DIP166 Topic: " + m_title, 26);
    ScanFirstNode();
    return true;
}

void CTzSDoc::AddSubjectTopicLinks(const NewTopic& topic) {
    if (LocateNode(topic.title) != 0) AddLLE('4');
    TzLog("DIS124 New Topic " + topic.title + " created.", 3);
    if (topic.extraNode.empty() || LocateNode(topic.extraNode) == 0) return;
    TzLog("DIP166 New Node '" + topic.extraNode + "' created in '" + m_title + "'.", 3);
    AddLLE('4');
}

// ---------------------------------------------------------------- the user's command

bool CTzSDoc::BuildNewTopic(const std::string& name) {
    const bool remote = IsRemote();
    m_messageBuffer.clear();
    const std::string current = m_node ? m_node->GetNodeName() : std::string();
    if (!CanUpdate({}, true) || !m_nodeDoc) return false;
    if (!m_node) {
        TzLog("DIS164 Missing pNode [Logic error].", 2);
        return false;
    }
    std::string nodeName = name;
    if (!nodeName.empty() && LocateNode(nodeName) != 0) nodeName.clear();
    FindFNode(current);
    const std::string proposal = !nodeName.empty() && nodeName.size() <= kProposedTopicMax ? nodeName
                                                                                          : kDefaultTopicName;

    CTzPath path;
    path.SetTzBPath(m_path);
    std::unique_ptr<CTzItemDlg> dlg = TzCreateItemDlg(this);
    dlg->m_strGroup = m_group;
    dlg->m_strSubject = m_subject;
    dlg->m_strTopic = proposal;
    dlg->m_strFocusItem = m_title;
    dlg->m_strThisItem = name;
    PresetNewTopic(*dlg);
    if (remote) dlg->m_bPlacesChoosable = false;
    if (dlg->DoModal() != IDOK) return false;
    if (!dlg->m_bNew) {
        m_messageBuffer = "DIS164 New document build cancelled by user!";
        ShowMessage(m_messageBuffer, 0, false);
        return false;
    }
    if (!CheckPlaceNames(*this, *dlg, "DIS164")) return false;

    path.m_group = dlg->m_strGroup;
    path.m_subject = dlg->m_strSubject;
    path.m_title = dlg->m_strTopic;
    CutTitle(path.m_title);
    path.m_fileName.clear();
    path.BuildTzBPath();
    const uint32_t level = dlg->m_bSecLevelGiven ? dlg->m_nSecLevel : 0;
    CTzNetMsg request;
    request.m_strPeer = "Adm";
    request.m_nType = NEW_DOCUMENT | NETMSG_EXTENDED | (level << 16) |
                      (static_cast<uint32_t>(dlg->m_nUpdatePermission & 0xFF) << 24);
    request.m_strText = path.m_path;
    if (!nodeName.empty() && !EqualNoCaseToNul(nodeName, path.m_title)) request.m_strText += " " + nodeName;
    const std::string target = nodeName.empty() ? path.m_title : nodeName;

    // The pointer operations below use the message buffer as scratch: the
    // reason of a refusal is kept apart.
    std::string reason;
    bool built = false;
    if (remote) {
        if (!m_nodeDoc->SendAndReceive(&request)) return false;
        built = (request.m_nType >> 16) != 0;
        if (built) AddPointer(target, path.m_fileName, {}, tz::TZPTR_FILE);
    } else {
        built = CreateSubjectTopic(&request);
    }
    if (!built && !request.m_List1.empty()) reason = request.m_List1.front();
    if (remote && built) ChangeFileNode(path.m_fileName, target);
    m_messageBuffer = reason;
    if (!reason.empty()) ShowMessage(reason, 0, false);
    return built;
}
