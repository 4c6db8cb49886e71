// Test helpers: the bytes an object stores through the archive, and loading an
// object from given bytes.
#pragma once

#include <initializer_list>
#include <string>

#include "tz/platform/Archive.h"
#include "tz/platform/Object.h"

inline std::string TzBytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(char(b));
    return s;
}

inline std::string TzStoreBytes(CObject& obj) {
    TzMemoryStream out;
    CArchive ar(out, CArchive::store);
    obj.Serialize(ar);
    return out.Data();
}

// Loads the object from the bytes; returns how many bytes were read.
inline size_t TzLoadBytes(CObject& obj, const std::string& bytes,
                          CArchive::Limits limits = CArchive::Limits{}) {
    TzMemoryStream in(bytes);
    CArchive ar(in, CArchive::load, limits);
    obj.Serialize(ar);
    return in.Position();
}
