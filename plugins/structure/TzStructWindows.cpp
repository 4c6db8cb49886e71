#include "TzStructWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "tz/gui/QtUiLoop.h"
#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzDlgDdx.h"
#include "tz/ui/frame/TzOwnedDialog.h"

namespace {

class TzStructDialog;

const char* CaptionOf(int templateId) {
    switch (templateId) {
    case IDD_TZ_BUILD_STRUCTURE: return "BuildStructure";
    case IDD_TZ_SCAN_TOPICS: return "Scan all TzB Topics";
    case IDD_TZ_SCAN_POINTERS: return "Scan all TzB Pointers";
    case IDD_TZ_ANALYZE_TOPICS: return "Analyze TzB Topics";
    default: return nullptr;
    }
}

}  // namespace

// Shared by the owner's handle, the worker's sink and the widget.
struct TzStructWindow::State : TzOwnerLink {
    std::string startName;
    QPointer<TzStructDialog> dialog;  // user-interface thread only
};

namespace {

class TzStructDialog : public TzOwnedDialog {
public:
    TzStructDialog(int templateId, std::shared_ptr<TzStructWindow::State> state)
        : TzOwnedDialog(state), m_state(std::move(state)) {
        setObjectName(TzDlgName(templateId));
        setWindowTitle(QString::fromLatin1(CaptionOf(templateId)));
        auto* layout = new QVBoxLayout(this);
        if (templateId != IDD_TZ_BUILD_STRUCTURE) {
            const char* label = templateId == IDD_TZ_SCAN_TOPICS ? "Initial File Name" : "File Name";
            layout->addWidget(new QLabel(QString::fromLatin1(label), this));
            m_name = Named(new QLineEdit(this), IDC_TZ_STRUCT_NAME);
            layout->addWidget(m_name);
            m_output = Named(new QPlainTextEdit(this), IDC_TZ_STRUCT_OUTPUT);
            m_output->setReadOnly(true);
            m_output->setLineWrapMode(QPlainTextEdit::NoWrap);
            m_output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            layout->addWidget(m_output);
            if (templateId == IDD_TZ_SCAN_TOPICS) m_limit = kTzScanOutputLimit;
            layout->addWidget(new QLabel(QStringLiteral("File being examined"), this));
        }
        m_status = Named(new QLineEdit(this), IDC_TZ_STRUCT_STATUS);
        m_status->setReadOnly(true);
        layout->addWidget(m_status);
        const bool scan = templateId == IDD_TZ_SCAN_POINTERS || templateId == IDD_TZ_ANALYZE_TOPICS;
        layout->addLayout(
            TzOkCancelRow(this, [this] { accept(); }, scan ? QStringLiteral("Scan") : QStringLiteral("OK")).row);
        resize(templateId == IDD_TZ_BUILD_STRUCTURE ? 300 : 520, templateId == IDD_TZ_BUILD_STRUCTURE ? 110 : 360);
    }

    void SetStatus(const std::string& text) {
        m_status->setText(TzToQString(text));
        m_status->repaint();
    }
    void SetStartName(const std::string& name) {
        if (m_name) m_name->setText(TzToQString(name));
    }
    void ClearOutput() {
        if (m_output) m_output->clear();
    }
    // The caret goes to the end, into view, and the text replaces the (empty)
    // selection there; what passes the limit is not taken.
    void AppendText(const std::string& text) {
        if (!m_output) return;
        QString added = TzToQString(text);
        if (m_limit > 0) {
            const int room = m_limit - m_output->document()->characterCount() + 1;
            if (room <= 0) return;
            added.truncate(room);
        }
        m_output->moveCursor(QTextCursor::End);
        m_output->ensureCursorVisible();
        m_output->insertPlainText(added);
    }

    void accept() override {
        if (m_name) {
            std::lock_guard lock(m_state->mutex);
            m_state->startName = TzText(m_name);
        }
        TzOwnedDialog::accept();
    }

private:
    template <class W>
    W* Named(W* widget, int id) {
        widget->setObjectName(TzCtrlName(id));
        return widget;
    }

    std::shared_ptr<TzStructWindow::State> m_state;
    QLineEdit* m_status = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_output = nullptr;
    int m_limit = 0;
};

// Runs fn on the dialog on the user-interface thread, if it is still there.
template <class F>
void OnDialog(const std::shared_ptr<TzStructWindow::State>& state, F fn) {
    TzPostToUiThread([state, fn] {
        if (state->dialog) fn(*state->dialog);
    });
}

}  // namespace

std::shared_ptr<TzStructWindow> TzStructWindow::Create(int templateId, TzMessageTarget* owner) {
    if (!CaptionOf(templateId) || !qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    auto state = std::make_shared<State>();
    state->owner = owner;
    if (!TzPostToUiThread([state, templateId] { state->dialog = new TzStructDialog(templateId, state); }))
        return nullptr;
    return std::make_shared<TzStructWindow>(state);
}

void TzStructWindow::SetCaption(const std::string& caption) {
    OnDialog(m_state, [caption](TzStructDialog& d) { d.setWindowTitle(TzToQString(caption)); });
}

void TzStructWindow::SetStatus(const std::string& text) {
    OnDialog(m_state, [text](TzStructDialog& d) { d.SetStatus(text); });
}

void TzStructWindow::SetStartName(const std::string& name) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->startName = name;
    }
    OnDialog(m_state, [name](TzStructDialog& d) { d.SetStartName(name); });
}

void TzStructWindow::ClearOutput() {
    OnDialog(m_state, [](TzStructDialog& d) { d.ClearOutput(); });
}

void TzStructWindow::AppendText(const std::string& text) {
    OnDialog(m_state, [text](TzStructDialog& d) { d.AppendText(text); });
}

void TzStructWindow::Show() {
    OnDialog(m_state, [](TzStructDialog& d) {
        d.show();
        d.activateWindow();
    });
}

std::string TzStructWindow::StartName() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->startName;
}

void TzStructWindow::Destroy() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->owner = nullptr;
    }
    TzPostToUiThread([state = m_state] { delete state->dialog.data(); });
}
