// The path and subject table of the knowledge base: every folder that holds
// topic files (the directory list, numbered from 1 by position), the groups
// and the subjects with their share levels.
//
// Inputs, all plain text with CR LF line ends (a lone CR or LF also ends a
// line: tz/kb/TzLineRule.h):
// - "TzB.PTH" in the knowledge-base folder: one folder per line in the
//   knowledge-base path form, drive\[prefix\]base\group\HTX\subject\ ; a line
//   that starts with ';' is a comment. Each line is read whole; the text after
//   its last backslash is dropped.
// - for a member of a defined system: "Grp.pth" (one path per line, its drive
//   and group name a group path file drive\Sys\TzB\<system>\<base id>\<group>.pth
//   whose paths of that group are added) and the system path list
//   "TzBSys.pth" of the user base folder (paths moved to the library drive).
// - the subject tables "TzBSub.acf": share levels of the subjects.
// The one file written with content is the backup copy "TzBBkp.pth" (the
// directory list, one folder per line); the table is valid while the
// directory list equals that copy without regard to case, and only then are
// the directory numbers kept in the file table trusted.
//
// A line of any of these path files is taken only when its drive part is a
// letter and a colon and every part it holds is a plain name
// (tz/platform/PlainName.h); any other is left out of every list and logged
// as "KAI123 Invalid entry Excluded: <line>.", so no folder is made or probed
// from it. Of "Grp.pth" the drive and the group of a line are checked, of
// "TzBSys.pth" the parts (its drive is the library drive).
//
// A subject name is unique in the whole table (without regard to case); a
// second folder of the same subject is left out and takes no number. Folders
// are created on disk only for complete, accepted lines.
//
// Every operation that reads or changes the lists holds the table's lock
// (recursive) except the count getters, the flag accessors and
// GetStatusText. Texts and entries returned by pointer belong to the table
// and stay valid until the next load.
//
// The order of the virtual operations is an interface: never insert, remove
// or move one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tz/platform/Mutex.h"
#include "tz/platform/Object.h"

class CTzApp;
class CTzBSelf;
class CTzF;
class CTzFLE;
class CTzNetMsg;
class CTzPath;
class CTzSLE;

// Where a subject entry came from (CTzSLE::m_nKind).
inline constexpr uint8_t TZD_KIND_REBUILT = 0;   // rebuilt from the directory list
inline constexpr uint8_t TZD_KIND_PATH_TABLE = 1;
inline constexpr uint8_t TZD_KIND_GROUP_PATH = 2;
inline constexpr uint8_t TZD_KIND_SYSTEM_PATH = 4;

// Where a topic file of the knowledge base lies: the number of its directory
// in the directory list, its id in the file table, and its full path (the
// directory followed by the file name as it was asked for).
struct TzTopicLocation {
    uint16_t dirId = 0;
    uint16_t fileId = 0;
    std::string fullPath;
};

class CTzD : public CObject {
    TZ_DECLARE_DYNCREATE(CTzD)

public:
    CTzD();
    // Outside portable-device mode runs SaveModified; logs the probe and lock
    // counts.
    ~CTzD() override;
    CTzD(const CTzD&) = delete;
    CTzD& operator=(const CTzD&) = delete;

    // Empties the table; true.
    virtual bool OnNewDocument();
    // Clears the modified flag and answers true; writes no file.
    virtual bool SaveModified();

    // The share-level report text; 1.
    virtual int ShowShareLevelReport(std::string& out);
    virtual void TzUnLock();
    // Waits 2000 ms at a time; after each time-out asks whether to ignore it
    // (Yes: pause 10 minutes and ask again). Never gives up; 0 when taken.
    virtual int TzLock();
    // Appends to the message's first list the subjects whose group equals the
    // message text (any group when empty) and whose kind has a bit of the
    // type word's bits 24-27 (any kind when 0). Nothing for null.
    virtual void FilterSubjects(CTzNetMsg* msg);
    // Replaces the message's first list by the group list.
    virtual void GetGroupList(CTzNetMsg* msg);
    // The subject's share level into `level`; 0 when the subject is unknown.
    virtual int GetSubjectLevel(const std::string& subject, uint8_t& level);
    // Adds to `items` (the texts of a combo box), each once, the group of every
    // subject whose kind has a bit of the mask. Nothing for null or while
    // subjects are not loaded.
    virtual void FillSubjectCombo(std::vector<std::string>* items, uint8_t kindMask);
    // "StartUp"/"LoadTzS" (default "TRUE"): exactly "FALSE" turns subject
    // loading off. 1 when subjects are loaded.
    virtual int IsLoadSubjects();
    virtual void SetPathTableValid(bool valid);
    // Share levels from the subject tables; 0 when no subject record was read.
    virtual int LoadSubjects();
    // Turns subject loading on and rebuilds subjects and groups from the
    // directory list; 1.
    virtual int LoadSubjectList();
    // The entry of the trimmed name (without regard to case); null when
    // missing or empty.
    virtual CTzSLE* FindSubject(const std::string& name);
    // Entry n / group n / directory n, from 1; null for 0 or past the end.
    virtual CTzSLE* GetSubjectAt(int n);
    virtual const std::string* GetGroupAt(int n);
    // Reads the path files; 1, or 0 when "TzB.PTH" cannot be opened.
    virtual int LoadPathTable();
    virtual int GetDirCount();
    virtual int GetSubjectCount();
    virtual int GetGroupCount();
    // Number of the directory equal to dir without regard to case; 0 when none.
    virtual int FindDirIndex(const std::string& dir);
    // The directory that holds the entry's file, or null. Uses the file
    // table: trusted directory numbers while the table is valid, else the
    // active folder, the file table's folder (each when it holds the file)
    // and then every folder in turn, and adds the file to the file table,
    // copying its id, directory number and flag into the entry. Null without
    // a file table.
    virtual const std::string* ResolveFilePath(CTzFLE* entry);
    // ResolveFilePath for the file-name part of a topic path; when the
    // table is not valid, the folder that the path names is tried first.
    virtual const std::string* FindTopicDir(const std::string& name);
    virtual const std::string* GetDirAt(int n);
    // The subject and group parts of directory n; both empty for 0 or past
    // the end.
    virtual void GetDirParts(uint16_t n, std::string& subject, std::string& group);
    // Compares the directory list with "TzBBkp.pth" (created empty when
    // missing) without regard to case; a difference marks the knowledge
    // base's structure modified. Returns the valid flag.
    virtual int ValidatePathTable();
    // Writes the directory list to "TzBBkp.pth"; 1 on success.
    virtual int SavePathTable();
    virtual int IsPathTableValid();
    // Sets each directory into `path` in turn; 1 at the first whose subject
    // equals `subject` without regard to case (`path` keeps it), else 0.
    virtual int FindDirOfPath(CTzPath* path, const std::string& subject);
    // Directory count and modified state; 1.
    virtual int GetStatusText(std::string& out);
    // The current user's own topic (user id + ".top"); see the source.
    virtual int AddUserTopic(std::string& name);

    // The probe steps of ResolveFilePath: the directory holding fileName,
    // trying the active directory first, then all in order; a hit becomes the
    // active directory. Null when none holds it or fileName is not a plain
    // name. Each probe is counted.
    const std::string* ProbeDirectories(const std::string& fileName);
    // A topic resolved in one step: the file-name part of a topic name or
    // path (as CTzPath::SetTzBPath splits it) is resolved as ResolveFilePath
    // resolves an entry, and the full path is made from the directory while
    // the locks are still held. The path table's lock and then the file
    // table's lock are taken once for the whole resolution. Empty, with no
    // look-up, for a file-name part that is not a plain name
    // (tz::IsPlainName); empty without a file table; empty
    // (logged as ResolveFilePath logs it) when no directory holds the file.
    std::optional<TzTopicLocation> LocateTopic(const std::string& topic);
    // Number of the active directory, 0 for none.
    int GetActiveDir() const { return m_activeDir; }
    bool IsModified() const { return m_bModified; }
    const std::string& GetStatus() const { return m_status; }

private:
    void SetStatus(const std::string& text, int level);
    void Log(const std::string& text, int level) const;
    void ClearLists();
    bool IsSystemMember() const;
    std::string ShareExemptGroup() const;
    // Adds the subject entry of a split path; 0 when refused (no number, no
    // subject or group, or the subject already held by another directory).
    int AddSubject(const CTzPath& path, uint8_t kind, int dirNumber);
    void AddGroup(const std::string& group);
    // Takes one line of "TzB.PTH" (comment and line end already gone).
    // isFolder(line): the line's folder is there already.
    void TakePathLine(std::string line, const std::string& u3Drive, const std::string& u3Prefix,
                      const std::function<bool(const std::string&)>& isFolder);
    bool LoadGroupPaths();
    bool LoadGroupPathFile(const std::string& drive, const std::string& group);
    bool LoadSystemPaths();
    // Adds one composed path of a group or system path file.
    void TakeListedPath(CTzPath& path, uint8_t kind);
    void RebuildSubjects();
    std::string DirListText() const;
    bool FileExists(const std::string& path);
    // The steps of ResolveFilePath and ProbeDirectories; the caller holds
    // the path table's lock (and, for ResolveLocked, the file table's).
    // `namedDir`: the folder that the caller's path named, if any.
    const std::string* ResolveLocked(CTzF& files, CTzFLE& entry, const std::string& namedDir = {});
    // Before a probe of every directory: the named folder, the active one,
    // then the file table's folder of the name, when it is listed and holds
    // the file.
    const std::string* CheckKnownLocked(CTzF& files, const std::string& name, const std::string& namedDir);
    const std::string* ProbeLocked(const std::string& fileName);
    const std::string* DirAtLocked(int n) const;

    CTzApp* m_pApp;
    CTzBSelf* m_pTzBMgr;
    CTzMutex m_mutex;
    uint32_t m_nLockCount = 0;
    uint32_t m_nOpenCount = 0;
    bool m_bValid = false;
    bool m_bSubjectsNotLoaded = true;
    bool m_bModified = false;
    std::vector<std::string> m_dirs;
    std::vector<std::string> m_groups;
    std::vector<std::unique_ptr<CTzSLE>> m_subjects;
    std::string m_status;
    int m_activeDir = 0;  // number of the active directory, 0 for none
    std::string m_probePath;
};
