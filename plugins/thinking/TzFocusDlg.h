// "Knowledge Focus Area" (template 155, CTzFocusDlg): a modal dialog over a
// topic document that shows where the user stands (group, subject, topic,
// the current node) and the document's focus text, and reports back in the
// caller's message: the text "This Item", type bit 0x200 "Set current to
// focus" and bit 0x100 "Maintain Cursor Position" (each box sets or clears
// its bit when clicked; OK sets both from the boxes). OK also clears, stores
// and exports the user's focus list, as the boxes ask, in that order.
#pragma once

class CTzNetMsg;
class CTzSDoc;

inline constexpr int IDD_TZ_FOCUS = 155;
enum : int {
    IDC_FOCUS_GROUP = 1017,
    IDC_FOCUS_SUBJECT = 1018,
    IDC_FOCUS_TOPIC = 1019,
    IDC_FOCUS_THIS_ITEM = 1007,
    IDC_FOCUS_ITEM = 1010,
    IDC_FOCUS_NEW = 1038,
    IDC_FOCUS_SET_CURRENT = 1104,
    IDC_FOCUS_KEEP_CURSOR = 1112,
    IDC_FOCUS_CLEAR = 1011,
    IDC_FOCUS_SAVE = 1012,
    IDC_FOCUS_EXPORT = 1013,
};
inline constexpr unsigned kFocusSetCurrent = 0x200;
inline constexpr unsigned kFocusKeepCursor = 0x100;

// Runs the dialog with the main window as parent; 1 (OK) or 2 (Cancel).
int TzRunFocusDlg(CTzSDoc& doc, CTzNetMsg& msg);
