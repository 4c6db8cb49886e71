// Find, Find Again and the spell check's word test of the text view, each
// with the ratio of its time to a baseline run in the same process over the
// same bytes, on generated texts of 60,000 and 600,000 characters holding
// 1,000 matches:
// - Find and Find Again through every match (the view's own commands, the
//   find prompt off), against a case-insensitive scan for every match of
//   the same bytes ("ns_per_kchar" shows that the walk stays linear);
// - the word test over every word of the text with word lists of 100,000
//   words, against the same walk over the words with the same look-ups in
//   a hash set.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cctype>
#include <string>
#include <unordered_set>
#include <vector>

#include "BenchMeasure.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzLStr.h"
#include "tz/ui/textview/TzSView.h"
#include "tz/ui/textview/TzSViewFind.h"

namespace {

constexpr int kMatches = 1000;

QApplication* App() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "TextFindBench";
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

// Lines of 78 characters and a CR LF; `matches` copies of "NeedLe" (mixed
// case) spread evenly over them (several on one line when lines are few).
std::string Text(size_t chars, int matches) {
    const size_t lines = chars / 80;
    std::string text;
    text.reserve(chars + 80);
    for (size_t i = 0; text.size() < chars; ++i) {
        std::string line = "row " + std::to_string(i) + " plain words of the garden";
        const size_t due = (i + 1) * static_cast<size_t>(matches) / lines - i * static_cast<size_t>(matches) / lines;
        for (size_t k = 0; k < due && i < lines; ++k) line += " NeedLe";
        line += " and its seeds";
        line.resize(78, ' ');
        text += line + "\r\n";
    }
    return text;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"chars"});
    b->Arg(60000)->Arg(600000);
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

struct FindView {
    CTzSView view;
    explicit FindView(const std::string& text) {
        App();
        std::string copy = text;
        view.AddTextLines(copy);
        view.m_bFindPrompt = false;
    }
    int WalkAll() {
        view.Screen().SetSelWord("needle");
        view.OnFind();
        int hits = view.Screen().SelChanged() ? 1 : 0;
        for (;;) {
            int before = 0, end = 0;
            view.GetActiveBuffer()->GetSel(before, end);
            view.OnReFind();
            int after = 0;
            view.GetActiveBuffer()->GetSel(after, end);
            if (after == before) break;
            ++hits;
        }
        return hits;
    }
};

int ScanAll(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int hits = 0;
    for (size_t at = lower.find("needle"); at != std::string::npos; at = lower.find("needle", at + 6)) ++hits;
    return hits;
}

void FindThroughEveryMatch(benchmark::State& state) {
    const std::string text = Text(static_cast<size_t>(state.range(0)), kMatches);
    FindView find(text);
    int hits = 0;
    bench::MeasureRatio(state, [&] { hits = find.WalkAll(); }, [&] { benchmark::DoNotOptimize(ScanAll(text)); });
    state.counters["matches"] = hits;
    state.counters["ns_per_kchar"] =
        bench::MeanSeconds([&] { find.WalkAll(); }, 2) * 1e12 / static_cast<double>(text.size());
}
BENCHMARK(FindThroughEveryMatch)->Apply(Sizes);

std::string Word(int n) {
    std::string w;
    for (n += 1; n > 0; n /= 26) w += static_cast<char>('a' + n % 26);
    return w + "x";
}

void WordTestOverTheText(benchmark::State& state) {
    const std::string text = Text(static_cast<size_t>(state.range(0)), kMatches);
    CTzEList words, aux;
    std::unordered_set<std::string> set;
    for (int i = 0; i < 100000; ++i) {
        words.AddKey(Word(i), 0);
        aux.AddKey(Word(i + 100000), 0);
        set.insert(Word(i));
    }
    for (const char* w : {"row", "plain", "words", "of", "the", "garden", "and", "its", "seeds", "more"}) {
        words.AddKey(w, 0);
        set.insert(w);
    }
    CTzLStr buf(text);
    std::vector<std::string> all;
    {
        std::string w;
        int pos = 0, line = 0, col = 0;
        for (buf.GetNextWord(w, pos, line, col); !w.empty(); buf.GetNextWord(w, pos, line, col)) all.push_back(w);
    }
    int offered = 0;
    bench::MeasureRatio(
        state,
        [&] {
            offered = 0;
            std::string w;
            int pos = 0, line = 0, col = 0;
            for (buf.GetNextWord(w, pos, line, col); !w.empty(); buf.GetNextWord(w, pos, line, col))
                offered += TzOfferWord(w, false, words, true, aux) ? 1 : 0;
        },
        [&] {
            int n = 0;
            std::string w;
            int pos = 0, line = 0, col = 0;
            for (buf.GetNextWord(w, pos, line, col); !w.empty(); buf.GetNextWord(w, pos, line, col))
                n += set.count(w) ? 0 : 1;
            benchmark::DoNotOptimize(n);
        });
    state.counters["words"] = static_cast<double>(all.size());
    state.counters["offered"] = offered;
}
BENCHMARK(WordTestOverTheText)->Apply(Sizes);

}  // namespace
