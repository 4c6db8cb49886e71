// Memory about to be written for the first time: its pages are mapped in one
// call ahead of the writes. A page first touched by a write costs a fault of
// its own, which on some machines (virtual ones above all) costs tens of
// microseconds; mapping a run of pages at once costs a small part of that.
#pragma once

#include <cstddef>
#include <vector>

namespace tz {

// Maps the whole pages inside [data, data + bytes) for writing. Runs shorter
// than a few pages, and systems that cannot do it, are left to fault page by
// page as before. The contents are not changed.
void PrepareWrite(const void* data, size_t bytes);

// The room a vector has reserved (its capacity), mapped for its coming
// entries.
template <class T>
void PrepareWrite(const std::vector<T>& list) {
    PrepareWrite(list.data(), list.capacity() * sizeof(T));
}

// A vector of n value-initialised entries whose room was mapped first.
template <class T>
std::vector<T> PreparedVector(size_t n) {
    std::vector<T> list;
    list.reserve(n);
    PrepareWrite(list);
    list.resize(n);
    return list;
}

}  // namespace tz
