#include "tz/net/TzNetMsgCodec.h"

#include <algorithm>
#include <iterator>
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

TzRecordLimits TzRecordLimits::Listed(std::initializer_list<unsigned> small, std::initializer_list<unsigned> large) {
    TzRecordLimits limits;
    limits.items = kItemsBeforeLogon;
    limits.listedOnly = true;
    for (unsigned code : small) limits.codes.push_back({code, kItemsBeforeLogon, kMaxRecordBytes});
    for (unsigned code : large) limits.codes.push_back({code, kMaxRecordItems, kMaxRecordBytes});
    limits.scope = "for that code at this port";
    return limits;
}

std::size_t TzRecordLimits::ItemsOf(unsigned code) const {
    for (const Code& c : codes)
        if (c.code == code) return c.items;
    return items;
}

std::size_t TzRecordLimits::BytesOf(unsigned code) const {
    for (const Code& c : codes)
        if (c.code == code) return c.bytes;
    return bytes;
}

TzRecordLimits TzLimitsBeforeLogon() {
    TzRecordLimits limits;
    limits.items = kItemsBeforeLogon;
    limits.bytes = kBytesBeforeLogon;
    limits.scope = "before the logon";
    return limits;
}

TzRecordLimits TzLimitsBeforeLogon(const TzRecordLimits& afterLogon) {
    TzRecordLimits limits = TzLimitsBeforeLogon();
    if (!afterLogon.listedOnly) return limits;
    limits.listedOnly = true;
    for (const TzRecordLimits::Code& c : afterLogon.codes)
        limits.codes.push_back({c.code, std::min(c.items, kItemsBeforeLogon), std::min(c.bytes, kBytesBeforeLogon)});
    return limits;
}

bool TzRecordLimits::Takes(unsigned code) const {
    return !listedOnly || std::any_of(codes.begin(), codes.end(), [code](const Code& c) { return c.code == code; });
}

bool TzNetMsgDecoder::Feed(std::string_view bytes) {
    if (Failed()) return false;
    m_buf.append(bytes);
    Scan();
    Compact();
    return !Failed();
}

void TzNetMsgDecoder::SetLimits(TzRecordLimits limits) {
    limits.items = std::min(limits.items, kMaxRecordItems);
    limits.bytes = std::min(limits.bytes, kMaxRecordBytes);
    for (TzRecordLimits::Code& c : limits.codes) {
        c.items = std::min(c.items, kMaxRecordItems);
        c.bytes = std::min(c.bytes, kMaxRecordBytes);
    }
    m_limits = std::move(limits);
}

void TzNetMsgDecoder::SetItemLimit(std::size_t items) {
    TzRecordLimits limits;
    limits.items = items;
    SetLimits(std::move(limits));
}

bool TzNetMsgDecoder::DecodeWaiting() {
    if (Failed()) return false;
    if (AheadFull() || m_buf.size() == m_pos) return true;
    Scan();
    Compact();
    return !Failed();
}

void TzNetMsgDecoder::Scan() {
    for (;;) {
        if (AheadFull()) return;
        const Step step = ScanField();
        if (step == Step::Bad) return;
        if (TooLong(RecordBytes())) return;
        if (step == Step::More) {
            // What waits of the record counts too, decodable or not.
            TooLong(m_recDropped + (m_buf.size() - m_recStart));
            return;
        }
    }
}

// Fails the stream when the record begun would be longer than its code may
// be; the code is known from its first two bytes on.
bool TzNetMsgDecoder::TooLong(std::size_t bytes) {
    const std::size_t most = m_field == Field::TypeLow ? kMaxRecordBytes : m_limits.BytesOf(m_code);
    if (bytes <= most) return false;
    std::string why = m_field == Field::TypeLow ? "a record" : "a record of code " + std::to_string(m_code);
    why += " longer than the " + std::to_string(most) + " bytes taken";
    if (!m_limits.scope.empty()) why += " " + m_limits.scope;
    Fail(why);
    return true;
}

// One field of the record being scanned, decoded as it is found; Done moves
// on to the next field (and, after the last one, to the next record).
TzNetMsgDecoder::Step TzNetMsgDecoder::ScanField() {
    auto next = [this](Field f) {
        m_field = f;
        return Step::Done;
    };
    switch (m_field) {
    case Field::TypeLow:
        if (!Have(2)) return Step::More;
        m_extended = (Word(0) & 0x1000) != 0;
        m_code = Word(0) & 0xFFF;
        m_items = 0;
        if (!m_limits.Takes(m_code)) {
            std::string why = "a record of code " + std::to_string(m_code) + ", which is not taken";
            if (!m_limits.scope.empty()) why += " " + m_limits.scope;
            return Fail(why), Step::Bad;
        }
        m_loading.head.assign(m_buf, m_pos, 2);
        m_pos += 2;
        return next(m_extended ? Field::TypeHigh : Field::Text);
    case Field::TypeHigh:
        if (!Have(2)) return Step::More;
        m_loading.head.append(m_buf, m_pos, 2);
        m_pos += 2;
        return next(Field::Text);
    case Field::Text: {
        const std::size_t from = m_pos;
        std::size_t length = 0;
        const Step s = ScanString(length);
        if (s != Step::Done) return s;
        m_loading.head.append(m_buf, from, m_pos - from);
        // Its lists, empty: the decoded ones are put in place at the take.
        m_loading.head.append(m_extended ? 4 : 2, '\0');
        return next(Field::Count1);
    }
    case Field::Count1:
    case Field::Count2: {
        const Step s = ScanCount(m_itemsLeft);
        if (s != Step::Done) return s;
        return next(m_field == Field::Count1 ? Field::Items1 : Field::Items2);
    }
    case Field::Items1:
    case Field::Items2: {
        const Step s = ScanItems(m_loading.lists[m_field == Field::Items1 ? 0 : 1]);
        if (s != Step::Done) return s;
        if (m_field == Field::Items1 && m_extended) return next(Field::Count2);
        EndRecord();
        return Step::Done;
    }
    }
    return Step::Bad;
}

// The items of a list that have arrived, decoded together.
TzNetMsgDecoder::Step TzNetMsgDecoder::ScanItems(std::vector<std::string>& list) {
    const std::size_t from = m_pos;
    std::size_t scanned = 0;
    Step s = Step::Done;
    while (m_itemsLeft > 0) {
        std::size_t length = 0;
        s = ScanString(length);
        if (s != Step::Done) break;
        --m_itemsLeft;
        ++scanned;
    }
    if (s == Step::Bad) return s;
    if (scanned) {
        // The room grows with what arrives, never past what was declared.
        const std::size_t need = list.size() + scanned;
        if (need > list.capacity())
            list.reserve(std::min(list.size() + scanned + m_itemsLeft, std::max(need, 2 * list.capacity())));
        Load(from, scanned, list);
    }
    return s;
}

// A text: its length prefix (after an optional wide-character marker) and
// its characters, all buffered, or nothing consumed.
TzNetMsgDecoder::Step TzNetMsgDecoder::ScanString(std::size_t& length) {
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
    if (TooLong(RecordBytes() + at + bytes)) return Step::Bad;
    if (!Have(at + bytes)) return Step::More;
    m_pos += at + bytes;
    length = at + bytes;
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
    const std::size_t most = m_limits.ItemsOf(m_code);
    if (n > most - std::min(most, m_items)) {
        std::string why = "a record of code " + std::to_string(m_code) + " with " + std::to_string(m_items + n) +
                          " items or more, beyond the " + std::to_string(most) + " taken";
        if (!m_limits.scope.empty()) why += " " + m_limits.scope;
        return Fail(why), Step::Bad;
    }
    m_pos += at;
    m_items += n;
    count = n;
    return Step::Done;
}

// The scan has found every string whole and within the limits.
void TzNetMsgDecoder::Load(std::size_t from, std::size_t strings, std::vector<std::string>& list) {
    TzMemoryStream in(m_buf.substr(from, m_pos - from));
    CArchive ar(in, CArchive::load, RecordLimits());
    for (std::size_t i = 0; i < strings; ++i) ar.ReadString(list.emplace_back());
    m_itemsLoaded += strings;
}

void TzNetMsgDecoder::EndRecord() {
    const std::size_t bytes = RecordBytes();
    const std::size_t room = m_loading.lists[0].capacity() + m_loading.lists[1].capacity();
    const std::size_t cost = TzRecordCost(bytes, room);
    m_ready.push_back({std::move(m_loading), bytes, cost});
    m_loading = Loaded();
    m_bytesReady += bytes;
    m_costReady += cost;
    m_recStart = m_pos;
    m_recDropped = 0;
    m_field = Field::TypeLow;
}

void TzNetMsgDecoder::Fail(const std::string& why) {
    if (m_error.empty()) m_error = why;
    // The partial record is dropped; complete ones stay takeable.
    m_loading = Loaded();
    std::string().swap(m_buf);
    m_pos = m_recStart = m_recDropped = 0;
}

bool TzNetMsgDecoder::Take(CTzNetMsg& msg) {
    if (m_ready.empty()) return false;
    Ready ready = std::move(m_ready.front());
    m_ready.pop_front();
    m_bytesReady -= ready.bytes;
    m_costReady -= ready.cost;
    Loaded& r = ready.record;
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string>& list = i == 0 ? msg.m_List1 : msg.m_List2;
        if (list.empty())
            list.swap(r.lists[i]);
        else
            list.insert(list.end(), std::make_move_iterator(r.lists[i].begin()), std::make_move_iterator(r.lists[i].end()));
    }
    // The type word and the text, and the trace lines of the whole record.
    TzMemoryStream in(std::move(r.head));
    CArchive ar(in, CArchive::load, RecordLimits());
    msg.Serialize(ar);
    return true;
}

std::size_t TzNetMsgDecoder::MemoryHeld() const {
    const std::size_t begun = HasPartial() ? TzRecordCost(RecordBytes(), m_loading.lists[0].capacity() +
                                                                               m_loading.lists[1].capacity())
                                           : 0;
    return m_buf.capacity() + m_costReady + begun;
}

// Drops the decoded bytes once they are most of the buffer, and the room of
// a long text once it is decoded.
void TzNetMsgDecoder::Compact() {
    if (m_pos == 0) return;
    if (m_pos < m_buf.size() / 2 && m_pos < kBytesBeforeLogon) return;
    m_recDropped += m_pos - m_recStart;
    m_buf.erase(0, m_pos);
    m_pos = m_recStart = 0;
    if (m_buf.capacity() > kBytesBeforeLogon && m_buf.capacity() > 2 * m_buf.size()) m_buf.shrink_to_fit();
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
