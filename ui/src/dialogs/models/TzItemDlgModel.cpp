#include "tz/ui/dialogs/models/TzItemDlgModel.h"

#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzItemDlg.h"
#include "tz/kb/TzItemNames.h"
#include "tz/ui/dialogs/models/TzPlaceLists.h"

namespace {

TzComboList Sorted(std::vector<std::string> items, const std::string& preset) {
    tz::dlg::SortLikeListBox(items);
    TzComboList list;
    list.items = std::move(items);
    list.selected = tz::dlg::PresetIndex(list.items, preset);
    return list;
}

// The topic text without an extension.
std::string TitleOfText(const std::string& text) { return text.substr(0, text.find('.')); }

}  // namespace

TzItemDlgModel::TzItemDlgModel(CTzItemDlg& fields, CTzD* paths, CTzF* files, bool remote)
    : m_fields(fields), m_paths(paths), m_files(files), m_remote(remote) {}

bool TzItemDlgModel::Fill() {
    if (!m_paths) return false;
    if (m_remote) {
        m_groups = Sorted({m_fields.m_strGroup}, m_fields.m_strGroup);
        m_subjects = Sorted({m_fields.m_strSubject}, m_fields.m_strSubject);
        m_topics = Sorted({m_fields.m_strTopic}, m_fields.m_strTopic);
        return true;
    }
    m_groups = Sorted(tz::dlg::GroupNames(*m_paths), m_fields.m_strGroup);
    FillSubjects(m_fields.m_strGroup);
    FillTopics(m_fields.m_strSubject);
    return true;
}

void TzItemDlgModel::FillSubjects(const std::string& group) {
    m_subjects = Sorted(tz::dlg::SubjectNames(*m_paths, group), m_fields.m_strSubject);
}

void TzItemDlgModel::FillTopics(const std::string& subject) {
    m_topics = {};
    if (!m_files || m_files->GetCount() == 0) return;
    const uint16_t dir = tz::dlg::SubjectDirId(*m_paths, subject);
    m_topics = Sorted(tz::dlg::TopicTitles(*m_files, dir), m_fields.m_strTopic);
}

void TzItemDlgModel::ChooseGroup(const std::string& group) {
    if (!m_paths) return;
    FillSubjects(group);
    m_fields.m_strGroup = group;
    if (const std::string* subject = m_subjects.Selected()) ChooseSubject(*subject);
    else ChooseSubject({});
}

void TzItemDlgModel::ChooseSubject(const std::string& subject) {
    if (!m_paths) return;
    m_fields.m_strSubject = subject;
    std::vector<std::string> items;
    if (!m_remote && m_files && m_files->GetCount() > 0)
        items = tz::dlg::TopicTitles(*m_files, tz::dlg::SubjectDirId(*m_paths, subject));
    tz::dlg::SortLikeListBox(items);
    // A new topic's text stays on offer first, ahead of the sorted titles.
    if (m_fields.m_bNew && !m_fields.m_strTopic.empty() && tz::dlg::IndexOf(items, m_fields.m_strTopic) < 0)
        items.insert(items.begin(), m_fields.m_strTopic);
    m_topics.items = std::move(items);
    m_topics.selected = tz::dlg::IndexOf(m_topics.items, m_fields.m_strTopic);
    if (m_topics.selected < 0 && !m_topics.items.empty()) m_topics.selected = 0;
}

void TzItemDlgModel::TakeTopic(const std::string& text) {
    m_fields.m_strTopic = text;
    if (m_remote) return;
    std::string file;
    if (m_paths && m_files) {
        const uint16_t dir = tz::dlg::SubjectDirId(*m_paths, m_fields.m_strSubject);
        file = tz::dlg::FindTopicFile(*m_files, dir, TitleOfText(text));
    }
    if (file.empty() && m_fields.m_bNew && tz::IsTopicText(text)) file = TitleOfText(text) + ".htx";
    m_fields.m_strTopicFile = file;
}

int TzItemDlgModel::ShareTick(int level, int defaultLevel) {
    const int shown = level == 0 ? defaultLevel : level;
    return shown == 1 || shown == 2 || shown == 127 ? shown : 0;
}

std::string TzItemDlgModel::WarningText(bool tablesValid) {
    return tablesValid ? std::string() : "WARNING: The control tables are incomplete; run Build TzB Tables.";
}
