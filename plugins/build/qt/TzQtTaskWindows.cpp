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
    explicit TzProgressDialog(std::shared_ptr<WindowState> state) : TzOwnedDialog(std::move(state)) {
        setObjectName(TzDlgName(IDD_TZ_TASK_PROGRESS));
        setWindowTitle(QString::fromLatin1(kTzTaskProgressCaption));
        m_line = new QLineEdit(this);
        m_line->setObjectName(TzCtrlName(IDC_TZ_TASK_LINE));
        m_line->setReadOnly(true);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(TzCtrlName(IDCANCEL));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* top = new QHBoxLayout;
        top->addStretch();
        top->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(top);
        layout->addWidget(m_line);
        resize(260, 100);
    }

    void SetLine(const std::string& text) {
        m_line->setText(TzToQString(text));
        m_line->repaint();
    }

private:
    QLineEdit* m_line = nullptr;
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
    void SetLine(const std::string& text) override {
        TzPostToUiThread([state = m_state, text] {
            if (state->dialog) state->dialog->SetLine(text);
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

std::unique_ptr<TzTaskWindow> TzQtTaskWindows::CreateTaskWindow(int templateId, TzMessageTarget* owner) {
    if (templateId != IDD_TZ_TASK_PROGRESS || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    auto state = std::make_shared<WindowState>();
    state->owner = owner;
    if (!TzPostToUiThread([state] { state->dialog = new TzProgressDialog(state); })) return nullptr;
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
