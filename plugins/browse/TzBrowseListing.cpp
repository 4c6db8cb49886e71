#include "TzBrowseListing.h"

#include <cctype>
#include <cstdio>

#include "tz/platform/Text.h"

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

namespace {
std::string Line(const char* pattern, int a, int b) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}
}  // namespace

std::vector<std::string> TzDirectoryCountLines(const std::vector<TzLinkDir>& links, int dirCount,
                                               const std::function<std::string(int)>& dirPath, int tableCount) {
    std::vector<std::string> lines;
    const int dirs = dirCount > 0 ? dirCount : 0;
    std::vector<int> counts(static_cast<size_t>(dirs) + 1, 0);
    int invalid = 0;
    for (const TzLinkDir& link : links) {
        if (link.dirId < 0 || link.dirId > dirs) {
            ++invalid;
            lines.push_back(Line("Invalid LId = %5d, FId = %5d", link.linkId, link.fileId));
            continue;
        }
        ++counts[static_cast<size_t>(link.dirId)];
    }
    int counted = 0;
    for (int d = 1; d <= dirs; ++d) {
        const int count = counts[static_cast<size_t>(d)];
        lines.push_back(Line("Nodes in directory[%2d] = %5d path = ", d, count) + dirPath(d));
        counted += count;
    }
    lines.push_back(Line("Total nodes counted ......: %5d", counted, 0));
    lines.push_back(Line("Number of Invalid nodes ..: %5d", invalid, 0));
    lines.push_back(Line("Number of DID=0 nodes ....: %5d", counts[0], 0));
    lines.push_back(Line("Total number of nodes ....: %5d", tableCount, 0));
    return lines;
}

bool TzLocateAccepts(int scope, int chosenLevel, const TzLocatePlace& wanted, const TzLocatePlace& candidate,
                     bool known, int subjectLevel) {
    const bool inScope = scope == 1 || (scope == 2 && tz::EqualNoCase(candidate.group, wanted.group)) ||
                         (scope == 3 && tz::EqualNoCase(candidate.subject, wanted.subject)) ||
                         (scope == 4 && tz::EqualNoCase(candidate.file, wanted.file));
    if (!inScope) return false;
    return !known || subjectLevel == 0 || subjectLevel >= chosenLevel;
}
