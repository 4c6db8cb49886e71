// The text view's screen on texts of 60,000 and 600,000 characters with a
// link every 80, each step with the ratio of its time to a baseline run in
// the same process over the same bytes:
// - ScanLinks, against a plain loop that copies the same link texts into a
//   vector (the line index is built by the view's update, before the scan;
//   "ns_per_kchar" shows that the scan stays linear);
// - PointToTextPos on the last line, against the same on the first line;
// - SortLines of 10,000 report lines, against std::stable_sort of the same
//   strings (both sort a fresh copy each run).
// Further rows (the painting of a screen) register their benchmarks below
// with the same Sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "BenchMeasure.h"
#include "tz/ui/screen/ScreenModel.h"

namespace {

using tz::screen::ScreenModel;
using tz::screen::ScreenSize;
using tz::screen::ScrollState;

// Lines of 78 characters and a CR LF, each with one link, up to `chars` characters.
std::string LinkedText(size_t chars) {
    std::string text;
    text.reserve(chars + 80);
    for (int i = 0; text.size() < chars; ++i) {
        std::string line = "row " + std::to_string(i) + " points to ^node " + std::to_string(i % 997) + "^ of topic";
        line.resize(78, '.');
        text += line + "\r\n";
    }
    return text;
}

// A screen of 80 x 50 cells of 8 x 12 pixels showing the text.
struct TextScreen {
    ScreenModel model;
    ScrollState scroll;
    explicit TextScreen(const std::string& text) {
        scroll.SetClientArea({80 * 8 + 16, 50 * 12 + 16}, {16, 16});
        model.ScreenBuffer().AppendText(text);
        const ScreenSize size = model.UpdateSizes();
        model.SetViewSizes(size.cx, size.cy, scroll);
        model.DisplayLines();  // the line index, as the view's update leaves it
    }
};

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"chars"});
    b->Arg(60000)->Arg(600000);
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

void ScanLinks(benchmark::State& state) {
    const std::string text = LinkedText(static_cast<size_t>(state.range(0)));
    TextScreen screen(text);
    std::vector<std::string> copies;
    bench::MeasureRatio(
        state, [&] { screen.model.ScanLinks(); },
        [&] {
            copies.clear();
            for (size_t open = text.find('^'); open != std::string::npos; open = text.find('^', open)) {
                const size_t close = text.find('^', open + 1);
                if (close == std::string::npos) break;
                copies.emplace_back(text, open + 1, close - open - 1);
                open = close + 1;
            }
            benchmark::DoNotOptimize(copies.data());
        });
    state.counters["links"] = screen.model.LinkCount();
    state.counters["ns_per_kchar"] = bench::MeanSeconds([&] { screen.model.ScanLinks(); }, 3) * 1e12 /
                                     static_cast<double>(text.size());
}

void PointToTextPosLastLine(benchmark::State& state) {
    TextScreen screen(LinkedText(static_cast<size_t>(state.range(0))));
    ScrollState top = screen.scroll;
    screen.scroll.OnVScroll(tz::screen::kScrollBottom);
    const int lastRow = screen.model.DisplayLines() - 1 - screen.scroll.GetScrollPosition().y / 12;
    tz::screen::ScreenPoint at;
    bench::MeasureRatio(
        state, [&] { benchmark::DoNotOptimize(screen.model.PointToTextPos(300, lastRow * 12 + 6, screen.scroll, at)); },
        [&] { benchmark::DoNotOptimize(screen.model.PointToTextPos(300, 6, top, at)); });
}

void SortLines(benchmark::State& state) {
    std::vector<std::string> lines;
    std::mt19937 random(7);
    for (int i = 0; i < 10000; ++i)
        lines.push_back((random() % 2 ? "Topic " : "topic ") + std::to_string(random() % 100000) + " node list entry");
    ScreenModel model;
    std::vector<std::string> copy;
    bench::MeasureRatio(
        state,
        [&] {
            model.ReportList() = lines;
            model.SortLines(0, 0);
        },
        [&] {
            copy = lines;
            std::stable_sort(copy.begin(), copy.end());
            benchmark::DoNotOptimize(copy.data());
        });
}

}  // namespace

BENCHMARK(ScanLinks)->Apply(Sizes);
BENCHMARK(PointToTextPosLastLine)->Apply(Sizes);
BENCHMARK(SortLines)->UseManualTime()->Unit(benchmark::kMillisecond);
