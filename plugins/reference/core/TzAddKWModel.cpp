#include "TzAddKWModel.h"

#include <algorithm>
#include <cstdio>

#include "TzRefIndexes.h"
#include "tz/kb/TzEList.h"
#include "tz/platform/MessageBox.h"

namespace {

constexpr int kKeywordsField = 7;

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The items of a ';'-separated text, trimmed, empty ones dropped.
std::vector<std::string> SplitKeywords(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto semi = text.find(';', start);
        const auto end = semi == std::string::npos ? text.size() : semi;
        std::string item = Trim(text.substr(start, end - start));
        if (!item.empty()) items.push_back(std::move(item));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return items;
}

// Sorted insert as the sorted controls do it: without regard to case, behind
// equal texts.
void InsertSorted(std::vector<std::string>& list, const std::string& text) {
    auto where = std::upper_bound(list.begin(), list.end(), text,
                                  [](const std::string& a, const std::string& b) { return TzKeyCompare(a, b) < 0; });
    list.insert(where, text);
}

bool SameKeyword(const std::string& a, const std::string& b) { return TzKeyCompare(a, b) == 0; }

bool Holds(const CTzRLE& entry, uint32_t number) {
    return number != 0 && entry.GetNumbers().NextAfter(number - 1) == number;
}

std::size_t Depth(const CTzRLE& entry) { return SplitKeywordPath(entry.GetName()).size(); }

std::string LastPart(const CTzRLE& entry) {
    const auto parts = SplitKeywordPath(entry.GetName());
    return parts.empty() ? std::string() : parts.back();
}

}  // namespace

bool TzKWItem::HasShownChildren() const {
    return std::any_of(children.begin(), children.end(), [](const auto& c) { return !c->placeholder; });
}

// ---- initialisation ------------------------------------------------------------------

void CTzAddKWModel::Init() {
    m_refNo = 0;
    m_forRef = m_doc.IsKeywordsChanged();
    std::string offered;
    if (m_forRef) {
        m_refNo = m_doc.GetCurRefNo();
        const RefRecord* ref = m_doc.GoToRef(m_refNo);
        m_keywordText = ref ? ref->texts[kKeywordsField] : std::string();
        offered = m_keywordText;
    } else {
        if (m_doc.IsAddAllRequested()) offered = ListAllKeywords(m_doc.KeywordIndex());
        if (m_doc.IsAddNewRequested()) offered = ListNewKeywords(m_doc.KeywordIndex(), Tree());
    }
    Offer(offered);
    FillGroupList(m_edit);
    FillTree();
}

void CTzAddKWModel::Offer(const std::string& keywords) {
    m_offered.clear();
    for (const auto& item : SplitKeywords(keywords)) InsertSorted(m_offered, item);
    m_selection = m_offered.empty() ? -1 : 0;
    m_edit = m_offered.empty() ? std::string() : m_offered.front();
}

void CTzAddKWModel::EditChanged(const std::string& text) {
    m_edit = text;
    // Typing another text leaves no list item selected.
    if (m_selection >= 0 && m_offered[std::size_t(m_selection)] != text) m_selection = -1;
    FillGroupList(m_edit);
}

void CTzAddKWModel::ChooseOffered(int index) {
    if (index < 0 || std::size_t(index) >= m_offered.size()) return;
    m_selection = index;
    m_edit = m_offered[std::size_t(index)];
    FillGroupList(m_edit);
}

void CTzAddKWModel::FillGroupList(const std::string& keyword) {
    m_groups.clear();
    m_current = keyword;
    CTzRList* tree = Tree();
    if (keyword.empty() || !tree) return;
    for (std::size_t i = 0; i < tree->GetCount(); ++i) {
        const std::string& name = tree->GetAt(i)->GetName();
        const auto parts = SplitKeywordPath(name);
        if (std::any_of(parts.begin(), parts.end(), [&](const std::string& p) { return SameKeyword(p, keyword); }))
            InsertSorted(m_groups, name);
    }
}

// ---- the tree ---------------------------------------------------------------------------

void CTzAddKWModel::Changed() { ++m_version; }

TzKWItem* CTzAddKWModel::InsertItem(TzKWItem* parent, const std::string& text, uint32_t id, bool placeholder) {
    auto item = std::make_unique<TzKWItem>();
    item->text = text;
    item->id = id;
    item->placeholder = placeholder;
    item->parent = parent;
    auto& siblings = SiblingsOf(parent);
    auto where = std::upper_bound(siblings.begin(), siblings.end(), text,
                                  [](const std::string& t, const std::unique_ptr<TzKWItem>& i) {
                                      return TzKeyCompare(t, i->text) < 0;
                                  });
    TzKWItem* made = item.get();
    siblings.insert(where, std::move(item));
    Changed();
    return made;
}

void CTzAddKWModel::DeleteItem(TzKWItem* item) {
    for (TzKWItem* s = m_selected; s; s = s->parent)
        if (s == item) {
            m_selected = nullptr;
            break;
        }
    auto& siblings = SiblingsOf(item->parent);
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& i) { return i.get() == item; }));
    Changed();
}

void CTzAddKWModel::FillTree() {
    m_roots.clear();
    m_selected = nullptr;
    Changed();
    CTzRList* tree = Tree();
    if (!tree) return;
    // Each root with its own children; an entry whose root has no entry is
    // nobody's child.
    for (std::size_t i = 0; i < tree->GetCount(); ++i) {
        const CTzRLE& root = *tree->GetAt(i);
        if (Depth(root) != 1) continue;
        TzKWItem* item = InsertItem(nullptr, LastPart(root), root.GetId());
        for (std::size_t c : KeywordChildren(*tree, root.GetName()))
            InsertItem(item, LastPart(*tree->GetAt(c)), tree->GetAt(c)->GetId());
    }
}

void CTzAddKWModel::Expand(TzKWItem* item) {
    item->open = true;
    if (item->expandedOnce) return;
    item->expandedOnce = true;
    // A selected item below this one goes with the children: the selection
    // moves up to this item.
    for (TzKWItem* s = m_selected ? m_selected->parent : nullptr; s; s = s->parent)
        if (s == item) {
            m_selected = item;
            break;
        }
    item->children.clear();
    Changed();
    CTzRList* tree = Tree();
    if (!tree) return;
    std::size_t at = 0;
    while (at < tree->GetCount() && tree->GetAt(at)->GetId() != item->id) ++at;
    if (at >= tree->GetCount()) return;
    // The children, each with one placeholder when it has children itself:
    // that lets it expand, and its children come then.
    for (std::size_t c : KeywordChildren(*tree, tree->GetAt(at)->GetName())) {
        const CTzRLE& child = *tree->GetAt(c);
        TzKWItem* made = InsertItem(item, LastPart(child), child.GetId());
        const std::vector<std::size_t> below = KeywordChildren(*tree, child.GetName());
        if (!below.empty()) InsertItem(made, std::string(), tree->GetAt(below.front())->GetId(), true);
    }
}

TzKWItem* CTzAddKWModel::FindItem(const std::vector<std::string>& path) const {
    const std::vector<std::unique_ptr<TzKWItem>>* level = &m_roots;
    TzKWItem* found = nullptr;
    for (const auto& text : path) {
        found = nullptr;
        for (const auto& item : *level)
            if (!item->placeholder && item->text == text) {
                found = item.get();
                break;
            }
        if (!found) return nullptr;
        level = &found->children;
    }
    return found;
}

// ---- keywords --------------------------------------------------------------------------

void CTzAddKWModel::NextKeyword() {
    m_edit.clear();
    if (m_selection >= 0) m_offered.erase(m_offered.begin() + m_selection);
    m_selection = -1;
    if (!m_offered.empty()) {
        m_selection = 0;
        m_edit = m_offered.front();
    }
}

void CTzAddKWModel::UpdateRefKeywords(const std::string& keyword, bool add) {
    if (!m_forRef) return;
    std::vector<std::string> items = SplitKeywords(m_keywordText);
    const std::string wanted = Trim(keyword);
    auto same = std::find_if(items.begin(), items.end(), [&](const std::string& i) { return SameKeyword(i, wanted); });
    if (add && same == items.end())
        items.push_back(wanted);
    else if (!add && same != items.end())
        items.erase(same);
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : "; ") + item;
    m_keywordText = text;
    m_doc.SetRefKeywords(m_refNo, m_keywordText);
}

// ---- buttons ------------------------------------------------------------------------------

void CTzAddKWModel::NewRoot() {
    m_current = m_edit;
    CTzRList* tree = Tree();
    const uint32_t id = m_current.empty() || !tree ? 0 : tree->AddNameGetId(m_current, uint32_t(m_refNo));
    if (id == 0) {
        m_doc.Beep();
        return;
    }
    m_doc.SetKWTreeModified();
    m_treeChanged = true;
    InsertItem(nullptr, m_current, id);
    UpdateRefKeywords(m_current, true);
    NextKeyword();
    FillGroupList(m_edit);
}

void CTzAddKWModel::Add() {
    m_current = m_edit;
    if (!m_selected || m_current.empty() || !Tree()) {
        m_doc.Beep();
        return;
    }
    CTzRLE* entry = Tree()->FindId(m_selected->id);
    if (!entry) return;
    if (SameKeyword(LastPart(*entry), m_current)) {
        // The keyword is the selected entry itself: only the number is filed.
        Tree()->AddNameGetId(entry->GetName(), uint32_t(m_refNo));
    } else {
        const uint32_t id = Tree()->AddNameGetId(entry->GetName() + "\\" + m_current, uint32_t(m_refNo));
        if (id == 0) return;
        InsertItem(m_selected, m_current, id);
        m_selected->open = true;
    }
    m_doc.SetKWTreeModified();
    m_treeChanged = true;
    UpdateRefKeywords(m_current, true);
    NextKeyword();
    FillGroupList(m_edit);
}

void CTzAddKWModel::Skip() {
    m_current = m_edit;
    if (m_current.empty()) {
        m_doc.Beep();
        return;
    }
    NextKeyword();
    FillGroupList(m_edit);
}

void CTzAddKWModel::Remove() {
    m_current = m_edit;
    CTzRLE* entry = m_selected && Tree() ? Tree()->FindId(m_selected->id) : nullptr;
    const uint32_t refNo = uint32_t(m_refNo);
    if (m_current.empty() || !entry || (m_forRef && !Holds(*entry, refNo)) || m_current != entry->GetLeafName()) {
        m_doc.Beep();
        return;
    }
    if (m_forRef ? !RemoveNumber(*entry, refNo) : !entry->GetNumbers().IsEmpty()) {
        m_doc.Beep();
        return;
    }
    m_doc.SetKWTreeModified();
    m_treeChanged = true;
    if (m_selected->HasChildren()) {
        if (m_forRef)
            UpdateRefKeywords(m_current, false);
        else
            m_doc.Beep();
        return;
    }
    if (entry->GetNumbers().IsEmpty() && Tree()->RemoveId(entry->GetId())) DeleteItem(m_selected);
    UpdateRefKeywords(m_current, false);
}

void CTzAddKWModel::Delete() {
    m_current = m_edit;
    CTzRLE* entry = m_selected && !m_selected->HasChildren() && Tree() ? Tree()->FindId(m_selected->id) : nullptr;
    if (!entry) {
        m_doc.Beep();
        return;
    }
    const std::size_t n = entry->GetNumbers().GetCount();
    if (!m_forRef && n != 0) {
        char text[128];
        std::snprintf(text, sizeof text, "CMS109 Delete Tree branch with %d entries?.", int(n));
        if (TzMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    } else if (m_forRef && n != 0 && (n != 1 || !Holds(*entry, uint32_t(m_refNo)))) {
        m_doc.Beep();
        return;
    }
    const std::string leaf = entry->GetLeafName();
    if (m_forRef && m_current != leaf) {
        m_doc.Beep();
        return;
    }
    if (Tree()->RemoveId(entry->GetId())) DeleteItem(m_selected);
    m_doc.SetKWTreeModified();
    m_treeChanged = true;
    UpdateRefKeywords(leaf, false);
    if (m_current == leaf) {
        NextKeyword();
        FillGroupList(m_edit);
    }
}

void CTzAddKWModel::Close() {
    if (m_treeChanged) m_doc.UpdateKeywordTreeViews();
    m_doc.ClearKeywordRequests();
}
