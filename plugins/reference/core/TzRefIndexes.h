// The reference document's lookup lists built from its records, the
// reference keys generated from them, and the operations of the keyword-tree
// commands over the keyword index and the keyword tree.
//
// Indexes (each reference that is not deleted is filed under its number):
//   title      CTzIList, kind 1, duplicates allowed   field title
//   author     CTzRList type 2 (person names)         author, split at ';'
//   keyword    CTzRList type 3                        keywords, split at ';'
//   publisher  CTzRList type 4                        publisher
//   RefKey     CTzRList type 7                        RefKey
//   timeline   CTzRList type 6                        year
//   journal    CTzRList type 9                        journal
// A build gathers the names of every record and files each list at once, so
// a build over n references takes n log n and reads each record once.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "TzIList.h"
#include "tz/core/TzRefDll.h"
#include "tz/kb/TzRList.h"

// List types (and kinds) of the document's lists.
enum TzRefListKind : uint32_t {
    kListKeywordTree = 0,
    kListTitle = 1,
    kListAuthor = 2,
    kListKeyword = 3,
    kListPublisher = 4,
    kListTimeline = 6,
    kListRefKey = 7,
    kListFind = 8,
    kListJournal = 9,
};

// Sizes of the records that are not deleted (data size = text length + 12).
struct TzRefStatistics {
    static constexpr int kNoSmallest = 7563;
    int count = 0;  // last - first + 1, deleted references included
    int smallest = kNoSmallest;
    int largest = 0;
    int average = 0;  // total / count, integer division
};

class TzRefIndexes {
public:
    // Seven new, empty indexes.
    void Reset();
    // Files the reference under number in every index (IndexRef); a deleted
    // reference is not filed.
    void File(const RefRecord& ref, uint32_t number);
    // Takes the reference as File filed it out of every index, so that an
    // edit filed again leaves none of its old names: an entry left without
    // numbers goes. Nothing for a deleted reference (it was not filed).
    void Unfile(const RefRecord& ref, uint32_t number);

    // The build: Start(count, parts), then Add or AddRecord for every
    // reference read, then Finish. The references are gathered by part and
    // filed part after part, those of a part in the order they were added:
    // different parts may be added to on different threads at once, one part
    // on one thread at a time. Add adds to part 0.
    void Start(int count, std::size_t parts = 1);
    void Add(const RefRecord& ref, uint32_t number, int dataSize);
    // Add for a record as the file holds it (length L bytes, as read): the
    // deleted flag, the data size and the texts the indexes file are read
    // from the bytes in place, the other texts are not decoded. The same as
    // Add of the record DecodeRef makes of these bytes.
    void AddRecord(const char* record, uint32_t length, uint32_t number, std::size_t part = 0);
    void Finish();

    const TzRefStatistics& Statistics() const { return m_stats; }
    // "DBS108 Build Index Results:" and the seven entry counts.
    std::string Report() const;

    CTzIList* Titles() const { return m_titles.get(); }
    CTzRList* Authors() const { return m_authors.get(); }
    CTzRList* Keywords() const { return m_keywords.get(); }
    CTzRList* Publishers() const { return m_publishers.get(); }
    CTzRList* RefKeys() const { return m_refKeys.get(); }
    CTzRList* Timeline() const { return m_timeline.get(); }
    CTzRList* Journals() const { return m_journals.get(); }

private:
    // The texts of a reference the indexes file, by field position.
    static constexpr std::size_t kIndexedFields = 16;
    using IndexedTexts = std::array<std::string_view, kIndexedFields>;
    void FileTexts(const IndexedTexts& texts, uint32_t number, std::size_t part);
    void Count(int dataSize, std::size_t part);

    // The name lists of a build, each filed at once when it finishes from
    // the field of every reference.
    struct Pending {
        CTzRList* list;
        std::size_t field;
        bool split;
        bool distinct = false;  // keys, nearly all different
    };
    static constexpr std::size_t kNameLists = 6;
    std::array<Pending, kNameLists> m_pending{};
    // What the parts of a build gathered, by part: the titles, the names of
    // each list (as m_pending) and the sizes of the records.
    std::vector<TzNameBatch> m_titleParts;
    std::array<std::vector<TzNameBatch>, kNameLists> m_nameParts;
    struct Sizes {
        int smallest = TzRefStatistics::kNoSmallest;
        int largest = 0;
        long long total = 0;
    };
    std::vector<Sizes> m_sizeParts;
    bool m_building = false;
    std::unique_ptr<CTzIList> m_titles;
    std::unique_ptr<CTzRList> m_authors, m_keywords, m_publishers, m_refKeys, m_timeline, m_journals;
    TzRefStatistics m_stats;
    long long m_total = 0;
};

// A new reference key for ref: the surname of its first author (the part
// before a comma, and of that the last blank-separated word), ":", the year
// text and a letter, the first of "a" to "z", then "za" to "zz", that the
// RefKey index does not hold. False when all of them are in use; key then
// holds the key with "a". A null index holds nothing.
bool GenerateRefKey(const RefRecord& ref, CTzRList* refKeys, std::string& key);

// Removes and deletes the entry named name (without regard to case) when it
// holds exactly one reference number; true when it did.
bool RemoveSingleEntry(CTzRList* list, const std::string& name);

// Takes number out of the entry's set; false when the set does not hold it.
bool RemoveNumber(CTzRLE& entry, uint32_t number);

// The keyword list of the keyword-tree dialog: the names of the keyword index
// in reverse order of the index, separated by ';'; empty without an index.
std::string ListAllKeywords(CTzRList* keywordIndex);
// The same, without the names that are the last part of a tree entry's name.
std::string ListNewKeywords(CTzRList* keywordIndex, CTzRList* tree);

// Adds to every tree entry the reference numbers of the keyword-index entry
// named like the tree entry's last backslash-separated part (trimmed).
void AutoPopulateTree(CTzRList& tree, CTzRList& keywordIndex);
// Empties the number set of every tree entry; the entries stay.
void RemoveAllTreeRefs(CTzRList& tree);

// The parts of a backslash-separated keyword path, each trimmed; a trailing
// backslash adds no part.
std::vector<std::string> SplitKeywordPath(const std::string& path);
// Whether the path `child` names an entry one level below `parent`: one part
// more, the parts before it those of parent (without regard to case).
bool IsKeywordChild(const std::string& parent, const std::string& child);
// The positions in the tree (kept in name order) of the entries one level
// below the path `parent`, in list order. They lie in the block of names
// that begin with parent and a backslash, which other names (a sibling
// "Physics-2" of "Physics") may separate from parent itself.
std::vector<std::size_t> KeywordChildren(const CTzRList& tree, const std::string& parent);
