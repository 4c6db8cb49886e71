#include "tz/kb/TzPtr.h"

#include "tz/kb/TzString.h"

TZ_IMPLEMENT_DYNCREATE(CTzPtr, CObject)

namespace {
// Where the host starts: just after the first "http://" or "https://" of
// the text; npos when it has neither.
std::size_t HostStart(const std::string& text) {
    static const char* const schemes[] = {"http://", "https://"};
    std::size_t best = std::string::npos;
    std::size_t start = std::string::npos;
    for (const char* scheme : schemes) {
        const std::size_t at = text.find(scheme);
        if (at < best) {
            best = at;
            start = at + std::char_traits<char>::length(scheme);
        }
    }
    return start;
}

std::string NormalizedPath(const std::string& path) {
    if (path == "/") return {};
    CTzString record('\\');
    record.SetText(path);
    record.NormalizeBlanks();
    return record.GetText();
}
}  // namespace

CTzPtr::CTzPtr() = default;
CTzPtr::~CTzPtr() = default;

bool CTzPtr::SetURL(const std::string& text) {
    const std::size_t start = HostStart(text);
    if (start == std::string::npos) return false;
    const std::string rest = text.substr(start);
    const std::size_t slash = rest.find('/');
    std::string host = rest.substr(0, slash);
    std::string path = slash == std::string::npos ? std::string() : NormalizedPath(rest.substr(slash));

    std::string key = host;
    if (host.find("www.") != std::string::npos) key = host.substr(host.find('.') + 1);
    key += path;
    if (key.empty()) return false;

    m_strURL = text;
    m_strHost = std::move(host);
    m_strPath = std::move(path);
    m_strKey = std::move(key);
    return true;
}
