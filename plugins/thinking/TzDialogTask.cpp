#include "TzDialogTask.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>

#include <memory>

#include "tz/core/TzTask.h"
#include "tz/core/TzTaskList.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/ui/textview/TzSView.h"

void TzViewHandle::Set(CTzSView* view) {
    m_view = view;
    m_widget = view ? view->GetWidget() : nullptr;
}

CTzSView* TzViewHandle::Get() const {
    if (!m_view || !m_widget) return nullptr;
    CDocManager* docs = AfxGetDocManager();
    if (!docs) return nullptr;
    const CView* wanted = m_view;
    for (CDocument* doc : docs->GetDocuments()) {
        for (CView* view : doc->GetViews()) {
            if (view == wanted) return view->GetWidget() == m_widget ? m_view : nullptr;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- the dialog

TzTaskDialog::TzTaskDialog(TzThreadHandle task) : QDialog(nullptr), m_task(std::move(task)) {}

TzTaskDialog::~TzTaskDialog() = default;

void TzTaskDialog::Stop() {
    if (!m_ended) OnCancel();
}

void TzTaskDialog::EndTask() {
    if (m_ended) return;
    m_ended = true;
    hide();
    m_task.PostThreadMessage(WM_QUIT, 0, 0);
}

void TzTaskDialog::reject() { Stop(); }

void TzTaskDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    Stop();
}

// ---------------------------------------------------------------- the task

namespace {

constexpr int kTaskLevel = 1;

// Every viewer task the plug-in started, to stop them and wait for them
// before it is unloaded.
TzTaskList g_tasks;

// The dialog as the task thread knows it: only the user-interface thread
// looks inside.
struct DialogSlot {
    QPointer<TzTaskDialog> dialog;
};

class CTzDialogTask : public CTzTask {
public:
    CTzDialogTask(const std::string& name, TzDialogFactory factory)
        : m_factory(std::move(factory)), m_slot(std::make_shared<DialogSlot>()) {
        m_strName = name;
        m_nSrvLevel = kTaskLevel;
    }

protected:
    bool InitInstance() override {
        return TzPostToUiThread([slot = m_slot, factory = std::move(m_factory), task = GetHandle()] {
            TzTaskDialog* dialog = factory(task);
            if (!dialog) {
                task.PostThreadMessage(WM_QUIT, 0, 0);
                return;
            }
            slot->dialog = dialog;
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        });
    }
    int ExitInstance() override {
        // Later, not now: the dialog may be inside a modal box of its own.
        TzPostToUiThread([slot = m_slot] {
            if (slot->dialog) slot->dialog->deleteLater();
        });
        if (CTzApp* app = TzGetApp()) app->RemoveThread(this);
        return CTzTask::ExitInstance();
    }
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam) override {
        if (message != WM_TZ_TASK_COMMAND) return;
        const auto command = static_cast<unsigned>(wParam);
        if (command == TASK_CMD_STOP) {
            TzPostToUiThread([slot = m_slot] {
                if (slot->dialog) slot->dialog->Stop();
            });
            PostQuitMessage(0);
            return;
        }
        TzPostToUiThread([slot = m_slot, command] {
            if (slot->dialog && !slot->dialog->TaskEnded()) slot->dialog->OnTaskCommand(command);
        });
    }

private:
    TzDialogFactory m_factory;
    std::shared_ptr<DialogSlot> m_slot;
};

}  // namespace

TzThreadHandle TzStartDialogTask(const std::string& name, TzDialogFactory factory) {
    return g_tasks.Start(new CTzDialogTask(name, std::move(factory)));
}

bool TzEndDialogTasks(unsigned timeoutMs) {
    const bool ended = g_tasks.EndAll(timeoutMs);
    // The dialogs' Cancel and deletion were left for this thread: run them
    // while the plug-in's code is still there.
    if (TzIsUiThread()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return ended;
}
