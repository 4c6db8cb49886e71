// The viewer tasks of the plug-in (spell check, show node, dictionary word
// list, model demonstration): each is a task thread (level 1, registered
// with the application) that owns one modeless dialog.
//
// Qt windows live on the user-interface thread, so the dialog, its window
// and its logic, lives there; the task thread carries the task's life and
// its messages. The tasks share one message map and one exit routine:
//
//   WM_TZ_TASK_COMMAND  TASK_CMD_STOP closes the dialog (as Cancel) and
//                       ends the task; every other command goes to the
//                       dialog's OnTaskCommand
//   the dialog closes   the task's message loop ends
//   exit                the dialog is deleted on the user-interface thread
//                       and the task unregisters (CTzApp::RemoveThread)
//
// A stop does not wait for the user-interface thread: the task ends at once
// and the dialog follows when that thread runs again.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>

#include "tz/platform/Thread.h"

class CTzSView;
class QCloseEvent;

// A view remembered without holding it. A view's object goes before its
// window does (the window is deleted later), so the handle answers the view
// only while it is still a view of an open document and still has the window
// it had: empty once the view closes, and never another view that took the
// same address. User-interface thread only.
class TzViewHandle {
public:
    TzViewHandle() = default;
    explicit TzViewHandle(CTzSView* view) { Set(view); }
    void Set(CTzSView* view);
    void Clear() { Set(nullptr); }
    CTzSView* Get() const;
    // The view's window as it was given; null once the window is gone.
    QWidget* Widget() const { return m_widget; }

private:
    CTzSView* m_view = nullptr;
    QPointer<QWidget> m_widget;
};

// The dialog of a viewer task. User-interface thread only.
class TzTaskDialog : public QDialog {
public:
    explicit TzTaskDialog(TzThreadHandle task);
    ~TzTaskDialog() override;

    // A task command other than stop.
    virtual void OnTaskCommand(unsigned /*command*/) {}
    // The task's stop: Cancel, once.
    void Stop();
    // Hides the dialog and ends the task; its exit deletes the dialog.
    void EndTask();
    bool TaskEnded() const { return m_ended; }

protected:
    // Cancel, Escape and the close box: OnCancel once.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    // By default ends the task.
    virtual void OnCancel() { EndTask(); }

private:
    TzThreadHandle m_task;
    bool m_ended = false;
};

using TzDialogFactory = std::function<TzTaskDialog*(const TzThreadHandle& task)>;

// Starts a task named `name` whose dialog `factory` makes and shows on the
// user-interface thread; a factory that gives no dialog ends the task. The
// started task's handle; empty when its thread could not be made.
TzThreadHandle TzStartDialogTask(const std::string& name, TzDialogFactory factory);
// Before the plug-in goes: stops every viewer task and waits up to
// timeoutMs for their threads; on the user-interface thread it then runs
// what the tasks left for that thread (their dialogs' Cancel and deletion).
bool TzEndDialogTasks(unsigned timeoutMs);
