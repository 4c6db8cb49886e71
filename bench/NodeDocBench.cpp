// The node document and the base document's kept file, each with its
// "ratio" to a baseline taken in the same run over the same bytes:
//
//  - opening a generated topic of 1,000, 5,000 and 20,000 nodes (tzkbgen,
//    TzKbGen.h) into a node document, against a read() loop of the file
//    (at most 3.5x, and linear in the topic's size);
//  - the kept-file save of a changed topic of 5,000 nodes (the journalled
//    rewrite in place under the save's byte-range lock), against writing
//    the same bytes to a temporary file, fsync, rename over the file and
//    fsync of the folder (at most 2x).
//
// For reference, the topic document's own open of the same topics against
// the same read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "BenchKb.h"
#include "BenchMeasure.h"
#include "TzKbGen.h"
#include "TzNullFrame.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Archive.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/nodeview/TzBDoc.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

class NodeDocKb : public BenchKb {
public:
    NodeDocKb() : BenchKb("nodedocbench") { AfxSetMainWnd(&m_frame); }
    ~NodeDocKb() { AfxSetMainWnd(nullptr); }

    std::string MakeBigTopic(int n) {
        return WriteTopicBytes("Big" + std::to_string(n) + ".htx", TzKbGenBigTopic(n, 1));
    }

private:
    // A main window for the node document's open, which needs one; it is
    // never shown.
    class Frame : public CMDIFrameWnd, public CTzNullMFrame {
    public:
        bool PostMessage(unsigned message, TzWParam wParam, TzLParam lParam) override {
            return CMDIFrameWnd::PostMessage(message, wParam, lParam);
        }
    };
    Frame m_frame;
};

NodeDocKb& Kb() {
    static NodeDocKb kb;
    return kb;
}

void OpenIntoNodeDocument(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = Kb().MakeBigTopic(n);
    const std::string native = tz::NativePath(path);
    bench::MeasureRatio(
        state,
        [&] {
            CTzNDoc doc;
            doc.GetSDoc()->SetMode(0, SDOC_MODE_QUIET);
            if (!doc.OnOpenDocument(path) || !doc.GetKeptFile()) state.SkipWithError("topic not opened");
        },
        [&] { benchmark::DoNotOptimize(bench::ReadWhole(native)); });
    state.SetComplexityN(n);
}

// The same open of the topic document alone, against the same read: what
// the node document adds is the difference of the two ratios.
void OpenTopicDocumentAlone(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = Kb().MakeBigTopic(n);
    const std::string native = tz::NativePath(path);
    bench::MeasureRatio(
        state,
        [&] {
            CTzSDoc doc;
            doc.SetMode(0, SDOC_MODE_QUIET);
            if (!doc.OnOpenDocument(path)) state.SkipWithError("topic not opened");
        },
        [&] { benchmark::DoNotOptimize(bench::ReadWhole(native)); });
    state.SetComplexityN(n);
}

// A base document whose text is the topic's bytes.
class TopicTextDoc : public CTzBDoc {
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar.Write(text.data(), text.size());
    }
    std::string text;
};

// Writes the bytes as the whole file through a temporary file: write, fsync,
// rename over the file, fsync of the folder.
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

void KeptFileSaveOfAChangedTopic(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = Kb().MakeBigTopic(n);
    const std::string baseline = tz::NativePath(path) + ".baseline";
    TopicTextDoc doc;
    doc.SetOpenMode(1);
    if (!doc.OnOpenDocument(path) || doc.IsFileReleased()) {
        state.SkipWithError("topic not held for update");
        return;
    }
    doc.text = TzKbGenBigTopic(n, 1);
    const size_t changed = doc.text.find("Node" + std::to_string(n / 2));
    int round = 0;
    bench::MeasureRatio(
        state,
        [&] {
            doc.text[changed] = (++round & 1) ? 'n' : 'N';  // a changed node name
            if (!doc.OnSaveDocument(path)) state.SkipWithError("save failed");
        },
        [&] {
            if (!WriteAndRename(baseline, doc.text)) state.SkipWithError("baseline write failed");
        });
    std::remove(baseline.c_str());
}

}  // namespace

BENCHMARK(OpenIntoNodeDocument)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OpenTopicDocumentAlone)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(KeptFileSaveOfAChangedTopic)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
