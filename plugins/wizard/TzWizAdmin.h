// What the set-up wizard uses of the administration object: its mode, the
// last wizard choice, its stored state, and whether the system has a user
// table yet. The plug-in reaches the administration plug-in's object through
// this; tests give one of their own.
#pragma once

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
};
