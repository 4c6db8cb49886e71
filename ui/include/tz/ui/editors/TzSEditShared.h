// What the three editors of node and topic-file text share: the timestamp
// table, the Tab rule, the loading of a node's text lines, the node text as
// an edit control shows it and the find and replace steps of their Edit
// menus.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class CTzApp;
class CTzNode;
class QString;
class QTextDocument;
class QWidget;

// ---------------------------------------------------------------------------
// Timestamps

// The timestamp commands.
inline constexpr unsigned kTzCmdInsertTimestamp = 32956;
inline constexpr unsigned kTzCmdInsertBreakTimestamp = 33071;
inline constexpr unsigned kTzCmdInsertProjectTimestamp = 33068;
inline constexpr unsigned kTzCmdInsertResumeTimestamp = 33259;

// Which editor inserts: the node editor keeps the project object's codes in
// step with what it inserted; the rich-edit editors leave the project object
// as it is and have no resume timestamp.
enum class TzStampEditor { Node, RichEdit };

// The text a timestamp command inserts (date and time from the application):
//
//   command   | text                                   | node editor only
//   Insert    | stamp " "                              | -
//   Break     | stamp " 00 00 break"                   | codes become "01", "04"
//   Project   | stamp " " previous task, when the      | a non-zero value becomes 0;
//             | project value is not 0; else stamp " " | the codes become those
//             | project and task " "                   | inserted
//   Resume    | stamp " " previous task                | codes as inserted
//
// The codes are characters 0-1 and 3-4 of the inserted codes. False (and no
// change) for a command the editor does not have. Without a project object
// the codes part is empty.
bool TzEditorStamp(CTzApp* app, unsigned id, TzStampEditor editor, std::string& text);

// ---------------------------------------------------------------------------
// Tab and the node's lines

// The blanks Tab inserts at a column (0-based): up to the next multiple of
// four, 1 to 4.
int TzTabBlanks(int column);

// A node's text lines as an editor loads them, each with CR LF: statement
// lines (";") before the first text line are skipped, the first statement
// line after text ends the text. The first line longer than the standard
// width asks `ask` once, when `offer` is set; a yes splits it and every later
// long line at the standard width. `cuts` counts the splits.
std::string TzLoadNodeText(const CTzNode& node, bool offer, const std::function<bool()>& ask, int& cuts);

// ---------------------------------------------------------------------------
// Text in a control

// Node and file texts are bytes with CR LF line ends; an edit control shows
// them decoded, with one paragraph break per line end. Decode remembers how
// the bytes were decoded (UTF-8 when they are valid UTF-8, else Latin-1) and
// Encode uses the same, so that an unchanged text gives its bytes back (a
// character Latin-1 cannot hold becomes '?'). Every line end, CR LF, LF or a
// lone CR, becomes one break; Encode writes CR LF for each.
class TzControlText {
public:
    QString Decode(std::string_view bytes);
    std::string Encode(const QTextDocument& doc) const;
    // The number of characters (line ends counting one) the control holds
    // when it took the decoded text whole.
    static int ShownLength(const QString& decoded);
    // Does the control hold all of the decoded text it was given.
    static bool HoldsWhole(const QTextDocument& doc, const QString& decoded);
    bool IsLatin1() const { return m_latin1; }

private:
    bool m_latin1 = false;
};

// ---------------------------------------------------------------------------
// Find and replace of the editors' Edit menus

// Asks for a text in an input box (the last text offered); false when
// cancelled or empty.
bool TzAskEditText(QWidget* parent, const char* caption, const char* label, std::string& text);
// Asks for the replacement of `find` (the last one offered) and replaces
// every occurrence in the document as one undo step; false when cancelled.
bool TzAskAndReplaceAll(QWidget* parent, QTextDocument* doc, const std::string& find, std::string& replacement);
// Beeps for a text not found.
void TzEditNotFound();
QString TzEditFindText(const std::string& text);

// The Edit menu's three steps on an editor control (QPlainTextEdit or
// QTextEdit): Find asks for the text and selects its next occurrence after
// the caret, Repeat finds the same text again, Replace asks for the text and
// its replacement and replaces every occurrence as one undo step.
template <class Edit>
void TzEditRepeat(Edit* edit, const std::string& find) {
    if (edit && !find.empty() && !edit->find(TzEditFindText(find))) TzEditNotFound();
}
template <class Edit>
void TzEditFind(Edit* edit, std::string& find) {
    if (edit && TzAskEditText(edit, "Find", "Find what:", find)) TzEditRepeat(edit, find);
}
template <class Edit>
void TzEditReplace(Edit* edit, std::string& find, std::string& replacement) {
    if (edit && TzAskEditText(edit, "Replace", "Find what:", find))
        TzAskAndReplaceAll(edit, edit->document(), find, replacement);
}
