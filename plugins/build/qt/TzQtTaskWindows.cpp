#include "TzQtTaskWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>
#include <string>

#include "tz/gui/QtUiLoop.h"
#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/frame/TzOwnedDialog.h"

namespace {

class TzProgressDialog;

struct WindowState : TzOwnerLink {
    QPointer<TzProgressDialog> dialog;  // user-interface thread only
};

class TzProgressDialog : public TzOwnedDialog {
public:
    TzProgressDialog(const TzTaskTemplate& dialog, std::shared_ptr<WindowState> state)
        : TzOwnedDialog(std::move(state)) {
        setObjectName(TzDlgName(dialog.id));
        setWindowTitle(QString::fromLatin1(dialog.caption));
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(TzCtrlName(IDCANCEL));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* top = new QHBoxLayout;
        top->addStretch();
        top->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(top);
        for (int id : dialog.lines) {
            auto* line = new QLineEdit(this);
            line->setObjectName(TzCtrlName(id));
            line->setReadOnly(true);
            layout->addWidget(line);
        }
        resize(260, 80 + 20 * static_cast<int>(dialog.lines.size()));
    }

    void SetLine(int control, const std::string& text) {
        if (auto* line = findChild<QLineEdit*>(TzCtrlName(control))) {
            line->setText(TzToQString(text));
            line->repaint();
        }
    }
};

class TzQtTaskWindow : public TzTaskWindow {
public:
    explicit TzQtTaskWindow(std::shared_ptr<WindowState> state) : m_state(std::move(state)) {}
    ~TzQtTaskWindow() override {
        m_state->Release();
        TzPostToUiThread([state = m_state] { delete state->dialog.data(); });
    }
    void SetCaption(const std::string& caption) override {
        TzPostToUiThread([state = m_state, caption] {
            if (state->dialog) state->dialog->setWindowTitle(TzToQString(caption));
        });
    }
    void SetLine(int control, const std::string& text) override {
        TzPostToUiThread([state = m_state, control, text] {
            if (state->dialog) state->dialog->SetLine(control, text);
        });
    }
    void Show() override {
        TzPostToUiThread([state = m_state] {
            if (!state->dialog) return;
            state->dialog->show();
            state->dialog->activateWindow();
        });
    }

private:
    std::shared_ptr<WindowState> m_state;
};

std::mutex g_installMutex;
int g_installs = 0;
TzTaskWindowFactory* g_previous = nullptr;

TzQtTaskWindows& Shared() {
    static TzQtTaskWindows windows;
    return windows;
}

}  // namespace

std::unique_ptr<TzTaskWindow> TzQtTaskWindows::CreateTaskWindow(const TzTaskTemplate& dialog, TzMessageTarget* owner) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    auto state = std::make_shared<WindowState>();
    state->owner = owner;
    if (!TzPostToUiThread([state, dialog] { state->dialog = new TzProgressDialog(dialog, state); })) return nullptr;
    return std::make_unique<TzQtTaskWindow>(state);
}

bool TzInstallQtTaskWindows() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    std::lock_guard lock(g_installMutex);
    if (g_installs++ == 0) g_previous = TzSetTaskWindowFactory(&Shared());
    return true;
}

void TzRemoveQtTaskWindows() {
    std::lock_guard lock(g_installMutex);
    if (g_installs > 0 && --g_installs == 0) TzSetTaskWindowFactory(g_previous);
}
