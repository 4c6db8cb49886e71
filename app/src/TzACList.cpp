#include "tz/core/TzACList.h"

#include <algorithm>

#include "tz/kb/TzEList.h"
#include "tz/kb/TzString.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzACList, CObject)

CTzACList::Entries::const_iterator CTzACList::LowerBound(const std::string& name) const {
    return std::lower_bound(m_entries.begin(), m_entries.end(), name,
                            [](const std::unique_ptr<CTzACE>& e, const std::string& n) {
                                return TzKeyCompare(e->m_strName, n) < 0;
                            });
}

bool CTzACList::Lookup(const std::string& name, uint32_t& value) const {
    auto it = LowerBound(name);
    if (it == m_entries.end() || TzKeyCompare((*it)->m_strName, name) != 0) return false;
    value = (*it)->m_nValue;
    return true;
}

bool CTzACList::AddName(const std::string& name, uint32_t value) {
    const std::string trimmed = tz::Trimmed(name);
    if (trimmed.empty()) return false;
    auto it = LowerBound(trimmed);
    if (it != m_entries.end() && TzKeyCompare((*it)->m_strName, trimmed) == 0) return true;
    m_entries.insert(it, std::make_unique<CTzACE>(trimmed, value));
    return true;
}
