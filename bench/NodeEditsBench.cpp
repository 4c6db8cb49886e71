// The node view's text edits, each with its "ratio" to a baseline taken in
// the same run, the two run by turns so that the machine's load falls on
// both alike:
//
//  - Tabs to Space and Reformat Page on a topic of one generated node of
//    6,000 and 60,000 characters, as the view does them (lock, change the
//    node's text, store releasing the lock), against expanding the tabs of
//    the node's text plus writing the topic to a temporary file, fsync,
//    rename and fsync of the folder (at most 2x, linear in the size);
//  - New Link in generated topics of 1,000 and 5,000 nodes (lock, mark-up in
//    the node's text, store) against writing the topic's bytes with fsync and
//    rename (at most 2x);
//  - the Review Topic list of a 5,000-node topic against the statement scan
//    alone (at most 2x).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "BenchKb.h"
#include "BenchMeasure.h"
#include "TzKbGen.h"
#include "TzKbTestApp.h"
#include "TzTestFiles.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzLStr.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzString.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/nodeview/TzNView.h"

namespace {

class NodeEditsKb : public BenchKb {
public:
    NodeEditsKb() : BenchKb("nodeeditsbench") {}
    std::string Write(const std::string& name, const std::string& bytes) { return WriteTopicBytes(name, bytes); }
};

NodeEditsKb& Kb() {
    static NodeEditsKb kb;
    return kb;
}

// One node of about `chars` characters: lines of 100 characters with a tab
// at their start and one inside.
std::string OneBigNode(int chars) {
    std::string bytes = ";start(Big)\r\n;title() One big node\r\n";
    std::string line = "\tSow";
    while (line.size() < 50) line += " seeds";
    line += "\tand";
    while (line.size() < 100) line += " water";
    for (int written = 0; written < chars; written += int(line.size())) bytes += line + "\r\n";
    return bytes + ";end(Big)\r\n;===========================\r\n";
}

bool WriteAndRename(const std::string& native, const std::string& bytes) {
    const std::string temp = native + ".benchtmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), native.c_str()) == 0;
    const std::string folder = native.substr(0, native.rfind('/'));
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ok = ::fsync(dir) == 0 && ok;
        ::close(dir);
    }
    return ok;
}

// Each round: `reset` (untimed), the step, then the baseline.
template <class Reset, class Step, class Base>
void ByTurns(benchmark::State& state, Reset reset, Step step, Base base) {
    double stepTotal = 0, baseTotal = 0;
    for (auto _ : state) {
        reset();
        auto start = std::chrono::steady_clock::now();
        step();
        const double seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        stepTotal += seconds;
        start = std::chrono::steady_clock::now();
        base();
        baseTotal += bench::Seconds(start);
    }
    const double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["ratio"] = baseTotal > 0 ? stepTotal / baseTotal : 0;
    state.counters["base_ms"] = baseTotal / runs * 1e3;
}

enum class WholeEdit { Tabs, Reformat };

void EditBigNode(benchmark::State& state, WholeEdit edit) {
    const int chars = static_cast<int>(state.range(0));
    const std::string original = OneBigNode(chars);
    const std::string name = (edit == WholeEdit::Tabs ? "Tabs" : "Wide") + std::to_string(chars) + ".htx";
    const std::string path = Kb().Write(name, original);
    const std::string native = tz::NativePath(path);
    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    const std::string node = "Big";
    std::string text;
    ByTurns(
        state,
        [&] {
            TzWriteFile(native, original);
            doc.SetModified(false);
            if (!doc.OnOpenDocument(path) || doc.FindNode(&node) == 0) state.SkipWithError("topic not opened");
            text = doc.GetCNode()->GetText();
        },
        [&] {
            CTzNode* n = doc.GetCNode();
            if (!doc.LockThisFile(node)) state.SkipWithError("lock refused");
            if (edit == WholeEdit::Tabs) {
                std::string& t = n->EditText();
                t = TzTabsToSpaces(t);
                n->SetFlags(0, TZNODE_CHG_TEXT);
            } else {
                bool changed = false;
                const std::string lines = TzReformatLines(*n, doc, [] { return true; }, changed);
                if (!changed || !doc.ReplaceNode(node, lines)) state.SkipWithError("nothing reformatted");
            }
            if (!doc.SaveFile(true)) state.SkipWithError("store failed");
        },
        [&] {
            std::string t = text;
            CTzString::ExpandTabs(t);
            benchmark::DoNotOptimize(t);
            if (!WriteAndRename(native + ".baseline", original)) state.SkipWithError("baseline write failed");
        });
    std::remove((native + ".baseline").c_str());
    state.SetComplexityN(chars);
}

void TabsToSpace(benchmark::State& state) { EditBigNode(state, WholeEdit::Tabs); }
void ReformatPage(benchmark::State& state) { EditBigNode(state, WholeEdit::Reformat); }

void NewLink(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string original = TzKbGenBigTopic(n, 1);
    const std::string path = Kb().Write("Links" + std::to_string(n) + ".htx", original);
    const std::string native = tz::NativePath(path);
    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    const std::string node = "Node" + std::to_string(n / 2);
    std::string bytes;
    ByTurns(
        state,
        [&] {
            TzWriteFile(native, original);
            doc.SetModified(false);
            if (!doc.OnOpenDocument(path) || doc.FindNode(&node) == 0) state.SkipWithError("topic not opened");
            bytes = original;
        },
        [&] {
            CTzNode* current = doc.GetCNode();
            if (!doc.LockThisFile(node)) state.SkipWithError("lock refused");
            CTzLStr& text = current->EditText();
            const size_t blank = text.find(' ', 1);
            const size_t next = blank == std::string::npos ? std::string::npos : text.find_first_of(" \r\n", blank + 1);
            if (next == std::string::npos) state.SkipWithError("no word");
            text.SetSel(int(blank), int(next) + 1);
            std::string word = text.substr(blank + 1, next - blank - 1);
            text.ReplaceSel("^" + word + "^");
            current->SetFlags(0, TZNODE_CHG_TEXT);
            if (!doc.SaveFile(true)) state.SkipWithError("store failed");
        },
        [&] {
            if (!WriteAndRename(native + ".baseline", bytes)) state.SkipWithError("baseline write failed");
        });
    std::remove((native + ".baseline").c_str());
}

void ReviewTopic(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = Kb().Write("Review" + std::to_string(n) + ".htx", TzKbGenBigTopic(n, 1));
    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    if (!doc.OnOpenDocument(path)) {
        state.SkipWithError("topic not opened");
        return;
    }
    bench::MeasureRatio(
        state,
        [&] {
            CTzEList names;
            TzLinePos pos = 0;
            int kind = 0;
            for (const std::string* name = doc.ScanStatements(pos, kind, 0x40); name && !name->empty();
                 name = doc.ScanStatements(pos, kind, 0x40))
                if (kind == 0x40) names.AddKeyNext(*name, 'K');
            std::vector<std::string> list;
            list.reserve(names.GetCount());
            CTzEList::Position p{};
            while (CTzItem* item = names.GetNext(p)) {
                list.push_back(item->m_strKey);
                if (!p) break;
            }
            if (list.size() < size_t(n) / 2) state.SkipWithError("nodes missing");
        },
        [&] {
            TzLinePos pos = 0;
            int kind = 0, seen = 0;
            for (const std::string* name = doc.ScanStatements(pos, kind, 0x40); name && !name->empty();
                 name = doc.ScanStatements(pos, kind, 0x40))
                seen += kind == 0x40;
            benchmark::DoNotOptimize(seen);
        });
}

}  // namespace

BENCHMARK(TabsToSpace)->Arg(6000)->Arg(60000)->UseManualTime()->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(ReformatPage)->Arg(6000)->Arg(60000)->UseManualTime()->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(NewLink)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReviewTopic)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
