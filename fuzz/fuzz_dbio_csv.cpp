// Feeds arbitrary bytes to the record-file reader: every row is either whole
// or refused with a reason, line numbers only grow, no field passes the
// limits, and a whole row written again reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TzCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const tz::dbio::CsvLimits limits{1u << 16, 500, 40, 256};
    tz::dbio::CsvReader reader(bytes, limits);
    int line = 0;
    for (tz::dbio::CsvRow row; reader.Next(row);) {
        if (row.line <= line) __builtin_trap();
        line = row.line;
        if (!row.refused.empty()) continue;
        if (row.fields.empty() || row.fields.size() > 40) __builtin_trap();
        for (const std::string& f : row.fields)
            if (f.size() > 256) __builtin_trap();
        const std::string written = tz::dbio::CsvLine(row.fields);
        tz::dbio::CsvReader again(written);
        tz::dbio::CsvRow back;
        if (!again.Next(back) || back.fields != row.fields) __builtin_trap();
        tz::dbio::ToUtf8(row.fields[0]);
    }
    return 0;
}
