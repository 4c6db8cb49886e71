#include "TzRefIndexes.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "TzRefCore.h"
#include "tz/kb/TzEList.h"
#include "tz/platform/WorkPool.h"

namespace {

// Field positions in RefRecord::texts.
constexpr int kRefKeyField = 1;
constexpr int kTitleField = 2;
constexpr int kAuthorField = 3;
constexpr int kYearField = 4;
constexpr int kKeywordsField = 7;
constexpr int kPublisherField = 13;
constexpr int kJournalField = 15;

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The first author's surname: of the first ';' item the part before a comma,
// and of that the word behind the last blank.
std::string Surname(const std::string& author) {
    std::string name = Trim(author.substr(0, author.find(';')));
    if (const auto comma = name.find(','); comma != std::string::npos) name.erase(comma);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (const auto blank = name.rfind(' '); blank != std::string::npos) name.erase(0, blank + 1);
    const auto first = name.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : name.substr(first);
}

}  // namespace

// ---- the indexes -----------------------------------------------------------------

void TzRefIndexes::Reset() {
    m_titles = std::make_unique<CTzIList>();
    m_titles->SetKind(kListTitle);
    m_authors = std::make_unique<CTzRList>(kListAuthor);
    m_keywords = std::make_unique<CTzRList>(kListKeyword);
    m_publishers = std::make_unique<CTzRList>(kListPublisher);
    m_refKeys = std::make_unique<CTzRList>(kListRefKey);
    m_timeline = std::make_unique<CTzRList>(kListTimeline);
    m_journals = std::make_unique<CTzRList>(kListJournal);
}

void TzRefIndexes::File(const RefRecord& ref, uint32_t number) {
    if (ref.deleted || !m_titles) return;
    const auto& t = ref.texts;
    if (m_building) {
        IndexedTexts texts;
        for (std::size_t n = 0; n < kIndexedFields; ++n) texts[n] = t[n];
        FileTexts(texts, number, 0);
        return;
    }
    m_titles->AddEntry(t[kTitleField], number);
    m_authors->AddNames(t[kAuthorField], number, true);
    m_keywords->AddNames(t[kKeywordsField], number, true);
    m_publishers->AddNames(t[kPublisherField], number, false);
    m_refKeys->AddNames(t[kRefKeyField], number, false);
    m_timeline->AddNames(t[kYearField], number, false);
    m_journals->AddNames(t[kJournalField], number, false);
}

void TzRefIndexes::Unfile(const RefRecord& ref, uint32_t number) {
    if (ref.deleted || !m_titles || m_building) return;
    const auto& t = ref.texts;
    m_titles->RemoveEntry(t[kTitleField], number);
    m_authors->RemoveNames(t[kAuthorField], number, true);
    m_keywords->RemoveNames(t[kKeywordsField], number, true);
    m_publishers->RemoveNames(t[kPublisherField], number, false);
    m_refKeys->RemoveNames(t[kRefKeyField], number, false);
    m_timeline->RemoveNames(t[kYearField], number, false);
    m_journals->RemoveNames(t[kJournalField], number, false);
}

void TzRefIndexes::FileTexts(const IndexedTexts& texts, uint32_t number, std::size_t part) {
    static_assert(kJournalField < int(kIndexedFields) && kPublisherField < int(kIndexedFields));
    if (m_titleParts[part].Size() == 0) {
        // A part's first reference: its room is mapped by the thread that fills it.
        m_titleParts[part].PrepareWrite();
        for (std::vector<TzNameBatch>& list : m_nameParts) list[part].PrepareWrite();
    }
    m_titleParts[part].Add(texts[kTitleField], number);
    for (std::size_t list = 0; list < kNameLists; ++list) m_nameParts[list][part].Add(texts[m_pending[list].field], number);
}

void TzRefIndexes::Start(int count, std::size_t parts) {
    Reset();
    m_stats = TzRefStatistics{};
    m_stats.count = count;
    m_total = 0;
    // Lists of many different names first: those take longest to file.
    m_pending = {Pending{m_authors.get(), kAuthorField, true},     Pending{m_refKeys.get(), kRefKeyField, false, true},
                 Pending{m_keywords.get(), kKeywordsField, true},  Pending{m_publishers.get(), kPublisherField, false},
                 Pending{m_timeline.get(), kYearField, false},     Pending{m_journals.get(), kJournalField, false}};
    parts = std::max<std::size_t>(parts, 1);
    const std::size_t references = std::size_t(count > 0 ? count : 0) / parts + 1;
    m_titleParts.assign(parts, {});
    for (TzNameBatch& titles : m_titleParts) titles.Reserve(references, references * 64);
    for (std::vector<TzNameBatch>& list : m_nameParts) {
        list.assign(parts, {});
        for (TzNameBatch& names : list) names.Reserve(references, references * 16);
    }
    m_sizeParts.assign(parts, {});
    m_building = true;
}

void TzRefIndexes::Add(const RefRecord& ref, uint32_t number, int dataSize) {
    if (ref.deleted) return;
    File(ref, number);
    Count(dataSize, 0);
}

void TzRefIndexes::Count(int dataSize, std::size_t part) {
    if (!m_building) return;
    Sizes& sizes = m_sizeParts[part];
    sizes.smallest = std::min(sizes.smallest, dataSize);
    sizes.largest = std::max(sizes.largest, dataSize);
    sizes.total += dataSize;
}

void TzRefIndexes::AddRecord(const char* record, uint32_t length, uint32_t number, std::size_t part) {
    if (length <= tzref::kNumbersLength) return;
    uint32_t deleted = 0;
    for (int i = 0; i < 4; ++i) deleted |= uint32_t(uint8_t(record[4 + i])) << (8 * i);
    if (deleted != 0) return;
    if (!m_building) {
        tzref::RecordBuffer buffer{};
        std::memcpy(buffer.data(), record, std::min<std::size_t>(length, buffer.size()));
        RefRecord ref;
        Add(ref, number, tzref::DecodeRef(buffer, ref));
        return;
    }
    // The text as DecodeRef reads it: up to its NUL, within the record and
    // the text area.
    const char* text = record + tzref::kNumbersLength;
    const std::string_view joined(text, strnlen(text, std::min<std::size_t>(length - tzref::kNumbersLength,
                                                                            tzref::kTextArea)));
    // Each field up to the next separator; the field without one takes the
    // rest of the text and the fields after it are empty.
    IndexedTexts texts{};
    tzref::SplitFields(joined, texts.data(), texts.size());
    FileTexts(texts, number, part);
    Count(int(joined.size()) + 12, part);
}

// The seven lists share nothing, so each is filed from its own batches
// (those of the parts in part order): the title list on the
// calling thread, the name lists on the shared work pool's threads, each thread
// taking the next list not yet taken (longest first, in the order Start
// gives them) until none is left, the calling one too once the titles are
// filed, so that a thread that gets no processor for a while holds up no
// list it has not started. What each list holds does not depend on the
// threads. The first part's failure is raised here once every thread has
// ended and the build is put away.
void TzRefIndexes::Finish() {
    std::atomic<std::size_t> next{0};
    auto file = [&] {
        for (std::size_t i = next++; i < kNameLists; i = next++) {
            m_pending[i].list->AddNameList(m_nameParts[i], m_pending[i].split, m_pending[i].distinct);
            m_nameParts[i] = {};
        }
    };
    std::exception_ptr failure;
    try {
        tz::TzWorkPool::Shared().Split(kNameLists + 1, [&](std::size_t part) {
            if (part == 0) m_titles->AddEntries(m_titleParts);
            file();
        });
    } catch (...) {
        failure = std::current_exception();
    }
    for (const Sizes& sizes : m_sizeParts) {
        m_stats.smallest = std::min(m_stats.smallest, sizes.smallest);
        m_stats.largest = std::max(m_stats.largest, sizes.largest);
        m_total += sizes.total;
    }
    m_titleParts = {};
    m_nameParts = {};
    m_sizeParts = {};
    m_building = false;
    m_stats.average = m_stats.count > 0 ? int(m_total / m_stats.count) : 0;
    if (failure) std::rethrow_exception(failure);
}

std::string TzRefIndexes::Report() const {
    auto count = [](const auto& list) { return list ? int(list->GetCount()) : 0; };
    char text[512];
    std::snprintf(text, sizeof text,
                  "DBS108 Build Index Results:"
                  "Title Count \t= %3d\nAuthor Count \t= %3d\n"
                  "KeyWord Count \t= %3d\nPub Count \t= %3d\n"
                  "RefKey Count \t= %3d\nTimeline Count \t= %3d\n"
                  "Journal Count \t= %3d\n",
                  count(m_titles), count(m_authors), count(m_keywords), count(m_publishers), count(m_refKeys),
                  count(m_timeline), count(m_journals));
    return text;
}

// ---- reference keys --------------------------------------------------------------

bool GenerateRefKey(const RefRecord& ref, CTzRList* refKeys, std::string& key) {
    const std::string stem = Surname(ref.texts[kAuthorField]) + ":" + ref.texts[kYearField];
    auto free = [&](const std::string& candidate) { return !refKeys || !refKeys->FindName(candidate); };
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        key = stem + letter;
        if (free(key)) return true;
    }
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        key = stem + 'z' + letter;
        if (free(key)) return true;
    }
    key = stem + 'a';
    return false;
}

bool RemoveSingleEntry(CTzRList* list, const std::string& name) {
    if (!list || name.empty()) return false;
    CTzRLE* entry = list->FindName(name);
    if (!entry || entry->GetNumbers().GetCount() != 1) return false;
    return list->RemoveId(entry->GetId());
}

bool RemoveNumber(CTzRLE& entry, uint32_t number) {
    CTzRNum& set = entry.GetNumbers();
    std::vector<uint32_t> kept;
    bool found = false;
    for (std::size_t i = 0; i < set.GetCount(); ++i) {
        if (set.GetAt(i) == number)
            found = true;
        else
            kept.push_back(set.GetAt(i));
    }
    if (!found) return false;
    set.RemoveAll();
    for (uint32_t n : kept) set.AddNumber(n);
    return true;
}

// ---- keyword-tree commands ---------------------------------------------------------

std::vector<std::string> SplitKeywordPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        const auto slash = path.find('\\', start);
        const auto end = slash == std::string::npos ? path.size() : slash;
        parts.push_back(Trim(path.substr(start, end - start)));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

bool IsKeywordChild(const std::string& parent, const std::string& child) {
    const std::vector<std::string> above = SplitKeywordPath(parent), below = SplitKeywordPath(child);
    if (below.size() != above.size() + 1) return false;
    for (std::size_t i = 0; i < above.size(); ++i)
        if (TzKeyCompare(above[i], below[i]) != 0) return false;
    return true;
}

std::vector<std::size_t> KeywordChildren(const CTzRList& tree, const std::string& parent) {
    const std::string prefix = parent + "\\";
    // The first name not below the prefix in the list order.
    std::size_t low = 0, high = tree.GetCount();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (TzKeyCompare(tree.GetAt(mid)->GetName(), prefix) < 0) low = mid + 1;
        else high = mid;
    }
    std::vector<std::size_t> children;
    for (std::size_t i = low; i < tree.GetCount(); ++i) {
        const std::string& name = tree.GetAt(i)->GetName();
        if (name.size() < prefix.size() || TzKeyCompareFrom(name.substr(0, prefix.size()), prefix, 0) != 0) break;
        if (IsKeywordChild(parent, name)) children.push_back(i);
    }
    return children;
}

namespace {

std::string LastPart(const std::string& path) {
    const auto parts = SplitKeywordPath(path);
    return parts.empty() ? std::string() : parts.back();
}

std::string ListKeywords(CTzRList* keywordIndex, CTzRList* tree) {
    std::string list;
    if (!keywordIndex) return list;
    // Each name goes in front of the list: the list ends in index order reversed.
    for (std::size_t i = keywordIndex->GetCount(); i-- > 0;) {
        const std::string& name = keywordIndex->GetAt(i)->GetName();
        if (tree && tree->FindLeafName(name)) continue;
        if (!list.empty()) list += ';';
        list += name;
    }
    return list;
}

}  // namespace

std::string ListAllKeywords(CTzRList* keywordIndex) { return ListKeywords(keywordIndex, nullptr); }

std::string ListNewKeywords(CTzRList* keywordIndex, CTzRList* tree) {
    CTzRList none;
    return ListKeywords(keywordIndex, tree ? tree : &none);
}

void AutoPopulateTree(CTzRList& tree, CTzRList& keywordIndex) {
    for (std::size_t i = 0; i < tree.GetCount(); ++i) {
        CTzRLE* entry = tree.GetAt(i);
        const std::string leaf = LastPart(entry->GetName());
        const CTzRLE* keyword = leaf.empty() ? nullptr : keywordIndex.FindName(leaf);
        if (!keyword) continue;
        const CTzRNum& numbers = keyword->GetNumbers();
        for (std::size_t n = 0; n < numbers.GetCount(); ++n) entry->AddNumber(numbers.GetAt(n));
    }
}

void RemoveAllTreeRefs(CTzRList& tree) {
    for (std::size_t i = 0; i < tree.GetCount(); ++i) tree.GetAt(i)->GetNumbers().RemoveAll();
}
