#include "tz/platform/File.h"

#include "tz/platform/PathMap.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int64_t kWriterByte = TzFile::kReservedOffset;
constexpr int64_t kDenyWriteByte = TzFile::kReservedOffset + 1;

std::string ErrnoText(const char* operation, const std::string& path, int code) {
    return std::string(operation) + " '" + path + "': " + std::strerror(code);
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

struct flock Range(short type, int64_t offset, int64_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    return fl;
}

bool OfdLock(int fd, short type, int64_t offset, int64_t length) {
    struct flock fl = Range(type, offset, length);
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when a description other than fd's holds a lock on the byte.
bool HeldElsewhere(int fd, int64_t byte) {
    struct flock fl = Range(F_WRLCK, byte, 1);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;
    return fl.l_type != F_UNLCK;
}

// Writes all n bytes, at offset when it is not negative, else at the position.
bool WriteFully(int fd, const char* data, size_t n, int64_t offset = -1) {
    while (n > 0) {
        ssize_t w = offset >= 0 ? ::pwrite(fd, data, n, offset) : ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= size_t(w);
        if (offset >= 0) offset += w;
    }
    return true;
}

// The whole file from offset 0 in out: sized once from the file's length and
// read straight into place, reading on while the file grows and stopping at
// its end (a file that shrank gives the bytes it still has). A short read of
// a regular file is its end; other files (such as those under /proc) are read
// until a read gives nothing.
bool ReadFully(int fd, std::string& out) {
    constexpr size_t kGrowth = 65536;  // room added each time a file outgrows its buffer
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    const bool regular = known && S_ISREG(st.st_mode);
    const size_t expected = known && st.st_size > 0 ? size_t(st.st_size) : 0;
    out.clear();
    out.resize(expected + 1);  // one byte more: a read that fills it shows the file grew
    size_t done = 0;
    for (;;) {
        if (done == out.size()) out.resize(done + std::max(kGrowth, done / 2));
        const ssize_t r = ::pread(fd, out.data() + done, out.size() - done, off_t(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            out.resize(done);  // the bytes read before the error, as the caller may look at them
            return false;
        }
        if (r == 0) {
            out.resize(done);
            return true;
        }
        done += size_t(r);
        if (regular && done < out.size()) {
            out.resize(done);
            return true;
        }
    }
}

// ReadFully for a file the caller knows to be a regular file, without asking
// its length: read over the bytes held before (a buffer reused for files of
// like sizes is cleared only past them), in room grown while reads fill it;
// a short read is the end.
bool ReadRegular(int fd, std::string& out) {
    constexpr size_t kFirst = 16384, kMore = 4096, kGrowth = 65536;
    out.resize(std::max(kFirst, out.size() + kMore));
    size_t done = 0;
    for (;;) {
        const ssize_t r = ::pread(fd, out.data() + done, out.size() - done, off_t(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            out.resize(done);
            return false;
        }
        done += size_t(r);
        if (r == 0 || done < out.size()) {
            out.resize(done);
            return true;
        }
        out.resize(done + std::max(kGrowth, done / 2));
    }
}

// The whole file from offset 0 in a block that is not cleared first, read as
// ReadFully reads (for the large reads of a rewrite, where clearing would
// touch every page once more).
struct Block {
    std::unique_ptr<char[]> data;
    size_t size = 0;
    std::string_view View() const { return {data.get(), size}; }
};

bool ReadFullyInto(int fd, Block& out) {
    constexpr size_t kGrowth = 65536;
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    const bool regular = known && S_ISREG(st.st_mode);
    size_t capacity = (known && st.st_size > 0 ? size_t(st.st_size) : 0) + 1;
    out.data = std::make_unique_for_overwrite<char[]>(capacity);
    out.size = 0;
    for (;;) {
        if (out.size == capacity) {
            const size_t larger = out.size + std::max(kGrowth, out.size / 2);
            auto grown = std::make_unique_for_overwrite<char[]>(larger);
            std::memcpy(grown.get(), out.data.get(), out.size);
            out.data = std::move(grown);
            capacity = larger;
        }
        const ssize_t r = ::pread(fd, out.data.get() + out.size, capacity - out.size, off_t(out.size));
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return true;
        out.size += size_t(r);
        if (regular && out.size < capacity) return true;
    }
}

// Content replaced in place: write at 0, cut to length, sync.
bool ReplaceContent(int fd, std::string_view bytes) {
    return WriteFully(fd, bytes.data(), bytes.size(), 0) && ::ftruncate(fd, off_t(bytes.size())) == 0 &&
           ::fsync(fd) == 0;
}

// The same for a file known to hold `old`: the bytes both have at the start
// are left as they are, so that only the pages from the first difference on
// are written and synced. At least the last byte is written, so that the
// file counts as modified even when nothing changed.
// The length of the bytes a and b have in common at their start: whole
// blocks through memcmp, then bytes.
size_t CommonPrefix(std::string_view a, std::string_view b) {
    constexpr size_t kBlock = 4096;
    const size_t n = std::min(a.size(), b.size());
    size_t at = 0;
    while (at + kBlock <= n && std::memcmp(a.data() + at, b.data() + at, kBlock) == 0) at += kBlock;
    while (at < n && a[at] == b[at]) ++at;
    return at;
}

bool ReplaceChangedContent(int fd, std::string_view old, const std::string& bytes) {
    size_t from = CommonPrefix(old, bytes);
    if (from == bytes.size() && from > 0) --from;
    return WriteFully(fd, bytes.data() + from, bytes.size() - from, int64_t(from)) &&
           ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncFolder(const std::string& path) {
    int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A new file in the folder of path, holding bytes, synced; its name in *temp
// and its descriptor returned open (-1 on failure, nothing left behind).
int WriteTempSibling(const std::string& path, std::string_view bytes, mode_t mode, std::string* temp,
                     std::string* error) {
    std::string name = path.substr(path.rfind('/') + 1);
    std::string tmpl = FolderOf(path) + "/." + name + ".tmpXXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        SetError(error, ErrnoText("create", tmpl, errno));
        return -1;
    }
    // Held until the descriptor closes: a sweep never takes the temporary
    // file of a save that is still running (see SweepLeftovers).
    if (!OfdLock(fd, F_WRLCK, 0, 0) || ::fchmod(fd, mode) != 0 || !WriteFully(fd, bytes.data(), bytes.size()) ||
        ::fsync(fd) != 0) {
        int code = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        SetError(error, ErrnoText("write", tmpl, code));
        return -1;
    }
    *temp = tmpl;
    return fd;
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool RenameOver(const std::string& from, const std::string& to, std::string* error) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        SetError(error, ErrnoText("rename", to, errno));
        ::unlink(from.c_str());
        return false;
    }
    if (!SyncFolder(to)) {
        SetError(error, ErrnoText("sync folder of", to, errno));
        return false;
    }
    return true;
}

bool RemoveJournal(const std::string& journal) {
    return ::unlink(journal.c_str()) == 0 && SyncFolder(journal);
}

// Leftovers of saves that died. A save of "<folder>/<name>" writes the
// temporary file ".<name>.tmpXXXXXX"; a rewrite writes its journal
// "<name>.tzjournal" through ".<name>.tzjournal.tmpXXXXXX" (XXXXXX: six
// letters or digits, as mkostemp makes them). Either stays behind when the
// saving process is killed between creating and renaming it.
//
// A leftover is swept when it has exactly one of these two names for this
// file, is a regular file, was last modified before the running process
// started, and no open file description holds a lock on it. Only the
// temporary files of the one file being saved are looked at, never another
// file's.
//
// What this guarantees when two or more programs work on one knowledge base:
// every temporary file is locked from right after its creation until its
// save ends (WriteTempSibling), and the lock ends with the process, so no
// sweep anywhere removes the file of a save that is still running. The age
// rule also keeps every file written after the sweeping process started. The
// one unguarded moment is between creating a temporary file and locking it:
// only a process started within that moment could take the file, and then
// the save reports the failed rename and leaves the saved file as it was. A
// temporary file of a program that takes no such lock is kept as long as it
// is newer than the sweeping process.

// The start of the running process on the real-time clock, to the clock tick
// (rounded down, so files of the process itself never count as older). Read
// anew at each sweep: it is cheap next to a save's syncs, needs no shared
// state between threads, and a forked child gets its own start.
bool ProcessStartTime(timespec& start) {
    std::FILE* f = std::fopen("/proc/self/stat", "re");
    if (!f) return false;
    char line[1024];
    const bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* p = got ? std::strrchr(line, ')') : nullptr;  // the command name may hold anything
    unsigned long long ticks = 0;
    // Fields after the name: state (3) ... starttime (22), in clock ticks since boot.
    if (!p || std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                          &ticks) != 1)
        return false;
    const long hz = ::sysconf(_SC_CLK_TCK);
    timespec now{}, boot{};
    if (hz <= 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return false;
    const int64_t kNano = 1000000000;
    const int64_t sinceStart =
        (int64_t(boot.tv_sec) * kNano + boot.tv_nsec) - int64_t(ticks / hz) * kNano - int64_t(ticks % hz) * kNano / hz;
    const int64_t at = int64_t(now.tv_sec) * kNano + now.tv_nsec - sinceStart;
    start.tv_sec = time_t(at / kNano);
    start.tv_nsec = long(at % kNano);
    return true;
}

bool IsTempSuffix(const char* s) {
    for (int i = 0; i < 6; ++i)
        if (!std::isalnum(static_cast<unsigned char>(s[i]))) return false;
    return s[6] == '\0';
}

// True when entry is ".<name>.tmpXXXXXX" or ".<name>.tzjournal.tmpXXXXXX".
bool IsLeftoverOf(const char* entry, const std::string& name) {
    if (entry[0] != '.' || std::strncmp(entry + 1, name.data(), name.size()) != 0) return false;
    const char* rest = entry + 1 + name.size();
    for (const char* infix : {".tmp", ".tzjournal.tmp"}) {
        const size_t n = std::strlen(infix);
        if (std::strncmp(rest, infix, n) == 0 && IsTempSuffix(rest + n)) return true;
    }
    return false;
}

bool TimeBefore(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A regular file modified before start that nobody holds locked.
bool IsStaleLeftover(int dirFd, const char* entry, const timespec& start) {
    int fd = ::openat(dirFd, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && TimeBefore(st.st_mtim, start) &&
                       !HeldElsewhere(fd, 0);
    ::close(fd);
    return stale;
}

// True when entry has the form of a leftover of some file:
// ".<name>.tmpXXXXXX" (which takes in ".<name>.tzjournal.tmpXXXXXX").
bool IsAnyLeftover(const char* entry) {
    const size_t length = std::strlen(entry);
    return entry[0] == '.' && length > 11 && std::strncmp(entry + length - 10, ".tmp", 4) == 0 &&
           IsTempSuffix(entry + length - 6);
}

// The folders' leftovers as the first save into each found them. Only a
// file modified before the running process started can ever be swept, and
// no such file appears after that start (a save makes its temporary file
// new), so one listing of a folder per process finds every leftover any
// later save of the run may sweep: each save then looks only at the names
// listed for its own file, never at the folder again. Names that could not
// be swept yet (held by a save still running) stay listed for later.
class LeftoverIndex {
public:
    // Takes the folder's listed leftovers of the file `name` out of the
    // index (listing the folder first when it is new to it).
    std::vector<std::string> Take(const std::string& folder, const std::string& name) {
        std::unique_lock lock(m_mutex);
        if (m_pid != ::getpid()) {  // a forked child starts later: it lists anew
            m_pid = ::getpid();
            m_folders.clear();
        }
        auto at = m_folders.find(folder);
        if (at == m_folders.end()) {
            lock.unlock();
            std::vector<std::string> listed;
            if (!List(folder, listed)) return {};
            lock.lock();
            at = m_folders.try_emplace(folder, std::move(listed)).first;
        }
        std::vector<std::string> taken;
        std::vector<std::string>& names = at->second;
        for (auto n = names.begin(); n != names.end();) {
            if (IsLeftoverOf(n->c_str(), name)) {
                taken.push_back(std::move(*n));
                n = names.erase(n);
            } else {
                ++n;
            }
        }
        return taken;
    }
    // Puts back names that are still there to be swept later.
    void PutBack(const std::string& folder, std::vector<std::string> names) {
        if (names.empty()) return;
        std::lock_guard lock(m_mutex);
        std::vector<std::string>& listed = m_folders[folder];
        for (std::string& n : names) listed.push_back(std::move(n));
    }

private:
    // The leftovers of the folder that were modified before the process
    // started; false when the folder cannot be listed.
    static bool List(const std::string& folder, std::vector<std::string>& names) {
        timespec start;
        if (!ProcessStartTime(start)) return false;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return false;
        const int dirFd = ::dirfd(dir);
        while (const dirent* e = ::readdir(dir)) {
            struct stat st;
            if (IsAnyLeftover(e->d_name) && ::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode) && TimeBefore(st.st_mtim, start))
                names.emplace_back(e->d_name);
        }
        ::closedir(dir);
        return true;
    }

    std::mutex m_mutex;
    pid_t m_pid = 0;
    std::unordered_map<std::string, std::vector<std::string>> m_folders;
};

LeftoverIndex& Leftovers() {
    static LeftoverIndex* index = new LeftoverIndex;  // never destroyed: saves may run at exit
    return *index;
}

// Removes the stale leftovers of the native path's saves (see above); best
// effort: what cannot be removed stays for a later save.
void SweepLeftovers(const std::string& native) {
    const std::string folder = FolderOf(native);
    const std::string name = native.substr(native.rfind('/') + 1);
    std::vector<std::string> mine = Leftovers().Take(folder, name);
    if (mine.empty()) return;
    timespec start;
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || !ProcessStartTime(start)) {
        if (dirFd >= 0) ::close(dirFd);
        Leftovers().PutBack(folder, std::move(mine));
        return;
    }
    std::vector<std::string> later;
    for (std::string& entry : mine) {
        if (IsStaleLeftover(dirFd, entry.c_str(), start)) {
            ::unlinkat(dirFd, entry.c_str(), 0);
        } else if (struct stat st; ::fstatat(dirFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            later.push_back(std::move(entry));  // held by a save still running
        }
    }
    ::close(dirFd);
    Leftovers().PutBack(folder, std::move(later));
}

}  // namespace

namespace tz {

static TzRecovery RecoverNative(const std::string& native, std::string* error);

// Readies the folder of a native path for a save: a journal a dead rewrite
// left is put back first (else it would undo the save at the next open), then
// the file's stale leftovers are swept. False when the journal cannot be
// applied.
static bool PrepareSave(const std::string& native, std::string* error) {
    if (RecoverNative(native, error) == TzRecovery::failed) return false;
    SweepLeftovers(native);
    return true;
}

bool SaveFileAtomic(const std::string& path, const std::string& bytes, std::string* error) {
    std::string native = NativePath(path);
    if (native.empty()) {
        SetError(error, "save '" + path + "': the drive is not mapped");
        return false;
    }
    if (!PrepareSave(native, error)) return false;
    std::string temp;
    int fd = WriteTempSibling(native, bytes, ModeOf(native), &temp, error);
    if (fd < 0) return false;
    ::close(fd);
    return RenameOver(temp, native, error);
}

std::string RewriteJournalPath(const std::string& native) { return native + ".tzjournal"; }

// RecoverRewrite of a path that is native already, so it is not resolved again.
static TzRecovery RecoverNative(const std::string& native, std::string* error) {
    std::string journal = RewriteJournalPath(native);
    if (native.empty() || ::access(journal.c_str(), F_OK) != 0) return TzRecovery::nothing;
    int jfd = ::open(journal.c_str(), O_RDWR | O_CLOEXEC);
    if (jfd < 0) {
        SetError(error, ErrnoText("open", journal, errno));
        return errno == ENOENT ? TzRecovery::nothing : TzRecovery::failed;
    }
    TzRecovery result = TzRecovery::nothing;
    struct stat byName, byFd;
    // A held lock means the rewrite is still running; a journal that vanished
    // or was replaced meanwhile belongs to a rewrite that has finished.
    if (OfdLock(jfd, F_WRLCK, 0, 0) && ::fstat(jfd, &byFd) == 0 && ::stat(journal.c_str(), &byName) == 0 &&
        byFd.st_ino == byName.st_ino && byFd.st_dev == byName.st_dev) {
        std::string old;
        int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0 && ReadFully(jfd, old) && ReplaceContent(fd, old) && RemoveJournal(journal)) {
            result = TzRecovery::restored;
        } else {
            SetError(error, ErrnoText("restore", native, errno));
            result = TzRecovery::failed;
        }
        if (fd >= 0) ::close(fd);
    }
    ::close(jfd);
    return result;
}

TzRecovery RecoverRewrite(const std::string& path, std::string* error) {
    return RecoverNative(NativePath(path), error);
}

}  // namespace tz

TzFile::~TzFile() { Close(); }

bool TzFile::Fail(const char* operation, int code) {
    return FailText(code, ErrnoText(operation, m_path, code));
}

bool TzFile::FailText(int code, const std::string& text) {
    m_error = code;
    m_errorText = text;
    return false;
}

bool TzFile::Open(const std::string& path, unsigned flags) {
    Close();
    m_error = 0;
    m_errorText.clear();
    m_path = tz::MappedPath(path);
    if (m_path.empty()) return FailText(ENOENT, "open '" + path + "': the drive is not mapped");
    const bool create = flags & modeCreate;
    m_writable = create || (flags & modeReadWrite);
    // Never O_TRUNC: a file whose writers are denied must not be emptied
    // before the share check has passed.
    const int mode = (m_writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (!OpenAsWritten(mode)) {
        m_path = tz::NativePath(path);
        tz::RecoverNative(m_path, nullptr);
        m_fd = ::open(m_path.c_str(), mode | (create ? O_CREAT : 0), 0666);
        if (m_fd < 0) return Fail("open", errno);
    }
    bool ok = RegisterShare(flags);
    if (ok && create && ::ftruncate(m_fd, 0) != 0) ok = Fail("truncate", errno);
    if (!ok) {
        int code = m_error;
        std::string text = m_errorText;
        Close();
        return FailText(code, text);
    }
    return true;
}

bool TzFile::OpenAsWritten(int mode) {
    // Without O_CREAT, an open that succeeds proves that the path exists as
    // written, which is the path NativePath gives for it.
    m_fd = ::open(m_path.c_str(), mode);
    if (m_fd < 0) return false;
    if (::access(tz::RewriteJournalPath(m_path).c_str(), F_OK) != 0) return true;
    ::close(m_fd);  // a journal: recover first, then open again
    m_fd = -1;
    return false;
}

bool TzFile::RegisterShare(unsigned flags) {
    const bool deny = flags & shareDenyWrite;
    if (m_writable && !OfdLock(m_fd, F_RDLCK, kWriterByte, 1)) return Fail("lock", errno);
    if (deny && !OfdLock(m_fd, F_RDLCK, kDenyWriteByte, 1)) return Fail("lock", errno);
    if (m_writable && HeldElsewhere(m_fd, kDenyWriteByte))
        return FailText(EBUSY, "open '" + m_path + "': another holder denies writing to the file");
    if (deny && HeldElsewhere(m_fd, kWriterByte))
        return FailText(EBUSY, "open '" + m_path + "': the file is open for writing elsewhere");
    return true;
}

void TzFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_writable = false;
}

int64_t TzFile::Read(void* buffer, size_t n) {
    if (m_fd < 0) return FailText(EBADF, "read: no file is open"), -1;
    for (;;) {
        ssize_t r = ::read(m_fd, buffer, n);
        if (r >= 0) return r;
        if (errno != EINTR) return Fail("read", errno), -1;
    }
}

int64_t TzFile::ReadAt(int64_t offset, void* buffer, size_t n) const {
    if (m_fd < 0) return errno = EBADF, -1;
    for (;;) {
        ssize_t r = ::pread(m_fd, buffer, n, off_t(offset));
        if (r >= 0 || errno != EINTR) return r;
    }
}

bool TzFile::ReadAll(std::string& bytes) {
    if (m_fd < 0) return FailText(EBADF, "read: no file is open");
    return ReadFully(m_fd, bytes) || Fail("read", errno);
}

bool TzFile::WriteAll(const std::string& bytes) {
    if (m_fd < 0) return FailText(EBADF, "write: no file is open");
    return WriteFully(m_fd, bytes.data(), bytes.size()) || Fail("write", errno);
}

bool TzFile::Truncate(int64_t length) {
    if (m_fd < 0) return FailText(EBADF, "truncate: no file is open");
    return ::ftruncate(m_fd, off_t(length)) == 0 || Fail("truncate", errno);
}

int64_t TzFile::Seek(int64_t offset, Whence whence) {
    if (m_fd < 0) return FailText(EBADF, "seek: no file is open"), -1;
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t pos = ::lseek(m_fd, off_t(offset), kWhence[whence]);
    if (pos < 0) return Fail("seek", errno), -1;
    return pos;
}

int64_t TzFile::Size() {
    if (m_fd < 0) return FailText(EBADF, "size: no file is open"), -1;
    struct stat st;
    if (::fstat(m_fd, &st) != 0) return Fail("stat", errno), -1;
    return st.st_size;
}

bool TzFile::Stamp(TzFileStamp& stamp) {
    if (m_fd < 0) return FailText(EBADF, "stat: no file is open");
    // The tick is read before the file's times: a change after this moment
    // has a time at or after the tick, so a file changed in an earlier tick
    // cannot be changed again without getting other times.
    timespec tick{};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &tick) != 0) return Fail("clock", errno);
    struct stat st;
    if (::fstat(m_fd, &st) != 0) return Fail("stat", errno);
    auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    stamp.device = uint64_t(st.st_dev);
    stamp.inode = uint64_t(st.st_ino);
    stamp.size = st.st_size;
    stamp.modifiedNs = ns(st.st_mtim);
    stamp.changedNs = ns(st.st_ctim);
    stamp.settled = std::max(stamp.modifiedNs, stamp.changedNs) < ns(tick);
    return true;
}

bool TzFile::Sync() {
    if (m_fd < 0) return FailText(EBADF, "sync: no file is open");
    return ::fsync(m_fd) == 0 || Fail("sync", errno);
}

bool TzFile::LockRange(int64_t offset, int64_t length, unsigned retries, unsigned retryDelayMs) {
    if (m_fd < 0) return FailText(EBADF, "lock: no file is open");
    if (offset < 0 || length <= 0 || offset > kReservedOffset - length)
        return FailText(EINVAL, "lock '" + m_path + "': the byte range is out of bounds");
    for (unsigned attempt = 0;; ++attempt) {
        if (OfdLock(m_fd, F_WRLCK, offset, length)) return true;
        int code = errno;
        if ((code != EAGAIN && code != EACCES) || attempt >= retries) return Fail("lock", code);
        std::this_thread::sleep_for(std::chrono::milliseconds(retryDelayMs));
    }
}

bool TzFile::UnlockRange(int64_t offset, int64_t length) {
    if (m_fd < 0) return FailText(EBADF, "unlock: no file is open");
    if (offset < 0 || length <= 0 || offset > kReservedOffset - length)
        return FailText(EINVAL, "unlock '" + m_path + "': the byte range is out of bounds");
    return OfdLock(m_fd, F_UNLCK, offset, length) || Fail("unlock", errno);
}

bool TzFile::RestoreAfterFailedWrite(std::string_view old) {
    return ReplaceContent(m_fd, old) && RemoveJournal(tz::RewriteJournalPath(m_path));
}

bool TzFile::Rewrite(const std::string& bytes) {
    if (m_fd < 0) return FailText(EBADF, "rewrite: no file is open");
    if (!m_writable) return FailText(EBADF, "rewrite '" + m_path + "': the file is open for reading only");
    std::string error;
    if (!tz::PrepareSave(m_path, &error)) return FailText(EIO, error);
    Block block;
    if (!ReadFullyInto(m_fd, block)) return Fail("read", errno);
    const std::string_view old = block.View();

    const std::string journal = tz::RewriteJournalPath(m_path);
    if (::access(journal.c_str(), F_OK) == 0)
        return FailText(EBUSY, "rewrite '" + m_path + "': another rewrite of the file is running");
    std::string temp;
    int jfd = WriteTempSibling(journal, old, 0600, &temp, &error);
    if (jfd < 0) return FailText(EIO, "rewrite: " + error);
    if (!OfdLock(jfd, F_WRLCK, 0, 0) || !RenameOver(temp, journal, &error)) {
        int code = errno;
        ::close(jfd);
        ::unlink(temp.c_str());
        ::unlink(journal.c_str());  // ours when the rename went through but the folder sync failed
        return FailText(code, "rewrite: " + (error.empty() ? ErrnoText("lock", temp, code) : error));
    }

    bool ok = ReplaceChangedContent(m_fd, old, bytes);
    if (!ok) {
        Fail("rewrite", errno);
        RestoreAfterFailedWrite(old);  // else the journal stays for recovery
    } else if (!RemoveJournal(journal)) {
        // The journal would put the old bytes back at the next open, so the
        // rewrite cannot count as done.
        ok = Fail("remove journal of", errno);
    }
    ::close(jfd);
    if (ok) ::lseek(m_fd, off_t(bytes.size()), SEEK_SET);
    return ok;
}

// ---------------------------------------------------------------- TzFolderFiles

bool TzFolderFiles::Open(const std::string& folder) {
    Close();
    const std::string native = tz::NativePath(folder);
    if (native.empty()) return false;
    m_fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) return false;
    m_folder = folder;
    if (!m_folder.empty() && m_folder.back() != '/' && m_folder.back() != '\\')
        m_folder += folder.find('\\') != std::string::npos ? '\\' : '/';
    return true;
}

void TzFolderFiles::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_listed = false;
    m_folder.clear();
}

bool TzFolderFiles::List(const std::function<void(std::string_view name, bool regular)>& fn) {
    if (m_fd < 0) return false;
    if (m_listed && ::lseek(m_fd, 0, SEEK_SET) != 0) return false;
    m_listed = true;
    alignas(struct dirent64) char buffer[32768];
    for (;;) {
        const ssize_t got = ::getdents64(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..") continue;
            bool regular = entry->d_type == DT_REG;
            if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
                struct stat st {};
                regular = ::fstatat(m_fd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
            }
            fn(name, regular);
        }
    }
}

bool TzFolderFiles::ReadAll(const std::string& name, std::string& bytes) {
    if (m_fd < 0 || name.empty() || name.find('/') != std::string::npos) return false;
    int fd = -1;
    if (::faccessat(m_fd, tz::RewriteJournalPath(name).c_str(), F_OK, 0) != 0)
        fd = ::openat(m_fd, name.c_str(), O_RDONLY | O_CLOEXEC);
    return ReadOpened(fd, name, bytes, false);
}

bool TzFolderFiles::ReadAllListed(const std::string& name, std::string& bytes) {
    if (m_fd < 0 || name.empty() || name.find('/') != std::string::npos) return false;
    return ReadOpened(::openat(m_fd, name.c_str(), O_RDONLY | O_CLOEXEC), name, bytes, true);
}

bool TzFolderFiles::ReadOpened(int fd, const std::string& name, std::string& bytes, bool regular) {
    if (fd < 0) {
        // A journal to recover, or a name spelled otherwise: the file layer's
        // own open.
        TzFile file;
        return file.Open(m_folder + name, TzFile::modeRead) && file.ReadAll(bytes);
    }
    const bool ok = regular ? ReadRegular(fd, bytes) : ReadFully(fd, bytes);
    ::close(fd);
    return ok;
}
