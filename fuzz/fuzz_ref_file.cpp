// Feeds arbitrary bytes as a .Ref file to the reference file core: the file
// is either refused whole, leaving its bytes as they were, or every counted
// record reads whole and decodes, and a decoded reference that encodes again
// decodes to the same texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TextTableFuzz.h"
#include "TzRefCore.h"
#include "tz/platform/MessageBox.h"

namespace {

// Boxes are answered with their default button, silently.
class QuietBoxes : public TzMessageBoxHandler {
public:
    int Show(const std::string&, const std::string&, unsigned style) override { return TzDefaultButton(style); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzztext::App();
    static QuietBoxes boxes;
    static const bool installed = (TzSetMessageBoxHandler(&boxes), true);
    (void)installed;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = "C:\\KB1\\Fuzz.Ref";
    fuzztext::WriteFile(path, bytes);

    tzref::CTzRefFile file;
    tzref::RecordBuffer buffer{};
    const bool open = file.Open(path, tzref::kDefaultRecordLength, [&](uint32_t index) -> const char* {
        RefRecord ref;
        tzref::InitNewRecord(ref, tzref::kFirstRefNo + int32_t(index));
        fuzztext::Require(tzref::EncodeRef(ref, file.Header().recordLength, buffer), "a new record fits");
        return buffer.data();
    });
    if (!open) {
        fuzztext::Require(fuzztext::ReadFile(path) == bytes, "a refused file keeps its bytes");
        return 0;
    }
    const uint32_t length = file.Header().recordLength;
    fuzztext::Require(length >= tzref::kMinRecordLength && length <= tzref::kMaxRecordLength, "record length");
    const uint32_t count = file.Header().count;
    for (uint32_t i = 0; i < count && i < 16; ++i) {
        fuzztext::Require(file.ReadRecord(i, buffer) == int64_t(length), "a counted record reads whole");
        RefRecord ref;
        tzref::DecodeRef(buffer, ref);
        if (tzref::EncodeRef(ref, tzref::kMaxRecordLength, buffer)) {
            RefRecord again;
            tzref::DecodeRef(buffer, again);
            fuzztext::Require(again.refNo == ref.refNo && again.deleted == ref.deleted, "numbers round-trip");
            for (int n = 0; n < kRefFieldCount; ++n) {
                if (ref.texts[n].find(tzref::kSeparator) == std::string::npos)
                    fuzztext::Require(again.texts[n] == ref.texts[n], "texts round-trip");
            }
        }
    }
    file.Close();
    return 0;
}
