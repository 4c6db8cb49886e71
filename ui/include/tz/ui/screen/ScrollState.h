// The scrolling state of a text view, without a window: total size, page and
// line steps, which scroll bars are shown with their ranges, and the scroll
// position, moved by scroll-bar codes, thumb drags and wheel turns. Sizes are
// pixels (the text mapping mode: logical and device units are the same).
//
// The widget tells the state its client area (SetClientArea, on every resize)
// and the sizes of its scroll bars, reads back the bars (Bar) to show them,
// and passes bar clicks, thumb drags, keys and wheel turns to OnScroll and
// OnMouseWheel. Only the horizontal position shifts the drawing; a view draws
// its vertically scrolled rows itself (row k shows line top + k).
#pragma once

#include <cstdint>

namespace tz::screen {

struct ScreenSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const ScreenSize&) const = default;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// Scroll-bar request codes; a scroll code holds the horizontal request in its
// low byte and the vertical request in its high byte (kScrollNone: none).
enum ScrollRequest : uint32_t {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4,  // end of a thumb drag: moves nothing
    kScrollThumbTrack = 5,
    kScrollTop = 6,
    kScrollBottom = 7,
    kScrollEnd = 8,
    kScrollNone = 0xFF,
};
inline constexpr uint32_t MakeScrollCode(uint32_t horizontal, uint32_t vertical) {
    return (horizontal & 0xFF) | ((vertical & 0xFF) << 8);
}
inline constexpr uint32_t VerticalScroll(uint32_t request) { return MakeScrollCode(kScrollNone, request); }
inline constexpr uint32_t HorizontalScroll(uint32_t request) { return MakeScrollCode(request, kScrollNone); }

// One scroll bar as the platform keeps it: positions run from min to max,
// `page` of them are visible, so the position goes up to Limit().
struct ScrollBar {
    bool enabled = false;  // shown and usable
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
    int Limit() const;  // max - page + 1 (not below min); 0 when not enabled
};

// Wheel lines value meaning "one page per notch".
inline constexpr int kWheelPageScroll = -1;
// One wheel notch.
inline constexpr int kWheelDelta = 120;

class ScrollState {
public:
    // Sets the total size and the page and line steps. Negative sizes count
    // as positive; a zero page component becomes a tenth of the total on that
    // axis, a zero line component a tenth of the page. Recomputes the bars
    // when a client area is known.
    void SetScrollSizes(ScreenSize total, ScreenSize page, ScreenSize line);

    // The client area with the room of shown bars added back ("true client
    // size") and the room a vertical bar (cx) and a horizontal bar (cy) take.
    // Recomputes the bars (the view's resize).
    void SetClientArea(ScreenSize trueClient, ScreenSize barSizes);

    // Which bars are needed, their ranges and pages, and the position clamped
    // into the new ranges. A vertical position at or beyond a positive range
    // becomes the range plus one (within the bar's limit): the bar shows its end.
    void UpdateBars();

    // Scroll so that `pt` is the top-left corner, clamped to the limits.
    void ScrollToPosition(ScreenPoint pt);

    // A scroll code (see ScrollRequest) with the track position of a thumb
    // drag; a vertical track position is cut down to a whole line step, so a
    // dragged thumb lands on a line start. True when the position changed.
    bool OnScroll(uint32_t code, int trackPos = 0);
    bool OnHScroll(uint32_t request, int trackPos = 0) { return OnScroll(HorizontalScroll(request), trackPos); }
    bool OnVScroll(uint32_t request, int trackPos = 0) { return OnScroll(VerticalScroll(request), trackPos); }
    // Moves by (dx, dy); an axis without an enabled bar does not move; the
    // result is clamped to 0 and the bar's limit. True when it changed.
    bool OnScrollBy(ScreenSize delta);

    // A wheel turn of `delta` (120 a notch, positive away from the user).
    // `wheelLines` is the platform's lines per notch (QApplication::
    // wheelScrollLines in the widget; kWheelPageScroll for a page). Not
    // handled (false) with Shift or Ctrl held. Scrolls the vertical bar, or
    // the horizontal one when there is no vertical bar, by the lines times
    // the line step, at most one page either way. True when it scrolled.
    bool OnMouseWheel(int delta, int wheelLines, bool shift = false, bool ctrl = false);

    ScreenPoint GetScrollPosition() const { return m_pos; }
    ScreenSize GetTotalSize() const { return m_total; }
    ScreenSize GetPageSize() const { return m_page; }
    ScreenSize GetLineSize() const { return m_line; }
    // The client area left after the shown bars.
    ScreenSize GetClientSize() const { return m_client; }
    ScreenSize GetTrueClientSize() const { return m_trueClient; }
    ScreenSize GetBarSizes() const { return m_barSizes; }
    const ScrollBar& HorizontalBar() const { return m_horz; }
    const ScrollBar& VerticalBar() const { return m_vert; }
    bool HasVerticalBar() const { return m_vert.enabled; }
    bool HasHorizontalBar() const { return m_horz.enabled; }
    bool HasSizes() const { return m_sizesSet; }

private:
    struct BarNeeds {
        bool horizontal = false;
        bool vertical = false;
        ScreenSize range;
        ScreenPoint move;
    };
    BarNeeds GetScrollBarState(ScreenSize client) const;
    void ClampToLimits();

    ScreenSize m_total, m_page, m_line;
    ScreenSize m_trueClient, m_barSizes, m_client;
    ScrollBar m_horz, m_vert;
    ScreenPoint m_pos;
    bool m_sizesSet = false;
    bool m_clientSet = false;
    bool m_insideUpdate = false;
};

}  // namespace tz::screen
