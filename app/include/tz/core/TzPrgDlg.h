// The "Progress Report" window: one line of text that long operations update
// while they run on the user-interface thread.
//
// CTzPrgDlg holds the line and the dialog's logic; the window itself is a
// TzProgressWindow made by the installed window factory when the dialog is
// constructed (modeless: it shows while the object exists). Without a
// desktop the factory makes a TzHeadlessProgressWindow, which only keeps the
// line it was last given. Each dialog object has a window of its own.
#pragma once

#include <memory>
#include <string>

#include "tz/platform/Object.h"

// Dialog resource and control of the window.
inline constexpr int IDD_TZ_PROGRESS = 144;
inline constexpr int IDC_TZ_PROGRESS_TEXT = 1067;

// What the window does for the dialog.
class TzProgressWindow {
public:
    virtual ~TzProgressWindow() = default;
    // Puts the text into edit field 1067 and repaints at once, so that the
    // line shows while the caller keeps the user-interface thread busy.
    virtual void ShowLine(const std::string& text) = 0;
};

class TzHeadlessProgressWindow : public TzProgressWindow {
public:
    void ShowLine(const std::string& text) override { m_line = text; }
    const std::string& Line() const { return m_line; }

private:
    std::string m_line;
};

class CTzPrgDlg : public CObject {
    TZ_DECLARE_DYNCREATE(CTzPrgDlg)

public:
    using WindowFactory = std::unique_ptr<TzProgressWindow> (*)();

    // Logs "CBS101 Start ProgressDlg Construct." (level 16), empties the text
    // and creates the window.
    CTzPrgDlg();
    ~CTzPrgDlg() override;
    CTzPrgDlg(const CTzPrgDlg&) = delete;
    CTzPrgDlg& operator=(const CTzPrgDlg&) = delete;

    // The text becomes the new line and shows at once.
    virtual void SetProgressText(const std::string& text);

    const std::string& GetText() const { return m_text; }
    TzProgressWindow* GetWindow() const { return m_window.get(); }

    // The factory of later dialogs' windows (null: headless); returns the
    // previous one. The desktop installs its own at start.
    static WindowFactory SetWindowFactory(WindowFactory factory);

private:
    // Moves the text into the window ("CBS102 Start ProgressDlg Do Data
    // Exchange.", level 16).
    void DoDataExchange();

    std::string m_text;
    std::unique_ptr<TzProgressWindow> m_window;
};
