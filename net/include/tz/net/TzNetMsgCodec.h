// The records of a connection: network messages in their archive form, one
// after another with nothing between them. The encoder gives the bytes of one
// record; the decoder takes the bytes of a connection in chunks of any size
// and hands a record on only once all of its bytes are there.
//
// The decoder finds the end of a record field by field, as the archive reads
// it, and checks each length and count as soon as its prefix has arrived, so
// a hostile peer never makes it buffer or allocate past the limits below. A
// record is judged by its items before they are read: an item costs far
// more decoded (a string each) than its one byte on the wire, so the items a
// record may declare are bounded, and bounded to a handful while the owner
// says so (a server's connection before its logon).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

class CTzNetMsg;

namespace tz::net {

// The limits of one record: its bytes, the characters of one text and the
// items of its two lists together.
inline constexpr std::size_t kMaxRecordBytes = std::size_t(16) << 20;
inline constexpr std::size_t kMaxTextChars = std::size_t(1) << 20;
inline constexpr std::size_t kMaxRecordItems = 1000000;
// The items a record may carry to a server before its connection has logged
// on: a logon request uses seven, a close request none.
inline constexpr std::size_t kItemsBeforeLogon = 16;

// What a decoded record costs in memory, about: the message, its place in a
// thread's queue, its texts and, for each item, the string that holds it,
// with the allocator's own bytes of each block. Counted against how much one connection
// may have waiting. The second form tells it of a record not decoded yet,
// from its bytes on the wire and the items it declares.
std::size_t TzRecordCost(const CTzNetMsg& msg);
std::size_t TzRecordCost(std::size_t bytes, std::size_t items);

// The archive form of one record (the same bytes as the message's own
// serialisation; its trace lines are logged as for any store).
std::string TzEncodeNetMsg(CTzNetMsg& msg);

class TzNetMsgDecoder {
public:
    // Appends bytes of the stream. False once the stream is malformed or a
    // record breaks a limit; the decoder then stays failed (Error says why)
    // and takes no more bytes, but records completed before stay available.
    bool Feed(std::string_view bytes);

    // The most items (both lists together) that a record scanned from now
    // on may declare, at most kMaxRecordItems; a record that declares more
    // fails the stream as soon as its count arrives, before its items are
    // buffered.
    void SetItemLimit(std::size_t items);

    // True when a complete record waits.
    bool HasRecord() const { return !m_ends.empty(); }
    std::size_t RecordsReady() const { return m_ends.size(); }
    // The bytes of the complete records not taken yet.
    std::size_t BytesReady() const { return m_ends.empty() ? 0 : m_ends.back().end - m_taken; }
    // What the complete records not taken yet will cost decoded
    // (TzRecordCost of their bytes and items).
    std::size_t CostReady() const { return m_costReady; }
    // Loads the oldest complete record into msg as the message's own load
    // does (type and text replaced, lists appended; its trace lines logged).
    // False when no complete record waits.
    bool Take(CTzNetMsg& msg);

    // True when bytes of a record that is not complete yet are buffered.
    bool HasPartial() const { return m_buf.size() > m_recStart; }
    // The room the buffered bytes take, and the room of the index of the
    // complete records not taken (together what the decoder holds in
    // memory; the index is most of it for records of a few bytes).
    std::size_t BufferCapacity() const { return m_buf.capacity(); }
    std::size_t IndexRoom() const { return m_ends.size() * sizeof(Ready); }
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }

private:
    enum class Field { TypeLow, TypeHigh, Text, Count1, Items1, Count2, Items2 };
    enum class Step { Done, More, Bad };

    void Scan();
    Step ScanField();
    Step ScanString();
    Step ScanCount(std::size_t& count);
    bool Have(std::size_t n) const { return m_buf.size() - m_pos >= n; }
    unsigned Byte(std::size_t at) const { return static_cast<unsigned char>(m_buf[m_pos + at]); }
    unsigned Word(std::size_t at) const { return Byte(at) | (Byte(at + 1) << 8); }
    unsigned long Dword(std::size_t at) const {
        return Word(at) | (static_cast<unsigned long>(Word(at + 2)) << 16);
    }
    void Fail(const std::string& why);
    void Compact();

    std::string m_buf;
    std::size_t m_taken = 0;      // bytes of complete records already taken
    std::size_t m_recStart = 0;   // where the record being scanned begins
    std::size_t m_pos = 0;        // the next byte to scan
    Field m_field = Field::TypeLow;
    bool m_extended = false;
    unsigned m_code = 0;          // the request code of the record being scanned
    std::size_t m_itemsLeft = 0;
    std::size_t m_items = 0;      // items the record being scanned declares
    std::size_t m_itemLimit = kMaxRecordItems;
    struct Ready {
        std::size_t end;   // where the record ends in m_buf
        std::size_t cost;  // TzRecordCost of it
    };
    std::deque<Ready> m_ends;  // the complete records not taken
    std::size_t m_costReady = 0;
    std::string m_error;
};

}  // namespace tz::net
