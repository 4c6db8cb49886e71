#include "tz/core/TzProofTable.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <vector>

#include "tz/kb/TzDBFile.h"
#include "tz/platform/File.h"

namespace {

using WallClock = std::chrono::system_clock;

constexpr std::size_t kMaxUserBytes = 255;

std::string LocalText(WallClock::time_point when, const char* format) {
    const std::time_t t = WallClock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    return std::strftime(text, sizeof text, format, &local) ? text : "";
}

std::string Record(std::size_t id, const TzStanding::Proof& proof) {
    char idText[24];
    std::snprintf(idText, sizeof idText, "%03zu", id);
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(proof.when.time_since_epoch()).count();
    return std::string("0<>0<>") + idText + "<>" + LocalText(proof.when, "%Y-%m-%d") + "<>" +
           LocalText(proof.when, "%H:%M:%S") + "<>" + proof.user + "<>" + proof.address + "<>" +
           std::to_string(seconds) + "<>\r\n";
}

std::string Field(const std::string& line, int n) {
    std::size_t length = 0;
    const std::ptrdiff_t offset = CTzString::FindSegment(line, n, "<>", length);
    return offset < 0 ? std::string() : line.substr(static_cast<std::size_t>(offset), length);
}

bool IsAddress(const std::string& text) {
    unsigned char bytes[16];
    return inet_pton(AF_INET, text.c_str(), bytes) == 1 || inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

// The pair of a record in use; false for anything else.
bool ParseRecord(const std::string& line, TzStanding::Proof& proof) {
    if (Field(line, 1) != "0") return false;
    proof.user = Field(line, 6);
    proof.address = Field(line, 7);
    const std::string seconds = Field(line, 8);
    long long value = 0;
    const auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
    if (error != std::errc() || end != seconds.data() + seconds.size() || value < 0) return false;
    if (proof.user.empty() || proof.user.size() > kMaxUserBytes || !IsAddress(proof.address)) return false;
    if (std::any_of(proof.user.begin(), proof.user.end(), [](unsigned char c) { return c < 0x20; })) return false;
    proof.when = WallClock::time_point(std::chrono::seconds(value));
    return true;
}

}  // namespace

bool TzSaveProofs(const std::string& path, const TzStanding& standing, std::string* error) {
    std::vector<TzStanding::Proof> proofs = standing.Proofs(TzStanding::Clock::now(), WallClock::now());
    std::sort(proofs.begin(), proofs.end(), [](const auto& a, const auto& b) { return a.when > b.when; });
    if (proofs.size() > TzStanding::kMaxKept) proofs.resize(TzStanding::kMaxKept);
    std::string text;
    for (std::size_t i = 0; i < proofs.size(); ++i) text += Record(i + 1, proofs[i]);
    return tz::SaveFileAtomic(path, text, error);
}

std::size_t TzLoadProofs(const std::string& path, TzStanding& standing) {
    CTzDBFile file;
    CTzString text('\\');
    if (!file.LoadTzStrInto(path, &text, false) || text.GetText().size() > kMaxProofTableBytes) return 0;
    const std::string& bytes = text.GetText();
    std::vector<TzStanding::Proof> proofs;
    for (std::size_t at = 0; at < bytes.size() && proofs.size() < TzStanding::kMaxKept;) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        TzStanding::Proof proof;
        if (ParseRecord(bytes.substr(at, end - at), proof)) proofs.push_back(std::move(proof));
        at = bytes.find_first_not_of("\r\n", end);
        if (at == std::string::npos) break;
    }
    const std::size_t taken = proofs.size();
    standing.Restore(std::move(proofs), TzStanding::Clock::now(), WallClock::now());
    return taken;
}

bool TzProofSaver::Save(const std::string& path, Clock::time_point now, bool atOnce) {
    std::lock_guard lock(m_mutex);
    const unsigned long long noted = TzProcessStanding().ProofsNoted();
    if (noted == m_saved || (!atOnce && now - m_last < kEvery)) return false;
    if (!TzSaveProofs(path, TzProcessStanding())) return false;
    m_saved = noted;
    m_last = now;
    return true;
}

TzProofSaver& TzProcessProofSaver() {
    static TzProofSaver saver;
    return saver;
}
