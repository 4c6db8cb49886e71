#include "tz/kb/TzLineList.h"

#include <iterator>
#include <limits>

namespace {
const std::string kNoText;
}

void TzLineList::Clear() {
    m_lines.clear();
    m_index.clear();
    // Handles go on from where they were, so that a handle kept from before
    // names no line at all rather than another one; they start again only
    // when the counter runs out.
    if (m_nextHandle > std::numeric_limits<TzLinePos>::max() / 2) m_nextHandle = 1;
}

TzLinePos TzLineList::First() const { return m_lines.empty() ? 0 : m_lines.front().handle; }
TzLinePos TzLineList::Last() const { return m_lines.empty() ? 0 : m_lines.back().handle; }

TzLinePos TzLineList::Next(TzLinePos pos) const {
    auto found = m_index.find(pos);
    if (found == m_index.end()) return 0;
    auto next = std::next(found->second);
    return next == m_lines.end() ? 0 : next->handle;
}

TzLinePos TzLineList::Prev(TzLinePos pos) const {
    auto found = m_index.find(pos);
    if (found == m_index.end() || found->second == m_lines.begin()) return 0;
    return std::prev(found->second)->handle;
}

const std::string* TzLineList::Find(TzLinePos pos) const {
    auto found = m_index.find(pos);
    return found == m_index.end() ? nullptr : &found->second->text;
}

std::string* TzLineList::Find(TzLinePos pos) {
    auto found = m_index.find(pos);
    return found == m_index.end() ? nullptr : &found->second->text;
}

const std::string& TzLineList::At(TzLinePos pos) const {
    const std::string* text = Find(pos);
    return text ? *text : kNoText;
}

TzLinePos TzLineList::Place(Iter before, std::string text) {
    TzLinePos handle = m_nextHandle++;
    Iter placed = m_lines.insert(before, Line{handle, std::move(text)});
    m_index.emplace(handle, placed);
    return handle;
}

TzLinePos TzLineList::Append(std::string text) { return Place(m_lines.end(), std::move(text)); }

TzLinePos TzLineList::InsertAfter(TzLinePos pos, std::string text) {
    if (pos == 0) return Place(m_lines.begin(), std::move(text));
    auto found = m_index.find(pos);
    if (found == m_index.end()) return 0;
    return Place(std::next(found->second), std::move(text));
}

TzLinePos TzLineList::InsertBefore(TzLinePos pos, std::string text) {
    if (pos == 0) return Place(m_lines.end(), std::move(text));
    auto found = m_index.find(pos);
    if (found == m_index.end()) return 0;
    return Place(found->second, std::move(text));
}

TzLinePos TzLineList::Remove(TzLinePos pos) {
    auto found = m_index.find(pos);
    if (found == m_index.end()) return 0;
    Iter next = m_lines.erase(found->second);
    m_index.erase(found);
    return next == m_lines.end() ? 0 : next->handle;
}

std::vector<std::string> TzLineList::Texts() const {
    std::vector<std::string> texts;
    texts.reserve(m_lines.size());
    for (const Line& line : m_lines) texts.push_back(line.text);
    return texts;
}

size_t TzLineList::TextLength() const {
    size_t length = 0;
    for (const Line& line : m_lines) length += line.text.size();
    return length;
}
