// Copies of the knowledge base into dated folders: the backup and archive
// events copy the base folder themselves, with the file system, instead of
// handing the work to an outside copy program.
//
// A copy never follows a symbolic link on either side. A link in the source
// is copied as a link (never as the bytes it points to); below the target's
// root, a link or anything else that is not a plain file or folder where the
// copy would write is refused and left alone, and the copy goes on with the
// rest. A file is written by creating a new one beside its place and moving
// it there, never by opening an existing path for writing.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

// Dated sub-folder patterns of the copies (strftime).
inline constexpr const char* kTzBackupPattern = "\\BkpY%y\\M%mD%d\\H%HM%M\\";
inline constexpr const char* kTzArchivePattern = "\\ArcY%y\\M%mD%d\\H%HM%M\\";

// The folder a copy of source goes to: target + the time formatted with the
// pattern, then, for a source with a drive (a ':'), the drive letter and the
// plain name parts of the source's text after the first ':' (empty, "." and
// ".." parts are dropped, so the folder never leaves the target). "C:\KB\KB1\"
// into "E:\Save" at 14:30 on 22 April 2011 with the backup pattern gives
// "E:\Save\BkpY11\M04D22\H14M30\C\KB\KB1\".
std::string TzKbCopyTarget(const std::string& target, const std::string& source, const char* pattern,
                           std::time_t when);

// Copies every file, folder and link below source (a folder, system or
// native form) into target (created as needed); plain files that are there
// already are replaced. False, with the reason in error, when either folder
// cannot be reached, source is no folder, target lies inside source, or a
// file cannot be copied. An entry of the target that is refused (see above)
// does not stop the copy: its line goes to `refused` and the result is false
// with the first of them as the error. With a base (a folder that target lies
// below, such as the configured folder of a dated copy), the folders between
// base and target are made as the copy's own, never through a link.
bool TzCopyTree(const std::string& source, const std::string& target, std::string& error,
                std::vector<std::string>* refused = nullptr, const std::string& base = {});

// A folder tree that a copy writes into without following a link anywhere
// below its root. Paths are relative to the root and hold plain names only.
class TzTargetTree {
public:
    enum class Put {
        Written,  // the entry is in place
        Kept,     // a plain file was there and is not to be replaced
        Refused,  // a link or other entry stands in the way; nothing changed
        Failed,   // the system refused (the message says why)
    };

    TzTargetTree() = default;
    ~TzTargetTree();
    TzTargetTree(const TzTargetTree&) = delete;
    TzTargetTree& operator=(const TzTargetTree&) = delete;

    // Opens the root (a native folder), made with its parents as needed; the
    // root itself is taken as the system resolves it. False with error.
    bool Open(const std::filesystem::path& root, std::string& error);

    // Makes the folder and the folders above it below the root.
    Put MakeFolder(const std::filesystem::path& rel, std::string& message);
    // Copies the plain file `from` (refused when it is a link) to rel; an
    // existing plain file there is replaced only when `replace`.
    Put CopyFile(const std::filesystem::path& from, const std::filesystem::path& rel, bool replace,
                 std::string& message);
    // Makes rel a link with the same text as the link `from`; an existing
    // link there is replaced only when `replace`.
    Put CopyLink(const std::filesystem::path& from, const std::filesystem::path& rel, bool replace,
                 std::string& message);
    // Writes rel anew with the bytes (replacing a plain file).
    Put WriteFile(const std::filesystem::path& rel, const std::string& bytes, std::string& message);
    // The bytes of the plain file rel; empty when it is missing or no plain file.
    std::string ReadFile(const std::filesystem::path& rel);
    // The plain file rel holds the same bytes as the plain file `from`.
    bool SameBytes(const std::filesystem::path& from, const std::filesystem::path& rel);

private:
    // The folder above rel opened (made when `make`), its last part in name;
    // -1 with the message when a part is refused or fails.
    int OpenParent(const std::filesystem::path& rel, bool make, std::string& name, Put& why, std::string& message);
    // Moves the new entry tmp of the folder to name, after the entry there
    // passed `accept`.
    Put Place(int dir, const std::string& tmp, const std::string& name, const std::filesystem::path& rel,
              std::string& message);
    // What stands at name: Written (nothing), Kept (a plain file, not to be
    // replaced) or Refused.
    Put CheckPlace(int dir, const std::string& name, bool replace, bool link, const std::filesystem::path& rel,
                   std::string& message);

    int m_root = -1;
};
