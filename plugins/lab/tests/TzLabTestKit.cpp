#include "TzLabTestKit.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "TzKbTables.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzPList.h"

namespace fs = std::filesystem;

CTzDLMList& TzLabPlugins() {
    static auto* list = new CTzDLMList;
    return *list;
}

TzLabTestApp::TzLabTestApp() : m_call(
    [](const std::string& plugin, const std::string& exportName, void* arg) {
        return TzLabPlugins().CallDll(plugin, exportName, arg);
    }) {
    m_mgr = new CTzTaskMgr;
}

TzLabTestApp::~TzLabTestApp() { End(); }

void TzLabTestApp::End() {
    if (m_mgr) m_mgr->StopThreads();
    delete m_mgr;
    m_mgr = nullptr;
}

int TzLabTestApp::RemoveThread(CTzTask* task) { return m_mgr ? m_mgr->RemoveThread(task) : 0; }

void TzLabTestApp::AddThread(CTzTask* task, bool ordinary) {
    if (m_mgr) m_mgr->AddThread(task, ordinary);
}

CObject* TzLabTestApp::GetComponent(const std::string& name) {
    if (m_withRacf && name == "TzRacf") return &m_racf;
    if (name == "TzAList") return m_actions.get();
    return CTzKbUserApp::GetComponent(name);
}

int TzLabTestApp::CallDll(const std::string& plugin, const std::string& exportName, void* arg) {
    return m_plugins.count(plugin) && m_call ? m_call(plugin, exportName, arg) : 0;
}

void TzLabTestApp::GetDateTimeText(std::string& text) {
    if (m_dateTime.empty())
        CTzKbUserApp::GetDateTimeText(text);
    else
        text = m_dateTime;
}

TZ_IMPLEMENT_DYNCREATE(CTzLabTestPage, CView)

CDocTemplate* TzLabPageTemplate(TzLabTestFrame& frame) {
    static CDocTemplate* tmpl = nullptr;
    if (!tmpl)
        tmpl = AfxGetDocManager()->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
            129, "\nTopic\nKnowledge Base Entry\nKnowledge Base Entry (*.TOP)\n.TOP\nWinTzB.Entry\nWinTzB Entry",
            frame.GetNodeDocClass(), frame.GetChildFrameClass(), TZ_RUNTIME_CLASS(CTzLabTestPage)));
    return tmpl;
}

std::string TzLabCurrent(CTzLabV* lab) {
    const std::string* node = lab->GetSDoc()->GetNodeName();
    return lab->GetSDoc()->GetFileName() + "/" + (node ? *node : std::string("-"));
}

void TzListTopicFiles(CTzKbTestApp& app) {
    CTzD* paths = app.GetPathTable();
    for (int n = 1; n <= paths->GetDirCount(); ++n)
        for (const auto& e : fs::directory_iterator(tz::NativePath(*paths->GetDirAt(n)))) {
            const std::string ext = e.path().extension().string();
            if (strcasecmp(ext.c_str(), ".htx") == 0 || strcasecmp(ext.c_str(), ".top") == 0)
                TzAddFile(*app.GetFileTable(), e.path().filename().string(), static_cast<uint16_t>(n));
        }
}

std::string TzLabSnapshot(const fs::path& kb, CTzKbTestApp& app) {
    std::vector<std::string> topics;
    for (const auto& e : fs::recursive_directory_iterator(kb)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".htx" || ext == ".top") topics.push_back(fs::relative(e.path(), kb).generic_string());
    }
    std::sort(topics.begin(), topics.end());
    std::string out;
    for (const std::string& topic : topics) out += "== " + topic + "\n" + TzReadFile(kb / topic);
    out += "== file table\n";
    CTzF& files = *app.GetFileTable();
    CTzF::Position fpos{};
    for (int n = files.GetCount(); n > 0; --n) {
        const CTzFLE* e = files.GetNext(fpos);
        out += std::to_string(e->m_nFID) + " " + e->m_cFlag + " " + std::to_string(e->m_nDID) + " " + e->m_strName +
               "\n";
    }
    out += "== link table\n";
    TzForEachLink(*app.GetLinkTable(), [&](const CTzLLE& e) {
        out += std::to_string(e.m_nFID) + " " + e.m_cFlag + " " + e.m_strName + "\n";
    });
    out += "== pointer list\n";
    if (app.m_plist) {
        CTzPList& plist = *app.m_plist;
        CTzEList::Position ppos;
        for (size_t n = plist.GetCount(); n > 0; --n) {
            const CTzItem* item = plist.GetNext(ppos);
            std::string file;
            files.GetFileName(static_cast<uint16_t>(item->m_nValue), file);
            out += item->m_strKey + " <- " + file + "\n";
        }
    }
    return out;
}
