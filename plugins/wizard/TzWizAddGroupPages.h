// The set-up wizard's add-group and add-subject pages (15 and 16), without
// widgets. A new group gets its folders through TzBAddGroup and a first
// subject of its own name at share level 0; a new subject its folder through
// TzBAddSubject. "Build new Path Table now" posts the rebuild of the tables
// (0x80A1) to the main frame. A save that fails keeps the page open with a
// message.
#pragma once

#include <string>

#include "TzWizPage.h"

class TzWizAdmin;

// Page 15: a group of the local knowledge base.
class TzWizAddGroupPage : public TzWizPage {
public:
    TzWizAddGroupPage();
    bool OnNext(TzWizRun& run) override;
    std::string HelpText() const override;

protected:
    void OnFirstShow(TzWizRun& run) override;
    void OnEveryShow(TzWizRun& run) override;
    void OnEdit(int id) override;
    void OnChoose(int id) override;

private:
    void LoadGroup();
    bool SaveRecord(TzWizRun& run);
    bool AddGroup(TzWizRun& run);
    TzWizRun* m_run = nullptr;
    bool m_modified = false;
};

// Page 16: a subject of a group, with its share level.
class TzWizAddSubjectPage : public TzWizPage {
public:
    TzWizAddSubjectPage();
    bool OnNext(TzWizRun& run) override;
    std::string HelpText() const override;

protected:
    void OnFirstShow(TzWizRun& run) override;
    void OnEveryShow(TzWizRun& run) override;
    void OnEdit(int id) override;
    void OnClick(int id) override;
    void OnChoose(int id) override;

private:
    // The level mask of the mode: 1 private in mode 1, else 6.
    int LevelMask() const;
    void LoadSubjects();
    void LoadSubject();
    void ShowLevel(long long level);
    void Touch();
    TzWizRun* m_run = nullptr;
    bool m_modified = false;
};
