// tzrefgen --records N [--seed S] [--out FILE]: writes a reference file of N
// references (default seed 1, default file "Refs.Ref"), record length 1024.
// tzrefgen --bib FILE --records N [--seed S]: writes a BibTeX file of N
// entries for the import instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TzRefGen.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: tzrefgen --records N [--seed S] [--out FILE]\n"
                         "       tzrefgen --bib FILE --records N [--seed S]\n");
    return 2;
}

bool ParseNumber(const char* text, unsigned long long& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
    TzRefGenOptions options;
    std::string out = "Refs.Ref";
    std::string bib;
    bool haveRecords = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        unsigned long long value = 0;
        if (std::strcmp(argv[i], "--records") == 0 && hasValue && ParseNumber(argv[i + 1], value) &&
            value <= 10000000) {
            options.records = int(value);
            haveRecords = true;
            ++i;
        } else if (std::strcmp(argv[i], "--seed") == 0 && hasValue && ParseNumber(argv[i + 1], value)) {
            options.seed = value;
            ++i;
        } else if (std::strcmp(argv[i], "--out") == 0 && hasValue) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--bib") == 0 && hasValue) {
            bib = argv[++i];
        } else {
            return Usage();
        }
    }
    if (!haveRecords) return Usage();
    if (!bib.empty()) {
        if (!TzRefGenerateBib({.entries = options.records, .seed = options.seed}, bib)) {
            std::fprintf(stderr, "tzrefgen: cannot write %s\n", bib.c_str());
            return 1;
        }
        std::printf("%s: %d BibTeX entries, seed %llu\n", bib.c_str(), options.records,
                    static_cast<unsigned long long>(options.seed));
        return 0;
    }
    if (!TzRefGenerate(options, out)) {
        std::fprintf(stderr, "tzrefgen: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %d references, seed %llu\n", out.c_str(), options.records,
                static_cast<unsigned long long>(options.seed));
    return 0;
}
