// The node scan: the task "TzScanNodeTask" and its tool window "Scan Active
// Node" (template 157), which steps word by word or line by line through a
// copy of the active node view's screen buffer, taken when the scan starts,
// so that the node view may change or free its buffer meanwhile.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tz/core/TzTask.h"
#include "TzScanState.h"

inline constexpr unsigned IDD_TZ_SCAN_NODE = 157;
inline constexpr unsigned IDC_TZ_SCAN_WORD = 1066;
inline constexpr unsigned IDC_TZ_SCAN_POS = 1067;
inline constexpr unsigned IDC_TZ_SCAN_LINE = 1068;
inline constexpr unsigned IDC_TZ_SCAN_COLUMN = 1069;
inline constexpr unsigned IDC_TZ_SCAN_LINE_TEXT = 1070;
inline constexpr unsigned IDC_TZ_SCAN_TEXT2 = 1071;
inline constexpr unsigned IDC_TZ_SCAN_NEXT_WORD = 1431;
inline constexpr unsigned IDC_TZ_SCAN_NEXT_LINE = 1451;
inline constexpr unsigned IDC_TZ_SCAN_ALL = 1452;
inline constexpr unsigned IDC_TZ_SCAN_FIND = 1454;

// A copy of the active node view's screen buffer; none when no node view
// shows one.
std::optional<CTzLStr> TzTakeActiveBuffer();

class TzTaskWindow;

class CTzScanNodeTask : public CTzTask {
    TZ_DECLARE_DYNCREATE(CTzScanNodeTask)

public:
    CTzScanNodeTask();
    ~CTzScanNodeTask() override;

    // Starts a task on the buffer (suspended, registered, resumed); false
    // when the thread cannot be made.
    static bool Start(std::optional<CTzLStr> buffer);
    // Ends every scan task; false when one still ran after timeoutMs.
    static bool EndAll(unsigned timeoutMs);

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;

private:
    std::optional<CTzLStr> m_buffer;
    std::shared_ptr<TzTaskWindow> m_window;
};
