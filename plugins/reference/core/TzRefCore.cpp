#include "TzRefCore.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"

TZ_IMPLEMENT_DYNCREATE(CTzRef, CObject)

namespace tzref {
namespace {

void Log(const std::string& text, int level) {
    if (CTzApp* app = TzGetApp()) app->LogMsg(text, level);
}

template <typename... Args>
std::string Format(const char* pattern, Args... args) {
    char text[1024];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

void PutU32(char* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = char((v >> (8 * i)) & 0xFF);
}
uint32_t GetU32(const char* at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(at[i])) << (8 * i);
    return v;
}

// A text with every separator inside it broken up, so that it stays one field.
std::string StoredText(const std::string& text, int refNo, int n) {
    std::string out = text;
    bool changed = false;
    for (size_t at = out.find(kSeparator); at != std::string::npos; at = out.find(kSeparator)) {
        out.insert(at + 1, " ");
        changed = true;
    }
    if (changed) Log(Format("DBS111 Separator in field %d of RefNo %d stored as \"< >\"", n, refNo), 2);
    return out;
}

}  // namespace

bool EncodeRef(const RefRecord& ref, uint32_t recordLength, RecordBuffer& buffer) {
    PutU32(&buffer[0], uint32_t(ref.refNo));
    PutU32(&buffer[4], uint32_t(ref.deleted));
    PutU32(&buffer[8], uint32_t(ref.selected));
    std::string work;
    for (int n = 0; n < kRefFieldCount; ++n) work += StoredText(ref.texts[n], ref.refNo, n + 1) + kSeparator;
    Log(Format("DBS111 Reference data size %d for RefNo %d", int(work.size()), ref.refNo), 26);
    if (work.size() + 13 > recordLength || work.size() > kTextArea) {
        const char* text = "DBS120 Reference is larger than maximum record size.";
        Log(text, 2);
        TzMessageBox(text, MB_ICONEXCLAMATION);
        return false;
    }
    std::memset(&buffer[kNumbersLength], 0, kTextArea + 1);
    std::memcpy(&buffer[kNumbersLength], work.data(), work.size());
    return true;
}

int DecodeRef(const RecordBuffer& buffer, RefRecord& ref) {
    const char* text = &buffer[kNumbersLength];
    std::string_view joined(text, strnlen(text, kTextArea));
    ref.refNo = int32_t(GetU32(&buffer[0]));
    ref.deleted = int32_t(GetU32(&buffer[4]));
    ref.selected = int32_t(GetU32(&buffer[8]));
    // One walk over the separators; each field as GetSubString(joined, n)
    // gives it: the text up to the next separator, the rest of the text for
    // the field without one, and nothing for the fields after that.
    size_t start = 0;
    bool ended = false;
    for (std::string& field : ref.texts) {
        if (ended) {
            field.clear();
            continue;
        }
        const size_t at = joined.find(kSeparator, start);
        if (at == std::string_view::npos) {
            field.assign(joined.substr(start));
            ended = true;
            continue;
        }
        field.assign(joined.substr(start, at - start));
        start = at + 2;
    }
    return int(joined.size()) + 12;
}

// Sixteen bytes at a time where the text is long enough: a separator
// starts where a '<' is followed by a '>' (two never overlap).
void SplitFields(std::string_view text, std::string_view* fields, size_t count) {
    size_t n = 0, start = 0, at = 0;
#if defined(__SSE2__)
    const char* data = text.data();
    const __m128i open = _mm_set1_epi8('<'), close = _mm_set1_epi8('>');
    for (; n < count && at + 17 <= text.size(); at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
        unsigned marks = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, open), _mm_cmpeq_epi8(next, close))));
        for (; marks != 0 && n < count; marks &= marks - 1) {
            const size_t separator = at + size_t(__builtin_ctz(marks));
            fields[n++] = text.substr(start, separator - start);
            start = separator + 2;
        }
    }
#endif
    for (; n < count; ++n) {
        const size_t separator = text.find(kSeparator, std::max(start, at));
        if (separator == std::string_view::npos) {
            fields[n] = text.substr(start);
            return;
        }
        fields[n] = text.substr(start, separator - start);
        start = separator + 2;
    }
}

void GetSubString(std::string_view text, int n, std::string& field) {
    field.clear();
    size_t start = 0;
    for (int k = 1; k <= n; ++k) {
        size_t at = text.find(kSeparator, start);
        if (at == std::string_view::npos) {
            if (k == n) field.assign(text.substr(start));
            return;
        }
        if (k == n) {
            field.assign(text.substr(start, at - start));
            return;
        }
        start = at + 2;
    }
}

void GetSubStringStrict(std::string_view text, int n, std::string& field) {
    field.clear();
    if (n < 1 || n > 29) return;
    size_t start = 0;
    for (int k = 1; k <= n; ++k) {
        size_t at = text.find(kSeparator, start);
        if (at == std::string_view::npos) {
            Log("DBE110 Get Sub String length error.", 2);
            return;
        }
        if (k == n) field.assign(text.substr(start, at - start));
        start = at + 2;
    }
}

void InitNewRecord(RefRecord& ref, int32_t refNo) {
    ref.refNo = refNo;
    ref.deleted = 0;
    ref.selected = 0;
    for (int n = 1; n < kRefFieldCount; ++n) ref.texts[n].clear();
    ref.texts[6] = "English";
}

// ---- CTzRefFile ------------------------------------------------------------

bool CTzRefFile::Refuse(const std::string& text, unsigned style) {
    Log(text, 2);
    TzMessageBox(text, style);
    Close();
    return false;
}

bool CTzRefFile::Open(const std::string& path, uint32_t newRecordLength, const NewRecordFn& newRecord,
                      bool writable) {
    Forget();
    m_path = path;
    if (!m_file.Open(path, (writable ? TzFile::modeReadWrite : TzFile::modeRead) | TzFile::shareDenyWrite))
        return false;
    int64_t size = m_file.Size();
    if (size < 0) return Refuse(Format("DBS127 Cannot read %s.", path.c_str()), MB_ICONEXCLAMATION);
    if (size == 0) {
        if (!writable) return Refuse(Format("DBS127 %s is empty and read-only.", path.c_str()), MB_ICONEXCLAMATION);
        if (newRecordLength < kMinRecordLength || newRecordLength > kMaxRecordLength)
            return Refuse(Format("DBS127 Record length %u for %s is not from %u to %u.", newRecordLength,
                                 path.c_str(), kMinRecordLength, kMaxRecordLength),
                          MB_ICONEXCLAMATION);
        m_header = {0, newRecordLength, kExtraHeaderLength};
        m_extra = ExtraHeader{};
        uint32_t index = 0;
        if (!WriteHeader() || !AppendRecord(newRecord(0), index))
            return Refuse(Format("DBS127 Cannot write %s.", path.c_str()), MB_ICONEXCLAMATION);
        return true;
    }
    if (!ReadHeader()) return false;
    int64_t needed = RecordOffset(m_header.count);
    if (needed > size)
        return Refuse(Format("DBS127 %s holds fewer than the %u records its header counts.", path.c_str(),
                             m_header.count),
                      MB_ICONEXCLAMATION);
    return true;
}

bool CTzRefFile::ReadHeader() {
    char bytes[kHeaderLength + kExtraHeaderLength];
    if (m_file.Seek(0) < 0) return false;
    int64_t got = m_file.Read(bytes, kHeaderLength);
    if (got != int64_t(kHeaderLength))
        return Refuse(Format("DBS127 Cannot read the header of %s.", m_path.c_str()), MB_ICONEXCLAMATION);
    Forget();
    m_header = {GetU32(bytes), GetU32(bytes + 4), GetU32(bytes + 8)};
    if (m_header.recordLength < kMinRecordLength || m_header.recordLength > kMaxRecordLength)
        return Refuse(Format("DBS127 Record length %u of %s is not from %u to %u.", m_header.recordLength,
                             m_path.c_str(), kMinRecordLength, kMaxRecordLength),
                      MB_ICONEXCLAMATION);
    if (m_header.extraLength != kExtraHeaderLength)
        return Refuse(Format("DBS127 Extra header length %u of %s is not %u.", m_header.extraLength, m_path.c_str(),
                             kExtraHeaderLength),
                      MB_ICONEXCLAMATION);
    got = m_file.Read(bytes + kHeaderLength, kExtraHeaderLength);
    if (got != int64_t(kExtraHeaderLength))
        return Refuse(Format("DBS127 Cannot read the header of %s.", m_path.c_str()), MB_ICONEXCLAMATION);
    m_extra = {GetU32(bytes + 12), GetU32(bytes + 16), int32_t(GetU32(bytes + 20))};
    // The character-set word is tested before the signature.
    if (m_extra.charset != 0) return Refuse("DBS127 Cannot read RefFile.\nANSI version of file expected.", MB_OK);
    if (m_extra.signature != kSignature) return Refuse("DBS127 Invalid FILE_SIGNATURE.", MB_ICONEXCLAMATION);
    if (!NumbersFit(m_extra.firstRefNo, m_header.count))
        return Refuse(Format("DBS127 The reference numbers of %s (%u from %d) do not fit from %d to %d.",
                             m_path.c_str(), m_header.count, m_extra.firstRefNo, INT32_MIN + 1, INT32_MAX - 1),
                      MB_ICONEXCLAMATION);
    return true;
}

bool CTzRefFile::WriteHeader() {
    std::string bytes(kHeaderLength + kExtraHeaderLength, '\0');
    PutU32(&bytes[0], m_header.count);
    PutU32(&bytes[4], m_header.recordLength);
    PutU32(&bytes[8], m_header.extraLength);
    PutU32(&bytes[12], m_extra.signature);
    PutU32(&bytes[16], m_extra.charset);
    PutU32(&bytes[20], uint32_t(m_extra.firstRefNo));
    return m_file.Seek(0) == 0 && m_file.WriteAll(bytes);
}

void CTzRefFile::Keep(uint32_t index, const char* bytes) {
    m_kept.assign(bytes, m_header.recordLength);
    m_keptIndex = index;
}

int64_t CTzRefFile::ReadRecord(uint32_t index, char* buffer) const {
    if (index == m_keptIndex && m_kept.size() == m_header.recordLength) {
        std::memcpy(buffer, m_kept.data(), m_kept.size());
        return int64_t(m_kept.size());
    }
    std::memset(buffer, 0, m_header.recordLength);
    if (!m_file.IsOpen()) return -1;
    return int64_t(ReadBytes(RecordOffset(index), buffer, m_header.recordLength));
}

uint32_t CTzRefFile::ReadRecords(uint32_t first, uint32_t count, char* buffer) const {
    if (count == 0) return 0;
    return uint32_t(ReadBytes(RecordOffset(first), buffer, size_t(count) * m_header.recordLength) /
                    m_header.recordLength);
}

size_t CTzRefFile::ReadBytes(int64_t offset, char* buffer, size_t length) const {
    size_t total = 0;
    while (total < length) {
        const int64_t got = m_file.ReadAt(offset + int64_t(total), buffer + total, length - total);
        if (got <= 0) break;
        total += size_t(got);
    }
    return total;
}

bool CTzRefFile::WriteRecord(uint32_t index, const char* buffer) {
    Keep(index, buffer);
    if (SeekRecord(index) && m_file.WriteAll(m_kept)) return true;
    Forget();
    return false;
}

bool CTzRefFile::AppendRecord(const char* buffer, uint32_t& index) {
    index = m_header.count;
    if (!NumbersFit(m_extra.firstRefNo, index + uint64_t(1))) return false;
    if (!WriteRecord(index, buffer)) return false;
    m_header.count = index + 1;
    if (WriteHeader()) return true;
    m_header.count = index;
    return false;
}

bool CTzRefFile::RemoveLastRecord() {
    if (m_header.count == 0) return false;
    --m_header.count;
    if (WriteHeader()) return true;
    ++m_header.count;
    return false;
}

}  // namespace tzref
