// The wizard's view of the administration plug-in's object (the one that
// CTzApp::GetSysAdmin hands out).
//
// The object keeps the system definition and its tables; what it does not
// keep (this workstation's user id, the current group and prefix, the
// drives) lives here for the run of the process, read from the profile when
// made: "Configuration"/"LibraryDrive" ("L:"), "Configuration"/"DefaultDrive"
// ("C:"), "TzBase"/"TzBaseID" ("KB1"), the home prefix of the parameters.
#pragma once

#include "TzWizAdmin.h"

class CTzApp;
class CTzSAdmin;

class TzWizAdminObj : public TzWizAdmin, public TzWizTables {
public:
    TzWizAdminObj(CTzApp* app, CTzSAdmin* admin);
    int Mode() const override;
    void SetMode(int mode) override;
    int LastChoice() const override;
    void SetLastChoice(int choice) override;
    bool Load() override;
    bool Store() override;
    // "TzBUsr.utf" is in the user base folder.
    bool HasUserTable() const override;
    TzWizSystemDef System() const override;
    void SetSystem(const TzWizSystemDef& def) override;
    void MarkModified() override;
    bool StoreIfModified() override;
    TzWizTables* Tables() override { return this; }

    bool LoadUserTable() override;
    bool SaveUserTable() override;
    bool LoadSubjectTable() override;
    bool SaveSubjectTable() override;
    bool LoadGACFile(const std::string& groupId) override;
    CTzDBFile* UserTable() override;
    CTzDBFile* SubjectTable() override;
    CTzDBFile* GACTable() override;
    std::string UserTableFile() const override;
    std::string SubjectTableFile() const override;
    bool SaveGroup(CTzNetMsg& record, bool active) override;
    bool SaveSubject(CTzNetMsg& record, bool active) override;
    bool FindGroupPath(std::string& drive, const std::string& groupId, const std::string& subjectId) override;

private:
    CTzApp* m_app;
    CTzSAdmin* m_admin;
    std::string m_workstationId;
};
