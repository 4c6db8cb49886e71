// Feeds arbitrary bytes to the record decoder of a connection in chunks of
// varying size, as a peer's segments arrive, with the item limit of a
// connection before its logon or without it: the decoder never crashes,
// never buffers past its limits, hands on the same records and the same
// verdict whatever the chunks, counts no record as cheaper than it is
// decoded, and every record it hands on stores and decodes again to the
// same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNetMsgCodec.h"

namespace {

struct Outcome {
    std::vector<std::string> records;  // each record stored again
    bool failed = false;
};

std::string Stored(CTzNetMsg& msg) { return tz::net::TzEncodeNetMsg(msg); }

void Drain(tz::net::TzNetMsgDecoder& d, Outcome& out) {
    while (d.HasRecord()) {
        CTzNetMsg msg;
        const std::size_t counted = d.CostReady();
        if (!d.Take(msg)) std::abort();
        if (tz::net::TzRecordCost(msg) > counted - d.CostReady()) std::abort();
        std::string bytes = Stored(msg);
        tz::net::TzNetMsgDecoder again;
        CTzNetMsg copy;
        if (!again.Feed(bytes) || !again.Take(copy) || again.HasPartial()) std::abort();
        if (copy.m_nType != msg.m_nType || copy.m_strText != msg.m_strText || copy.m_List1 != msg.m_List1 ||
            copy.m_List2 != msg.m_List2)
            std::abort();
        out.records.push_back(std::move(bytes));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte seeds the chunk sizes, and its top bit asks for the
    // item limit before a logon; the rest is the stream.
    uint32_t seed = data[0] | 1u;
    const std::size_t itemLimit = (data[0] & 0x80) ? tz::net::kItemsBeforeLogon : tz::net::kMaxRecordItems;
    std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

    Outcome whole;
    {
        tz::net::TzNetMsgDecoder d;
        d.SetItemLimit(itemLimit);
        whole.failed = !d.Feed(stream);
        Drain(d, whole);
    }
    Outcome chunks;
    {
        tz::net::TzNetMsgDecoder d;
        d.SetItemLimit(itemLimit);
        size_t at = 0;
        while (at < stream.size() && !d.Failed()) {
            seed = seed * 1103515245u + 12345u;
            size_t n = 1 + (seed >> 16) % 64;
            if (n > stream.size() - at) n = stream.size() - at;
            d.Feed(stream.substr(at, n));
            at += n;
            Drain(d, chunks);
        }
        chunks.failed = d.Failed();
    }
    if (whole.failed != chunks.failed || whole.records != chunks.records) std::abort();
    for (const std::string& record : whole.records) {
        // A record taken before the logon declares a handful of items at most.
        tz::net::TzNetMsgDecoder again;
        CTzNetMsg msg;
        if (!again.Feed(record) || !again.Take(msg)) std::abort();
        if (msg.m_List1.size() + msg.m_List2.size() > itemLimit) std::abort();
    }
    return 0;
}
