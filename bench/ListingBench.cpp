// The node view's table listings and statistics on generated bases of 1,000
// and 10,000 topics (tzkbgen, see BenchGen.h), on Qt's offscreen platform,
// each with the ratio of its time to a baseline run in the same process:
// - Show Files and Show Nodes through every page (each page stop answered
//   OK), List Duplicate Nodes and Count Nodes by Directory, against
//   formatting the same rows with snprintf into a vector (at most 3x);
// - Evaluate TzB, which opens every topic, against grep -rc ';start(' over
//   the same files (at most 3x).
// Growth from 1,000 to 10,000 topics is to stay within 12x for each.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchBuild.h"
#include "BenchGen.h"
#include "BenchMeasure.h"
#include "TzProgramWindows.h"
#include "tz/gui/DocTemplate.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

namespace {

using bench::GeneratedKb;

QApplication* App() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "ListingBench";
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

// Every box is answered OK: the pager goes on to the end.
class AnswerOk : public TzMessageBoxHandler {
public:
    AnswerOk() { TzSetMessageBoxHandler(this); }
    int Show(const std::string&, const std::string&, unsigned) override { return IDOK; }
};

GeneratedKb& Kb() {
    static GeneratedKb kb;
    return kb;
}

// The main frame and the node view on the first topic of the base in use.
// The windows keep the application they were made under, and the next
// base's first topic has the same path (the doc manager would hand out the
// document opened before): the windows of a base are closed before its
// application goes, and made anew for the next one.
CTzNView* View(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    static int openFor = 0;
    static CTzMFrameWnd* frame = nullptr;
    static CTzNView* view = nullptr;
    if (frame && openFor != topics) {
        frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame = nullptr;
        view = nullptr;
    }
    if (!Kb().Use(topics, TzKbGenFolders(topics))) {
        state.SkipWithError("the generated base cannot be loaded");
        return nullptr;
    }
    App();
    static AnswerOk answers;
    if (!frame) {
        frame = new CTzMFrameWnd;
        frame->LoadFrame(128, 0x00CF8000);
        AfxSetMainWnd(frame);
        frame->GetWidget()->resize(1000, 800);
        frame->GetWidget()->show();
        static const bool templates = [] {
            TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
            return true;
        }();
        (void)templates;
        if (CTzApp* app = TzGetApp()) app->SetMainFrame(frame);
        const auto location = Kb().Paths().LocateTopic(TzKbGenTopicFile(0));
        auto* doc = location ? dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(location->fullPath)) : nullptr;
        view = doc ? dynamic_cast<CTzNView*>(doc->GetNodeView()) : nullptr;
        openFor = topics;
    }
    if (!view) state.SkipWithError("no node view");
    return view;
}

// Back from the report, with no log lines kept.
void Back(CTzNView& view) {
    view.OnPREV();
    QCoreApplication::sendPostedEvents();
    if (auto* app = dynamic_cast<CTzTestApp*>(TzGetApp())) app->ClearLines();
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"topics"})->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The baseline rows: every file-table entry formatted into a vector.
std::vector<std::string> FormatFileRows() {
    std::vector<std::string> rows;
    CTzF::Position pos = Kb().Files().GetPositionAt(0);
    char line[160];
    for (const CTzFLE* e = pos ? Kb().Files().GetNext(pos) : nullptr; e; e = pos ? Kb().Files().GetNext(pos) : nullptr) {
        std::snprintf(line, sizeof line, "%5d %3d %c %3d %-12s %-8s %-8s", e->m_nFID, int(e->m_strName.size()),
                      e->m_cFlag, e->m_nDID, e->m_strName.c_str(), "group", "subject");
        rows.emplace_back(line);
    }
    return rows;
}

std::vector<std::string> FormatLinkRows() {
    std::vector<std::string> rows;
    CTzL::Position pos;
    Kb().Links().GetPositionAt(0, pos);
    char line[160];
    while (const CTzLLE* l = Kb().Links().GetNext(pos)) {
        std::snprintf(line, sizeof line, "%5d %3d %c %4d %-42s %-12s", int(l->m_nLID), int(l->m_strName.size()),
                      l->m_cFlag, l->m_nFID, l->m_strName.c_str(), "file");
        rows.emplace_back(line);
    }
    return rows;
}

void BM_ShowFiles(benchmark::State& state) {
    CTzNView* view = View(state);
    if (!view) return;
    bench::MeasureRatio(
        state,
        [&] {
            view->ListFilesFrom("");
            Back(*view);
        },
        [&] { benchmark::DoNotOptimize(FormatFileRows()); });
}
BENCHMARK(BM_ShowFiles)->Apply(Sizes);

void BM_ShowNodes(benchmark::State& state) {
    CTzNView* view = View(state);
    if (!view) return;
    bench::MeasureRatio(
        state,
        [&] {
            view->ListLinksFrom("");
            Back(*view);
        },
        [&] { benchmark::DoNotOptimize(FormatLinkRows()); });
}
BENCHMARK(BM_ShowNodes)->Apply(Sizes);

void BM_ListDuplicateNodes(benchmark::State& state) {
    CTzNView* view = View(state);
    if (!view) return;
    bench::MeasureRatio(
        state,
        [&] {
            view->ListDuplicatesFrom("");
            Back(*view);
        },
        [&] { benchmark::DoNotOptimize(FormatLinkRows()); });
}
BENCHMARK(BM_ListDuplicateNodes)->Apply(Sizes);

void BM_CountNodesByDirectory(benchmark::State& state) {
    CTzNView* view = View(state);
    if (!view) return;
    bench::MeasureRatio(
        state,
        [&] {
            view->OnCountNodesByDirectory();
            Back(*view);
        },
        [&] { benchmark::DoNotOptimize(FormatLinkRows()); });
}
BENCHMARK(BM_CountNodesByDirectory)->Apply(Sizes);

void BM_EvaluateTzB(benchmark::State& state) {
    CTzNView* view = View(state);
    if (!view) return;
    const auto grep = bench::GrepCount(";start(", Kb().Kb(""));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        view->OnEvaluateTzB();
        const double seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        total += seconds;
        Back(*view);
    }
    const double base = bench::ProgramMedianSeconds(grep, 3);
    const double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["ratio"] = base > 0 ? total / runs / base : 0;
    state.counters["base_ms"] = base * 1e3;
}
BENCHMARK(BM_EvaluateTzB)->Apply(Sizes)->Iterations(1);

}  // namespace
