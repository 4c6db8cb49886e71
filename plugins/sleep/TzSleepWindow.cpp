#include "TzSleepWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "tz/gui/QtUiLoop.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"

namespace {

// The way back to the owner: WM_CLOSE, once, while the owner holds on.
class TzSleepLink {
public:
    explicit TzSleepLink(TzMessageTarget* owner) : m_owner(owner) {}
    void PostClose() {
        std::lock_guard lock(m_mutex);
        if (m_closed) return;
        m_closed = true;
        if (m_owner) m_owner->PostMessage(WM_CLOSE, 0, 0);
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_owner = nullptr;
    }

private:
    std::mutex m_mutex;
    TzMessageTarget* m_owner;
    bool m_closed = false;
};

class TzSleepDialog : public QDialog {
public:
    explicit TzSleepDialog(std::shared_ptr<TzSleepLink> link) : m_link(std::move(link)) {
        setObjectName(TzDlgName(IDD_TZ_SLEEP_PROGRESS));
        setWindowTitle(QStringLiteral("SleepMode Progress Report"));
        auto* layout = new QVBoxLayout(this);
        for (int id : {IDC_TZ_SLEEP_STEP, IDC_TZ_SLEEP_FILE}) {
            auto* line = new QLineEdit(this);
            line->setObjectName(QStringLiteral("ctl%1").arg(id));
            line->setReadOnly(true);
            layout->addWidget(line);
        }
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("ctl2"));
        layout->addWidget(cancel);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

    void SetLine(int control, const QString& text) {
        if (auto* line = findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(control))) line->setText(text);
    }

protected:
    void done(int result) override {
        QDialog::done(result);
        m_link->PostClose();
        deleteLater();
    }

private:
    std::shared_ptr<TzSleepLink> m_link;
};

}  // namespace

struct TzSleepWindow::State {
    std::shared_ptr<TzSleepLink> link;
    QPointer<TzSleepDialog> dialog;  // user-interface thread only
    bool qt = false;
    mutable std::mutex mutex;
    std::string lines[2];
};

namespace {
int Slot(int control) { return control == IDC_TZ_SLEEP_FILE ? 1 : 0; }
}  // namespace

std::shared_ptr<TzSleepWindow> TzSleepWindow::Create(TzMessageTarget* owner) {
    auto state = std::make_shared<State>();
    state->link = std::make_shared<TzSleepLink>(owner);
    state->qt = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (state->qt) {
        // Made on the user-interface thread without waiting for it; the
        // calls queued after this one find the dialog made.
        const bool posted = TzPostToUiThread([state] {
            auto* dlg = new TzSleepDialog(state->link);
            state->dialog = dlg;
            dlg->show();
        });
        if (!posted) return nullptr;
    }
    return std::make_shared<TzSleepWindow>(state);
}

void TzSleepWindow::SetLine(int control, const std::string& text) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->lines[Slot(control)] = text;
    }
    if (!m_state->qt) return;
    TzPostToUiThread([state = m_state, control, text = QString::fromLatin1(text.data(), static_cast<int>(text.size()))] {
        if (state->dialog) state->dialog->SetLine(control, text);
    });
}

std::string TzSleepWindow::Line(int control) const {
    std::lock_guard lock(m_state->mutex);
    return m_state->lines[Slot(control)];
}

void TzSleepWindow::Close() {
    if (!m_state->qt) {
        m_state->link->PostClose();
        return;
    }
    TzPostToUiThread([state = m_state] {
        if (state->dialog) state->dialog->reject();
        else state->link->PostClose();
    });
}

void TzSleepWindow::Release() {
    m_state->link->Release();
    if (!m_state->qt) return;
    TzPostToUiThread([state = m_state] {
        if (state->dialog) state->dialog->deleteLater();
    });
}
