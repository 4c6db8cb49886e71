// Whole-file text records kept on disk: the system's text tables (".dbf" and
// the like) and the light topic-file reader used by whole-base passes.
//
// A text table is a plain 8-bit file, one record per line ending with CR LF
// (when read, a lone CR or LF also ends a line: tz/kb/TzLineRule.h); every
// field of a record, the last one too, is followed by "<>". Field 1 is the
// record's state: "0" marks a record in use, and only those are found.
// New records have the layout
//   "0" <> "0" <> id ("%03d") <> date <> time <> text <> (empty fields ...)
//
// Files are read and written byte for byte, whole. A save replaces the file
// atomically with exactly the text (a shorter text leaves no old tail), and a
// save that fails leaves the old file as it was. A file that another holder
// keeps open with writing denied is not saved.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "tz/kb/TzString.h"

class CTzDBFile : public CTzString {
    TZ_DECLARE_DYNCREATE(CTzDBFile)

public:
    CTzDBFile() : CTzString('\\') {}

    // Writes the whole text to the file. On failure shows and logs
    // "MAE102 Unable to open %s." and answers false; on success logs
    // "MAP102 SaveTzStr '%s'." (level 26).
    virtual bool SaveTzStr(const std::string& fileName);
    // The same for the text of another record; false at once for null. Its
    // success line is logged only with TZOPT_TEST.
    virtual bool SaveTzStrFrom(const std::string& fileName, const CTzString* source);
    // Reads the whole file into the text. With create the folders of the name
    // are made and a missing file is created empty (never truncated), and a
    // failure shows and logs "MAW101 Unable to open %s."; without create a
    // missing file answers false silently (callers test a table's existence
    // this way). The text is unchanged on failure. On success logs
    // "MAP101 LoadTzStr '%s'." (level 26).
    virtual bool LoadTzStr(const std::string& fileName, bool create);
    // The same into another record; makes no folders; false at once for null;
    // its success line only with TZOPT_TEST.
    virtual bool LoadTzStrInto(const std::string& fileName, CTzString* target, bool create);
    // Builds a new record of fieldCount fields in the current line (see the
    // layout above) for the caller to append or insert. False, and the
    // current line unchanged, for an empty text or fewer than six fields.
    virtual bool NewRecord(int id, const std::string& text, int fieldCount);
    // The first record in use whose field `field` equals value without regard
    // to case: true with its line number, and it is then the current line.
    // Without one the current line and field are those of the last record
    // looked at, as a walk over every line would leave them. A hash look-up
    // over an index of the records, made once per field after each change.
    virtual bool FindRecord(const std::string& value, int field, int& lineNumber);

    // The key under which FindRecord files a field's value: two values have
    // the same key exactly when FindRecord takes them as equal (same length,
    // same characters without regard to case, up to a first NUL).
    static std::string MatchKey(const std::string& value);

private:
    // The records as FindRecord's walk sees them, for one text version.
    struct RecordIndex {
        uint64_t version = ~uint64_t{0};
        int total = 0;       // CountLines: the lines the walk asks for
        int walked = 0;      // of those, the lines GetLine finds
        int lastFilled = 0;  // last walked line that is not empty after trimming, 0 for none
        std::vector<int> inUseUpTo;  // [n]: records in use among lines 1..n
        // Per field: the case-folded value -> the first line in use holding it.
        std::unordered_map<int, std::unordered_map<std::string, int>> firstByField;
    };
    const RecordIndex& CurrentIndex();
    const std::unordered_map<std::string, int>& FieldIndex(int field);
    // Leaves the current line and field as the walk up to line `stop` does.
    void ReplayWalkEnd(int stop, int filled, int field);
    // Line n (1 to walked) trimmed, as GetLine gives it.
    std::string WalkedLine(int n);

    RecordIndex m_records;
};

// A topic file as one text record, with a light walk over its nodes: the
// caller reads lines with GetNextLine and hands the start, first file pointer
// and end statements it recognises to BeginNode, ReadPointer and IsNodeEnd.
// The lines are taken as read (the current line, trimmed); the names run to
// the FIRST ")" of the line.
class CTzKBFile : public CTzString {
    TZ_DECLARE_DYNCREATE(CTzKBFile)

public:
    // With support option 0x10 the construction and destruction write the
    // timing lines "S" and "E" for "TzKBFile" (level 43).
    CTzKBFile();
    ~CTzKBFile() override;

    // Reads the whole file, with the open rules of CTzDBFile::LoadTzStr but
    // making no folders and logging no success line.
    virtual bool LoadFile(const std::string& fileName, bool create);
    // As CTzDBFile::SaveTzStr, with "MFE102 Unable to open %s." on failure and
    // no success line.
    virtual bool SaveFile(const std::string& fileName);
    // The current line as ";start(name)": enters the node, clears the pointer
    // and the has-text flag. False, nothing changed, when there is no ")" at
    // or after position 7.
    virtual bool BeginNode();
    // The current line as ";file() file [node]": inside a node and only for
    // its first pointer, takes the pointer file and node (node empty without
    // a blank). Lines shorter than 9 characters are passed over.
    virtual void ReadPointer();
    // The current line as ";end(name)": true, and the node is left, when the
    // name equals the node's name without regard to case.
    virtual bool IsNodeEnd();

    bool m_inNode = false;        // between the node's start and its end
    bool m_pointerTaken = false;  // the node's first pointer was read
    bool m_hasText = false;       // set by the caller for a text line of the node
    bool m_hasPointer = false;    // a pointer was read
    std::string m_nodeName;
    std::string m_pointerFile;
    std::string m_pointerNode;
};
