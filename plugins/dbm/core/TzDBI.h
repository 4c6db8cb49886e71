// Record indexes of a table: a second order of its records and a filter,
// built in memory from the records by the rules of an index definition
// ("<file type>.<index>" in the type's folder). No index file is read or
// written.
//
// An index holds record numbers at positions 1 to count; position 0 is a
// placeholder that always reads 0, as does any position past the count.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TzDbDict.h"
#include "tz/platform/Object.h"

class CTzApp;

class CTzDBI : public CObject {
    TZ_DECLARE_DYNCREATE(CTzDBI)

public:
    explicit CTzDBI(CTzApp* app = nullptr);
    // Logs "MCS999 DBI %s Reads/Writes %d/%d" at level 1.
    ~CTzDBI() override;

    // Appends a record number; sets modified.
    virtual void AddRecord(uint32_t recNo);
    // Removes the first entry holding the number; false when none does.
    virtual bool RemoveRecord(uint32_t recNo);

    // Takes the index name and reads its definition. False for a name longer
    // than 3 characters or empty, or an empty data file path; a definition
    // that cannot be read leaves the index without sort field or selection.
    bool Open(const std::string& dbType, const std::string& dataPath, const std::string& fileType,
              const std::string& indexName);
    // Applies a definition read for this index.
    void SetDefinition(const tz::dbm::CTzIndexDef& def);

    int GetCount() const { return static_cast<int>(m_entries.size()) - 1; }
    uint32_t GetAt(int position) const;
    uint32_t GetFirst() const { return GetAt(1); }
    uint32_t GetLast() const { return GetAt(GetCount()); }
    // Inserts before the entry at a position from 1 (count + 1 appends).
    void InsertAt(int position, uint32_t recNo);
    // The first position from 0 holding the number; -1 when none.
    int FindRecord(uint32_t recNo) const;
    // Only the placeholder remains.
    void Reset();
    // Every entry above recNo is lowered by one: the record recNo left the
    // table and the lines after it moved up.
    void RecordRemoved(uint32_t recNo);
    // Replaces the entries (position 1 onward) in one step.
    void Assign(const std::vector<uint32_t>& recNos);

    const std::string& GetName() const { return m_strName; }
    int GetSelectionField() const { return m_nSelectField; }
    const std::string& GetSelectionValue() const { return m_strSelectValue; }
    int GetSortField() const { return m_nSortField; }
    int GetFormat() const { return m_nFormat; }
    bool IsModified() const { return m_bModified; }

private:
    CTzApp* m_app;
    std::string m_strName;
    bool m_bModified = false;
    std::vector<uint32_t> m_entries{0};
    unsigned m_nReads = 0;
    unsigned m_nWrites = 0;
    int m_nFormat = 0;
    int m_nSelectField = 0;  // 0 none, 6 record type, 7 action date
    std::string m_strSelectValue;
    int m_nSortField = 0;
};

// One index a file definition names; its index is made on first open.
class CTzDBIItem : public CObject {
public:
    explicit CTzDBIItem(std::string name) : m_strName(std::move(name)) {}

    std::unique_ptr<CTzDBI> m_pDBI;
    std::string m_strName;
};

// The indexes of a table.
class CTzDBIList {
public:
    explicit CTzDBIList(CTzApp* app = nullptr) : m_app(app) {}

    void AddIndex(const std::string& name) { m_items.push_back(std::make_unique<CTzDBIItem>(name)); }
    void RemoveAll() { m_items.clear(); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // The index of the first item named so (any case), opened on the first
    // request; null for a name no item has or an index that does not open.
    virtual CTzDBI* OpenIndex(const std::string& dbType, const std::string& dataPath, const std::string& fileType,
                              const std::string& indexName);
    virtual ~CTzDBIList() = default;

private:
    CTzApp* m_app;
    std::vector<std::unique_ptr<CTzDBIItem>> m_items;
};

namespace tz::dbm {

// The flag position an index name selects in a record's IndexSelect field:
// "I01" to "I15" use positions 0 to 14; "I00" (the sort order), other names
// and names of another length use none (-1).
int IndexFlagPosition(const std::string& indexName);

// True when key a sorts before key b: the shorter first, then alphabetically
// without regard to case (so numbers without leading zeros come in numeric
// order).
bool IndexKeyLess(const std::string& a, const std::string& b);

}  // namespace tz::dbm
