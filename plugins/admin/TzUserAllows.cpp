#include "TzUserAllows.h"

#include <strings.h>

#include <cctype>

#include "tz/core/TzUser.h"

const std::array<int, TzUserAllows::kRights> TzUserAllows::kIds = {1011, 1012, 1013, 1433, 1000,
                                                                   1005, 1009, 1049, 1075};
const std::array<const char*, TzUserAllows::kRights> TzUserAllows::kTexts = {
    "User is Author",
    "User is Group Administrator",
    "User is System Administrator",
    "User may Edit Files",
    "Maintain Author Context for User",
    "Maintain Editor Context for User",
    "Allow RSO Read for User [Access to all Public and Shared material]",
    "Allow RSO Modify for User [Any material User may access]",
    "Allow RSO Access to Private material",
};

void TzUserAllows::Read(const std::string& rights) {
    for (int i = 0; i < kRights; ++i)
        m_bAllow[i] = i < static_cast<int>(rights.size()) && std::tolower(static_cast<unsigned char>(rights[i])) == 'y';
}

std::string TzUserAllows::Write() const {
    std::string rights;
    for (bool allow : m_bAllow) rights += allow ? 'Y' : 'N';
    return rights;
}

std::array<bool, TzUserAllows::kRights> TzUserAllows::Editable(const CTzUser* current, const std::string& recordName) {
    std::array<bool, kRights> editable{};
    if (!current) return editable;
    if (current->IsSystemAdmin()) {
        editable.fill(true);
        return editable;
    }
    // The rights of one's own record are the administrator's to give.
    if (strcasecmp(current->GetUserName().c_str(), recordName.c_str()) == 0) return editable;
    for (int i = 6; i < kRights; ++i) editable[i] = true;
    return editable;
}
