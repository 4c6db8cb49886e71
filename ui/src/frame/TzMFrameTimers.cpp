// The main frame's timers and its deferred start-up: the scheduled events'
// timer and the network heartbeat, the dispatch of their ticks, the log
// switch, and the work of the application's first idle moment.
#include <strings.h>

#include <cctype>
#include <memory>
#include <string>

#include "tz/kb/TzApp.h"
#include "tz/core/TzCList.h"
#include "tz/core/TzEvent.h"
#include "tz/kb/TzLog.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/kb/TzMessages.h"
#include "tz/core/TzParm.h"
#include "tz/platform/MessageBox.h"
#include "tz/core/TzRefDll.h"
#include "tz/gui/DocTemplate.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"

static_assert(TZ_NET_TIMER_ID != kTzEventTimerId, "the frame's two timers need their own ids");

namespace {
const char* const kRemoteUserQuestion =
    "WAS147  Do you authorize a Remote user to Read/Modify Files\n "
    "\ton this Knowledge System?";
}  // namespace

// ---------------------------------------------------------------------------
// Timers

int CTzMFrameWnd::StartEventTimer(unsigned seconds) {
    m_nEventTimer = SetTimer(kTzEventTimerId, seconds * 1000);
    if (m_nEventTimer == 0) TzLog("TZS121 Event Timer did not start.", 2);
    return 1;
}

void CTzMFrameWnd::KillEventTimer() {
    KillTimer(kTzEventTimerId);
    m_nEventTimer = 0;
}

int CTzMFrameWnd::StartNetworkTimer(unsigned seconds) {
    if (m_nNetTimer == 0) {
        m_nNetTimer = SetTimer(TZ_NET_TIMER_ID, seconds * 1000);
        if (m_nNetTimer == 0) TzLog("WAS159 Network Timer did not start.", 2);
    }
    return 1;
}

void CTzMFrameWnd::OnTimer(unsigned id) { OnTimerEvent(id, 0); }

intptr_t CTzMFrameWnd::OnTimerEventMsg(TzWParam wParam, TzLParam lParam) {
    return OnTimerEvent(static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
}

// The event timer's ticks run the scheduled events that are due; the
// heartbeat's go to the network manager.
int CTzMFrameWnd::OnTimerEvent(unsigned timerId, unsigned second) {
    if (!m_pApp) return 0;
    if (timerId == TZ_NET_TIMER_ID) {
        if (CTzNet* net = m_pApp->GetNet()) net->OnNetTimer(timerId, second);
        return 0;
    }
    if (timerId != kTzEventTimerId) return 0;
    if (auto* events = dynamic_cast<CTzEvent*>(m_pApp->GetComponent("TzEvent"))) events->CheckEvent(timerId, second);
    return 0;
}

void CTzMFrameWnd::SwitchLogFiles() {
    if (CTzLog* log = m_pApp ? m_pApp->GetLog() : nullptr) log->LogSwitch();
}

// ---------------------------------------------------------------------------
// Deferred start-up

intptr_t CTzMFrameWnd::OnAuthorizeRemoteUser(TzWParam, TzLParam) {
    if (!m_pApp) return 0;
    // Creating the scheduled events loads their table and starts the timer.
    if (auto* components = dynamic_cast<CTzCList*>(m_pApp->GetComponent("CM"))) components->StartEvents();
    CTzParm* parm = m_pApp->GetParm();
    if (!parm || !parm->TestSystemState(TZSYS_ASK_REMOTE)) return 0;
    if (TzMessageBox(kRemoteUserQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        parm->SetSystemState(0, TZSYS_REMOTE_AUTHORISED, 0);
        PostMessage(WM_TZ_BEGIN_RAO_SESSION, 0, 0);
    } else {
        parm->SetSystemState(TZSYS_REMOTE_AUTHORISED, 0, 0);
    }
    return 0;
}

intptr_t CTzMFrameWnd::OnBeginRAOSessionPosted(TzWParam wParam, TzLParam lParam) {
    return OnBeginRAOSessionMsg(wParam, lParam);
}

// ---------------------------------------------------------------------------
// Window messages of the references, tables, discussions and the editor

intptr_t CTzMFrameWnd::OnShowRefSummary(TzWParam wParam, TzLParam lParam) {
    if (!TzIsOpt(TZOPT_REFERENCE)) return 0;
    CTzRefMgr* refMgr = GetRefMgr();
    return refMgr ? refMgr->ShowRefSummary(wParam, lParam) : 0;
}

intptr_t CTzMFrameWnd::OnShowRefViewMsg(TzWParam wParam, TzLParam lParam) { return ShowRefView(wParam, lParam); }

intptr_t CTzMFrameWnd::OnBuildTablesMsg(TzWParam, TzLParam) {
    RunTableCommand(32919);
    return 0;
}

intptr_t CTzMFrameWnd::OnEditNodeMsg(TzWParam, TzLParam) {
    OnEditNode();
    return 0;
}

intptr_t CTzMFrameWnd::OnFindReplaceMsg(TzWParam wParam, TzLParam lParam) { return OnFindReplace(wParam, lParam); }

bool TzIsValidGroupName(const std::string& name) {
    if (name.empty() || name.size() > 32) return false;
    for (unsigned char c : name) {
        if (!std::isalnum(c) && c != '_' && c != '-') return false;
    }
    return true;
}

bool CTzMFrameWnd::HasChatGroup(const std::string& name) const {
    for (const std::string& g : m_chatGroups)
        if (strcasecmp(g.c_str(), name.c_str()) == 0) return true;
    return false;
}

intptr_t CTzMFrameWnd::OnRemoteChatRequest(TzWParam, TzLParam lParam) {
    std::unique_ptr<CTzNetMsg> msg(reinterpret_cast<CTzNetMsg*>(lParam));
    if (!msg || !m_pApp || !TzIsOpt(TZOPT_CHAT_CLIENT)) return -1;
    const std::string name = msg->m_strText;
    // The name becomes a file name in the knowledge-base folder: anything
    // but a plain group name is dropped.
    if (!TzIsValidGroupName(name)) {
        TzLog("WAE160 Chat group name refused: '" + name + "'", 2);
        return 0;
    }
    // Each name opens at most one discussion window: the network manager
    // keeps the names while there is one, else this run's own list does.
    CTzNet* net = m_pApp->GetNet();
    if (net) {
        if (!net->AddUser(name)) return 0;
    } else {
        if (HasChatGroup(name)) return 0;
        m_chatGroups.push_back(name);
    }
    TzLog("WAS160 Chat Client " + name + " is Starting.", 3);
    if (AfxGetDocManager()->OpenDocumentFile(m_pApp->GetTzBaseDir() + name + ".Net")) return 0;
    // No window opened: the group is free again (a window that got as far
    // as listing itself has already taken it off).
    if (net)
        net->RemoveUser(name);
    else
        std::erase_if(m_chatGroups, [&name](const std::string& g) { return strcasecmp(g.c_str(), name.c_str()) == 0; });
    return 0;
}
