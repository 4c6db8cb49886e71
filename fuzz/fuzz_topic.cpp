// Feeds arbitrary bytes as a topic file: the lines are read, every node is
// parsed as the topic document's scanner does (once taking any name, once
// taking the first name met), the node's text operations run over it, and the
// lines are written back. Malformed statements must end in log lines, never a
// crash. The topic document's line list, loaded from the bytes, must give
// the same lines and marks as the reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzLineList.h"
#include "tz/kb/TzNode.h"

namespace {

void Exercise(CTzNode& node) {
    std::string out;
    node.GetCaption(out);
    node.GetAuthor(out);
    node.GetStatistics(out);
    for (int pos = 0; node.GetNextTextLine(pos, out);) {
    }
    node.GetNthTextLine(node.GetNodeName(), 1);
    CTzEList links;
    node.GetTextLinks(out, links);
}

// Parses every node of the lines, one after the other; line handles are the
// 1-based line numbers.
void ParseEveryNode(const std::vector<std::string>& lines, const std::string& wantedName) {
    CTzNode node;
    std::string wanted = wantedName;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const TzLinePos pos = static_cast<TzLinePos>(i + 1);
        node.SetLineNumber(static_cast<int>(i));
        if (tz::IsStartLine(line)) {
            if (!node.IsStarted()) node.ParseStart(line, pos, wanted);
        } else if (tz::IsEndLine(line)) {
            if (node.IsStarted() && node.ParseEnd(line, pos)) {
                Exercise(node);
                node.Reset();
                wanted = wantedName;
            }
        } else if (node.IsStarted()) {
            node.ParseLine(line, pos, tz::TZPTR_ALL_MASK);
        }
    }
    Exercise(node);
}

void CheckLineList(const std::string& bytes, const std::vector<std::string>& lines) {
    TzLineList list;
    list.Load(bytes);
    if (list.size() != lines.size()) __builtin_trap();
    size_t i = 0;
    for (TzLinePos p = list.First(); p; p = list.Next(p), ++i) {
        const TzLineMark mark = tz::IsStartLine(lines[i]) ? TzLineMark::Start
                                : tz::IsEndLine(lines[i])  ? TzLineMark::End
                                                           : TzLineMark::None;
        if (list.At(p) != lines[i] || list.Mark(p) != mark) __builtin_trap();
    }
    if (i != lines.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = tz::ReadTopicLines(bytes);
    CheckLineList(bytes, lines);
    ParseEveryNode(lines, "*");
    ParseEveryNode(lines, "");

    CTzNode loaded;
    loaded.LoadNode(bytes);
    Exercise(loaded);

    for (std::string line : lines) {
        int length = 0;
        while (!tz::SplitLongLine(line, length).empty()) {
        }
    }
    tz::WriteTopicLines(lines);
    return 0;
}
