// Start of the program to its first shown window on the offscreen platform:
// the application object, the document templates, the main frame with its
// bars and placement, and the window shown. Plug-ins are loaded only on
// first use, so none is loaded here (the placement is saved, so the
// first-run set-up does not run). The median of the repetitions is reported.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TzWindowSteps.h"
#include "tz/TzMFrameWnd.h"
#include "tz/TzMainApp.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/platform/MessageBox.h"

namespace {
class SilentBoxes : public TzMessageBoxHandler {
public:
    int Show(const std::string&, const std::string&, unsigned style) override { return TzDefaultButton(style); }
};

void BM_StartToFirstWindow(benchmark::State& state) {
    SilentBoxes boxes;
    TzMessageBoxHandler* previous = TzSetMessageBoxHandler(&boxes);
    for (auto _ : state) {
        CTzMainApp app;
        app.LoadFolders("C:\\WinVLO\\WinVLO");
        app.WriteProfileString("Settings", "TzMFPos", "0,1,-1,-1,-1,-1,0,0,652,572");
        app.StartPgm();
        TzAddDocTemplates(*AfxGetDocManager());
        CTzMFrameWnd* frame = TzStartWindows(app, SW_SHOWNORMAL);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        if (frame) frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
    TzSetMessageBoxHandler(previous);
}
BENCHMARK(BM_StartToFirstWindow)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
}  // namespace

int main(int argc, char** argv) {
    // A private home and configuration folder, the offscreen platform.
    std::filesystem::path home = std::filesystem::temp_directory_path() / "tz-startbench";
    std::filesystem::create_directories(home / "config");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    TzQtUiLoop loop;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
