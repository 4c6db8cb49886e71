// Feeds arbitrary bytes to the knowledge base's archive-form lists; the first
// byte picks the list (its low two bits), the rest is the file:
//   0  the pointer list "TzB.PL1"
//   1  a word list "<name>.WL1" of the application's "Prp" folder
//   2  a user's focus list "USR\U01\Focus.bin"
//   3  an index list (the keyed names and their record numbers)
// Each file is written into the private knowledge base and loaded through the
// list's own reader: a damaged file leaves the list empty, never a crash. The
// loaded list is stored, loaded again and stored again: the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TzFuzzKb.h"
#include "tz/core/TzFocus.h"
#include "tz/core/TzWords.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzRList.h"
#include "tz/kb/TzTableSupport.h"

namespace {

// Runs `load` (load the file, then store it) twice; the file `read` gives
// after each run is the same.
template <class Load, class Read>
void RoundTrip(Load load, Read read, const char* what) {
    load();
    const std::string first = read();
    load();
    TzFuzzSame(first, read(), what);
}

void PointerList(TzFuzzKb& kb, const std::string& file) {
    kb.Write("TzB.PL1", file);
    RoundTrip(
        [] {
            CTzPList list;  // loads the file
            std::string status;
            list.GetListStatus(status);
            list.SetModified(true);
            TZ_FUZZ_CHECK(list.SaveModified());
        },
        [&] { return kb.Read("TzB.PL1"); }, "TzB.PL1");
}

void WordList(TzFuzzKb& kb, const std::string& file) {
    kb.WritePrp("Fuzz.WL1", file);
    RoundTrip(
        [] {
            CTzWords words("Fuzz.WL1");
            std::string status;
            words.GetStatusText(status);
            words.SetModified(true);
            TZ_FUZZ_CHECK(words.SaveModified());
        },
        [&] { return kb.ReadPrp("Fuzz.WL1"); }, "Fuzz.WL1");
}

void FocusList(TzFuzzKb& kb, const std::string& file) {
    kb.Write("USR/U01/Focus.bin", file);
    RoundTrip(
        [] {
            CTzFocus focus;  // loads the user's file
            std::string out;
            focus.ListEntries(out, 20);
            for (int i = 0; i <= focus.GetCount(); ++i) focus.GetEntryText(size_t(i));
            TZ_FUZZ_CHECK(focus.StoreFocus());
        },
        [&] { return kb.Read("USR/U01/Focus.bin"); }, "Focus.bin");
}

// Walks every look-up of a loaded index list.
void ExerciseIndex(CTzRList& list) {
    for (size_t i = 0; i < list.GetCount(); ++i) {
        const CTzRLE* e = list.GetAt(i);
        TZ_FUZZ_CHECK(list.FindName(e->GetName()) != nullptr || e->GetName().empty());
        list.FindId(e->GetId());
        list.FindLeafName(e->GetLeafName());
    }
    for (size_t i = 0; i < 2 * list.GetCount() + 2 && i < 64; ++i) list.FindNextNumber("");
}

void IndexList(TzFuzzKb& kb, const std::string& file) {
    kb.Write("Fuzz.idx", file);
    const std::string path = kb.App().GetTzBaseDir() + "Fuzz.idx";
    auto load = [&](CTzRList& list) {
        std::string bytes;
        TZ_FUZZ_CHECK(tztable::ReadWhole(path, bytes));
        return tztable::LoadArchive(bytes, [&](CArchive& ar) { list.Serialize(ar); }, nullptr);
    };
    auto store = [&](CTzRList& list) {
        TZ_FUZZ_CHECK(tztable::StoreArchive(path, [&](CArchive& ar) { list.Serialize(ar); }, nullptr));
    };
    {
        CTzRList list;
        if (!load(list)) return;
        ExerciseIndex(list);
        store(list);
    }
    const std::string stored = kb.Read("Fuzz.idx");
    CTzRList list;
    TZ_FUZZ_CHECK(load(list));
    store(list);
    TzFuzzSame(stored, kb.Read("Fuzz.idx"), "index list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    TzFuzzKb& kb = TzFuzzKb::Get();
    kb.Reset();
    const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] & 3) {
    case 0: PointerList(kb, file); break;
    case 1: WordList(kb, file); break;
    case 2: FocusList(kb, file); break;
    case 3: IndexList(kb, file); break;
    }
    return 0;
}
