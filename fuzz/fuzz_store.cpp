// Feeds arbitrary bytes as the settings store's table "Store.dbf" of an
// active store: every value it names reads without a fault, writing one
// value leaves every other value as it read and the new value reads back,
// and the table saved and loaded again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <strings.h>

#include "TextTableFuzz.h"
#include "tz/core/TzStore.h"

namespace {

constexpr const char* kFolder = "C:\\Prog\\Prp\\WinVLO\\";

using Key = std::pair<std::string, std::string>;

bool SameKey(const Key& a, const Key& b) {
    return a.first.size() == b.first.size() && a.second.size() == b.second.size() &&
           strncasecmp(a.first.c_str(), b.first.c_str(), a.first.size()) == 0 &&
           strncasecmp(a.second.c_str(), b.second.c_str(), a.second.size()) == 0;
}

// Section and entry (fields 7 and 8) of the first records of the table.
std::vector<Key> KeysOf(const std::string& bytes) {
    CTzDBFile table;
    table.SetText(bytes);
    std::vector<Key> keys;
    const int count = table.CountLines();
    for (int n = 1; n <= count && keys.size() < 6; ++n) {
        table.GetLine(n);
        const std::string* section = table.GetField(7);
        const std::string* entry = section ? table.GetField(8) : nullptr;
        if (section && entry) keys.emplace_back(*section, *entry);
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzztext::App();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = std::string(kFolder) + "Store.dbf";
    fuzztext::WriteFile(std::string(kFolder) + "Store.act", "1");
    fuzztext::WriteFile(path, bytes);

    const std::vector<Key> keys = KeysOf(bytes);
    const Key written = keys.empty() ? Key("Fuzz", "Key") : keys.front();
    {
        CTzStore store;
        fuzztext::Require(store.IsStoreActive(), "the store is active");
        std::vector<std::string> before;
        for (const Key& key : keys) before.push_back(store.GetProfileString(key.first, key.second, "\x01"));
        store.GetProfileInt(written.first, written.second, 0);

        const std::string value = "v" + std::to_string(size);
        if (store.WriteProfileString(written.first, written.second, value) ||
            store.GetProfileString(written.first, written.second, "") == value) {
            fuzztext::Require(store.GetProfileString(written.first, written.second, "") == value,
                              "a written value reads back");
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (SameKey(keys[i], written)) continue;
                fuzztext::Require(store.GetProfileString(keys[i].first, keys[i].second, "\x01") == before[i],
                                  "writing one value leaves the others");
            }
        }
        std::string status;
        store.DisplayStatus(status);
    }
    fuzztext::RequireRoundTrip(path);
    return 0;
}
