// Four viewer tasks, three on template 284 (a multi-line edit 1066 and OK, caption
// "Show Node"), each a task of TzDialogTask.h:
//
//   "TzShowTask"       CTzShowDlg: the full text of the calling view's node;
//                      OK shows it again
//   "TzShowWordsTask"  CTzShowWordsDlg ("Dictionary Word List"): pages of 50
//                      words of the dictionary, from the word the find
//                      dialog asks for; OK shows the next page
//   "TzNodeRefTask"    CTzNodeRefDlg (template 283, "Node Reference"): the
//                      nodes that link to the view's node; OK counts again
//                      and adds the link map, which plans the node's
//                      cluster into the relocation list (TzNodeRefs.h)
//   "Show Model"       CTzModelDlg: the view's node; OK sets the user's focus
//                      level and scope to 1 and plays the six lines of a
//                      thinking pass for "Study", one per pause, on a timer
//
// The calling view is reached through a weak handle when the dialog is made:
// a view that has gone by then gives an empty dialog.
#pragma once

class CTzSView;

inline constexpr int IDD_TZ_SHOW = 284;
// "Node Reference": the same edit and OK.
inline constexpr int IDD_TZ_NODE_REF = 283;
inline constexpr int IDC_SHOW_TEXT = 1066;

// The pause between the model's lines, in milliseconds (profile integer;
// 5000 when unset).
inline constexpr const char* kModelPauseSection = "Think";
inline constexpr const char* kModelPauseKey = "ModelPause";
inline constexpr int kModelPauseDefault = 5000;

// The exports' work on the user-interface thread: the export's number, or
// -2 when the task's thread cannot be made.
int TzShowNode(CTzSView& view);
// The references to the view's node, and on OK its link map ("TzNodeRefTask").
int TzShowNodeRef(CTzSView& view);
int TzShowWords();
int TzShowModel(CTzSView& view);
