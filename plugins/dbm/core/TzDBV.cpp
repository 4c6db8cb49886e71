#include "TzDBV.h"

#include "TzDbDict.h"
#include "TzDbmText.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzLineRule.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzDBV, CObject)

CTzDBV::CTzDBV(CTzApp* app) : m_app(app ? app : TzGetApp()) {}

bool CTzDBV::Load(const std::string& dbType, const std::string& viewName) {
    if (!m_app || !tz::dbm::AcceptFileName(dbType) || !tz::dbm::AcceptFileName(viewName)) return false;
    const std::string path = tz::dbm::DefinitionPath(*m_app, dbType, viewName, "DBV");
    return tz::dbm::LoadDefinitionFile(path, [this](const std::string& bytes, std::string& why) { return Parse(bytes, why); });
}

bool CTzDBV::Parse(const std::string& text, std::string& why) {
    using tz::EqualNoCase;
    const tz::dbm::CTzCtrlRecords records(text);
    CTzDBV parsed(m_app);
    int column = 0;
    for (const tz::dbm::CtrlRecord& r : records.Records()) {
        if (tz::EqualNoCase(r.section, "DBVH") && tz::EqualNoCase(r.key, "Format")) {
            parsed.m_nFormat = tz::dbm::LeadingDecimal(r.value);
        } else if (tz::EqualNoCase(r.section, "DBVH") && tz::EqualNoCase(r.key, "Title")) {
            parsed.m_strTitle = r.value;
        } else if (tz::EqualNoCase(r.section, "DBF") && tz::EqualNoCase(r.key, "Name")) {
            parsed.m_fileNames.push_back(r.value);
        } else if (tz::EqualNoCase(r.section, "FLD") && tz::EqualNoCase(r.key, "FldNo")) {
            bool over = false;
            const int field = tz::dbm::LeadingDecimal(r.value, &over);
            if (over || field < 0 || field > tz::dbm::kMaxFieldsPerRecord) {
                why = "column " + std::to_string(column + 1) + " field number out of range";
                return false;
            }
            if (++column > tz::dbm::kMaxSpecs) {
                why = "more than " + std::to_string(tz::dbm::kMaxSpecs) + " columns";
                return false;
            }
            parsed.m_fieldMap.SetAtGrow(column, static_cast<unsigned>(field));
        } else if (tz::EqualNoCase(r.section, "DBI")) {
            parsed.m_strIndexName = "I" + r.value;
        }
    }
    if (!parsed.m_fieldMap.IsEmpty()) parsed.m_fieldMap.SetAtGrow(0, 0);
    m_nFormat = parsed.m_nFormat;
    m_strTitle = std::move(parsed.m_strTitle);
    m_strIndexName = std::move(parsed.m_strIndexName);
    m_fileNames = std::move(parsed.m_fileNames);
    m_fieldMap = std::move(parsed.m_fieldMap);
    return true;
}

const std::string& CTzDBV::GetFileName(int n) {
    m_strName.clear();
    if (n >= 0 && n < static_cast<int>(m_fileNames.size())) m_strName = m_fileNames[static_cast<std::size_t>(n)];
    return m_strName;
}

CTzDBVList::CTzDBVList(CTzApp* app) : m_app(app ? app : TzGetApp()) {}

void CTzDBVList::AddView(const std::string& name) { m_items.push_back(std::make_unique<CTzDBVItem>(name)); }

CTzDBV* CTzDBVList::OpenView(const std::string& dbType, const std::string& viewName) {
    for (auto& item : m_items) {
        if (!tz::EqualNoCase(item->m_strName, viewName)) continue;
        if (!item->m_pDBV) {
            auto dbv = std::make_unique<CTzDBV>(m_app);
            if (!dbv->Load(dbType, viewName)) return nullptr;
            item->m_pDBV = std::move(dbv);
        }
        return item->m_pDBV.get();
    }
    return nullptr;
}
