// The lines of a topic file in memory, in file order, each with a handle that
// stays valid while other lines are inserted or removed. Nodes keep the
// handles of their statement lines (TzLinePos, tz/TzNode.h), so that a
// statement can be replaced in place long after the file was read.
//
// Handles are positive and given from a counter; 0 means "no line". A handle
// is not given twice, so a handle kept past the removal of its line (or past
// Clear) names no line.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "tz/kb/TzNode.h"

class TzLineList {
public:
    TzLineList() = default;
    TzLineList(const TzLineList&) = delete;
    TzLineList& operator=(const TzLineList&) = delete;

    size_t size() const { return m_lines.size(); }
    bool empty() const { return m_lines.empty(); }
    // Drops every line.
    void Clear();

    // The handles of the first and last line; 0 when empty.
    TzLinePos First() const;
    TzLinePos Last() const;
    // The line after / before a line; 0 at the ends and for an unknown handle.
    TzLinePos Next(TzLinePos pos) const;
    TzLinePos Prev(TzLinePos pos) const;
    bool Contains(TzLinePos pos) const { return m_index.count(pos) != 0; }

    // The text of a line; null for an unknown handle.
    const std::string* Find(TzLinePos pos) const;
    std::string* Find(TzLinePos pos);
    // The text of a line; an empty text for an unknown handle.
    const std::string& At(TzLinePos pos) const;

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
    // The sum of the lengths of all lines (line ends not counted).
    size_t TextLength() const;

private:
    struct Line {
        TzLinePos handle;
        std::string text;
    };
    using Iter = std::list<Line>::iterator;

    TzLinePos Place(Iter before, std::string text);

    std::list<Line> m_lines;
    std::unordered_map<TzLinePos, Iter> m_index;
    TzLinePos m_nextHandle = 1;
};
