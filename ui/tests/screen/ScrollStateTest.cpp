#include <gtest/gtest.h>

#include "tz/ui/screen/ScrollState.h"

using namespace tz::screen;

namespace {

constexpr ScreenSize kBars{16, 16};

ScrollState Make(ScreenSize total, ScreenSize client, ScreenSize line = {32, 12}) {
    ScrollState s;
    s.SetScrollSizes(total, {total.cx / 4, 0}, line);
    s.SetClientArea(client, kBars);
    return s;
}

}  // namespace

TEST(ScrollState, BarStateTable) {
    struct Case {
        ScreenSize total, client;
        bool horizontal, vertical;
        ScreenSize left;  // client after the bars
        int verticalPage;
    } cases[] = {
        {{100, 100}, {200, 200}, false, false, {200, 200}, 0},
        {{100, 1000}, {200, 200}, false, true, {184, 200}, 192},  // page cut to whole lines of 12
        {{300, 100}, {200, 200}, true, false, {200, 184}, 0},
        {{190, 300}, {200, 200}, true, true, {184, 184}, 180},    // the vertical bar leaves too little width
        {{300, 300}, {10, 10}, false, false, {10, 10}, 0},        // no room for bars
    };
    for (const Case& c : cases) {
        ScrollState s = Make(c.total, c.client);
        SCOPED_TRACE(testing::Message() << c.total.cx << "x" << c.total.cy << " in " << c.client.cx << "x" << c.client.cy);
        EXPECT_EQ(s.HasHorizontalBar(), c.horizontal);
        EXPECT_EQ(s.HasVerticalBar(), c.vertical);
        EXPECT_EQ(s.GetClientSize(), c.left);
        if (c.vertical) {
            EXPECT_EQ(s.VerticalBar().page, c.verticalPage);
            EXPECT_EQ(s.VerticalBar().max, c.total.cy - 1);
        }
        if (c.horizontal) {
            EXPECT_EQ(s.GetPageSize().cx, c.left.cx);
        }
    }
}

TEST(ScrollState, SmallTotalScrollsNothing) {
    ScrollState s = Make({100, 100}, {200, 200});
    EXPECT_FALSE(s.OnScrollBy({10, 10}));
    EXPECT_FALSE(s.OnVScroll(kScrollPageDown));
    EXPECT_EQ(s.GetScrollPosition(), (ScreenPoint{0, 0}));
}

TEST(ScrollState, ZeroPageAndLineAreTenthsOfTheTotal) {
    ScrollState s;
    s.SetScrollSizes({1000, 2000}, {0, 0}, {0, 0});
    EXPECT_EQ(s.GetPageSize(), (ScreenSize{100, 200}));
    EXPECT_EQ(s.GetLineSize(), (ScreenSize{10, 20}));
    s.SetScrollSizes({-1000, 2000}, {0, 0}, {0, 0});
    EXPECT_EQ(s.GetTotalSize().cx, 1000);
}

TEST(ScrollState, ScrollCodesAndThumbLandOnLineStart) {
    ScrollState s = Make({2000, 1200}, {400, 200});  // 100 lines of 12
    const int limit = s.VerticalBar().Limit();
    EXPECT_EQ(limit, 1200 - 180);  // page 180: 15 whole lines of the 184 left
    EXPECT_TRUE(s.OnVScroll(kScrollLineDown));
    EXPECT_EQ(s.GetScrollPosition().y, 12);
    EXPECT_TRUE(s.OnVScroll(kScrollPageDown));
    EXPECT_EQ(s.GetScrollPosition().y, 192);
    EXPECT_TRUE(s.OnVScroll(kScrollThumbTrack, 125));
    EXPECT_EQ(s.GetScrollPosition().y, 120);  // inside line 10: its start
    EXPECT_FALSE(s.OnVScroll(kScrollThumbPosition, 500));
    EXPECT_TRUE(s.OnVScroll(kScrollBottom));
    EXPECT_EQ(s.GetScrollPosition().y, limit);
    EXPECT_FALSE(s.OnVScroll(kScrollLineDown));
    EXPECT_TRUE(s.OnVScroll(kScrollTop));
    EXPECT_EQ(s.GetScrollPosition().y, 0);
    EXPECT_FALSE(s.OnVScroll(kScrollLineUp));
    // Both axes in one code.
    EXPECT_TRUE(s.OnScroll(MakeScrollCode(kScrollLineDown, kScrollLineDown)));
    EXPECT_EQ(s.GetScrollPosition(), (ScreenPoint{32, 12}));
}

TEST(ScrollState, GrowingWindowMovesPositionToTheEndOfTheRange) {
    ScrollState s = Make({400, 1200}, {200, 206});  // page 180 of 190 left after the bar
    s.OnVScroll(kScrollBottom);
    ASSERT_EQ(s.GetScrollPosition().y, 1200 - 180);
    s.SetClientArea({200, 600}, kBars);  // range 1200 - 600 + 16
    const int range = 1200 - 600 + 16;
    EXPECT_EQ(s.GetScrollPosition().y, std::min(range + 1, s.VerticalBar().Limit()));
    EXPECT_GT(s.GetScrollPosition().y, range);
}

TEST(ScrollState, MouseWheel) {
    ScrollState s = Make({400, 1200}, {400, 200});
    EXPECT_FALSE(s.OnMouseWheel(-120, 3, false, true));  // Ctrl: not the view's
    EXPECT_FALSE(s.OnMouseWheel(-120, 3, true, false));
    EXPECT_TRUE(s.OnMouseWheel(-120, 3));
    EXPECT_EQ(s.GetScrollPosition().y, 36);
    EXPECT_TRUE(s.OnMouseWheel(120, 1));  // one line up, not a page
    EXPECT_EQ(s.GetScrollPosition().y, 24);
    EXPECT_TRUE(s.OnMouseWheel(-120 * 10, 3));  // at most one page
    EXPECT_EQ(s.GetScrollPosition().y, 24 + 180);
    EXPECT_TRUE(s.OnMouseWheel(-120, kWheelPageScroll));
    EXPECT_EQ(s.GetScrollPosition().y, 24 + 360);
    EXPECT_TRUE(s.OnMouseWheel(120 * 10, 3));  // at most one page up as well
    EXPECT_EQ(s.GetScrollPosition().y, 24 + 180);

    ScrollState wide = Make({2000, 100}, {400, 200});  // only a horizontal bar
    EXPECT_TRUE(wide.OnMouseWheel(-120, 3));
    EXPECT_EQ(wide.GetScrollPosition(), (ScreenPoint{96, 0}));
    ScrollState none = Make({100, 100}, {400, 200});
    EXPECT_FALSE(none.OnMouseWheel(-120, 3));
}
