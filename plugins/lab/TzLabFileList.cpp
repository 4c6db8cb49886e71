#include "TzLabFileList.h"

#include <cctype>
#include <system_error>

#include "tz/platform/PlainName.h"

namespace {
bool IsTopicExtension(const std::string& ext) {
    std::string lower;
    for (char c : ext) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == ".htx" || lower == ".top";
}
}  // namespace

bool TzTopicFilesOf(const std::filesystem::path& dir, std::vector<std::string>& names) {
    names.clear();
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) return false;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(ec) || !IsTopicExtension(it->path().extension().string())) continue;
        if (tz::IsPlainName(name)) names.push_back(name);
    }
    return true;
}
