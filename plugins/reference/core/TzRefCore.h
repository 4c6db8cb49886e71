// The reference file core, without windows: the .Ref file of fixed-length
// records (header, extra header, records by index), the reference record
// codec and the two field extractors.
//
// File layout (integers little-endian):
//   0  record count (u32)   4  record length L (u32)   8  extra length E (u32)
//   12 signature 0xD8F7E473 (u32), character-set word (u32, 0 only),
//      first reference number (i32)
//   12 + E + i * L  record i: reference number, deleted flag, selected flag
//      (i32 each), then the 31 texts each followed by "<>", NUL-padded to L.
// The header's count is authoritative: removing the last record lowers it and
// leaves the bytes, which the next append overwrites.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tz/core/TzRefDll.h"
#include "tz/platform/File.h"
#include "tz/platform/Object.h"

namespace tzref {

inline constexpr uint32_t kSignature = 0xD8F7E473u;
inline constexpr uint32_t kHeaderLength = 12;
inline constexpr uint32_t kExtraHeaderLength = 12;
inline constexpr size_t kNumbersLength = 12;
inline constexpr size_t kTextArea = 7563;
// Numbers, text area and a last byte that stays NUL.
inline constexpr size_t kRecordBufferLength = kNumbersLength + kTextArea + 1;  // 7576
// A record holds the numbers and at least the text's terminating NUL, and
// never more than the record buffer.
inline constexpr uint32_t kMinRecordLength = 13;
inline constexpr uint32_t kMaxRecordLength = kRecordBufferLength;
inline constexpr int32_t kFirstRefNo = 101;
inline constexpr uint32_t kDefaultRecordLength = 4000;
inline constexpr const char* kSeparator = "<>";

using RecordBuffer = std::array<char, kRecordBufferLength>;

// ---- codec ---------------------------------------------------------------
// Joins a reference into buffer for a file of record length L. A separator
// inside a text is stored as "< >" (logged), so no later field shifts. False,
// after the box "DBS120 Reference is larger than maximum record size.", when
// the joined text and its NUL do not fit in L - 12 bytes; the text area is
// then left as it was.
bool EncodeRef(const RefRecord& ref, uint32_t recordLength, RecordBuffer& buffer);
// Splits buffer into ref; returns the data size (text length + 12). Reads
// nothing past the buffer: the last byte ends the text whatever it holds.
int DecodeRef(const RecordBuffer& buffer, RefRecord& ref);
// The first `count` fields of a "<>"-joined text as views into it, each up
// to the next separator; the field without one takes the rest of the text
// and the fields after it are left as they are.
void SplitFields(std::string_view text, std::string_view* fields, size_t count);
// Field n (1-based) of a "<>"-joined text into field; the last field needs no
// separator; empty for n 0 or a missing field.
void GetSubString(std::string_view text, int n, std::string& field);
// The same for n 1 to 29, every field up to n ending with the separator;
// empty otherwise (also when one of them has none).
void GetSubStringStrict(std::string_view text, int n, std::string& field);
// The defaults of a new record with this number: flags 0, texts empty but the
// type (kept) and the language "English".
void InitNewRecord(RefRecord& ref, int32_t refNo);

// ---- the record file -------------------------------------------------------
struct FileHeader {
    uint32_t count = 0;
    uint32_t recordLength = 0;
    uint32_t extraLength = 0;
};
struct ExtraHeader {
    uint32_t signature = kSignature;
    uint32_t charset = 0;
    int32_t firstRefNo = kFirstRefNo;
};

// Whether references numbered from first, count of them, leave room for
// every loop over them: first - 1 and last + 1 are ints (first > INT_MIN,
// first + count <= INT_MAX).
inline bool NumbersFit(int32_t first, uint64_t count) {
    return first > INT32_MIN && int64_t(first) + int64_t(count) <= int64_t(INT32_MAX);
}

// The open .Ref file. Opened for reading and writing with other writers
// denied, so a second opener (here or in another instance) is refused.
class CTzRefFile {
public:
    // Fills the record buffer for a new record at an index.
    using NewRecordFn = std::function<const char*(uint32_t index)>;

    // Opens path. An empty file gets the header {0, newRecordLength, 12}, the
    // extra header and one new record from newRecord. An existing file must
    // have a whole header, L from 13 to 7576, E 12, character-set word 0, the
    // signature, reference numbers that fit (NumbersFit), and a count whose
    // records the file holds; otherwise a box
    // naming the problem (and the file, except for the two extra-header texts
    // of the system) and false. False without a box when the file cannot be
    // opened at all (see OpenError). Not writable: opened for reading (other
    // writers still denied), and an empty file is refused.
    bool Open(const std::string& path, uint32_t newRecordLength, const NewRecordFn& newRecord, bool writable = true);
    void Close() {
        Forget();
        m_file.Close();
    }
    bool IsOpen() const { return m_file.IsOpen(); }
    const std::string& OpenError() const { return m_file.ErrorText(); }
    TzFile& File() { return m_file; }

    const FileHeader& Header() const { return m_header; }
    const ExtraHeader& Extra() const { return m_extra; }
    void SetNewFileDefaults(uint32_t recordLength) {
        Forget();
        m_header = {0, recordLength, kExtraHeaderLength};
    }

    // Position of record index (64-bit).
    int64_t RecordOffset(uint32_t index) const {
        return int64_t(kHeaderLength) + m_header.extraLength + int64_t(index) * m_header.recordLength;
    }
    bool SeekRecord(uint32_t index) { return m_file.Seek(RecordOffset(index)) >= 0; }
    // Reads L bytes of record index into buffer (at least L bytes, which are
    // emptied first); the count read (L when whole). The record this file
    // wrote last is not read back: its bytes come from memory (other writers
    // are denied). Every other record is read from the disk, so a file cut
    // behind the document's back gives a short read.
    // The reads leave the file's position alone and may run on several
    // threads at once while nothing writes.
    int64_t ReadRecord(uint32_t index, char* buffer) const;
    int64_t ReadRecord(uint32_t index, RecordBuffer& buffer) const { return ReadRecord(index, buffer.data()); }
    // Reads count whole records from index first into buffer (count * L
    // bytes) in one read; the count of whole records read.
    uint32_t ReadRecords(uint32_t first, uint32_t count, char* buffer) const;
    // Writes L bytes from buffer over record index.
    bool WriteRecord(uint32_t index, const char* buffer);
    // Header and extra header at offset 0.
    bool WriteHeader();
    bool ReadHeader();
    // Appends: the record first, then the header with the new count; the
    // index. False, with nothing written, when the new record's number would
    // not fit (NumbersFit).
    bool AppendRecord(const char* buffer, uint32_t& index);
    // Lowers the count by one (when above 0) and rewrites the header; the file
    // keeps its length.
    bool RemoveLastRecord();

private:
    bool Refuse(const std::string& text, unsigned style);
    // Keeps (or forgets) the stored bytes of record index.
    void Keep(uint32_t index, const char* bytes);
    void Forget() { m_keptIndex = kNoRecord; }
    // Up to length bytes at offset into buffer; the count read.
    size_t ReadBytes(int64_t offset, char* buffer, size_t length) const;

    static constexpr uint32_t kNoRecord = UINT32_MAX;

    TzFile m_file;
    uint32_t m_keptIndex = kNoRecord;
    std::string m_kept;
    std::string m_path;
    FileHeader m_header;
    ExtraHeader m_extra;
};

}  // namespace tzref

// One reference as an object, created by name with zero numbers and empty texts.
class CTzRef : public CObject {
    TZ_DECLARE_DYNCREATE(CTzRef)

public:
    CTzRef& operator=(const RefRecord& ref) {
        m_ref = ref;
        return *this;
    }
    RefRecord m_ref;
};
