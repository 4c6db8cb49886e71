#include "TzWholeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "tz/platform/File.h"
#include "tz/platform/PathMap.h"

namespace tz::detail {

bool CreateFileIfMissing(const std::string& path) {
    const std::string native = tz::NativePath(path);
    if (native.empty()) return false;
    const int fd = ::open(native.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool ReadWholeFile(const std::string& path, bool create, std::string& bytes) {
    if (create && !CreateFileIfMissing(path)) return false;
    TzFile file;
    if (!file.Open(path, create ? TzFile::modeRead | TzFile::shareDenyWrite : TzFile::modeRead)) return false;
    std::string read;
    if (!file.ReadAll(read)) return false;
    bytes = std::move(read);
    return true;
}

bool ReadOpenFile(TzFile& file, TzFileBlock& block, int64_t length) {
    if (length < 0) length = file.Size();
    if (length < 0) return false;
    // One byte more than the length, so that a read that fills the block
    // tells of a file that grew.
    size_t capacity = static_cast<size_t>(length) + 1;
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    size_t size = 0;
    for (;;) {
        if (size == capacity) {
            auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(larger.get(), bytes.get(), size);
            bytes = std::move(larger);
            capacity *= 2;
        }
        const int64_t read = file.ReadAt(static_cast<int64_t>(size), bytes.get() + size, capacity - size);
        if (read < 0) return false;
        if (read == 0) break;
        size += static_cast<size_t>(read);
        // A read that stops short at the length the file had is at its end:
        // no further read is needed to find it.
        if (size == static_cast<size_t>(length)) break;
    }
    block.bytes = std::move(bytes);
    block.size = size;
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    // Registering as a writer for the duration of the save makes a holder that
    // denies writing refuse it, as every instance of the program expects.
    TzFile writer;
    if (!writer.Open(path, TzFile::modeReadWrite) && writer.Error() != ENOENT) return false;
    return tz::SaveFileAtomic(path, bytes);
}

}  // namespace tz::detail
