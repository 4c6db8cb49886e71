// The packets of the network operations test, in the archive form: integers
// little-endian; a text is a length-prefixed string of single-byte
// characters (one length byte below 255; else 255 and a 16-bit length below
// 65534; else 255, 65535 and a 32-bit length), then the characters.
//
// Client to server: value (1 byte), copies (16 bits), the value repeated
// copies times, the text "Received Packet d of N (Value=v,Copies=c)".
// Server to client: the text "Sent Packet i of N (Value=v,Copies=c)".
// Each packet travels as the text of one record of the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The record type that carries a packet (16 bits, not an extended record).
inline constexpr uint32_t kTzMntRecordType = 0x0454;
// The most copies a packet may carry.
inline constexpr int kTzMntMaxCopies = 32000;

// A fixed-seed generator with the C library's range (0 to 32767): every run
// draws the same sequence.
class TzMntRandom {
public:
    int Next();

private:
    uint32_t m_seed = 1;
};

std::string TzArchiveText(const std::string& text);
// The text at `at`, with `at` moved past it; false when the bytes end first.
bool TzReadArchiveText(const std::string& bytes, std::size_t& at, std::string& text);

struct TzMntPacket {
    int value = 0;
    int copies = 0;
    std::string text;
};
// The next packet d of n from the generator: value, copies below the cap,
// and its text.
TzMntPacket TzDrawPacket(TzMntRandom& random, int d, int n);
std::string TzEncodeClientPacket(const TzMntPacket& packet);

enum class TzMntDecode { ok, truncated, overCap };
struct TzMntReceived {
    TzMntPacket packet;
    int badBytes = 0;  // payload bytes that differ from the value
};
TzMntDecode TzDecodeClientPacket(const std::string& bytes, TzMntReceived& out);

std::string TzSentPacketText(int i, int n, int value, int copies);
