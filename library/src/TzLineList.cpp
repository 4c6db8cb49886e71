#include "tz/kb/TzLineList.h"

#include <cstring>
#include <limits>

#include "TopicLineSplit.h"
#include "tz/kb/TopicFormat.h"

namespace {

// The mark of a text. Only a line that starts with ";" and an "s", an "e" or
// a byte outside ASCII as its second character is looked at closely: no
// other line can be a start or an end line.
TzLineMark MarkOf(std::string_view text) {
    if (text.size() < 5 || text[0] != ';') return TzLineMark::None;
    const unsigned char second = static_cast<unsigned char>(text[1]);
    const unsigned char lower = second | 0x20;
    if (lower != 's' && lower != 'e' && second < 0x80) return TzLineMark::None;
    if (tz::IsStartLine(text)) return TzLineMark::Start;
    if (tz::IsEndLine(text)) return TzLineMark::End;
    return TzLineMark::None;
}

uint32_t MarkBits(std::string_view text, int shift) { return static_cast<uint32_t>(MarkOf(text)) << shift; }

}  // namespace

TzLineList::~TzLineList() = default;

// ---------------------------------------------------------------- whole lists

void TzLineList::Reset() {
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
}

void TzLineList::Clear() { Reset(); }

void TzLineList::Load(std::unique_ptr<char[]> bytes, size_t size) {
    Reset();
    const std::string_view view(bytes.get(), size);
    TakeBlock(std::move(bytes), tz::detail::CountLineFeeds(view) + 1);
    tz::detail::ForEachTopicLine(view, [this](size_t offset, size_t length) { AddView(offset, length); });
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
    auto block = std::make_unique_for_overwrite<char[]>(total);
    size_t offset = 0;
    for (const std::string& text : texts) {
        if (!text.empty()) std::memcpy(block.get() + offset, text.data(), text.size());
        offset += text.size();
    }
    TakeBlock(std::move(block), texts.size());
    offset = 0;
    for (const std::string& text : texts) {
        AddView(offset, text.size());
        offset += text.size();
    }
}

void TzLineList::TakeBlock(std::unique_ptr<char[]> block, size_t expectedLines) {
    m_bytes = std::move(block);
    m_lines.reserve(expectedLines);
}

void TzLineList::AddView(size_t offset, size_t length) {
    const std::string_view text(m_bytes.get() + offset, length);
    const auto index = static_cast<int32_t>(m_lines.size());
    Line line{0, 0, m_tail, -1};
    // A line beyond what a record's offset and length reach owns its text.
    if (offset <= std::numeric_limits<uint32_t>::max() && length <= kLengthMask) {
        line.offset = static_cast<uint32_t>(offset);
        line.info = static_cast<uint32_t>(length) | MarkBits(text, kMarkShift);
        m_lines.push_back(line);
    } else {
        m_lines.push_back(line);
        SetOwned(m_lines.back(), std::string(text));
    }
    if (m_tail >= 0) m_lines[static_cast<size_t>(m_tail)].next = index;
    else m_head = index;
    m_tail = index;
    ++m_count;
    m_textLength += length;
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
    m_textLength -= Text(*line).size();
    m_textLength += text.size();
    SetOwned(*line, std::move(text));
    return true;
}

// ---------------------------------------------------------------- order

TzLinePos TzLineList::Place(int32_t before, std::string text) {
    const auto index = static_cast<int32_t>(m_lines.size());
    const int32_t after = before >= 0 ? m_lines[static_cast<size_t>(before)].prev : m_tail;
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
    const int32_t prev = line->prev;
    const int32_t next = line->next;
    m_textLength -= Text(*line).size();
    ReleaseOwned(*line);
    line->prev = kRemoved;
    line->next = -1;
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
