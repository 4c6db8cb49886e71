// Whole files for tests and benches, bytes as they are: no line-end or
// character-set translation either way. Needs only the standard library, so
// every layer's tests and the benches share it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The file's bytes; empty when it is missing or cannot be read.
inline std::string TzReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file by the bytes, making its folder first where it is missing.
inline void TzWriteFile(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
