// A dialog shown on the user-interface thread for an owner on another thread
// (a task, a monitor or a worker): its buttons and its close box only report
// to the owner by message (WM_COMMAND with IDOK or IDCANCEL, WM_CLOSE), and
// the owner decides. The link between the two is shared by the owner's
// handle and the dialog, so either may go first.
#pragma once

#include <QCloseEvent>
#include <QDialog>

#include <memory>
#include <mutex>

#include "tz/platform/MessageBox.h"
#include "tz/platform/MessageTarget.h"

// What the owner's handle and the dialog share; types built on it add what
// else they hand across.
struct TzOwnerLink {
    std::mutex mutex;
    TzMessageTarget* owner = nullptr;  // null once the owner let go

    void Report(unsigned message, TzWParam wParam) {
        std::lock_guard lock(mutex);
        if (owner) owner->PostMessage(message, wParam, 0);
    }
    void Release() {
        std::lock_guard lock(mutex);
        owner = nullptr;
    }
};

class TzOwnedDialog : public QDialog {
public:
    explicit TzOwnedDialog(std::shared_ptr<TzOwnerLink> link) : QDialog(nullptr), m_link(std::move(link)) {}

    void accept() override { m_link->Report(WM_COMMAND, IDOK); }
    void reject() override { m_link->Report(WM_COMMAND, IDCANCEL); }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        m_link->Report(WM_CLOSE, 0);
    }

private:
    std::shared_ptr<TzOwnerLink> m_link;
};
