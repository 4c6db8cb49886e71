#include "tz/ui/dialogs/TzDlgDdx.h"

#include <QComboBox>
#include <QEvent>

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
