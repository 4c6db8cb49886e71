// Feeds arbitrary bytes as the action table "AList.dbf": the list loads it,
// finds the pending records by their first argument, adds an action whose
// first argument is new (every earlier line unchanged, the new one found),
// and the table saved and loaded again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TextTableFuzz.h"
#include "tz/core/TzAList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzztext::App();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = "C:\\KB1\\AList.dbf";
    fuzztext::WriteFile(path, bytes);
    {
        CTzAList list;
        list.SetMode(2);  // nothing is written back on its own
        CTzDBFile& table = list.GetTable();
        fuzztext::Require(table.GetText() == bytes, "the list loads every byte");
        fuzztext::RequireOneLineRule(table);
        const std::vector<std::string> before = fuzztext::LinesOf(table);
        for (int n = 1; n <= static_cast<int>(before.size()) && n <= 8; ++n) {
            table.GetLine(n);
            if (const std::string* first = table.GetField(7)) {
                int count = 0;
                list.FindPending(*first, count);
            }
        }
        std::string status;
        list.GetStatusText(status);

        const std::string first = "Fuzz-" + std::to_string(size);
        int count = 0;
        if (!list.FindPending(first, count) && list.AddAction("RunProcess", first, "b", "c")) {
            std::vector<std::string> after = fuzztext::LinesOf(table);
            fuzztext::Require(after.size() == before.size() + 1, "an added action is one more line");
            after.pop_back();
            fuzztext::Require(after == before, "adding an action keeps every other line");
            fuzztext::Require(list.FindPending(first, count), "an added action is found");
        }
    }
    fuzztext::RequireRoundTrip(path);
    return 0;
}
