// The keyword tree dialog without widgets: what the dialog's keyword combo
// box, keyword group list and tree control show, and what its buttons do to
// the keyword tree and to the reference it works for. The Qt dialog shows
// this state and passes its events on; tests drive it directly or through the
// dialog.
//
// The tree shows the keyword tree (a CTzRList whose entry names are keyword
// paths "Root\Child\Leaf") one item per entry: text the entry's last part,
// data its identifier. Roots and their children are filled at once; deeper
// entries appear when their parent is expanded the first time (an item whose
// children are not built yet carries a placeholder, so it can be expanded).
//
// The dialog works for one reference when the document's keywords-changed
// flag is set at the start: it offers that reference's keywords, files the
// reference's number under the keywords the user places, and keeps the
// reference's keywords text in step. Otherwise it offers all keywords of the
// keyword index (add-all request), only those that are no tree leaf yet
// (add-new request), or none. Every refused action beeps and changes nothing;
// the one question is the delete of a branch that holds references.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tz/core/TzRefDll.h"
#include "tz/kb/TzRList.h"

// What the dialog uses of its reference document.
class TzKWDocument {
public:
    virtual ~TzKWDocument() = default;
    virtual CTzRList* KeywordTree() = 0;
    virtual CTzRList* KeywordIndex() = 0;
    virtual bool IsKeywordsChanged() = 0;
    virtual bool IsAddAllRequested() = 0;
    virtual bool IsAddNewRequested() = 0;
    // Clears the keywords-changed flag and both requests.
    virtual void ClearKeywordRequests() = 0;
    virtual int GetCurRefNo() = 0;
    virtual const RefRecord* GoToRef(int refNo) = 0;
    virtual void SetKWTreeModified() = 0;
    virtual bool SetRefKeywords(int refNo, const std::string& keywords) = 0;
    // Tells every view that the keyword tree changed.
    virtual void UpdateKeywordTreeViews() = 0;
    virtual void Beep() = 0;
};

// One item of the tree control.
struct TzKWItem {
    std::string text;
    uint32_t id = 0;
    bool placeholder = false;   // stands for children not built yet; never shown
    bool expandedOnce = false;  // children rebuilt by the first expansion
    bool open = false;          // shown expanded
    TzKWItem* parent = nullptr;
    std::vector<std::unique_ptr<TzKWItem>> children;

    bool HasChildren() const { return !children.empty(); }
    bool HasShownChildren() const;
};

class CTzAddKWModel {
public:
    explicit CTzAddKWModel(TzKWDocument& doc) : m_doc(doc) {}

    // ---- initialisation and events ----------------------------------------
    // Reads the document's flags, offers the keywords, fills the group list
    // and the tree.
    void Init();
    // The combo box's edit text changed.
    void EditChanged(const std::string& text);
    // The combo box's list closed on item index.
    void ChooseOffered(int index);
    void Select(TzKWItem* item) { m_selected = item; }
    // The first expansion of an item rebuilds its children from the tree.
    void Expand(TzKWItem* item);
    void Collapse(TzKWItem* item) { item->open = false; }

    // ---- buttons --------------------------------------------------------------
    void NewRoot();
    void Add();
    void Skip();
    void Remove();
    void Delete();
    // OK and Cancel: the views hear of a changed tree; the document's three
    // flags are cleared. Nothing is undone.
    void Close();

    // ---- what the controls show -------------------------------------------
    const std::vector<std::string>& Offered() const { return m_offered; }  // sorted
    int OfferedSelection() const { return m_selection; }                    // -1: none
    const std::string& EditText() const { return m_edit; }
    const std::vector<std::string>& Groups() const { return m_groups; }     // sorted
    const std::vector<std::unique_ptr<TzKWItem>>& Roots() const { return m_roots; }
    TzKWItem* Selected() const { return m_selected; }
    // The first shown item with this path of texts (compared exactly); null
    // when none.
    TzKWItem* FindItem(const std::vector<std::string>& path) const;

    // ---- results --------------------------------------------------------------
    const std::string& KeywordText() const { return m_keywordText; }
    int RefNo() const { return m_refNo; }
    bool IsTreeChanged() const { return m_treeChanged; }
    // Grows with every change of the tree's items.
    uint64_t Version() const { return m_version; }

private:
    CTzRList* Tree() { return m_doc.KeywordTree(); }
    void Offer(const std::string& keywords);
    void FillGroupList(const std::string& keyword);
    void FillTree();
    void NextKeyword();
    void UpdateRefKeywords(const std::string& keyword, bool add);
    // Inserts a child (a root for a null parent) in sorted position.
    TzKWItem* InsertItem(TzKWItem* parent, const std::string& text, uint32_t id, bool placeholder = false);
    void DeleteItem(TzKWItem* item);
    std::vector<std::unique_ptr<TzKWItem>>& SiblingsOf(TzKWItem* parent) {
        return parent ? parent->children : m_roots;
    }
    void Changed();

    TzKWDocument& m_doc;
    std::vector<std::string> m_offered;
    int m_selection = -1;
    std::string m_edit;
    std::string m_current;  // the keyword of the last action
    std::vector<std::string> m_groups;
    std::vector<std::unique_ptr<TzKWItem>> m_roots;
    TzKWItem* m_selected = nullptr;
    std::string m_keywordText;
    int m_refNo = 0;
    bool m_forRef = false;  // the keywords-changed flag at the start
    bool m_treeChanged = false;
    uint64_t m_version = 0;
};
