#include "TzTaskWindow.h"

#include <QApplication>

#include "tz/gui/QtUiLoop.h"

bool TzTaskLink::Post(unsigned message, TzWParam wParam, TzLParam lParam) {
    std::lock_guard lock(m_mutex);
    return m_owner && m_owner->PostMessage(message, wParam, lParam);
}

void TzTaskLink::PostClose() {
    std::lock_guard lock(m_mutex);
    if (m_closed) return;
    m_closed = true;
    if (m_owner) m_owner->PostMessage(WM_CLOSE, 0, 0);
}

void TzTaskLink::Release() {
    std::lock_guard lock(m_mutex);
    m_owner = nullptr;
}

void TzTaskDialog::done(int result) {
    QDialog::done(result);
    m_link->PostClose();
    deleteLater();
}

std::shared_ptr<TzTaskWindow> TzTaskWindow::Create(TzMessageTarget* owner, const Maker& make) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    auto state = std::make_shared<State>();
    state->link = std::make_shared<TzTaskLink>(owner);
    bool made = false;
    TzRunOnUiThread([&] {
        TzTaskDialog* dlg = make(state->link);
        if (!dlg) return;
        std::shared_ptr<TzTaskLink> link = state->link;
        QObject::connect(dlg, &QObject::destroyed, [link] { link->PostClose(); });
        state->dialog = dlg;
        dlg->show();
        made = true;
    });
    return made ? std::make_shared<TzTaskWindow>(state) : nullptr;
}

void TzTaskWindow::Post(std::function<void(TzTaskDialog&)> fn) {
    TzPostToUiThread([state = m_state, fn = std::move(fn)] {
        if (state->dialog) fn(*state->dialog);
    });
}

void TzTaskWindow::Close() {
    Post([](TzTaskDialog& dlg) { dlg.reject(); });
}

void TzTaskWindow::Release() {
    m_state->link->Release();
    TzPostToUiThread([state = m_state] {
        if (state->dialog) state->dialog->deleteLater();
    });
}
