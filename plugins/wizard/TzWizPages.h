// The set-up wizard's welcome page, configuration chooser and initial set-up
// pages, without widgets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "TzWizPage.h"

class CTzApp;
class TzWizDriver;
class TzWizRun;

// The knowledge-base number of page 13 (a Value control).
inline constexpr int kTzWizBaseNo = 0x7FFF;

// Option bits that the pages test.
inline constexpr uint32_t TZWIZ_OPT_LOCAL = 0x1000;        // multi-user shared knowledge base
inline constexpr uint32_t TZWIZ_OPT_SINGLE = 0x10000;      // local knowledge base split across workstations
inline constexpr uint32_t TZWIZ_OPT_SETUP_OWNER = 0x4000000;  // owner name set up from the organisation

// What the current user may do, as the chooser shows it.
struct TzWizRights {
    bool author = false;
    bool owner = false;
    bool sysAdmin = false;
    bool groupAdmin = false;
    bool member = false;
    bool userTable = false;  // the system has a user table
};

TzWizRights TzWizUserRights(CTzApp* app, bool userTable);

// Defining the system and authorising remote support are for a system
// administrator, or for the knowledge-base owner while the system has no
// user table yet.
bool TzWizMayDefineSystem(const TzWizRights& rights);

// The chooser's choices 1 to 11.
struct TzWizChoice {
    int choice;
    int control;
    const char* label;
    int next;
    int mode;
    int remoteUser;  // -1 unchanged
};
const TzWizChoice* TzWizFindChoice(int choice);
// The choice may be taken with these rights.
bool TzWizChoiceEnabled(int choice, const TzWizRights& rights);

// Page 10: the configuration chooser.
class TzWizChooser : public TzWizPage {
public:
    TzWizChooser();
    bool OnNext(TzWizRun& run) override;
    std::string HelpText() const override;
    int Choice() const { return m_choice; }

protected:
    void OnFirstShow(TzWizRun& run) override;
    void OnEveryShow(TzWizRun& run) override;
    void OnClick(int id) override;

private:
    void Take(const TzWizChoice& c, TzWizRun& run, bool fromClick);
    TzWizRun* m_run = nullptr;
    TzWizRights m_rights;
    int m_choice = 0;
};

// Page 11: user name and id.
class TzWizUserPage : public TzWizPage {
public:
    TzWizUserPage();
    bool OnNext(TzWizRun& run) override;
    std::string HelpText() const override;

protected:
    void OnFirstShow(TzWizRun& run) override;
    void OnEveryShow(TzWizRun& run) override;
    void OnEdit(int id) override;
};

// Page 12: organisation and owner.
class TzWizOrgPage : public TzWizPage {
public:
    TzWizOrgPage();
    bool OnNext(TzWizRun& run) override;
    std::string HelpText() const override;

protected:
    void OnFirstShow(TzWizRun& run) override;
    void OnEdit(int id) override;

private:
    bool FirstSetup() const;
    bool OwnerFollowsOrg() const;
    CTzApp* m_app = nullptr;
};

// Page 13: knowledge-base identity and copyright.
class TzWizBasePage : public TzWizPage {
public:
    TzWizBasePage();
    bool OnNext(TzWizRun& run) override;
    std::string HelpText() const override;

protected:
    void OnFirstShow(TzWizRun& run) override;
    void OnEveryShow(TzWizRun& run) override;
};

// Page 14: external programs; finishes the run.
class TzWizProgramsPage : public TzWizPage {
public:
    TzWizProgramsPage();
    std::string HelpText() const override;

protected:
    void OnFirstShow(TzWizRun& run) override;
    void OnClick(int id) override;
};

// Page 17: the welcome page of the first run.
class TzWizWelcome : public TzWizPage {
public:
    TzWizWelcome();
    std::string HelpText() const override;
};

// Adds pages 10 to 14 and 17 to the driver.
void TzWizAddPages(TzWizDriver& driver);
