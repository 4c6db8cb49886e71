#include "tz/kb/TzLineList.h"

#include <algorithm>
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

TzLineList::~TzLineList() = default;

// ---------------------------------------------------------------- whole lists

void TzLineList::Reset() {
    ++m_version;
    // Handles go on from where they were, so that a handle kept from before
    // names no line at all rather than another one; they start again only
    // when the counter runs out.
    const int64_t next = int64_t(m_base) + static_cast<int64_t>(m_lines.size());
    m_base = next > std::numeric_limits<TzLinePos>::max() / 2 ? 1 : static_cast<TzLinePos>(next);
    std::vector<Line>().swap(m_lines);
    std::vector<std::unique_ptr<std::string>>().swap(m_owned);
    std::vector<uint32_t>().swap(m_freeOwned);
    m_bytes.reset();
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
    // The records are reserved from the lines of the first bytes and, when
    // that falls short, from the lines so far: a few large steps, no pass
    // over all the bytes that counts the lines first.
    const size_t sample = std::min(size, kSampleBytes);
    const size_t sampleLines = tz::detail::CountLineFeeds(std::string_view(m_bytes.get(), sample));
    m_lines.reserve(sample == size ? sampleLines + 1 : GrownCapacity(sampleLines, sample, size));
    tz::detail::ForEachTopicLine(std::string_view(m_bytes.get(), size), [&](size_t offset, size_t length) __attribute__((always_inline)) {
        if (m_lines.size() == m_lines.capacity()) [[unlikely]]
            m_lines.reserve(GrownCapacity(m_lines.size(), offset, size));
        AddView(offset, length);
    });
    LinkViews();
}

size_t TzLineList::GrownCapacity(size_t lines, size_t offset, size_t size) {
    // The bytes still to come hold about as many lines a byte as those
    // before them; a sixteenth more covers the spread.
    const size_t rest = offset > 0 ? (size - offset) / (offset / (lines + 1) + 1) : 0;
    return lines + std::max(rest + rest / 16, lines / 4) + 64;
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
    m_lines.reserve(texts.size());
    size_t offset = 0;
    for (const std::string& text : texts) {
        if (!text.empty()) std::memcpy(m_bytes.get() + offset, text.data(), text.size());
        AddView(offset, text.size());
        offset += text.size();
    }
    LinkViews();
}

void TzLineList::LinkViews() {
    if (m_lines.empty()) return;
    m_lines.back().next = -1;
    m_head = 0;
    m_tail = static_cast<int32_t>(m_lines.size()) - 1;
    m_count = m_lines.size();
}

TzLinePos TzLineList::NextMarked(TzLinePos pos, int& passed, TzLinePos& last) const {
    passed = 0;
    last = 0;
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

TzLinePos TzLineList::Append(std::string text) { return Place(-1, std::move(text)); }

TzLinePos TzLineList::InsertAfter(TzLinePos pos, std::string text) {
    if (pos == 0) return Place(m_head, std::move(text));
    const Line* line = Record(pos);
    if (!line) return 0;
    return Place(line->next, std::move(text));
}

TzLinePos TzLineList::InsertBefore(TzLinePos pos, std::string text) {
    if (pos == 0) return Place(-1, std::move(text));
    if (!Record(pos)) return 0;
    return Place(pos - m_base, std::move(text));
}

TzLinePos TzLineList::Remove(TzLinePos pos) {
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

std::vector<std::string> TzLineList::Texts() const {
    std::vector<std::string> texts;
    texts.reserve(m_count);
    for (int32_t i = m_head; i >= 0; i = m_lines[static_cast<size_t>(i)].next)
        texts.emplace_back(Text(m_lines[static_cast<size_t>(i)]));
    return texts;
}

std::string TzLineList::FileBytes() const {
    std::string bytes;
    bytes.reserve(m_textLength + 2 * m_count);
    for (int32_t i = m_head; i >= 0; i = m_lines[static_cast<size_t>(i)].next)
        tz::AppendTopicLine(bytes, Text(m_lines[static_cast<size_t>(i)]));
    return bytes;
}
