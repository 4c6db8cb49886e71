#include "tz/kb/TzItemNames.h"

namespace tz {

namespace {
bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
}  // namespace

bool IsItemName(std::string_view name) {
    if (name.empty() || name.size() > kMaxItemNameLength) return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '^' || c == '~') return false;
    }
    return true;
}

bool IsPlaceName(std::string_view name, std::size_t maxLength) {
    if (name.empty() || name.size() > maxLength) return false;
    for (unsigned char c : name) {
        if (!IsAsciiAlnum(c) && c != '_') return false;
    }
    return true;
}

bool IsTopicText(std::string_view text) {
    const std::size_t dot = text.find('.');
    if (!IsPlaceName(text.substr(0, dot), kMaxTopicNameLength)) return false;
    if (dot == std::string_view::npos) return true;
    const std::string_view extension = text.substr(dot + 1);
    if (extension.empty()) return false;
    for (unsigned char c : extension) {
        if (!IsAsciiAlnum(c)) return false;
    }
    return true;
}

std::string InvalidNameText(const std::string& code, const std::string& what, const std::string& name) {
    return code + " " + what + " Name = '" + name + "' is Invalid.";
}

}  // namespace tz
