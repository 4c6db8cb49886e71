#include "TzProjTask.h"

#include <utility>
#include <vector>

#include "tz/core/TzProj.h"
#include "tz/core/TzTaskList.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/platform/MessageBox.h"

TZ_IMPLEMENT_DYNCREATE(CTzProjTask, CTzTask)

namespace {

// The plug-in's task threads, so that it can end them before it goes.
TzTaskList g_tasks;

void ShowMessages(TzProjSelector& selector) {
    for (const std::string& text : selector.TakeMessages()) TzMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

}  // namespace

TzProjPostLink::TzProjPostLink() {
    TzRunOnUiThread([this] {
        CTzApp* app = TzGetApp();
        CTzProj* proj = app ? app->GetProj() : nullptr;
        m_exists = proj != nullptr;
        if (proj) m_copy = TzReadProj(*proj);
    });
}

TzProjSnapshot TzProjPostLink::Read() const {
    std::lock_guard lock(m_mutex);
    return m_copy;
}

void TzProjPostLink::Apply(const TzProjChange& change) {
    if (!m_exists || change.Empty()) return;
    {
        std::lock_guard lock(m_mutex);
        if (change.project) m_copy.project = change.project->substr(0, 2);
        if (change.task) m_copy.task = change.task->substr(0, 2);
        if (change.prevTask) m_copy.prevTask = *change.prevTask;
        if (change.code1) m_copy.code1 = change.code1->substr(0, 2);
        if (change.code2) m_copy.code2 = change.code2->substr(0, 2);
    }
    TzPostToUiThread([change] {
        CTzApp* app = TzGetApp();
        if (CTzProj* proj = app ? app->GetProj() : nullptr) TzApplyProjChange(*proj, change);
    });
}

CTzProjTask::CTzProjTask() {
    m_strName = "TzProject Manager";
    m_nSrvLevel = 1;
}

CTzProjTask::~CTzProjTask() = default;

bool CTzProjTask::Start() {
    auto* task = new CTzProjTask;
    // The copy of the project object is taken here, on the caller's thread,
    // so the task never waits for the user-interface thread.
    task->m_link = std::make_unique<TzProjPostLink>();
    return static_cast<bool>(g_tasks.Start(task));
}

bool CTzProjTask::EndAll(unsigned timeoutMs) {
    return g_tasks.EndAll(timeoutMs);
}

bool CTzProjTask::InitInstance() {
    CTzApp* app = TzGetApp();
    TzProjSelector::Clock clock{[app] { return app ? app->GetDateText() : std::string(); },
                                [app] { return app ? app->GetTimeText() : std::string(); }};
    m_selector = std::make_unique<TzProjSelector>(app ? app->GetAppFolder() : std::string(), *m_link, clock);
    m_selector->Load();
    ShowMessages(*m_selector);
    m_window = TzProjWindow::Create(this);
    if (!m_window) return false;
    m_selector->Init();
    m_window->Show(*m_selector, 0);
    return true;
}

void CTzProjTask::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    if (message == WM_TZ_TASK_COMMAND) {
        if (wParam == TASK_CMD_STOP) PostThreadMessage(WM_CLOSE, 0, 0);
    } else if (message == WM_CLOSE) {
        PostQuitMessage(0);
    } else if (message == WM_TZ_PROJ_ACTION) {
        RunActions();
    } else {
        CTzTask::OnThreadMessage(message, wParam, lParam);
    }
}

void CTzProjTask::RunActions() {
    if (!m_window || !m_selector) return;
    bool show = false;
    for (TzProjAction& action : m_window->TakeActions()) {
        action.run(*m_selector);
        show = show || action.show;
    }
    ShowMessages(*m_selector);
    const int beeps = m_selector->TakeBeeps();
    if (show || beeps) m_window->Show(*m_selector, beeps);
}

int CTzProjTask::ExitInstance() {
    if (m_window) m_window->Destroy();
    m_window.reset();
    m_selector.reset();
    if (CTzApp* app = TzGetApp()) app->RemoveThread(this);
    return CTzTask::ExitInstance();
}
