// The window of a status monitor, as its thread sees it: a modeless window
// made from one of three templates, each with a text (edit control 1420),
// an OK and a Cancel button and a close box. The desktop implements the
// factory with real windows; until one is installed a headless one stands in
// that records what the windows would show.
//
// A window reports its buttons and its close box by posting to its owner
// (the monitor's thread): WM_COMMAND with IDOK or IDCANCEL, WM_CLOSE.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tz/platform/MessageTarget.h"

inline constexpr int IDD_TZ_MESSAGE = 248;   // "Message": plain messages
inline constexpr int IDD_TZ_REMINDER = 250;  // "Reminder": reminder events
inline constexpr int IDD_TZ_STATUS = 251;    // "Status": the task-status window
inline constexpr int IDC_TZ_MSG_TEXT = 1420;

// The caption a template starts with; null for an unknown template.
const char* TzMsgTemplateCaption(int templateId);

class TzMsgWindow {
public:
    virtual ~TzMsgWindow() = default;  // destroys the window
    virtual void SetText(const std::string& text) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
};

class TzMsgWindowFactory {
public:
    virtual ~TzMsgWindowFactory() = default;
    // Creates and shows the window of a template; null when it cannot be
    // created. Called on the owner's thread, which alone uses the window
    // and deletes it.
    virtual std::unique_ptr<TzMsgWindow> CreateMsgWindow(int templateId, TzMessageTarget* owner) = 0;
};

// The factory in use (the headless one until another is set). Setting null
// restores the headless one; returns the previous factory.
TzMsgWindowFactory& TzGetMsgWindowFactory();
TzMsgWindowFactory* TzSetMsgWindowFactory(TzMsgWindowFactory* factory);

// Windows without a display: each remembers its template, caption and text.
class TzHeadlessMsgWindows : public TzMsgWindowFactory {
public:
    struct Shown {
        int templateId = 0;
        std::string caption;
        std::string text;
        int textsShown = 0;  // how often a text was put into the window
        bool destroyed = false;
    };

    TzHeadlessMsgWindows();
    std::unique_ptr<TzMsgWindow> CreateMsgWindow(int templateId, TzMessageTarget* owner) override;

    // Every window created so far, oldest first.
    std::vector<Shown> Windows() const;
    // Waits until ready(windows) holds (true) or timeoutMs has passed.
    bool WaitFor(const std::function<bool(const std::vector<Shown>&)>& ready, unsigned timeoutMs) const;

private:
    struct Record;
    class Window;
    std::shared_ptr<Record> m_record;
};
