// The node editor on Qt's offscreen platform, each with its "ratio" to a
// baseline taken in the same run over the same text:
//
//  - the editor's first update in the child frame that Edit Node makes (the
//    lock, the node's text loaded into the control, top line, caret and
//    caption, the frame shown) on a generated node of 6,000 and 60,000
//    characters (75 characters a line with its CR LF, so 80 and 800 lines),
//    against setPlainText of the same text into a bare QPlainTextEdit of the
//    same size (at most 1.5x, linear in the text);
//  - saving a change of that node in a topic of 5,000 more nodes (the node
//    written back, the topic file stored), against writing the topic's bytes
//    to a temporary file with fsync, rename over the file and fsync of the
//    folder (at most 2x, linear in the topic).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "BenchKb.h"
#include "BenchMeasure.h"
#include "TzKbGen.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzTestFiles.h"
#include "tz/core/TzAppWindows.h"
#include "tz/gui/DocTemplate.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/editors/TzNEdit.h"
#include "tz/ui/nodeview/TzNView.h"

namespace {

QApplication* App() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "NodeEditBench";
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

// The node's text: lines of 73 characters and CR LF, `chars` characters in all.
std::string NodeText(int chars) {
    std::string text;
    text.reserve(static_cast<size_t>(chars));
    int line = 0;
    while (static_cast<int>(text.size()) + 75 <= chars) {
        std::string words = "Line " + std::to_string(++line) + " of the edited node, written to fill the width";
        words.resize(73, '.');
        text += words + "\r\n";
    }
    return text;
}

// A topic whose first node "Edit" has the text, followed by `more` nodes.
std::string EditTopic(int chars, int more) {
    std::string bytes = ";start(Edit)\r\n;title() The edited node\r\n;author:ann\r\n" + NodeText(chars) +
                        ";end(Edit)\r\n;===========================\r\n";
    if (more > 0) bytes += TzKbGenBigTopic(more, 1);
    return bytes;
}

// The generated topics, the program's main frame and its templates.
class NodeEditKb : public BenchKb {
public:
    NodeEditKb() : BenchKb("nodeeditbench") {
        App();
        if (CTzApp* app = TzGetApp()) app->SetOpt(0, TZOPT_EDITNODE);
        m_frame = new CTzMFrameWnd;
        m_frame->LoadFrame(128, 0x00CF8000);
        AfxSetMainWnd(m_frame);
        if (CTzApp* app = TzGetApp()) app->SetMainFrame(m_frame);
        m_frame->GetWidget()->resize(1000, 800);
        m_frame->GetWidget()->show();
        TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
    }
    std::string Topic(const std::string& name, int chars, int more) {
        return WriteTopicBytes(name, EditTopic(chars, more));
    }
    CTzMFrameWnd* Frame() const { return m_frame; }

private:
    CTzMFrameWnd* m_frame = nullptr;
};

NodeEditKb& Kb() {
    static NodeEditKb kb;
    return kb;
}

void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (auto* app = dynamic_cast<CTzTestApp*>(TzGetApp())) app->ClearLines();
}

CTzNDoc* OpenDoc(const std::string& path) {
    auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(path));
    Settle();
    return doc;
}

CTzNEdit* EditorOf(CTzNDoc* doc) {
    for (CView* v : doc->GetViews())
        if (auto* e = dynamic_cast<CTzNEdit*>(v)) return e;
    return nullptr;
}

void CloseEditor(CTzNDoc* doc) {
    if (CTzNEdit* editor = EditorOf(doc)) editor->GetParentFrame()->SendMessage(WM_CLOSE);
    Settle();
}

// The editor template (131 with the node editor).
CDocTemplate* EditorTemplate() {
    for (const auto& t : AfxGetDocManager()->GetTemplates())
        if (t->GetResourceId() == 131 && t->GetViewClass() == CRuntimeClass::FromName("CTzNEdit")) return t.get();
    return nullptr;
}

// The editor's first update (its child frame and view made before, as the
// frame's Edit Node makes them) against setPlainText into a bare control
// made before; the two by turns, so that the machine's load falls on both
// alike.
void LoadNodeIntoEditor(benchmark::State& state) {
    const int chars = static_cast<int>(state.range(0));
    const std::string path = Kb().Topic("Load" + std::to_string(chars) + ".htx", chars, 0);
    CTzNDoc* doc = OpenDoc(path);
    CDocTemplate* tmpl = EditorTemplate();
    if (!doc || !tmpl) return state.SkipWithError("topic or template missing");
    const QString text = QString::fromLatin1(NodeText(chars)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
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
        CTzNEdit* editor = EditorOf(doc);
        if (!editor || editor->GetEditCtrl()->document()->blockCount() < chars / 75)
            state.SkipWithError("node not loaded");

        auto* edit = new QPlainTextEdit(&holder);
        edit->resize(1000, 760);
        edit->show();
        start = std::chrono::steady_clock::now();
        edit->setPlainText(text);
        baseTotal += bench::Seconds(start);
        delete edit;
    }
    const double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["ratio"] = baseTotal > 0 ? stepTotal / baseTotal : 0;
    state.counters["base_ms"] = baseTotal / runs * 1e3;
    CloseEditor(doc);
    doc->OnCloseDocument();
    Settle();
    state.SetComplexityN(chars);
}

// Writes the bytes as the whole file through a temporary file: write, fsync,
// rename over the file, fsync of the folder.
bool WriteAndRename(const std::string& native, const std::string& bytes) {
    const std::string temp = native + ".benchtmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), native.c_str()) == 0;
    const std::string folder = native.substr(0, native.rfind('/'));
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ok = ::fsync(dir) == 0 && ok;
        ::close(dir);
    }
    return ok;
}

void SaveNodeInBigTopic(benchmark::State& state) {
    const int chars = static_cast<int>(state.range(0));
    const std::string path = Kb().Topic("Save" + std::to_string(chars) + ".htx", chars, 5000);
    const std::string native = tz::NativePath(path);
    CTzNDoc* doc = OpenDoc(path);
    if (!doc) return state.SkipWithError("topic not opened");
    Kb().Frame()->OnEditNode();
    Settle();
    CTzNEdit* editor = EditorOf(doc);
    if (!editor) return state.SkipWithError("no editor");
    QPlainTextEdit* edit = editor->GetEditCtrl();
    double stepTotal = 0, baseTotal = 0;
    int round = 0;
    for (auto _ : state) {
        // A change of one character at the end of the first line.
        QTextCursor c(edit->document());
        c.setPosition(72);
        c.insertText(QString::number(++round % 10));
        c.deletePreviousChar();
        c.insertText(QString::number(round % 10));
        auto start = std::chrono::steady_clock::now();
        editor->FileSave();
        const double seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        stepTotal += seconds;
        if (doc->IsModified()) state.SkipWithError("not saved");
        const std::string bytes = TzReadFile(native);
        start = std::chrono::steady_clock::now();
        if (!WriteAndRename(native + ".baseline", bytes)) state.SkipWithError("baseline write failed");
        baseTotal += bench::Seconds(start);
    }
    std::remove((native + ".baseline").c_str());
    const double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["ratio"] = baseTotal > 0 ? stepTotal / baseTotal : 0;
    state.counters["base_ms"] = baseTotal / runs * 1e3;
    CloseEditor(doc);
    doc->OnCloseDocument();
    Settle();
    state.SetComplexityN(chars);
}

}  // namespace

BENCHMARK(LoadNodeIntoEditor)
    ->Arg(6000)
    ->Arg(60000)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SaveNodeInBigTopic)
    ->Arg(6000)
    ->Arg(60000)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
