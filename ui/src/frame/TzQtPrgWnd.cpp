#include "tz/ui/frame/TzQtPrgWnd.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/TzUiPost.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/gui/Text.h"

// Touched on the user-interface thread only.
struct TzQtProgressWindow::State {
    QPointer<QDialog> dialog;
    QLineEdit* line = nullptr;

    void Create() {
        auto* dlg = new QDialog(nullptr);
        dlg->setObjectName(TzDlgName(IDD_TZ_PROGRESS));
        dlg->setWindowTitle(QStringLiteral("Progress Report"));
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), dlg);
        cancel->setObjectName(TzCtrlName(2));
        QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
        line = new QLineEdit(dlg);
        line->setObjectName(TzCtrlName(IDC_TZ_PROGRESS_TEXT));
        line->setReadOnly(true);
        line->setMinimumWidth(240);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(dlg);
        layout->addLayout(buttons);
        layout->addWidget(line);
        dialog = dlg;
        dlg->show();
    }

    void Show(const std::string& text) {
        if (!dialog) return;
        line->setText(TzToQString(text));
        line->setCursorPosition(0);
        if (!dialog->isVisible()) dialog->show();
        dialog->repaint();
    }
};

TzQtProgressWindow::TzQtProgressWindow() : m_state(std::make_shared<State>()) {
    TzRunOnUi([state = m_state] { state->Create(); });
}

TzQtProgressWindow::~TzQtProgressWindow() {
    TzRunOnUi([state = m_state] { delete state->dialog.data(); });
}

void TzQtProgressWindow::ShowLine(const std::string& text) {
    TzRunOnUi([state = m_state, text] { state->Show(text); });
}

QDialog* TzQtProgressWindow::Dialog() const { return m_state->dialog.data(); }

std::unique_ptr<TzProgressWindow> TzQtProgressWindow::Make() {
    if (!QApplication::instance()) return nullptr;
    return std::make_unique<TzQtProgressWindow>();
}
