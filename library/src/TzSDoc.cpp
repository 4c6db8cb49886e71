// The topic document: construction, path parts, accessors, modes and states,
// and the message services.
#include "tz/core/TzMFrame.h"
#include "tz/kb/TzSDoc.h"

#include <strings.h>

#include "SDocSupport.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzNet.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzPath.h"
#include "tz/core/TzUser.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzSDoc, CObject)

namespace tz::sdoc {

CTzBSelf* StateRecord() {
    CTzApp* app = TzGetApp();
    CObject* component = app ? app->GetComponent("TzBMgr") : nullptr;
    return component && component->IsKindOf(TZ_RUNTIME_CLASS(CTzBSelf)) ? static_cast<CTzBSelf*>(component)
                                                                          : nullptr;
}

CTzD* PathTable() {
    CTzApp* app = TzGetApp();
    return app ? app->GetPathTable() : nullptr;
}

CTzF* FileTable() {
    CTzApp* app = TzGetApp();
    return app ? app->GetFileTable() : nullptr;
}

}  // namespace tz::sdoc

using tz::EqualNoCaseToNul;

// ---------------------------------------------------------------- lifetime

CTzSDoc::CTzSDoc() {
    Init();
    SetMode(0, SDOC_MODE_UPDATE_VIEW);
}

CTzSDoc::CTzSDoc(CTzTask* task) : m_task(task) {
    Init();
    SetMode(SDOC_MODE_REMOTE, SDOC_MODE_UPDATE_VIEW | SDOC_MODE_BROWSE);
}

void CTzSDoc::Init() {
    m_busy = 0;
    m_app = TzGetApp();
    m_user = nullptr;
    m_mode = 0;
    m_state = 0;
    m_firstNode = std::make_unique<CTzNode>(m_task);
    m_firstNode->SetDoc(this);
    m_cNode = std::make_unique<CTzNode>(m_task);
    m_cNode->SetDoc(this);
    m_cNode->SetParent(m_firstNode.get());
    m_node = m_cNode.get();
    DeleteContents();
    m_openCount = m_lockCount = m_lockRefusals = 0;
    CTzUser* user = GetUser();
    if (user && user->TestNDocOpt(0x10)) m_mode |= SDOC_MODE_BROWSE;
    m_nodeDoc = nullptr;
    m_mode |= SDOC_MODE_LOGGING;
}

CTzSDoc::~CTzSDoc() {
    if (TestMode(SDOC_MODE_UPDATE_VIEW) && !TestMode(SDOC_MODE_QUIET)) {
        std::string counts;
        GetOpenCounts(counts);
        TzLog("DIS999 " + counts, 20);
    }
    if (TzIsOpt(TZOPT_TEST)) TzLog("DIS999 TzSDoc is released.", 52);
}

void CTzSDoc::Discard() {
    if (IsModified()) TzLog("DIS127 TzSDoc is destroying modified.", 2);
    CloseFile();
    delete this;
}

void CTzSDoc::GetOpenCounts(std::string& text) const {
    text = "TzB Open Count " + std::to_string(m_openCount) + ", Lock Counts " + std::to_string(m_lockCount) +
           "/" + std::to_string(m_lockRefusals);
}

CTzUser* CTzSDoc::GetUser() {
    // A document serving a node task checks every right against the task's
    // session user; any other asks the application for its user.
    if (m_sessionTask) {
        m_user = m_sessionTask->GetUser();
        return m_user;
    }
    CTzApp* app = TzGetApp();
    m_user = app ? app->GetUser() : nullptr;
    return m_user;
}

void CTzSDoc::Timing(const char* edge, const std::string& what, int level, uint32_t supportBit) const {
    if (!TzIsSupOpt(supportBit)) return;
    if (CTzApp* app = TzGetApp()) app->LogTiming(edge, what, level);
}

// ---------------------------------------------------------------- path

bool CTzSDoc::SetPath(const CTzPath& path) {
    m_path = path.m_path;
    m_directory = path.m_directory;
    m_fileName = path.m_fileName;
    m_title = path.m_title;
    m_group = path.m_group;
    m_subject = path.m_subject;
    return true;
}

bool CTzSDoc::SetPathName(const std::string& path) {
    CTzPath parts;
    parts.SetTzBPath(path);
    m_path = parts.m_path;
    m_directory = parts.m_directory;
    m_fileName = parts.m_fileName;
    return path.empty();
}

void CTzSDoc::SetTopicPath(const std::string& path) {
    CTzPath parts;
    parts.SetTzBPath(path);
    m_directory = parts.m_directory;
    m_fileName = parts.m_fileName;
    m_title = parts.m_title;
    m_group = parts.m_group;
    m_subject = parts.m_subject;
}

// ---------------------------------------------------------------- accessors

bool CTzSDoc::HasOwnerTask() const { return m_task != nullptr; }
CTzNode* CTzSDoc::GetCNode() { return m_cNode.get(); }
const std::string& CTzSDoc::GetPathName() const { return m_path; }
const std::string& CTzSDoc::GetFocusArea() const { return m_focusArea; }
const std::string& CTzSDoc::GetGroup() const { return m_group; }
const std::string& CTzSDoc::GetSubject() const { return m_subject; }
const std::string& CTzSDoc::GetDirectory() const { return m_directory; }
const std::string& CTzSDoc::GetFileName() const { return m_fileName; }
const std::string* CTzSDoc::GetNodeName() const { return m_node ? &m_node->GetNodeName() : nullptr; }

void CTzSDoc::GetFileAndNode(std::string& file, std::string& node) const {
    file = m_fileName;
    if (m_node) node = m_node->GetNodeName();
}

std::string& CTzSDoc::GetPathNameRef() { return m_path; }
std::string& CTzSDoc::GetTitleRef() { return m_title; }
const std::string& CTzSDoc::GetTitle() const { return m_title; }
const std::string& CTzSDoc::GetMessages() const { return m_messages; }
int CTzSDoc::GetTextLength() const { return static_cast<int>(m_lines.TextLength()); }
int CTzSDoc::GetLineCount() const { return static_cast<int>(m_lines.size()); }
const std::string& CTzSDoc::GetSearchName() const { return m_searchName; }

const std::string* CTzSDoc::GetRemoteSite() const {
    return TestMode(SDOC_MODE_UPDATE_VIEW) ? nullptr : &m_remoteSite;
}

std::string CTzSDoc::SplitLongLine(std::string& line, int& length) { return tz::SplitLongLine(line, length); }

// ---------------------------------------------------------------- modes and states

bool CTzSDoc::TestMode(uint32_t bits) const { return (m_mode & bits) != 0; }
bool CTzSDoc::TestState(uint32_t bits) const { return (m_state & bits) != 0; }

bool CTzSDoc::SetMode(uint32_t clear, uint32_t set) {
    m_mode = (m_mode & ~clear) | set;
    return true;
}

bool CTzSDoc::SetMode8(bool on) { return SetMode(SDOC_MODE_LOGGING, on ? SDOC_MODE_LOGGING : 0); }

bool CTzSDoc::SetState(uint32_t clear, uint32_t set) {
    m_state = (m_state & ~clear) | set;
    return true;
}

void CTzSDoc::SetNewFileState(bool on) { SetState(SDOC_STATE_OPEN_UPDATE, on ? SDOC_STATE_OPEN_UPDATE : 0); }

bool CTzSDoc::IsRemote() const { return TestMode(SDOC_MODE_REMOTE); }
bool CTzSDoc::IsModified() const { return TestState(SDOC_STATE_MODIFIED); }
bool CTzSDoc::IsBusy() const { return m_busy != 0; }
bool CTzSDoc::IsTraceOn(int) const { return !TestMode(SDOC_MODE_QUIET) && TzIsOpt(TZOPT_TEST); }
bool CTzSDoc::IsSupportTraceOn(int) const { return !TestMode(SDOC_MODE_QUIET) && TzIsSupOpt(0x80); }

void CTzSDoc::SetModified(bool on) {
    SetState(SDOC_STATE_MODIFIED, on ? SDOC_STATE_MODIFIED : 0);
    if (m_nodeDoc) m_nodeDoc->SetModifiedFlag(on);
    if (!on) return;
    if (CTzBSelf* state = tz::sdoc::StateRecord()) state->SetFlagOnce(TZB_CONTENT_MODIFIED);
}

void CTzSDoc::SetStructureModified() {
    if (CTzBSelf* state = tz::sdoc::StateRecord()) state->SetFlags(0, TZB_STRUCTURE_MODIFIED);
}

// ---------------------------------------------------------------- messages

void CTzSDoc::AddMessage(const std::string& text) {
    if (text.empty()) return;
    if (!m_messages.empty()) m_messages += "\n";
    m_messages += text;
}

bool CTzSDoc::CanShowMessages() const {
    if (TestMode(SDOC_MODE_QUIET)) return false;
    CTzApp* app = TzGetApp();
    CTzUser* user = app ? app->GetUser() : nullptr;
    return !(user && user->TestUserOpt(0x4));
}

void CTzSDoc::ShowMessage(const std::string& text, int, bool log) {
    if (log) TzLog(text, 10);
    if (CanShowMessages()) TzMessageBox(text, MB_ICONEXCLAMATION);
}
