// Text decoding of the BibTeX reader: the file's character set and the LaTeX
// accents and escapes of field values.
#include <cstdint>
#include <cstring>

#include "TzBibParser.h"

namespace tzbib {
namespace {

void PutUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Length of the UTF-8 sequence at i, or 0 when it is not well formed.
size_t Utf8Length(std::string_view s, size_t i) {
    const auto c = uint8_t(s[i]);
    if (c < 0x80) return 1;
    size_t n = 0;
    uint32_t code = 0;
    if ((c & 0xE0) == 0xC0) n = 2, code = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, code = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, code = c & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto d = uint8_t(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        code = (code << 6) | (d & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMin[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

bool IsUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8Length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Accented letters: for each accent command the base letters and their
// composed forms, in pairs.
struct Accent {
    char command;
    uint16_t combining;  // the combining mark used when no composed form is known
    const char* bases;
    const uint16_t* composed;
};

constexpr uint16_t kDiaeresis[] = {0xE4, 0xEB, 0xEF, 0xF6, 0xFC, 0xFF, 0xC4, 0xCB, 0xCF, 0xD6, 0xDC, 0x178};
constexpr uint16_t kAcute[] = {0xE1, 0xE9, 0xED, 0xF3, 0xFA, 0xFD, 0xC1, 0xC9, 0xCD, 0xD3, 0xDA, 0xDD,
                               0x107, 0x106, 0x144, 0x143, 0x15B, 0x15A, 0x17A, 0x179, 0x13A, 0x139, 0x155, 0x154};
constexpr uint16_t kGrave[] = {0xE0, 0xE8, 0xEC, 0xF2, 0xF9, 0xC0, 0xC8, 0xCC, 0xD2, 0xD9};
constexpr uint16_t kCircumflex[] = {0xE2, 0xEA, 0xEE, 0xF4, 0xFB, 0xC2, 0xCA, 0xCE, 0xD4, 0xDB,
                                    0x109, 0x11D, 0x125, 0x135, 0x15D, 0x175, 0x177};
constexpr uint16_t kTilde[] = {0xE3, 0xF1, 0xF5, 0xC3, 0xD1, 0xD5, 0x129, 0x169};
constexpr uint16_t kMacron[] = {0x101, 0x113, 0x12B, 0x14D, 0x16B, 0x100, 0x112, 0x12A, 0x14C, 0x16A};
constexpr uint16_t kDot[] = {0x17C, 0x17B, 0x117, 0x116, 0x130, 0x121, 0x10B};
constexpr uint16_t kBreve[] = {0x103, 0x102, 0x11F, 0x11E, 0x16D};
constexpr uint16_t kCaron[] = {0x10D, 0x10C, 0x161, 0x160, 0x17E, 0x17D, 0x11B, 0x11A,
                               0x159, 0x158, 0x148, 0x147, 0x10F, 0x10E, 0x165, 0x164};
constexpr uint16_t kDoubleAcute[] = {0x151, 0x150, 0x171, 0x170};
constexpr uint16_t kCedilla[] = {0xE7, 0xC7, 0x15F, 0x15E, 0x163, 0x162, 0x123, 0x137, 0x13C, 0x146, 0x157};
constexpr uint16_t kOgonek[] = {0x105, 0x104, 0x119, 0x118};
constexpr uint16_t kRing[] = {0xE5, 0xC5, 0x16F, 0x16E};
constexpr uint16_t kNone[] = {0};

constexpr Accent kAccents[] = {
    {'"', 0x308, "aeiouyAEIOUY", kDiaeresis},
    {'\'', 0x301, "aeiouyAEIOUYcCnNsSzZlLrR", kAcute},
    {'`', 0x300, "aeiouAEIOU", kGrave},
    {'^', 0x302, "aeiouAEIOUcghjswy", kCircumflex},
    {'~', 0x303, "anoANOiu", kTilde},
    {'=', 0x304, "aeiouAEIOU", kMacron},
    {'.', 0x307, "zZeEIgc", kDot},
    {'u', 0x306, "aAgGu", kBreve},
    {'v', 0x30C, "cCsSzZeErRnNdDtT", kCaron},
    {'H', 0x30B, "oOuU", kDoubleAcute},
    {'c', 0x327, "cCsStTgklnr", kCedilla},
    {'k', 0x328, "aAeE", kOgonek},
    {'r', 0x30A, "aAuU", kRing},
    {'d', 0x323, "", kNone},
    {'b', 0x331, "", kNone},
};

const Accent* FindAccent(char command) {
    for (const Accent& a : kAccents)
        if (a.command == command) return &a;
    return nullptr;
}

// Letters written as commands of their own.
struct Special {
    const char* name;
    uint16_t code;
};
constexpr Special kSpecials[] = {{"ss", 0xDF}, {"ae", 0xE6}, {"AE", 0xC6}, {"oe", 0x153}, {"OE", 0x152},
                                 {"o", 0xF8},  {"O", 0xD8},  {"aa", 0xE5}, {"AA", 0xC5}, {"l", 0x142},
                                 {"L", 0x141}, {"i", 0x131}, {"j", 0x237},
                                 {"textbraceleft", 0x7B}, {"textbraceright", 0x7D}, {"textbackslash", 0x5C}};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The base letter of an accent at i: "e", "{e}", "\i", "{\i}"; its length,
// 0 when there is none. A dotless i or j counts as the plain letter.
size_t ReadBase(std::string_view s, size_t i, char& base) {
    const bool braced = i < s.size() && s[i] == '{';
    size_t k = braced ? i + 1 : i;
    if (k + 1 < s.size() && s[k] == '\\' && (s[k + 1] == 'i' || s[k + 1] == 'j') &&
        (k + 2 >= s.size() || !IsLetter(s[k + 2]))) {
        base = s[k + 1];
        k += 2;
    } else if (k < s.size() && IsLetter(s[k])) {
        base = s[k++];
    } else {
        return 0;
    }
    if (braced) {
        if (k >= s.size() || s[k] != '}') return 0;
        ++k;
    }
    return k - i;
}

void PutAccented(std::string& out, const Accent& accent, char base) {
    if (const char* at = std::strchr(accent.bases, base); at && *accent.bases) {
        PutUtf8(out, accent.composed[at - accent.bases]);
        return;
    }
    out += base;
    PutUtf8(out, accent.combining);
}

// The command at s[i] == '\\' decoded into out; its length, or 0 when it is
// not one the reader decodes (it then stays as written).
size_t DecodeCommand(std::string_view s, size_t i, std::string& out) {
    if (i + 1 >= s.size()) return 0;
    const char c = s[i + 1];
    if (std::strchr("&%$#_", c)) {
        out += c;
        return 2;
    }
    // An escaped brace and a line break stay as written, as one unit: a
    // brace read as plain text would group on the way out, and the second
    // backslash of "\\" escapes nothing.
    if (c == '{' || c == '}' || c == '\\') {
        out += '\\';
        out += c;
        return 2;
    }
    if (!IsLetter(c)) {
        const Accent* accent = FindAccent(c);
        char base = 0;
        const size_t n = accent ? ReadBase(s, i + 2, base) : 0;
        if (n == 0) return 0;
        PutAccented(out, *accent, base);
        return 2 + n;
    }
    size_t end = i + 1;
    while (end < s.size() && IsLetter(s[end])) ++end;
    const std::string_view name = s.substr(i + 1, end - i - 1);
    if (name.size() == 1) {
        if (const Accent* accent = FindAccent(name[0])) {
            // "\c{c}", "\c c", "\v{s}".
            size_t k = end;
            if (k < s.size() && s[k] == ' ') ++k;
            char base = 0;
            if (const size_t n = ReadBase(s, k, base)) {
                PutAccented(out, *accent, base);
                return k + n - i;
            }
        }
    }
    for (const Special& special : kSpecials) {
        if (name != special.name) continue;
        PutUtf8(out, special.code);
        // A letter command swallows one blank or an empty group after it.
        if (end < s.size() && s[end] == ' ') ++end;
        else if (end + 1 < s.size() && s[end] == '{' && s[end + 1] == '}') end += 2;
        return end - i;
    }
    return 0;
}

// Whether text ends with a control word ("\\name"), whose argument a
// group behind it is.
bool EndsWithControlWord(std::string_view text) {
    size_t j = text.size();
    while (j > 0 && IsLetter(text[j - 1])) --j;
    if (j == text.size() || j == 0 || text[j - 1] != '\\') return false;
    size_t slashes = 0;
    while (j > slashes && text[j - 1 - slashes] == '\\') ++slashes;
    return slashes % 2 == 1;
}

// The position of the "}" that closes the "{" at i, or npos.
size_t GroupEnd(std::string_view s, size_t i) {
    int depth = 0;
    for (size_t k = i; k < s.size(); ++k) {
        if (s[k] == '{') ++depth;
        else if (s[k] == '}' && --depth == 0) return k;
    }
    return std::string_view::npos;
}

}  // namespace

std::string ToUtf8(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (IsUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) PutUtf8(out, uint8_t(c));
    return out;
}

std::string DecodeLatex(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s.substr(i, 3) == "{@}") {  // how the writer keeps an at sign from starting a line
            out += '@';
            i += 3;
            continue;
        }
        if (s[i] == '{' && i + 2 < s.size() && s[i + 1] == '\\' && !std::strchr("{}\\", s[i + 2])) {
            // A group that holds nothing but one decoded command goes whole,
            // unless it is the argument of a command before it: then only
            // its content is decoded. A group around a command kept as
            // written stays too.
            const size_t end = GroupEnd(s, i);
            std::string decoded;
            const size_t n = end == std::string_view::npos ? 0 : DecodeCommand(s, i + 1, decoded);
            if (n != 0 && i + 1 + n == end) {
                if (EndsWithControlWord(out)) decoded = "{" + decoded + "}";
                out += decoded;
                i = end + 1;
                continue;
            }
        }
        if (s[i] == '\\') {
            if (const size_t n = DecodeCommand(s, i, out)) {
                i += n;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

}  // namespace tzbib
