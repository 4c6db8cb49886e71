#include "tz/kb/TzLineList.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>

#include "TopicLineSplit.h"
#include "tz/kb/TopicFormat.h"

namespace {

[[gnu::always_inline]] inline TzLineMark MarkOf(std::string_view text) {
    return static_cast<TzLineMark>(tz::detail::TopicLineMarkOf(text));
}

[[gnu::always_inline]] inline uint32_t MarkBits(std::string_view text, int shift) { return static_cast<uint32_t>(MarkOf(text)) << shift; }

}  // namespace

TzLineList::TzLineList() = default;
TzLineList::~TzLineList() = default;

// ---------------------------------------------------------------- whole lists

void TzLineList::Reset() {
    ++m_version;
    // Handles go on from where they were, so that a handle kept from before
    // names no line at all rather than another one; they start again only
    // when the counter runs out.
    const size_t handed = IsSurveyed() ? m_count : m_lines.size();
    const int64_t next = int64_t(m_base) + static_cast<int64_t>(handed);
    m_base = next > std::numeric_limits<TzLinePos>::max() / 2 ? 1 : static_cast<TzLinePos>(next);
    std::vector<Line>().swap(m_lines);
    std::vector<std::unique_ptr<std::string>>().swap(m_owned);
    std::vector<uint32_t>().swap(m_freeOwned);
    m_surveyed.store(false, std::memory_order_relaxed);
    std::vector<tz::detail::TopicMarkedLine>().swap(m_marked);
    std::vector<uint64_t>().swap(m_markBits);
    std::vector<uint32_t>().swap(m_markRank);
    m_walked.store(0, std::memory_order_relaxed);
    m_bytes.reset();
    m_size = 0;
    m_head = m_tail = -1;
    m_count = 0;
    m_textLength = 0;
    m_inOrder = true;
}

void TzLineList::Clear() { Reset(); }

[[gnu::always_inline]] inline void TzLineList::AddView(size_t offset, size_t length) {
    const std::string_view text(m_bytes.get() + offset, length);
    const auto index = static_cast<int32_t>(m_lines.size());
    m_textLength += length;
    if (offset <= std::numeric_limits<uint32_t>::max() && length <= kLengthMask) {
        m_lines.push_back(Line{static_cast<uint32_t>(offset), static_cast<uint32_t>(length) | MarkBits(text, kMarkShift),
                               index - 1, index + 1});
    } else {
        // A line beyond what a record's offset and length reach owns its text.
        m_lines.push_back(Line{0, 0, index - 1, index + 1});
        SetOwned(m_lines.back(), std::string(text));
    }
}

void TzLineList::Load(std::unique_ptr<char[]> bytes, size_t size) {
    Reset();
    m_bytes = std::move(bytes);
    m_size = size;
    if (TakeSurvey()) return;
    MakeRecords();
    m_count = m_lines.size();
}

void TzLineList::MakeRecords() {
    // A surveyed list knows how many lines there are; a file too large for
    // a survey lets the records grow.
    if (m_count > 0) m_lines.reserve(m_count);
    m_textLength = 0;
    tz::detail::ForEachTopicLine(std::string_view(m_bytes.get(), m_size), [&](size_t offset, size_t length)
                                     __attribute__((always_inline)) { AddView(offset, length); });
    LinkViews();
}

void TzLineList::Load(std::string_view bytes) {
    auto block = std::make_unique_for_overwrite<char[]>(bytes.size());
    if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
    Load(std::move(block), bytes.size());
}

void TzLineList::Assign(std::span<const std::string> texts) {
    Reset();
    size_t total = 0;
    for (const std::string& text : texts) total += text.size();
    m_bytes = std::make_unique_for_overwrite<char[]>(total);
    m_size = total;
    m_lines.reserve(texts.size());
    size_t offset = 0;
    for (const std::string& text : texts) {
        if (!text.empty()) std::memcpy(m_bytes.get() + offset, text.data(), text.size());
        AddView(offset, text.size());
        offset += text.size();
    }
    LinkViews();
    m_count = m_lines.size();
}

void TzLineList::LinkViews() {
    if (m_lines.empty()) return;
    m_lines.back().next = -1;
    m_head = 0;
    m_tail = static_cast<int32_t>(m_lines.size()) - 1;
}

TzLinePos TzLineList::NextMarked(TzLinePos pos, int& passed, TzLinePos& last) const {
    passed = 0;
    last = 0;
    if (IsSurveyed()) return SurveyedNextMarked(pos, passed, last);
    const Line* line = Record(pos);
    if (!line) return 0;
    auto index = static_cast<int32_t>(pos - m_base);
    constexpr uint32_t kMarks = kMarkMask << kMarkShift;
    if (m_inOrder) {
        // The records are the lines in order: no links to follow.
        const auto count = static_cast<int32_t>(m_lines.size());
        const int32_t from = index;
        // The text of a marked line further on is fetched while the records
        // before it are passed: the caller reads it when it gets there.
        constexpr int32_t kAhead = 64;
        for (; index < count && !(m_lines[static_cast<size_t>(index)].info & kMarks); ++index) {
            if (index + kAhead < count) {
                const Line& ahead = m_lines[static_cast<size_t>(index + kAhead)];
                if ((ahead.info & (kMarks | kOwned)) > 0 && !(ahead.info & kOwned))
                    __builtin_prefetch(m_bytes.get() + ahead.offset);
            }
        }
        passed = index - from;
        if (passed > 0) last = HandleOf(index - 1);
        return index < count ? HandleOf(index) : 0;
    }
    while (index >= 0 && !(m_lines[static_cast<size_t>(index)].info & kMarks)) {
        ++passed;
        last = HandleOf(index);
        index = m_lines[static_cast<size_t>(index)].next;
    }
    return index >= 0 ? HandleOf(index) : 0;
}

// ---------------------------------------------------------------- texts

void TzLineList::SetOwned(Line& line, std::string text) {
    const uint32_t mark = MarkBits(text, kMarkShift);
    if (line.info & kOwned) {
        *m_owned[line.offset] = std::move(text);
    } else if (!m_freeOwned.empty()) {
        line.offset = m_freeOwned.back();
        m_freeOwned.pop_back();
        *m_owned[line.offset] = std::move(text);
    } else {
        line.offset = static_cast<uint32_t>(m_owned.size());
        m_owned.push_back(std::make_unique<std::string>(std::move(text)));
    }
    line.info = kOwned | mark;
}

void TzLineList::ReleaseOwned(Line& line) {
    if (!(line.info & kOwned)) return;
    std::string().swap(*m_owned[line.offset]);
    m_freeOwned.push_back(line.offset);
    line.info = 0;
}

bool TzLineList::Replace(TzLinePos pos, std::string text) {
    MakeRecordsToChange();
    Line* line = Record(pos);
    if (!line) return false;
    ++m_version;
    m_textLength -= Text(*line).size();
    m_textLength += text.size();
    SetOwned(*line, std::move(text));
    return true;
}

// ---------------------------------------------------------------- order

TzLinePos TzLineList::Place(int32_t before, std::string text) {
    ++m_version;
    const auto index = static_cast<int32_t>(m_lines.size());
    const int32_t after = before >= 0 ? m_lines[static_cast<size_t>(before)].prev : m_tail;
    if (before >= 0) m_inOrder = false;
    m_textLength += text.size();
    m_lines.push_back(Line{0, 0, after, before});
    SetOwned(m_lines.back(), std::move(text));
    if (after >= 0) m_lines[static_cast<size_t>(after)].next = index;
    else m_head = index;
    if (before >= 0) m_lines[static_cast<size_t>(before)].prev = index;
    else m_tail = index;
    ++m_count;
    return HandleOf(index);
}

TzLinePos TzLineList::Append(std::string text) {
    MakeRecordsToChange();
    return Place(-1, std::move(text));
}

TzLinePos TzLineList::InsertAfter(TzLinePos pos, std::string text) {
    MakeRecordsToChange();
    if (pos == 0) return Place(m_head, std::move(text));
    const Line* line = Record(pos);
    if (!line) return 0;
    return Place(line->next, std::move(text));
}

TzLinePos TzLineList::InsertBefore(TzLinePos pos, std::string text) {
    MakeRecordsToChange();
    if (pos == 0) return Place(-1, std::move(text));
    if (!Record(pos)) return 0;
    return Place(pos - m_base, std::move(text));
}

TzLinePos TzLineList::Remove(TzLinePos pos) {
    MakeRecordsToChange();
    Line* line = Record(pos);
    if (!line) return 0;
    ++m_version;
    const int32_t prev = line->prev;
    const int32_t next = line->next;
    m_textLength -= Text(*line).size();
    ReleaseOwned(*line);
    line->prev = kRemoved;
    line->next = -1;
    m_inOrder = false;
    if (prev >= 0) m_lines[static_cast<size_t>(prev)].next = next;
    else m_head = next;
    if (next >= 0) m_lines[static_cast<size_t>(next)].prev = prev;
    else m_tail = prev;
    --m_count;
    return next >= 0 ? HandleOf(next) : 0;
}

// ---------------------------------------------------------------- all lines

template <class Take>
void TzLineList::ForEachSurveyedLine(Take&& take) const {
    tz::detail::ForEachTopicLine(std::string_view(m_bytes.get(), m_size),
                                 [&](size_t offset, size_t length) { take(std::string_view(m_bytes.get() + offset, length)); });
}

std::vector<std::string> TzLineList::Texts() const {
    std::vector<std::string> texts;
    texts.reserve(m_count);
    if (IsSurveyed()) {
        ForEachSurveyedLine([&](std::string_view text) { texts.emplace_back(text); });
        return texts;
    }
    for (int32_t i = m_head; i >= 0; i = m_lines[static_cast<size_t>(i)].next)
        texts.emplace_back(Text(m_lines[static_cast<size_t>(i)]));
    return texts;
}

std::string TzLineList::FileBytes() const {
    std::string bytes;
    if (IsSurveyed()) {
        bytes.reserve(m_size + m_count);
        ForEachSurveyedLine([&](std::string_view text) { tz::AppendTopicLine(bytes, text); });
        return bytes;
    }
    bytes.reserve(m_textLength + 2 * m_count);
    for (int32_t i = m_head; i >= 0; i = m_lines[static_cast<size_t>(i)].next)
        tz::AppendTopicLine(bytes, Text(m_lines[static_cast<size_t>(i)]));
    return bytes;
}

size_t TzLineList::TextLength() const {
    if (!IsSurveyed()) return m_textLength;
    size_t length = 0;
    ForEachSurveyedLine([&](std::string_view text) { length += text.size(); });
    return length;
}

// ---------------------------------------------------------------- a surveyed list

namespace {

// A text found from a marked line further back than this many lines, or
// this many lines walked over in all (and a sixteenth of the lines), makes
// the records: from then on every text is at hand.
constexpr size_t kLongWalk = 256;
constexpr size_t kWalkBudget = 4096;

}  // namespace

bool TzLineList::TakeSurvey() {
    if (m_size >= std::numeric_limits<uint32_t>::max()) return false;
    tz::detail::TopicLineSurvey survey = tz::detail::SurveyTopicLines(std::string_view(m_bytes.get(), m_size));
    if (survey.lines > tz::detail::TopicMarkedLine::kLineMask) return false;
    m_count = survey.lines;
    m_marked = std::move(survey.marked);
    const size_t words = (m_count + 63) / 64;
    m_markBits.assign(words, 0);
    m_markRank.resize(words);
    for (const tz::detail::TopicMarkedLine& marked : m_marked)
        m_markBits[marked.Line() >> 6] |= uint64_t(1) << (marked.Line() & 63);
    uint32_t before = 0;
    for (size_t w = 0; w < words; ++w) {
        m_markRank[w] = before;
        before += static_cast<uint32_t>(std::popcount(m_markBits[w]));
    }
    m_surveyed.store(true, std::memory_order_release);
    return true;
}

size_t TzLineList::MarkedBefore(size_t index) const {
    const size_t word = index >> 6;
    const uint64_t below = m_markBits[word] & ((uint64_t(1) << (index & 63)) - 1);
    return m_markRank[word] + static_cast<size_t>(std::popcount(below));
}

const tz::detail::TopicMarkedLine& TzLineList::MarkedLine(size_t index) const { return m_marked[MarkedBefore(index)]; }

TzLineMark TzLineList::SurveyedMark(TzLinePos pos) const {
    const int64_t index = SurveyedIndex(pos);
    if (index < 0 || !IsMarkedLine(static_cast<size_t>(index))) return TzLineMark::None;
    return MarkedLine(static_cast<size_t>(index)).Mark();
}

TzLinePos TzLineList::SurveyedNextMarked(TzLinePos pos, int& passed, TzLinePos& last) const {
    const int64_t from = SurveyedIndex(pos);
    if (from < 0) return 0;
    size_t word = static_cast<size_t>(from) >> 6;
    uint64_t bits = m_markBits[word] & (~uint64_t(0) << (from & 63));
    while (bits == 0 && ++word < m_markBits.size()) bits = m_markBits[word];
    const size_t found = bits != 0 ? word * 64 + static_cast<size_t>(std::countr_zero(bits)) : m_count;
    passed = static_cast<int>(found - static_cast<size_t>(from));
    if (passed > 0) last = HandleOf(static_cast<int32_t>(found - 1));
    return found < m_count ? HandleOf(static_cast<int32_t>(found)) : 0;
}

std::string_view TzLineList::SurveyedText(TzLinePos pos) const {
    const int64_t signedIndex = SurveyedIndex(pos);
    if (signedIndex < 0) return {};
    const auto index = static_cast<size_t>(signedIndex);
    const char* data = m_bytes.get();
    if (IsMarkedLine(index)) return MarkedText(MarkedLine(index));
    // The nearest marked line before it, a few words of bits back at most,
    // or else the first line.
    size_t line = 0;
    size_t offset = 0;
    size_t word = index >> 6;
    uint64_t bits = m_markBits[word] & ((uint64_t(1) << (index & 63)) - 1);
    for (int back = 0; bits == 0 && word > 0 && back < 4; ++back) bits = m_markBits[--word];
    if (bits != 0) {
        line = word * 64 + 63 - static_cast<size_t>(std::countl_zero(bits));
        offset = MarkedLine(line).Offset();
    }
    const size_t walk = index - line;
    const size_t walked = m_walked.fetch_add(walk, std::memory_order_relaxed) + walk;
    if (walk > kLongWalk || walked > kWalkBudget + m_count / 16) {
        MakeRecordsNow();
        return At(pos);
    }
    for (; line < index; ++line) {
        const void* feed = std::memchr(data + offset, '\n', m_size - offset);
        assert(feed);
        offset = static_cast<size_t>(static_cast<const char*>(feed) - data) + 1;
    }
    return LineFrom(offset);
}

std::string_view TzLineList::LineFrom(size_t offset) const {
    const char* data = m_bytes.get();
    const void* feed = std::memchr(data + offset, '\n', m_size - offset);
    size_t end = feed ? static_cast<size_t>(static_cast<const char*>(feed) - data) : m_size;
    if (feed && end > offset && data[end - 1] == '\r') --end;
    return {data + offset, end - offset};
}

void TzLineList::MakeRecordsNow() const {
    std::lock_guard<std::mutex> lock(m_recordsMade);
    if (!m_surveyed.load(std::memory_order_relaxed)) return;
    // The records belong to the list's lines, not to what a reader sees of
    // them: making them changes no answer, so a reader may make them.
    auto& self = const_cast<TzLineList&>(*this);
    self.MakeRecords();
    assert(m_lines.size() == m_count);
    m_surveyed.store(false, std::memory_order_release);
}

void TzLineList::MakeRecordsToChange() {
    if (!IsSurveyed()) return;
    MakeRecordsNow();
    std::vector<tz::detail::TopicMarkedLine>().swap(m_marked);
    std::vector<uint64_t>().swap(m_markBits);
    std::vector<uint32_t>().swap(m_markRank);
}
