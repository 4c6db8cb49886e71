// The profile: sections of keys with text and integer values, kept in an INI
// file. The user's file is read at construction and written atomically
// (tz::SaveFileAtomic) by every write before the write returns true. A
// machine-wide file, read once and never written, answers keys the user's
// file lacks.
//
// File form: "[Section]" lines, "Key=Value" lines, comments (';' or '#') and
// blank lines; lines before the first section belong to no section and are
// kept. Sections and keys match without regard to case (ASCII letters), the
// first spelling written is kept, and the first of duplicate keys counts.
// Blanks around keys and values are not part of them. A value that has blanks
// at either end, starts with a double quote, or holds a line break or a NUL is
// written quoted: "\"" + text with \\ \" \r \n \0 escaped + "\""; a value read
// in double quotes is unescaped, so every 8-bit value comes back as written.
// Lines the program does not change are written back as they were, with the
// file's line ends (LF for a new file). A write does not reread the file, so
// of two processes writing one profile the last write wins whole.
//
// The file is written only when its text changes: a write that leaves the
// text as the profile last read or wrote it touches nothing on disk. Inside
// a batch (BeginBatch/EndBatch, or a TzProfileBatch scope) writes change the
// profile in memory only, and the end of the outermost batch writes the file
// once, atomically, if its text then differs from the file's; a value changed
// and changed back in a batch writes nothing.
//
// All operations are thread-safe.
#pragma once

#include <memory>
#include <string>

class TzIniProfile {
public:
    // "$XDG_CONFIG_HOME/Harrow Lane Software/<appName>.ini" ("~/.config" when
    // unset or not absolute) and "/etc/xdg/Harrow Lane Software/<appName>.ini".
    static std::string UserFile(const std::string& appName);
    static std::string MachineFile(const std::string& appName);

    // Reads userFile (a missing file is an empty profile) and, when given,
    // machineFile. A user file that exists but cannot be read makes every
    // write fail, so that it is never overwritten by a partial profile.
    explicit TzIniProfile(const std::string& userFile, const std::string& machineFile = {});
    ~TzIniProfile();
    TzIniProfile(const TzIniProfile&) = delete;
    TzIniProfile& operator=(const TzIniProfile&) = delete;

    // The value of the user's file, else of the machine file, else def.
    std::string GetString(const std::string& section, const std::string& key, const std::string& def) const;
    // As GetString; a value that is not a decimal int (optional sign, digits,
    // in range) gives def.
    int GetInt(const std::string& section, const std::string& key, int def) const;

    // True when the file holds the value on disk. The folder is created as
    // needed. A failed write leaves the profile as it was, and LastError says
    // why.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInt(const std::string& section, const std::string& key, int value);
    // Remove a key or a whole section of the user's file (the machine file
    // then answers again); true when the file is as asked on disk.
    bool DeleteKey(const std::string& section, const std::string& key);
    bool DeleteSection(const std::string& section);

    // Batches nest; writes inside one answer true once the value is in
    // memory (names are still checked, and a profile whose file could not be
    // read still refuses them). EndBatch of the outermost batch writes the
    // file when its text changed; on failure the profile goes back to what
    // the file holds, LastError says why and the answer is false.
    void BeginBatch();
    bool EndBatch();

    const std::string& FilePath() const;
    std::string LastError() const;
    // How many times the file was written (replaced) since construction.
    unsigned long WriteCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Defers the profile's writes to the end of the scope (or to End, which
// answers EndBatch's result); the writes of the scope go to the file once.
class TzProfileBatch {
public:
    explicit TzProfileBatch(TzIniProfile& profile) : m_profile(&profile) { profile.BeginBatch(); }
    ~TzProfileBatch() { End(); }
    TzProfileBatch(const TzProfileBatch&) = delete;
    TzProfileBatch& operator=(const TzProfileBatch&) = delete;
    // Ends the batch once; later calls answer true.
    bool End() {
        TzIniProfile* profile = m_profile;
        m_profile = nullptr;
        return !profile || profile->EndBatch();
    }

private:
    TzIniProfile* m_profile;
};

// The profile of the program "WinVLO" at its default places, made at first use.
TzIniProfile& TzProfile();
