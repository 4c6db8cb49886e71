// The set-up wizard's driver: shows one page after the other, each page
// naming the next by its number, until a page finishes the run or the user
// cancels; then runs the finishing actions of the page that finished.
//
// The pages are shown through a page input: the program's shows the Qt
// pages; tests install a scripted one. The driver alone decides the order.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "TzWizPage.h"

class CTzApp;
class TzWizAdmin;

// Page numbers. 7 and 8 bear no page.
enum TzWizPageNo {
    TZWIZ_KB = 0,
    TZWIZ_SYSTEM = 1,
    TZWIZ_SYSTEM2 = 2,
    TZWIZ_SITE = 3,
    TZWIZ_GROUP_DEF = 4,
    TZWIZ_USER_DEF = 5,
    TZWIZ_JOIN = 6,
    TZWIZ_SUPPORT = 9,
    TZWIZ_CHOOSER = 10,
    TZWIZ_USER_NAME = 11,
    TZWIZ_ORG = 12,
    TZWIZ_KB_ID = 13,
    TZWIZ_PROGRAMS = 14,
    TZWIZ_ADD_GROUP = 15,
    TZWIZ_ADD_SUBJECT = 16,
    TZWIZ_WELCOME = 17,
    TZWIZ_FEATURE = 18,
};

enum class TzWizKey { Next, Back, Cancel };

// What the user does on a page: the input may change the page's controls
// (SetText, Click) and answers with the button that closes it. Help is
// answered by the input itself (TzWizShowHelp) and does not close the page.
class TzWizInput {
public:
    virtual ~TzWizInput() = default;
    virtual TzWizKey Show(TzWizPage& page) = 0;
};

// Shows the page's help text in an information box.
void TzWizShowHelp(const TzWizPage& page);

// The run state, one per run.
class TzWizRun {
public:
    TzWizRun(CTzApp* app, TzWizAdmin* admin) : m_app(app), m_admin(admin) {}
    CTzApp* App() const { return m_app; }
    TzWizAdmin* Admin() const { return m_admin; }

    int page = 0;
    bool proceed = true;   // the continue flag: cleared by a Finish
    bool cancelled = false;
    bool remoteUser = false;  // set by the chooser's "User Wizard"
    std::string userName;     // accepted on the user-name page

private:
    CTzApp* m_app;
    TzWizAdmin* m_admin;
};

// How a run ended.
enum class TzWizResult {
    Cancelled,  // by the user, or on a page number that no page bears
    Finished,   // finished, and the finishing actions were done
    Failed,     // finished, but the finishing actions failed (reported)
};

class TzWizDriver {
public:
    TzWizDriver(CTzApp* app, TzWizAdmin* admin, TzWizInput& input);
    ~TzWizDriver();
    TzWizDriver(const TzWizDriver&) = delete;
    TzWizDriver& operator=(const TzWizDriver&) = delete;

    // Adds a page (replacing one of that number). The driver holds the pages
    // of this wizard from its construction.
    void AddPage(std::unique_ptr<TzWizPage> page);
    TzWizPage* Page(int number) const;

    // Runs from the page number. Only one run at a time in the process:
    // a run asked for while another goes on is refused (Cancelled, nothing
    // shown).
    TzWizResult Run(int startPage);
    const TzWizRun& State() const { return m_run; }
    TzWizRun& State() { return m_run; }

private:
    // Shows the page until a key closes it, and sets the run state from
    // that key.
    void ShowPage(TzWizPage& page);
    TzWizResult Finish(int page);

    CTzApp* m_app;
    TzWizRun m_run;
    TzWizInput& m_input;
    std::map<int, std::unique_ptr<TzWizPage>> m_pages;
};

// True while a run goes on in this process.
bool TzWizRunning();
