// What the set-up wizard uses of the administration object: its mode, the
// last wizard choice, its stored state, the system definition, where new
// groups and subjects go, and its tables. The plug-in reaches the
// administration plug-in's object through this; tests give one of their own
// or wrap a real one.
#pragma once

#include <string>

class CTzDBFile;
class CTzNetMsg;

// The system definition that the system pages edit.
struct TzWizSystemDef {
    int type = 0;  // 1 single-user, 2 multi-user on one workstation, 4 shared
    std::string orgName;
    std::string adminName, adminId;  // the system administrator
    std::string workstationId;       // this workstation's user id
    int users = 1, sites = 1, groups = 1, lans = 1, servers = 1;
    int siteGroups = 1, siteLans = 1, siteServers = 1;  // of this site
};

// Where the group and subject pages place what they add: the object's
// drives, ids, current group and prefix.
struct TzWizPlace {
    std::string libraryDrive = "L:";
    std::string defaultUserId;
    std::string currentDrive = "C:";
    std::string baseId = "KB1";
    std::string group;
    std::string prefix;
};

// The tables of the administration object: the system user table, the
// subject table and one group access file at a time. Each operation is the
// object's own (see tz/core/TzAdminDll.h).
class TzWizTables {
public:
    virtual ~TzWizTables() = default;
    virtual bool LoadUserTable() = 0;
    virtual bool SaveUserTable() = 0;
    virtual bool LoadSubjectTable() = 0;
    virtual bool SaveSubjectTable() = 0;
    virtual bool LoadGACFile(const std::string& groupId) = 0;
    virtual CTzDBFile* UserTable() = 0;
    virtual CTzDBFile* SubjectTable() = 0;
    virtual CTzDBFile* GACTable() = 0;
    // The files the tables were loaded from; empty when not loaded.
    virtual std::string UserTableFile() const = 0;
    virtual std::string SubjectTableFile() const = 0;
    // A "Group" or "User" record (the message's text) into the user table.
    virtual bool SaveGroup(CTzNetMsg& record, bool active) = 0;
    virtual bool SaveSubject(CTzNetMsg& record, bool active) = 0;
    // The drive of the path-table entry of group and subject.
    virtual bool FindGroupPath(std::string& drive, const std::string& groupId, const std::string& subjectId) = 0;
};

class TzWizAdmin {
public:
    virtual ~TzWizAdmin() = default;
    // 1 local, 2 joining workstation, 4 system.
    virtual int Mode() const = 0;
    virtual void SetMode(int mode) = 0;
    // The choice of the chooser's last run (3 for a new object).
    virtual int LastChoice() const = 0;
    virtual void SetLastChoice(int choice) = 0;
    // Reads the stored object; writes it (marked modified first).
    virtual bool Load() = 0;
    virtual bool Store() = 0;
    // The system's user table exists.
    virtual bool HasUserTable() const = 0;

    virtual TzWizSystemDef System() const = 0;
    virtual void SetSystem(const TzWizSystemDef& def) = 0;
    virtual void MarkModified() = 0;
    // Writes the stored object when it was marked modified.
    virtual bool StoreIfModified() = 0;
    // Null when the object has no tables.
    virtual TzWizTables* Tables() = 0;

    TzWizPlace place;
};
