// One page of the set-up wizard without widgets: its number, caption, the
// numbers of the pages that Next and Back lead to, its controls (by control
// id) with their texts, ticks and enabled states, and what the page does on
// its showing, on edits and clicks, on Next, and for Help.
//
// The widgets of a page are built from its control list and only mirror it:
// an edit in a widget goes through SetText, a click through Click, and the
// widgets are then refreshed from the page.
#pragma once

#include <string>
#include <vector>

class TzWizRun;

// Button ids that every page carries.
inline constexpr int TZWIZ_BACK = 1430;
inline constexpr int TZWIZ_NEXT = 1431;
inline constexpr int TZWIZ_CANCEL = 2;
inline constexpr int TZWIZ_HELP = 1432;

enum class TzWizKind {
    Text,    // a paragraph of explanation (id 0 when nothing refers to it)
    Group,   // a heading over the controls that follow it
    Edit,    // one line of text, limited to maxLength characters when above 0
    Check,   // a check box that the user may tick
    Radio,   // an action radio: a click selects it and clears the others
    Status,  // a check box that only shows a state (always disabled)
    Value,   // a value the page keeps without showing it
};

struct TzWizControl {
    int id = 0;
    TzWizKind kind = TzWizKind::Text;
    std::string label;
    int maxLength = 0;
    std::string text;  // Edit
    bool checked = false;  // Check, Radio, Status
    bool enabled = true;
};

class TzWizPage {
public:
    TzWizPage(int number, std::string caption, int next, int back);
    virtual ~TzWizPage() = default;
    TzWizPage(const TzWizPage&) = delete;
    TzWizPage& operator=(const TzWizPage&) = delete;

    int Number() const { return m_number; }
    const std::string& Caption() const { return m_caption; }
    // 0: Next finishes the run (captioned "Finish").
    int NextPage() const { return m_next; }
    // 0: there is no previous page (Back disabled).
    int BackPage() const { return m_back; }

    // Called by the driver before each showing: the page's defaults are read
    // only the first time, so that what was typed survives Back and Next.
    void Show(TzWizRun& run);
    // Next pressed: the page's checks and stores. False keeps the page open
    // (the page has told the user why).
    virtual bool OnNext(TzWizRun& run);
    // The text that Help shows in an information box.
    virtual std::string HelpText() const { return {}; }

    const std::vector<TzWizControl>& Controls() const { return m_controls; }
    const TzWizControl* Find(int id) const;
    std::string Text(int id) const;
    bool Checked(int id) const;
    bool Enabled(int id) const;
    // What the user does. Disabled controls and unknown ids are ignored.
    void SetText(int id, const std::string& text);
    void Click(int id);

protected:
    virtual void OnFirstShow(TzWizRun&) {}
    virtual void OnEveryShow(TzWizRun&) {}
    virtual void OnEdit(int) {}
    virtual void OnClick(int) {}

    TzWizControl& Add(int id, TzWizKind kind, std::string label, int maxLength = 0);
    TzWizControl* Get(int id);
    void Put(int id, const std::string& text);
    void Tick(int id, bool on);
    void Enable(int id, bool on);
    void SetNextPage(int next) { m_next = next; }
    // The framework's length check of the page's edits; false after the box.
    bool CheckLengths() const;

private:
    int m_number;
    std::string m_caption;
    int m_next;
    int m_back;
    bool m_initialised = false;
    std::vector<TzWizControl> m_controls;
};
