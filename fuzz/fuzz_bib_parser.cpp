// Feeds arbitrary bytes as a .bib file to the reference import's BibTeX
// reader, with its limits lowered so that they are met: every entry comes
// back whole (a type, no field without a name) or is reported with a line in
// the file, the texts are valid UTF-8, and every entry maps to reference
// texts with its citation key (unless a "key" field names another).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TzBibParser.h"
#include "TzBibRecord.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The reader keeps bytes that are already UTF-8 as they are; a leading mark is
// only dropped at the start of a file, so a value may begin with one.
bool IsUtf8(const std::string& s) { return tzbib::ToUtf8("a" + s) == "a" + s; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    tzbib::Limits limits;
    limits.entryBytes = 4096;
    limits.braceDepth = 8;
    limits.macroCount = 16;
    limits.valueBytes = 2048;
    const tzbib::Result result = tzbib::Parse(bytes, limits);
    int lines = 1;
    for (char c : bytes) lines += c == '\n' || c == '\r';
    for (const tzbib::Problem& problem : result.problems) Check(problem.line >= 1 && problem.line <= lines);
    tzbib::ImportOptions options;
    for (const tzbib::Entry& entry : result.entries) {
        Check(!entry.type.empty() && entry.line >= 1 && entry.line <= lines);
        for (const tzbib::Field& field : entry.fields) {
            Check(!field.name.empty());
            Check(IsUtf8(field.value));
        }
        tzbib::RefTexts texts;
        tzbib::FillTexts(entry, options, texts);
        if (!entry.Find("key")) Check(texts[tzbib::kKeyText] == tzbib::CollapseBlanksIn(entry.key));
        (void)tzbib::FitsRecord(texts, 4000);
    }
    return 0;
}
