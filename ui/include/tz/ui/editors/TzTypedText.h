// A view whose control holds text the user typed that its document has not
// taken yet: before the document closes with the program, it settles that
// text the way the view's own close does.
#pragma once

#include <functional>

#include "tz/platform/MessageBox.h"

class TzTypedTextView {
public:
    // When the view holds changes, asks "Save changes to ...?" with these
    // buttons (MB_YESNO or MB_YESNOCANCEL): Yes saves them, No lets them go
    // with the window. False on Cancel or a failed save; the view then keeps
    // its text and its marks as they were.
    virtual bool SettleTypedText(unsigned buttons) = 0;

protected:
    ~TzTypedTextView() = default;
    // Carries out the answer to the question: Yes saves (false when the
    // save failed), No lets the text go with the window (until the window
    // goes the document keeps its mark, so a later Cancel leaves it as it
    // was), Cancel is false.
    static bool CarryOut(int answer, const std::function<bool()>& save, const std::function<void()>& letGo) {
        if (answer == IDYES) return save();
        if (answer != IDNO) return false;
        letGo();
        return true;
    }
};
