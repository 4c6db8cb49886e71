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
    Combo,   // a drop-down list of items; with editable, a text may be typed
    List,    // a sorted list of items of which any may be selected
    Button,  // a push button: a click only acts
};

struct TzWizControl {
    int id = 0;
    TzWizKind kind = TzWizKind::Text;
    std::string label;
    int maxLength = 0;
    std::string text;  // Edit
    bool checked = false;  // Check, Radio, Status
    bool enabled = true;
    bool visible = true;
    int group = 0;          // Radio: a click clears only the radios of its group
    bool password = false;  // Edit: shown masked
    bool editable = false;  // Combo: a text may be typed
    // Edit: the text must be a whole number within the range.
    bool number = false;
    long long minValue = 0, maxValue = 0;
    std::vector<std::string> items;     // Combo, List
    std::vector<std::string> selected;  // List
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
    const std::vector<std::string>& Items(int id) const;
    const std::vector<std::string>& Selected(int id) const;
    // What the user does. Disabled controls and unknown ids are ignored.
    // SetText types into an edit or an editable combo; Choose picks an item
    // of a combo (one it holds); Select sets the selected items of a list;
    // Leave is the focus leaving a control; Click ticks a check box, selects
    // a radio or presses a button.
    void SetText(int id, const std::string& text);
    void Choose(int id, const std::string& item);
    void Select(int id, const std::vector<std::string>& items);
    void Leave(int id);
    void Click(int id);

protected:
    virtual void OnFirstShow(TzWizRun&) {}
    virtual void OnEveryShow(TzWizRun&) {}
    virtual void OnEdit(int) {}
    virtual void OnClick(int) {}
    virtual void OnChoose(int) {}
    virtual void OnSelect(int) {}
    virtual void OnLeave(int) {}

    TzWizControl& Add(int id, TzWizKind kind, std::string label, int maxLength = 0);
    // An edit for a whole number within the range.
    TzWizControl& AddNumber(int id, std::string label, long long minValue, long long maxValue);
    // A radio of a group of radios.
    TzWizControl& AddRadio(int id, std::string label, int group);
    TzWizControl* Get(int id);
    void Put(int id, const std::string& text);
    void Tick(int id, bool on);
    void Enable(int id, bool on);
    void SetVisible(int id, bool on);
    // Items of a combo or list; a list keeps them sorted without regard to
    // case, and its selection keeps only items it holds.
    void SetItems(int id, std::vector<std::string> items);
    void AddItem(int id, const std::string& item);
    void SetSelected(int id, std::vector<std::string> items);
    // The item of a combo or list equal to the text without regard to case.
    bool HasItem(int id, const std::string& text) const;
    long long Number(int id) const;
    void PutNumber(int id, long long value) { Put(id, std::to_string(value)); }
    void SetNextPage(int next) { m_next = next; }
    // The framework's checks of the page's edits (lengths, whole numbers in
    // their ranges); false after the box.
    bool CheckLengths() const;

private:
    int m_number;
    std::string m_caption;
    int m_next;
    int m_back;
    bool m_initialised = false;
    std::vector<TzWizControl> m_controls;
};
