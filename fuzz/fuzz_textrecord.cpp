// Feeds arbitrary bytes as a text table read through CTzDBFile: counting,
// reading, walking and the table splitter must agree on the lines, the record
// look-up must name a line holding the value, editing any line must leave
// every other line as it was, and the file must round-trip byte for byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TextTableFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzztext::App();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = "C:\\KB1\\Text.dbf";
    fuzztext::WriteFile(path, bytes);

    CTzDBFile table;
    fuzztext::Require(table.LoadTzStr(path, false), "load");
    fuzztext::Require(table.GetText() == bytes, "a load keeps every byte");
    fuzztext::RequireOneLineRule(table);

    const int count = table.CountLines();
    for (int n = 1; n <= count && n <= 8; ++n) {
        table.GetLine(n);
        const std::string* value = table.GetField(3);
        if (value) {
            const std::string wanted = *value;
            int found = 0;
            if (table.FindRecord(wanted, 3, found)) {
                table.GetLine(found);
                const std::string* there = table.GetField(3);
                fuzztext::Require(there && CTzDBFile::MatchKey(*there) == CTzDBFile::MatchKey(wanted),
                                  "FindRecord names a line holding the value");
            }
        }
        fuzztext::RequireEditStaysInItsLine(bytes, n, 2, "E");
        CTzDBFile edited;
        edited.SetText(bytes);
        fuzztext::Require(edited.DeleteLine(n), "a counted line can be deleted");
        fuzztext::Require(edited.CountLines() == count - 1, "a delete removes one line");
        fuzztext::Require(edited.InsertLine("I", n) && edited.CountLines() == count, "an insert adds one line");
        fuzztext::RequireOneLineRule(edited);
    }
    CTzDBFile appended;
    appended.SetText(bytes);
    appended.AppendLine("A<>");
    fuzztext::Require(appended.CountLines() == count + 1, "an append adds one line");
    fuzztext::RequireOneLineRule(appended);

    fuzztext::RequireRoundTrip(path);
    return 0;
}
