// The reference edit sheets without their widgets: which page shows and
// stores which field, which page a reference type opens, and the one working
// copy of the reference that every page of a sheet shares.
//
// A sheet holds the current reference as its working copy. A page that
// becomes active loads its members from the working copy and shows them; a
// page that is left copies its stored fields back when anything on it
// changed; OK lets the active page leave and then has every changed page
// store the whole working copy. A page counts as changed as soon as filling
// its controls changes the text of a control that reports changes (see
// TzRefPageDef::fillNotifies), so the page active on OK decides the type
// that a by-type sheet stores.
//
// Also here: the Tab rule of the notes and abstract editor.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tz/core/TzRefDll.h"

// ---- the field editor's Tab key ------------------------------------------------

inline constexpr int kTzDefaultTabSpaces = 4;

// The number of blanks a Tab at column inserts: up to the next multiple of
// tabSpaces, between 1 and tabSpaces. A tabSpaces below 1 counts as 4.
int TzTabBlanks(int column, int tabSpaces);

// ---- pages --------------------------------------------------------------------

// What a page control exchanges besides a field (field numbers 1 to 31 are
// the reference's texts).
inline constexpr int kTzRefNoField = 0;      // the sheet's reference number, shown only
inline constexpr int kTzSelectedField = -1;  // the "Item is selected" check box

struct TzRefPageCtrl {
    enum Kind { kEdit, kMultiLine, kCheck, kCombo };
    unsigned id;
    const char* label;
    int field;
    Kind kind;
    bool stored;    // copied back into the working copy when the page is left
    bool readOnly;  // shown read-only (disabled for the combo box)
};

struct TzRefPageDef {
    const char* className;
    unsigned templateId;
    const char* caption;
    // Type pages: the type the page stores ("" for the Other page, which
    // stores its combo box's text). Topic pages: null, no type is stored.
    const char* storedType;
    // True when filling a multi-line control reports a change too (type
    // pages); topic pages report changes of their single-line edits only.
    bool fillNotifies;
    std::vector<TzRefPageCtrl> controls;
};

// The eight type pages in sheet order: Article, Book, Booklet, Manual,
// Paper, TechRpt, UnPub, Other.
const std::vector<TzRefPageDef>& TzRefTypePages();
// The six topic pages in sheet order: reference identity, abstract, notes,
// location, source, sponsor.
const std::vector<TzRefPageDef>& TzRefTopicPages();
// The type page that a reference of that type opens on (compared without
// regard to case); 7 (Other) for any other type, the empty one included.
int TzRefTypePageIndex(const std::string& type);
// The seven type names of the type combo boxes, in list order.
const std::vector<std::string>& TzRefTypeNames();

class TzRefSheetModel;

// One page over the sheet's working copy: a text member per control
// (check boxes "0" or "1"), the texts its controls show, a modified flag.
class TzRefPageModel {
public:
    explicit TzRefPageModel(const TzRefPageDef& def) : m_def(&def) {}

    const TzRefPageDef& Def() const { return *m_def; }
    const std::string& Member(unsigned id) const;
    bool IsModified() const { return m_bModified; }
    void ClearModified() { m_bModified = false; }
    // True once the page was activated (its window made).
    bool IsCreated() const { return m_bCreated; }

    // The user changed a control: its member takes the text and the page is
    // modified (every change notification marks it, as the framework does).
    void Edit(unsigned id, const std::string& text);
    // Members from the working copy (and the sheet's reference number).
    void LoadFromRef(const TzRefSheetModel& sheet);
    // The stored members, the selected flag and the page's type into the
    // working copy; never the reference number.
    void SaveToRef(TzRefSheetModel& sheet) const;
    // Members to controls: the controls' texts become the members, and each
    // reporting control whose text changes marks the page modified.
    void Show();
    // The text a control shows now.
    const std::string& Shown(unsigned id) const;

private:
    friend class TzRefSheetModel;
    const TzRefPageDef* m_def;
    std::map<unsigned, std::string> m_members;
    std::map<unsigned, std::string> m_shown;
    bool m_bModified = false;
    bool m_bCreated = false;
};

class TzRefSheetModel {
public:
    // Stores the working copy under the reference number; false on failure.
    using StoreFn = std::function<bool(const RefRecord&, int)>;

    explicit TzRefSheetModel(const std::vector<TzRefPageDef>& pages);

    // The reference to edit becomes the working copy.
    void Load(const RefRecord& ref, int refNo);
    int RefNo() const { return m_nRefNo; }
    const RefRecord& Working() const { return m_work; }
    RefRecord& Working() { return m_work; }

    size_t PageCount() const { return m_pages.size(); }
    TzRefPageModel& Page(size_t index) { return m_pages[index]; }
    const TzRefPageModel& Page(size_t index) const { return m_pages[index]; }
    int ActivePage() const { return m_nActive; }

    // Opens on the first page, then (selectTypePage) on the page of the
    // working copy's type.
    void Open(bool selectTypePage);
    // The active page is left, then the page at index loads and shows.
    void Activate(int index);
    // OK: the active page is left, then every created, modified page stores
    // the working copy in page order; a page whose store fails stays
    // modified and the others still store. True when no store failed.
    bool Ok(const StoreFn& store);

private:
    void LeaveActive();

    std::vector<TzRefPageModel> m_pages;
    RefRecord m_work;
    int m_nRefNo = 0;
    int m_nActive = -1;
};
