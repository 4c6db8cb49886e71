#include "tz/platform/Pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace tz {

void PrepareWrite(const void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (page == 0 || data == nullptr || bytes < 16 * page) return;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + page - 1) & ~(page - 1);
    const uintptr_t last = (begin + bytes) & ~(page - 1);
    // A failure (an older system) leaves the pages to come as they are written.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace tz
