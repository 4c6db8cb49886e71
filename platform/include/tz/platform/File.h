// Files: an owned descriptor with the share and byte-range locks that every
// instance of the program honours, and saves that never leave a half-written
// file behind.
//
// Share locks. A file opened for writing registers as a writer, a file opened
// with shareDenyWrite registers as denying writers; an open is refused when it
// would write to a file whose writers another holder denies, or deny writers
// while another holder writes. Plain readers are never refused. Holders are
// open-file-description locks (fcntl F_OFD_SETLK), so two objects of one
// process conflict just as two processes do, and a lock ends with its
// descriptor, also when the process dies. The registrations are shared locks
// on two reserved bytes far past any data (TzFile::kReservedOffset), so that
// locking and unlocking byte ranges of the data never touches them. Each open
// registers before it looks for the other kind, so of two racing opens at
// least one sees the other (both may be refused; a retry settles it).
// Byte-range locks are exclusive, non-blocking and, like all locks here,
// advisory: they bind the program's own instances, not other programs.
//
// Rewrite protocol (a file that is held open and locked is rewritten in place,
// so its locks stay on the same inode):
//  0. A journal left by a rewrite that died is put back first (RecoverRewrite).
//  1. The old bytes are written to "<file>.tzjournal" through a temporary file
//     in the same folder (write, fsync, rename, fsync of the folder), so the
//     journal is complete or absent. The rewriter holds an exclusive lock on
//     the journal for as long as the rewrite runs.
//  2. The new bytes are written over the old from the first byte in which
//     they differ (the bytes before it are left as they are, so a change near
//     the end writes and syncs little), the file is cut to their length and
//     synced.
//  3. The journal is removed and the folder synced.
// When step 2 fails, the old bytes are written back at once and the journal
// removed; when that fails too, the journal stays for recovery.
// Step 0 also sweeps the file's stale leftovers (below).
// RecoverRewrite finds a journal whose lock is free (its rewriter has ended),
// writes its bytes back into the file in place, syncs and removes it. A file
// with a journal therefore reads as it was before a rewrite that did not
// report success. TzFile::Open runs the recovery before it takes the share
// locks or reads: a path that exists as written is opened at once and, when
// a journal is found next to it, closed again, recovered and opened anew.
//
// Leftovers. A save killed before its rename leaves its temporary file
// (".<name>.tmpXXXXXX", or ".<name>.tzjournal.tmpXXXXXX" for a journal) in
// the folder. Every save of a file (SaveFileAtomic, Rewrite) first puts back
// a journal a dead rewrite left, then removes that file's own leftovers that
// were modified before the running process started and that no one holds
// locked. A temporary file is locked by its save from its creation on, so a
// save still running in this or another process of the program never loses
// its file; other files' leftovers are never touched. A folder is listed for
// leftovers once per process, at its first save: only files older than the
// process qualify, so that listing holds every one a later save may sweep,
// and each save then looks only at its own file's names from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What tells a file's content apart from its content when it was last seen,
// short of reading it: the file's identity, length and the times of its last
// change. The times of a change are from a clock that advances in ticks, so
// two changes within one tick may leave the same times; a stamp is therefore
// `settled` only when the file's last change lies in a tick before the one in
// which the stamp was taken, and then every later change of the file gives it
// other times (its status change time cannot be set back by anyone).
struct TzFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modifiedNs = 0;  // the last change of the content
    int64_t changedNs = 0;   // the last change of the content or status
    bool settled = false;
    // The same file with the same length and times.
    bool SameAs(const TzFileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modifiedNs == other.modifiedNs && changedNs == other.changedNs;
    }
};

class TzFile {
public:
    enum Flags : unsigned {
        modeRead = 0x0,         // reading only
        modeReadWrite = 0x1,    // reading and writing
        modeCreate = 0x2,       // reading and writing; created, or emptied when it exists
        shareDenyWrite = 0x10,  // refuse other writers while this object holds the file
    };
    enum Whence { begin = 0, current = 1, end = 2 };

    // The data of byte ranges ends below this offset; the share registrations
    // sit on the two bytes from here.
    static constexpr int64_t kReservedOffset = INT64_C(0x7FFFFFFFFFFFFF00);

    TzFile() = default;
    ~TzFile();
    TzFile(const TzFile&) = delete;
    TzFile& operator=(const TzFile&) = delete;

    // Opens a path in drive form or a native path (tz::NativePath); an object
    // that is open is closed first. False with Error()/ErrorText() set; a
    // share refusal sets EBUSY.
    bool Open(const std::string& path, unsigned flags);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    bool IsWritable() const { return m_writable; }
    // The native path of the open file.
    const std::string& NativePath() const { return m_path; }

    // Reads up to n bytes at the position; the count read (0 at the end), -1
    // on error.
    int64_t Read(void* buffer, size_t n);
    // Reads up to n bytes at offset without moving the position: the count
    // read (0 at the end), -1 on error (errno tells; Error() is left as it
    // was). Safe from several threads at once while nothing writes.
    int64_t ReadAt(int64_t offset, void* buffer, size_t n) const;
    // The whole file from its start; the position is left where it was.
    bool ReadAll(std::string& bytes);
    // Writes all bytes at the position.
    bool WriteAll(const std::string& bytes);
    bool Truncate(int64_t length);
    // The new position, -1 on error.
    int64_t Seek(int64_t offset, Whence whence = begin);
    // The file's length, -1 on error.
    int64_t Size();
    bool Sync();
    // The stamp of the open file as it is now; false on error. A file whose
    // stamp, taken later, is settled and the same as this one's has not
    // changed in between when this one is settled too.
    bool Stamp(TzFileStamp& stamp);

    // Locks bytes [offset, offset + length) exclusively; when another holder
    // has a conflicting lock, tries again up to retries times, retryDelayMs
    // apart. A range must be non-empty and end at or below kReservedOffset;
    // the file must be open for writing (else EBADF).
    bool LockRange(int64_t offset, int64_t length, unsigned retries = 0, unsigned retryDelayMs = 50);
    bool UnlockRange(int64_t offset, int64_t length);

    // Replaces the file's content in place by the protocol above; the position
    // is left at the end of the new content.
    bool Rewrite(const std::string& bytes);

    // errno of the last failure (0: none) and its message, such as
    // "open '/home/u/KB1/x.htx': No such file or directory".
    int Error() const { return m_error; }
    const std::string& ErrorText() const { return m_errorText; }

private:
    bool Fail(const char* operation, int code);
    bool FailText(int code, const std::string& text);
    // Opens m_path as written when it exists and has no journal; else false
    // with no descriptor kept.
    bool OpenAsWritten(int mode);
    bool RegisterShare(unsigned flags);
    bool RestoreAfterFailedWrite(std::string_view old);

    int m_fd = -1;
    bool m_writable = false;
    std::string m_path;
    int m_error = 0;
    std::string m_errorText;
};

// The files of one folder read whole by name, each opened within the
// folder's descriptor, so that reading many files of a folder walks the
// folder's path once. The journal rule is TzFile::Open's: a file with a
// rewrite journal beside it (one look in the folder's descriptor) is
// recovered before it is read. A name not found as written is opened
// through TzFile, which finds it without regard to case.
class TzFolderFiles {
public:
    TzFolderFiles() = default;
    ~TzFolderFiles() { Close(); }
    TzFolderFiles(const TzFolderFiles&) = delete;
    TzFolderFiles& operator=(const TzFolderFiles&) = delete;

    // Opens a folder in drive form or a native path (an open one is closed
    // first); false when it is no folder that can be read.
    bool Open(const std::string& folder);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // The whole file `name` of the folder into bytes (replaced), read with a
    // read sized from its length; false when it cannot be opened or read.
    bool ReadAll(const std::string& name, std::string& bytes);
    // ReadAll for a caller that listed the folder, saw the file in it as a
    // regular file and found no journal of it: the file is not looked for a
    // journal again, nor asked its length (it is read until a read comes
    // short, the end of a regular file). A name not found as written still
    // goes through TzFile, with its journal rule.
    bool ReadAllListed(const std::string& name, std::string& bytes);
    // Calls fn(name, regular) for every entry of the open folder but "." and
    // "..", listed through the folder's own descriptor; `regular` tells a
    // regular file (a link is followed). False when it cannot be listed.
    bool List(const std::function<void(std::string_view name, bool regular)>& fn);

private:
    bool ReadOpened(int fd, const std::string& name, std::string& bytes, bool regular);

    int m_fd = -1;
    bool m_listed = false;  // the descriptor's offset has moved on
    std::string m_folder;   // as given, ending in a separator
};

namespace tz {

// Writes bytes as the whole content of path (drive form or native) through a
// temporary file in the same folder: write, fsync, rename over the old file,
// fsync of the folder. A journal left by a rewrite that died is put back
// first (the save fails when it cannot be), and the file's stale leftovers
// are swept (see above). On failure the old file is untouched, the temporary
// file removed, and *error (when given) says why. An existing file keeps its
// permission bits. The file's inode changes: a file held open and locked by a
// TzFile is saved with TzFile::Rewrite instead.
bool SaveFileAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// The journal file of a rewrite of the native path.
std::string RewriteJournalPath(const std::string& native);

enum class TzRecovery {
    nothing,   // no journal, or its rewrite is still running
    restored,  // the old bytes were put back and the journal removed
    failed,    // a journal was found but could not be applied; it stays
};
// Puts back the old bytes of a rewrite that died (see the protocol above).
TzRecovery RecoverRewrite(const std::string& path, std::string* error = nullptr);

}  // namespace tz
