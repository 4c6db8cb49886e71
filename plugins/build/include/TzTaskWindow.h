// The window of a task's progress dialog, as the task's thread sees it: a
// caption, one or more read-only lines and a Cancel button. The analysis
// tasks' dialog is template 144 "Progress Report" with the one progress
// line 1067; a plug-in may describe a dialog of its own the same way. The
// desktop installs a factory with real windows; until then a headless one
// stands in that records what the windows would show.
//
// Every call returns at once: the real window is made, changed and
// destroyed on the user-interface thread. The window reports its Cancel
// button (WM_COMMAND with IDCANCEL) and its close box (WM_CLOSE) by posting
// to its owner, until the owner has let go of it.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tz/platform/MessageTarget.h"

inline constexpr int IDD_TZ_TASK_PROGRESS = 144;
inline constexpr int IDC_TZ_TASK_LINE = 1067;
inline constexpr const char* kTzTaskProgressCaption = "Progress Report";

// A progress dialog's template: its id (the window's object name is
// "dlg<id>"), its caption and its read-only lines, top to bottom (each
// named "ctl<id>").
struct TzTaskTemplate {
    int id;
    const char* caption;
    std::vector<int> lines;
};

inline const TzTaskTemplate kTzProgressTemplate{IDD_TZ_TASK_PROGRESS, kTzTaskProgressCaption, {IDC_TZ_TASK_LINE}};

class TzTaskWindow {
public:
    virtual ~TzTaskWindow() = default;  // destroys the window
    virtual void SetCaption(const std::string& caption) = 0;
    // The text replaces the one the line shows and is painted at once.
    virtual void SetLine(int control, const std::string& text) = 0;
    void SetLine(const std::string& text) { SetLine(IDC_TZ_TASK_LINE, text); }
    virtual void Show() = 0;  // shows it (created hidden) and gives it the focus
};

class TzTaskWindowFactory {
public:
    virtual ~TzTaskWindowFactory() = default;
    // A hidden window of the template; null when it cannot be made. Called
    // on the owner's thread, which alone uses the window and deletes it.
    virtual std::unique_ptr<TzTaskWindow> CreateTaskWindow(const TzTaskTemplate& dialog, TzMessageTarget* owner) = 0;
};

// The factory in use (a headless one until another is set); setting null
// restores the headless one. Returns the previous factory.
TzTaskWindowFactory& TzGetTaskWindowFactory();
TzTaskWindowFactory* TzSetTaskWindowFactory(TzTaskWindowFactory* factory);

// Windows without a display; each remembers what it shows. A test may press
// a window's Cancel button or close box.
class TzHeadlessTaskWindows : public TzTaskWindowFactory {
public:
    struct Shown {
        int templateId = 0;
        std::string caption;
        std::string line;              // line 1067
        std::map<int, std::string> lines;  // every line by its id
        int linesShown = 0;
        bool visible = false;
        bool destroyed = false;
    };

    TzHeadlessTaskWindows();
    std::unique_ptr<TzTaskWindow> CreateTaskWindow(const TzTaskTemplate& dialog, TzMessageTarget* owner) override;
    // Makes the next window fail.
    void FailNext() { m_record->failNext = true; }

    std::vector<Shown> Windows() const;
    // Waits until ready(windows) holds (true) or timeoutMs has passed.
    bool WaitFor(const std::function<bool(const std::vector<Shown>&)>& ready, unsigned timeoutMs) const;
    // Posts the button's command (IDCANCEL) or, with id 0, the close box to
    // the owner of window `index`; false once it was destroyed.
    bool Press(std::size_t index, int id);

    struct Record {
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        std::vector<Shown> windows;
        std::vector<TzMessageTarget*> owners;
        bool failNext = false;
    };

private:
    std::shared_ptr<Record> m_record;
};
