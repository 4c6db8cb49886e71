// What the application core uses of the administration plug-in: its exports,
// reached by name through CTzApp::CallDll, with the results that mean done,
// and the administration object that GetSysAdmin hands out.
//
// An export's result of 1 or more means done; the set-up and conversion
// exports answer their own export number.
#pragma once

#include <string>

#include "tz/platform/Object.h"

class CComboBox;  // the window layer's combo box
class CTzDBFile;
class CTzNetMsg;

inline constexpr const char* kTzAdminDll = "TzBDLL02";

// Runs the first-run set-up sheet; argument not used.
inline constexpr const char* kTzExportSetupTzB = "SetupTzB";
inline constexpr int kTzSetupTzBDone = 39;
// One-time settings conversions; argument: a CTzNetMsg whose type word holds
// the conversion bits.
inline constexpr const char* kTzExportRunSpin = "RunSpin";
inline constexpr int kTzRunSpinDone = 36;
// A knowledge-base backup to the configured backup folders; argument: a
// CTzNetMsg whose type word selects the kind. The result is not used.
inline constexpr const char* kTzExportRunTzBBackup = "RunTzBBackup";
// The administration object; argument: the address of a CTzSAdmin pointer to
// fill in (a pointer does not fit the int result), result 1 or more when done.
inline constexpr const char* kTzExportGetSysAdmin = "GetSysAdmin";
// Registers the user's group and subject and rebuilds the tables; argument: a
// CTzNetMsg of type 8 whose list holds the user id and the user name.
inline constexpr const char* kTzExportAddUserSelf = "AddUserSelf";
inline constexpr int kTzAddUserSelfDone = 3;
// Defines the knowledge-base system (the first user table); argument not used.
inline constexpr const char* kTzExportInitSystem = "InitSystem";
inline constexpr int kTzInitSystemDone = 2;

// The administration object of the plug-in: one per process, created and set
// up on the first GetSysAdmin. Other deliverables use it only through these
// operations, in this order.
class CTzSAdmin : public CObject {
public:
    // The drive of the first path-table entry of the group and subject;
    // false when none.
    virtual bool FindGroupPath(std::string& drive, const std::string& groupId, const std::string& subjectId) = 0;
    // A user or group record (text "User" or "Group", values in the first
    // list); false on an empty field.
    virtual bool SaveGroup(CTzNetMsg* record, bool active) = 0;
    // True when at least one subject id of the group was added.
    virtual bool FillSubjectCombo(CComboBox* combo, const std::string& groupId) = 0;
    virtual bool SaveSubject(CTzNetMsg* record, bool active) = 0;
    // Appends the ids of all active groups, subjects.
    virtual bool FillGroupList(CTzDBFile& list) = 0;
    virtual bool FillSubjectList(CTzDBFile& list) = 0;
    virtual bool SetModified(bool modified) = 0;
    virtual bool IsModified() = 0;
    // "TzSAdmin.bin" written, read.
    virtual bool StoreSAdmin() = 0;
    virtual bool LoadSAdmin() = 0;
    // The group access file of a group.
    virtual bool LoadGACFile(const std::string& groupId) = 0;
    virtual bool SaveGACFile(const std::string& groupId) = 0;
    virtual bool LoadUserTable() = 0;
    virtual bool SaveUserTable() = 0;
    virtual bool LoadSubjectTable() = 0;
    virtual bool SaveSubjectTable() = 0;
    virtual CTzDBFile* GetGACTable() = 0;
    virtual CTzDBFile* GetSubjectTable() = 0;
    virtual CTzDBFile* GetUserTable() = 0;
    // True when the first user table was written.
    virtual bool InitSystem() = 0;
    // Called once by GetSysAdmin after creation.
    virtual bool Init() = 0;
};
