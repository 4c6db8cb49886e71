// The dictionary files of a database type: where they are and what they say.
// Every type has a folder below the application's DBD directory holding its
// type dictionary "<type>.DBD", and for each file type its file definition
// "<file type>.DBF", its element definition "<file type>.DBE" and one index
// definition per index "<file type>.<index>". The readers here parse a
// dictionary's text; the tables, views and maps read their own files.
//
// Numbers are leading decimals (0: not defined). A field number outside 0 to
// kMaxFieldsPerRecord, a length or width below 0, or a number of more than
// kMaxNumberDigits digits makes the definition refused: Parse answers false
// and names the record in `why`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "TzDbmText.h"

class CTzApp;

namespace tz::dbm {

// The database manager's own type: its dictionary defines tables named after
// the extensions of the dictionary files.
inline constexpr const char* kDbmType = "DBD";
// The element id file, a table of the "DBD" type with the file type "EID".
inline constexpr const char* kElementsFile = "Elements.EID";

// Paths, in drive form. The names must have passed AcceptFileName.
std::string TypeFolder(CTzApp& app, const std::string& dbType);
std::string TypeDictionaryPath(CTzApp& app, const std::string& dbType);
std::string DefinitionPath(CTzApp& app, const std::string& dbType, const std::string& fileType,
                           const std::string& extension);
std::string ElementsFilePath(CTzApp& app);

// The type dictionary: its tables ("DBF") and views ("DBV") in file order.
struct CTzTypeDict {
    std::vector<std::string> tables;
    std::vector<std::string> views;

    void Parse(std::string_view text);
};

// Reads the type dictionary of a type (never creating it): a missing one
// reads as empty. False, reported, for an unsafe type name, a file that
// cannot be read ("DFE104 Unable to open %s.") or one past the limits.
bool ReadTypeDictionary(CTzApp& app, const std::string& dbType, CTzTypeDict& dict);

// The file definition of a table.
struct CTzFileDef {
    int format = 0;
    int ctrlFldCnt = 0;
    int deleteField = 0;
    int selectField = 0;
    int seqNoField = 0;
    int dateField = 0;
    int timeField = 0;
    int indexSelect = 0;
    int typeField = 0;
    std::string mapInput;
    std::string mapOutput;
    std::vector<std::string> indexes;  // "I" + each "DBI" value, in file order

    bool Parse(std::string_view text, std::string& why);
};

// Alignment codes of a column.
enum TzAlign { kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2 };

// One element (record field) of a table.
struct CTzElement {
    std::string name;
    int length = 0;
    std::string heading;
    int width = 0;
    int alignment = kAlignLeft;
};

// The element definition: every line whose field 6 is "DBE" (any case),
// whatever its field 1; element n is field n of every record. An alignment
// other than "Left", "Right" or "Center" keeps the one of the element before
// (Left for the first). More than kMaxSpecs elements refuse the definition.
struct CTzElementDef {
    std::vector<CTzElement> elements;

    bool Parse(std::string_view text, std::string& why);
};

// The index definition.
struct CTzIndexDef {
    enum Selection { kAll, kRecordType, kActionDate };
    int format = 0;
    int sortField = 0;  // 0 keeps file order
    Selection selection = kAll;
    std::string selectValue;  // the record type, or today's date text

    // `today` is the date text an "Action Date" selection compares with.
    bool Parse(std::string_view text, const std::string& today, std::string& why);
};

// True for an index name of at most kMaxIndexNameLength characters that is
// a plain name; otherwise logged and shown ("KHE137 Index name '%s'
// refused.") and false.
bool AcceptIndexName(const std::string& name);

// Reads the index definition "<file type>.<index>" of a type (never creating
// it; a missing one reads as empty). False, reported, for a refused name, a
// file that cannot be read or one past the limits.
bool ReadIndexDefinition(CTzApp& app, const std::string& dbType, const std::string& fileType,
                         const std::string& indexName, const std::string& today, CTzIndexDef& def);

}  // namespace tz::dbm
