// Binary archive in the framework's format: little-endian integers, length-
// prefixed 8-bit texts, counts, string lists and tagged objects with class
// records and back-references. Every length and count read from outside is
// capped, and bytes are pulled in pieces, so a peer or a damaged file cannot
// make the reader allocate without bound; malformed input raises
// CArchiveException.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CObject;
struct CRuntimeClass;

class CArchiveException : public std::runtime_error {
public:
    enum Cause {
        none,
        generic,
        readOnly,    // writing to an archive opened for loading
        endOfFile,   // truncated input
        writeOnly,   // reading from an archive opened for storing
        badIndex,    // back-reference to an object or class never read
        badClass,    // unknown class name, or not of the expected class
        badSchema,   // stored schema differs from the class's schema
        tooLarge,    // a length or count above the archive's limits
    };
    CArchiveException(Cause cause, const std::string& what) : std::runtime_error(what), m_cause(cause) {}
    Cause m_cause;
};

// Where an archive's bytes come from or go to.
class TzByteStream {
public:
    virtual ~TzByteStream() = default;
    // Reads up to n bytes; fewer only at the end of the data.
    virtual size_t Read(void* buf, size_t n) = 0;
    virtual void Write(const void* buf, size_t n) = 0;
    virtual void Flush() {}
};

// Bytes in memory.
class TzMemoryStream : public TzByteStream {
public:
    TzMemoryStream() = default;
    explicit TzMemoryStream(std::string bytes) : m_data(std::move(bytes)) {}
    size_t Read(void* buf, size_t n) override;
    void Write(const void* buf, size_t n) override;
    // Room for n more bytes, so that a long run of writes does not grow it
    // step by step.
    void Reserve(size_t n) { m_data.reserve(m_data.size() + n); }
    const std::string& Data() const { return m_data; }
    size_t Position() const { return m_pos; }
    // The bytes not read yet; valid until the next write.
    std::string_view Unread() const {
        size_t pos = m_pos < m_data.size() ? m_pos : m_data.size();
        return std::string_view(m_data).substr(pos);
    }
    // Moves the read position n bytes on; n is at most Unread().size().
    void Skip(size_t n) { m_pos += n; }

private:
    std::string m_data;
    size_t m_pos = 0;
};

// A stdio file the caller opened (binary mode); not closed here.
class TzFileStream : public TzByteStream {
public:
    explicit TzFileStream(std::FILE* f) : m_file(f) {}
    size_t Read(void* buf, size_t n) override;
    void Write(const void* buf, size_t n) override;
    void Flush() override;

private:
    std::FILE* m_file;
};

class CArchive;

// Fields encoded as CArchive's writes encode them (little-endian integers,
// texts with their length prefix), gathered so that many records reach the
// archive in one write.
class TzArchiveBuffer {
public:
    void Reserve(size_t n) { m_bytes.reserve(n); }
    void U8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) {
        const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
        m_bytes.append(b, 2);
    }
    void U32(uint32_t v) {
        const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
        m_bytes.append(b, 4);
    }
    // As CArchive::WriteString, the same CArchiveException for a text too
    // long to store.
    void String(const std::string& s);
    // The most bytes String writes for a text of n characters.
    static constexpr size_t StringSize(size_t n) { return n + 7; }
    size_t Size() const { return m_bytes.size(); }
    // Writes what was gathered to the archive and empties the buffer.
    void WriteTo(CArchive& ar);

private:
    std::string m_bytes;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    struct Limits {
        size_t maxString = size_t(64) << 20;   // characters of one text
        size_t maxCount = size_t(4) << 20;     // elements of one list
        size_t maxObjects = size_t(4) << 20;   // tagged objects and classes of one archive
    };

    CArchive(TzByteStream& stream, Mode mode) : CArchive(stream, mode, Limits{}) {}
    CArchive(TzByteStream& stream, Mode mode, Limits limits);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    const Limits& GetLimits() const { return m_limits; }
    void Flush();

    // Raw bytes.
    void Write(const void* buf, size_t n);
    // Tells a storing archive on a plain memory stream that about n bytes
    // follow, so that it makes room once; nothing otherwise.
    void Reserve(size_t n);
    void Read(void* buf, size_t n);  // exactly n bytes or endOfFile

    // Integers, little-endian.
    void WriteU8(uint8_t v) { Write(&v, 1); }
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    // On a memory stream these read in place, inline.
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();

    CArchive& operator<<(uint8_t v) { WriteU8(v); return *this; }
    CArchive& operator<<(uint16_t v) { WriteU16(v); return *this; }
    CArchive& operator<<(uint32_t v) { WriteU32(v); return *this; }
    CArchive& operator<<(int32_t v) { WriteU32(static_cast<uint32_t>(v)); return *this; }
    CArchive& operator<<(const std::string& s) { WriteString(s); return *this; }
    CArchive& operator>>(uint8_t& v) { v = ReadU8(); return *this; }
    CArchive& operator>>(uint16_t& v) { v = ReadU16(); return *this; }
    CArchive& operator>>(uint32_t& v) { v = ReadU32(); return *this; }
    CArchive& operator>>(int32_t& v) { v = static_cast<int32_t>(ReadU32()); return *this; }
    CArchive& operator>>(std::string& s) { s = ReadString(); return *this; }

    // Texts: length prefix (byte; 0xFF + 16 bits; 0xFF 0xFFFF + 32 bits) and the
    // characters. Reading also takes the wide-character marker (0xFF 0xFFFE) and
    // turns its UTF-16 characters into 8-bit text.
    void WriteString(const std::string& s);
    std::string ReadString();
    // The same text into `s` (its room reused); the same checks and errors.
    void ReadString(std::string& s);

    // Counts: 16 bits below 0xFFFF, else 0xFFFF and 32 bits.
    void WriteCount(size_t n);
    size_t ReadCount();

    // String lists: a count, then each text. Reading appends.
    void WriteStringList(const std::vector<std::string>& list);
    void ReadStringList(std::vector<std::string>& list);

    // Tagged objects. Null writes a null tag; an object already written writes
    // its index; a new object writes its class (record or index) and then
    // itself. ReadObject gives the caller a new object (or the one an earlier
    // tag in this archive created, for a back-reference); it checks the class
    // against `expected` (null: any class).
    void WriteObject(const CObject* obj);
    CObject* ReadObject(const CRuntimeClass* expected);

    // A new object of the class that nothing refers back to, for values
    // kept without an object of their own: WriteObjectTag writes the tag of a
    // new object (its class record or index) and takes an object index as
    // WriteObject does; the caller then writes the object's fields.
    // ReadObjectTag reads such a tag: false for a null tag, true for a new
    // object of exactly that class (the caller reads its fields); a
    // back-reference raises badIndex, another class badClass.
    void WriteObjectTag(const CRuntimeClass* cls);
    bool ReadObjectTag(const CRuntimeClass* cls);

    // Class records alone (used by WriteObject/ReadObject).
    void WriteClass(const CRuntimeClass* cls);
    const CRuntimeClass* ReadClass(const CRuntimeClass* expected, uint16_t* schemaOut = nullptr);

private:
    [[noreturn]] void FailShortMemory();
    uint8_t ReadU8Stream();
    uint16_t ReadU16Stream();
    uint32_t ReadU32Stream();
    void CheckLoading() const;
    void CheckStoring() const;
    size_t ReadLength();
    const CRuntimeClass* ClassFromTag(uint16_t wordTag, uint32_t tag, const CRuntimeClass* expected,
                                      uint16_t* schemaOut);
    uint32_t NextMapIndex();
    const char* TakeMemory(size_t n) {
        const std::string_view rest = m_memory->Unread();
        if (rest.size() < n) FailShortMemory();
        m_memory->Skip(n);
        return rest.data();
    }

    TzByteStream& m_stream;
    // A loading archive on a plain memory stream reads its bytes in place,
    // without a call through the stream per field; null otherwise.
    TzMemoryStream* m_memory = nullptr;
    // A storing archive's plain memory stream, for Reserve; null otherwise.
    TzMemoryStream* m_memoryOut = nullptr;
    Mode m_mode;
    Limits m_limits;
    // Store side: pointer (object or class) -> index. Load side: index -> entry.
    std::unordered_map<const void*, uint32_t> m_storeMap;
    struct LoadEntry {
        const CRuntimeClass* cls = nullptr;
        CObject* obj = nullptr;
    };
    std::vector<LoadEntry> m_loadMap;
    uint32_t m_mapCount = 1;
};

inline uint8_t CArchive::ReadU8() { return m_memory ? uint8_t(*TakeMemory(1)) : ReadU8Stream(); }

inline uint16_t CArchive::ReadU16() {
    if (!m_memory) return ReadU16Stream();
    const auto* b = reinterpret_cast<const uint8_t*>(TakeMemory(2));
    return uint16_t(b[0] | (b[1] << 8));
}

inline uint32_t CArchive::ReadU32() {
    if (!m_memory) return ReadU32Stream();
    const auto* b = reinterpret_cast<const uint8_t*>(TakeMemory(4));
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

// A short text (one-byte length) in a memory stream is taken in place; every
// other text goes the whole way of ReadString.
inline void CArchive::ReadString(std::string& s) {
    if (m_memory) {
        const std::string_view rest = m_memory->Unread();
        if (!rest.empty()) {
            const size_t n = uint8_t(rest[0]);
            if (n < 0xFF && n < rest.size() && n <= m_limits.maxString) {
                s.assign(rest.data() + 1, n);
                m_memory->Skip(n + 1);
                return;
            }
        }
    }
    s = ReadString();
}
