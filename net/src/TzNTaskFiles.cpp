// The node task's topic-file requests of a node-server session: read, read
// for update, the lines of one node, create, replace and release (the
// administered side's own are in TzNTaskAdmin.cpp). Every
// file name a peer sends is a plain topic name that the knowledge base's
// tables resolve; a new topic's path must name a subject of the path table.
#include <strings.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

#include "tz/core/TzF.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/net/TzNTask.h"
#include "tz/platform/Format.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Text.h"
#include "tz/platform/PlainName.h"

using tz::net::SplitFileNode;

using tz::net::AppendFileLines;

namespace {

constexpr uint8_t kPointerKind = 0x40;
constexpr int kFound = 0x40;

// Lets go of a request's items and of their room: the answer is built
// afresh in the same lists, and an answer never carries what the client
// sent in them.
void DropItems(CTzNetMsg& msg) {
    std::vector<std::string>().swap(msg.m_List1);
    std::vector<std::string>().swap(msg.m_List2);
}

void AppendNodeLines(CTzSDoc& doc, std::vector<std::string>& list) {
    std::string line;
    TzLinePos position = 0;
    while (doc.GetNextNodeLine(line, position)) {
        list.push_back(line);
        if (position == 0) break;
    }
}

// A peer's file name that the tables may resolve, else an empty one, which
// no switch accepts.
std::string ConfinedName(const std::string& file) { return tz::IsPlainName(file) ? file : std::string(); }

// Is the file (drive form), with its links and parent parts resolved,
// inside the folder (a real path already; empty for none)?
bool IsInside(const std::string& file, const std::string& root) {
    return tz::net::IsInsideRealFolder(tz::NativePath(file), root);
}

}  // namespace

bool CTzNodeTask::SwitchFile(const std::string& file, const std::string& node) {
    // The administered side also serves its own files by their full name
    // (the console asks for its system files so), only those inside its
    // folders, checked before the file is opened.
    const bool byPath = m_docKind == NTASK_DOC_RAO && !tz::IsPlainName(file) && IsConfined(file);
    if (!m_pSDoc->ChangeFile(byPath ? file : ConfinedName(file), node)) return false;
    if (IsConfined(m_pSDoc->GetPathName())) return true;
    TzLog("KYX124 File '" + file + "' is outside the knowledge base.", 10);
    if (m_pSDoc->IsFileLocked()) m_pSDoc->UnLockThisFile();
    m_pSDoc->CloseFile();
    m_pSDoc->DeleteContents();
    return false;
}

bool CTzNodeTask::IsConfined(const std::string& path) const {
    CTzApp* app = TzGetApp();
    if (!app) return false;
    if (IsInside(path, RealFolder(app->GetTzBaseDir()))) return true;
    // The administered side's documents may also be the system's own files.
    return m_docKind == NTASK_DOC_RAO && IsInside(path, RealFolder(app->GetUserBaseDir()));
}

bool tz::net::IsInsideRealFolder(const std::string& path, const std::string& folder) {
    if (folder.empty() || folder.front() != '/') return false;
    // The folder's own length as a prefix ("/" counts as none).
    const size_t root = folder.size() == 1 ? 0 : folder.size();
    const bool under = path.size() > root + 1 && path[root] == '/' && path.compare(0, root, folder, 0, root) == 0;
    if (under) {
        // Below the folder, every part is looked at as it is on disk: a
        // plain folder or, last, anything that is not a link. A link, a
        // parent or current part or an empty one goes the long way below.
        thread_local std::string prefix;
        prefix.assign(path);
        size_t start = root + 1;
        for (;;) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            const size_t length = end - start;
            if (length == 0 || (path[start] == '.' && (length == 1 || (length == 2 && path[start + 1] == '.'))))
                break;
            prefix[end] = '\0';
            struct stat status;
            if (lstat(prefix.c_str(), &status) != 0) return false;
            if (S_ISLNK(status.st_mode)) break;
            if (end == path.size()) return true;
            if (!S_ISDIR(status.st_mode)) return false;
            prefix[end] = '/';
            start = end + 1;
        }
    }
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (error) return false;
    const fs::path base(folder);
    auto r = real.begin();
    for (auto f = base.begin(); f != base.end(); ++f, ++r)
        if (r == real.end() || *r != *f) return false;
    return r != real.end();
}

const std::string& CTzNodeTask::RealFolder(const std::string& folder) const {
    static const std::string none;
    if (folder.empty()) return none;
    if (auto known = m_realFolders.find(folder); known != m_realFolders.end()) return known->second;
    std::error_code error;
    const fs::path root = fs::canonical(tz::NativePath(folder), error);
    if (error) return none;
    return m_realFolders.emplace(folder, root.string()).first->second;
}

bool CTzNodeTask::GetFile(CTzNetMsg* msg) {
    const uint32_t code = msg->m_nType & NETMSG_CODE_MASK;
    const bool topic = m_docKind == NTASK_DOC_TOPIC;
    std::string file, node;
    SplitFileNode(msg->m_strText, file, node);
    msg->m_nType |= NETMSG_EXTENDED;
    DropItems(*msg);
    if (!m_pSDoc) return false;
    if (m_pSDoc->IsFileLocked()) m_pSDoc->UnLockThisFile();

    auto refuse = [&](const char* status) {
        msg->m_strText = status;
        msg->m_List2.push_back(file);
        return ReplyToClient(msg);
    };
    if (!SwitchFile(file, node)) return refuse("NF");
    int result = kFound;
    if (topic) m_pSDoc->FindRNode(file, node, kPointerKind, result);
    if (!m_pSDoc->IsReadAllowed() && m_docKind != NTASK_DOC_RAO) {
        if (m_pSDoc->IsFileLocked()) m_pSDoc->UnLockThisFile();
        return refuse("NA");
    }
    if (result == 0) {
        m_pSDoc->CloseFile();
        if (m_pSDoc->IsFileLocked()) m_pSDoc->UnLockThisFile();
        return refuse("NF");
    }
    if (code == (GET_FILE_UPD & NETMSG_CODE_MASK)) {
        DisplayOnRAOServer(TzFormat("KYS124 File '%s' requested with Read For Update.", file.c_str()));
        if (!m_pSDoc->LockThisFile()) msg->m_strText = "NL";
    }
    AppendFileLines(*m_pSDoc, msg->m_List1);
    msg->m_List2.push_back(m_pSDoc->GetPathName());
    return ReplyToClient(msg);
}

bool CTzNodeTask::GetFileNodeList(CTzNetMsg* msg) {
    std::string file, node;
    SplitFileNode(msg->m_strText, file, node);
    msg->m_List1.clear();
    if (!m_pSDoc) return false;
    // The same refusals as a read: a file that cannot be switched to, and a
    // node the user may not read.
    int result = 0;
    if (SwitchFile(file, node)) m_pSDoc->FindRNode(file, node, kPointerKind, result);
    if (result != kFound) {
        msg->m_strText = "NF";
    } else if (!m_pSDoc->IsReadAllowed()) {
        msg->m_strText = "NA";
    } else {
        AppendNodeLines(*m_pSDoc, msg->m_List1);
        msg->m_strText = "OK";
    }
    return ReplyToClient(msg);
}

void CTzNodeTask::AnswerCreateFailed(CTzNetMsg* msg, const std::string& path) {
    msg->m_nType = CREATE_FILE_FAILED | NETMSG_EXTENDED;
    msg->m_List2.clear();
    msg->m_List2.push_back(path);
    msg->m_List2.push_back("Create File Failed");
    msg->m_strText = "NC";
}

bool CTzNodeTask::CreateTopicFile(CTzNetMsg* msg) {
    std::string path, node;
    SplitFileNode(msg->m_strText, path, node);
    // Only a session that may modify creates anything.
    if (!m_pSDoc || !m_pSDoc->TestMode(SDOC_MODE_REMOTE_UPDATE)) {
        AnswerCreateFailed(msg, path);
        return ReplyToClient(msg);
    }
    CTzPath tzPath;
    tzPath.SetTzBPath(path);
    const std::string native = tz::NativePath(tzPath.m_path);
    std::error_code error;
    const bool existed = std::filesystem::exists(native, error);
    CTzF* files = TzGetApp() ? TzGetApp()->GetFileTable() : nullptr;
    const int entries = files ? files->GetCount() : 0;

    if (!m_pSDoc->CreateTopic(tzPath)) {
        // A create that failed half-way takes back what it made.
        if (m_pSDoc->IsFileLocked()) m_pSDoc->UnLockThisFile();
        m_pSDoc->CloseFile();
        m_pSDoc->SetModified(false);
        if (!existed) {
            std::filesystem::remove(native, error);
            if (files && files->GetCount() > entries) files->RemoveFile(tzPath.m_fileName);
        }
        AnswerCreateFailed(msg, path);
        return ReplyToClient(msg);
    }
    msg->m_strText = tzPath.m_fileName + (node.empty() ? std::string() : " " + node);
    msg->m_nType = GET_FILE_UPD;
    return GetFile(msg);
}

bool CTzNodeTask::CreateDocument(CTzNetMsg* msg) {
    if (!m_pSDoc) return false;
    if (!m_pSDoc->TestMode(SDOC_MODE_REMOTE_UPDATE)) {
        msg->m_List1.clear();
        msg->m_List1.push_back("Create File Failed");
        msg->m_nType &= 0xFFFF;
        return ReplyToClient(msg);
    }
    if (!m_pSDoc->CreateSubjectTopic(msg)) msg->m_nType &= 0xFFFF;
    return ReplyToClient(msg);
}

bool CTzNodeTask::ReplaceFile(CTzNetMsg* msg) {
    if (!m_pSDoc) return false;
    const std::string name = msg->m_strText;
    msg->m_strText = "NS";
    if (m_docKind == NTASK_DOC_TOPIC && !m_pSDoc->TestMode(SDOC_MODE_REMOTE_UPDATE)) {
        msg->m_strText = "NA";
    } else if (m_docKind != NTASK_DOC_TOPIC) {
        // "NS": not served here.
    } else {
        ReplaceNamed(msg, tz::EqualNoCase(name, m_pSDoc->GetFileName()), name);
    }
    msg->m_List1.clear();
    return ReplyToClient(msg);
}

bool CTzNodeTask::ReleaseFile(CTzNetMsg* msg) {
    if (!m_pSDoc) return false;
    std::string file, node;
    SplitFileNode(msg->m_strText, file, node);
    if (tz::EqualNoCase(file, m_pSDoc->GetFileName())) {
        msg->m_List2.push_back(m_pSDoc->GetPathName());
        msg->m_nType |= NETMSG_EXTENDED;
        const bool released = m_pSDoc->UnLockThisFile();
        msg->m_strText = released ? "OK" : "ER";
        DisplayOnRAOClient(TzFormat("KYS130 File '%s' released %s.", file.c_str(), released ? "OK" : "ER"));
    } else {
        msg->m_strText = "NF";
    }
    return ReplyToClient(msg);
}
