#include "tz/core/TzShellReg.h"
#include "tz/platform/Text.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Field n (from 0) of a document string.
std::string DocField(const std::string& docString, int n) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        start = docString.find('\n', start);
        if (start == std::string::npos) return {};
        ++start;
    }
    return docString.substr(start, docString.find('\n', start) - start);
}

// The program as the first word of an Exec line: quoted, with the characters
// that are special inside quotes escaped, then backslashes and percent signs
// escaped for the desktop file's value. Empty for a path that cannot be
// written there (control characters).
std::string ExecWord(const std::string& program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        if (c == '%') value += '%';
        value += c;
    }
    return value;
}

fs::path DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/") / ".local" / "share";
}

// Writes the bytes when the file does not already hold them.
bool WriteIfChanged(const fs::path& file, const std::string& bytes) {
    std::error_code ec;
    {
        std::ifstream in(file, std::ios::binary);
        if (in && std::string(std::istreambuf_iterator<char>(in), {}) == bytes) return true;
    }
    fs::create_directories(file.parent_path(), ec);
    if (ec) return false;
    const fs::path temp = file.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush()) {
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

struct MimeType {
    std::string type, comment, glob;
};

std::vector<MimeType> MimeTypes(const std::vector<TzDocTemplateSpec>& specs) {
    std::vector<MimeType> types;
    std::set<std::string> seen;
    for (const TzDocTemplateSpec& spec : specs) {
        const std::string ext = tz::Lowered(DocField(spec.docString, 4));
        const std::string type = TzMimeTypeOf(DocField(spec.docString, 5));
        if (ext.size() < 2 || ext[0] != '.' || type.empty() || !seen.insert(type).second) continue;
        types.push_back({type, DocField(spec.docString, 2), "*" + ext});
    }
    return types;
}

}  // namespace

std::string TzMimeTypeOf(const std::string& typeId) {
    if (typeId.empty()) return {};
    std::string sub = tz::Lowered(typeId);
    for (char& c : sub)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    return "application/x-" + sub;
}

bool TzRegisterShellTypes(const std::string& programPath, const std::vector<TzDocTemplateSpec>& specs) {
    const std::string exec = ExecWord(programPath);
    if (exec.empty()) return false;
    const std::vector<MimeType> types = MimeTypes(specs);

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    std::string mimeList;
    for (const MimeType& t : types) {
        xml += "  <mime-type type=\"" + t.type + "\">\n    <comment>" + tz::MarkupEscaped(t.comment) +
               "</comment>\n    <glob pattern=\"" + tz::MarkupEscaped(t.glob) + "\"/>\n  </mime-type>\n";
        mimeList += t.type + ";";
    }
    xml += "</mime-info>\n";

    const std::string desktop = "[Desktop Entry]\nType=Application\nName=Lantern Notebook\nExec=" + exec +
                                " %f\nMimeType=" + mimeList + "\nTerminal=false\nCategories=Office;\n";
    const fs::path data = DataHome();
    return WriteIfChanged(data / "mime" / "packages" / "WinVLO.xml", xml) &&
           WriteIfChanged(data / "applications" / "WinVLO.desktop", desktop);
}
