// Small text helpers of the node view's screen reports: printf-style lines,
// rule lines of dash groups and headers padded to a width.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace tzreport {

// The text printf makes of the pattern and arguments (any length).
inline std::string Printf(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list copy;
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, pattern, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(copy);
        return out;
    }
    if (n < static_cast<int>(sizeof small)) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), pattern, copy);
        out.resize(static_cast<size_t>(n));
    }
    va_end(copy);
    return out;
}

// Groups of dashes separated by single blanks, with a trailing blank when asked.
inline std::string Rule(std::initializer_list<int> groups, bool trailingBlank = false) {
    std::string out;
    for (int g : groups) {
        if (!out.empty()) out += ' ';
        out.append(static_cast<size_t>(g), '-');
    }
    if (trailingBlank) out += ' ';
    return out;
}

// The text padded with blanks to `width` characters (a longer one unchanged).
inline std::string Pad(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Report line numbers: at least three digits with leading zeros.
inline std::string Number(int n) { return Printf("%.3d", n); }

}  // namespace tzreport
