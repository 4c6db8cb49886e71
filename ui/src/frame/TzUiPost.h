// Work for the user-interface thread from any thread, without waiting: the
// function is queued through the user-interface loop and runs there in the
// order posted. Windows that other threads drive use it, so that only the
// user-interface thread ever touches a widget.
#pragma once

#include <functional>

// Runs the function at once on the user-interface thread, else queues it
// there. False when it can reach no user-interface thread (no loop or no
// QApplication); the function is then dropped.
bool TzRunOnUi(std::function<void()> fn);
