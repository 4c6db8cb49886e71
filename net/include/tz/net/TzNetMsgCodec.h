// The records of a connection: network messages in their archive form, one
// after another with nothing between them. The encoder gives the bytes of one
// record; the decoder takes the bytes of a connection in chunks of any size
// and hands a record on only once all of its bytes are there.
//
// The decoder finds the end of a record field by field, as the archive reads
// it, and checks each length and count as soon as its prefix has arrived, so
// a hostile peer never makes it buffer or allocate past the limits below. A
// record is judged by its code, its bytes and its items before they are
// read: an item costs far more decoded (a string each) than its one byte on
// the wire, so the items a record may declare are bounded by what its code
// uses (TzRecordLimits), and bounded to a handful while the owner says so (a
// server's connection before its logon). The texts are decoded as their
// bytes arrive, so the work of a large record is spread over the reads that
// bring it, and taking a complete record costs no more than a few moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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
// The bytes of one such record: a logon is seven short items.
inline constexpr std::size_t kBytesBeforeLogon = std::size_t(64) << 10;

// The items and bytes one record may have, by its request code (the type
// word's bits 0 to 11): a code listed has its own, any other the general
// ones. A server gives its connections the table of what its requests use.
struct TzRecordLimits {
    struct Code {
        unsigned code;
        std::size_t items;
        std::size_t bytes;
    };
    std::size_t items = kMaxRecordItems;
    std::size_t bytes = kMaxRecordBytes;
    std::vector<Code> codes;
    // Only the codes listed are taken: a record of any other fails the
    // stream as soon as its code arrives, before a byte of its body is kept.
    bool listedOnly = false;
    // Where the limits hold, for the reason of a refusal ("before the
    // logon"); empty for none.
    std::string scope;

    // A port's table: only the codes listed are taken, `small` ones with the
    // items of a logon (kItemsBeforeLogon), `large` ones with the general
    // limits.
    static TzRecordLimits Listed(std::initializer_list<unsigned> small, std::initializer_list<unsigned> large);

    std::size_t ItemsOf(unsigned code) const;
    std::size_t BytesOf(unsigned code) const;
    bool Takes(unsigned code) const;
};
// Before a server's connection has logged on: kItemsBeforeLogon items and
// kBytesBeforeLogon bytes, whatever the code.
TzRecordLimits TzLimitsBeforeLogon();
// The same, for a connection whose records after the logon are those: when
// they take only the codes listed, so do the records before it.
TzRecordLimits TzLimitsBeforeLogon(const TzRecordLimits& afterLogon);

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
    TzNetMsgDecoder() = default;
    // Decodes the complete records ahead of their take only while those not
    // taken cost less than `ahead` (TzRecordCost); the bytes of the later
    // ones wait as they came, a few bytes a record where a decoded one costs
    // some hundreds, until DecodeWaiting.
    explicit TzNetMsgDecoder(std::size_t ahead) : m_ahead(ahead) {}

    // Appends bytes of the stream. False once the stream is malformed or a
    // record breaks a limit; the decoder then stays failed (Error says why)
    // and takes no more bytes, but records completed before stay available.
    bool Feed(std::string_view bytes);

    // The limits of the records scanned from now on (the record begun
    // included), at most the general ones: a record that declares more items
    // than its code may have fails the stream as soon as its count arrives,
    // before its items are buffered; one longer than its code may be fails
    // as soon as its bytes pass that.
    void SetLimits(TzRecordLimits limits);
    // The same limit of items for every code, and the general bytes.
    void SetItemLimit(std::size_t items);

    // True when a complete record waits.
    bool HasRecord() const { return !m_ready.empty(); }
    std::size_t RecordsReady() const { return m_ready.size(); }
    // The bytes of the complete records not taken yet.
    std::size_t BytesReady() const { return m_bytesReady; }
    // What the complete records not taken yet will cost decoded
    // (TzRecordCost of their bytes and items).
    std::size_t CostReady() const { return m_costReady; }
    // Loads the oldest complete record into msg as the message's own load
    // does (type and text replaced, lists appended; its trace lines logged).
    // False when no complete record waits.
    bool Take(CTzNetMsg& msg);
    // Decodes the bytes that wait behind the records decoded ahead, as far
    // as the bound lets it (after a take). False once the stream is failed.
    bool DecodeWaiting();

    // True when bytes of a record that is not complete yet arrived.
    // Bytes that wait undecoded behind a full bound are no record begun:
    // the records before them are there to be taken.
    bool HasPartial() const { return m_recDropped > 0 || (m_buf.size() > m_recStart && !AheadFull()); }
    // What the decoder holds in memory now: the records complete and begun,
    // decoded, and the room of the bytes not decoded yet.
    std::size_t MemoryHeld() const;
    // The items decoded since the decoder was made (a measure of its work).
    std::size_t ItemsLoaded() const { return m_itemsLoaded; }
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }

private:
    enum class Field { TypeLow, TypeHigh, Text, Count1, Items1, Count2, Items2 };
    enum class Step { Done, More, Bad };
    // A record as far as it is decoded: its lists, and its type word and
    // text as they came (with empty lists behind them), which the message's
    // own load reads when the record is taken.
    struct Loaded {
        std::string head;
        std::vector<std::string> lists[2];
    };
    struct Ready {
        Loaded record;
        std::size_t bytes;  // on the wire
        std::size_t cost;   // TzRecordCost of it, with the room of its lists
    };

    void Scan();
    Step ScanField();
    Step ScanItems(std::vector<std::string>& list);
    Step ScanString(std::size_t& length);
    Step ScanCount(std::size_t& count);
    bool Have(std::size_t n) const { return m_buf.size() - m_pos >= n; }
    unsigned Byte(std::size_t at) const { return static_cast<unsigned char>(m_buf[m_pos + at]); }
    unsigned Word(std::size_t at) const { return Byte(at) | (Byte(at + 1) << 8); }
    unsigned long Dword(std::size_t at) const {
        return Word(at) | (static_cast<unsigned long>(Word(at + 2)) << 16);
    }
    // Bytes of the record begun, those decoded and dropped included.
    std::size_t RecordBytes() const { return m_recDropped + (m_pos - m_recStart); }
    bool TooLong(std::size_t bytes);
    // At the start of a record, with the complete ones not taken costing
    // the bound at least: the scan waits.
    bool AheadFull() const { return m_field == Field::TypeLow && m_costReady >= m_ahead; }
    // Decodes the strings scanned from `from` up to m_pos into the list.
    void Load(std::size_t from, std::size_t strings, std::vector<std::string>& list);
    void EndRecord();
    void Fail(const std::string& why);
    void Compact();

    std::string m_buf;            // bytes not decoded yet
    std::size_t m_recStart = 0;   // where the record being scanned begins in m_buf
    std::size_t m_recDropped = 0; // its bytes decoded and dropped from m_buf
    std::size_t m_pos = 0;        // the next byte to scan
    Field m_field = Field::TypeLow;
    bool m_extended = false;
    unsigned m_code = 0;          // the request code of the record being scanned
    std::size_t m_itemsLeft = 0;
    std::size_t m_items = 0;      // items the record being scanned declares
    TzRecordLimits m_limits;
    Loaded m_loading;             // the record being scanned, decoded so far
    std::deque<Ready> m_ready;    // the complete records not taken
    std::size_t m_bytesReady = 0;
    std::size_t m_costReady = 0;
    std::size_t m_itemsLoaded = 0;
    std::size_t m_ahead = SIZE_MAX;  // what the records decoded ahead may cost
    std::string m_error;
};

}  // namespace tz::net
