// The common pattern of every settings page, without widgets. A page has a
// tab caption and a list of fields, one per editable control, each known by
// its control id (the thin Qt page makes one control per field and gives it
// the id as object name). The page's own class reads its values into the
// fields in OnLoad and writes them from the fields in OnStore.
//
// Life of a page in a sheet:
// - Load: once, when its window is first made (a page never shown is never
//   loaded and never stored). A page that proposes a missing value calls
//   SetModified(true) from OnLoad, so that OK stores the proposal.
// - An edit of a field marks the page modified.
// - Store (OK and Apply): only a loaded and modified page writes; the flag
//   is then cleared, so that OK after Apply writes again only after a new
//   edit. Cancel stores nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class CTzApp;
class CTzSettingsPS;

class CTzSettingsPage {
public:
    // Choice: a drop list of `choices` whose text is the field's text.
    enum class Kind { Text, Check, Choice };
    struct Field {
        int id;
        Kind kind;
        std::string label;
        std::string text;   // Text, Choice
        bool checked = false;  // Check
        bool enabled = true;
        bool visible = true;
        bool readOnly = false;
        bool secret = false;  // shown as a password
        int limit = 0;        // Text: most characters, 0 none
        // Text holding a whole number between min and max, checked before
        // the page stores (an editable field only).
        bool number = false;
        long long min = 0, max = 0;
        std::vector<std::string> choices;
    };

    explicit CTzSettingsPage(std::string caption);
    virtual ~CTzSettingsPage() = default;
    CTzSettingsPage(const CTzSettingsPage&) = delete;
    CTzSettingsPage& operator=(const CTzSettingsPage&) = delete;

    const std::string& Caption() const { return m_strCaption; }
    std::vector<Field>& Fields() { return m_fields; }
    Field* FindField(int id);

    // The sheet calls these; the sheet is the page's parent.
    void Load(CTzSettingsPS* sheet);
    bool IsLoaded() const { return m_bLoaded; }
    // The data exchange's check of the editable number fields: false with
    // the first field out of range (or not a number) and the standard
    // message, "Please enter an integer between <min> and <max>.".
    bool Validate(int* badField = nullptr, std::string* message = nullptr) const;
    // Writes a loaded, modified page whose fields are valid; false (nothing
    // written, still modified) when a field is out of range.
    bool Store();

    // An edit of a field: the new value; the page's handler (OnEdited)
    // decides whether the page is modified and may change other fields.
    void EditText(int id, const std::string& text);
    void EditCheck(int id, bool checked);
    // A text field lost the focus.
    void LeaveField(int id) { OnFocusLost(id); }
    int Beeps() const { return m_nBeeps; }
    // Called for every beep (the Qt page sounds it).
    std::function<void()> m_onBeep;
    void SetModified(bool modified) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }
    // The sheet's mark that enables Apply: set while the page is modified,
    // and kept after a store by a page that asks for it.
    bool IsApplyMarked() const { return m_bModified || m_bApplyMark; }

    // Boolean profile values: only exactly "TRUE" is true; written "TRUE" or
    // "FALSE".
    static bool IsTrue(const std::string& value) { return value == "TRUE"; }
    static const char* BoolText(bool on) { return on ? "TRUE" : "FALSE"; }
    // An option word edited by masks: the old word without the clear bits,
    // plus the set bits.
    static uint32_t ApplyMasks(uint32_t word, uint32_t clear, uint32_t set) { return (word & ~clear) | set; }
    // The clear and set masks of the bits that a page shows: each bit of
    // `shown` goes to set when `on` has it, else to clear.
    static void MasksOf(uint32_t shown, uint32_t on, uint32_t& clear, uint32_t& set);

protected:
    Field& AddText(int id, std::string label);
    Field& AddCheck(int id, std::string label);
    Field& AddChoice(int id, std::string label);
    Field& AddNumber(int id, std::string label, long long min, long long max);
    // A number field's value (0 when it is not a number) and its setter.
    long long Number(int id);
    void SetNumber(int id, long long value);
    // Radio buttons as check fields: ticks `id` and clears the others.
    void Pick(std::initializer_list<int> group, int id);
    // The store leaves Apply enabled (the page's own flag is still cleared).
    void KeepApplyMark() { m_bKeepApplyMark = true; }
    // Field access for the pages: the field of the id, which must exist.
    Field& F(int id) { return *FindField(id); }
    void Beep();
    CTzApp* App() const;
    CTzSettingsPS* Sheet() const { return m_pSheet; }
    // A change that takes effect only at the next start: the sheet closes
    // the program when it goes.
    void RequestRestart();

    virtual void OnLoad() = 0;
    virtual void OnStore() = 0;
    // After an edit of the field: true (the default) marks the page
    // modified.
    virtual bool OnEdited(int /*id*/) { return true; }
    virtual void OnFocusLost(int /*id*/) {}

private:
    Field& Push(int id, Kind kind, std::string label);

    std::string m_strCaption;
    std::vector<Field> m_fields;
    CTzSettingsPS* m_pSheet = nullptr;
    bool m_bLoaded = false;
    bool m_bModified = false;
    bool m_bKeepApplyMark = false;
    bool m_bApplyMark = false;
    int m_nBeeps = 0;
};
