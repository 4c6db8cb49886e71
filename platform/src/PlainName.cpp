#include "tz/platform/PlainName.h"

namespace tz {

bool IsPlainName(std::string_view name) {
    if (name.empty() || name.size() > kMaxPlainNameLength || name == "." || name == "..") return false;
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

bool IsDrivePart(std::string_view drive) {
    if (drive.size() != 2 || drive[1] != ':') return false;
    const char letter = drive[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

}  // namespace tz
