// What the reference table shows of a reference, without windows: its seven
// columns, the row of one reference, the order of a column's texts, and the
// collection of every match of an index list ("Find All").
//
// Row of reference number n: icon 1 for a deleted reference, else 0; state
// image 2 for a marked one, else 1; the texts of the columns. A record whose
// stored number is not n shows every column empty.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tz/core/TzRefDll.h"

class CTzIList;
class CTzRList;

namespace tzref {

struct TableColumn {
    const char* heading;
    int width;  // pixels
    int field;  // 1-based field of the reference; 0: the reference number
};
inline constexpr int kTableColumnCount = 7;
inline constexpr std::array<TableColumn, kTableColumnCount> kTableColumns = {{
    {"Ref ID", 65, 0},
    {"Type", 55, 1},
    {"Key", 90, 2},
    {"Title", 150, 3},
    {"Authors", 150, 4},
    {"Year", 40, 5},
    {"KeyWords", 300, 8},
}};

inline constexpr int kIconReference = 0;
inline constexpr int kIconDeleted = 1;
inline constexpr int kStateUnmarked = 1;
inline constexpr int kStateMarked = 2;

struct TableRow {
    int image = kIconReference;
    int stateImage = kStateUnmarked;
    std::array<std::string, kTableColumnCount> texts;
};

// The row of reference number refNo from its decoded record.
void MakeTableRow(const RefRecord& ref, int refNo, TableRow& row);

// The same row straight from the bytes of a record of length L (the
// numbers and the "<>"-joined texts), without decoding every field.
void MakeTableRow(const char* record, uint32_t recordLength, int refNo, TableRow& row);

// Reads the records of a file in chunks for one pass over many rows: a
// record is served from the chunk that holds it, else a new chunk is read
// from it on. The chunk is not kept beyond the pass (records written
// meanwhile are not seen).
template <typename ReadFn>
class RecordChunks {
public:
    // read(first, count, buffer) reads count records from index first and
    // gives the count read.
    RecordChunks(ReadFn read, uint32_t recordLength, uint32_t recordCount, uint32_t chunk = 64)
        : m_read(read), m_length(recordLength), m_total(recordCount), m_chunk(chunk),
          m_bytes(size_t(chunk) * recordLength) {}
    // The bytes of record index; null when it cannot be read.
    const char* Record(uint32_t index) {
        if (index >= m_total) return nullptr;
        if (index < m_first || index >= m_first + m_count) {
            m_first = index;
            const uint32_t want = m_total - index < m_chunk ? m_total - index : m_chunk;
            m_count = m_read(index, want, m_bytes.data());
            if (index >= m_first + m_count) return nullptr;
        }
        return m_bytes.data() + size_t(index - m_first) * m_length;
    }

private:
    ReadFn m_read;
    uint32_t m_length, m_total, m_chunk;
    std::vector<char> m_bytes;
    uint32_t m_first = 0, m_count = 0;
};

// Texts compared without regard to case (numbers compare as text).
bool TableTextLess(const std::string& a, const std::string& b);

// Every number the list gives for text in one whole pass, from its first
// entry (the list's search starts over first); the list's search text is
// left as the pass leaves it.
std::vector<uint32_t> FindAllNumbers(CTzIList& list, const std::string& text);
std::vector<uint32_t> FindAllNumbers(CTzRList& list, const std::string& text);

}  // namespace tzref
