#include "TzBrowseListing.h"

namespace {
constexpr size_t kValueWidth = 43;

// The text padded with blanks to `width` (as "%-*s" writes it).
std::string Pad(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}
}  // namespace

std::string TzPointerListingEntry(const std::string& statement, const std::string& file, const std::string& subject,
                                  const std::string& group) {
    const std::string cut = statement.substr(0, kValueWidth);
    std::string text = "^" + cut + "^";
    text.append(kValueWidth - cut.size(), ' ');
    if (const size_t semi = cut.find(';'); semi != std::string::npos) text.append(cut.size() - semi, ' ');
    text += statement.size() > kValueWidth ? '*' : ' ';
    return text + Pad(file, 12) + " " + Pad(subject, 8) + " " + Pad(group, 8);
}
