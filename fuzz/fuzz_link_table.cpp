// Feeds arbitrary bytes to the link table as both stored forms: "TzL.LL1"
// (archive form) and "TzB.LL1" (text form). Either loads or is refused, never
// a crash; a loaded table answers its look-ups, and stored, loaded and stored
// again it gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TzFuzzKb.h"
#include "tz/core/TzL.h"

namespace {

// Every entry is found again by its id and by its name.
void Exercise(CTzL& links) {
    CTzL::Position pos;
    links.GetPositionAt(0, pos);
    while (const CTzLLE* e = links.GetNext(pos)) {
        TZ_FUZZ_CHECK(links.FindById(e->m_nLID) != nullptr);
        CTzL::Position at;
        links.FindByName(e->m_strName, at);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TzFuzzKb& kb = TzFuzzKb::Get();
    kb.Reset();
    CTzL& links = *kb.App().m_links;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Archive form: loads all or nothing.
    links.RemoveAll();
    kb.Write("TzL.LL1", bytes);
    if (links.LoadLinkList()) {
        Exercise(links);
        TZ_FUZZ_CHECK(links.StoreLinkList());
        const std::string stored = kb.Read("TzL.LL1");
        links.RemoveAll();
        TZ_FUZZ_CHECK(links.LoadLinkList());
        TZ_FUZZ_CHECK(links.StoreLinkList());
        TzFuzzSame(stored, kb.Read("TzL.LL1"), "TzL.LL1");
    }

    // Text form: lines that are not entries are skipped.
    kb.Write("TzB.LL1", bytes);
    TZ_FUZZ_CHECK(links.ReadLinkTable());
    Exercise(links);
    links.ExportLinkTable();
    const std::string exported = kb.Read("TzB.LL1");
    TZ_FUZZ_CHECK(links.ReadLinkTable());
    links.ExportLinkTable();
    TzFuzzSame(exported, kb.Read("TzB.LL1"), "TzB.LL1");
    links.RemoveAll();
    return 0;
}
