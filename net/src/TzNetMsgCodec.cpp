#include "tz/net/TzNetMsgCodec.h"

#include <string>
#include <vector>

#include "tz/kb/TzNetMsg.h"
#include "tz/platform/Archive.h"

namespace tz::net {

namespace {
CArchive::Limits RecordLimits() {
    CArchive::Limits limits;
    limits.maxString = kMaxTextChars;
    limits.maxCount = kMaxRecordItems;
    return limits;
}
}  // namespace

std::string TzEncodeNetMsg(CTzNetMsg& msg) {
    TzMemoryStream out;
    CArchive ar(out, CArchive::store);
    msg.Serialize(ar);
    return out.Data();
}

bool TzNetMsgDecoder::Feed(std::string_view bytes) {
    if (Failed()) return false;
    m_buf.append(bytes);
    Scan();
    return !Failed();
}

void TzNetMsgDecoder::Scan() {
    for (;;) {
        const Step step = ScanField();
        if (step == Step::Bad) return;
        if (m_pos - m_recStart > kMaxRecordBytes) return Fail("record longer than " + std::to_string(kMaxRecordBytes) + " bytes");
        if (step == Step::More) {
            if (m_buf.size() - m_recStart > kMaxRecordBytes)
                return Fail("record longer than " + std::to_string(kMaxRecordBytes) + " bytes");
            return;
        }
    }
}

// One field of the record being scanned; Done moves on to the next field
// (and, after the last one, to the next record).
TzNetMsgDecoder::Step TzNetMsgDecoder::ScanField() {
    auto next = [this](Field f) {
        m_field = f;
        return Step::Done;
    };
    auto endRecord = [this] {
        const std::size_t cost = TzRecordCost(m_pos - m_recStart, m_items);
        m_ends.push_back({m_pos, cost});
        m_costReady += cost;
        m_recStart = m_pos;
        m_field = Field::TypeLow;
        return Step::Done;
    };
    switch (m_field) {
    case Field::TypeLow:
        if (!Have(2)) return Step::More;
        m_extended = (Word(0) & 0x1000) != 0;
        m_code = Word(0) & 0xFFF;
        m_items = 0;
        m_pos += 2;
        return next(m_extended ? Field::TypeHigh : Field::Text);
    case Field::TypeHigh:
        if (!Have(2)) return Step::More;
        m_pos += 2;
        return next(Field::Text);
    case Field::Text: {
        const Step s = ScanString();
        return s == Step::Done ? next(Field::Count1) : s;
    }
    case Field::Count1:
    case Field::Count2: {
        const Step s = ScanCount(m_itemsLeft);
        if (s != Step::Done) return s;
        return next(m_field == Field::Count1 ? Field::Items1 : Field::Items2);
    }
    case Field::Items1:
    case Field::Items2:
        while (m_itemsLeft > 0) {
            const Step s = ScanString();
            if (s != Step::Done) return s;
            --m_itemsLeft;
        }
        if (m_field == Field::Items1 && m_extended) return next(Field::Count2);
        return endRecord();
    }
    return Step::Bad;
}

// A text: its length prefix (after an optional wide-character marker) and
// its characters, all buffered, or nothing consumed.
TzNetMsgDecoder::Step TzNetMsgDecoder::ScanString() {
    std::size_t at = 0;
    bool wide = false;
    std::size_t n = 0;
    for (;;) {
        if (!Have(at + 1)) return Step::More;
        if (Byte(at) < 0xFF) {
            n = Byte(at);
            at += 1;
        } else {
            if (!Have(at + 3)) return Step::More;
            const unsigned w = Word(at + 1);
            if (w == 0xFFFE) {
                if (wide) return Fail("repeated wide-character marker"), Step::Bad;
                wide = true;
                at += 3;
                continue;
            }
            if (w < 0xFFFF) {
                n = w;
                at += 3;
            } else {
                if (!Have(at + 7)) return Step::More;
                const unsigned long d = Dword(at + 3);
                if (d > kMaxTextChars) return Fail("text of " + std::to_string(d) + " characters"), Step::Bad;
                n = d;
                at += 7;
            }
        }
        break;
    }
    if (n > kMaxTextChars) return Fail("text of " + std::to_string(n) + " characters"), Step::Bad;
    const std::size_t bytes = wide ? 2 * n : n;
    if (m_pos + at + bytes - m_recStart > kMaxRecordBytes)
        return Fail("record longer than " + std::to_string(kMaxRecordBytes) + " bytes"), Step::Bad;
    if (!Have(at + bytes)) return Step::More;
    m_pos += at + bytes;
    return Step::Done;
}

TzNetMsgDecoder::Step TzNetMsgDecoder::ScanCount(std::size_t& count) {
    if (!Have(2)) return Step::More;
    std::size_t n = Word(0);
    std::size_t at = 2;
    if (n == 0xFFFF) {
        if (!Have(6)) return Step::More;
        n = Dword(2);
        at = 6;
    }
    if (n > m_itemLimit - m_items)
        return Fail("a record of code " + std::to_string(m_code) + " with " + std::to_string(m_items + n) +
                    " items or more, beyond the " + std::to_string(m_itemLimit) + " taken"),
               Step::Bad;
    m_pos += at;
    m_items += n;
    count = n;
    return Step::Done;
}

void TzNetMsgDecoder::Fail(const std::string& why) {
    if (m_error.empty()) m_error = why;
    // The partial record is dropped; complete ones stay takeable.
    m_buf.resize(m_recStart);
    m_pos = m_recStart;
}

void TzNetMsgDecoder::SetItemLimit(std::size_t items) { m_itemLimit = items < kMaxRecordItems ? items : kMaxRecordItems; }

bool TzNetMsgDecoder::Take(CTzNetMsg& msg) {
    if (m_ends.empty()) return false;
    const std::size_t end = m_ends.front().end;
    m_costReady -= m_ends.front().cost;
    m_ends.pop_front();
    TzMemoryStream in(m_buf.substr(m_taken, end - m_taken));
    m_taken = end;
    CArchive ar(in, CArchive::load, RecordLimits());
    msg.Serialize(ar);  // the scan has found every field whole and in limits
    Compact();
    return true;
}

// Drops taken bytes once they are most of the buffer.
void TzNetMsgDecoder::Compact() {
    if (m_taken < 4096 || m_taken < m_buf.size() / 2) return;
    m_buf.erase(0, m_taken);
    for (Ready& r : m_ends) r.end -= m_taken;
    m_recStart -= m_taken;
    m_pos -= m_taken;
    m_taken = 0;
    // The room of a large record goes with it.
    if (m_buf.capacity() > (std::size_t(1) << 20) && m_buf.capacity() > 2 * m_buf.size()) m_buf.shrink_to_fit();
}

namespace {
constexpr std::size_t kPerString = sizeof(std::string);
// The allocator's own bytes of a block: its header and the rounding of its
// size.
constexpr std::size_t kPerBlock = 16;
// A record beyond its texts: the message object in its block, and its place
// in the queue of the thread it is posted to (tz/platform/MessageQueue.h).
constexpr std::size_t kPerRecord = sizeof(CTzNetMsg) + kPerBlock + 48;
// A text costs a block of its own when it is longer than a string holds in
// itself.
std::size_t TextCost(const std::string& text) {
    static const std::size_t inline_ = std::string().capacity();
    return text.capacity() > inline_ ? text.capacity() + 1 + kPerBlock : 0;
}
std::size_t ListCost(const std::vector<std::string>& list) {
    std::size_t cost = list.capacity() ? list.capacity() * kPerString + kPerBlock : 0;
    for (const std::string& item : list) cost += TextCost(item);
    return cost;
}
}  // namespace

std::size_t TzRecordCost(const CTzNetMsg& msg) {
    return kPerRecord + TextCost(msg.m_strText) + TextCost(msg.m_strPeer) + ListCost(msg.m_List1) +
           ListCost(msg.m_List2);
}

// The bytes hold the texts and a prefix byte at least for each, so this is
// never less than the record costs decoded (its lists made to their size, a
// text's block twice the room a string holds in itself at least).
std::size_t TzRecordCost(std::size_t bytes, std::size_t items) {
    return kPerRecord + 6 * kPerBlock + bytes + items * (kPerString + 2 * kPerBlock);
}

}  // namespace tz::net
