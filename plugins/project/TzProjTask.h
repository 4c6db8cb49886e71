// The task "TzProject Manager": a task thread (level 1) that owns one
// selector and its window. The selector runs on this thread; the project
// object is changed only on the user-interface thread, where each change is
// posted (TzProjPostLink). TASK_CMD_STOP closes the window and ends the
// thread; Cancel and the close box do the same. Nothing pending is applied.
#pragma once

#include <memory>
#include <mutex>

#include "TzProjSelect.h"
#include "TzProjWindow.h"
#include "tz/core/TzTask.h"

// The selector's link from a task thread: reads a copy of the project
// object taken when the task started (kept up to date with its own
// changes), and posts every change to the user-interface thread.
class TzProjPostLink : public TzProjLink {
public:
    // Takes the copy on the user-interface thread (at once when called
    // there, else waiting for it); no project object when the application
    // has none.
    TzProjPostLink();
    bool Exists() const override { return m_exists; }
    TzProjSnapshot Read() const override;
    void Apply(const TzProjChange& change) override;

private:
    bool m_exists = false;
    mutable std::mutex m_mutex;
    TzProjSnapshot m_copy;
};

class CTzProjTask : public CTzTask {
    TZ_DECLARE_DYNCREATE(CTzProjTask)

public:
    CTzProjTask();
    ~CTzProjTask() override;

    // Starts a task (suspended, registered, resumed); false when the thread
    // cannot be made.
    static bool Start();
    // Ends every task of the plug-in; false when one still ran after
    // timeoutMs.
    static bool EndAll(unsigned timeoutMs);

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;

private:
    void RunActions();

    std::unique_ptr<TzProjPostLink> m_link;
    std::unique_ptr<TzProjSelector> m_selector;
    std::shared_ptr<TzProjWindow> m_window;
};
