// What the lab benches share: the topics of their made bases, and the lab
// view offscreen on such a base (the application with its tables, the
// access-control component and the pointer list, the main frame, a page of
// the base's hub topic, the lab plug-in built into the bench). Each bench
// makes its own base layout and hands it to LabKb.
//
// Include it in one source of a program only: it defines the page view's
// class.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchBuild.h"
#include "TzKbTestApp.h"
#include "TzLabV.h"
#include "TzQtTestApp.h"
#include "tz/core/TzAList.h"
#include "tz/core/TzRACF.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzMFrameWnd.h"

// The lab plug-in's export, built into the bench.
extern "C" int GetTzBLab(void* arg);

namespace labbench {

namespace fs = std::filesystem;

constexpr int kReferringTopics = 50;
constexpr int kTopicsPerSubject = 100;
inline const char* const kHubTopic = "Target.htx";
inline const char* const kHub = "Hub";

inline std::string TopicName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "T%05d.htx", n);
    return name;
}
inline std::string NodeName(int n, int k) {
    char name[32];
    std::snprintf(name, sizeof name, "N%05d-%d", n, k);
    return name;
}
inline std::string SubjectName(int s) {
    char name[16];
    std::snprintf(name, sizeof name, "S%03d", s);
    return name;
}

// A topic of three text nodes linking each other and two pointers to the
// first nodes of other topics (one of them named in the first node's text);
// a referring topic also points to the hub and links to it.
inline std::string TopicBytes(int n, int topics, bool referring) {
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

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The topics of a base of this many topics below `partial`/KB1/Lab/HTX/:
// subject S000 holds a tenth of the topics and the hub topic, the others a
// hundred each; the referring topics are spread over the subjects. The
// subjects' folders are made and their path-table lines returned.
inline std::string WriteLabTopics(const fs::path& partial, int topics, int& subjects) {
    const int largest = topics / 10;
    subjects = 1 + (topics - largest + kTopicsPerSubject - 1) / kTopicsPerSubject;
    std::string pathTable;
    for (int s = 0; s < subjects; ++s) {
        fs::create_directories(partial / "KB1" / "Lab" / "HTX" / SubjectName(s));
        pathTable += "C:\\KB1\\Lab\\HTX\\" + SubjectName(s) + "\\\r\n";
    }
    const int referEvery = topics / kReferringTopics;
    for (int n = 0; n < topics; ++n) {
        const int s = n < largest ? 0 : 1 + (n - largest) / kTopicsPerSubject;
        WriteFile(partial / "KB1" / "Lab" / "HTX" / SubjectName(s) / TopicName(n),
                  TopicBytes(n, topics, n % referEvery == referEvery / 2));
    }
    WriteFile(partial / "KB1" / "Lab" / "HTX" / "S000" / kHubTopic,
              ";start(Target)\r\n;title() The hub's topic\r\nSee ^Hub^.\r\n;end(Target)\r\n"
              ";start(Hub)\r\nThe node the other topics point to.\r\n;end(Hub)\r\n");
    return pathTable;
}

// Makes a base into the cache folder `name` when it is missing: `fill`
// writes it into a folder of its own, renamed when complete.
inline fs::path CachedBase(const std::string& name, const std::function<void(const fs::path&)>& fill) {
    const fs::path root = bench::CacheDir() / name;
    if (fs::exists(root / "KB1" / "TzB.PTH")) return root;
    const fs::path partial = root.string() + ".part-" + std::to_string(::getpid());
    fs::remove_all(partial);
    fill(partial);
    fs::remove_all(root);
    fs::rename(partial, root);
    return root;
}

// The application over the base: tables, the access-control component, the
// pointer list and, once a bench makes it, the main action list; the lab
// plug-in is built in.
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
        if (name == "TzAList") return m_actions.get();
        return CTzKbUserApp::GetComponent(name);
    }
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return plugin == "TzBDLL14" && exportName == "GetTzBLab" ? GetTzBLab(arg) : 0;
    }
    std::unique_ptr<CTzAList> m_actions;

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

// The lab view on the hub topic of a base, with its tables; one base at a
// time. `makeBase` gives the folder (holding KB1/) of a base of that many
// topics.
class LabKb {
public:
    explicit LabKb(std::function<fs::path(int)> makeBase) : m_makeBase(std::move(makeBase)) {}
    ~LabKb() { Close(); }

    // The base of this many topics, opened unless it is open already.
    bool Use(int topics) {
        if (m_topics == topics && m_lab) return true;
        return Open(m_makeBase(topics), topics);
    }
    // The base in `root` (of this many topics), opened again from its files.
    bool Open(const fs::path& root, int topics) {
        Close();
        TzTestQApp();
        m_root = root;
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
    // Closes the view and the application; the changed tables are stored.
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

    CTzLabV& Lab() { return *m_lab; }
    CTzSDoc& Doc() { return *m_lab->GetSDoc(); }
    LabBenchApp& App() { return *m_app; }
    CTzPList& PointerList() { return *m_app->m_plist; }
    const fs::path& Root() const { return m_root; }
    // The names of the topics of the subject with the most topics.
    std::vector<std::string> LargestSubject() {
        std::map<int, std::vector<std::string>> byDir;
        CTzF& files = *m_app->m_files;
        for (int i = 0; i < files.GetCount(); ++i) byDir[files.GetFileAt(i)->m_nDID].push_back(files.GetFileAt(i)->m_strName);
        std::vector<std::string> largest;
        for (auto& [dir, names] : byDir)
            if (names.size() > largest.size()) largest = names;
        return largest;
    }

private:
    CDocTemplate* PageTemplate() {
        static CDocTemplate* tmpl = nullptr;
        if (!tmpl)
            tmpl = AfxGetDocManager()->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
                129, "\nTopic\nKnowledge Base Entry\nKnowledge Base Entry (*.TOP)\n.TOP\nWinTzB.Entry\nWinTzB Entry",
                m_frame->GetNodeDocClass(), m_frame->GetChildFrameClass(), TZ_RUNTIME_CLASS(CTzLabBenchPage)));
        return tmpl;
    }

    std::function<fs::path(int)> m_makeBase;
    QApplication* m_qt = TzTestQApp();  // before the loop
    TzQtUiLoop m_loop;
    fs::path m_root;
    int m_topics = 0;
    std::unique_ptr<LabBenchApp> m_app;
    LabBenchFrame* m_frame = nullptr;
    CTzLabV* m_lab = nullptr;
};

inline double Median(std::vector<double> values) {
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

}  // namespace labbench
