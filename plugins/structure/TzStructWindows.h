// The windows of the structure plug-in's four dialogs, as the task thread
// that owns one sees it:
//   273 "BuildStructure"        status edit 1067, OK, Cancel
//   252 "Scan all TzB Topics"   edits 1391 (initial file name), 1392 (output,
//                               at most 0xFFFF characters), 1067, OK, Cancel
//   243 "Scan all TzB Pointers" edits 1391 (file name), 1392, 1067, "Scan"
//                               (OK), Cancel
//   254 "Analyze TzB Topics"    as 243
// The controls' ids are their object names ("ctl1067"); the dialog's is
// "dlg273". The output edit is read-only and fixed-pitch; appended text goes
// at its end.
//
// The widgets live on the user-interface thread. Every call here returns
// at once and is safe from any thread (a worker's progress uses the same
// window): it is queued to the user-interface thread and does nothing once
// the window is gone. The buttons and the close box post WM_COMMAND (IDOK,
// IDCANCEL) and WM_CLOSE to the owner until the owner lets go (Destroy). OK
// first copies the file-name edit, which StartName then gives.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "tz/platform/MessageTarget.h"

inline constexpr int IDD_TZ_BUILD_STRUCTURE = 273;
inline constexpr int IDD_TZ_SCAN_TOPICS = 252;
inline constexpr int IDD_TZ_SCAN_POINTERS = 243;
inline constexpr int IDD_TZ_ANALYZE_TOPICS = 254;
inline constexpr int IDC_TZ_STRUCT_STATUS = 1067;
inline constexpr int IDC_TZ_STRUCT_NAME = 1391;
inline constexpr int IDC_TZ_STRUCT_OUTPUT = 1392;
inline constexpr int kTzScanOutputLimit = 0xFFFF;

class TzStructWindow {
public:
    struct State;
    virtual ~TzStructWindow() = default;

    // Null when no QApplication runs or the template is not one of the four.
    static std::shared_ptr<TzStructWindow> Create(int templateId, TzMessageTarget* owner);

    void SetCaption(const std::string& caption);
    void SetStatus(const std::string& text);     // edit 1067, painted at once
    void SetStartName(const std::string& name);  // edit 1391
    void ClearOutput();                          // edit 1392 emptied
    void AppendText(const std::string& text);    // at the end of edit 1392
    void Show();
    // The text of edit 1391 as of the last OK (or as last set).
    std::string StartName() const;
    // The owner lets go: no more posts to it, and the widget is deleted.
    void Destroy();

    explicit TzStructWindow(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<State> m_state;
};
