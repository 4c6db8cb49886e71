// The settings store: the program's profile (sections, entries, integer and
// text values) kept in a text table on the program's medium instead of the
// registry (here the INI profile), so that the program can run from a
// removable device without leaving settings on the machine.
//
// Every profile read and write of the program goes through the one store:
// while it is active the values live in "Store.dbf"; while it is inactive the
// store hands each call to the application's registry operations. The two
// move operations carry the values from one place to the other.
//
// Files (the application folder is CTzApp::GetAppFolder):
//   <app>\Prp\WinVLO\Store.Ctl   control text: first character "2" selects the
//                                per-drive mode
//   <store>\Store.act            "1" store active, "0" registry
//   <store>\Store.dbf            the store table
//   <app>\Prp\Property.dbf       the property table: which registry values a
//                                move into the store takes
// The store folder is <app>\Prp\WinVLO\, in the per-drive mode followed by the
// drive letter of the application folder and "\".
//
// Records of both tables have ten fields: state ("0" entry, "1" title of the
// store table), "0", id ("%03d"), date, time, kind "RDF", section, entry,
// type ("I" integer, "S" text) and value.
//
// Profile reads and writes are serialised across threads by the store's lock
// (TzLock); so are the moves and the status text.
#pragma once

#include <optional>
#include <string>

#include "tz/kb/TzDBFile.h"
#include "tz/platform/Mutex.h"
#include "tz/platform/Object.h"

class CTzApp;

class CTzStore : public CObject {
    TZ_DECLARE_DYNCREATE(CTzStore)

public:
    // Reads the control file and "Store.act", loads (or creates) the property
    // table, and while the store is active loads the store table (a store
    // table that does not load is replaced by one with its title record).
    // The application object is the current one.
    CTzStore();
    // Logs the lock count; saves nothing (every write saved at once).
    ~CTzStore() override;
    CTzStore(const CTzStore&) = delete;
    CTzStore& operator=(const CTzStore&) = delete;

    // Two lines, one for the property table and one for the store table,
    // each "... is empty." or "... has %d entries." with "\n". Returns 1.
    virtual int DisplayStatus(std::string& text);
    // Active store: the value of the matching entry of that type (an integer
    // entry with an empty value, or an entry of the other type, gives def).
    // Inactive: the application's registry operations.
    virtual int GetProfileInt(const std::string& section, const std::string& entry, int def);
    // Active store: true when a record was written and the table saved (an
    // unchanged value writes nothing and answers false). Inactive: the
    // application's registry operations and their result.
    virtual bool WriteProfileInt(const std::string& section, const std::string& entry, int value);
    virtual std::string GetProfileString(const std::string& section, const std::string& entry,
                                         const std::string& def);
    virtual bool WriteProfileString(const std::string& section, const std::string& entry,
                                    const std::string& value);
    virtual bool IsStoreActive() { return m_active; }
    // Fills the store table from the registry values the property table
    // names, saves it and only then writes "1" into "Store.act". False, with
    // the store inactive and "Store.act" as it was, when nothing was taken,
    // the table could not be saved or "Store.act" could not be written.
    virtual bool MoveToStore();
    // Writes every entry of the store into the registry and only then "0"
    // into "Store.act". False, with the store active and "Store.act" as it
    // was, when the store holds no entry or "Store.act" cannot be written.
    virtual bool MoveToRegistry();
    // Empty, or in the per-drive mode the drive letter of the application
    // folder.
    virtual void GetStoreSubFolder(std::string& text) { text = m_subFolder; }

    // The store's lock: waits 2000 ms at a time; on a time-out the trace is
    // flushed and "SRS130 TzStore::TzLock Ignore Timeout." asked (Yes: sleep
    // ten minutes and ask again; No: wait again).
    void TzLock();
    void TzUnLock();

    const std::string& GetStoreFolder() const { return m_storeFolder; }
    int GetControlMode() const { return m_controlMode; }

private:
    struct Found;

    void Log(const std::string& text, int level) const;
    void ReadControlFile();
    void ReadActiveFile();
    bool WriteActiveFile(const char* flag);
    void LoadPropertyTable();
    void LoadStoreTable();
    bool SaveStoreTable();
    Found Lookup(const std::string& section, const std::string& entry);
    // The value of the section's entry when it is stored with that type.
    std::optional<std::string> Read(const std::string& section, const std::string& entry, const char* type);
    bool Write(const std::string& section, const std::string& entry, const char* type, const std::string& value);
    std::string NewEntry(int id, const std::string& section, const std::string& entry, const std::string& type,
                         const std::string& value);
    int ExtractFromRegistry();
    int StoreToRegistry();

    CTzApp* m_pApp;
    CTzMutex m_mutex;
    int m_lockCount = 0;
    std::string m_appFolder;
    std::string m_storeFolder;
    std::string m_subFolder;
    int m_controlMode = 1;
    bool m_active = false;
    CTzDBFile m_store;
    CTzDBFile m_property;
};
