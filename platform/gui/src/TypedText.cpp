#include "tz/gui/TypedText.h"

#include <algorithm>

#include "tz/gui/View.h"

namespace {
std::vector<TzTypedTextView*>& TypedPlaceList() {
    static std::vector<TzTypedTextView*> places;
    return places;
}

// Settles the places that match, one by one from a copy: a place may go
// while another is asked about.
template <class Match>
bool SettleTypedWhere(Match match, unsigned buttons) {
    for (TzTypedTextView* place : TzTypedTextPlaces()) {
        const auto& now = TypedPlaceList();
        if (std::find(now.begin(), now.end(), place) == now.end() || !match(*place)) continue;
        if (!place->Settle(buttons)) return false;
    }
    return true;
}
}  // namespace

TzTypedTextView::TzTypedTextView() { TypedPlaceList().push_back(this); }

TzTypedTextView::~TzTypedTextView() { std::erase(TypedPlaceList(), this); }

CDocument* TzTypedTextView::TypedTextDocument() const {
    const auto* view = dynamic_cast<const CView*>(this);
    return view ? view->GetDocument() : nullptr;
}

CFrameWnd* TzTypedTextView::TypedTextFrame() const {
    const auto* view = dynamic_cast<const CView*>(this);
    return view ? view->GetParentFrame() : nullptr;
}

bool TzTypedTextView::Settle(unsigned buttons) { return m_bLetGo || SettleTypedText(buttons); }

bool TzTypedTextView::CarryOut(int answer, const std::function<bool()>& save, const std::function<void()>& letGo) {
    if (answer == IDYES) return save();
    if (answer != IDNO) return false;
    letGo();
    m_bLetGo = true;
    return true;
}

std::vector<TzTypedTextView*> TzTypedTextPlaces() { return TypedPlaceList(); }

void TzBeginTypedTextClose() {
    for (TzTypedTextView* place : TypedPlaceList()) place->m_bLetGo = false;
}

// A view whose document has gone (closed, its window still to be deleted)
// has nothing left to give its text to: only places that are no views are
// the places of no document.
bool TzSettleTypedText(const CDocument* doc, unsigned buttons) {
    return SettleTypedWhere(
        [doc](const TzTypedTextView& p) {
            return p.TypedTextDocument() == doc && (doc || !dynamic_cast<const CView*>(&p));
        },
        buttons);
}

bool TzSettleTypedTextInFrame(const CFrameWnd* frame, unsigned buttons) {
    return SettleTypedWhere([frame](const TzTypedTextView& p) { return frame && p.TypedTextFrame() == frame; }, buttons);
}
