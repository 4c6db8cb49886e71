#include "TzDBI.h"

#include <algorithm>
#include <cctype>

#include "TzDbmText.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzDBI, CObject)

using namespace tz::dbm;

CTzDBI::CTzDBI(CTzApp* app) : m_app(app ? app : TzGetApp()) {}

CTzDBI::~CTzDBI() {
    LogTo(m_app,
          "MCS999 DBI " + m_strName + " Reads/Writes " + std::to_string(m_nReads) + "/" + std::to_string(m_nWrites), 1);
}

void CTzDBI::AddRecord(uint32_t recNo) {
    m_entries.push_back(recNo);
    m_bModified = true;
}

bool CTzDBI::RemoveRecord(uint32_t recNo) {
    const int position = FindRecord(recNo);
    if (position < 1) return false;
    m_entries.erase(m_entries.begin() + position);
    return true;
}

bool CTzDBI::Open(const std::string& dbType, const std::string& dataPath, const std::string& fileType,
                  const std::string& indexName) {
    m_strName = indexName;
    if (indexName.empty() || indexName.size() > kMaxIndexNameLength || dataPath.empty() || !m_app) return false;
    CTzIndexDef def;
    // A definition that cannot be read (reported there) leaves no rules.
    ReadIndexDefinition(*m_app, dbType, fileType, indexName, m_app->GetDateText(), def);
    SetDefinition(def);
    return true;
}

void CTzDBI::SetDefinition(const CTzIndexDef& def) {
    m_nFormat = def.format;
    m_nSortField = def.sortField;
    m_strSelectValue = def.selectValue;
    switch (def.selection) {
    case CTzIndexDef::kRecordType: m_nSelectField = 6; break;
    case CTzIndexDef::kActionDate: m_nSelectField = 7; break;
    case CTzIndexDef::kAll: m_nSelectField = 0; break;
    }
}

uint32_t CTzDBI::GetAt(int position) const {
    if (position < 1 || position > GetCount()) return 0;
    return m_entries[static_cast<std::size_t>(position)];
}

void CTzDBI::InsertAt(int position, uint32_t recNo) {
    position = std::clamp(position, 1, GetCount() + 1);
    m_entries.insert(m_entries.begin() + position, recNo);
    m_bModified = true;
}

int CTzDBI::FindRecord(uint32_t recNo) const {
    const auto it = std::find(m_entries.begin(), m_entries.end(), recNo);
    return it == m_entries.end() ? -1 : static_cast<int>(it - m_entries.begin());
}

void CTzDBI::Reset() { m_entries.assign(1, 0); }

void CTzDBI::RecordRemoved(uint32_t recNo) {
    for (std::size_t i = 1; i < m_entries.size(); ++i)
        if (m_entries[i] > recNo) --m_entries[i];
}

void CTzDBI::Assign(const std::vector<uint32_t>& recNos) {
    Reset();
    m_entries.insert(m_entries.end(), recNos.begin(), recNos.end());
    if (!recNos.empty()) m_bModified = true;
}

CTzDBI* CTzDBIList::OpenIndex(const std::string& dbType, const std::string& dataPath, const std::string& fileType,
                              const std::string& indexName) {
    for (auto& item : m_items) {
        if (!tz::EqualNoCase(item->m_strName, indexName)) continue;
        if (!item->m_pDBI) {
            auto index = std::make_unique<CTzDBI>(m_app);
            if (!index->Open(dbType, dataPath, fileType, indexName)) return nullptr;
            item->m_pDBI = std::move(index);
        }
        return item->m_pDBI.get();
    }
    return nullptr;
}

namespace tz::dbm {

int IndexFlagPosition(const std::string& indexName) {
    if (indexName.size() != 3) return -1;
    const int number = LeadingDecimal(std::string_view(indexName).substr(1));
    // "I00" is the sort order over all records: no flag position.
    if (number < 1 || number > 15) return -1;
    return number - 1;
}

bool IndexKeyLess(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : tz::LessNoCase(a, b);
}

}  // namespace tz::dbm
