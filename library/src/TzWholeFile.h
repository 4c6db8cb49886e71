// Whole-file reads and writes shared by the text records kept on disk and by
// the path object's empty-file creation. Paths are in drive form or native.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TzFile;

namespace tz::detail {

// Creates the file empty when it does not exist; an existing file is never
// truncated. False when it neither exists nor can be created.
bool CreateFileIfMissing(const std::string& path);

// Reads the whole file into bytes. With create a missing file is created
// empty first and the file is held with writing denied to others while it is
// read; without it the file is read with full sharing. False, bytes
// untouched, when the file cannot be opened or read.
bool ReadWholeFile(const std::string& path, bool create, std::string& bytes);

// The bytes of a whole file in one block.
struct TzFileBlock {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
};

// Reads the whole open file from its start into one block sized from the
// file's length: `length` when the caller has just taken it (a stamp), else
// the file's size. One read, and one more that finds the end only when the
// file changed its length meanwhile. The reads are at offsets: the file's
// position is not moved. False, block untouched, when the file cannot be
// read.
bool ReadOpenFile(TzFile& file, TzFileBlock& block, int64_t length = -1);

// Makes bytes the whole content of the file, atomically: on failure the old
// file is left as it was. Refused while another holder keeps the file open
// with writing denied.
bool WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace tz::detail
