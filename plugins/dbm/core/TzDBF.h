// One open table of the database manager: the records of one data file held
// in memory as lines, with the table's definition (control fields, elements,
// index names) read from its dictionary. The data file stays open, with other
// writers refused, while the table lives; Save writes the whole file back
// through the file layer's journalled rewrite, so a failed save or a killed
// run leaves the previous file. Bytes are kept as they are: a NUL inside a
// record is a byte like any other.
//
// Records count from 1 in line order. While an index is selected, the record
// count, the first and last record and the record at each list position come
// from the index; otherwise list positions are line numbers. The table knows a current record and
// an edit record, a copy of the current record that stamping and flag
// changes work on until WriteRecord puts it back. Nothing is saved on
// destruction.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TzDBI.h"
#include "TzDbDict.h"
#include "TzFldSpec.h"
#include "tz/core/TzDbmDll.h"
#include "tz/kb/TzString.h"
#include "tz/platform/File.h"

class CTzApp;

class CTzDBF : public CTzDBFBase {
    TZ_DECLARE_DYNCREATE(CTzDBF)

public:
    explicit CTzDBF(CTzApp* app = nullptr);
    ~CTzDBF() override;
    CTzDBF(const CTzDBF&) = delete;
    CTzDBF& operator=(const CTzDBF&) = delete;

    std::string GetMapOutput() override { return m_def.mapOutput; }
    std::string GetViewName() override { return m_strViewName; }

    // Opens the table of a file type of a database type. In management mode
    // the data file is the application's DBM file of the file type and the
    // file type becomes that file's extension; otherwise it is the food-log
    // file of the file type. A missing food-log file is created empty (a
    // missing file in management mode is not: it names a dictionary, and
    // reading one never creates it); the data file is held open. A file
    // another holder keeps or that is missing ("KHE103 Unable to open %s."),
    // a definition that cannot be read or a data file past the limits fails.
    bool Load(const std::string& dbType, const std::string& fileType, bool management);
    // Reads "<type>\<file type>.DBF" and ".DBE"; missing ones read as empty.
    bool ReadDefinitions(const std::string& dbType, const std::string& fileType);
    // Applies a file definition's text; false only for one past its bounds.
    bool ReadDictionary(const std::string& text);
    // Applies an element definition's text; false only for one past its bounds.
    bool ReadElements(const std::string& text);
    // Writes the records back when modified; true at once when not.
    bool Save();

    int GetRecordCount();
    int GetLineCount();
    int GetFirstRecNo();
    int GetLastRecNo();
    // The record number at a list position: the selected index's entry
    // there (0 past its end), else the position itself.
    int GetRecNoAt(const int& position, int& recNo);
    CTzString* GetRecordAt(const int& position, int& recNo);
    // The current record's number gives the edit record, loaded from the
    // records; another number gives null in edit mode, else the records text
    // with that line current (null when there is no such line).
    CTzString* GetRecord(int recNo, bool editMode);
    CTzString* GetRecordText(int recNo);
    CTzString* GetEditRecord() { return &m_editRecord; }
    void SetCurRecNo(int recNo);
    int GetCurRecNo() const { return m_nCurRecNo; }

    // Makes a new record in the records text's current line (not stored).
    CTzString* BuildNewRecord(int recNo, const std::string* typeText);
    // Appends a new record; its number. It joins the end of the selected
    // index whatever the index's rules.
    int AppendRecord(const std::string* typeText);
    // Replaces line recNo by the record's current line (past the end: appends).
    bool WriteRecord(int recNo, CTzString& record);
    bool StampEditRecord();
    bool SetSeqNo(int recNo, int seqNo);
    bool ToggleSelect(int recNo);
    bool ToggleDelete(int recNo);
    bool SetSelect(int recNo, bool select);
    bool IsSelected(int recNo);
    bool IsDeleted(int recNo);
    bool CanRemoveRecord(int recNo);
    // Removes the current record's line (with a DeleteField only the last
    // line); the selected index loses it and its later numbers move down.
    bool RemoveRecord(int recNo);

    // The index of that name among those the file definition names, opened
    // on first use; it becomes the current index (null: none).
    CTzDBI* OpenIndex(const std::string& indexName);
    // Opens the index and makes its name the table's index name, building
    // it while it is empty; false (no index, no name) when it does not open.
    bool SelectIndex(const std::string& indexName);
    // Rebuilds the current index from the records: the records that pass its
    // flag position and selection, in file order or, with a sort field, in
    // key order (IndexKeyLess; equal keys keep file order). False without a
    // current index.
    bool BuildIndex();
    CTzDBI* GetIndex() const { return m_pIndex; }
    // No index: every record in file order.
    void SelectNoIndex() {
        m_pIndex = nullptr;
        m_strIndexName.clear();
    }
    // Writes the records in the current index's order, every line the table
    // holds that the index lacks after them in file order, then saves. The
    // index is then rebuilt for the new line numbers.
    bool SaveInIndexOrder();

    const std::string& GetFileType() const { return m_strFileType; }
    const std::string& GetDBType() const { return m_strDBType; }
    // The data file's native path; empty without a file.
    std::string GetFilePath() const { return m_file.IsOpen() ? m_file.NativePath() : std::string(); }
    std::string GetFileName() const;
    int GetCtrlFldCnt() const { return m_def.ctrlFldCnt; }
    int GetTypeField() const { return m_def.typeField; }
    const tz::dbm::CTzFileDef& GetFileDef() const { return m_def; }
    int GetElementCount() const { return static_cast<int>(m_elements.size()); }
    const std::vector<tz::dbm::CTzElement>& GetElements() const { return m_elements; }
    const CTzFldSpecList& GetFldSpecList() const { return m_specs; }
    const std::vector<std::string>& GetIndexNames() const { return m_def.indexes; }
    const std::string& GetIndexName() const { return m_strIndexName; }
    const std::string& GetMapInputName() const { return m_def.mapInput; }
    void SetViewName(const std::string& name) { m_strViewName = name; }
    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified) { m_bModified = modified; }
    const std::string& GetRecordsText() const { return m_records.GetText(); }
    unsigned GetReads() const { return m_nReads; }
    unsigned GetWrites() const { return m_nWrites; }

private:
    bool ReadDefinitionFile(const std::string& path, std::string& text);
    // Opens and reads the data file, creating it empty first when asked.
    bool OpenDataFile(const std::string& path, bool create);
    // Writes a value into a control field of a record's current line.
    static void SetFieldOf(CTzString& record, int field, const std::string& value);
    bool FlagOf(int field, int recNo);

    CTzApp* m_app;
    std::string m_strDBType;
    std::string m_strFileType;
    std::string m_strViewName;
    bool m_bModified = false;
    TzFile m_file;
    std::string m_strIndexName;
    unsigned m_nReads = 0;
    unsigned m_nWrites = 0;
    CTzString m_records{'\\'};
    bool m_bEditLoaded = false;
    CTzString m_editRecord{'\\'};
    CTzFldSpecList m_specs;
    std::vector<tz::dbm::CTzElement> m_elements;
    int m_nFirstRecNo = 1;
    int m_nCurRecNo = 1;
    tz::dbm::CTzFileDef m_def;
    CTzDBIList m_indexList;
    CTzDBI* m_pIndex = nullptr;  // owned by m_indexList
};

// One table a type dictionary names, opened on its first request.
class CTzDBFItem : public CObject {
public:
    explicit CTzDBFItem(std::string name) : m_strName(std::move(name)) {}
    // Opens the table on the first call and keeps it; null when it does not open.
    virtual CTzDBF* OpenDBF(CTzApp* app, const std::string& dbType, bool management);

    std::unique_ptr<CTzDBF> m_pDBF;  // null until opened
    std::string m_strName;           // the file type
};

// The tables of a database document.
class CTzDBFList {
public:
    explicit CTzDBFList(CTzApp* app = nullptr);

    void AddTable(const std::string& fileType);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // The table of the first item named so (any case), opened on the first
    // request; null for an unknown name or a table that does not open.
    CTzDBF* OpenDBF(const std::string& dbType, const std::string& fileType, bool management);

private:
    CTzApp* m_app;
    std::vector<std::unique_ptr<CTzDBFItem>> m_items;
};
