// The topic file editor on Qt's offscreen platform, with its "ratio" to a
// baseline taken in the same run over the same bytes: the editor's first
// update in the child frame that Edit Topic File makes (the lock, every line
// of the topic file taken with CR LF, decoded into the control, checked
// whole, caption and frame shown) on generated topics of 500 and 5,000
// nodes, against setPlainText of the file's bytes into a bare QTextEdit of
// the same size (at most 1.5x, linear in the topic).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include <chrono>
#include <string>

#include "BenchKb.h"
#include "BenchMeasure.h"
#include "TzKbGen.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzTestFiles.h"
#include "tz/core/TzAppWindows.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/editors/TzFEdit.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

QApplication* App() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "FileEditBench";
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

// The generated topics, the program's main frame and its templates.
class FileEditKb : public BenchKb {
public:
    FileEditKb() : BenchKb("fileeditbench") {
        App();
        if (CTzApp* app = TzGetApp()) app->SetOpt(0, TZOPT_FILEEDIT);
        m_frame = new CTzMFrameWnd;
        m_frame->LoadFrame(128, 0x00CF8000);
        AfxSetMainWnd(m_frame);
        if (CTzApp* app = TzGetApp()) app->SetMainFrame(m_frame);
        m_frame->GetWidget()->resize(1000, 800);
        m_frame->GetWidget()->show();
        TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
    }
    std::string Topic(int nodes) {
        return WriteTopicBytes("Nodes" + std::to_string(nodes) + ".htx", TzKbGenBigTopic(nodes, 1));
    }

private:
    CTzMFrameWnd* m_frame = nullptr;
};

FileEditKb& Kb() {
    static FileEditKb kb;
    return kb;
}

void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (auto* app = dynamic_cast<CTzTestApp*>(TzGetApp())) app->ClearLines();
}

CTzFEdit* EditorOf(CTzNDoc* doc) {
    for (CView* v : doc->GetViews())
        if (auto* e = dynamic_cast<CTzFEdit*>(v)) return e;
    return nullptr;
}

void CloseEditor(CTzNDoc* doc) {
    if (CTzFEdit* editor = EditorOf(doc)) editor->GetParentFrame()->SendMessage(WM_CLOSE);
    Settle();
}

// The file-editor template (131 with the file editor).
CDocTemplate* FileEditorTemplate() {
    for (const auto& t : AfxGetDocManager()->GetTemplates())
        if (t->GetResourceId() == 131 && t->GetViewClass() == CRuntimeClass::FromName("CTzFEdit")) return t.get();
    return nullptr;
}

// The editor's first update (its child frame and view made before, as Edit
// Topic File makes them) against setPlainText of the file's bytes into a
// bare control made before; the two by turns, so that the machine's load
// falls on both alike.
void LoadTopicIntoFileEditor(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const std::string path = Kb().Topic(nodes);
    const std::string bytes = TzReadFile(tz::NativePath(path));
    auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(path));
    Settle();
    CDocTemplate* tmpl = FileEditorTemplate();
    if (!doc || !tmpl) return state.SkipWithError("topic or template missing");
    QWidget holder;
    holder.resize(1000, 760);
    holder.show();
    double stepTotal = 0, baseTotal = 0;
    for (auto _ : state) {
        CloseEditor(doc);
        CMDIChildWnd* frame = tmpl->CreateNewFrame(doc);
        if (!frame) return state.SkipWithError("no frame");
        auto start = std::chrono::steady_clock::now();
        tmpl->InitialUpdateFrame(frame, doc, true);
        const double seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        stepTotal += seconds;
        CTzFEdit* editor = EditorOf(doc);
        if (!editor || editor->GetEditCtrl()->document()->characterCount() < static_cast<int>(bytes.size() / 2))
            state.SkipWithError("topic not loaded");

        auto* edit = new QTextEdit(&holder);
        edit->resize(1000, 760);
        edit->show();
        start = std::chrono::steady_clock::now();
        edit->setPlainText(TzToQString(bytes));
        baseTotal += bench::Seconds(start);
        delete edit;
    }
    const double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["ratio"] = baseTotal > 0 ? stepTotal / baseTotal : 0;
    state.counters["base_ms"] = baseTotal / runs * 1e3;
    state.counters["bytes"] = static_cast<double>(bytes.size());
    CloseEditor(doc);
    doc->OnCloseDocument();
    Settle();
    state.SetComplexityN(static_cast<int64_t>(bytes.size()));
}

}  // namespace

BENCHMARK(LoadTopicIntoFileEditor)
    ->Arg(500)
    ->Arg(5000)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
