// The spell check of a node view: the modeless "Spell Check" dialog
// (template 280, CTzWordsDlg) in a viewer task of its own ("CheckSpelling",
// TzDialogTask.h), one per view.
//
// The view walks its words and asks; the dialog answers through the view's
// exchange record (CTzSView::m_spellMsg: type word 0 a word is ready, 1
// replace the selected word by the text, 2 stop) and the window message
// 0x81F9 posted to the view after every decision. Both sides run on the
// user-interface thread: the dialog reaches the view only through a weak
// handle, so a view that has closed is never written; closing the view ends
// its task.
//
// The dialog looks the word up in the current dictionary ("TzWords", or
// "TzAuxWords" with SystemState 0x100000), adds and removes words under the
// list's lock, keeps three SystemState switches and chooses the auxiliary
// dictionary's file and the subject the dictionary serves.
#pragma once

class CTzNetMsg;
class CTzSView;

// Template 280 and its controls.
inline constexpr int IDD_TZ_SPELL = 280;
enum : int {
    IDC_SPELL_WORD = 1066,
    IDC_SPELL_DICT_WORD = 1067,
    IDC_SPELL_WORD_MATCHES = 1011,
    IDC_SPELL_CASE_MATCHES = 1012,
    IDC_SPELL_ADD = 1013,
    IDC_SPELL_REMOVE = 1433,
    IDC_SPELL_COUNT = 1068,
    IDC_SPELL_AUX = 1005,
    IDC_SPELL_ALL = 1009,
    IDC_SPELL_REMOVE_CONTINUE = 1049,
    IDC_SPELL_BOTH = 1075,
    IDC_SPELL_REPLACE = 1000,
    IDC_SPELL_SUBJECT = 1018,
    IDC_SPELL_TYPE = 1456,
    IDC_SPELL_DICT_NAME = 1069,
    IDC_SPELL_SPEAK = 1451,
    IDC_SPELL_LOOKUP = 1452,
    IDC_SPELL_ANALYZE = 1454,
    IDC_SPELL_DISPLAY = 1455,
    IDC_SPELL_REPLACE_DICT = 1457,
};

// SystemState switches of the dialog.
inline constexpr unsigned kSpellStateAux = 0x100000;    // work on the auxiliary dictionary
inline constexpr unsigned kSpellStateAll = 0x400000;    // the view stops at every word
inline constexpr unsigned kSpellStateBoth = 0x1000000;  // missing only when neither list holds it

// The profile value with the address that "Look Up Online" opens: "%s" in
// it becomes the word. Without one the button is disabled.
inline constexpr const char* kSpellLookupSection = "Function";
inline constexpr const char* kSpellLookupKey = "DictionarySite";

// The export's work on the user-interface thread: the view's running task
// takes the next word (11); otherwise a new task starts (11; -2 when its
// thread cannot be made; -11 without the dictionary "TzWords"). The record's
// type word becomes 0.
int TzCheckSpelling(CTzSView& view);
