// The structure table "TzStruct.dbf" and the two operations on it: the
// structure walk, which follows the knowledge base's file pointers outward
// from a start topic, breadth first, and writes one record per pointer with
// its level; and the level analysis of a table that a walk has written.
//
// A structure record has nine fields:
//   "0" <> "0" <> id "%03d" <> date <> time <> "Tree" <> level "%03d"
//       <> pointer name <> "," target file [ "," target node ] <>
// The level is 1 for a pointer of the start topic, else one more than the
// level of the first record that led to the topic holding the pointer.
//
// The table lives in the folder of the profile value "Structure" /
// "TableFolder" (default "C:\Sys\TzB\DBF\"), not in the knowledge base.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>

#include "tz/kb/TzDBFile.h"

inline constexpr const char* kTzStructSection = "Structure";
inline constexpr const char* kTzStructFolderKey = "TableFolder";
inline constexpr const char* kTzStructDefaultFolder = "C:\\Sys\\TzB\\DBF\\";
inline constexpr const char* kTzStructFileName = "TzStruct.dbf";

// The table's path from the folder setting (a missing final backslash is
// added).
std::string TzStructTablePath();

class CTzStruct : public CTzDBFile {
public:
    // Binds the table to `path` and loads it; a missing folder or file is
    // created (a load failure shows and logs "MAW101 Unable to open %s.").
    explicit CTzStruct(std::string path);

    const std::string& Path() const { return m_path; }
    int Added() const { return m_added; }
    int Refused() const { return m_refused; }

    // Empties the text and forgets every recorded pointer (a walk's start).
    void Reset();
    // Writes the whole text to the path, atomically.
    bool Save();

    // Appends the record of pointer `pointer` in a topic at `parentLevel`
    // to `file` (and `node`): 1. Refuses (0) a pointer name that a record
    // in use already holds with the same target file, both compared without
    // regard to case.
    int AddPointerRecord(const std::string& pointer, const std::string& file, const std::string& node,
                         int parentLevel);

    // Reading on from `offset` line by line: true at the first record in use
    // whose field `field` equals value without regard to case; it is then the
    // current line and `offset` stands after it. False at the end of the text
    // or for a negative offset.
    bool FindNextRecord(const std::string& value, int field, std::ptrdiff_t& offset);

    // The target file of a field 9: the text after its first comma, up to a
    // second comma, trimmed.
    static std::string TargetFile(const std::string& target);

protected:
    // Does a record in use hold this pointer name with this target file?
    // Answered from an index of the records appended since the last Reset
    // (the table is only ever appended to).
    virtual bool IsDuplicate(const std::string& pointer, const std::string& file);

private:
    static std::string Key(const std::string& pointer, const std::string& file);
    void IndexCurrentLine();

    std::string m_path;
    int m_added = 0;
    int m_refused = 0;
    std::unordered_set<std::string> m_recorded;
};

// What the walk asks of its surroundings; every hook may be empty.
struct TzStructHooks {
    // Between topics: yields, then true when the stop was requested.
    std::function<bool()> stopped;
    // The start topic: proposes the name, false when the user cancelled.
    std::function<bool(std::string& name)> askStartTopic;
    // The dialog's status line.
    std::function<void(const std::string& text)> status;
};

struct TzStructCounts {
    int opened = 0;
    int added = 0;
    int statements = 0;
    int textNodes = 0;
    int pointerNodes = 0;
    int refused = 0;
    int linesRead = 0;
};

// The walk over `table` (which it empties first): 0 when it reached the end
// of the table and saved it, -10 when it was stopped (the file is then
// unchanged), -1 when it did not start (the start question cancelled, the
// start topic no plain name or not found).
int TzBuildStructure(CTzStruct& table, const TzStructHooks& hooks, TzStructCounts* counts = nullptr);

// Counts the table's records per level 1 to 8 and in total, shows them and
// writes them into the node "AnalyzeStructure" of "WorkArea.htx": 3, or -3
// when the table holds no line.
int TzAnalyzeStructure(CTzStruct& table);
