// Record files of the database import and export: comma-separated values as
// RFC 4180 writes them (fields separated by commas, rows ended by CR LF, a
// field holding a comma, quote or line break written between quotes with
// its quotes doubled), in UTF-8.
//
// The reader is bounded: a file past kCsvLimits.maxBytes is refused whole,
// and a row with too many fields or too long a field is refused (with its
// line number and reason) while the reader goes on with the next row.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tz::dbio {

struct CsvLimits {
    std::size_t maxBytes;       // the whole file
    int maxRows;                // rows, the heading included
    int maxFields;              // fields of one row
    std::size_t maxFieldBytes;  // bytes of one field
};

inline constexpr CsvLimits kCsvLimits{64u << 20, 1000000, 1000, 65536};

// One row as read: the line it starts on (from 1), its fields, and why it
// was refused (empty when it was not; then its fields are whole).
struct CsvRow {
    int line = 0;
    std::vector<std::string> fields;
    std::string refused;
};

class CsvReader {
public:
    // The text must outlive the reader: a temporary string is refused.
    CsvReader(std::string_view text, const CsvLimits& limits = kCsvLimits);
    CsvReader(std::string&&, const CsvLimits& = kCsvLimits) = delete;

    // Why the whole file is refused; empty when it can be read.
    const std::string& FileRefused() const { return m_fileRefused; }
    // The next row; false at the end. An empty last line is no row.
    bool Next(CsvRow& row);

private:
    // Skips to the start of the next physical line after a refusal.
    void SkipLine();

    std::string_view m_text;
    CsvLimits m_limits;
    std::size_t m_pos = 0;
    int m_line = 1;
    int m_rows = 0;
    std::string m_fileRefused;
};

// A field as written: quoted when it holds a comma, quote, CR or LF, starts
// or ends with a blank, or starts with the UTF-8 byte-order mark.
std::string CsvField(std::string_view field);
// A row: its fields and CR LF.
std::string CsvLine(const std::vector<std::string>& fields);

bool IsUtf8(std::string_view text);
// 8-bit text as UTF-8: text that is UTF-8 already stays, other text is read
// as Latin-1.
std::string ToUtf8(std::string_view text);

// The fields of a record line as they are (not trimmed): the texts before
// each "<>"; text after the last "<>" is not a field.
std::vector<std::string> RecordFields(std::string_view line);

}  // namespace tz::dbio
