// The lines of a topic file in memory, in file order, each with a handle that
// stays valid while other lines are inserted or removed. Nodes keep the
// handles of their statement lines (TzLinePos, tz/TzNode.h), so that a
// statement can be replaced in place long after the file was read.
//
// Handles are positive and given from a counter; 0 means "no line". A handle
// is not given twice, so a handle kept past the removal of its line (or past
// Clear) names no line.
//
// Storage: a loaded file's bytes stay in one block, and each of its lines is
// a view into that block until the line is given another text; lines given
// by Append, Insert or Replace own their text. Every line has a record of 16
// bytes in one array, indexed by handle, with the order kept as links between
// records; a removed line's record stays, unused, until the list is cleared
// or loaded again. Clearing frees a few blocks, not one per line.
//
// A load makes no records: one pass over the bytes counts the lines and notes
// the start and end lines (with a bit per line saying which are marked), and
// the loaded lines are answered from that, the text of a line between marked
// lines found from the marked line before it. The records are made at the
// first change, or once lines far from a marked line, or many lines in all,
// were asked for; the handles stay the same.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tz/kb/TzNode.h"

// What a scanner of topic lines looks for first: whether the line is a start
// or an end line (tz::IsStartLine, tz::IsEndLine). Set whenever a line is
// given its text.
enum class TzLineMark : uint8_t { None = 0, Start = 1, End = 2 };

namespace tz::detail {
// A start or end line of a topic file's bytes: where its text starts, its
// length, its index among the lines and its mark.
class TopicMarkedLine {
public:
    TopicMarkedLine(size_t offset, size_t length, size_t line, int mark)
        : m_offset(static_cast<uint32_t>(offset)), m_length(static_cast<uint32_t>(length)),
          m_lineAndMark(static_cast<uint32_t>(line) | uint32_t(mark) << kMarkShift) {}
    size_t Offset() const { return m_offset; }
    size_t Length() const { return m_length; }
    size_t Line() const { return m_lineAndMark & kLineMask; }
    TzLineMark Mark() const { return static_cast<TzLineMark>(m_lineAndMark >> kMarkShift); }
    // The same line with `lines` more lines before it.
    void MoveDown(size_t lines) { m_lineAndMark += static_cast<uint32_t>(lines); }

    // Lines and offsets reach below 2^30 and 2^32.
    static constexpr int kMarkShift = 30;
    static constexpr uint32_t kLineMask = (1u << kMarkShift) - 1;

private:
    uint32_t m_offset;
    uint32_t m_length;
    uint32_t m_lineAndMark;
};

// Topic files from this size on are surveyed in stretches side by side, and
// their marked lines' texts are fetched ahead when visited.
inline constexpr size_t kLargeTopicBytes = size_t(512) << 10;
}  // namespace tz::detail

class TzLineList {
public:
    TzLineList();
    ~TzLineList();
    TzLineList(const TzLineList&) = delete;
    TzLineList& operator=(const TzLineList&) = delete;

    size_t size() const { return m_count; }
    // A number that changes whenever a line is given, changed or removed, or
    // the list is loaded or cleared: equal numbers mean the same lines.
    uint64_t Version() const { return m_version; }
    bool empty() const { return m_count == 0; }
    // Drops every line.
    void Clear();

    // Replaces every line by the lines of a topic file's bytes, split by the
    // rule of tz::ReadTopicLines. The list keeps the block.
    void Load(std::unique_ptr<char[]> bytes, size_t size);
    // The same for bytes held elsewhere: they are copied into one block.
    void Load(std::string_view bytes);
    // Replaces every line by the texts, copied into one block.
    void Assign(std::span<const std::string> texts);

    // The handles of the first and last line; 0 when empty.
    TzLinePos First() const {
        if (IsSurveyed()) return m_count > 0 ? m_base : 0;
        return m_head < 0 ? 0 : HandleOf(m_head);
    }
    TzLinePos Last() const {
        if (IsSurveyed()) return m_count > 0 ? HandleOf(static_cast<int32_t>(m_count - 1)) : 0;
        return m_tail < 0 ? 0 : HandleOf(m_tail);
    }
    // The line after / before a line; 0 at the ends and for an unknown handle.
    TzLinePos Next(TzLinePos pos) const {
        if (IsSurveyed()) {
            const int64_t index = SurveyedIndex(pos);
            return index >= 0 && index + 1 < static_cast<int64_t>(m_count) ? pos + 1 : 0;
        }
        const Line* line = Record(pos);
        return line && line->next >= 0 ? HandleOf(line->next) : 0;
    }
    TzLinePos Prev(TzLinePos pos) const {
        if (IsSurveyed()) return SurveyedIndex(pos) > 0 ? pos - 1 : 0;
        const Line* line = Record(pos);
        return line && line->prev >= 0 ? HandleOf(line->prev) : 0;
    }
    bool Contains(TzLinePos pos) const { return IsSurveyed() ? SurveyedIndex(pos) >= 0 : Record(pos) != nullptr; }

    // The text of a line; empty for an unknown handle. The view stays valid
    // until that line is replaced or removed, or the list is cleared or
    // loaded; changes to other lines leave it alone.
    std::string_view At(TzLinePos pos) const {
        if (IsSurveyed()) return SurveyedText(pos);
        const Line* line = Record(pos);
        return line ? Text(*line) : std::string_view();
    }
    // The line's mark; None for an unknown handle.
    TzLineMark Mark(TzLinePos pos) const {
        if (IsSurveyed()) return SurveyedMark(pos);
        const Line* line = Record(pos);
        return line ? static_cast<TzLineMark>((line->info >> kMarkShift) & kMarkMask) : TzLineMark::None;
    }

    // From the line `pos` on (pos itself included), the first line with a
    // mark; 0 when none follows or pos is unknown. `passed` becomes the
    // number of lines before it and `last` the last of them (0: none).
    TzLinePos NextMarked(TzLinePos pos, int& passed, TzLinePos& last) const;
    // From the line `pos` on (pos itself included), each marked line in
    // order: visit(handle, mark, passed, text), with `passed` the lines
    // since the marked line before it (or since pos) and text() giving the
    // line's text (as At), until visit returns false;
    // returns the handle of that line. When none is left: 0, with `after`
    // the lines after the last marked one and `last` the last line (0: none).
    template <class Visit>
    TzLinePos VisitMarked(TzLinePos pos, int& after, TzLinePos& last, Visit&& visit) const;

    // Gives a line another text; false for an unknown handle.
    bool Replace(TzLinePos pos, std::string text);
    TzLinePos Append(std::string text);
    // Inserts after the line `pos`; at the front when pos is 0. 0 when pos is unknown.
    TzLinePos InsertAfter(TzLinePos pos, std::string text);
    // Inserts before the line `pos`; at the end when pos is 0. 0 when pos is unknown.
    TzLinePos InsertBefore(TzLinePos pos, std::string text);
    // Removes a line; returns the handle of the line that followed it (0 at
    // the end or for an unknown handle).
    TzLinePos Remove(TzLinePos pos);

    // Every text in order.
    std::vector<std::string> Texts() const;
    // The lines as the bytes of a topic file (tz::WriteTopicLines).
    std::string FileBytes() const;
    // The sum of the lengths of all lines (line ends not counted).
    size_t TextLength() const;

private:
    // offset: into the block, or, for a line that owns its text, the index
    // of its text in m_owned. info: the length of a view (low bits), the
    // mark and the owned bit. prev/next: record indexes, -1 at the ends;
    // prev is kRemoved once the line is gone.
    struct Line {
        uint32_t offset;
        uint32_t info;
        int32_t prev;
        int32_t next;
    };
    static constexpr uint32_t kOwned = 0x80000000u;
    static constexpr int kMarkShift = 29;
    static constexpr uint32_t kMarkMask = 0x3u;
    static constexpr uint32_t kLengthMask = (1u << kMarkShift) - 1;
    static constexpr int32_t kRemoved = -2;

    TzLinePos HandleOf(int32_t index) const { return m_base + index; }
    const Line* Record(TzLinePos pos) const {
        const int64_t index = int64_t(pos) - m_base;
        if (pos <= 0 || index < 0 || index >= static_cast<int64_t>(m_lines.size())) return nullptr;
        const Line& line = m_lines[static_cast<size_t>(index)];
        return line.prev == kRemoved ? nullptr : &line;
    }
    Line* Record(TzLinePos pos) { return const_cast<Line*>(static_cast<const TzLineList*>(this)->Record(pos)); }
    std::string_view Text(const Line& line) const {
        if (line.info & kOwned) return *m_owned[line.offset];
        return {m_bytes.get() + line.offset, line.info & kLengthMask};
    }

    // Drops the lines and the block; handles go on from the counter.
    void Reset();
    // After Reset: a line as a view into m_bytes, put after the others, and,
    // once all are there, the ends of the order.
    void AddView(size_t offset, size_t length);
    void LinkViews();
    // A record for each line of m_bytes.
    void MakeRecords();

    // ---- a loaded file answered from its survey, before any record is made
    bool IsSurveyed() const { return m_surveyed.load(std::memory_order_acquire); }
    // The line index of a handle while surveyed; -1 for an unknown handle.
    int64_t SurveyedIndex(TzLinePos pos) const {
        const int64_t index = int64_t(pos) - m_base;
        return pos > 0 && index >= 0 && index < static_cast<int64_t>(m_count) ? index : -1;
    }
    // Takes the survey of m_bytes; false when the lines are too many for it
    // or the bytes too large.
    bool TakeSurvey();
    // The number of marked lines before a line.
    size_t MarkedBefore(size_t index) const;
    bool IsMarkedLine(size_t index) const { return (m_markBits[index >> 6] >> (index & 63)) & 1; }
    // The entry of m_marked of a marked line.
    const tz::detail::TopicMarkedLine& MarkedLine(size_t index) const;
    std::string_view SurveyedText(TzLinePos pos) const;
    // The text of the line that starts at offset.
    std::string_view LineFrom(size_t offset) const;
    std::string_view MarkedText(const tz::detail::TopicMarkedLine& marked) const {
        return {m_bytes.get() + marked.Offset(), marked.Length()};
    }
    TzLineMark SurveyedMark(TzLinePos pos) const;
    TzLinePos SurveyedNextMarked(TzLinePos pos, int& passed, TzLinePos& last) const;
    // The lines as ForEachTopicLine gives them from m_bytes.
    template <class Take>
    void ForEachSurveyedLine(Take&& take) const;
    // Makes the records of a surveyed list: for a reader, keeping the survey
    // for readers on other threads; before a change, dropping it.
    void MakeRecordsNow() const;
    void MakeRecordsToChange();
    // The owned text of a line set to text; the line's old text is released.
    void SetOwned(Line& line, std::string text);
    void ReleaseOwned(Line& line);
    // A new line before the record `before` (-1: at the end).
    TzLinePos Place(int32_t before, std::string text);

    std::unique_ptr<char[]> m_bytes;
    size_t m_size = 0;                             // of m_bytes
    std::vector<Line> m_lines;                     // by handle - m_base
    std::vector<std::unique_ptr<std::string>> m_owned;
    std::vector<uint32_t> m_freeOwned;             // unused entries of m_owned
    int32_t m_head = -1;
    int32_t m_tail = -1;
    size_t m_count = 0;
    size_t m_textLength = 0;
    uint64_t m_version = 0;
    bool m_inOrder = true;  // record i is the i-th line, and none is removed
    TzLinePos m_base = 1;  // the handle of record 0

    // While surveyed (no records yet): the start and end lines in order, a
    // bit per line for them, the number of them before each word of bits,
    // and the lines walked over to find texts, which in the end makes the
    // records. Kept until the list changes, cleared or loaded.
    mutable std::atomic<bool> m_surveyed{false};
    std::vector<tz::detail::TopicMarkedLine> m_marked;
    std::vector<uint64_t> m_markBits;
    std::vector<uint32_t> m_markRank;
    mutable std::atomic<size_t> m_walked{0};
    mutable std::mutex m_recordsMade;
};

template <class Visit>
TzLinePos TzLineList::VisitMarked(TzLinePos pos, int& after, TzLinePos& last, Visit&& visit) const {
    after = 0;
    last = 0;
    if (!IsSurveyed()) {
        for (TzLinePos p = NextMarked(pos, after, last); p; p = NextMarked(Next(p), after, last)) {
            if (!visit(p, Mark(p), after, [&] { return At(p); })) return p;
        }
        return 0;
    }
    const int64_t from = SurveyedIndex(pos);
    if (from < 0) return 0;
    size_t next = static_cast<size_t>(from);
    // In a large file the text of a marked line further on is fetched while
    // the ones before it are visited: the lines are far apart, and the
    // survey may have read them on other cores. A small file's lines are
    // still at hand from the survey.
    const size_t count = m_marked.size();
    const bool fetchAhead = m_size >= tz::detail::kLargeTopicBytes;
    constexpr size_t kAhead = 8;
    for (size_t k = MarkedBefore(next); k < count; ++k) {
        if (fetchAhead && k + kAhead < count) {
            const tz::detail::TopicMarkedLine& further = m_marked[k + kAhead];
            __builtin_prefetch(m_bytes.get() + further.Offset());
            __builtin_prefetch(m_bytes.get() + further.Offset() + further.Length());
        }
        const tz::detail::TopicMarkedLine& marked = m_marked[k];
        const size_t line = marked.Line();
        const TzLinePos p = HandleOf(static_cast<int32_t>(line));
        if (!visit(p, marked.Mark(), static_cast<int>(line - next), [&] { return MarkedText(marked); }))
            return p;
        next = line + 1;
    }
    after = static_cast<int>(m_count - next);
    if (after > 0) last = HandleOf(static_cast<int32_t>(m_count - 1));
    return 0;
}

