// The set-up wizard's group definition, user definition and join pages (4
// to 6), without widgets.
//
// Group and user records go to the administration object's system user
// table; a new group gets its folders through TzBAddGroup and a first subject
// "<id>P" at share level 127. Ids follow the administration plug-in's id
// rule before they name a file, a path or a "Grp.pth" line. A save that
// fails keeps the page open with a message.
#pragma once

#include <string>

#include "TzWizPage.h"

class CTzApp;
class TzWizAdmin;

// Page 4: a group of the shared system.
class TzWizGroupDefPage : public TzWizPage {
public:
    TzWizGroupDefPage();
    bool OnNext(TzWizRun& run) override;
    std::string HelpText() const override;

protected:
    void OnFirstShow(TzWizRun& run) override;
    void OnEveryShow(TzWizRun& run) override;
    void OnEdit(int id) override;
    void OnChoose(int id) override;

private:
    void Fill(TzWizRun& run);
    void LoadGroup();
    // The design advice; false on a concern.
    bool Advise(TzWizRun& run);
    bool SaveRecord(TzWizRun& run);
    bool AddGroup(TzWizRun& run);
    TzWizAdmin* m_admin = nullptr;
    bool m_modified = false;
};

// Page 5: a user of the system user table, with token and permissions.
class TzWizUserDefPage : public TzWizPage {
public:
    TzWizUserDefPage();
    bool OnNext(TzWizRun& run) override;
    std::string HelpText() const override;
    // The token field the page would store (an encoded hash, or empty).
    const std::string& TokenHash() const { return m_hash; }

protected:
    void OnFirstShow(TzWizRun& run) override;
    void OnEveryShow(TzWizRun& run) override;
    void OnEdit(int id) override;
    void OnClick(int id) override;
    void OnChoose(int id) override;
    void OnLeave(int id) override;

private:
    void Fill();
    void LoadUser();
    void Advise(TzWizRun& run);
    // Hashes a typed token; false after a box when it is not one.
    bool TakeToken();
    TzWizRun* m_run = nullptr;
    std::string m_name;  // the remembered user name
    std::string m_hash;
    bool m_modified = false;
    bool m_tokenEdited = false;
};

// Page 6: the groups this workstation joins, written to "Grp.pth".
class TzWizJoinPage : public TzWizPage {
public:
    TzWizJoinPage();
    bool OnNext(TzWizRun& run) override;
    std::string HelpText() const override;

protected:
    void OnFirstShow(TzWizRun& run) override;
    void OnEveryShow(TzWizRun& run) override;
    void OnClick(int id) override;
    void OnSelect(int) override { m_modified = true; }

private:
    void ReadGroupList(TzWizRun& run);
    void Join(const std::vector<std::string>& groups);
    // The group's path for the user when its access file names the user;
    // empty when not allowed.
    std::string JoinPath(const std::string& userName, const std::string& groupId);
    TzWizRun* m_run = nullptr;
    bool m_modified = false;
};

// The bytes of "Grp.pth" for these paths: empty without a path, else the
// line ";modify(update = manual)" and one path a line, CR LF.
std::string TzWizGroupListBytes(const std::vector<std::string>& paths);
