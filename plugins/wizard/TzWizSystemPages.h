// The set-up wizard's system definition, site and support pages (0 to 3 and
// 9), without widgets, and the design advisor's texts.
//
// Pages 1 to 3 keep their figures in the administration object; page 9 its
// choice in the parameters' SystemState bits, changed on Finish only. Pages
// 1 to 3 and 9 store only for a system administrator, or for the
// knowledge-base owner while the system has no user table.
#pragma once

#include <string>

#include "TzWizPage.h"

class CTzApp;
class TzWizDriver;

// The design advisor: what it says and whether the page may go on.
struct TzWizAdvice {
    std::string text;
    bool ok = true;
};

// Page 1: the box on the kind of system (empty for an unknown type) and the
// box on the figures.
std::string TzWizTypeAdvice(int type);
std::string TzWizFigureAdvice(int users, int groups, int sites);
// Page 2: networks and file servers of the system (values below 1 taken as
// 1). Refuses only on a shared system (type 4).
TzWizAdvice TzWizNetworkAdvice(int type, int users, int sites, int groups, int lans, int servers);
// Page 3: networks, file servers and groups of this site.
TzWizAdvice TzWizSiteAdvice(int type, int groups, int lans, int servers);

// Page 0: a chooser without choices; Next finishes at once.
class TzWizKbPage : public TzWizPage {
public:
    TzWizKbPage();
    std::string HelpText() const override;
};

// Page 1: kind of system, users, sites and groups.
class TzWizSystemPage : public TzWizPage {
public:
    TzWizSystemPage();
    bool OnNext(TzWizRun& run) override;
    std::string HelpText() const override;
    int Type() const { return m_type; }

protected:
    void OnFirstShow(TzWizRun& run) override;
    void OnEveryShow(TzWizRun& run) override;
    void OnEdit(int id) override;
    void OnClick(int id) override;

private:
    void SelectType();
    int m_type = 0;
    bool m_changed = false;
};

// Page 2: networks and file servers; leads to page 3 with more than one site.
class TzWizNetworkPage : public TzWizPage {
public:
    TzWizNetworkPage();
    bool OnNext(TzWizRun& run) override;
    std::string HelpText() const override;

protected:
    void OnFirstShow(TzWizRun& run) override;
    void OnEveryShow(TzWizRun& run) override;
    void OnEdit(int) override { m_changed = true; }

private:
    bool m_changed = false;
};

// Page 3: this site's networks, file servers and groups.
class TzWizSitePage : public TzWizPage {
public:
    TzWizSitePage();
    bool OnNext(TzWizRun& run) override;
    std::string HelpText() const override;

protected:
    void OnFirstShow(TzWizRun& run) override;
    void OnEveryShow(TzWizRun& run) override;
    void OnEdit(int) override { m_changed = true; }

private:
    bool m_changed = false;
};

// Page 9: remote support. Finish sets the SystemState bits of the choice;
// unattended remote operation only after the user confirms it.
class TzWizSupportPage : public TzWizPage {
public:
    TzWizSupportPage();
    bool OnNext(TzWizRun& run) override;
    std::string HelpText() const override;

protected:
    void OnFirstShow(TzWizRun& run) override;
    void OnEveryShow(TzWizRun& run) override;
};
