// What the knowledge-base tables share: message formatting, the table lock's
// wait with its time-out question, the stored files (archive form in and out
// of memory, counted entry lists, whole-file atomic saves, text lines), the
// status lines and the auto-save setting.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tz/platform/Archive.h"

class CTzApp;
class CTzMutex;

namespace tztable {

// Holds the TzLock of a table (state record, path, file or link table) for a
// scope; nothing for null. Locals release in the reverse order of taking.
template <class Table>
class Held {
public:
    explicit Held(Table* table) : m_table(table) {
        if (m_table) m_table->TzLock();
    }
    ~Held() {
        if (m_table) m_table->TzUnLock();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    Table* m_table;
};

// printf-style formatting into a std::string.
std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// Waits for the mutex 2000 ms at a time. After each time-out: flushes the
// log's trace lines, then asks `question` (Yes/No, no icon); each Yes sleeps
// ten minutes and asks again, No waits another 2000 ms. Returns 0 once taken.
int LockWithQuestion(CTzMutex& mutex, CTzApp* app, const std::string& question);

// The archive form produced by `write`, saved as the whole file through a
// temporary file; false with *error set when it could not be saved.
bool StoreArchive(const std::string& path, const std::function<void(CArchive&)>& write, std::string* error);

// Reads `bytes` as an archive through `read`; false with *error (may be
// null) set to the archive's complaint when they are damaged or cut short.
bool LoadArchive(std::string bytes, const std::function<void(CArchive&)>& read, std::string* error);

// A counted entry list: the count (32 bits), then each entry's archive form,
// in the list's order.
// Entries that can append their archive form to a buffer are written in
// blocks of whole records, the archive told the size first.
template <class List>
void WriteEntries(CArchive& ar, List& list) {
    ar.WriteU32(uint32_t(list.Count()));
    auto head = list.Head();
    if (!head) return;
    auto first = head;
    using Entry = std::remove_pointer_t<decltype(list.Next(first))>;
    if constexpr (requires(const Entry& e, TzArchiveBuffer& b) {
                      e.Store(b);
                      e.StoredSize();
                  }) {
        constexpr size_t kBlock = size_t(64) << 10;
        size_t size = 0;
        for (auto pos = head; pos;) size += list.Next(pos)->StoredSize();
        ar.Reserve(size);
        TzArchiveBuffer block;
        block.Reserve(std::min(size, kBlock) + 512);
        for (auto pos = head; pos;) {
            list.Next(pos)->Store(block);
            if (block.Size() >= kBlock) block.WriteTo(ar);
        }
        block.WriteTo(ar);
    } else {
        for (auto pos = head; pos;) list.Next(pos)->Serialize(ar);
    }
}

// The entries of a counted list, all or none: a damaged list raises
// CArchiveException before the caller sees any entry.
template <class Entry>
std::vector<std::unique_ptr<Entry>> ReadEntries(CArchive& ar) {
    std::vector<std::unique_ptr<Entry>> entries;
    const uint32_t count = ar.ReadU32();
    for (uint32_t n = 0; n < count; ++n) {
        auto entry = std::make_unique<Entry>();
        entry->Serialize(ar);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// A table's status: "<title> is empty." alone, or its count, highest id (as
// "<title> maximum <idName> is N.") and modified state, one line each.
std::string StatusLines(const char* title, const char* idName, int count, uint32_t highest, bool modified);

// The whole file; false when it cannot be opened or read.
bool ReadWhole(const std::string& path, std::string& bytes);

// Lines of a text file, without their endings (tz/kb/TzLineRule.h).
std::vector<std::string> SplitLines(const std::string& bytes);

// "StartUp"/"AutoSave" (default "TRUE") is exactly "TRUE".
bool IsAutoSave(CTzApp* app);

}  // namespace tztable
