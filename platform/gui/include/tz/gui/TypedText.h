// The places that hold text the user typed and that nothing has taken yet:
// an editor's text its document has not stored, a record cell still open,
// a line not yet sent. Each place is on one list from its construction to
// its destruction, and every way the program or a window closes settles the
// places it takes with it through that list before anything goes:
//
// - a child frame's close (its close box, the editor's own close, Esc):
//   the places in that frame, with Cancel offered (the window stays);
// - the save-all of File > Exit, the main close box and a signal: for each
//   document its places and then the document's own question, then the
//   places of no document; Cancel at any of them leaves everything as it
//   was.
//
// A place answered No lets its text go with its window: the window's own
// destruction then does not ask again in that close.
#pragma once

#include <functional>
#include <vector>

#include "tz/platform/MessageBox.h"

class CDocument;
class CFrameWnd;

class TzTypedTextView {
public:
    TzTypedTextView(const TzTypedTextView&) = delete;
    TzTypedTextView& operator=(const TzTypedTextView&) = delete;

    // When the place holds changes, asks "Save changes to ...?" (or the
    // place's own question) with these buttons (MB_YESNO or MB_YESNOCANCEL):
    // Yes saves them, No lets them go with the window. False on Cancel or a
    // failed save; the place then keeps its text and its marks as they were.
    virtual bool SettleTypedText(unsigned buttons) = 0;
    // True while the place holds text that would be lost with its window.
    virtual bool HoldsTypedText() = 0;
    // The document the text goes to, and the frame the place lives in; by
    // default those of the view that is the place (none for other places).
    virtual CDocument* TypedTextDocument() const;
    virtual CFrameWnd* TypedTextFrame() const;

    // SettleTypedText, unless the text was let go (No) in this close.
    bool Settle(unsigned buttons);

protected:
    TzTypedTextView();
    ~TzTypedTextView();
    // Carries out the answer to the question: Yes saves (false when the
    // save failed), No lets the text go with the window (until the window
    // goes the document keeps its mark, so a later Cancel leaves it as it
    // was), Cancel is false.
    bool CarryOut(int answer, const std::function<bool()>& save, const std::function<void()>& letGo);
    // The user let the text go (No) without CarryOut.
    void MarkLetGo() { m_bLetGo = true; }

private:
    friend void TzBeginTypedTextClose();
    bool m_bLetGo = false;
};

// Every place that exists now, in the order they were made.
std::vector<TzTypedTextView*> TzTypedTextPlaces();
// A close begins: a No given in an earlier close that was then cancelled no
// longer counts.
void TzBeginTypedTextClose();
// Settles the places whose document is doc (null: the places that are no
// views and have no document), in order; false at the first Cancel or
// failed save.
bool TzSettleTypedText(const CDocument* doc, unsigned buttons);
// Settles the places that live in that frame; false as above.
bool TzSettleTypedTextInFrame(const CFrameWnd* frame, unsigned buttons);
