// The node task's list requests: links, groups, subjects, the topics of a
// directory and where a node lives, each from the application's system
// tables and answered with the type unchanged. A list that names topics
// names only those of subjects the session's user may read.
#include <cstdio>
#include <map>

#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/net/TzNTask.h"

namespace {

CTzL* Links() { return TzGetApp() ? TzGetApp()->GetLinkTable() : nullptr; }
CTzD* Paths() { return TzGetApp() ? TzGetApp()->GetPathTable() : nullptr; }
CTzF* Files() { return TzGetApp() ? TzGetApp()->GetFileTable() : nullptr; }

}  // namespace

bool CTzNodeTask::MayReadDirectory(uint16_t dirId) {
    CTzD* paths = Paths();
    if (!paths || !m_pSDoc) return false;
    auto known = m_readableDirs.find(dirId);
    if (known != m_readableDirs.end()) return known->second;
    std::string subject, group;
    paths->GetDirParts(dirId, subject, group);
    uint8_t level = 0;  // a subject without a share level of its own
    if (!subject.empty()) paths->GetSubjectLevel(subject, level);
    const bool readable = m_pSDoc->IsSubjectReadAllowed(static_cast<int8_t>(level), group);
    m_readableDirs.emplace(dirId, readable);
    return readable;
}

bool CTzNodeTask::MayReadTopic(const std::string& fileName) {
    CTzF* files = Files();
    return files && MayReadDirectory(files->GetDirId(fileName));
}

bool CTzNodeTask::GetLinkList(CTzNetMsg* msg) {
    CTzL* links = Links();
    if (!links) return false;
    links->GetListing(msg);
    // A listing line: link id, name length, flag, file id, file, link name.
    CTzF* files = Files();
    m_readableDirs.clear();
    std::erase_if(msg->m_List1, [&](const std::string& line) {
        int linkId = 0, length = 0, fileId = 0;
        char flag = 0;
        if (std::sscanf(line.c_str(), "%d %d %c %d", &linkId, &length, &flag, &fileId) != 4) return true;
        const CTzFLE* file = files ? files->FindById(static_cast<uint16_t>(fileId)) : nullptr;
        return !file || !MayReadDirectory(file->m_nDID);
    });
    return ReplyToClient(msg);
}

bool CTzNodeTask::GetNodeList(CTzNetMsg* msg) {
    CTzL* links = Links();
    if (!links) return false;
    links->BuildNameList(msg);
    m_readableDirs.clear();
    std::erase_if(msg->m_List1, [&](const std::string& entry) { return !MayReadTopic(entry.substr(0, entry.find('\t'))); });
    return ReplyToClient(msg);
}

bool CTzNodeTask::GetGroupList(CTzNetMsg* msg) {
    CTzD* paths = Paths();
    if (!paths) return false;
    paths->GetGroupList(msg);
    return ReplyToClient(msg);
}

bool CTzNodeTask::GetSubjectList(CTzNetMsg* msg) {
    CTzD* paths = Paths();
    if (!paths) return false;
    paths->FilterSubjects(msg);
    return ReplyToClient(msg);
}

bool CTzNodeTask::GetTopicList(CTzNetMsg* msg) {
    CTzF* files = Files();
    if (!files) return false;
    m_readableDirs.clear();
    if (MayReadDirectory(static_cast<uint16_t>(msg->m_nType >> 16)))
        files->ListDirFiles(msg);
    else
        msg->m_List1.clear();
    return ReplyToClient(msg);
}

bool CTzNodeTask::GetNodeFile(CTzNetMsg* msg) {
    if (!m_pSDoc) return false;
    m_pSDoc->GetLinkFileName(msg);
    m_readableDirs.clear();
    std::erase_if(msg->m_List1, [&](const std::string& file) { return !MayReadTopic(file); });
    return ReplyToClient(msg);
}
