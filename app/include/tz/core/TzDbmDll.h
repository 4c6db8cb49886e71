// What the application's commands use of the database-manager plug-in,
// reached by name through CTzApp::CallDll with no argument; the results are
// not used. Also the part of the plug-in's open table that the database
// import and export library uses.
#pragma once

#include <string>

#include "tz/platform/Object.h"

class CTzString;
class CTzFldSpecList;

inline constexpr const char* kTzDbmDll = "TzBDLL10";

// Opens the user's database file.
inline constexpr const char* kTzExportOpenDBF = "OpenDBF";
// Lets the user choose a new database file.
inline constexpr const char* kTzExportNewDBF = "NewDBF";

// An open table of the database manager as other libraries see it. The order
// of these virtual operations is an interface: never insert, remove or move
// one.
class CTzDBFBase : public CObject {
public:
    // The name of the record map for records leaving the table ("Map"
    // "Output" of its file definition).
    virtual std::string GetMapOutput() = 0;
    // The name of the view last shown on the table.
    virtual std::string GetViewName() = 0;
};

// The database-manager document as the database import and export library
// "TzBDLL42" sees it: every export of that library takes a pointer to this
// interface as its one argument. The order of these virtual operations is an
// interface: never insert, remove or move one.
//
// Records are addressed by number (line of the data file, from 1) or by list
// position (1 to GetRecordCount); while an index is selected, positions run
// over the index's records in its order. Record texts are the table's own
// buffers: the record is the text's current line, valid until the next call.
class CTzDBDocBase {
public:
    virtual ~CTzDBDocBase() = default;

    /* 1 */ virtual CTzDBFBase* GetDBF() = 0;
    /* 2 */ virtual std::string GetFileTypeName() = 0;
    /* 3 */ virtual const CTzFldSpecList* GetFldSpecList() = 0;
    /* 4 */ virtual int Reserved4() = 0;
    /* 5 */ virtual int Reserved5() = 0;
    /* 6 */ virtual void Reserved6(void* arg) = 0;
    /* 7 */ virtual void Reserved7() = 0;
    /* 8 */ virtual int Reserved8() = 0;
    /* 9 */ virtual int Reserved9() = 0;
    /* 10 */ virtual void* SetDocTemplate(void* docTemplate) = 0;
    /* 11 */ virtual bool SetReleaseTemplate(bool release) = 0;
    /* 12 */ virtual bool SetFuncDBM(bool management) = 0;
    /* 13 */ virtual void SetDBType(const std::string& dbType) = 0;
    // The view definition of that name (a CTzDBV of the database manager), or null.
    /* 14 */ virtual CObject* OpenView(const std::string& viewName) = 0;
    // Opens a table of the type and makes it the current one; null leaves
    // the current table.
    /* 15 */ virtual CTzDBFBase* OpenDBF(const std::string& fileType) = 0;
    /* 16 */ virtual CTzDBFBase* SelectUser(int position) = 0;
    /* 17 */ virtual std::string GetDataFileName() = 0;
    // Appends a record (type text null: the table's file type); its number.
    /* 18 */ virtual int AppendRecord(const std::string* typeText) = 0;
    /* 19 */ virtual std::string GetDBType() = 0;
    // The edit record of the current record; null for another number.
    /* 20 */ virtual CTzString* GetEditRecord(int recNo) = 0;
    /* 21 */ virtual CTzString* GetRecordAt(const int& position, int& recNo) = 0;
    /* 22 */ virtual CTzString* GetRecord(int recNo, bool editMode) = 0;
    /* 23 */ virtual int GetCtrlFldCnt() = 0;
    // Writes the current record's edit record back; false for another number.
    /* 24 */ virtual bool ReplaceRecord(int recNo) = 0;
    /* 25 */ virtual int GetElementCount() = 0;
    /* 26 */ virtual int GetRecordCount() = 0;
    /* 27 */ virtual int GetLastRecNo() = 0;
    /* 28 */ virtual int GetFirstRecNo() = 0;
    /* 29 */ virtual void SetCurRecNo(int recNo) = 0;
    /* 30 */ virtual int GetCurRecNo() = 0;
    /* 31 */ virtual bool IsSelected(int recNo) = 0;
    /* 32 */ virtual bool IsDeleted(int recNo) = 0;
};
