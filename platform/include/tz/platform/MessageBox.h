// The message box: one call with a text, a style (buttons and icon) and a
// caption that returns the button pressed. The program installs a handler that
// shows a real box; tests install a scripted answerer; with no handler the
// text goes to standard error and the default button is taken.
#pragma once

#include <string>

// Styles and results keep the platform's numbers, since callers store and
// compare them.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONSTOP = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_TYPEMASK = 0xF;
inline constexpr unsigned MB_ICONMASK = 0xF0;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class TzMessageBoxHandler {
public:
    virtual ~TzMessageBoxHandler() = default;
    virtual int Show(const std::string& text, const std::string& caption, unsigned style) = 0;
};

// Shows a box through the installed handler; safe to call from any thread.
int TzMessageBox(const std::string& text, unsigned style = MB_OK, const std::string& caption = {});

// Installs a handler (null: none); returns the one it replaces.
TzMessageBoxHandler* TzSetMessageBoxHandler(TzMessageBoxHandler* handler);

// The button a box of this style takes when nobody answers.
int TzDefaultButton(unsigned style);
