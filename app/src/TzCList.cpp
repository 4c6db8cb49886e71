#include "tz/core/TzCList.h"

#include <strings.h>

#include "tz/core/TzComponent.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/WinApp.h"

TZ_IMPLEMENT_DYNCREATE(CTzCList, CObject)

// The knowledge-base library's classes that the component manager creates by
// name; the library itself knows nothing of components. CreateSDoc makes
// topic documents for the plug-ins.
TZ_IMPLEMENT_COMPONENT(CTzPList)
TZ_IMPLEMENT_COMPONENT(CTzSDoc)

CTzCList::CTzCList() : m_pApp(AfxGetApp()) {}

CTzCList::~CTzCList() {
    // The fixed order of the end of the run; the three spare entries are
    // always empty. The network manager's tear-down stops its servers.
    m_net.Delete();
    m_aList.Delete();
    m_proj.Delete();
    m_pList.Delete();
    m_user.Delete();
    m_parm.Delete();
    m_prgDlg.Delete();
    m_racf.Delete();
    m_event.Delete();
    m_taskMgr.Delete();
    m_bMgr.Delete();
    m_words.Delete();
    m_voice.Delete();
    m_auxWords.Delete();
    // m_modules is destroyed after this body and frees the plug-ins.
}

template <class T>
T* CTzCList::Get(TzComponent<T>& slot, const char* className) {
    slot.Create(className);
    return slot.Get();
}

CTzSDoc* CTzCList::CreateSDoc() { return static_cast<CTzSDoc*>(TzComponentSlot::CreateDetached("CTzSDoc")); }
CTzBSelf* CTzCList::GetBMgr() { return Get(m_bMgr, "CTzBSelf"); }
CTzParm* CTzCList::GetParm() { return Get(m_parm, "CTzParm"); }

CTzUser* CTzCList::GetUser() {
    if (m_user.Create("CTzUser", true) == TzComponentSlot::Result::SetUpFailed) {
        const std::string text = "KME144 Error setting up user [contact HLS support]";
        TzLog(text, 2);
        TzMessageBox(text, MB_ICONSTOP);
    }
    return m_user.Get();
}

CObject* CTzCList::GetSpare1() { return nullptr; }
CTzEvent* CTzCList::GetEvent() { return Get(m_event, "CTzEvent"); }
CObject* CTzCList::GetSpare2() { return nullptr; }
CObject* CTzCList::GetSpare3() { return nullptr; }
CTzPList* CTzCList::GetPList() { return Get(m_pList, "CTzPList"); }
CTzProj* CTzCList::GetProj() { return Get(m_proj, "CTzProj"); }
CTzAList* CTzCList::GetAList() { return Get(m_aList, "CTzAList"); }

CTzNet* CTzCList::GetNet() {
    m_net.Create("CTzNet", true);
    return m_net.Get();
}

CTzPrgDlg* CTzCList::GetPrgDlg() { return Get(m_prgDlg, "CTzPrgDlg"); }
CTzRACF* CTzCList::GetRacf() { return Get(m_racf, "CTzRACF"); }

CTzWords* CTzCList::GetWords() {
    m_words.Create("CTzWords", true, "GenWords.WL1");
    return m_words.Get();
}

CTzVoice* CTzCList::GetVoice() { return Get(m_voice, "CTzVoice"); }

CTzWords* CTzCList::GetAuxWords() {
    if (!m_auxWords.Object()) {
        CTzApp* app = TzGetApp();
        const std::string file =
            app ? app->GetProfileString("Files", "AUXWordsFile", "AuxWords.WL1") : std::string("AuxWords.WL1");
        m_auxWords.Create("CTzWords", true, file);
    }
    return m_auxWords.Get();
}

CTzTaskMgr* CTzCList::GetTaskMgr() { return Get(m_taskMgr, "CTzTaskMgr"); }

void CTzCList::StartEvents() { GetEvent(); }

CObject* CTzCList::GetComponent(const std::string& name) {
    struct Entry {
        const char* name;
        CObject* (*get)(CTzCList&);
    };
    // Searched in this order.
    static const Entry entries[] = {
        {"TzAList", [](CTzCList& c) { return c.GetAList() ? c.m_aList.Object() : nullptr; }},
        {"TzPList", [](CTzCList& c) { return c.GetPList() ? c.m_pList.Object() : nullptr; }},
        {"TzPrgDlg", [](CTzCList& c) { return c.GetPrgDlg() ? c.m_prgDlg.Object() : nullptr; }},
        {"TzRacf", [](CTzCList& c) { return c.GetRacf() ? c.m_racf.Object() : nullptr; }},
        {"TzEvent", [](CTzCList& c) { return c.GetEvent() ? c.m_event.Object() : nullptr; }},
        {"TzTMgr", [](CTzCList& c) { return c.GetTaskMgr() ? c.m_taskMgr.Object() : nullptr; }},
        {"TzBMgr", [](CTzCList& c) { return c.GetBMgr() ? c.m_bMgr.Object() : nullptr; }},
        {"TzWords", [](CTzCList& c) { return c.GetWords() ? c.m_words.Object() : nullptr; }},
        {"TzVoice", [](CTzCList& c) { return c.GetVoice() ? c.m_voice.Object() : nullptr; }},
        {"TzAuxWords", [](CTzCList& c) { return c.GetAuxWords() ? c.m_auxWords.Object() : nullptr; }},
        {"CM", [](CTzCList& c) -> CObject* { return &c; }},
    };
    for (const Entry& e : entries)
        if (strcasecmp(e.name, name.c_str()) == 0) return e.get(*this);
    return nullptr;
}

int CTzCList::CallDll(const std::string& plugin, const std::string& exportName, void* arg) {
    return m_modules.CallDll(plugin, exportName, arg);
}

int CTzCList::CallDll2(const std::string& plugin, const std::string& exportName, void* arg1, void* arg2) {
    return m_modules.CallDll2(plugin, exportName, arg1, arg2);
}
