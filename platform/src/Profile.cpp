#include "tz/platform/Profile.h"

#include "tz/platform/File.h"
#include "tz/platform/Text.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

const char* const kVendor = "Harrow Lane Software";

bool NeedsQuotes(const std::string& v) {
    if (v.empty()) return false;
    if (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t' || v.front() == '"') return true;
    return v.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::string EncodeValue(const std::string& v) {
    if (!NeedsQuotes(v)) return v;
    std::string out = "\"";
    for (char c : v) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\0': out += "\\0"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

std::string DecodeValue(const std::string& raw) {
    std::string v = tz::Trimmed(raw, " \t");
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return v;
    std::string out;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        char c = v[i];
        if (c == '\\' && i + 2 < v.size()) {
            char n = v[++i];
            c = n == 'r' ? '\r' : n == 'n' ? '\n' : n == '0' ? '\0' : n;
        }
        out += c;
    }
    return out;
}

// One line of the file: kept as written unless the program sets its value.
struct Line {
    std::string text;  // the whole line without its line end
    std::string key;   // empty for comments, blank lines and other text
};

struct Section {
    std::string name;  // empty for the lines before the first section
    std::string header;
    std::vector<Line> lines;
};

// An INI document in memory.
struct Document {
    std::vector<Section> sections{Section{}};
    std::string eol = "\n";

    void Parse(const std::string& bytes) {
        sections.assign(1, Section{});
        size_t crlf = bytes.find("\r\n"), lf = bytes.find('\n');
        eol = (crlf != std::string::npos && crlf + 1 == lf) ? "\r\n" : "\n";
        std::istringstream in(bytes);
        std::string text;
        while (std::getline(in, text)) {
            if (!text.empty() && text.back() == '\r') text.pop_back();
            AddLine(text);
        }
    }

    void AddLine(const std::string& text) {
        std::string t = tz::Trimmed(text, " \t");
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            sections.push_back(Section{tz::Trimmed(t.substr(1, t.size() - 2), " \t"), text, {}});
            return;
        }
        Line line{text, {}};
        size_t eq = text.find('=');
        if (!t.empty() && t[0] != ';' && t[0] != '#' && eq != std::string::npos) line.key = tz::Trimmed(text.substr(0, eq), " \t");
        sections.back().lines.push_back(std::move(line));
    }

    std::string Serialize() const {
        std::string out;
        for (const Section& s : sections) {
            if (!s.header.empty()) out += s.header + eol;
            for (const Line& l : s.lines) out += l.text + eol;
        }
        return out;
    }

    template <class Doc>
    static auto* FindSection(Doc& doc, const std::string& name) {
        for (size_t i = 1; i < doc.sections.size(); ++i)
            if (tz::EqualNoCase(doc.sections[i].name, name)) return &doc.sections[i];
        return decltype(&doc.sections[0])(nullptr);
    }

    template <class Sec>
    static auto* FindKey(Sec& s, const std::string& key) {
        for (auto& l : s.lines)
            if (!l.key.empty() && tz::EqualNoCase(l.key, key)) return &l;
        return decltype(&s.lines[0])(nullptr);
    }

    // The value of a key into out; false when the document lacks the key.
    bool Value(const std::string& section, const std::string& key, std::string& out) const {
        const Section* s = FindSection(*this, section);
        const Line* l = s ? FindKey(*s, key) : nullptr;
        if (!l) return false;
        out = DecodeValue(l->text.substr(l->text.find('=') + 1));
        return true;
    }

    void Set(const std::string& section, const std::string& key, const std::string& value) {
        Section* s = FindSection(*this, section);
        if (!s) {
            const Section& last = sections.back();
            bool empty = sections.size() == 1 && last.lines.empty();
            if (!empty && (last.lines.empty() || !tz::Trimmed(last.lines.back().text, " \t").empty()))
                sections.back().lines.push_back(Line{});
            sections.push_back(Section{section, "[" + section + "]", {}});
            s = &sections.back();
        }
        if (Line* l = FindKey(*s, key)) {
            l->text = l->key + "=" + EncodeValue(value);
            return;
        }
        // After the section's last key (without keys: before its trailing
        // blank lines), so the gap in front of the next section stays.
        size_t at = s->lines.size();
        while (at > 0 && s->lines[at - 1].key.empty()) --at;
        if (at == 0) {
            at = s->lines.size();
            while (at > 0 && tz::Trimmed(s->lines[at - 1].text, " \t").empty()) --at;
        }
        s->lines.insert(s->lines.begin() + long(at), Line{key + "=" + EncodeValue(value), key});
    }

    void Remove(const std::string& section, const std::string& key) {
        Section* s = FindSection(*this, section);
        if (!s) return;
        std::erase_if(s->lines, [&](const Line& l) { return !l.key.empty() && tz::EqualNoCase(l.key, key); });
    }

    void RemoveSection(const std::string& section) {
        std::erase_if(sections, [&](const Section& s) { return !s.header.empty() && tz::EqualNoCase(s.name, section); });
    }
};

// Reads a whole file; false (with errno set) when it exists but cannot be read.
bool ReadFile(const std::string& path, std::string& bytes, bool& exists) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    exists = fd >= 0;
    if (fd < 0) return errno == ENOENT;
    char buffer[16384];
    ssize_t r;
    while ((r = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
        bytes.append(buffer, size_t(r));
    }
    int code = errno;
    ::close(fd);
    errno = code;
    return r == 0;
}

bool ParseInt(const std::string& text, int& value) {
    std::string t = tz::Trimmed(text, " \t");
    const char* b = t.data();
    if (!t.empty() && t[0] == '+') ++b;
    auto [p, ec] = std::from_chars(b, t.data() + t.size(), value);
    return ec == std::errc() && p == t.data() + t.size() && b != p;
}

std::string ConfigHome() {
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') return x;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config";
}

}  // namespace

struct TzIniProfile::Impl {
    mutable std::mutex mutex;
    std::string path;
    Document user;
    Document saved;          // the profile as the file holds it
    Document machine;
    std::string unreadable;  // why the user's file could not be read
    std::string error;
    std::string onDisk;      // the file's bytes, as read or last written
    bool diskKnown = false;  // onDisk holds them (the file exists)
    int batchDepth = 0;
    bool batchWrote = false;  // a write was taken in the current batch
    unsigned long writes = 0;

    bool Save(const Document& next) {
        if (!unreadable.empty()) {
            error = unreadable;
            return false;
        }
        if (batchDepth > 0) {
            user = next;
            batchWrote = true;
            error.clear();
            return true;
        }
        return Flush(next);
    }

    // Writes the file when its text changes.
    bool Flush(const Document& next) {
        std::string bytes = next.Serialize();
        if (diskKnown && bytes == onDisk) {
            user = saved = next;
            error.clear();
            return true;
        }
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        if (ec) {
            error = "create folder '" + folder.string() + "': " + ec.message();
            return false;
        }
        if (!tz::SaveFileAtomic(path, bytes, &error)) return false;
        ++writes;
        user = saved = next;
        onDisk = std::move(bytes);
        diskKnown = true;
        error.clear();
        return true;
    }
};

std::string TzIniProfile::UserFile(const std::string& appName) {
    return ConfigHome() + "/" + kVendor + "/" + appName + ".ini";
}

std::string TzIniProfile::MachineFile(const std::string& appName) {
    return std::string("/etc/xdg/") + kVendor + "/" + appName + ".ini";
}

TzIniProfile::TzIniProfile(const std::string& userFile, const std::string& machineFile) : m(new Impl) {
    m->path = userFile;
    std::string bytes;
    bool exists = false;
    if (!ReadFile(userFile, bytes, exists))
        m->unreadable = "read '" + userFile + "': " + std::strerror(errno);
    else if (exists) {
        m->user.Parse(bytes);
        m->saved = m->user;
        m->onDisk = bytes;
        m->diskKnown = true;
    }
    bytes.clear();
    if (!machineFile.empty() && ReadFile(machineFile, bytes, exists) && exists) m->machine.Parse(bytes);
}

TzIniProfile::~TzIniProfile() = default;

std::string TzIniProfile::GetString(const std::string& section, const std::string& key, const std::string& def) const {
    std::lock_guard lock(m->mutex);
    std::string value;
    if (m->user.Value(section, key, value) || m->machine.Value(section, key, value)) return value;
    return def;
}

int TzIniProfile::GetInt(const std::string& section, const std::string& key, int def) const {
    std::lock_guard lock(m->mutex);
    std::string text;
    int value = 0;
    if (!m->user.Value(section, key, text) && !m->machine.Value(section, key, text)) return def;
    return ParseInt(text, value) ? value : def;
}

bool TzIniProfile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    std::string k = tz::Trimmed(key, " \t"), s = tz::Trimmed(section, " \t");
    std::lock_guard lock(m->mutex);
    if (k.empty() || s.empty() || k.find_first_of("=;#[\r\n") == 0 || k.find_first_of("=\r\n") != std::string::npos ||
        s.find_first_of("]\r\n") != std::string::npos) {
        m->error = "write profile: the section or key name \"" + s + "\"/\"" + k + "\" is not valid";
        return false;
    }
    Document next = m->user;
    next.Set(s, k, value);
    return m->Save(next);
}

bool TzIniProfile::WriteInt(const std::string& section, const std::string& key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool TzIniProfile::DeleteKey(const std::string& section, const std::string& key) {
    std::lock_guard lock(m->mutex);
    Document next = m->user;
    next.Remove(tz::Trimmed(section, " \t"), tz::Trimmed(key, " \t"));
    return m->Save(next);
}

bool TzIniProfile::DeleteSection(const std::string& section) {
    std::lock_guard lock(m->mutex);
    Document next = m->user;
    next.RemoveSection(tz::Trimmed(section, " \t"));
    return m->Save(next);
}

void TzIniProfile::BeginBatch() {
    std::lock_guard lock(m->mutex);
    ++m->batchDepth;
}

bool TzIniProfile::EndBatch() {
    std::lock_guard lock(m->mutex);
    if (m->batchDepth == 0 || --m->batchDepth > 0) return true;
    if (!m->batchWrote) return true;
    m->batchWrote = false;
    if (m->Flush(m->user)) return true;
    m->user = m->saved;
    return false;
}

unsigned long TzIniProfile::WriteCount() const {
    std::lock_guard lock(m->mutex);
    return m->writes;
}

const std::string& TzIniProfile::FilePath() const { return m->path; }

std::string TzIniProfile::LastError() const {
    std::lock_guard lock(m->mutex);
    return m->error;
}

TzIniProfile& TzProfile() {
    static TzIniProfile profile(TzIniProfile::UserFile("WinVLO"), TzIniProfile::MachineFile("WinVLO"));
    return profile;
}
