// The node view on Qt's offscreen platform, each with its "ratio" to a
// baseline taken in the same run over the same topic:
//
//  - opening a generated topic of 1,000, 5,000 and 20,000 nodes (tzkbgen,
//    TzKbGen.h) into the node view on the screen and showing its last node,
//    as following a pointer to another topic does (the topic document
//    switched to the file and node, the node document's views updated),
//    against the topic document's open and find of that node alone (at most
//    1.5x, and linear in the topic's size);
//  - for comparison, the same topic opened through the program's template
//    into a new child frame and node view, shown and closed again;
//  - 1,000 forward moves (PushPosition and the display of the node) each
//    followed by the move back (PopPosition and the display), against 1,000
//    FindNode calls of the same nodes in the topic document (at most 2x).
//
// The "display" rows run the commands back to back, as a script does: the
// child frame's caption then reaches the title bar once, at the end, and
// nothing is painted. The "with_loop_turns" rows let the user-interface loop
// turn after each command, as after a user's key press, and so also count
// the caption's layout and the offscreen painting of the window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <memory>
#include <string>

#include "BenchKb.h"
#include "BenchMeasure.h"
#include "TzKbGen.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "tz/core/TzAppWindows.h"
#include "tz/gui/DocTemplate.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

namespace {

QApplication* App() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "NodeViewBench";
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

// The generated topics, the program's main frame and its templates.
class NodeViewKb : public BenchKb {
public:
    NodeViewKb() : BenchKb("nodeviewbench") {
        App();
        m_frame = new CTzMFrameWnd;
        m_frame->LoadFrame(128, 0x00CF8000);
        AfxSetMainWnd(m_frame);
        if (CTzApp* app = TzGetApp()) app->SetMainFrame(m_frame);
        m_frame->GetWidget()->resize(1000, 800);
        m_frame->GetWidget()->show();
        TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
    }

    std::string MakeBigTopic(int n) {
        return WriteTopicBytes("Big" + std::to_string(n) + ".htx", TzKbGenBigTopic(n, 1));
    }
    // The node view on the screen: a small topic opened once and kept.
    CTzNView* ViewOnScreen() {
        if (!m_onScreen) m_onScreen = OpenView(HomeTopic());
        return m_onScreen;
    }
    std::string HomeTopic() { return WriteTopicBytes("Home.htx", TzKbGenBigTopic(2, 7)); }
    CTzNView* OpenView(const std::string& path) {
        auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(path));
        return doc ? dynamic_cast<CTzNView*>(doc->GetNodeView()) : nullptr;
    }
    static void Close(CTzNView* view) {
        if (CTzNDoc* doc = view ? view->GetNDoc() : nullptr) doc->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    CTzMFrameWnd* m_frame = nullptr;
    CTzNView* m_onScreen = nullptr;
};

NodeViewKb& Kb() {
    static NodeViewKb kb;
    return kb;
}

// The test application keeps every log line in memory: the lines of the
// runs before are dropped, as a log file would not hold them in memory.
void DropLogLines() {
    if (auto* app = dynamic_cast<CTzTestApp*>(TzGetApp())) app->ClearLines();
}

// One turn of the user-interface loop: what the windows posted to themselves
// (the child frame's caption, layouts) is done, as after a user's command.
// Without it the posted events pile up and every window deleted searches
// them all.
void EndOfTurn() { QCoreApplication::sendPostedEvents(); }

// Between runs: the loop's turn, no log lines kept.
void Settle() {
    EndOfTurn();
    DropLogLines();
}

void Show(CTzNView& view, const std::string& node) {
    view.m_strNodeName = node;
    view.m_bKeepNodeName = true;
    view.DisplayNode();
}

// Switches the view's topic document to the file and node and updates the
// node document's views, as following a pointer to another topic does.
bool SwitchTo(CTzNView& view, const std::string& file, const std::string& node) {
    CTzSDoc* sdoc = view.GetSDoc();
    if (!sdoc || !sdoc->ChangeFileNode(file, node)) return false;
    view.GetNDoc()->UpdateAllViews(nullptr, 0, nullptr);
    return true;
}

void OpenTopicIntoNodeViewOnScreen(benchmark::State& state, bool withTurns) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = Kb().MakeBigTopic(n);
    const std::string last = "Node" + std::to_string(n - 1);
    CTzNView* view = Kb().ViewOnScreen();
    if (!view) return state.SkipWithError("no node view");
    const std::string home = Kb().HomeTopic();
    bench::MeasureRatioPrepared(
        state,
        [&] {
            SwitchTo(*view, home, "Node0");
            Settle();
        },
        [&] {
            if (!SwitchTo(*view, path, last) || view->m_strNodeName != last) state.SkipWithError("last node not shown");
            if (withTurns) EndOfTurn();
        },
        [&] {
            CTzSDoc doc;
            doc.SetMode(0, SDOC_MODE_QUIET);
            if (!doc.OnOpenDocument(path) || doc.FindNode(&last) == 0) state.SkipWithError("last node not found");
        });
    state.SetComplexityN(n);
}

void OpenTopicInNewNodeViewWindow(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = Kb().MakeBigTopic(n);
    const std::string last = "Node" + std::to_string(n - 1);
    bench::MeasureRatioPrepared(
        state, Settle,
        [&] {
            CTzNView* view = Kb().OpenView(path);
            if (!view) return state.SkipWithError("no node view");
            Show(*view, last);
            if (view->m_strNodeName != last) state.SkipWithError("last node not shown");
            NodeViewKb::Close(view);
        },
        [&] {
            CTzSDoc doc;
            doc.SetMode(0, SDOC_MODE_QUIET);
            if (!doc.OnOpenDocument(path) || doc.FindNode(&last) == 0) state.SkipWithError("last node not found");
        });
    state.SetComplexityN(n);
}

void PushAndPopWithDisplays(benchmark::State& state, bool withTurns) {
    constexpr int kNodes = 1000;
    const std::string path = Kb().MakeBigTopic(kNodes);
    CTzNView* view = Kb().OpenView(path);
    if (!view) return state.SkipWithError("no node view");
    std::vector<std::string> names;
    for (int i = 0; i < kNodes; ++i) names.push_back("Node" + std::to_string(i));
    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    doc.OnOpenDocument(path);
    bench::MeasureRatioPrepared(
        state, Settle,
        [&] {
            // With turns each move is a command of its own: the loop turns
            // after it (the caption, the window painted offscreen).
            for (const std::string& name : names) {
                view->PushPosition();
                Show(*view, name);
                if (withTurns) EndOfTurn();
                view->PopPosition();
                view->DisplayNode();
                if (withTurns) EndOfTurn();
            }
            if (view->GetNodeLevel() != 0) state.SkipWithError("stack not back at 0");
        },
        [&] {
            for (const std::string& name : names) benchmark::DoNotOptimize(doc.FindNode(&name));
        });
    NodeViewKb::Close(view);
}

}  // namespace

// "display": the commands alone, as measured against the targets;
// "with_loop_turns": the loop turns after each command (the caption laid
// out, the window painted offscreen), for comparison.
BENCHMARK_CAPTURE(OpenTopicIntoNodeViewOnScreen, display, false)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenTopicIntoNodeViewOnScreen, with_loop_turns, true)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OpenTopicInNewNodeViewWindow)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PushAndPopWithDisplays, display, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PushAndPopWithDisplays, with_loop_turns, true)->UseManualTime()->Unit(benchmark::kMillisecond);
