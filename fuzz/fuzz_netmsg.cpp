// Feeds arbitrary bytes to the network message loader, one message after
// another as on a connection: each load ends in a message or a
// CArchiveException, never a crash or an unbounded allocation, and every
// message loaded stores and loads again to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tz/kb/TzNetMsg.h"
#include "tz/platform/Archive.h"

namespace {

CArchive::Limits Modest() {
    CArchive::Limits limits;
    limits.maxString = 1 << 16;
    limits.maxCount = 1 << 12;
    return limits;
}

void CheckRoundTrip(CTzNetMsg& msg) {
    TzMemoryStream out;
    {
        CArchive ar(out, CArchive::store);
        msg.Serialize(ar);
    }
    TzMemoryStream in(out.Data());
    CArchive ar(in, CArchive::load, Modest());
    CTzNetMsg again;
    again.Serialize(ar);
    if (again.m_nType != msg.m_nType || again.m_strText != msg.m_strText || again.m_List1 != msg.m_List1 ||
        again.m_List2 != msg.m_List2 || in.Position() != out.Data().size())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TzMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
    CArchive ar(in, CArchive::load, Modest());
    CTzNetMsg msg;
    try {
        while (in.Position() < size) {
            msg.Reset();
            msg.Serialize(ar);
            CheckRoundTrip(msg);
        }
    } catch (const CArchiveException&) {
    }
    return 0;
}
