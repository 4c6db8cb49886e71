// Start of the program to its first shown window on the offscreen platform,
// through the application's start as the program runs it: the start-up
// programme, the document templates, the main frame with its bars and
// placement, and the window shown. The plug-in folder is empty, so no plug-in
// is loaded (the placement is saved, so the frame's first-run set-up does not
// run). The median of the repetitions is reported.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TzProgramWindows.h"
#include "tz/core/TzCmdLine.h"
#include "tz/core/TzDLM.h"
#include "tz/ui/TzMFrameWnd.h"
#include "tz/core/TzMainApp.h"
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
        app.SetOpt(TZOPT_NET | TZOPT_SYSTEM | TZOPT_VOICE | TZOPT_LISTEN | TZOPT_PROJECT, 0);
        app.LoadFolders("C:\\WinVLO\\WinVLO");
        app.WriteProfileString("Settings", "TzMFPos", "0,1,-1,-1,-1,-1,0,0,652,572");
        TzProgramWindows windows;
        TzCommandLine cmdLine;
        const bool started = app.InitInstance(&windows, cmdLine, SW_SHOWNORMAL);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(started);
        state.PauseTiming();
        if (auto* frame = dynamic_cast<CTzMFrameWnd*>(app.GetMainFrame())) frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents();
        app.ExitInstance();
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
    std::filesystem::create_directories(home / "plugins");
    TzSetPluginDir((home / "plugins").string());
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
