#include "tz/ui/screen/ScrollState.h"

#include <algorithm>
#include <cstdlib>

namespace tz::screen {

namespace {

// a * b / c rounded half away from zero, as the platform's MulDiv.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long product = static_cast<long long>(a) * b;
    const long long half = std::llabs(c) / 2;
    const long long sign = (product < 0) != (c < 0) ? -1 : 1;
    return static_cast<int>(sign * ((std::llabs(product) + half) / std::llabs(c)));
}

int Request(uint32_t code, int axis) { return static_cast<int>((code >> (axis * 8)) & 0xFF); }

}  // namespace

int ScrollBar::Limit() const {
    if (!enabled) return 0;
    return std::max(max - std::max(page - 1, 0), min);
}

void ScrollState::SetScrollSizes(ScreenSize total, ScreenSize page, ScreenSize line) {
    m_total = {std::abs(total.cx), std::abs(total.cy)};
    m_page = {std::abs(page.cx), std::abs(page.cy)};
    m_line = {std::abs(line.cx), std::abs(line.cy)};
    if (m_page.cx == 0) m_page.cx = m_total.cx / 10;
    if (m_page.cy == 0) m_page.cy = m_total.cy / 10;
    if (m_line.cx == 0) m_line.cx = m_page.cx / 10;
    if (m_line.cy == 0) m_line.cy = m_page.cy / 10;
    m_sizesSet = true;
    if (m_clientSet) UpdateBars();
}

void ScrollState::SetClientArea(ScreenSize trueClient, ScreenSize barSizes) {
    m_trueClient = trueClient;
    m_barSizes = barSizes;
    m_clientSet = true;
    UpdateBars();
}

ScrollState::BarNeeds ScrollState::GetScrollBarState(ScreenSize client) const {
    BarNeeds needs;
    needs.range = {m_total.cx - client.cx, m_total.cy - client.cy};
    needs.move = m_pos;
    needs.horizontal = needs.range.cx > 0;
    if (!needs.horizontal)
        needs.move.x = 0;
    else
        needs.range.cy += m_barSizes.cy;
    needs.vertical = needs.range.cy > 0;
    if (!needs.vertical)
        needs.move.y = 0;
    else
        needs.range.cx += m_barSizes.cx;
    if (needs.vertical && !needs.horizontal && needs.range.cx > 0) {
        needs.horizontal = true;
        needs.range.cy += m_barSizes.cy;
    }
    if (needs.range.cx > 0 && needs.move.x >= needs.range.cx) needs.move.x = needs.range.cx;
    if (needs.range.cy > 0 && needs.move.y >= needs.range.cy) needs.move.y = needs.range.cy + 1;
    return needs;
}

void ScrollState::UpdateBars() {
    if (m_insideUpdate || !m_sizesSet) return;
    m_insideUpdate = true;
    ScreenSize client = m_trueClient;
    const bool room = client.cx > m_barSizes.cx && client.cy > m_barSizes.cy;
    if (!room) {
        if (client.cx > 0 && client.cy > 0) {
            m_horz.enabled = m_vert.enabled = false;
            m_pos = {};
        }
        m_client = client;
        m_insideUpdate = false;
        return;
    }
    const BarNeeds needs = GetScrollBarState(client);
    if (needs.horizontal) client.cy -= m_barSizes.cy;
    if (needs.vertical) client.cx -= m_barSizes.cx;
    m_client = client;

    m_horz = ScrollBar{};
    if (needs.horizontal) {
        m_horz = {true, 0, m_total.cx - 1, client.cx, 0};
        m_page.cx = client.cx;
    }
    m_vert = ScrollBar{};
    if (needs.vertical) {
        int page = client.cy;
        if (m_line.cy > 0) page -= page % m_line.cy;
        m_vert = {true, 0, m_total.cy - 1, page, 0};
        m_page.cy = page;
    }
    m_pos = needs.move;
    ClampToLimits();
    m_insideUpdate = false;
}

void ScrollState::ClampToLimits() {
    m_pos.x = std::clamp(m_pos.x, 0, m_horz.Limit());
    m_pos.y = std::clamp(m_pos.y, 0, m_vert.Limit());
    m_horz.pos = m_pos.x;
    m_vert.pos = m_pos.y;
}

void ScrollState::ScrollToPosition(ScreenPoint pt) {
    m_pos = pt;
    ClampToLimits();
}

bool ScrollState::OnScroll(uint32_t code, int trackPos) {
    int pos[2] = {m_pos.x, m_pos.y};
    const int orig[2] = {m_pos.x, m_pos.y};
    const int line[2] = {m_line.cx, m_line.cy};
    const int page[2] = {m_page.cx, m_page.cy};
    const int total[2] = {m_total.cx, m_total.cy};
    for (int axis = 0; axis < 2; ++axis) {
        switch (Request(code, axis)) {
            case kScrollTop: pos[axis] = 0; break;
            case kScrollBottom: pos[axis] = total[axis]; break;
            case kScrollLineUp: pos[axis] -= line[axis]; break;
            case kScrollLineDown: pos[axis] += line[axis]; break;
            case kScrollPageUp: pos[axis] -= page[axis]; break;
            case kScrollPageDown: pos[axis] += page[axis]; break;
            case kScrollThumbTrack:
                pos[axis] = trackPos;
                if (axis == 1 && line[1] > 0) pos[axis] -= pos[axis] % line[1];
                break;
            default: break;
        }
    }
    return OnScrollBy({pos[0] - orig[0], pos[1] - orig[1]});
}

bool ScrollState::OnScrollBy(ScreenSize delta) {
    if (!m_horz.enabled) delta.cx = 0;
    if (!m_vert.enabled) delta.cy = 0;
    const ScreenPoint old = m_pos;
    const ScreenPoint moved{std::clamp(old.x + delta.cx, 0, std::max(m_horz.Limit(), 0)),
                            std::clamp(old.y + delta.cy, 0, std::max(m_vert.Limit(), 0))};
    if (moved == old) return false;
    m_pos = moved;
    m_horz.pos = m_pos.x;
    m_vert.pos = m_pos.y;
    return true;
}

bool ScrollState::OnMouseWheel(int delta, int wheelLines, bool shift, bool ctrl) {
    if (shift || ctrl) return false;
    const bool vertical = m_vert.enabled;
    if (!vertical && !m_horz.enabled) return false;
    const int lineStep = vertical ? m_line.cy : m_line.cx;
    const int pageStep = vertical ? m_page.cy : m_page.cx;
    int displacement;
    if (wheelLines == kWheelPageScroll) {
        displacement = delta > 0 ? -pageStep : pageStep;
    } else {
        displacement = MulDiv(-delta, wheelLines, kWheelDelta) * lineStep;
        displacement = std::clamp(displacement, -pageStep, pageStep);
    }
    return OnScrollBy(vertical ? ScreenSize{0, displacement} : ScreenSize{displacement, 0});
}

}  // namespace tz::screen
