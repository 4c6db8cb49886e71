// The text rules every reader of the database manager's files shares: the
// bounds a file must keep to be read at all, fields and numbers of a record,
// the control records of the dictionaries, the whole-file read that never
// creates a file, and the check that a name read from a file may become a
// file name.
//
// Records are lines of a text table (tz/kb/TzDBFile.h): every field ended by
// "<>", fields numbered from 1, read trimmed; a missing field reads empty.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CTzApp;

namespace tz::dbm {

// The bounds of one kind of file. A file past any of them is refused whole.
struct TextLimits {
    std::size_t maxBytes;      // length of the file
    int maxLines;              // lines of the file
    std::size_t maxLineBytes;  // bytes of one line, its ending not counted
    int maxFields;             // fields ("<>" separators) of one line
};

// The most fields a record may have and the highest field number any
// definition may name.
inline constexpr int kMaxFieldsPerRecord = 1000;
// The most field specs or map items a list holds beyond its empty first
// entry, and the count past which a list warns.
inline constexpr int kMaxSpecs = 150;
inline constexpr int kWarnSpecs = 100;
// The longest name read from a dictionary that becomes part of a file name.
inline constexpr std::size_t kMaxNameLength = 64;
// The longest index name ("I" and two more).
inline constexpr std::size_t kMaxIndexNameLength = 3;
// A number of more digits than this is refused.
inline constexpr int kMaxNumberDigits = 9;

// Dictionaries, view definitions and record maps.
inline constexpr TextLimits kDictionaryLimits{1u << 20, 20000, 4096, 64};
// Data tables (a dictionary opened as a table keeps within these as well).
inline constexpr TextLimits kDataLimits{64u << 20, 1000000, 65536, kMaxFieldsPerRecord};

// Why a text breaks a limit ("line 3 holds more than 64 fields"); empty when
// it keeps to all of them.
std::string LimitBreach(std::string_view text, const TextLimits& limits);

// Field n (from 1) of a line, trimmed; empty past the last field or for n < 1.
std::string FieldOf(std::string_view line, int n);

// A leading decimal integer: blanks, an optional sign, then digits up to the
// first other character; 0 when there are none. `over` (when given) is set
// when the digits are more than kMaxNumberDigits, and the result is then 0.
int LeadingDecimal(std::string_view text, bool* over = nullptr);

// The active records of a dictionary: lines whose field 1 is "0"; field 6 is
// the section, 7 the key, 8 the value, all trimmed.
struct CtrlRecord {
    std::string section;
    std::string key;
    std::string value;
};

class CTzCtrlRecords {
public:
    explicit CTzCtrlRecords(std::string_view text);

    const std::vector<CtrlRecord>& Records() const { return m_records; }
    // The value of the last active record of the section and key (both
    // without regard to case); null when there is none.
    const std::string* Find(std::string_view section, std::string_view key) const;
    // The values of every active record of a section, in file order.
    std::vector<std::string> Values(std::string_view section) const;

private:
    std::vector<CtrlRecord> m_records;
};

enum class ReadResult {
    read,       // bytes hold the whole file
    missing,    // no such file in an existing folder: bytes are empty
    failed,     // the file or its folder cannot be opened or read
    overLimit,  // the file breaks a limit; `why` says which
};

// Reads a file whole without ever creating it, as a plain reader (a file
// another holder keeps open as a table still reads). `why` gets the reason of
// a failure or a breach.
ReadResult ReadFileWhole(const std::string& path, const TextLimits& limits, std::string& bytes, std::string& why);

// Shows a coded text in a box (information icon) and logs it at level 2.
void Report(const std::string& text);

// The text a refused file gets: "<code> <path> refused: <why>."
std::string RefusedText(const std::string& code, const std::string& path, const std::string& why);

// Reads a dictionary, definition or map file whole within the dictionary
// limits; a missing file reads as empty. A file over a limit, or one that
// cannot be read, is reported under `code` and answers false.
bool ReadDictionaryText(const std::string& path, const char* code, std::string& bytes);
// Reads a definition file as ReadDictionaryText does (under "MAW101") and
// hands its bytes to parse(bytes, why); a refusal is reported with `why`.
// True when read and parsed.
bool LoadDefinitionFile(const std::string& path, const std::function<bool(const std::string&, std::string&)>& parse);

// True when a name read from a dictionary may become (part of) a file name:
// a plain name (tz::IsPlainName) of at most kMaxNameLength bytes. Otherwise
// logs and shows "KHE136 Name '<name>' refused: not a plain file name." and
// answers false.
bool AcceptFileName(const std::string& name);

// Logs through the application object when there is one.
void LogTo(CTzApp* app, const std::string& text, int level);

// Parts of a path with "\" or "/" separators: the extension (after the last
// dot of the file name, empty without one) and the file name without its
// extension.
std::string PathExtension(const std::string& path);
std::string PathTitle(const std::string& path);

}  // namespace tz::dbm
