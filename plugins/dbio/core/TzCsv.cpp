#include "TzCsv.h"

namespace tz::dbio {

CsvReader::CsvReader(std::string_view text, const CsvLimits& limits) : m_text(text), m_limits(limits) {
    if (text.size() > limits.maxBytes) {
        m_fileRefused = "longer than " + std::to_string(limits.maxBytes) + " bytes";
        m_text = {};
        return;
    }
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_pos = 3;  // a byte-order mark
}

void CsvReader::SkipLine() {
    while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
    if (m_pos < m_text.size()) {
        ++m_pos;
        ++m_line;
    }
}

bool CsvReader::Next(CsvRow& row) {
    row = CsvRow{};
    if (m_pos >= m_text.size() || !m_fileRefused.empty()) return false;
    row.line = m_line;
    if (++m_rows > m_limits.maxRows) {
        m_fileRefused = "more than " + std::to_string(m_limits.maxRows) + " rows";
        return false;
    }
    auto refuse = [&](std::string why) {
        row.refused = std::move(why);
        row.fields.clear();
        SkipLine();
        return true;
    };
    std::string field;
    bool quoted = false;     // the field started with a quote
    bool inQuotes = false;   // inside the quotes
    bool afterQuote = false; // the closing quote was read
    while (true) {
        if (m_pos >= m_text.size()) {
            if (inQuotes) return refuse("an unclosed quote");
            row.fields.push_back(std::move(field));
            if (static_cast<int>(row.fields.size()) > m_limits.maxFields)
                return refuse("more than " + std::to_string(m_limits.maxFields) + " fields");
            return true;
        }
        const char c = m_text[m_pos++];
        if (inQuotes) {
            if (c == '"') {
                if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                    field += '"';
                    ++m_pos;
                } else {
                    inQuotes = false;
                    afterQuote = true;
                }
            } else {
                if (c == '\n') ++m_line;
                field += c;
            }
        } else if (c == ',' || c == '\n' || (c == '\r' && m_pos < m_text.size() && m_text[m_pos] == '\n') ||
                   (c == '\r' && m_pos >= m_text.size())) {
            row.fields.push_back(std::move(field));
            field.clear();
            quoted = afterQuote = false;
            if (static_cast<int>(row.fields.size()) > m_limits.maxFields) {
                --m_pos;
                return refuse("more than " + std::to_string(m_limits.maxFields) + " fields");
            }
            if (c == ',') continue;
            if (c == '\r' && m_pos < m_text.size()) ++m_pos;  // the LF of CR LF
            ++m_line;
            return true;
        } else if (afterQuote) {
            --m_pos;
            return refuse("text after a closing quote");
        } else if (c == '"') {
            if (!field.empty() || quoted) {
                --m_pos;
                return refuse("a quote inside an unquoted field");
            }
            quoted = inQuotes = true;
        } else {
            field += c;
        }
        if (field.size() > m_limits.maxFieldBytes) {
            if (inQuotes) {
                // Skip past the quoted field so that its line breaks do not
                // start false rows.
                while (m_pos < m_text.size()) {
                    const char d = m_text[m_pos++];
                    if (d == '\n') ++m_line;
                    if (d != '"') continue;
                    if (m_pos < m_text.size() && m_text[m_pos] == '"') ++m_pos;
                    else break;
                }
            }
            return refuse("a field longer than " + std::to_string(m_limits.maxFieldBytes) + " bytes");
        }
    }
}

std::string CsvField(std::string_view field) {
    // A field that starts with the byte-order mark is quoted too, so that
    // the first field of a file never reads as the mark.
    const bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!field.empty() && (field.front() == ' ' || field.back() == ' ')) ||
                       field.substr(0, 3) == "\xEF\xBB\xBF";
    if (!quote) return std::string(field);
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        line += CsvField(fields[i]);
    }
    return line + "\r\n";
}

bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int more = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= more; ++k) {
            if (i + k >= text.size()) return false;
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

std::string ToUtf8(std::string_view text) {
    if (IsUtf8(text)) return std::string(text);
    std::string out;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> RecordFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t end; (end = line.find("<>", at)) != std::string_view::npos; at = end + 2)
        fields.emplace_back(line.substr(at, end - at));
    return fields;
}

}  // namespace tz::dbio
