// Painting one screen of a text view: 80 by 50 cells at the top, in the
// middle and at the end of texts of 60,000 and 600,000 characters with a
// link every 80, through the base text view's drawing (rows from the screen
// model, runs of one colour, only the visible rows), against one drawText a
// row of the same lines on the same image, in the same run ("ratio": at
// most 3x at both sizes). Offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchMeasure.h"
#include "tz/kb/TzLStr.h"
#include "tz/ui/textview/TzSView.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 50;

QApplication* App() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "TextViewPaintBench";
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

// Lines of 78 characters and a CR LF, each holding one link.
std::string LinkedText(size_t size) {
    std::string text;
    for (int i = 1; text.size() < size; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%05d plain words around ^node %05d^ then more plain words to fill the row", i, i);
        std::string l(line);
        l.resize(78, '.');
        text += l + "\r\n";
    }
    return text;
}

// A text view holding the text, and the lines its screen shows from `top`.
struct Screen {
    explicit Screen(size_t size) {
        App();
        std::string text = LinkedText(size);
        view.AddTextLines(text);
        view.MeasureFont();
        view.Screen().UpdateSizes();
        view.ScanLinks();
        lines = view.Screen().LineCount();
    }
    CTzSView view;
    int lines = 0;
};

Screen& ScreenOf(size_t size) {
    static std::unique_ptr<Screen> small, large;
    std::unique_ptr<Screen>& s = size < 100000 ? small : large;
    if (!s) s = std::make_unique<Screen>(size);
    return *s;
}

void PaintOneScreen(benchmark::State& state) {
    Screen& s = ScreenOf(static_cast<size_t>(state.range(0)));
    const int where = static_cast<int>(state.range(1));  // 0 top, 1 middle, 2 end
    const int top = where == 0 ? 0 : where == 1 ? s.lines / 2 : std::max(0, s.lines - kRows);
    tz::screen::ScreenModel& model = s.view.Screen();
    model.SetTopLine(top);
    const int cw = model.CharWidth(), lh = model.LineHeight();
    QImage image(kColumns * cw, kRows * lh, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(s.view.m_viewFont);

    // The baseline's lines: the same display lines, fetched beforehand.
    std::vector<std::string> rows;
    CTzLStr* buffer = s.view.GetActiveBuffer();
    int pos = 0;
    if (!buffer->FindPosition(top, 0, pos)) state.SkipWithError("no such line");
    std::string line;
    for (int r = 0; r < kRows && buffer->GetNextLine(line, pos); ++r) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        rows.push_back(line);
    }
    const int ascent = QFontMetrics(painter.font()).ascent();

    CDC dc;
    dc.painter = &painter;
    dc.clip = {0, 0, kColumns * cw, kRows * lh};
    bench::MeasureRatio(
        state, [&] { s.view.OnDraw(&dc); },
        [&] {
            for (size_t r = 0; r < rows.size(); ++r) {
                painter.setPen(Qt::black);
                painter.drawText(QPoint(0, static_cast<int>(r) * lh + ascent),
                                 QString::fromLatin1(rows[r].data(), static_cast<qsizetype>(rows[r].size())));
            }
        });
}

}  // namespace

BENCHMARK(PaintOneScreen)
    ->ArgsProduct({{60000, 600000}, {0, 1, 2}})
    ->ArgNames({"chars", "where"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
