// tzkbgen --topics N [--seed S] [--folders F] [--builders 0|1] [--markers M]
//         [--links L] [--out DIR]
// Writes a generated knowledge base below DIR (default "."): DIR/KB1/ with
// its path and subject tables, group pages, the first page and the topics
// (see TzKbGen.h). Map DIR as drive C: to open it. --builders 1 adds what
// the builders' benches need: the marker phrase in one text node of every M
// (default 10) and L file pointers a topic (default 10).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "TzKbGen.h"

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: tzkbgen --topics N [--seed S] [--folders F] [--builders 0|1] [--markers M] [--links L] "
                 "[--out DIR]\n");
    return 2;
}

bool ParseNumber(const char* text, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0';
}
}  // namespace

int main(int argc, char** argv) {
    TzKbGenOptions options;
    std::string out = ".";
    bool haveTopics = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        long long number = 0;
        if (arg == "--out") {
            out = value;
        } else if (!ParseNumber(value, number) || number < 0) {
            return Usage();
        } else if (arg == "--seed") {
            options.seed = static_cast<uint64_t>(number);
        } else if (number > 99999) {
            return Usage();  // names have five digits
        } else if (arg == "--topics" && number > 0) {
            options.topics = static_cast<int>(number);
            haveTopics = true;
        } else if (arg == "--folders") {
            options.folders = static_cast<int>(number);
        } else if (arg == "--builders" && number <= 1) {
            options.builders = number == 1;
        } else if (arg == "--markers" && number > 0) {
            options.markerEvery = static_cast<int>(number);
        } else if (arg == "--links" && number <= 99) {
            options.links = static_cast<int>(number);
        } else {
            return Usage();
        }
    }
    if (!haveTopics) return Usage();
    try {
        const TzKbGenSummary s = TzKbGenerate(options, out);
        std::printf("%d folders, %d groups, %d topic files, %d nodes, %llu bytes\n", s.folders, s.groups, s.topics,
                    s.nodes, static_cast<unsigned long long>(s.bytes));
        if (options.builders)
            std::printf("%d markers; pointers: %d file, %d own, %d alias, %d show, %d table, %d web, %d program\n",
                        s.markers, s.filePointers, s.ownPointers, s.aliases, s.showPointers, s.tablePointers,
                        s.webPointers, s.programPointers);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tzkbgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
