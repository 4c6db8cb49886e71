#include "tz/ui/dialogs/models/TzNodeSource.h"

#include <strings.h>

#include <optional>
#include <string_view>

#include "tz/kb/TzItemNames.h"
#include "tz/platform/Text.h"

namespace tz::dlg {

namespace nodesource {

// The name between the statement's "(" and its last ")"; none when it is
// not an item name.
std::optional<std::string> StatementName(std::string_view line, size_t open) {
    const size_t close = line.rfind(')');
    if (close == std::string_view::npos || close < open) return std::nullopt;
    std::string name(line.substr(open, close - open));
    if (!tz::IsItemName(name)) return std::nullopt;
    return name;
}

std::vector<std::string_view> Lines(const std::string& text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.emplace_back(text.data() + start, stop - start);
        start = end + 1;
    }
    return lines;
}

}  // namespace nodesource

std::vector<std::string> NodeSourceNames(const std::string& text) {
    std::vector<std::string> names;
    std::vector<std::string> open;  // the nodes not yet ended, innermost last
    bool closed = false;
    for (std::string_view line : nodesource::Lines(text)) {
        if (closed) {
            if (line.empty() || tz::StartsWithNoCase(line, ";=")) continue;
            return {};
        }
        if (tz::StartsWithNoCase(line, ";start(")) {
            std::optional<std::string> name = nodesource::StatementName(line, 7);
            if (!name) return {};
            names.push_back(*name);
            open.push_back(std::move(*name));
        } else if (open.empty()) {
            return {};  // anything before the first start line
        } else if (tz::StartsWithNoCase(line, ";end(")) {
            std::optional<std::string> name = nodesource::StatementName(line, 5);
            if (!name || strcasecmp(name->c_str(), open.back().c_str()) != 0) return {};
            open.pop_back();
            closed = open.empty();
        }
    }
    return closed ? names : std::vector<std::string>{};
}

}  // namespace tz::dlg
