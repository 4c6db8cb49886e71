#include "tz/ui/dialogs/models/TzLocateModel.h"

#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzFocus.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzItemNames.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/ui/dialogs/models/TzPlaceLists.h"

namespace {
constexpr char kSection[] = "Locate";
constexpr char kKey[] = "Reference";

bool IsReference(const std::string& ref) { return tz::IsPlaceName(ref, tz::kMaxTopicNameLength); }
}  // namespace

TzLocateModel::TzLocateModel(TzLocateFields& fields, CTzApp* app) : m_f(fields), m_app(app) {
    m_f.m_strRef = DefaultReference(app ? app->GetUser() : nullptr);
}

std::string TzLocateModel::DefaultReference(CTzUser* user) {
    if (!user) return "HLSHub";
    const std::string ref = user->GetUserID().substr(0, 3) + "Hub";
    return IsReference(ref) ? ref : "HLSHub";
}

const char* TzLocateModel::Caption(TzLocateMode mode) {
    switch (mode) {
        case TzLocateMode::Filter: return "Set Filter Criteria";
        case TzLocateMode::Locate: return "Set Locate Criteria";
        default: return "Set Think Criteria";
    }
}

const char* TzLocateModel::HelpText() {
    return "CSS120 You may select the phrase to locate and the range \n"
           "within the TzB. The security level of the result will \n"
           "be limited by the level selected. \n\n"
           "Results will be recorded in the Reference Topic \n"
           "if present. \n";
}

bool TzLocateModel::Open(const std::optional<std::vector<std::string>>& groups) {
    CTzUser* user = m_app ? m_app->GetUser() : nullptr;
    CTzD* paths = m_app ? m_app->GetPathTable() : nullptr;
    CTzF* files = m_app ? m_app->GetFileTable() : nullptr;
    m_filled = user && paths && files;
    if (m_filled) {
        if (CTzFocus* focus = user->GetFocus()) {
            m_f.m_nSecLevel = focus->GetFocusByte();
            m_f.m_nScope = int32_t(focus->GetFocusValue());
        }
        std::vector<std::string> names = groups ? *groups : tz::dlg::GroupNames(*paths);
        tz::dlg::SortLikeListBox(names);
        m_groups = {std::move(names), -1};
        m_groups.selected = tz::dlg::IndexOf(m_groups.items, m_f.m_strGroup);
        std::vector<std::string> subjects = tz::dlg::SubjectNames(*paths, m_f.m_strGroup);
        tz::dlg::SortLikeListBox(subjects);
        m_subjects = {std::move(subjects), -1};
        m_subjects.selected = tz::dlg::IndexOf(m_subjects.items, m_f.m_strSubject);
        FillTopics(m_f.m_strSubject);
        m_topics.selected = tz::dlg::IndexOf(m_topics.items, m_f.m_strTopic);
    }
    m_mode = TzLocateMode::Think;
    m_findEnabled = m_refEnabled = true;
    if (m_f.m_strFind.empty()) {
        m_findEnabled = false;
        m_mode = TzLocateMode::Filter;
    }
    if (m_f.m_strRef.empty()) {
        m_refEnabled = false;
        m_mode = TzLocateMode::Locate;
    } else if (m_app) {
        const std::string stored = m_app->GetProfileString(kSection, kKey, m_f.m_strRef);
        if (IsReference(stored)) m_f.m_strRef = stored;
    }
    return m_filled;
}

void TzLocateModel::FillTopics(const std::string& subject) {
    CTzD* paths = m_app ? m_app->GetPathTable() : nullptr;
    CTzF* files = m_app ? m_app->GetFileTable() : nullptr;
    m_topics = {};
    if (!paths || !files) return;
    std::vector<std::string> titles = tz::dlg::TopicTitles(*files, tz::dlg::SubjectDirId(*paths, subject));
    tz::dlg::SortLikeListBox(titles);
    m_topics.items = std::move(titles);
}

void TzLocateModel::ChooseGroup(const std::string& group) {
    CTzD* paths = m_app ? m_app->GetPathTable() : nullptr;
    if (!paths) return;
    m_f.m_strGroup = group;
    std::vector<std::string> subjects = tz::dlg::SubjectNames(*paths, group);
    tz::dlg::SortLikeListBox(subjects);
    m_subjects = {std::move(subjects), -1};
    if (m_subjects.items.empty()) return;
    m_subjects.selected = 0;
    ChooseSubject(m_subjects.items.front());
}

void TzLocateModel::ChooseSubject(const std::string& subject) {
    m_f.m_strSubject = subject;
    m_subjects.selected = tz::dlg::IndexOf(m_subjects.items, subject);
    FillTopics(subject);
    m_topics.selected = tz::dlg::IndexOf(m_topics.items, m_f.m_strTopic);
    if (m_f.m_strTopic.empty() && !m_topics.items.empty()) m_topics.selected = 0;
}

void TzLocateModel::CheckTopic(const std::string& text) {
    m_f.m_strTopic = text;
    CTzD* paths = m_app ? m_app->GetPathTable() : nullptr;
    CTzF* files = m_app ? m_app->GetFileTable() : nullptr;
    m_f.m_strTopicFile.clear();
    if (!paths || !files) return;
    m_f.m_strTopicFile = tz::dlg::FindTopicFile(*files, tz::dlg::SubjectDirId(*paths, m_f.m_strSubject), text);
}

bool TzLocateModel::LeaveReference() {
    if (m_f.m_strRef.empty()) return true;
    if (!IsReference(m_f.m_strRef)) return false;
    if (m_app) m_app->WriteProfileString(kSection, kKey, m_f.m_strRef);
    return true;
}

void TzLocateModel::StoreChoices() {
    CTzUser* user = m_app ? m_app->GetUser() : nullptr;
    CTzFocus* focus = user ? user->GetFocus() : nullptr;
    if (!focus) return;
    focus->SetFocusValue(uint32_t(m_f.m_nScope));
    focus->SetFocusByte(m_f.m_nSecLevel);
}
