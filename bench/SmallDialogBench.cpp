// The small shared dialogs and Paste Node, each with its "ratio" to a
// baseline taken in the same run (offscreen):
//
//  - expanding a subject of 1,000 and 10,000 topic files in the Subject/File
//    Map, against adding the same texts (converted as the program converts
//    its texts) to a bare tree widget (at most 1.5x, linear from 1,000);
//  - filling the Index List with 1,000 and 5,000 entries, against adding the
//    same lines to a bare list widget (at most 1.5x, linear from 1,000);
//  - Paste Node of the node view into a topic of 5,000 nodes (the node read
//    from the clipboard, checked, its names looked for, inserted after the
//    current node and the file stored), against writing the topic's bytes to
//    a temporary file with fsync and rename (at most 2x).
//
// Step and baseline run by turns, each after its own untimed preparation, so
// that a shared machine's load falls on both alike.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QListWidget>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchKb.h"
#include "BenchMeasure.h"
#include "TzKbBuilder.h"
#include "TzKbGen.h"
#include "TzKbTestApp.h"
#include "TzTestFiles.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/gui/Desktop.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/dialogs/TzIndxfDlg.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/dialogs/TzSubMapDlg.h"
#include "tz/ui/dialogs/models/TzSmallDlgModels.h"

namespace {

QApplication* App() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "SmallDialogBench";
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

// Step and baseline by turns; only the step counts as the iteration's time.
template <class PrepareStep, class Step, class PrepareBase, class Base>
void RatioByTurns(benchmark::State& state, PrepareStep prepareStep, Step step, PrepareBase prepareBase, Base base) {
    double stepTotal = 0;
    double baseTotal = 0;
    for (auto _ : state) {
        prepareStep();
        auto start = std::chrono::steady_clock::now();
        step();
        const double seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        stepTotal += seconds;
        prepareBase();
        start = std::chrono::steady_clock::now();
        base();
        baseTotal += bench::Seconds(start);
    }
    const double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["ratio"] = baseTotal > 0 ? stepTotal / baseTotal : 0;
    state.counters["base_ms"] = baseTotal / runs * 1e3;
}

// Both sides' widgets of the last turn go before either side's next turn,
// so that step and baseline allocate from a heap in the same state (a side
// that runs just after the other freed its items reuses them and looks
// faster than it is).
template <class A, class B>
void Clear(std::unique_ptr<A>& a, std::unique_ptr<B>& b) {
    a.reset();
    b.reset();
}

// ---------------------------------------------------------------- Subject/File Map

// The tables of a knowledge base whose first subject holds `files` topics.
// The base is its own (mapped as C: while it lasts), so that its path table
// is there whatever ran before; the Index List benches make theirs after
// this one is gone, so that their application is the current one.
class BigSubject {
public:
    explicit BigSubject(int files)
        : m_kb(std::filesystem::temp_directory_path() / ("smalldialogbench-map-" + std::to_string(::getpid()))) {
        m_kb.AddSubject("Garden", "Roses");
        m_app.LoadTables();
        CTzD& paths = *m_app.GetPathTable();
        m_dir = static_cast<uint16_t>(paths.FindDirIndex(*paths.GetDirAt(1)));
        CTzF& table = *m_app.GetFileTable();
        for (int i = 0; i < files; ++i) {
            CTzFLE entry;
            char name[32];
            std::snprintf(name, sizeof name, "T%05d.htx", (i * 7919) % files);  // not in name order
            entry.m_strName = name;
            entry.m_nDID = m_dir;
            entry.m_cFlag = '3';
            table.AddFile(entry);
        }
        for (int n = 1; const CTzSLE* entry = paths.GetSubjectAt(n); ++n) {
            if (entry->m_nDID == m_dir) m_subject = entry->m_strSubject;
        }
    }
    TzKbBuilder m_kb;  // before the application, which goes first
    CTzKbUserApp m_app;
    uint16_t m_dir = 0;
    std::string m_subject;
};

void ExpandSubjectOfFiles(benchmark::State& state) {
    App();
    const int files = static_cast<int>(state.range(0));
    BigSubject subject(files);
    const std::vector<std::string> names = tz::dlg::MapFiles(*subject.m_app.GetFileTable(), subject.m_dir);
    if (names.size() != size_t(files) || subject.m_subject.empty()) {
        state.SkipWithError("files missing");
        return;
    }
    std::unique_ptr<CTzSubMapDlg> dlg;
    QTreeWidgetItem* item = nullptr;
    std::unique_ptr<QTreeWidget> bare;
    QTreeWidgetItem* root = nullptr;
    RatioByTurns(
        state,
        [&] {
            Clear(dlg, bare);
            dlg = std::make_unique<CTzSubMapDlg>();
            dlg->m_pApp = &subject.m_app;
            dlg->m_strSubject = subject.m_subject;
            dlg->OnInitDialog();
            item = dlg->m_Tree->currentItem();
        },
        [&] {
            item->setExpanded(true);
            if (item->childCount() != files) state.SkipWithError("subject not expanded");
        },
        [&] {
            Clear(dlg, bare);
            bare = std::make_unique<QTreeWidget>();
            root = new QTreeWidgetItem(bare.get(), QStringList{QString::fromLatin1(subject.m_subject.c_str())});
        },
        [&] {
            QList<QTreeWidgetItem*> children;
            children.reserve(files);
            for (const std::string& name : names)
                children.append(new QTreeWidgetItem(QStringList{TzToQString(name)}));
            root->addChildren(children);
            root->setExpanded(true);
        });
    bare.reset();
    state.SetComplexityN(files);
}

// ---------------------------------------------------------------- Index List

// A topic of `n` nodes, each with an index text, read node by node so that
// the document holds one index entry per node.
class IndexedTopic : public BenchKb {
public:
    IndexedTopic() : BenchKb("smalldialogbench") {}
    std::string Write(int n) {
        std::string bytes;
        for (int i = 0; i < n; ++i) {
            const std::string name = "Node" + std::to_string(i);
            bytes += ";start(" + name + ")\r\nText of " + name + ".\r\n;indxf() Idx" + std::to_string((i * 31) % n) +
                     ".htx Entry " + std::to_string(i) + "\r\n;end(" + name + ")\r\n;=====\r\n";
        }
        return WriteTopicBytes("Indexed" + std::to_string(n) + ".htx", bytes);
    }
    std::string WriteBig(int n) { return WriteTopicBytes("Big" + std::to_string(n) + ".htx", TzKbGenBigTopic(n, 1)); }
};

IndexedTopic& Kb() {
    static IndexedTopic kb;
    return kb;
}

class IndexListOf : public CTzIndxfDlg {
public:
    explicit IndexListOf(CTzSDoc* sdoc) : m_sdoc(sdoc) {}

protected:
    CTzSDoc* ActiveSDoc() const override { return m_sdoc; }

private:
    CTzSDoc* m_sdoc;
};

void FillIndexList(benchmark::State& state) {
    App();
    const int n = static_cast<int>(state.range(0));
    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    if (!doc.OnOpenDocument(Kb().Write(n))) {
        state.SkipWithError("topic not opened");
        return;
    }
    for (int i = 0; i < n; ++i) {
        const std::string name = "Node" + std::to_string(i);
        doc.FindNode(&name);
    }
    if (doc.GetIndexEntries().size() != size_t(n)) {
        state.SkipWithError("index entries missing");
        return;
    }
    std::vector<std::string> lines;
    for (const auto& entry : doc.GetIndexEntries()) lines.push_back(tz::dlg::IndexListLine(*entry));
    std::unique_ptr<IndexListOf> dlg;
    std::unique_ptr<QListWidget> bare;
    RatioByTurns(
        state,
        [&] {
            Clear(dlg, bare);
            dlg = std::make_unique<IndexListOf>(&doc);
        },
        [&] { dlg->OnInitDialog(); },
        [&] {
            Clear(dlg, bare);
            bare = std::make_unique<QListWidget>();
        },
        [&] {
            QStringList texts;
            texts.reserve(qsizetype(lines.size()));
            for (const std::string& line : lines) texts.append(TzToQString(line));
            bare->addItems(texts);
            bare->setCurrentRow(0);
        });
    bare.reset();
    state.SetComplexityN(n);
}

// ---------------------------------------------------------------- Paste Node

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

// The node view over a topic document of the bench's own.
class ViewOf : public CTzNView {
public:
    explicit ViewOf(CTzSDoc* sdoc) : m_sdoc(sdoc) {}
    CTzSDoc* GetSDoc() override { return m_sdoc; }

private:
    CTzSDoc* m_sdoc;
};

void PasteNodeIntoTopic(benchmark::State& state) {
    App();
    const int n = static_cast<int>(state.range(0));
    const std::string path = Kb().WriteBig(n);
    const std::string native = tz::NativePath(path);
    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    if (!doc.OnOpenDocument(path)) {
        state.SkipWithError("topic not opened");
        return;
    }
    ViewOf view(&doc);
    view.m_strNodeName = "Node" + std::to_string(n / 2);
    int round = 0;
    std::string bytes;
    RatioByTurns(
        state,
        [&] {
            const std::string name = "Pasted" + std::to_string(++round);
            TzSetClipboardData("CF_DSPTEXT", ";start(" + name + ")\r\n;title() A pasted node\r\nIts text.\r\n;end(" +
                                                 name + ")\r\n;===========================\r\n");
        },
        [&] {
            const int lines = doc.GetLineCount();
            view.OnPasteNode();
            if (doc.GetLineCount() != lines + 5) state.SkipWithError("node not pasted");
        },
        [&] { bytes = TzReadFile(native); },
        [&] {
            if (!WriteAndRename(native + ".baseline", bytes)) state.SkipWithError("baseline write failed");
        });
    std::remove((native + ".baseline").c_str());
}

}  // namespace

BENCHMARK(ExpandSubjectOfFiles)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FillIndexList)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PasteNodeIntoTopic)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
