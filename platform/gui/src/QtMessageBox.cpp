#include "tz/gui/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

#include "tz/gui/QtUiLoop.h"
#include "tz/gui/Text.h"

namespace {
struct ButtonResult {
    QMessageBox::StandardButton button;
    int result;
};
constexpr ButtonResult kButtons[] = {
    {QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};

QMessageBox::StandardButtons ButtonsOf(unsigned style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon IconOf(unsigned style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButton ButtonFor(int result) {
    for (const ButtonResult& b : kButtons) {
        if (b.result == result) return b.button;
    }
    return QMessageBox::Ok;
}
}  // namespace

TzQtMessageBoxHandler::TzQtMessageBoxHandler() : m_previous(TzSetMessageBoxHandler(this)) {}

TzQtMessageBoxHandler::~TzQtMessageBoxHandler() { TzSetMessageBoxHandler(m_previous); }

QMessageBox* TzQtMessageBoxHandler::MakeBox(const std::string& text, const std::string& caption, unsigned style) {
    auto* box = new QMessageBox(IconOf(style), caption.empty() ? QApplication::applicationName() : TzToQString(caption),
                                TzToQString(text), ButtonsOf(style));
    // No parent: a window that is being closed must not take an open box with
    // it. A modal box without a parent still stays over the active window.
    box->setWindowModality(Qt::ApplicationModal);
    box->setDefaultButton(ButtonFor(TzDefaultButton(style)));
    if ((style & MB_TYPEMASK) == MB_YESNOCANCEL || (style & MB_TYPEMASK) == MB_OKCANCEL) {
        box->setEscapeButton(QMessageBox::Cancel);
    }
    return box;
}

int TzQtMessageBoxHandler::ResultOf(const QMessageBox& box) {
    QAbstractButton* clicked = box.clickedButton();
    for (const ButtonResult& b : kButtons) {
        if (clicked && clicked == box.button(b.button)) return b.result;
    }
    // Closed without a button: the escape button's answer, else the default.
    for (const ButtonResult& b : kButtons) {
        if (box.escapeButton() && box.escapeButton() == box.button(b.button)) return b.result;
    }
    return IDCANCEL;
}

int TzQtMessageBoxHandler::Show(const std::string& text, const std::string& caption, unsigned style) {
    if (!QApplication::instance()) return TzDefaultButton(style);
    int result = TzDefaultButton(style);
    TzRunOnUiThread([&] {
        std::unique_ptr<QMessageBox> box(MakeBox(text, caption, style));
        box->exec();
        result = ResultOf(*box);
    });
    return result;
}
