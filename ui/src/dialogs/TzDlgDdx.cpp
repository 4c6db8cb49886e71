#include "tz/ui/dialogs/TzDlgDdx.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"

std::string TzMaxCharsText(int max) { return "Please enter no more than " + std::to_string(max) + " characters."; }

bool TzDdvMaxChars(QWidget* control, const std::string& text, int max) {
    if (text.size() <= size_t(max)) return true;
    TzMessageBox(TzMaxCharsText(max), MB_OK | MB_ICONEXCLAMATION);
    if (control) control->setFocus();
    return false;
}

bool TzFocusOutFilter::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::FocusOut) m_fn();
    return false;
}

std::string TzText(const QLineEdit* edit) { return edit ? TzFromQString(edit->text()) : std::string(); }

std::string TzText(const QComboBox* combo) { return combo ? TzFromQString(combo->currentText()) : std::string(); }

TzOkCancel TzOkCancelButtons(QDialog* dialog, std::function<void()> onOk, const QString& okText) {
    auto* ok = TzNamed(new QPushButton(okText, dialog), IDOK);
    auto* cancel = TzNamed(new QPushButton(QStringLiteral("Cancel"), dialog), IDCANCEL);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(onOk));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {ok, cancel, nullptr};
}

TzOkCancel TzOkCancelRow(QDialog* dialog, std::function<void()> onOk, const QString& okText) {
    TzOkCancel buttons = TzOkCancelButtons(dialog, std::move(onOk), okText);
    buttons.row = new QHBoxLayout;
    buttons.row->addStretch();
    buttons.row->addWidget(buttons.ok);
    buttons.row->addWidget(buttons.cancel);
    return buttons;
}

int TzExecModal(QDialog& dialog) { return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL; }
