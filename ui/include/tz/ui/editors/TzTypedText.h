// A view whose control holds text the user typed that its document has not
// taken yet: before the document closes with the program, it settles that
// text the way the view's own close does.
#pragma once

class TzTypedTextView {
public:
    // When the view holds changes, asks "Save changes to ...?" with these
    // buttons (MB_YESNO or MB_YESNOCANCEL): Yes saves them, No lets them go
    // with the window. False on Cancel or a failed save; the view then keeps
    // its text and its marks as they were.
    virtual bool SettleTypedText(unsigned buttons) = 0;

protected:
    ~TzTypedTextView() = default;
};
