#include "tz/core/TzKbCopy.h"

#include <filesystem>
#include <system_error>

#include "tz/platform/Clock.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

std::string TzKbCopyTarget(const std::string& target, const std::string& source, const char* pattern,
                           std::time_t when) {
    std::string folder = target + tz::FormatTime(pattern, when);
    const std::size_t colon = source.find(':');
    if (colon != std::string::npos && !source.empty()) folder += source.substr(0, 1) + source.substr(colon + 1);
    return folder;
}

namespace {

// The absolute form of a native folder without a trailing separator.
fs::path Folder(const std::string& native, std::error_code& ec) {
    fs::path path = fs::weakly_canonical(native, ec);
    return path.has_filename() ? path : path.parent_path();
}

// True when inner is folder itself or lies below it.
bool IsWithin(const fs::path& inner, const fs::path& folder) {
    const fs::path rel = inner.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

std::string Reached(const std::string& path, const char* what, std::string& error) {
    std::string native = tz::NativePath(path);
    if (native.empty()) error = std::string("the ") + what + " " + path + " cannot be reached";
    return native;
}

}  // namespace

bool TzCopyTree(const std::string& source, const std::string& target, std::string& error) {
    error.clear();
    const std::string from = Reached(source, "source", error);
    if (from.empty()) return false;
    const std::string to = Reached(target, "target", error);
    if (to.empty()) return false;
    std::error_code ec;
    if (!fs::is_directory(from, ec)) {
        error = "the source " + source + " is no folder";
        return false;
    }
    std::error_code ecTo;
    const fs::path fromPath = Folder(from, ec);
    const fs::path toPath = Folder(to, ecTo);
    if (ec || ecTo) {
        error = "the folders " + source + " and " + target + " cannot be resolved";
        return false;
    }
    if (IsWithin(toPath, fromPath)) {
        error = "the target " + target + " lies inside the source " + source;
        return false;
    }
    fs::create_directories(toPath, ec);
    if (!ec)
        fs::copy(fromPath, toPath,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks,
                 ec);
    if (ec) {
        error = "copy of " + source + " to " + target + " failed: " + ec.message();
        return false;
    }
    return true;
}
