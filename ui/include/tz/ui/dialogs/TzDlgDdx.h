// The data exchange rules the code-built dialogs share: the length limit of
// a text control, refused with one standard message while the dialog stays
// open, and the lookup of a control by its id.
#pragma once

#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <string>

#include "tz/ui/dialogs/TzDlgCtrl.h"

class QComboBox;
class QHBoxLayout;
class QPushButton;

// "Please enter no more than %d characters."
std::string TzMaxCharsText(int max);

// True when `text` has at most `max` bytes. Otherwise shows the standard
// message, puts the focus on the control and answers false.
bool TzDdvMaxChars(QWidget* control, const std::string& text, int max);

// A control made with its id as object name.
template <class W>
W* TzNamed(W* widget, int id) {
    widget->setObjectName(TzCtrlName(id));
    return widget;
}

// A row of OK (the default button, `okText`) and Cancel at its right, named
// by their ids (IDOK, IDCANCEL): OK runs `onOk`, Cancel rejects the dialog.
struct TzOkCancel {
    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* row;
};
TzOkCancel TzOkCancelRow(QDialog* dialog, std::function<void()> onOk, const QString& okText = QStringLiteral("OK"));
// The same two buttons for a layout of the dialog's own (`row` is null).
TzOkCancel TzOkCancelButtons(QDialog* dialog, std::function<void()> onOk, const QString& okText = QStringLiteral("OK"));

// Runs the dialog modally: IDOK when it was accepted, else IDCANCEL.
int TzExecModal(QDialog& dialog);

// Runs a function whenever the widget it watches loses the focus (the
// kill-focus notification of a control).
class TzFocusOutFilter : public QObject {
public:
    TzFocusOutFilter(QObject* parent, std::function<void()> fn) : QObject(parent), m_fn(std::move(fn)) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_fn;
};

// The text of an edit or the edit text of a combo box, as 8-bit text.
std::string TzText(const QLineEdit* edit);
std::string TzText(const QComboBox* combo);
