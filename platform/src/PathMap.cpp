#include "tz/platform/PathMap.h"

#include "tz/platform/Profile.h"
#include "tz/platform/Text.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <pwd.h>
#include <shared_mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tz {
namespace {

struct DriveTable {
    std::shared_mutex mutex;
    std::array<std::string, 26> folders;
};

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// A folder without trailing slashes ("/" stays "/").
std::string TrimFolder(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

DriveTable& Drives() {
    static DriveTable* table = [] {
        auto* t = new DriveTable;
        t->folders['C' - 'A'] = TrimFolder(HomeFolder());
        return t;
    }();
    return *table;
}

int DriveIndex(char letter) {
    char up = (letter >= 'a' && letter <= 'z') ? char(letter - 'a' + 'A') : letter;
    return (up >= 'A' && up <= 'Z') ? up - 'A' : -1;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of folder dir whose name equals name without regard to case; the
// first in name order, so the choice does not depend on the listing order.
std::string MatchEntry(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string best;
    while (const dirent* e = ::readdir(d)) {
        if (tz::EqualNoCase(name, e->d_name) && (best.empty() || best > e->d_name)) best = e->d_name;
    }
    ::closedir(d);
    return best;
}

std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string Join(const std::string& prefix, const std::string& name) {
    if (prefix.empty()) return name;
    return prefix.back() == '/' ? prefix + name : prefix + '/' + name;
}

// The number of leading parts that exist as written, path itself (known to be
// missing) aside. prefixes[k] is the path of the first k parts; a prefix that
// exists implies that every shorter one does, since the lookup walks them, so
// the search goes up from the deepest and stops at the first that exists.
size_t ExistingParts(const std::vector<std::string>& prefixes, const std::string& path) {
    for (size_t k = prefixes.size() - 1; k > 0; --k)
        if (prefixes[k] != path && Exists(prefixes[k])) return k;
    return 0;
}

// Matches the components of a native path that do not exist as written; only
// the folder of such a component is listed.
std::string ResolveCase(const std::string& path) {
    if (path.empty() || Exists(path)) return path;
    const bool absolute = path.front() == '/';
    const bool trailing = path.size() > 1 && path.back() == '/';
    std::vector<std::string> parts = SplitComponents(path);
    std::vector<std::string> prefixes{absolute ? "/" : ""};
    for (const std::string& part : parts) prefixes.push_back(Join(prefixes.back(), part));
    const size_t existing = ExistingParts(prefixes, path);
    std::string out = prefixes[existing];
    bool resolving = true;
    for (size_t i = existing; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string next = Join(out, part);
        // The first part past the existing ones is known to be missing.
        if (resolving && part != "." && part != ".." && (i == existing || !Exists(next))) {
            std::string match = MatchEntry(out, part);
            if (match.empty())
                resolving = false;
            else
                next = Join(out, match);
        }
        out = std::move(next);
    }
    if (trailing && out.back() != '/') out += '/';
    return out;
}

std::string Slashes(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// The native form of "X:" + rest; empty for an unmapped drive. The parts of
// rest (either slash separates them, empty ones are skipped) are added to the
// drive's folder in one pass, "." and ".." taken out by name as the original
// platform does; ".." stops at the drive's root. A trailing slash stays when
// any part is left.
//
// It keeps no state between calls (a thread's own buffer would be gone while
// static objects that map paths end at the process's exit): a part that ".."
// takes out begins at the last slash of what was added, since a part holds
// none.
std::string OnDrive(char letter, const std::string& rest) {
    std::string out = DriveMapping(letter);
    if (out.empty()) return {};
    const size_t root = out.size();
    const size_t n = rest.size();
    auto separator = [](char c) { return c == '/' || c == '\\'; };
    for (size_t i = 0; i < n;) {
        if (separator(rest[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && !separator(rest[j])) ++j;
        const size_t length = j - i;
        if (length == 2 && rest[i] == '.' && rest[i + 1] == '.') {
            if (out.size() > root) out.resize(std::max(out.rfind('/'), root));
        } else if (length != 1 || rest[i] != '.') {
            if (out.back() != '/') out += '/';
            out.append(rest, i, length);
        }
        i = j;
    }
    if (out.size() > root && separator(rest.back())) out += '/';
    return out;
}

}  // namespace

std::string MappedPath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    if (path.size() >= 2 && path[1] == ':' && DriveIndex(path[0]) >= 0) return OnDrive(path[0], path.substr(2));
    if (path[0] == '\\') {
        if (path.size() >= 2 && (path[1] == '\\' || path[1] == '/')) return {};
        return OnDrive('C', path);
    }
    return Slashes(path, '\\', '/');
}

std::string NativePath(const std::string& path) { return ResolveCase(MappedPath(path)); }

std::string DrivePath(const std::string& native) {
    if (native.empty() || native[0] != '/') return native;
    DriveTable& table = Drives();
    std::shared_lock lock(table.mutex);
    int bestIndex = -1;
    size_t bestLength = 0;
    for (int i = 0; i < 26; ++i) {
        const std::string& f = table.folders[i];
        if (f.empty() || (bestIndex >= 0 && f.size() <= bestLength)) continue;
        bool covers = f == "/" || (native.compare(0, f.size(), f) == 0 &&
                                   (native.size() == f.size() || native[f.size()] == '/'));
        if (covers) {
            bestIndex = i;
            bestLength = f.size();
        }
    }
    if (bestIndex < 0) return native;
    std::string rest = native.substr(bestLength == 1 ? 0 : bestLength);
    std::string out(1, char('A' + bestIndex));
    out += ':';
    out += Slashes(rest.empty() ? "/" : rest, '/', '\\');
    return out;
}

bool SetDriveMapping(char letter, const std::string& folder) {
    int index = DriveIndex(letter);
    if (index < 0 || (!folder.empty() && folder[0] != '/')) return false;
    DriveTable& table = Drives();
    std::unique_lock lock(table.mutex);
    table.folders[index] = TrimFolder(folder);
    return true;
}

std::string DriveMapping(char letter) {
    int index = DriveIndex(letter);
    if (index < 0) return {};
    DriveTable& table = Drives();
    std::shared_lock lock(table.mutex);
    return table.folders[index];
}

void LoadDriveMappings(const TzIniProfile& profile) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string folder = profile.GetString("Drives", std::string(1, letter), "");
        if (!folder.empty()) SetDriveMapping(letter, folder);
    }
}

}  // namespace tz
