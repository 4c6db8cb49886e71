// Feeds arbitrary bytes to the file table as both stored forms: "TzF.FL1"
// (archive form) and "TzB.FL1" (text form). Either loads or is refused, never
// a crash; a loaded table answers its look-ups, and stored, loaded and stored
// again it gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TzFuzzKb.h"
#include "tz/core/TzF.h"

namespace {

// Every entry is found again by its id; names are looked up as the tables do.
void Exercise(CTzF& files) {
    for (int i = 0; i < files.GetCount(); ++i) {
        const CTzFLE* e = files.GetFileAt(i);
        TZ_FUZZ_CHECK(e != nullptr);
        TZ_FUZZ_CHECK(files.FindById(e->m_nFID) != nullptr);
        uint16_t id = 0;
        files.GetFileId(id, e->m_strName);
        files.GetDirId(e->m_strName);
        std::string name;
        files.GetFileName(e->m_nFID, name);
    }
    std::string status;
    files.GetStatusText(status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TzFuzzKb& kb = TzFuzzKb::Get();
    kb.Reset();
    CTzF& files = *kb.App().m_files;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Archive form: loads all or nothing.
    files.RemoveAll();
    kb.Write("TzF.FL1", bytes);
    if (files.LoadFileList()) {
        Exercise(files);
        TZ_FUZZ_CHECK(files.StoreFileList());
        const std::string stored = kb.Read("TzF.FL1");
        files.RemoveAll();
        TZ_FUZZ_CHECK(files.LoadFileList());
        TZ_FUZZ_CHECK(files.StoreFileList());
        TzFuzzSame(stored, kb.Read("TzF.FL1"), "TzF.FL1");
    }

    // Text form: lines that are not entries are skipped.
    kb.Write("TzB.FL1", bytes);
    TZ_FUZZ_CHECK(files.ReadFileTable());
    Exercise(files);
    files.ExportFileTable();
    const std::string exported = kb.Read("TzB.FL1");
    TZ_FUZZ_CHECK(files.ReadFileTable());
    files.ExportFileTable();
    TzFuzzSame(exported, kb.Read("TzB.FL1"), "TzB.FL1");
    files.RemoveAll();
    return 0;
}
