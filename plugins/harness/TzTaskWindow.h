// The window of a task thread. The widgets live on the user-interface
// thread; the task owns a TzTaskWindow, whose calls are safe from any
// thread. When the dialog goes (its own close, Cancel, or Close from the
// task), the owner is posted WM_CLOSE, once, unless it let go before.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>

#include "tz/platform/MessageTarget.h"

// The dialog's way back to its owner.
class TzTaskLink {
public:
    explicit TzTaskLink(TzMessageTarget* owner) : m_owner(owner) {}
    // Posts to the owner while it holds on; false when it was not posted.
    bool Post(unsigned message, TzWParam wParam = 0, TzLParam lParam = 0);
    // Posts WM_CLOSE to the owner, the first time only.
    void PostClose();
    void Release();

private:
    std::mutex m_mutex;
    TzMessageTarget* m_owner;
    bool m_closed = false;
};

// A dialog of a task: ending it (OK, Cancel, close box) tells the owner and
// deletes it.
class TzTaskDialog : public QDialog {
public:
    explicit TzTaskDialog(std::shared_ptr<TzTaskLink> link) : QDialog(nullptr), m_link(std::move(link)) {}

protected:
    void done(int result) override;
    TzTaskLink& Link() { return *m_link; }


private:
    std::shared_ptr<TzTaskLink> m_link;
};

class TzTaskWindow {
public:
    using Maker = std::function<TzTaskDialog*(std::shared_ptr<TzTaskLink>)>;
    // Makes and shows the dialog on the user-interface thread; null when
    // there is none or the maker gives no dialog.
    static std::shared_ptr<TzTaskWindow> Create(TzMessageTarget* owner, const Maker& make);
    // Runs fn with the dialog on the user-interface thread (not when it is
    // gone), without waiting.
    void Post(std::function<void(TzTaskDialog&)> fn);
    // Closes the dialog as its close box does.
    void Close();
    // The owner lets go: no more posts to it; the dialog is deleted.
    void Release();

    struct State {
        std::shared_ptr<TzTaskLink> link;
        QPointer<TzTaskDialog> dialog;  // user-interface thread only
    };
    explicit TzTaskWindow(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<State> m_state;
};
