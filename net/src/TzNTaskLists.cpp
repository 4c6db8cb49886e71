// The node task's list requests: links, groups, subjects, the topics of a
// directory and where a node lives, each from the application's system
// tables and answered with the type unchanged.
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

bool CTzNodeTask::GetLinkList(CTzNetMsg* msg) {
    CTzL* links = Links();
    if (!links) return false;
    links->GetListing(msg);
    return ReplyToClient(msg);
}

bool CTzNodeTask::GetNodeList(CTzNetMsg* msg) {
    CTzL* links = Links();
    if (!links) return false;
    links->BuildNameList(msg);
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
    files->ListDirFiles(msg);
    return ReplyToClient(msg);
}

bool CTzNodeTask::GetNodeFile(CTzNetMsg* msg) {
    if (!m_pSDoc) return false;
    m_pSDoc->GetLinkFileName(msg);
    return ReplyToClient(msg);
}
