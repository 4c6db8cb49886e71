// The topic-file syntax shared by the reader (the node's line parser) and the
// writer (the topic document's save): turning file bytes into lines and back,
// the statement keyword table, the classification of a line, the rendering of
// every statement the writer puts back into a file, the long-line rule and the
// name of the dated notes topic.
//
// A topic file is a sequence of 8-bit lines without header and without any
// character conversion. On disk every line ends with CR LF; a line that is
// exactly Ctrl-Z (0x1A) ends the file.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tz {

// The end-of-file character: a line made of exactly this ends the file.
inline constexpr char kTopicEof = '\x1A';

// Pointer kinds of the node's kind byte. The scanner adds the two marker bits
// to the byte: they are not kinds of their own.
inline constexpr uint8_t TZPTR_FILE = 0x01;
inline constexpr uint8_t TZPTR_DBF = 0x02;
inline constexpr uint8_t TZPTR_HTM = 0x04;
inline constexpr uint8_t TZPTR_RUN = 0x08;
inline constexpr uint8_t TZPTR_SHOW = 0x10;
inline constexpr uint8_t TZPTR_KINDS = 0x1F;
inline constexpr uint8_t TZPTR_HAS_TEXT = 0x40;  // the node also has text
inline constexpr uint8_t TZPTR_REMOTE = 0x80;    // the pointer names another workstation
// The pointer mask that enables every pointer statement (and asks for text).
inline constexpr unsigned TZPTR_ALL_MASK = 0x5F;

// ---------------------------------------------------------------- lines

// Bytes of a topic file to its lines: a line feed ends a line and a carriage
// return directly before it is dropped; a last line without a line feed is
// still a line; a line of exactly Ctrl-Z and everything after it is not read.
std::vector<std::string> ReadTopicLines(std::string_view bytes);

// Lines to the bytes of a topic file: every line followed by CR LF, except a
// line of exactly Ctrl-Z, which is written without a line end.
std::string WriteTopicLines(std::span<const std::string> lines);
// One line as WriteTopicLines writes it, added to out.
void AppendTopicLine(std::string& out, std::string_view line);

// ---------------------------------------------------------------- statements

enum class TopicStmt {
    Start, End, Title, BDate, CDate, Access, Author, Copyright, Editor,
    Indxf, Cursor, SecLvl, Status, Win, File, Dbf, Htm, Run, Show,
};

struct TopicKeyword {
    TopicStmt stmt;
    std::string_view keyword;  // as written, e.g. ";title()"
    size_t offset;             // where the reader takes the argument
    uint8_t pointerKind;       // the kind of a pointer statement, else 0
    bool needsStart;           // only taken inside a started node
};

// The keyword table in the order the reader tries it (first match wins).
std::span<const TopicKeyword> TopicKeywords();

// The statement that a line begins with: the keyword is compared as a prefix
// without regard to case. A pointer keyword counts only when its kind's bit is
// in pointerMask; ";show()" always counts. Null when the line is no statement.
const TopicKeyword* MatchStatement(std::string_view line, unsigned pointerMask = TZPTR_ALL_MASK);

enum class TopicLineKind {
    Text,       // empty, or not starting with ";"
    Statement,  // a ";" line that begins with a keyword
    Ignored,    // any other ";" line, such as the separator line
};
TopicLineKind ClassifyLine(std::string_view line, unsigned pointerMask = TZPTR_ALL_MASK);

bool IsStartLine(std::string_view line);
bool IsEndLine(std::string_view line);
// A separator line that belongs to the node whose end line it follows.
bool IsSeparatorLine(std::string_view line);

// The text from offset up to the last ")" of the line; nullopt when the line
// has no ")" at or after offset.
std::optional<std::string> ParenArgument(std::string_view line, size_t offset);

// A plain decimal conversion: leading white space and a sign accepted, stops
// at the first non-digit, 0 without a number; out-of-range values saturate.
int ParseDecimal(std::string_view text);

// ---------------------------------------------------------------- rendering

// The writer's form of each statement, one line each (without line end).

// ";htm()" for a web address, ";dbf()" for a table record, ";run()" for a
// program, ";show()" for a show pointer, ";file()" for a file and any other
// kind; the marker bits of the kind byte are ignored. A blank and the second
// part follow only when the second part is not empty.
std::string RenderPointer(uint8_t kind, std::string_view first, std::string_view second);
std::string RenderStatus(std::string_view status);
std::string RenderIndxf(std::string_view indexText);
std::string RenderBDate(std::string_view date);
std::string RenderTitle(std::string_view title);
std::string RenderCopyright(std::string_view copyright);
std::string RenderAuthor(std::string_view author);
std::string RenderAccess(std::string_view rule);
std::string RenderSecLvl(int8_t level);
std::string RenderEditor(std::string_view name, std::string_view first, std::string_view last);
std::string RenderCDate(std::string_view date);
std::string RenderCursor(int position);
// "Y" for "Y" or "y", "N" for "N" or "n", a blank for any other letter.
std::string RenderWin(char autowrap);

// The autowrap letter as the writer sees it: 'Y', 'N' or a blank.
char NormalAutoWrap(char letter);

// ---------------------------------------------------------------- long lines

// Splits a line of 78 or more characters: the split point is the last blank
// from index 76 down to index 1 (the first part keeps that blank), else the
// first 78 characters. Returns the first part; line keeps the rest and length
// becomes the rest's length. A line of 77 characters or fewer is left as it is
// and an empty first part is returned.
std::string SplitLongLine(std::string& line, int& length);

// ---------------------------------------------------------------- notes

// The monthly notes topic of a date: "Notes" + two-digit year + month letter
// ("A" for January to "L" for December) + ".htx".
std::string NotesFileName(std::time_t when);
// The file the dated notes pointer names before it is replaced.
inline constexpr std::string_view kNotesDirFile = "NotesDir.htx";
inline constexpr std::string_view kNotesNodeName = "current";

}  // namespace tz
