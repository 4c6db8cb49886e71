// The focus bar of the main window: the Group, Subject and Topic boxes
// (editable, sorted) and the "Hide Subject" and "Load Changes" buttons in a
// dialog bar with child id 1048 at the top of the main window. The bar only
// shows and reports: each notification of a box or a button goes to the
// main window's command routing (active view first, then its document) as
// the command TzControlNotification(control, code); a button's click is the
// button's own id and runs only while its update rule enables it.
#pragma once

#include <string>
#include <vector>

class CComboBox;
class CDialogBar;
class CMDIFrameWnd;
class CWnd;

inline constexpr unsigned IDC_FOCUS_GROUP = 1423;
inline constexpr unsigned IDC_FOCUS_SUBJECT = 1424;
inline constexpr unsigned IDC_FOCUS_HIDE_SUBJECT = 1422;
// "&View/F&ocus Bar".
inline constexpr unsigned ID_TZ_FOCUS_BAR = 33199;
// Combo-box notification codes besides those of TzNView.h.
inline constexpr unsigned CBN_SETFOCUS = 3;
inline constexpr unsigned CBN_DROPDOWN = 7;

// Builds the bar's widgets into `bar` at the top of `frame` with child id
// 1048, hidden until shown. False when the frame has no window or the bar
// exists already.
bool TzCreateFocusBar(CMDIFrameWnd* frame, CDialogBar& bar);

// The main window's focus bar (its descendant with id 1048); null without
// a main window or bar.
CWnd* TzFindFocusBar();
// True while the keyboard focus is in one of the bar's widgets; while a box
// loses the focus, true when the focus goes to another box or button of it.
bool TzFocusInBar();
// A box of the bar by its control id; null when the bar has no such box.
CComboBox* TzFocusBox(CWnd* bar, unsigned id);
// The box's edit text; empty without the box.
std::string TzFocusBoxText(CWnd* bar, unsigned id);
// The text of the box's selected list item; empty without a selection.
std::string TzFocusBoxSelected(CWnd* bar, unsigned id);
// True when the text is exactly (case counts) one of the box's items.
bool TzFocusBoxHasItem(CComboBox& box, const std::string& text);
// Replaces the box's items by the names in the box's order (without regard
// to case); the edit text stays. When it is not exactly one of the names,
// the first name is selected.
void TzFillFocusBox(CComboBox& box, std::vector<std::string> names);
// Puts the texts into the boxes' edit fields (the place of the shown node)
// without notifying anybody; nothing without the bar.
void TzShowFocusBarPlace(const std::string& group, const std::string& subject, const std::string& topic);
// Enables the two buttons as the main window's update rules say.
void TzUpdateFocusBarButtons();

// "Load Changes": asks whether to rebuild the tables now (Yes/No, question
// icon) and on Yes posts WM_TZ_BUILD_TABLES to the main window. True when
// posted.
bool TzOfferTableRebuild();
