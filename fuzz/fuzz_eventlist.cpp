// Feeds arbitrary bytes as the event table "EList.dbf" read by the event
// list: one record per counted line, the timer period and the status line
// must come out without a fault, and the table must round-trip byte for byte.
// No main frame is set, so no event runs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TextTableFuzz.h"
#include "tz/core/TzEvent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzztext::App();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = "C:\\KB1\\EList.dbf";
    fuzztext::WriteFile(path, bytes);

    CTzEvent events;  // loads the table
    CTzDBFile table;
    table.SetText(bytes);
    fuzztext::Require(events.GetRecords().size() == static_cast<std::size_t>(table.CountLines()),
                      "one event record per counted line");
    fuzztext::RequireOneLineRule(table);
    TzEventPeriod(events.GetRecords(), true);
    for (const TzEventRecord& record : events.GetRecords()) {
        TzEventDue(record, 3600, "12:00:00");
        TzSplitCommandWords(record.Field(8));
    }
    std::string status;
    events.GetStatusText(status);
    fuzztext::RequireRoundTrip(path);
    return 0;
}
