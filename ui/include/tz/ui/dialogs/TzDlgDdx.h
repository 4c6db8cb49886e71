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
