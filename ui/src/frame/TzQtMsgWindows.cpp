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
#include "tz/ui/dialogs/TzDlgDdx.h"
#include "tz/ui/frame/TzOwnedDialog.h"
#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"

namespace {

class TzMsgDlgWidget;

struct MsgState : TzOwnerLink {
    QPointer<TzMsgDlgWidget> dialog;  // user-interface thread only
};

class TzMsgDlgWidget : public TzOwnedDialog {
public:
    TzMsgDlgWidget(int templateId, const char* caption, std::shared_ptr<MsgState> state)
        : TzOwnedDialog(std::move(state)) {
        setObjectName(TzDlgName(templateId));
        setWindowTitle(QString::fromLatin1(caption));
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(TzCtrlName(IDC_TZ_MSG_TEXT));
        m_text->setReadOnly(true);
        m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_text);
        layout->addLayout(TzOkCancelRow(this, [this] { accept(); }).row);
        resize(360, 200);
    }

    void SetText(const std::string& text) {
        QString shown = TzToQString(text);
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_text->setPlainText(shown);
    }

private:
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
