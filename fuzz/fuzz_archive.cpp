// Feeds arbitrary bytes to the archive reader: texts, counts, lists and tagged
// objects must end in a value or a CArchiveException, never a crash or an
// unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tz/platform/Archive.h"
#include "tz/platform/Object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TzMemoryStream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    CArchive::Limits limits;
    limits.maxString = 1 << 20;
    limits.maxCount = 1 << 16;
    CArchive ar(in, CArchive::load, limits);
    // A back-reference returns an object read before: own each one once.
    std::set<CObject*> objects;
    try {
        for (int i = 0; i < 16; ++i) {
            switch ((data[0] >> (i % 4 * 2)) & 3) {
            case 0: ar.ReadString(); break;
            case 1: { std::vector<std::string> l; ar.ReadStringList(l); break; }
            case 2: ar.ReadCount(); break;
            case 3: objects.insert(ar.ReadObject(nullptr)); break;
            }
        }
    } catch (const CArchiveException&) {
    }
    for (CObject* o : objects) delete o;
    return 0;
}
