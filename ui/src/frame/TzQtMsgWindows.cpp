#include "tz/ui/frame/TzQtMsgWindows.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>
#include <string>

#include "frame/TzUiPost.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"

namespace {

class TzMsgDlgWidget;

// Shared by the monitor's handle and the widget, so either may go first.
struct MsgState {
    std::mutex mutex;
    TzMessageTarget* owner = nullptr;  // null once the monitor let go of the window
    QPointer<TzMsgDlgWidget> dialog;   // user-interface thread only

    void Report(unsigned message, TzWParam wParam) {
        std::lock_guard lock(mutex);
        if (owner) owner->PostMessage(message, wParam, 0);
    }
    void Release() {
        std::lock_guard lock(mutex);
        owner = nullptr;
    }
};

// The buttons and the close box only report; the owner decides.
class TzMsgDlgWidget : public QDialog {
public:
    TzMsgDlgWidget(int templateId, const char* caption, std::shared_ptr<MsgState> state)
        : QDialog(nullptr), m_state(std::move(state)) {
        setObjectName(TzDlgName(templateId));
        setWindowTitle(QString::fromLatin1(caption));
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(TzCtrlName(IDC_TZ_MSG_TEXT));
        m_text->setReadOnly(true);
        m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(TzCtrlName(IDOK));
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(TzCtrlName(IDCANCEL));
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_text);
        layout->addLayout(buttons);
        resize(360, 200);
    }

    void SetText(const std::string& text) {
        QString shown = TzToQString(text);
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_text->setPlainText(shown);
    }

    void accept() override { m_state->Report(WM_COMMAND, IDOK); }
    void reject() override { m_state->Report(WM_COMMAND, IDCANCEL); }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        m_state->Report(WM_CLOSE, 0);
    }

private:
    std::shared_ptr<MsgState> m_state;
    QPlainTextEdit* m_text = nullptr;
};

class TzQtMsgWindow : public TzMsgWindow {
public:
    explicit TzQtMsgWindow(std::shared_ptr<MsgState> state) : m_state(std::move(state)) {}
    ~TzQtMsgWindow() override {
        m_state->Release();
        TzRunOnUi([state = m_state] { delete state->dialog.data(); });
    }
    void SetText(const std::string& text) override {
        TzRunOnUi([state = m_state, text] {
            if (state->dialog) state->dialog->SetText(text);
        });
    }
    void SetCaption(const std::string& caption) override {
        TzRunOnUi([state = m_state, caption] {
            if (state->dialog) state->dialog->setWindowTitle(TzToQString(caption));
        });
    }

private:
    std::shared_ptr<MsgState> m_state;
};

}  // namespace

std::unique_ptr<TzMsgWindow> TzQtMsgWindows::CreateMsgWindow(int templateId, TzMessageTarget* owner) {
    const char* caption = TzMsgTemplateCaption(templateId);
    if (!caption) return nullptr;
    auto state = std::make_shared<MsgState>();
    state->owner = owner;
    const bool queued = TzRunOnUi([state, templateId, caption] {
        state->dialog = new TzMsgDlgWidget(templateId, caption, state);
        state->dialog->show();
    });
    if (!queued) return nullptr;
    return std::make_unique<TzQtMsgWindow>(state);
}
