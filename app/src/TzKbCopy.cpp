#include "tz/core/TzKbCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "tz/platform/Clock.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

std::string TzKbCopyTarget(const std::string& target, const std::string& source, const char* pattern,
                           std::time_t when) {
    std::string folder = target + tz::FormatTime(pattern, when);
    const std::size_t colon = source.find(':');
    if (colon == std::string::npos || colon == 0) return folder;
    const unsigned char drive = static_cast<unsigned char>(source[0]);
    if (!std::isalnum(drive)) return folder;
    folder += source.substr(0, 1);
    // Only plain name parts: a part that is empty, "." or ".." would climb
    // out of the dated folder or mean nothing.
    std::size_t start = colon + 1;
    while (start <= source.size()) {
        std::size_t end = source.find_first_of("\\/", start);
        if (end == std::string::npos) end = source.size();
        const std::string part = source.substr(start, end - start);
        if (!part.empty() && part != "." && part != "..") folder += "\\" + part;
        start = end + 1;
    }
    if (folder.back() != '\\') folder += '\\';
    return folder;
}

// ---------------------------------------------------------------------------
// The target tree

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

std::string SystemText(int error) { return std::strerror(error); }

std::string Shown(const fs::path& rel) { return rel.generic_string(); }

// A name for a new entry beside `name` that nothing else uses.
std::string TempName(const std::string& name) {
    static std::atomic<unsigned> counter{0};
    return "." + name + ".tzcopy-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Opens a plain file of the source without following a link.
int OpenSourceFile(const fs::path& from) {
    Fd fd(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return fd.release();
}

bool SameContent(int a, int b) {
    char x[65536], y[65536];
    for (;;) {
        const ssize_t nx = ::read(a, x, sizeof x);
        if (nx < 0) return false;
        ssize_t ny = 0;
        while (ny < nx) {
            const ssize_t n = ::read(b, y + ny, static_cast<std::size_t>(nx - ny));
            if (n <= 0) break;
            ny += n;
        }
        if (ny != nx || std::memcmp(x, y, static_cast<std::size_t>(nx)) != 0) return false;
        if (nx == 0) return true;
    }
}

}  // namespace

TzTargetTree::~TzTargetTree() {
    if (m_root >= 0) ::close(m_root);
}

bool TzTargetTree::Open(const fs::path& root, std::string& error) {
    std::error_code ec;
    fs::create_directories(root, ec);
    Fd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = "cannot open " + root.string() + ": " + (ec ? ec.message() : SystemText(errno));
        return false;
    }
    if (m_root >= 0) ::close(m_root);
    m_root = fd.release();
    return true;
}

int TzTargetTree::OpenParent(const fs::path& rel, bool make, std::string& name, Put& why, std::string& message) {
    why = Put::Failed;
    std::vector<std::string> parts;
    for (const fs::path& part : rel.relative_path()) {
        const std::string text = part.string();
        if (text.empty() || text == ".") continue;
        if (text == "..") {
            why = Put::Refused;
            message = Shown(rel) + " leaves the target; left alone";
            return -1;
        }
        parts.push_back(text);
    }
    if (m_root < 0 || parts.empty()) {
        message = "no place for " + Shown(rel) + " in the target";
        return -1;
    }
    name = parts.back();
    parts.pop_back();
    Fd dir(::dup(m_root));
    fs::path walked;
    for (const std::string& part : parts) {
        walked /= part;
        int next = ::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && make) {
            if (::mkdirat(dir.get(), part.c_str(), 0777) != 0 && errno != EEXIST) {
                message = "cannot make " + Shown(walked) + " in the target: " + SystemText(errno);
                return -1;
            }
            next = ::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            if (errno == ELOOP || errno == ENOTDIR) {
                why = Put::Refused;
                message = Shown(walked) + " in the target is a link or no folder; " + Shown(rel) + " is left alone";
            } else {
                message = "cannot open " + Shown(walked) + " in the target: " + SystemText(errno);
            }
            return -1;
        }
        dir.reset(next);
    }
    return dir.release();
}

TzTargetTree::Put TzTargetTree::CheckPlace(int dir, const std::string& name, bool replace, bool link,
                                           const fs::path& rel, std::string& message) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Put::Written;
        message = "cannot look at " + Shown(rel) + " in the target: " + SystemText(errno);
        return Put::Failed;
    }
    const bool same = link ? S_ISLNK(st.st_mode) : S_ISREG(st.st_mode);
    if (!same) {
        message = Shown(rel) + (link ? " in the target is no link; left alone"
                                     : " in the target is a link or not a plain file; left alone");
        return Put::Refused;
    }
    return replace ? Put::Written : Put::Kept;
}

TzTargetTree::Put TzTargetTree::Place(int dir, const std::string& tmp, const std::string& name, const fs::path& rel,
                                      std::string& message) {
    if (::renameat(dir, tmp.c_str(), dir, name.c_str()) == 0) return Put::Written;
    const int error = errno;
    ::unlinkat(dir, tmp.c_str(), 0);
    message = "cannot put " + Shown(rel) + " in place: " + SystemText(error);
    return error == EISDIR || error == ENOTDIR ? Put::Refused : Put::Failed;
}

TzTargetTree::Put TzTargetTree::MakeFolder(const fs::path& rel, std::string& message) {
    std::string name;
    Put why = Put::Failed;
    Fd dir(OpenParent(rel, true, name, why, message));
    if (dir.get() < 0) return why;
    if (::mkdirat(dir.get(), name.c_str(), 0777) == 0) return Put::Written;
    if (errno != EEXIST) {
        message = "cannot make " + Shown(rel) + " in the target: " + SystemText(errno);
        return Put::Failed;
    }
    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) return Put::Written;
    message = Shown(rel) + " in the target is a link or no folder; left alone";
    return Put::Refused;
}

TzTargetTree::Put TzTargetTree::CopyFile(const fs::path& from, const fs::path& rel, bool replace,
                                         std::string& message) {
    Fd in(OpenSourceFile(from));
    if (in.get() < 0) {
        message = from.string() + " is no plain file or cannot be read";
        return Put::Failed;
    }
    std::string name;
    Put why = Put::Failed;
    Fd dir(OpenParent(rel, true, name, why, message));
    if (dir.get() < 0) return why;
    if (const Put place = CheckPlace(dir.get(), name, replace, false, rel, message); place != Put::Written)
        return place;
    struct stat st {};
    ::fstat(in.get(), &st);
    const std::string tmp = TempName(name);
    Fd out(::openat(dir.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    st.st_mode & 0777));
    if (out.get() < 0) {
        message = "cannot write " + Shown(rel) + " in the target: " + SystemText(errno);
        return Put::Failed;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        if (n < 0 || !WriteAll(out.get(), buffer, static_cast<std::size_t>(n))) {
            message = "copy of " + from.string() + " failed: " + SystemText(errno);
            ::unlinkat(dir.get(), tmp.c_str(), 0);
            return Put::Failed;
        }
    }
    if (::close(out.release()) != 0) {
        message = "copy of " + from.string() + " failed: " + SystemText(errno);
        ::unlinkat(dir.get(), tmp.c_str(), 0);
        return Put::Failed;
    }
    return Place(dir.get(), tmp, name, rel, message);
}

TzTargetTree::Put TzTargetTree::CopyLink(const fs::path& from, const fs::path& rel, bool replace,
                                         std::string& message) {
    std::error_code ec;
    const fs::path text = fs::read_symlink(from, ec);
    if (ec) {
        message = "cannot read the link " + from.string() + ": " + ec.message();
        return Put::Failed;
    }
    std::string name;
    Put why = Put::Failed;
    Fd dir(OpenParent(rel, true, name, why, message));
    if (dir.get() < 0) return why;
    if (const Put place = CheckPlace(dir.get(), name, replace, true, rel, message); place != Put::Written)
        return place;
    const std::string tmp = TempName(name);
    if (::symlinkat(text.c_str(), dir.get(), tmp.c_str()) != 0) {
        message = "cannot make the link " + Shown(rel) + " in the target: " + SystemText(errno);
        return Put::Failed;
    }
    return Place(dir.get(), tmp, name, rel, message);
}

TzTargetTree::Put TzTargetTree::WriteFile(const fs::path& rel, const std::string& bytes, std::string& message) {
    std::string name;
    Put why = Put::Failed;
    Fd dir(OpenParent(rel, true, name, why, message));
    if (dir.get() < 0) return why;
    if (const Put place = CheckPlace(dir.get(), name, true, false, rel, message); place != Put::Written)
        return place;
    const std::string tmp = TempName(name);
    Fd out(::openat(dir.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    const bool written = out.get() >= 0 && WriteAll(out.get(), bytes.data(), bytes.size());
    if (!written || ::close(out.release()) != 0) {
        message = "cannot write " + Shown(rel) + " in the target: " + SystemText(errno);
        ::unlinkat(dir.get(), tmp.c_str(), 0);
        return Put::Failed;
    }
    return Place(dir.get(), tmp, name, rel, message);
}

std::string TzTargetTree::ReadFile(const fs::path& rel) {
    std::string name, message;
    Put why = Put::Failed;
    Fd dir(OpenParent(rel, false, name, why, message));
    if (dir.get() < 0) return {};
    Fd in(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(in.get(), buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

bool TzTargetTree::SameBytes(const fs::path& from, const fs::path& rel) {
    std::string name, message;
    Put why = Put::Failed;
    Fd dir(OpenParent(rel, false, name, why, message));
    if (dir.get() < 0) return false;
    Fd a(OpenSourceFile(from));
    Fd b(::openat(dir.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (a.get() < 0 || b.get() < 0 || ::fstat(b.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return SameContent(a.get(), b.get());
}

// ---------------------------------------------------------------------------
// The copy of a tree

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

bool TzCopyTree(const std::string& source, const std::string& target, std::string& error,
                std::vector<std::string>* refused, const std::string& base) {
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
    // The folders below the base are the copy's own: made without following
    // a link, as everything in them.
    fs::path root = toPath, sub;
    if (!base.empty()) {
        const std::string baseNative = Reached(base, "target", error);
        if (baseNative.empty()) return false;
        // Compared by their text: resolving the target would follow the
        // very links that are to be refused.
        auto lexical = [](const std::string& native) {
            fs::path path = fs::path(native).lexically_normal();
            return path.has_filename() ? path : path.parent_path();
        };
        const fs::path rel = lexical(to).lexically_relative(lexical(baseNative));
        const fs::path basePath = Folder(baseNative, ecTo);
        if (!ecTo && !rel.empty() && rel != "." && *rel.begin() != "..") {
            root = basePath;
            sub = rel;
        }
    }
    TzTargetTree tree;
    if (!tree.Open(root, error)) return false;
    std::string firstRefusal;
    if (!sub.empty()) {
        std::string message;
        const TzTargetTree::Put made = tree.MakeFolder(sub, message);
        if (made != TzTargetTree::Put::Written) {
            error = message;
            if (refused && made == TzTargetTree::Put::Refused) refused->push_back(message);
            return false;
        }
    }
    for (auto it = fs::recursive_directory_iterator(fromPath, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        const fs::path rel = sub / it->path().lexically_relative(fromPath);
        std::string message;
        TzTargetTree::Put put = TzTargetTree::Put::Written;
        if (fs::is_symlink(status)) {
            put = tree.CopyLink(it->path(), rel, true, message);
        } else if (fs::is_directory(status)) {
            put = tree.MakeFolder(rel, message);
            if (put == TzTargetTree::Put::Refused) it.disable_recursion_pending();
        } else if (fs::is_regular_file(status)) {
            put = tree.CopyFile(it->path(), rel, true, message);
        }
        if (put == TzTargetTree::Put::Failed) {
            error = "copy of " + source + " to " + target + " failed: " + message;
            return false;
        }
        if (put == TzTargetTree::Put::Refused) {
            if (firstRefusal.empty()) firstRefusal = message;
            if (refused) refused->push_back(message);
        }
    }
    if (ec) {
        error = "copy of " + source + " to " + target + " failed: " + ec.message();
        return false;
    }
    if (!firstRefusal.empty()) {
        error = firstRefusal;
        return false;
    }
    return true;
}
