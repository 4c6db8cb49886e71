// View definitions: "<DBD directory><type>\<view>.DBV", read only. Active
// records (field 1 "0"), section / key / value in fields 6 / 7 / 8, any case:
//   "DBVH" "Format" number; "DBVH" "Title" text;
//   "DBF" "Name" a data file the view may be used on (repeated, in order);
//   "FLD" "FldNo" the record field of the next column (column 1 first);
//   "DBI" any key: the ordering index, stored as "I" + value (the last wins).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TzFldSpec.h"
#include "tz/platform/Object.h"

class CTzApp;

class CTzDBV : public CObject {
    TZ_DECLARE_DYNCREATE(CTzDBV)

public:
    explicit CTzDBV(CTzApp* app = nullptr);

    // Reads and parses the definition. A missing file in an existing folder
    // is an empty definition (nothing is created); an unsafe name, a file that
    // cannot be opened ("MAW101 Unable to open %s.") or one past the limits
    // fails, reported.
    bool Load(const std::string& dbType, const std::string& viewName);
    // Parses a definition text into this object; false, with `why`, for a
    // text with more than 150 columns or a field number out of range.
    bool Parse(const std::string& text, std::string& why);

    // Data-file name n (from 0); empty outside the names.
    const std::string& GetFileName(int n);
    int GetFileNameCount() const { return static_cast<int>(m_fileNames.size()); }
    const std::string& GetTitle() const { return m_strTitle; }
    const std::string& GetIndexName() const { return m_strIndexName; }
    const CTzFldMap& GetFieldMap() const { return m_fieldMap; }
    int GetFormat() const { return m_nFormat; }

private:
    CTzApp* m_app;
    int m_nFormat = 0;
    std::string m_strTitle;
    std::string m_strName;  // what GetFileName returns
    std::string m_strIndexName;
    std::vector<std::string> m_fileNames;
    CTzFldMap m_fieldMap;
};

// One view of a dictionary: its name and, once asked for, its definition.
class CTzDBVItem : public CObject {
public:
    explicit CTzDBVItem(std::string name) : m_strName(std::move(name)) {}

    std::unique_ptr<CTzDBV> m_pDBV;  // null until loaded
    std::string m_strName;
};

// The views a type dictionary names, each loaded on its first request.
class CTzDBVList {
public:
    explicit CTzDBVList(CTzApp* app = nullptr);

    void AddView(const std::string& name);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // The name of the n-th view, in the dictionary's order (empty past the end).
    std::string GetName(int n) const {
        return n >= 0 && n < GetCount() ? m_items[static_cast<std::size_t>(n)]->m_strName : std::string();
    }
    // The definition of the first view named so (any case), loaded on the
    // first request and kept; null for an unknown name or a failed load (the
    // next request tries again).
    CTzDBV* OpenView(const std::string& dbType, const std::string& viewName);

private:
    CTzApp* m_app;
    std::vector<std::unique_ptr<CTzDBVItem>> m_items;
};
