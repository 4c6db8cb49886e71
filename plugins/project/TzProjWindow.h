// The window of the project and task selector (template 106), as the task
// thread that owns it sees it. The widgets live on the user-interface
// thread; every call here returns at once and is safe from any thread.
//
// What the user does is not applied by the window: each act becomes an
// action on the selector, queued for the owner, which is told by a posted
// WM_TZ_PROJ_ACTION and takes the queue with TakeActions. The owner then
// shows the selector's new state (Show). OK is an action too; Cancel and the
// close box post WM_CLOSE. The controls' object names are "ctl<id>", the
// dialog's "dlg106". Ctrl+M goes to the project combo, Ctrl+R to the recent
// one.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "TzProjSelect.h"
#include "tz/platform/MessageTarget.h"

inline constexpr unsigned WM_TZ_PROJ_ACTION = 0x0400 + 0x106;

// One act of the user; `show` is clear for typing, whose result is not shown
// back (the text being typed stays as it is).
struct TzProjAction {
    std::function<void(TzProjSelector&)> run;
    bool show = true;
};

class TzProjWindow {
public:
    struct State;

    // Null when no QApplication runs.
    static std::shared_ptr<TzProjWindow> Create(TzMessageTarget* owner);

    // What a beep does (the platform's beep by default); returns the one it
    // replaces. Null restores the default.
    using BeepFn = void (*)();
    static BeepFn SetBeep(BeepFn beep);

    // Shows the selector's combos, ticks and codes; each beep sounds.
    void Show(const TzProjSelector& selector, int beeps);
    std::vector<TzProjAction> TakeActions();
    // The owner lets go: no more posts to it, and the widget is deleted.
    void Destroy();

    explicit TzProjWindow(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<State> m_state;
};
