// Text records: a whole text file held in memory and addressed by line, by
// field inside a line and by item, plus a small string with two splitting
// operations and free text helpers.
//
// Terms:
// - Lines are numbered from 1; line 0 never names a line. CR LF, a lone CR
//   and a lone LF each end one line (tz/kb/TzLineRule.h) for every operation
//   below; lines that are written get CR LF.
// - A field is the text in front of a "<>" separator; every field of a
//   well-formed record is followed by "<>", the last one too ("a<>b<>c<>").
//   Fields are numbered from 1 within the current line.
// - An item is a piece of the text between delimiter characters (default
//   backslash), numbered from 1; a last item without a trailing delimiter counts.
// - Lines, fields and items that are returned are trimmed of blanks, TAB, CR,
//   LF, vertical tab and form feed.
//
// Results that may be missing are `const std::string*`: a pointer to the
// record's current line (or current field), valid until the next operation on
// the record, or nullptr when there is no such line or field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "tz/platform/Object.h"

class CTzString : public CObject {
    TZ_DECLARE_DYNCREATE(CTzString)

public:
    explicit CTzString(char delimiter = '\\');
    ~CTzString() override;  // logs the statistics line when TZOPT_TEST is on

    // Virtual operations; classes built on this one add theirs behind these.
    // Line n as the current line, or an empty current line when there is none.
    virtual const std::string& GetLineText(int n);
    // Item n into `item`; true when it is not empty.
    virtual bool CopyItem(std::string& item, int n);
    // Same as GetItem.
    virtual const std::string& GetSubString(int n);
    // Item n of the text as the current line; n = 0 gives the emptied current
    // line; n beyond the last item gives an empty item and logs DDE101.
    virtual const std::string& GetItem(int n);

    // Lines.
    const std::string* GetLine(int n);
    // Reads the line that starts at `offset` and moves `offset` past its
    // ending (or to the end of the text); at or past the end the offset becomes 0
    // and the result is nullptr. An empty line gives an empty text.
    const std::string* GetNextLine(std::size_t& offset);
    const std::string* ReadNextLine(std::size_t& offset) { return GetNextLine(offset); }
    int CountLines();
    // Offset and length of line n, -1 when n is 0 or there are fewer lines.
    std::ptrdiff_t FindLine(int n, std::size_t& length) const;
    bool InsertLine(const std::string& line, int n);
    bool DeleteLine(int n);
    bool ReplaceLine(const std::string& line, int n);
    bool StoreCurrentLine(int n);
    bool AppendLine(const std::string& line);

    void SetText(const std::string& text) {
        m_text = text;
        TextChanged();
    }
    const std::string& GetText() const { return m_text; }
    // Grows by one on every change of the text; indexes built over the text
    // compare it to know they are still valid.
    uint64_t GetTextVersion() const { return m_textVersion; }
    std::size_t GetLength() const { return m_text.size(); }
    void Clear();
    void SetCurrentLine(const std::string& line) { m_line = line; }
    const std::string& GetCurrentLine() const { return m_line; }

    // Fields of the current line.
    // Field n as the current field; nullptr for n = 0 or an empty current
    // line; a field beyond the last gives an empty text. Each field number
    // has a text of its own: a field stays valid while other fields are
    // fetched, until the same field number is fetched again.
    const std::string* GetField(int n);
    int CountFields() const;
    std::ptrdiff_t FindField(int n, std::size_t& length) const;
    bool InsertField(const std::string& value, int n);
    bool DeleteField(int n);
    bool SetField(const std::string& value, int n);
    const std::string& GetCurrentField() const { return m_field > 0 ? m_fields[m_field - 1] : m_noField; }

    int CountItems() const;

    // Text utilities.
    // Offset of the n-th piece (from 1) of `text` split at `separator`, and
    // its length; -1 when n is 0 or there are fewer pieces.
    static std::ptrdiff_t FindSegment(const std::string& text, int n, const std::string& separator,
                                      std::size_t& length);
    static bool EndsWith(const std::string& text, const std::string& suffix);
    // Replaces each TAB by blanks up to the next column that is a multiple of 4
    // (at least one blank). Always true.
    static bool ExpandTabs(std::string& text);
    // CR, LF, TAB and '^' become blanks, '~' is dropped, runs of blanks
    // become one, and the text is trimmed.
    void NormalizeBlanks();
    void AddQuotes();
    void RemoveQuotes();
    // Appends `text` to `out` as lines of at most 80 characters, each ended
    // with CR LF; the text of this object is the indent that starts every
    // continuation line (so those hold 80 minus its length). A long line
    // breaks just after the last blank at or before its 81st character (a
    // blank there ends an 81-character line), else at the width; on the first
    // line a break just after the indent's length (a label as long as the
    // indent) is not taken. Every line break inside the text (CR LF, lone CR,
    // lone LF) ends a line and is not copied. An empty text appends nothing.
    void WrapLine(std::string& out, std::string_view text) const;

protected:
    // One line of the text: [begin, end) before trimming, and where the
    // next line starts (past its ending; end for a last line without one).
    struct LineSpan {
        std::size_t begin;
        std::size_t end;
        std::size_t next;
    };
    // The lines in GetLine's numbering (line n at index n - 1), built once
    // from the text and again after a change. The text after a final ending
    // counts as an empty last line, as GetLine reads it; CountLines leaves
    // it out.
    const std::vector<LineSpan>& Lines() const;
    // Every change of m_text goes through this: it drops the line index.
    void TextChanged();

    // Piece [begin, end) of the text, trimmed, as the current line.
    const std::string& TakeLine(std::size_t begin, std::size_t end);
    bool AppendTerminated(const std::string& line);
    int LineTotal() const;  // CountLines without counting the call

    std::string m_line;   // current line
    std::size_t m_field = 0;  // current field's number in m_fields; 0: m_noField
    std::deque<std::string> m_fields;  // by field number - 1, as last fetched
    std::string m_noField;  // a field past the last, and none fetched yet
    char m_delimiter;

private:
    // Indexes the text from `from`, a line start, to its end.
    void IndexFrom(std::size_t from) const;
    // Fast path of AppendTerminated: keeps the index of the lines before.
    void AppendToIndex() const;

    std::string m_text;
    uint64_t m_textVersion = 0;
    mutable std::vector<LineSpan> m_lineIndex;
    mutable bool m_indexed = false;

protected:

    // Operation counters for the statistics line.
    uint32_t m_nGetLine = 0;
    uint32_t m_nNextLine = 0;
    uint32_t m_nCountLines = 0;
    uint32_t m_nGetField = 0;
    uint32_t m_nSetField = 0;
    uint32_t m_nReplace = 0;
    uint32_t m_nDelete = 0;
    uint32_t m_nInsert = 0;
};

// A string with two splitting operations; the application object is reached
// through TzGetApp().
class CTzStr : public std::string {
public:
    using std::string::string;
    CTzStr() = default;
    CTzStr(const std::string& text) : std::string(text) {}  // NOLINT: a CTzStr is a string
    using std::string::operator=;

    // "A [B - C]": a = text before " [", b = text before " - " inside the
    // brackets, c = the rest up to "]". Without " [" a is the whole text and
    // b and c are empty; without " - " b is empty. Always true.
    bool SplitBracketed(std::string& a, std::string& b, std::string& c) const;
    // first = text before the first blank, rest = text after it; without a
    // blank first is the whole text and rest is empty. True when a blank was
    // found and first is not empty.
    bool SplitFirstWord(std::string& first, std::string& rest) const;
    // Logs DDS101 with the string's length and buffer size.
    void DisplayStrSizes() const;
};

// Splits "Last, First Middle", "Last, Suffix, First Middle" or
// "First Middle Last". The text before the first comma (one or more words) is
// the last name. False for a name that is empty after trimming.
bool SplitPersonName(const std::string& name, std::string& first, std::string& middle, std::string& last,
                     std::string& suffix);

// The quality number of a topic of `nodes` nodes and `pointers` pointers.
double TopicIQ(int nodes, int pointers);

// Splits a command line into the program (with its quotes when quoted) and the
// arguments. True when the program could be delimited: a blank after an
// unquoted program, or a closing quote.
bool SplitCommandLine(const std::string& line, std::string& program, std::string& arguments);
