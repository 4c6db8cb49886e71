// Control bars of a frame: the tool bar (buttons of commands), the status
// bar (panes by index) and dialog bars (a widget in a bar, found by its
// child id as a descendant of the main window).
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "tz/gui/Wnd.h"

class CMDIFrameWnd;
class QLabel;
class QToolBar;

// Bar styles: which side a bar stands at.
inline constexpr unsigned CBRS_TOP = 0x2000;
inline constexpr unsigned CBRS_BOTTOM = 0x8000;

struct TzToolButton {
    unsigned id;       // 0: a separator
    const char* text;  // tip and, without an icon, the button's text
    int standardIcon;  // a QStyle::StandardPixmap, or -1 for none
};

class CToolBar : public CWnd {
public:
    // A tool bar docked at the top of the frame.
    bool Create(CMDIFrameWnd* frame, unsigned style, unsigned id);
    // Puts in the buttons; their actions are the frame's command actions.
    bool LoadToolBar(std::span<const TzToolButton> buttons);
    // Command ids of the buttons in order, 0 for separators.
    std::vector<unsigned> GetButtonIds() const;
    QToolBar* GetToolBar() const;
    void EnableDocking(bool anySide);

private:
    CMDIFrameWnd* m_pFrame = nullptr;
};

struct TzIndicator {
    unsigned id;         // 0: the message pane (stretches)
    const char* sample;  // the text that sizes the pane
};

class CStatusBar : public CWnd {
public:
    bool Create(CMDIFrameWnd* frame, unsigned style, unsigned id);
    bool SetIndicators(std::span<const TzIndicator> indicators);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    // Index of the pane with that indicator id; -1 when none.
    int CommandToIndex(unsigned id) const;
    // Safe from any thread (the text is shown by the user-interface thread).
    bool SetPaneText(int index, const std::string& text);
    std::string GetPaneText(int index) const;

private:
    std::vector<unsigned> m_ids;
    std::vector<QLabel*> m_panes;
    // Per pane, the widths of the texts it has shown (the user-interface
    // thread's calls only): a text shown again is not measured again.
    std::vector<std::map<std::string, int>> m_textWidths;
};

class CDialogBar : public CWnd {
public:
    // A bar at the frame's top or bottom holding the widget (taken over).
    bool Create(CMDIFrameWnd* frame, QWidget* content, unsigned style, unsigned id);
    QWidget* GetContent() const { return m_content; }

private:
    QWidget* m_content = nullptr;
};
