#include "TzAdminIds.h"

#include <cctype>

#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PlainName.h"

namespace {
constexpr std::size_t kMaxIdLength = 8;

void Report(const std::string& text) {
    if (CTzApp* app = TzGetApp()) app->LogMsg(text, 2);
    TzMessageBox(text, MB_OK | MB_ICONINFORMATION);
}
}  // namespace

bool TzIsAdminId(const std::string& id) {
    if (id.empty() || id.size() > kMaxIdLength || !tz::IsPlainName(id)) return false;
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

bool TzIsFieldValue(const std::string& value) {
    return value.find("<>") == std::string::npos && value.find_first_of("\r\n") == std::string::npos;
}

bool TzRefuseId(const std::string& id) {
    Report("KJS140 Invalid id '" + id + "': use 1 to 8 letters, digits or _.");
    return false;
}

bool TzRefuseValue() {
    Report("KJS141 Not saved - a field holds <>, CR or LF.");
    return false;
}
