// The database document without its window parts: one database type, its
// tables and view definitions, the current table, and the record commands
// that work on the current table's records. Every change to a record goes
// through the document, which tells its views which record changed and how
// (NotifyViews); the windowed document forwards that to its views.
//
// Two modes: management (opened on a type dictionary ".DBD": the table is
// the application's DBM file) and access (opened on a data file such as a
// food log: the type is the folder holding it, the table the one of the
// same name).
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "TzDBF.h"
#include "TzDBV.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzDbmDll.h"

class CTzApp;

// The hint object of a view update: the record number whole, and the table.
class CDBRecHint : public CObject {
public:
    CDBRecHint(int recNo, CTzDBF* table) : m_nRecNo(recNo), m_pDBF(table) {}
    int m_nRecNo;
    CTzDBF* m_pDBF;
};

// One sign-in entry of the document.
class CDBSysAC : public CObject {
public:
    CDBSysAC(int id, CTzDBF* table, std::string name) : m_nId(id), m_pDBF(table), m_strName(std::move(name)) {}
    int m_nId;
    CTzDBF* m_pDBF;
    std::string m_strName;
};

namespace tz::dbm {

// Hint codes (bit sets) of NotifyViews.
inline constexpr int kHintCurrent = 0x01;
inline constexpr int kHintChanged = 0x02;
inline constexpr int kHintRemoved = 0x40;
inline constexpr int kHintNew = 0x80;

// The long hint: the code shifted left 16 bits, or-ed with the record
// number's low 16 bits. Views take the record number from the hint object,
// which carries it whole.
long HintWord(int code, int recNo);

// The name of the import and export library and its exports.
inline constexpr const char* kDbioDll = "TzBDLL42";

}  // namespace tz::dbm

class CTzDBDocCore : public CTzDBDocBase {
public:
    explicit CTzDBDocCore(bool management = true, CTzApp* app = nullptr);
    ~CTzDBDocCore() override;
    CTzDBDocCore(const CTzDBDocCore&) = delete;
    CTzDBDocCore& operator=(const CTzDBDocCore&) = delete;

    // ---- the shared operations, in their order -------------------------------
    CTzDBFBase* GetDBF() override { return m_pDBF; }
    std::string GetFileTypeName() override { return m_pDBF ? m_pDBF->GetFileType() : std::string(); }
    const CTzFldSpecList* GetFldSpecList() override { return m_pDBF ? &m_pDBF->GetFldSpecList() : nullptr; }
    int Reserved4() override { return 0; }
    int Reserved5() override { return 0; }
    void Reserved6(void*) override {}
    void Reserved7() override {}
    int Reserved8() override { return 0; }
    int Reserved9() override { return 0; }
    void* SetDocTemplate(void* docTemplate) override;
    bool SetReleaseTemplate(bool release) override { return m_bReleaseTemplate = release; }
    bool SetFuncDBM(bool management) override { return m_bFuncDBM = management; }
    void SetDBType(const std::string& dbType) override { m_DBType = dbType; }
    CObject* OpenView(const std::string& viewName) override;
    CTzDBFBase* OpenDBF(const std::string& fileType) override;
    CTzDBFBase* SelectUser(int position) override;
    std::string GetDataFileName() override;
    int AppendRecord(const std::string* typeText) override;
    std::string GetDBType() override { return m_DBType; }
    CTzString* GetEditRecord(int recNo) override;
    CTzString* GetRecordAt(const int& position, int& recNo) override;
    CTzString* GetRecord(int recNo, bool editMode) override;
    int GetCtrlFldCnt() override;
    bool ReplaceRecord(int recNo) override;
    int GetElementCount() override;
    int GetRecordCount() override;
    int GetLastRecNo() override;
    int GetFirstRecNo() override;
    void SetCurRecNo(int recNo) override;
    int GetCurRecNo() override;
    bool IsSelected(int recNo) override;
    bool IsDeleted(int recNo) override;

    // ---- opening ---------------------------------------------------------------
    // Takes the mode and type from the path and opens the current table
    // (the windowed document opens the file itself first). False, with
    // "DFS104 No definition for DBF %s" shown, when there is no such table.
    bool OpenTables(const std::string& path);
    // Every control record "DBF" (any case) adds a table, "DBV" a view.
    bool LoadDictionary(const std::string& text);
    CTzDBF* GetTable() const { return m_pDBF; }
    bool IsFuncDBM() const { return m_bFuncDBM; }
    CTzDBVList& GetDBVList() { return m_views; }
    int GetTableCount() const { return m_tables.GetCount(); }
    int GetViewCount() const { return m_views.GetCount(); }

    // ---- views -----------------------------------------------------------------
    // Tells every view: the hint object carries the record number whole.
    void NotifyViews(void* sender, int recNo, int hint);
    void ReplaceRecordText(void* sender, int recNo, CTzString& record);
    bool RemoveRecord(int recNo);
    int SignIn(const std::string& name, int id);
    bool StampEditRecord();
    bool IsElementIdsRequested() const { return m_bElementIdsRequested; }
    // A view of a file type to be opened next (the food-log view commands
    // ask for one; the next record list view takes it).
    void RequestView(const std::string& fileType, const std::string& viewName);
    bool IsViewRequested() const { return m_bViewRequested; }
    // Each clears the request and gives its part.
    std::string TakeRequestedView();
    std::string TakeRequestedFileType();

    // ---- saving and closing ------------------------------------------------------
    bool IsTableModified() const { return m_pDBF && m_pDBF->IsModified(); }
    bool Save() { return !m_pDBF || m_pDBF->Save(); }
    // Before a close: changed tables ask "DFS147 Save changes to %s Data
    // Base?" (Yes saves, No discards, Cancel keeps the document open). False
    // when the document is to stay open.
    bool QuerySaveTables();

    // ---- record commands -----------------------------------------------------------
    void OnNewRecord();
    void OnMarkRecord();
    void OnUnmarkRecord();
    void OnMarkAll();
    void OnUnmarkAll();
    void OnDeleteRecord();
    void OnSequence();
    // Asks, then writes the table in "I00" order in one save; true when the
    // document is then to close (CloseDocument was called).
    bool OnSortDB();
    // Field `field` holding exactly `find` gets `value`, in every record
    // (after "DFS144" is answered Yes); nothing for field 0.
    void ModifyField(int field, const std::string& find, const std::string& value);
    std::string StatusText();
    void OnDBStatus();
    void OnOpenDBDictionary();
    bool ToggleMark(int recNo);
    bool ClearRecordClipboard();
    bool CopyMarked();
    bool AppendFromClipboard();
    const std::vector<std::string>& GetRecordClipboard() const { return m_clipboard; }
    bool SumField(const std::string& type, int field, std::string& out);
    bool RunMath(const std::string& scriptName);

    // ---- the import and export library -----------------------------------------------
    // Calls an export of "TzBDLL42" (found in the plug-in folder and loaded by
    // its full path on first use, then kept) with this document; 0 after
    // "DFE138 Unable to load TzBDLL42.DLL" or "DFE138 Unable to locate %s".
    int CallDll42(const std::string& exportName);
    int ExtractToTzB();

protected:
    // Window hooks; the core's own do nothing.
    virtual void UpdateViews(void* sender, long hint, CDBRecHint& object);
    virtual void Beep() {}
    virtual void BeginWait() {}
    virtual void EndWait() {}
    // Closes the document's window (after Sort DB).
    virtual void CloseDocument() {}
    // Opens a new record list view on the element id table.
    virtual bool OpenDictionaryView() { return false; }

    CTzApp* m_app;
    bool m_bFuncDBM;
    std::string m_DBType = "Food";
    std::string m_DBFType;
    bool m_bReleaseTemplate = false;
    void* m_pTemplate = nullptr;
    uint32_t m_nOptions;
    std::string m_strMsg;
    CTzDBF* m_pDBF = nullptr;
    bool m_bElementIdsRequested = false;
    bool m_bViewRequested = false;
    std::string m_strRequestedView;
    std::string m_strRequestedFileType;
    CTzDBVList m_views;
    CTzDBFList m_tables;
    std::list<CDBSysAC> m_signIns;
    std::string m_strClipSource;
    std::vector<std::string> m_clipboard;
    CDBSysAC* m_pUser = nullptr;
    int m_nUserPos = -1;
    std::unique_ptr<CTzDLMList> m_dbio;  // the import and export library, once loaded

private:
    // SetCurRecNo, then the edit record of r.
    CTzString* Step(int recNo);
    template <class Fn>
    void ForEachPosition(Fn fn);
    bool Ask(const std::string& text);
};
