// The knowledge tree's expansion on Qt's offscreen platform, on the
// generated bases of 1,000 and 10,000 topics:
//
//  - expanding the largest subject (its topics read from the file table,
//    sorted and put into the tree), against a walk over the file table
//    that collects and sorts the same names ("ratio"); the time at 10,000 topics is to stay within 13x the time at
//    1,000 (n log n);
//  - expanding a generated topic of 5,000 nodes (the topic read, its node
//    names sorted and put into the tree), against reading the file and
//    counting its lines.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "BenchGen.h"
#include "BenchMeasure.h"
#include "TzKbGen.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzTreeView.h"
#include "tz/gui/DocTemplate.h"
#include "tz/kb/TzEntries.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

using bench::GeneratedKb;

QApplication* App() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "TreeBench";
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

GeneratedKb& Kb() {
    static GeneratedKb kb;
    return kb;
}

// The tree view on a node document of the base, in the program's windows.
struct TreeOnScreen {
    CTzMFrameWnd* frame = nullptr;
    CTzTreeView* view = nullptr;
};

TreeOnScreen& Screen() {
    static TreeOnScreen screen;
    return screen;
}

CTzTreeView* OpenTree() {
    App();
    TreeOnScreen& s = Screen();
    if (s.frame) {
        s.frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        s = {};
    }
    s.frame = new CTzMFrameWnd;
    s.frame->LoadFrame(128, 0x00CF8000);
    AfxSetMainWnd(s.frame);
    if (CTzApp* app = TzGetApp()) app->SetMainFrame(s.frame);
    s.frame->GetWidget()->resize(1000, 800);
    static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
    (void)added;
    static CDocTemplate* tree = AfxGetDocManager()->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        kTzTreeTemplateId, "\nTzTree\n\n\n\n\n", s.frame->GetNodeDocClass(), TZ_RUNTIME_CLASS(CTzTreeCFrame),
        TZ_RUNTIME_CLASS(CTzTreeView)));
    const CTzFLE* first = Kb().Files().GetFileAt(0);
    auto* doc = dynamic_cast<CTzNDoc*>(
        AfxGetDocManager()->OpenDocumentFile(*Kb().Paths().GetDirAt(first->m_nDID) + first->m_strName));
    if (!doc) return nullptr;
    s.view = dynamic_cast<CTzTreeView*>(s.frame->OpenViewOfClass(tree, doc, TZ_RUNTIME_CLASS(CTzTreeView)));
    return s.view;
}

// The directory id holding the most topics.
int LargestSubject() {
    std::map<int, int> counts;
    for (int i = 0; i < Kb().Files().GetCount(); ++i) ++counts[Kb().Files().GetFileAt(i)->m_nDID];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// The subject item of the directory, its group expanded.
QTreeWidgetItem* SubjectItem(CTzTreeView& view, int dirId) {
    QTreeWidget* tree = view.Tree();
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        view.BuildChildren(group, false);
        for (int s = 0; s < group->childCount(); ++s)
            if (group->child(s)->data(0, Qt::UserRole).toInt() == dirId) return group->child(s);
    }
    return nullptr;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"topics"})->Arg(1000)->Arg(10000);
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

void ExpandLargestSubject(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    CTzTreeView* view = Kb().Use(topics, TzKbGenFolders(topics)) ? OpenTree() : nullptr;
    const int dirId = view ? LargestSubject() : 0;
    QTreeWidgetItem* subject = view ? SubjectItem(*view, dirId) : nullptr;
    if (!subject) {
        state.SkipWithError("the generated base or its tree cannot be opened");
        return;
    }
    bench::MeasureRatio(
        state, [&] { view->BuildChildren(subject, true); },
        [&] {
            std::vector<std::string> names;
            for (int i = 0; i < Kb().Files().GetCount(); ++i)
                if (Kb().Files().GetFileAt(i)->m_nDID == dirId) names.push_back(Kb().Files().GetFileAt(i)->m_strName);
            TzSortNodeNames(names);
            benchmark::DoNotOptimize(names.data());
        });
    state.counters["topics_in_subject"] = subject->childCount();
}

void ExpandTopicOf5000Nodes(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    if (!Kb().Use(topics, TzKbGenFolders(topics))) {
        state.SkipWithError("the generated base cannot be loaded");
        return;
    }
    // The big topic, once, in the largest subject.
    const int dirId = LargestSubject();
    const std::string folder = *Kb().Paths().GetDirAt(dirId);
    const std::string native = tz::NativePath(folder + "Big5000.htx");
    if (!std::filesystem::exists(native)) {
        std::ofstream(native, std::ios::binary) << TzKbGenBigTopic(5000, 1);
    }
    CTzFLE entry;
    entry.m_strName = "Big5000.htx";
    entry.m_nDID = static_cast<uint16_t>(dirId);
    Kb().Files().AddFile(entry);
    CTzTreeView* view = OpenTree();
    QTreeWidgetItem* subject = view ? SubjectItem(*view, dirId) : nullptr;
    QTreeWidgetItem* topic = nullptr;
    if (subject) {
        view->BuildChildren(subject, false);
        for (int i = 0; i < subject->childCount() && !topic; ++i)
            if (subject->child(i)->text(0) == "Big5000") topic = subject->child(i);
    }
    if (!topic) {
        Kb().Files().RemoveFile("Big5000.htx");
        std::filesystem::remove(native);
        state.SkipWithError("the topic is not in the tree");
        return;
    }
    bench::MeasureRatio(
        state, [&] { view->BuildChildren(topic, true); },
        [&] { benchmark::DoNotOptimize(bench::CountLines(native)); });
    state.counters["nodes"] = topic->childCount();
    // The generated base is shared with the other benches: the topic goes.
    Kb().Files().RemoveFile("Big5000.htx");
    std::filesystem::remove(native);
}

BENCHMARK(ExpandLargestSubject)->Apply(Sizes);
BENCHMARK(ExpandTopicOf5000Nodes)->Apply(Sizes);

}  // namespace
