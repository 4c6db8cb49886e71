// Browsing with the node view on Qt's offscreen platform, with its "ratio"
// to a baseline taken in the same run:
//
//  - in knowledge bases of 1,000 and 10,000 topics (one folder, each topic a
//    node with one link to a pointer into the next topic), 1,000 Enter
//    presses along the pointers across topics (the next-link command), then
//    1,000 Escapes back (the previous-link command), against the topic
//    document's switch to the same targets and back (ChangeFileNode, which
//    loads the topic and finds its node): at most 1.5x, and the same per
//    move at both sizes;
//  - one update of every menu and tool-bar command of the main frame
//    against setting the same states on the QActions directly: at most 2x.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchKb.h"
#include "BenchMeasure.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "tz/core/TzAppWindows.h"
#include "tz/core/TzF.h"
#include "tz/gui/DocTemplate.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

namespace {

constexpr int kMoves = 1000;

QApplication* App() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "NavigationBench";
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

// Topic and node names of a base: each size has its own letter, since the
// file table finds a topic by its name alone.
std::string Prefix(int topics) { return topics == 1000 ? "A" : "B"; }
std::string Topic(int i, int topics) { return Prefix(topics) + std::to_string(i) + ".htx"; }
std::string Node(int i, int topics) { return Prefix(topics) + std::to_string(i); }

// A ring of topics: topic i links to "P<j>", a pointer into topic j = i+1
// (the last one into the first).
std::string TopicBytes(int i, int topics) {
    const int j = (i + 1) % topics;
    const std::string next = std::to_string(j);
    const std::string node = Node(i, topics);
    return ";start(" + node + ")\r\n;title() Topic " + std::to_string(i) + "\r\nOn to ^P" + next +
           "^ next.\r\n;end(" + node + ")\r\n;start(P" + next + ")\r\n;file() " + Topic(j, topics) + " " +
           Node(j, topics) + "\r\n;end(P" + next + ")\r\n";
}

// One base with a subject folder per size; the first topic of a size's
// folder, made on first use.
class NavigationKb : public BenchKb {
public:
    NavigationKb() : BenchKb("navbench") { App(); }
    const std::string& First(int topics) {
        std::string& first = m_first[topics];
        if (first.empty()) {
            const std::string folder = AddSubject("Nav", "Size" + std::to_string(topics));
            first = WriteTopicIn(folder, Topic(0, topics), TopicBytes(0, topics));
            for (int i = 1; i < topics; ++i) WriteTopicIn(folder, Topic(i, topics), TopicBytes(i, topics));
            // The path table learns the new subject.
            if (auto* app = dynamic_cast<CTzKbUserApp*>(TzGetApp())) {
                if (app->m_files && app->m_files->IsModified()) app->m_files->StoreFileList();
                app->LoadTables();
            }
        }
        return first;
    }

private:
    std::map<int, std::string> m_first;
};

// The main frame with the program's templates, made once.
CTzMFrameWnd* Frame() {
    static CTzMFrameWnd* frame = [] {
        App();
        auto* f = new CTzMFrameWnd;
        f->LoadFrame(128, 0x00CF8000);
        AfxSetMainWnd(f);
        if (CTzApp* app = TzGetApp()) app->SetMainFrame(f);
        f->GetWidget()->resize(1000, 800);
        f->GetWidget()->show();
        TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        return f;
    }();
    return frame;
}

NavigationKb& Kb() {
    static NavigationKb kb;
    return kb;
}

void DropLogLines() {
    if (auto* app = dynamic_cast<CTzTestApp*>(TzGetApp())) app->ClearLines();
}

void EnterThenEscape(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    const std::string first = Kb().First(topics);
    Frame();
    auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(first));
    CTzNView* view = doc ? dynamic_cast<CTzNView*>(doc->GetNodeView()) : nullptr;
    if (!view) return state.SkipWithError("no node view");
    bench::MeasureRatioPrepared(
        state,
        [&] {
            QCoreApplication::sendPostedEvents();
            DropLogLines();
        },
        [&] {
            for (int i = 0; i < kMoves; ++i) {
                view->SelectLink(0);
                view->OnNEXT();
            }
            if (view->m_strNodeName != Node(kMoves % topics, topics)) state.SkipWithError("walk did not arrive");
            for (int i = 0; i < kMoves; ++i) view->OnPREV();
            if (view->m_strNodeName != Node(0, topics) || view->GetNodeLevel() != 0) state.SkipWithError("not back");
        },
        [&] {
            CTzSDoc sdoc;
            sdoc.SetMode(0, SDOC_MODE_QUIET);
            sdoc.OnOpenDocument(first);
            for (int i = 1; i <= kMoves; ++i)
                benchmark::DoNotOptimize(sdoc.ChangeFileNode(Topic(i % topics, topics), Node(i % topics, topics)));
            for (int i = kMoves - 1; i >= 0; --i)
                benchmark::DoNotOptimize(sdoc.ChangeFileNode(Topic(i % topics, topics), Node(i % topics, topics)));
        });
    state.counters["per_move_us"] =
        benchmark::Counter(static_cast<double>(2 * kMoves), benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
    doc->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void UpdateEveryCommand(benchmark::State& state) {
    Kb();
    CTzMFrameWnd* frame = Frame();
    frame->LoadMenus(129);
    std::vector<QAction*> actions;
    for (QAction* a : frame->GetWidget()->actions())
        if (a->data().isValid()) actions.push_back(a);
    // The states one update gives, set again directly as the baseline.
    frame->UpdateCommandActions();
    std::vector<bool> states;
    for (QAction* a : actions) states.push_back(a->isEnabled());
    bench::MeasureRatioPrepared(
        state, [] {}, [&] { frame->UpdateCommandActions(); },
        [&] {
            for (size_t i = 0; i < actions.size(); ++i) {
                actions[i]->setEnabled(!states[i]);  // a real change each time, as an update may make
                actions[i]->setEnabled(states[i]);
            }
        });
    state.counters["commands"] = static_cast<double>(actions.size());
}

}  // namespace

BENCHMARK(EnterThenEscape)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(UpdateEveryCommand)->UseManualTime()->Unit(benchmark::kMicrosecond);
