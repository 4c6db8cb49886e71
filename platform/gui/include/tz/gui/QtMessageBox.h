// The message-box handler of the desktop: a QMessageBox with the style's
// buttons and icon, on the user-interface thread. Called from another thread
// the caller waits until the user has answered there; called on the
// user-interface thread the box shows at once. Without a QApplication the
// style's default button is taken. Installs itself for its lifetime.
#pragma once

#include <string>

#include "tz/platform/MessageBox.h"

class QMessageBox;

class TzQtMessageBoxHandler : public TzMessageBoxHandler {
public:
    TzQtMessageBoxHandler();
    ~TzQtMessageBoxHandler() override;
    TzQtMessageBoxHandler(const TzQtMessageBoxHandler&) = delete;
    TzQtMessageBoxHandler& operator=(const TzQtMessageBoxHandler&) = delete;

    int Show(const std::string& text, const std::string& caption, unsigned style) override;

    // The box for that text, caption and style, unshown (for the handler and
    // for tests that look at it). The caption defaults to the application's
    // name.
    static QMessageBox* MakeBox(const std::string& text, const std::string& caption, unsigned style);
    // The platform's result of the button the box closed with.
    static int ResultOf(const QMessageBox& box);

private:
    TzMessageBoxHandler* m_previous;
};
