// The nine rights of a user record as the authorisation dialog edits them.
// The rights string holds one character per right; "Y" in any case grants
// it, any other or a missing character denies it; it is written in capitals
// "Y" and "N".
#pragma once

#include <array>
#include <string>

class CTzUser;

class TzUserAllows {
public:
    static constexpr int kRights = 9;
    // The check-box ids and texts in rights-string order.
    static const std::array<int, kRights> kIds;
    static const std::array<const char*, kRights> kTexts;

    // The boxes of the rights string; the first `kRights` characters count.
    void Read(const std::string& rights);
    std::string Write() const;

    // Which boxes the current user may change for the record of that name:
    // a system administrator all of them; anyone else only the three RSO
    // rights, and none of his own record's. With no current user, none.
    static std::array<bool, kRights> Editable(const CTzUser* current, const std::string& recordName);

    std::array<bool, kRights> m_bAllow{};
};
