#include "TzMntPacket.h"

int TzMntRandom::Next() {
    m_seed = m_seed * 214013u + 2531011u;
    return static_cast<int>((m_seed >> 16) & 0x7FFF);
}

std::string TzArchiveText(const std::string& text) {
    std::string out;
    const std::size_t n = text.size();
    auto put = [&out](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    if (n < 255) {
        put(n, 1);
    } else if (n < 0xFFFE) {
        put(255, 1);
        put(n, 2);
    } else {
        put(255, 1);
        put(0xFFFF, 2);
        put(n, 4);
    }
    return out + text;
}

namespace {
bool Take(const std::string& bytes, std::size_t& at, int count, uint32_t& v) {
    if (bytes.size() - at < static_cast<std::size_t>(count) || at > bytes.size()) return false;
    v = 0;
    for (int i = 0; i < count; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    at += static_cast<std::size_t>(count);
    return true;
}
}  // namespace

bool TzReadArchiveText(const std::string& bytes, std::size_t& at, std::string& text) {
    uint32_t n = 0;
    if (!Take(bytes, at, 1, n)) return false;
    if (n == 255) {
        if (!Take(bytes, at, 2, n)) return false;
        if (n == 0xFFFF && !Take(bytes, at, 4, n)) return false;
    }
    if (bytes.size() - at < n) return false;
    text = bytes.substr(at, n);
    at += n;
    return true;
}

TzMntPacket TzDrawPacket(TzMntRandom& random, int d, int n) {
    TzMntPacket p;
    p.value = random.Next() & 0xFF;
    p.copies = random.Next() % kTzMntMaxCopies;
    p.text = "Received Packet " + std::to_string(d) + " of " + std::to_string(n) + " (Value=" + std::to_string(p.value) +
             ",Copies=" + std::to_string(p.copies) + ")";
    return p;
}

std::string TzEncodeClientPacket(const TzMntPacket& packet) {
    std::string out;
    out.push_back(static_cast<char>(packet.value & 0xFF));
    out.push_back(static_cast<char>(packet.copies & 0xFF));
    out.push_back(static_cast<char>((packet.copies >> 8) & 0xFF));
    out.append(static_cast<std::size_t>(packet.copies), static_cast<char>(packet.value & 0xFF));
    return out + TzArchiveText(packet.text);
}

TzMntDecode TzDecodeClientPacket(const std::string& bytes, TzMntReceived& out) {
    out = {};
    std::size_t at = 0;
    uint32_t value = 0, copies = 0;
    if (!Take(bytes, at, 1, value) || !Take(bytes, at, 2, copies)) return TzMntDecode::truncated;
    out.packet.value = static_cast<int>(value);
    out.packet.copies = static_cast<int>(copies);
    if (copies > static_cast<uint32_t>(kTzMntMaxCopies)) return TzMntDecode::overCap;
    if (bytes.size() - at < copies) return TzMntDecode::truncated;
    for (uint32_t i = 0; i < copies; ++i)
        if (static_cast<unsigned char>(bytes[at + i]) != value) ++out.badBytes;
    at += copies;
    if (!TzReadArchiveText(bytes, at, out.packet.text)) return TzMntDecode::truncated;
    return TzMntDecode::ok;
}

std::string TzSentPacketText(int i, int n, int value, int copies) {
    return "Sent Packet " + std::to_string(i) + " of " + std::to_string(n) + " (Value=" + std::to_string(value) +
           ",Copies=" + std::to_string(copies) + ")";
}
