#include "TzRemoteEnvironment.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "tz/core/TzOwner.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/net/TzRAOOps.h"

namespace tz::remote {

namespace {

// Where an item's value lives.
enum class Kind {
    Text,     // a profile text
    Drive,    // a profile text holding a drive ("X:") or nothing
    UserBit,  // a bit of the user's options ("Yes"/"No")
    NDocBit,  // a bit of the user's display options ("Yes"/"No")
    Shown,    // worked out from the application; never changed from afar
    Secret,   // never given
};

struct Item {
    Kind kind;
    bool changeable;
    const char* section = nullptr;  // Text, Drive
    const char* key = nullptr;
    const char* standard = "";
    uint32_t bit = 0;                                   // UserBit, NDocBit
    std::string (*show)(CTzApp&, CTzUser*) = nullptr;  // Shown
};

constexpr std::size_t kMaxValue = 260;

std::string YesNo(bool on) { return on ? "Yes" : "No"; }

std::string AdminLevel(CTzApp&, CTzUser* user) {
    if (user && user->IsSystemAdmin()) return "System Administrator";
    if (user && user->IsGroupAdmin()) return "Group Administrator";
    if (user && user->IsAuthor()) return "Author";
    return "None";
}

const Item kItems[tz::net::kRAOEnvironmentItems] = {
    /* 1 TzB Index */ {Kind::Shown, false, nullptr, nullptr, "", 0,
                       [](CTzApp& app, CTzUser*) { return std::to_string(app.GetProfileInt("TzBase", "TzBaseNo", 0)); }},
    /* 2 Owner Name */ {Kind::Text, true, kTzOwnerSection, "OwnerName"},
    /* 3 Organization */ {Kind::Text, true, kTzOwnerSection, "OrgName"},
    /* 4 Is Join System */ {Kind::NDocBit, false, nullptr, nullptr, "", TZNDOC_SYSTEM_MEMBER},
    /* 5 Library Drive */ {Kind::Drive, true, "Configuration", "LibraryDrive", "L:"},
    /* 6 System Drive */ {Kind::Drive, true, "Configuration", "SystemDrive", "S:"},
    /* 7 Knowledge Base ID */ {Kind::Shown, false, nullptr, nullptr, "", 0,
                               [](CTzApp& app, CTzUser*) { return app.GetTzBaseID(); }},
    /* 8 Knowledge Base Name */ {Kind::Text, true, "TzBase", "TzBaseName"},
    /* 9 Knowledge Base Owner */ {Kind::Text, true, "TzBase", "TzBOwnerName"},
    /* 10 Copyright Notice */ {Kind::Text, true, "TzBase", "Copyright"},
    /* 11 Copyright Date */ {Kind::Text, true, "TzBase", "CopyDate"},
    /* 12 User Name */ {Kind::Shown, false, nullptr, nullptr, "", 0,
                        [](CTzApp&, CTzUser* user) { return user ? user->GetUserName() : std::string(); }},
    /* 13 User Organization */ {Kind::Text, true, "TzBUser", "OrgName"},
    /* 14 User ID */ {Kind::Shown, false, nullptr, nullptr, "", 0,
                      [](CTzApp&, CTzUser* user) { return user ? user->GetUserID() : std::string(); }},
    /* 15 User Password */ {Kind::Secret, false},
    /* 16 Admin Level */ {Kind::Shown, false, nullptr, nullptr, "", 0, &AdminLevel},
    /* 17 Access Level */ {Kind::Shown, false, nullptr, nullptr, "", 0,
                           [](CTzApp&, CTzUser*) { return std::string("Full"); }},
    /* 18 User Token */ {Kind::Secret, false},
    /* 19 Author Context */ {Kind::NDocBit, true, nullptr, nullptr, "", TZNDOC_AUTHOR_CONTEXT},
    /* 20 Editor Context */ {Kind::NDocBit, true, nullptr, nullptr, "", TZNDOC_EDITOR_CONTEXT},
    /* 21 Allow Author functions */ {Kind::UserBit, true, nullptr, nullptr, "", TZUSR_AUTHOR},
    /* 22 Allow Node Editing */ {Kind::UserBit, true, nullptr, nullptr, "", TZUSR_NODE_EDIT},
    /* 23 Allow File Editing */ {Kind::UserBit, true, nullptr, nullptr, "", TZUSR_FILE_EDIT},
    /* 24 Allow TzB Lab */ {Kind::UserBit, true, nullptr, nullptr, "", TZUSR_LAB},
    /* 25 Allow Event scheduling */ {Kind::UserBit, true, nullptr, nullptr, "", TZUSR_EVENTS},
    /* 26 Web browser */ {Kind::Text, false, "Function", "WebBrowser",
                          "C:\\Program Files\\Internet Explorer\\IExplore.exe"},
    /* 27 Text editor */ {Kind::Text, false, "Function", "TextEditor", "NotePad.exe"},
    /* 28 Default Drive */ {Kind::Drive, true, "Configuration", "DefaultDrive"},
    /* 29 Default Group */ {Kind::Text, true, "Configuration", "DefaultGroup", "HLS"},
    /* 30 Default Subject */ {Kind::Text, true, "Configuration", "DefaultSubject", "HLS"},
    /* 31 Main Topic Name */ {Kind::Text, true, "Configuration", "DefaultTopic", "KB1"},
    /* 32 System ID */ {Kind::Shown, false, nullptr, nullptr, "", 0,
                        [](CTzApp& app, CTzUser*) { return app.GetSystemID(); }},
    /* 33 System directory */ {Kind::Shown, false, nullptr, nullptr, "", 0,
                               [](CTzApp& app, CTzUser*) { return app.GetSystemDir(); }},
};

std::string Read(const Item& item, CTzApp& app, CTzUser* user) {
    switch (item.kind) {
    case Kind::Text:
    case Kind::Drive: return app.GetProfileString(item.section, item.key, item.standard);
    case Kind::UserBit: return YesNo(user && user->TestUserOpt(item.bit));
    case Kind::NDocBit: return YesNo(user && user->TestNDocOpt(item.bit));
    case Kind::Shown: return item.show(app, user);
    case Kind::Secret: break;
    }
    return tz::net::kRAOHiddenValue;
}

bool AllAsterisks(const std::string& value) {
    return !value.empty() && value.find_first_not_of('*') == std::string::npos;
}

// A text that fits a record of the console's table and a profile value.
bool IsPlainText(const std::string& value) {
    if (value.size() > kMaxValue || value.find("<>") != std::string::npos) return false;
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

bool IsDrive(const std::string& value) {
    if (value.empty()) return true;
    const char letter = static_cast<char>(value[0] & ~0x20);
    return value.size() == 2 && letter >= 'A' && letter <= 'Z' && value[1] == ':';
}

// "Yes" or "No" (also "Y"/"N", "1"/"0", "TRUE"/"FALSE"), any case.
bool ParseFlag(const std::string& value, bool& on) {
    for (const char* yes : {"Yes", "Y", "1", "TRUE"})
        if (strcasecmp(value.c_str(), yes) == 0) {
            on = true;
            return true;
        }
    for (const char* no : {"No", "N", "0", "FALSE"})
        if (strcasecmp(value.c_str(), no) == 0) {
            on = false;
            return true;
        }
    return false;
}

// Why a value cannot be stored for the item; empty when it can.
std::string Refusal(const Item& item, CTzUser* user, const std::string& value) {
    if (!item.changeable) return "it is not changed from a remote console";
    bool on = false;
    switch (item.kind) {
    case Kind::Text: return IsPlainText(value) ? std::string() : "not a plain text";
    case Kind::Drive: return IsDrive(value) ? std::string() : "not a drive";
    case Kind::UserBit:
    case Kind::NDocBit:
        if (!user) return "no user";
        if (item.kind == Kind::NDocBit && user->IsSystemMember()) return "the system sets it";
        return ParseFlag(value, on) ? std::string() : "neither Yes nor No";
    default: return "it is not changed from a remote console";
    }
}

void Store(const Item& item, CTzApp& app, CTzUser* user, const std::string& value) {
    bool on = false;
    switch (item.kind) {
    case Kind::Text:
    case Kind::Drive: app.WriteProfileString(item.section, item.key, value); break;
    case Kind::UserBit:
        ParseFlag(value, on);
        user->SetUserOpt(on ? 0 : item.bit, on ? item.bit : 0);
        break;
    case Kind::NDocBit:
        ParseFlag(value, on);
        user->SetNDocOpt(on ? 0 : item.bit, on ? item.bit : 0);
        break;
    default: break;
    }
}

std::string Position(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

}  // namespace

std::vector<std::string> ReadEnvironment(CTzApp& app) {
    CTzUser* user = app.GetUser();
    std::vector<std::string> values;
    values.reserve(tz::net::kRAOEnvironmentItems);
    for (const Item& item : kItems) values.push_back(Read(item, app, user));
    return values;
}

int ApplyEnvironment(CTzApp& app, const std::vector<std::string>& values) {
    CTzUser* user = app.GetUser();
    int changed = 0;
    const std::size_t count = std::min<std::size_t>(values.size(), tz::net::kRAOEnvironmentItems);
    for (std::size_t i = 0; i < count; ++i) {
        const Item& item = kItems[i];
        const std::string& value = values[i];
        if (item.kind == Kind::Secret ? AllAsterisks(value) : value == Read(item, app, user)) continue;
        const int n = static_cast<int>(i) + 1;
        const std::string why = Refusal(item, user, value);
        if (!why.empty()) {
            app.LogMsg("SDX121 Remote environment item " + Position(n) + " not changed: " + why + ".", 2);
            continue;
        }
        Store(item, app, user, value);
        app.LogMsg("SDS121 Remote environment item " + Position(n) + " changed.", 3);
        ++changed;
    }
    // Node and file editing go with the author functions, as on the
    // settings sheet.
    if (changed && user && !user->TestUserOpt(TZUSR_AUTHOR) && user->TestUserOpt(TZUSR_NODE_EDIT | TZUSR_FILE_EDIT))
        user->SetUserOpt(TZUSR_NODE_EDIT | TZUSR_FILE_EDIT, 0);
    return changed;
}

}  // namespace tz::remote
