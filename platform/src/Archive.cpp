#include "tz/platform/Archive.h"
#include "tz/platform/Pages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "tz/platform/Object.h"

namespace {
constexpr uint16_t kNullTag = 0;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint16_t kMaxClassNameLen = 64;
// Bytes pulled at a time for one text, so a claimed length is only believed
// as far as the data really goes.
constexpr size_t kReadPiece = 64 * 1024;

[[noreturn]] void Fail(CArchiveException::Cause cause, const std::string& what) {
    throw CArchiveException(cause, "archive: " + what);
}
}  // namespace

size_t TzMemoryStream::Read(void* buf, size_t n) {
    size_t k = std::min(n, m_data.size() - std::min(m_pos, m_data.size()));
    if (k) std::memcpy(buf, m_data.data() + m_pos, k);
    m_pos += k;
    return k;
}

void TzMemoryStream::Write(const void* buf, size_t n) { m_data.append(static_cast<const char*>(buf), n); }

size_t TzFileStream::Read(void* buf, size_t n) { return std::fread(buf, 1, n, m_file); }

void TzFileStream::Write(const void* buf, size_t n) {
    if (std::fwrite(buf, 1, n, m_file) != n) Fail(CArchiveException::generic, "write failed");
}

void TzFileStream::Flush() {
    if (std::fflush(m_file) != 0) Fail(CArchiveException::generic, "flush failed");
}

CArchive::CArchive(TzByteStream& stream, Mode mode, Limits limits)
    : m_stream(stream), m_mode(mode), m_limits(limits) {
    // Only the exact class: a derived stream may read its bytes differently.
    if (typeid(stream) == typeid(TzMemoryStream)) {
        if (mode == load) m_memory = static_cast<TzMemoryStream*>(&stream);
        else m_memoryOut = static_cast<TzMemoryStream*>(&stream);
    }
}

void CArchive::Reserve(size_t n) {
    if (m_memoryOut) {
        m_memoryOut->Reserve(n);
        // The room is written through next: its pages are mapped at once.
        tz::PrepareWrite(m_memoryOut->Data().data(), m_memoryOut->Data().capacity());
    }
}

void CArchive::Flush() {
    if (IsStoring()) m_stream.Flush();
}

void CArchive::CheckLoading() const {
    if (!IsLoading()) Fail(CArchiveException::writeOnly, "read from an archive opened for storing");
}

void CArchive::CheckStoring() const {
    if (!IsStoring()) Fail(CArchiveException::readOnly, "write to an archive opened for loading");
}

void CArchive::Write(const void* buf, size_t n) {
    CheckStoring();
    if (n) m_stream.Write(buf, n);
}

// Short data in the memory stream is consumed to its end before failing, as
// a short read through the stream would leave it.
void CArchive::FailShortMemory() {
    m_memory->Skip(m_memory->Unread().size());
    Fail(CArchiveException::endOfFile, "unexpected end of data");
}

void CArchive::Read(void* buf, size_t n) {
    if (m_memory) {
        if (n) std::memcpy(buf, TakeMemory(n), n);
        return;
    }
    CheckLoading();
    if (n && m_stream.Read(buf, n) != n) Fail(CArchiveException::endOfFile, "unexpected end of data");
}

void CArchive::WriteU16(uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Write(b, 2);
}

void CArchive::WriteU32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Write(b, 4);
}

namespace {
uint16_t LittleU16(const uint8_t* b) { return uint16_t(b[0] | (b[1] << 8)); }
uint32_t LittleU32(const uint8_t* b) {
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
}  // namespace

uint8_t CArchive::ReadU8Stream() {
    uint8_t b;
    Read(&b, 1);
    return b;
}

uint16_t CArchive::ReadU16Stream() {
    uint8_t b[2];
    Read(b, 2);
    return LittleU16(b);
}

uint32_t CArchive::ReadU32Stream() {
    uint8_t b[4];
    Read(b, 4);
    return LittleU32(b);
}

void CArchive::WriteString(const std::string& s) {
    size_t n = s.size();
    if (n < 255) {
        WriteU8(uint8_t(n));
    } else if (n < 0xFFFE) {
        WriteU8(0xFF);
        WriteU16(uint16_t(n));
    } else {
        if (n > 0xFFFFFFFEu) Fail(CArchiveException::tooLarge, "text too long to store");
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        WriteU32(uint32_t(n));
    }
    Write(s.data(), n);
}

void TzArchiveBuffer::String(const std::string& s) {
    const size_t n = s.size();
    if (n < 255) {
        U8(uint8_t(n));
    } else if (n < 0xFFFE) {
        U8(0xFF);
        U16(uint16_t(n));
    } else {
        if (n > 0xFFFFFFFEu) Fail(CArchiveException::tooLarge, "text too long to store");
        U8(0xFF);
        U16(0xFFFF);
        U32(uint32_t(n));
    }
    m_bytes.append(s);
}

void TzArchiveBuffer::WriteTo(CArchive& ar) {
    ar.Write(m_bytes.data(), m_bytes.size());
    m_bytes.clear();
}

namespace {
// n UTF-16 characters (little-endian) as 8-bit text; '?' for those above 0xFF.
std::string NarrowWide(const char* p, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        unsigned ch = uint8_t(p[2 * i]) | (unsigned(uint8_t(p[2 * i + 1])) << 8);
        out.push_back(ch < 0x100 ? char(ch) : '?');
    }
    return out;
}
}  // namespace

// Reads one length prefix; returns SIZE_MAX for the wide-character marker.
size_t CArchive::ReadLength() {
    uint8_t b = ReadU8();
    if (b < 0xFF) return b;
    uint16_t w = ReadU16();
    if (w == 0xFFFE) return SIZE_MAX;
    if (w < 0xFFFF) return w;
    uint32_t d = ReadU32();
    if (d == 0xFFFFFFFFu) Fail(CArchiveException::tooLarge, "64-bit text length");
    return d;
}

std::string CArchive::ReadString() {
    CheckLoading();
    size_t n = ReadLength();
    bool wide = false;
    if (n == SIZE_MAX) {
        wide = true;
        n = ReadLength();
        if (n == SIZE_MAX) Fail(CArchiveException::generic, "repeated wide-character marker");
    }
    if (n > m_limits.maxString) Fail(CArchiveException::tooLarge, "text length " + std::to_string(n));
    size_t bytes = wide ? n * 2 : n;
    if (m_memory) {
        // The bytes are all there before any allocation, or endOfFile.
        const char* p = TakeMemory(bytes);
        return wide ? NarrowWide(p, n) : std::string(p, bytes);
    }
    std::string raw;
    while (raw.size() < bytes) {
        size_t piece = std::min(kReadPiece, bytes - raw.size());
        size_t old = raw.size();
        raw.resize(old + piece);
        Read(raw.data() + old, piece);
    }
    return wide ? NarrowWide(raw.data(), n) : raw;
}

void CArchive::WriteCount(size_t n) {
    if (n < 0xFFFF) {
        WriteU16(uint16_t(n));
    } else {
        if (n > 0xFFFFFFFFu) Fail(CArchiveException::tooLarge, "count too large to store");
        WriteU16(0xFFFF);
        WriteU32(uint32_t(n));
    }
}

size_t CArchive::ReadCount() {
    size_t n = ReadU16();
    if (n == 0xFFFF) n = ReadU32();
    if (n > m_limits.maxCount) Fail(CArchiveException::tooLarge, "count " + std::to_string(n));
    return n;
}

void CArchive::WriteStringList(const std::vector<std::string>& list) {
    WriteCount(list.size());
    for (const auto& s : list) WriteString(s);
}

// Every text takes at least its one-byte prefix, so in a memory stream a
// count the data cannot hold is never believed: the room is made once for
// the whole list, and each text is read into its place.
void CArchive::ReadStringList(std::vector<std::string>& list) {
    size_t n = ReadCount();
    if (m_memory && n <= m_memory->Unread().size()) list.reserve(list.size() + n);
    for (size_t i = 0; i < n; ++i) ReadString(list.emplace_back());
}

uint32_t CArchive::NextMapIndex() {
    if (m_mapCount >= m_limits.maxObjects) Fail(CArchiveException::tooLarge, "too many objects");
    return m_mapCount++;
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
    CheckStoring();
    if (cls->m_wSchema == kTzSchemaNone) Fail(CArchiveException::badClass, std::string("class not serializable: ") + cls->m_lpszClassName);
    if (auto it = m_storeMap.find(cls); it != m_storeMap.end()) {
        uint32_t index = it->second;
        if (index < kBigObjectTag) {
            WriteU16(uint16_t(kClassTag | index));
        } else {
            WriteU16(kBigObjectTag);
            WriteU32(kBigClassTag | index);
        }
        return;
    }
    WriteU16(kNewClassTag);
    uint16_t len = uint16_t(std::strlen(cls->m_lpszClassName));
    WriteU16(cls->m_wSchema);
    WriteU16(len);
    Write(cls->m_lpszClassName, len);
    m_storeMap[cls] = NextMapIndex();
}

void CArchive::WriteObject(const CObject* obj) {
    CheckStoring();
    if (!obj) {
        WriteU16(kNullTag);
        return;
    }
    if (auto it = m_storeMap.find(obj); it != m_storeMap.end()) {
        uint32_t index = it->second;
        if (index < kBigObjectTag) {
            WriteU16(uint16_t(index));
        } else {
            WriteU16(kBigObjectTag);
            WriteU32(index);
        }
        return;
    }
    WriteClass(obj->GetRuntimeClass());
    m_storeMap[obj] = NextMapIndex();
    const_cast<CObject*>(obj)->Serialize(*this);
}

void CArchive::WriteObjectTag(const CRuntimeClass* cls) {
    CheckStoring();
    WriteClass(cls);
    NextMapIndex();
}

namespace {
// Reads a tag: the 16-bit word, widened to the 32-bit form for big tags.
uint32_t ReadTag(CArchive& ar, uint16_t& wordTag) {
    wordTag = ar.ReadU16();
    if (wordTag == kBigObjectTag) return ar.ReadU32();
    return (wordTag & kClassTag) ? (kBigClassTag | (wordTag & ~kClassTag)) : wordTag;
}
}  // namespace

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* expected, uint16_t* schemaOut) {
    CheckLoading();
    uint16_t wordTag;
    uint32_t tag = ReadTag(*this, wordTag);
    return ClassFromTag(wordTag, tag, expected, schemaOut);
}

const CRuntimeClass* CArchive::ClassFromTag(uint16_t wordTag, uint32_t tag, const CRuntimeClass* expected,
                                            uint16_t* schemaOut) {
    const CRuntimeClass* cls = nullptr;
    if (wordTag == kNewClassTag) {
        uint16_t schema = ReadU16();
        uint16_t len = ReadU16();
        if (len == 0 || len > kMaxClassNameLen) Fail(CArchiveException::badClass, "class name length");
        std::string name(len, '\0');
        Read(name.data(), len);
        cls = CRuntimeClass::FromName(name);
        if (!cls || cls->m_wSchema == kTzSchemaNone) Fail(CArchiveException::badClass, "unknown class " + name);
        if (cls->m_wSchema != schema)
            Fail(CArchiveException::badSchema, name + " schema " + std::to_string(schema));
        if (schemaOut) *schemaOut = schema;
        uint32_t index = NextMapIndex();
        if (m_loadMap.size() <= index) m_loadMap.resize(index + 1);
        m_loadMap[index].cls = cls;
    } else if (tag & kBigClassTag) {
        uint32_t index = tag & ~kBigClassTag;
        if (index == 0 || index >= m_loadMap.size() || !m_loadMap[index].cls || m_loadMap[index].obj)
            Fail(CArchiveException::badIndex, "class index " + std::to_string(index));
        cls = m_loadMap[index].cls;
        if (schemaOut) *schemaOut = cls->m_wSchema;
    } else {
        Fail(CArchiveException::badIndex, "expected a class tag");
    }
    if (expected && !cls->IsDerivedFrom(expected))
        Fail(CArchiveException::badClass, std::string(cls->m_lpszClassName) + " is not a " + expected->m_lpszClassName);
    return cls;
}

bool CArchive::ReadObjectTag(const CRuntimeClass* cls) {
    CheckLoading();
    uint16_t wordTag;
    const uint32_t tag = ReadTag(*this, wordTag);
    if (wordTag == kNullTag) return false;
    if (wordTag != kNewClassTag && !(tag & kBigClassTag))
        Fail(CArchiveException::badIndex, "back-reference to an object without one of its own");
    if (ClassFromTag(wordTag, tag, cls, nullptr) != cls)
        Fail(CArchiveException::badClass, std::string("not a ") + cls->m_lpszClassName);
    const uint32_t index = NextMapIndex();
    if (m_loadMap.size() <= index) m_loadMap.resize(index + 1);  // no object: a back-reference fails
    return true;
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected) {
    CheckLoading();
    uint16_t wordTag;
    uint32_t tag = ReadTag(*this, wordTag);
    if (wordTag == kNullTag) return nullptr;
    if (wordTag != kNewClassTag && !(tag & kBigClassTag)) {
        if (tag == 0 || tag >= m_loadMap.size() || !m_loadMap[tag].obj)
            Fail(CArchiveException::badIndex, "object index " + std::to_string(tag));
        CObject* obj = m_loadMap[tag].obj;
        if (expected && !obj->IsKindOf(expected)) Fail(CArchiveException::badClass, "back-reference of another class");
        return obj;
    }
    const CRuntimeClass* cls = ClassFromTag(wordTag, tag, expected, nullptr);
    std::unique_ptr<CObject> obj(cls->CreateObject());
    if (!obj) Fail(CArchiveException::badClass, std::string("cannot create ") + cls->m_lpszClassName);
    uint32_t index = NextMapIndex();
    if (m_loadMap.size() <= index) m_loadMap.resize(index + 1);
    m_loadMap[index].obj = obj.get();
    try {
        obj->Serialize(*this);
    } catch (...) {
        m_loadMap[index].obj = nullptr;
        throw;
    }
    return obj.release();
}
