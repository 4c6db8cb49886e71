// The text of one node with a selection, a display width and the scanners that
// cut it into display lines (optionally word-wrapped), walk it word by word and
// convert between text positions and display line and column.
//
// Mark-up of node text: '^' encloses a link and '~' another marked stretch;
// ";;" starts a hidden part that adds no display column and yields no word.
// For display lines ";;" hides from anywhere until the next marked stretch is
// left; for words and line/column positions only inside a marked stretch.
//
// Positions are character offsets into the text; display lines and columns
// count from 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tz/kb/TzString.h"

// Options.
inline constexpr uint32_t LSTR_OPT_WRAP = 0x8;          // word wrap at the display width
inline constexpr uint32_t LSTR_OPT_CR_COLUMN = 0x1000;  // a CR takes a display column
inline constexpr uint32_t LSTR_OPT_LF_COLUMN = 0x2000;  // an LF takes a display column
// Mark-up state of the display scanner.
inline constexpr uint32_t LSTR_STATE_HIDDEN = 0x1;
inline constexpr uint32_t LSTR_STATE_MARKED = 0x2;

class CTzLStr : public CTzStr {
public:
    CTzLStr();
    explicit CTzLStr(const std::string& text);
    using CTzStr::operator=;

    // Virtual operations, in this order.
    virtual void Reserved() {}  // a slot without effect
    // The next display line from `pos` (with the CR LF it ends with), and
    // `pos` moved past it. False when `pos` is at or past the end of the text.
    virtual bool GetNextLine(std::string& line, int& pos);
    virtual ~CTzLStr();
    // The next word from `pos` (ASCII letters, apostrophes between letters),
    // with `pos`, `line` and `column` moved past it. An empty word at the end
    // of the text, and for a word of 121 or more characters. True when the
    // word has two or more capital letters. `pos` 0 starts a new walk.
    virtual bool GetNextWord(std::string& word, int& pos, int& line, int& column);
    virtual void GetLineColumn(int pos, int& line, int& column);
    // Walks words from `pos` until one equals `word` without regard to case
    // (true, with the position just after it) or the text ends (false).
    virtual bool FindWord(const std::string& word, int& pos, int& line, int& column);

    // Selection: from start up to, not including, end.
    void SetSel(int start, int end);  // start < 0 becomes 0; end -1 is the text length
    void GetSel(int& start, int& end) const;  // ascending
    bool HasSel() const { return m_selStart != m_selEnd; }
    bool IsInSel(int pos) const;
    static bool IsInRange(int low, int high, int x) { return low <= x && x < high; }
    void GetSelText(std::string& text) const;

    // Editing.
    // Replaces `count` characters at `pos` by `text`, selects the new text
    // and leaves `pos` just after it.
    void ReplaceAt(const std::string& text, int& pos, int count);
    bool ReplaceSel(const std::string& text);  // false without a selection
    void WriteChars(const std::string& text, int& pos, int n);
    void DeleteChars(int pos, int n);   // the n characters that end at pos
    void InsertBlanks(int pos, int n);  // opens a gap of n blanks at pos
    void AppendText(std::string_view text) { append(text); }
    void AppendString(const std::string& text) { AppendText(text); }
    void Clear();
    // Reserves at least `size` characters and remembers the size.
    std::size_t GetBuffer(std::size_t size);

    // Display lines.
    bool NextLine(std::string& line, int& pos) { return GetNextLine(line, pos); }
    bool GetNextLineText(std::string& line, int& pos) { return GetNextLine(line, pos); }
    // Copies from `pos` up to the next LF without CRs and moves past the LF.
    void ReadLine(int& pos, std::string& line) const;
    bool ReplaceLine(int n, const std::string& text);
    void GetTextSize(int& lines, int& widest);
    int GetLineCount();
    bool FindPosition(int line, int column, int& pos);

    void SetWidth(int columns) { m_width = columns; }
    int GetWidth() const { return m_width; }
    void SetOptions(uint32_t clear, uint32_t set) { m_options = (m_options & ~clear) | set; }
    bool TestOptions(uint32_t bits) const { return (m_options & bits) != 0; }
    void SetState(uint32_t clear, uint32_t set) { m_state = (m_state & ~clear) | set; }
    bool TestState(uint32_t bits) const { return (m_state & bits) != 0; }
    void ResetState();
    int Reset();
    // True when the character after `pos` exists and is an ASCII letter.
    bool IsLetterNext(int pos) const;

protected:
    // Display scanner.
    void ProcessChar(char c, int& column);
    void ToggleMarkup();
    int BackToBreak(int pos, int lineStart);
    bool IsBreakChar(int pos, int& next);
    enum class LineEnd { Feed, Wrap, Text };
    int ScanLine(int start, int& column, LineEnd& how);

    // Word scanner.
    struct WordMarkup {
        bool marked = false;
        bool hidden = false;
        bool prevSemicolon = false;
    };
    enum class WordChar { Letter, Blank, Skip };
    WordChar StepWord(WordMarkup& markup, int pos, bool wordStarted, int& line, int& column) const;

    int m_selStart = 0;
    int m_selEnd = 0;
    int m_width = 80;
    uint32_t m_options = 0;
    uint32_t m_state = 0;
    char m_lastChar = 0;
    std::size_t m_bufferSize = 2000;
    WordMarkup m_wordMarkup;
};
