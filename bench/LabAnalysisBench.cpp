// The lab's analysis and map reports on knowledge bases of 1,000 and 10,000
// topics made for this bench (kept below the build folder), on the lab view
// offscreen, as its commands run them (every confirmation answered OK):
// - Analyze Public: every subject of the base is public, so every topic is
//   read and gets its contents row;
// - Map TzB: the pointer blocks of the largest subject, which holds a tenth
//   of the topics.
// "files" is the number of files read, "per_file_us" the time per file; at
// 10,000 "growth" is the time over the time at 1,000 (10 when linear in the
// files in scope) and "per_file_growth" the same per file (1 when linear).
// "rss_kb" is the bench's peak resident size.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchBuild.h"
#include "TzKbTestApp.h"
#include "TzLabV.h"
#include "TzQtTestApp.h"
#include "tz/core/TzRACF.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/TzMFrameWnd.h"

// The lab plug-in's export, built into this bench.
extern "C" int GetTzBLab(void* arg);

namespace {

namespace fs = std::filesystem;

// Raised whenever the made base changes.
constexpr int kLabBaseVersion = 1;  // of this bench's own bases
constexpr int kReferringTopics = 50;
constexpr int kTopicsPerSubject = 100;
const char* const kHubTopic = "Target.htx";
const char* const kHub = "Hub";

std::string TopicName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "T%05d.htx", n);
    return name;
}
std::string NodeName(int n, int k) {
    char name[32];
    std::snprintf(name, sizeof name, "N%05d-%d", n, k);
    return name;
}

// A topic of three text nodes linking each other and two pointers to the
// first nodes of other topics (one of them named in the first node's text);
// a referring topic also points to the hub and links to it.
std::string TopicBytes(int n, int topics, bool referring) {
    const int a = (n * 7 + 3) % topics, b = (n * 13 + 11) % topics;
    std::string t;
    auto line = [&](const std::string& text) { t += text + "\r\n"; };
    line(";start(" + NodeName(n, 0) + ")");
    line(";title() Topic " + std::to_string(n));
    line("Notes on ^" + NodeName(n, 1) + "^ and ^" + NodeName(n, 2) + "^, see ^" + NodeName(a, 0) + "^." +
         (referring ? " Also ^" + std::string(kHub) + "^." : ""));
    line("Some plain text of the topic that every pass reads through.");
    line(";end(" + NodeName(n, 0) + ")");
    for (int k = 1; k <= 2; ++k) {
        line(";start(" + NodeName(n, k) + ")");
        line("Text of node " + std::to_string(k) + " with a link back to ^" + NodeName(n, 0) + "^.");
        line(";end(" + NodeName(n, k) + ")");
    }
    for (int target : {a, b}) {
        line(";start(" + NodeName(target, 0) + ")");
        line(";file() " + TopicName(target) + " " + NodeName(target, 0));
        line(";end(" + NodeName(target, 0) + ")");
    }
    if (referring) {
        line(";start(" + std::string(kHub) + ")");
        line(";file() " + std::string(kHubTopic) + " " + kHub);
        line(";end(" + std::string(kHub) + ")");
    }
    return t;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The group "Lab" and its subjects S000.., every one public (level 127).
std::string SubjectTable(int subjects) {
    std::string table = "0<>0<>001<>05/01/24<>09:00:00<>Group<>Lab<>The bench group<>Lab<>127<>\r\n";
    for (int s = 0; s < subjects; ++s) {
        char line[160];
        std::snprintf(line, sizeof line, "0<>0<>%03d<>05/01/24<>09:00:00<>Subject<>S%03d<>A bench subject<>Lab<>127<>\r\n",
                      s + 2, s);
        table += line;
    }
    return table;
}

// The base of this many topics (holding KB1/), made when missing: subject
// S000 holds a tenth of the topics and the hub topic, the others a hundred
// each; the referring topics are spread over the subjects.
fs::path LabBase(int topics) {
    const fs::path root = bench::CacheDir() / ("lab-analysis-v" + std::to_string(kLabBaseVersion) + "-t" + std::to_string(topics));
    if (fs::exists(root / "KB1" / "TzB.PTH")) return root;
    const fs::path partial = root.string() + ".part-" + std::to_string(::getpid());
    fs::remove_all(partial);
    const int largest = topics / 10;
    const int subjects = 1 + (topics - largest + kTopicsPerSubject - 1) / kTopicsPerSubject;
    std::string pathTable;
    for (int s = 0; s < subjects; ++s) {
        char subject[16];
        std::snprintf(subject, sizeof subject, "S%03d", s);
        fs::create_directories(partial / "KB1" / "Lab" / "HTX" / subject);
        pathTable += std::string("C:\\KB1\\Lab\\HTX\\") + subject + "\\\r\n";
    }
    WriteFile(partial / "KB1" / "TzB.PTH", pathTable);
    WriteFile(partial / "KB1" / "TzBSub.acf", SubjectTable(subjects));
    const int referEvery = topics / kReferringTopics;
    for (int n = 0; n < topics; ++n) {
        const int s = n < largest ? 0 : 1 + (n - largest) / kTopicsPerSubject;
        char subject[16];
        std::snprintf(subject, sizeof subject, "S%03d", s);
        WriteFile(partial / "KB1" / "Lab" / "HTX" / subject / TopicName(n),
                  TopicBytes(n, topics, n % referEvery == referEvery / 2));
    }
    WriteFile(partial / "KB1" / "Lab" / "HTX" / "S000" / kHubTopic,
              ";start(Target)\r\n;title() The hub's topic\r\nSee ^Hub^.\r\n;end(Target)\r\n"
              ";start(Hub)\r\nThe node the other topics point to.\r\n;end(Hub)\r\n");
    fs::remove_all(root);
    fs::rename(partial, root);
    return root;
}

// The application over the base: tables, the access-control component and
// the pointer list; the lab plug-in is built in.
class LabBenchApp : public CTzKbUserApp {
public:
    LabBenchApp() { m_mgr = std::make_unique<CTzTaskMgr>(); }
    ~LabBenchApp() override {
        if (m_mgr) m_mgr->StopThreads();
    }
    CTzTaskMgr* GetTaskMgr() override { return m_mgr.get(); }
    CTzTaskMgr* GetTMgr() override { return m_mgr.get(); }
    int RemoveThread(CTzTask* task) override { return m_mgr->RemoveThread(task); }
    void AddThread(CTzTask* task, bool ordinary) override { m_mgr->AddThread(task, ordinary); }
    CObject* GetComponent(const std::string& name) override {
        if (name == "TzRacf") return &m_racf;
        return CTzKbUserApp::GetComponent(name);
    }
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return plugin == "TzBDLL14" && exportName == "GetTzBLab" ? GetTzBLab(arg) : 0;
    }

private:
    std::unique_ptr<CTzTaskMgr> m_mgr;
    CTzRACF m_racf;
};

class CTzLabBenchPage : public CView {
    TZ_DECLARE_DYNCREATE(CTzLabBenchPage)
};
TZ_IMPLEMENT_DYNCREATE(CTzLabBenchPage, CView)

class LabBenchFrame : public CTzMFrameWnd {
public:
    const CRuntimeClass* GetNodeViewClass() override { return TZ_RUNTIME_CLASS(CTzLabBenchPage); }
};

// The lab view on the hub topic of a base, with its tables; one at a time.
class LabKb {
public:
    bool Use(int topics) {
        if (m_topics == topics && m_lab) return true;
        Close();
        TzTestQApp();
        m_root = LabBase(topics);
        tz::SetDriveMapping('C', m_root.string());
        m_app = std::make_unique<LabBenchApp>();
        m_app->WriteProfileString("StartUp", "AutoSave", "FALSE");
        if (m_app->LoadTables() != 1) return false;
        m_app->m_paths->SavePathTable();
        m_app->m_paths->ValidatePathTable();
        m_app->MakeLinkTable();
        m_app->MakePointerList();
        if (!fs::exists(m_root / "KB1" / "TzF.FL1") || !fs::exists(m_root / "KB1" / "TzL.LL1"))
            if (!bench::RebuildTables(*m_app->m_paths, *m_app->m_files, *m_app->m_links)) return false;
        m_app->m_files->RemoveAll();
        m_app->m_links->RemoveAll();
        if (!m_app->m_files->LoadFileList() || !m_app->m_links->LoadLinkList()) return false;

        m_frame = new LabBenchFrame;
        if (!m_frame->LoadFrame(128, 0x00CF8000)) return false;
        AfxSetMainWnd(m_frame);
        m_app->SetMainFrame(m_frame);
        if (!PageTemplate()->OpenDocumentFile("C:\\KB1\\Lab\\HTX\\S000\\" + std::string(kHubTopic))) return false;
        if (GetTzBLab(&m_lab) != 10 || !m_lab) return false;
        m_lab->SetLabOptions(~0u, 0);
        m_topics = topics;
        return true;
    }
    ~LabKb() { Close(); }

    CTzLabV& Lab() { return *m_lab; }
    CTzSDoc& Doc() { return *m_lab->GetSDoc(); }

private:
    CDocTemplate* PageTemplate() {
        static CDocTemplate* tmpl = nullptr;
        if (!tmpl)
            tmpl = AfxGetDocManager()->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
                129, "\nTopic\nKnowledge Base Entry\nKnowledge Base Entry (*.TOP)\n.TOP\nWinTzB.Entry\nWinTzB Entry",
                m_frame->GetNodeDocClass(), m_frame->GetChildFrameClass(), TZ_RUNTIME_CLASS(CTzLabBenchPage)));
        return tmpl;
    }
    void Close() {
        if (!m_app) return;
        AfxGetDocManager()->CloseAllDocuments();
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app->SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_app->m_plist && m_app->m_plist->IsModified()) m_app->m_plist->SaveModified();
        if (m_app->m_links && m_app->m_links->IsModified()) m_app->m_links->StoreLinkList();
        if (m_app->m_files && m_app->m_files->IsModified()) m_app->m_files->StoreFileList();
        m_app.reset();
        m_frame = nullptr;
        m_lab = nullptr;
        m_topics = 0;
    }

    QApplication* m_qt = TzTestQApp();  // before the loop
    TzQtUiLoop m_loop;
    fs::path m_root;
    int m_topics = 0;
    std::unique_ptr<LabBenchApp> m_app;
    LabBenchFrame* m_frame = nullptr;
    CTzLabV* m_lab = nullptr;
};

LabKb& Kb() {
    static auto* kb = new LabKb;  // left to the process's end, with Qt's objects
    return *kb;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// OK for every box.
class AnswerOk : public TzMessageBoxHandler {
public:
    AnswerOk() { m_previous = TzSetMessageBoxHandler(this); }
    ~AnswerOk() override { TzSetMessageBoxHandler(m_previous); }
    int Show(const std::string&, const std::string&, unsigned) override { return IDOK; }

private:
    TzMessageBoxHandler* m_previous = nullptr;
};

// The number in a count line "... %d Files scanned|analyzed of ...".
double FilesRead(const std::string& screen) {
    for (const char* tag : {"VAS234 ", "VAS231 "}) {
        const std::string key = std::string("\r\n") + tag;
        size_t at = screen.rfind(key);
        if (at != std::string::npos && screen.find(" Files ", at) != std::string::npos)
            return std::atof(screen.c_str() + at + key.size());
    }
    return -1;
}

std::map<std::string, std::map<int64_t, std::pair<double, double>>> g_times;  // command -> topics -> (time, files)

void RunReport(benchmark::State& state, const char* name, unsigned id, const std::string& startTopic) {
    const int topics = static_cast<int>(state.range(0));
    if (!Kb().Use(topics)) {
        state.SkipWithError("the lab view did not start");
        return;
    }
    AnswerOk ok;
    std::vector<double> times;
    double files = 0;
    for (auto _ : state) {
        Kb().Doc().ChangeFile(startTopic, std::string());
        const std::string first;
        Kb().Doc().FindNode(&first);
        const auto start = std::chrono::steady_clock::now();
        Kb().Lab().RunCommand(id);
        const double seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        files = FilesRead(Kb().Lab().ScreenText());
    }
    const double time = Median(times);
    g_times[name][topics] = {time, files};
    state.counters["files"] = files;
    state.counters["per_file_us"] = files > 0 ? time / files * 1e6 : 0;
    if (topics == 10000 && g_times[name].count(1000)) {
        const auto [small, smallFiles] = g_times[name][1000];
        if (small > 0) state.counters["growth"] = time / small;
        if (small > 0 && files > 0 && smallFiles > 0)
            state.counters["per_file_growth"] = (time / files) / (small / smallFiles);
    }
    state.counters["rss_kb"] = double(bench::PeakRssKb());
}

void BM_AnalyzePublic(benchmark::State& state) { RunReport(state, "AnalyzePublic", 33145, TopicName(0)); }
BENCHMARK(BM_AnalyzePublic)->Arg(1000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MapTzB(benchmark::State& state) { RunReport(state, "MapTzB", 33164, TopicName(0)); }
BENCHMARK(BM_MapTzB)->Arg(1000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
