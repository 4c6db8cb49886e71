#include "TzAdminRights.h"

#include <strings.h>

#include "TzSAdminObj.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzString.h"
#include "tz/platform/MessageBox.h"

std::vector<std::string> TzOwnedGroups(CTzString& userText, const std::string& userId) {
    std::vector<std::string> groups;
    if (userId.empty()) return groups;
    const int lines = userText.CountLines();
    for (int n = 1; n <= lines; ++n) {
        userText.GetLineText(n);
        auto field = [&userText](int i) {
            const std::string* f = userText.GetField(i);
            return f ? *f : std::string();
        };
        if (field(1) == "0" && strcasecmp(field(6).c_str(), "Group") == 0 &&
            strcasecmp(field(9).c_str(), userId.c_str()) == 0)
            groups.push_back(field(7));
    }
    return groups;
}

bool TzMayAdminister(int mode, const CTzUser& user, bool userTableExists, const std::vector<std::string>& ownedGroups) {
    switch (mode) {
    case ADM_MODE_CONFIG:
    case ADM_MODE_SYSTEM: return user.IsSystemAdmin() || (!userTableExists && user.IsOwner());
    case ADM_MODE_GROUP: return !ownedGroups.empty();
    default: return false;
    }
}

bool TzRefuseAdmin(const std::string& title) {
    const std::string text = "KJS143 Not permitted: " + title + ".";
    TzLog(text, 2);
    TzMessageBox(text, MB_OK | MB_ICONINFORMATION);
    return false;
}
