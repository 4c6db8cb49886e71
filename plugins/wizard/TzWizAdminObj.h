// The wizard's view of the administration plug-in's object (the one that
// CTzApp::GetSysAdmin hands out).
#pragma once

#include "TzWizAdmin.h"

class CTzApp;
class CTzSAdmin;

class TzWizAdminObj : public TzWizAdmin {
public:
    TzWizAdminObj(CTzApp* app, CTzSAdmin* admin) : m_app(app), m_admin(admin) {}
    int Mode() const override;
    void SetMode(int mode) override;
    int LastChoice() const override;
    void SetLastChoice(int choice) override;
    bool Load() override;
    bool Store() override;
    // "TzBUsr.utf" is in the user base folder.
    bool HasUserTable() const override;

private:
    CTzApp* m_app;
    CTzSAdmin* m_admin;
};
