// Small pieces that the lab view's display commands share: printf-style
// formatting, the log line, the empty-table box and the user's paging.
#pragma once

#include <cstdio>
#include <string>

#include "TzLabReport.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"

namespace tz::lab {

inline constexpr uint32_t kUserPauseAtPageEnd = 0x8000000;  // user option "Pause at end of page"
inline constexpr uint32_t kUserIncludeLegend = 0x10000000;  // user option "Include Legend"

template <typename... Args>
std::string Fmt(const char* format, Args... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, format, args...);
    return out;
}

inline void Log(const std::string& text, int level) {
    if (CTzApp* app = TzGetApp()) app->LogMsg(text, level);
}

// A box with OK; logged first when `level` is not 0.
inline void Say(const std::string& text, const char* caption, int level = 0) {
    if (level) Log(text, level);
    TzMessageBox(text, MB_OK, caption);
}

// The user's paging of a long listing: the pause every page with "Pause at
// end of page" on, else the line limit in the given form.
inline void SetUserPaging(CTzLabPagedListing& listing, CTzUser& user, const char* caption,
                          CTzLabPagedListing::LimitForm form) {
    if (user.GetUserOpt() & kUserPauseAtPageEnd)
        listing.SetPause([caption] { return TzMessageBox("ENTER to Continue", MB_OKCANCEL, caption) == IDOK; });
    else
        listing.SetLineLimit(user.GetLineLimit(), form);
}

// The pause of the listings that stop every 20 entries whatever the user's
// options: true for OK.
inline bool AskNextPage(const char* caption) {
    return TzMessageBox("ENTER to Continue", MB_OKCANCEL, caption) == IDOK;
}

}  // namespace tz::lab

#include <ctime>

namespace tz::lab {
// Today's date and the time as the displays stamp their closing lines.
inline std::string DateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
    return text;
}
}  // namespace tz::lab
