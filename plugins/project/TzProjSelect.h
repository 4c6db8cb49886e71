// The selector of the active project and task, without widgets: the three
// combos (projects 1062, tasks 1063, recent activity 1064), the ticks "On
// Break" (1011), "Resume Active" (1012) and "Resume Recent" (1065), the two
// code edits (1066 project, 1067 task) and the three tables under the
// application folder that the combos are built from:
//   "Prj\Aptd.tbl" kind "Aptd" (recent activity)
//   "Prj\Proj.tbl" kind "Proj" (projects)
//   "Prj\Task.tbl" kind "Task" (tasks)
// A record is "0<>0<>line<>date<>time<>kind<>entry<>". A project or task
// entry begins with its two-character code; a recent entry holds the project
// code in characters 1-2 and the task code in characters 4-5.
//
// The selector never touches the application's project object: it reads a
// snapshot of it and hands every change to a TzProjLink, which decides on
// which thread the change is made. Messages for an information box and
// beeps are collected for the window to show.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tz/kb/TzDBFile.h"

class CTzProj;

// What the selector reads of the project object.
struct TzProjSnapshot {
    std::string code1, code2;    // the current codes
    std::string project, task;   // the codes of the active project and task
    std::string prevTask;        // the previous task (a recent entry)
};

// A change to the project object; only the fields that are set change, in
// the order project, task, value, previous task, code 1, code 2.
struct TzProjChange {
    std::optional<std::string> project, task, prevTask, code1, code2;
    std::optional<int> value;
    bool Empty() const { return !project && !task && !prevTask && !code1 && !code2 && !value; }
};

// Makes a change on a project object (on the thread that owns it).
void TzApplyProjChange(CTzProj& proj, const TzProjChange& change);
// Reads the snapshot of a project object.
TzProjSnapshot TzReadProj(CTzProj& proj);

// The selector's way to the project object. Apply hands a change on; Read
// gives the object as the selector last knew it (its changes included).
class TzProjLink {
public:
    virtual ~TzProjLink() = default;
    virtual bool Exists() const = 0;
    virtual TzProjSnapshot Read() const = 0;
    virtual void Apply(const TzProjChange& change) = 0;
};

// A link that changes a project object at once, on the caller's thread;
// null means there is no project object.
class TzProjDirectLink : public TzProjLink {
public:
    explicit TzProjDirectLink(CTzProj* proj) : m_proj(proj) {}
    bool Exists() const override { return m_proj != nullptr; }
    TzProjSnapshot Read() const override;
    void Apply(const TzProjChange& change) override;

private:
    CTzProj* m_proj;
};

enum TzProjCombo { kTzComboProject = 0, kTzComboTask, kTzComboRecent, kTzCombos };
enum TzProjTick { kTzTickOnBreak = 0, kTzTickResumeActive, kTzTickResumeRecent };

inline constexpr int IDD_TZ_PROJECT = 106;
inline constexpr int IDC_TZ_PROJ_PROJECT = 1062;
inline constexpr int IDC_TZ_PROJ_TASK = 1063;
inline constexpr int IDC_TZ_PROJ_RECENT = 1064;
inline constexpr int IDC_TZ_PROJ_RESUME_RECENT = 1065;
inline constexpr int IDC_TZ_PROJ_RESUME_ACTIVE = 1012;
inline constexpr int IDC_TZ_PROJ_ON_BREAK = 1011;
inline constexpr int IDC_TZ_PROJ_CODE1 = 1066;
inline constexpr int IDC_TZ_PROJ_CODE2 = 1067;

class TzProjSelector {
public:
    struct Clock {
        std::function<std::string()> date, time;
    };
    struct Combo {
        std::vector<std::string> entries;
        int selected = -1;            // the entry shown, -1 for none
        std::string text;             // the combo's edit text
        bool edited = false;          // typed into since it last lost the focus
        int rememberedIndex = -1;
        std::string rememberedText;
    };

    // appFolder ends with a slash or is empty.
    TzProjSelector(std::string appFolder, TzProjLink& link, Clock clock);

    // Loads the three tables (a missing file is created empty, its folder
    // is not); a table that does not load stays empty and leaves its CRS
    // message. False when any did not load.
    bool Load();
    // Fills the combos and the code edits, as the dialog opens.
    void Init();

    // The user chooses entry `index` of a combo; applies at once (as OK).
    void Choose(int combo, int index);
    // The user types into a combo's edit.
    void Type(int combo, const std::string& text);
    // The combo loses the focus: a typed text is handled.
    void Leave(int combo);
    // OK: applies when something changed; never closes.
    void Ok();
    void SetTick(int tick, bool on);
    // The user edits code edit 1 (project) or 2 (task).
    void EditCode(int which, const std::string& text);

    const Combo& GetCombo(int combo) const { return m_combos.at(combo); }
    bool Tick(int tick) const { return m_ticks.at(tick); }
    const std::string& Code1() const { return m_code1; }
    const std::string& Code2() const { return m_code2; }
    const CTzString& Table(int combo) const { return m_tables.at(combo); }
    bool Modified(int combo) const { return m_modified.at(combo); }
    bool Changed() const { return m_changed; }
    // The texts for an information box and the beeps since the last take.
    std::vector<std::string> TakeMessages();
    int TakeBeeps();

    static std::string TablePath(const std::string& appFolder, int combo);
    static const char* Kind(int combo);

private:
    void Fill(int combo);
    void SelectStarting(int combo, const std::string& prefix);
    void Remember(int combo);
    void ClearEntry(int combo);
    void StoreEntry(int combo, const std::string& text);
    void ShowProjCodes();
    void GiveCodes(const std::string& c1, const std::string& c2);
    std::string SelectedText(int combo) const;
    void SaveTables();

    std::string m_folder;
    TzProjLink& m_link;
    Clock m_clock;
    std::array<Combo, kTzCombos> m_combos;
    std::array<CTzDBFile, kTzCombos> m_tables;
    std::array<bool, kTzCombos> m_modified{};
    std::array<bool, 3> m_ticks{};
    std::string m_code1, m_code2;
    bool m_selChanged = false;
    bool m_codesEdited = false;
    bool m_changed = true;
    std::vector<std::string> m_messages;
    int m_beeps = 0;
};
