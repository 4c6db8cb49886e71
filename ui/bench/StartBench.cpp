// Start of the program to its first shown window on the offscreen platform,
// through the application's start as the program runs it: the start-up
// programme, the document templates, the main frame with its bars and
// placement, and the window shown. The plug-in folder is empty, so no plug-in
// is loaded (the placement is saved, so the frame's first-run set-up does not
// run). The median of the repetitions is reported.
//
// BM_ProcessStartToFirstWindow is the same start as a user sees it: this
// program started again (with --start-child) from nothing to its first shown
// window, against the program StartBenchEmptyWindow beside it, which shows
// an empty Qt main window of the same size. Each child writes a byte to
// descriptor 3 once its window is shown and ends; the time is from starting
// the child to that byte. "ratio" is the start's median over the empty
// window's ("base_ms"), both timed in the same run; "ratio_text" is the
// same over StartBenchEmptyWindow --text ("text_base_ms"), the empty window
// with a menu bar and a label: the least text a window shows, for which the
// window system reads the system's font configuration. The argument is the
// size of the knowledge base the program starts on: 0 for none, else a
// generated base of that many topics (bench/gen, made once and kept, with
// its file and link tables built), mapped as drive C:, whose home topic is
// the first page. With TZ_BENCH_SHORT set the bases are small.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchBuild.h"
#include "TzProgramWindows.h"
#include "tz/core/TzCmdLine.h"
#include "tz/core/TzDLM.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/core/TzMainApp.h"
#include "tz/gui/FontWarmUp.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"

extern char** environ;

namespace {
class SilentBoxes : public TzMessageBoxHandler {
public:
    int Show(const std::string&, const std::string&, unsigned style) override { return TzDefaultButton(style); }
};

// The program's start: the application object and its start to the first
// shown window, on the given first page (none: the program's own choice).
// True when it started.
bool StartApplication(CTzMainApp& app, TzProgramWindows& windows, const std::string& firstPage = {}) {
    app.SetOpt(TZOPT_NET | TZOPT_SYSTEM | TZOPT_VOICE | TZOPT_LISTEN | TZOPT_PROJECT, 0);
    app.LoadFolders("C:\\WinVLO\\WinVLO");
    app.WriteProfileString("Settings", "TzMFPos", "0,1,-1,-1,-1,-1,0,0,652,572");
    app.WriteProfileString("StartUp", "FirstPage", firstPage);
    TzCommandLine cmdLine;
    const bool started = app.InitInstance(&windows, cmdLine, SW_SHOWNORMAL);
    QCoreApplication::processEvents();
    return started;
}

void BM_StartToFirstWindow(benchmark::State& state) {
    SilentBoxes boxes;
    TzMessageBoxHandler* previous = TzSetMessageBoxHandler(&boxes);
    for (auto _ : state) {
        CTzMainApp app;
        TzProgramWindows windows;
        const bool started = StartApplication(app, windows);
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

using Clock = std::chrono::steady_clock;

// Starts the program (no shell, its output thrown away) and waits for its
// byte on descriptor 3; the seconds from the start to the byte, or a
// negative value when it did not start or ended without the byte.
double SecondsToShown(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char shown = 0;
    const bool got = spawned == 0 && ::read(fds[0], &shown, 1) == 1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fds[0]);
    if (spawned == 0) ::waitpid(pid, nullptr, 0);
    return got ? seconds : -1;
}

std::string BenchDir() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return self.parent_path().string();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool ShortMode() {
    const char* value = std::getenv("TZ_BENCH_SHORT");
    return value && *value;
}

// The folder of a generated base of `topics` topics, its file and link
// tables built; empty for 0 or when it cannot be made.
std::string PreparedBase(int topics) {
    if (topics == 0) return {};
    const int folders = TzKbGenFolders(topics);
    bench::GeneratedKb kb;
    return kb.Use(topics, folders) ? bench::GeneratedBase(topics, folders).string() : std::string();
}

void BM_ProcessStartToFirstWindow(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    const std::string root = PreparedBase(topics);
    if (topics != 0 && root.empty()) {
        state.SkipWithError("the generated base could not be made");
        return;
    }
    std::vector<std::string> program = {BenchDir() + "/StartBench", "--start-child"};
    if (!root.empty()) program.insert(program.end(), {root, bench::BuildersFirstPage(root)});
    const std::vector<std::string> empty = {BenchDir() + "/StartBenchEmptyWindow"};
    const std::vector<std::string> text = {BenchDir() + "/StartBenchEmptyWindow", "--text"};
    std::vector<double> starts, bases, textBases;
    for (auto _ : state) {
        const double seconds = SecondsToShown(program);
        if (seconds < 0) {
            state.SkipWithError("the program did not show its window");
            break;
        }
        state.SetIterationTime(seconds);
        starts.push_back(seconds);
    }
    for (size_t n = 0; n < starts.size(); ++n) {
        const double seconds = SecondsToShown(empty), textSeconds = SecondsToShown(text);
        if (seconds < 0 || textSeconds < 0) {
            state.SkipWithError("a baseline program did not show its window");
            return;
        }
        bases.push_back(seconds);
        textBases.push_back(textSeconds);
    }
    const double base = Median(bases), textBase = Median(textBases);
    state.counters["ratio"] = base > 0 ? Median(starts) / base : 0;
    state.counters["base_ms"] = base * 1e3;
    state.counters["ratio_text"] = textBase > 0 ? Median(starts) / textBase : 0;
    state.counters["text_base_ms"] = textBase * 1e3;
    state.counters["topics"] = topics;
}
BENCHMARK(BM_ProcessStartToFirstWindow)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const int topics : ShortMode() ? std::vector<int>{0, 200} : std::vector<int>{0, 10000, 50000}) b->Arg(topics);
    })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

// The child of BM_ProcessStartToFirstWindow: the start, the byte, the end.
// With a base folder and a first page the base is drive C:.
int StartChild(int argc, char** argv) {
    SilentBoxes boxes;
    TzSetMessageBoxHandler(&boxes);
    std::string firstPage;
    if (argc > 3) {
        tz::SetDriveMapping('C', argv[2]);
        firstPage = argv[3];
    }
    CTzMainApp app;
    TzProgramWindows windows;
    const bool started = StartApplication(app, windows, firstPage);
    const char shown = 1;
    if (started) [[maybe_unused]] const ssize_t written = ::write(3, &shown, 1);
    ::_exit(started ? 0 : 1);
}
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
    TzFontWarmUp fonts;  // as the program starts
    QApplication qapp(argc, argv);
    TzQtUiLoop loop;
    if (argc > 1 && std::string(argv[1]) == "--start-child") return StartChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
