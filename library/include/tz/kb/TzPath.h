// Knowledge-base paths: composing a topic file's full path from its parts and
// splitting it back, splitting ordinary file paths, and creating folders and
// empty files.
//
// A knowledge-base path reads
//   drive\[prefix\]base\group\HTX\subject\title.extension
// for example C:\KB1\Home\HTX\Notes\Ideas.htx. The extension is "htx" for a
// content topic and "top" when the title is the group's name (the group's
// entry topic). Paths keep this drive form; they become native paths only
// when a file or folder is touched (tz::NativePath).
//
// Splitting never fails: missing parts stay empty, and IsComplete() tells
// whether a knowledge-base path had all its parts.
#pragma once

#include <string>

#include "tz/platform/Object.h"

class CTzPath : public CObject {
    TZ_DECLARE_DYNCREATE(CTzPath)

public:
    CTzPath() = default;

    // Fills an empty drive from "Configuration"/"DefaultDrive" ("C:") and an
    // empty base from "TzBase"/"TzBaseName" ("KB1") of the profile.
    virtual void SetDefaults();
    // MakeDirectories(path), then creates the file empty when it does not
    // exist. False when the path has no folder or the file cannot be created.
    virtual bool MakeFile(const std::string& path);
    // Sets the path as an ordinary file path and creates every folder of its
    // directory from the top down; folders that exist or cannot be made are
    // passed over. False only when the path has no directory.
    virtual bool MakeDirectories(const std::string& path);
    // True when drive, base, group and subject are all set.
    virtual bool IsComplete() const;
    // Drive + folder part (a lone backslash when empty) + title, then "." and
    // the extension when both are set; a lone backslash result becomes empty.
    // The result is also the full path.
    virtual std::string BuildFilePath();
    // Composes the full path from drive, prefix, base, group, subject and
    // title; sets file name and extension from the title. Returns the path.
    virtual std::string BuildTzBPath();
    // Splits the full path into the knowledge-base parts. A path that is empty
    // or begins with ';' (a comment line of a path file) leaves them empty.
    virtual void ParseTzBPath();
    // Directory + title + "." + extension.
    virtual std::string GetPathWithExtension(const std::string& extension) const;
    // The title of a name: the text after its last backslash, cut before the
    // first '.' unless that '.' is its first character.
    virtual std::string ExtractTitle(const std::string& name) const;
    virtual const std::string& GetTitle() const { return m_title; }
    virtual const std::string& GetExtension() const { return m_extension; }
    // Sets the full path and splits it as an ordinary file path.
    virtual void SetFilePath(const std::string& path);
    // Sets the full path and splits it as a knowledge-base path.
    virtual void SetTzBPath(const std::string& path);
    virtual const std::string& GetPath() const { return m_path; }
    // The prefix is the text after the first ':' (if any) without one leading
    // and one trailing backslash: "C:\Users\Ann\" gives "Users\Ann".
    virtual void SetPrefix(const std::string& text);
    virtual const std::string& GetParentFolder() const { return m_parentFolder; }
    virtual const std::string& GetFolderName() const { return m_folderName; }

    bool IsEmpty() const { return m_path.empty(); }
    // Splits the full path as an ordinary file path: drive (up to the last
    // ':' of the directory), folder part (in m_subject), parent folder and
    // last folder name, file name, title and extension.
    void SplitFilePath();

    // The parts. Callers set drive, prefix, base, group, subject and title
    // directly before composing.
    std::string m_path;          // full path
    std::string m_directory;     // up to and including the last backslash
    std::string m_drive;         // "C:"
    std::string m_prefix;        // folders above the base, "Users\Ann"
    std::string m_base;          // knowledge-base folder
    std::string m_group;
    std::string m_htx;           // content folder as split ("HTX")
    std::string m_subject;       // subject; for an ordinary path the folder part "\a\b\c\"
    std::string m_parentFolder;  // ordinary path: folder part without its last folder, "\a\b\"
    std::string m_folderName;    // ordinary path: the last folder, "c"
    std::string m_fileName;
    std::string m_title;         // file name up to its first '.'
    std::string m_extension;     // file name after its first '.'

private:
    void SplitFileName();
};
