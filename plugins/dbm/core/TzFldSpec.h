// What the fields of a record are and how one record is made from another:
// field specs (one per element of a table), field maps (which record
// field each list column shows) and record maps (".map" files that build an
// output record item by item from an input record).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tz/platform/Object.h"

class CTzApp;
class CTzString;

// One field of a table: alignment (0 left, 1 right, 2 centred), column width
// in pixels, length in characters, column heading and name.
class CTzFldSpec : public CObject {
public:
    CTzFldSpec() = default;
    CTzFldSpec(int alignment, int width, int length, std::string heading, std::string name)
        : m_nAlign(alignment), m_nWidth(width), m_nLength(length), m_strHeading(std::move(heading)),
          m_strName(std::move(name)) {}

    int m_nAlign = 0;
    int m_nWidth = 0;
    int m_nLength = 0;
    std::string m_strHeading;
    std::string m_strName;
};

// Field specs by field number: field k at position k, position 0 an empty
// entry nobody fills. Positions up to 150 can be set; past 100 entries every
// SetSpec logs "MDW110 Number fields greater than 100." (level 3).
class CTzFldSpecList {
public:
    explicit CTzFldSpecList(CTzApp* app = nullptr) : m_app(app) {}

    // Stores a copy at the position, appending empty entries up to it; does
    // nothing for a negative position or once the list holds more than 150
    // entries and the position is not among them.
    void SetSpec(const CTzFldSpec& spec, int position);
    // The entry at the position, or null.
    const CTzFldSpec* GetSpec(int position) const;
    int GetCount() const { return static_cast<int>(m_specs.size()); }
    void RemoveAll() { m_specs.clear(); }

private:
    CTzApp* m_app;
    std::vector<CTzFldSpec> m_specs;
};

// Column c shows record field entry c; entry 0 is 0.
class CTzFldMap {
public:
    // Number of entries - 1.
    int GetColumnCount() const { return static_cast<int>(m_fields.size()) - 1; }
    // 0 for an empty map or a column outside the map, else entry c.
    unsigned GetField(int column) const;
    void SetAtGrow(int column, unsigned field);
    int GetSize() const { return static_cast<int>(m_fields.size()); }
    bool IsEmpty() const { return m_fields.empty(); }

private:
    std::vector<unsigned> m_fields;
};

// One item of a record map: input field number, operation, argument.
class CTzMapItem : public CObject {
public:
    CTzMapItem() = default;
    CTzMapItem(int field, int operation, std::string argument)
        : m_nField(field), m_nOperation(operation), m_strArgument(std::move(argument)) {}

    int m_nField = 0;
    int m_nOperation = 0;
    std::string m_strArgument;
};

// Items numbered from 1; position 0 an empty item. The rules of
// CTzFldSpecList::SetSpec, with "MEW112 Number fields greater than 100.".
class CTzMapSpecList {
public:
    explicit CTzMapSpecList(CTzApp* app = nullptr) : m_app(app) {}

    void SetItem(const CTzMapItem& item, int position);
    const CTzMapItem* GetItem(int position) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }

private:
    CTzApp* m_app;
    std::vector<CTzMapItem> m_items;
};

// The content of a record map file.
class CTzMap : public CObject {
public:
    explicit CTzMap(CTzApp* app = nullptr) : m_items(app) {}

    int m_nFormat = 0;
    std::string m_strTitle;
    std::string m_strOutputName;
    std::string m_strInputName;
    CTzMapSpecList m_items;
};

// Fits a text to width characters: a longer one is cut to its first width
// characters, a shorter one filled with blanks behind (alignment 0), in front
// (1) or split with the larger half behind (2). False, the text unchanged,
// for another alignment when the text needs filling.
bool PadToWidth(std::string& text, int width, int alignment);

// A record map read from "<DBD directory><type>\<map>.map". Only records
// whose field 1 is "0" are read; field 6 is the section:
//   "DBMap" "Format"|"Title" value;  "DBR" "Input"|"Output" name;
//   "MI" <input field> <operation> <argument>: the next item.
// Operations: 0 the input field, 1 the argument, 2 the application's date
// text, 3 its time text, 4 a label of exactly the field's length, 5 the
// value padded to the field's length and alignment, 6 and 7 the parameter
// object's date and time texts (the value unchanged without one).
class CTzRecMap : public CObject {
    TZ_DECLARE_DYNCREATE(CTzRecMap)

public:
    explicit CTzRecMap(CTzApp* app = nullptr);

    // An empty or unsafe map name fails. A missing file in an existing folder
    // gives no items (the loaded flag stays as it was) and creates nothing; a
    // file that cannot be opened ("MAW101 Unable to open %s.") or that breaks
    // a limit, more than 150 items among them, is reported and fails.
    bool Load(const std::string& dbType, const std::string& mapName);
    // Parses a map text into this object (see above); false when it breaks a
    // limit, `why` saying which.
    bool Parse(const std::string& text, std::string& why);
    bool IsLoaded() const { return m_bLoaded; }
    const std::string& GetInputName() const { return m_map.m_strInputName; }
    const CTzMap& GetMap() const { return m_map; }

    // Builds the output record's current line from the input record's
    // current line: one field per item, in item order. A map without items
    // leaves the output as it is. False when an operation failed (the other
    // items still run). `specs` (may be null) gives lengths and alignments.
    virtual bool Apply(CTzString& input, CTzString& output, const CTzFldSpecList* specs);

private:
    bool ApplyOperation(const CTzMapItem& item, const CTzFldSpec* spec, std::string& value);

    bool m_bLoaded = false;
    CTzMap m_map;
    CTzApp* m_app;
};
