// The screen of a text view without a window: the screen buffer of display
// lines (a CTzLStr), its fixed-pitch cells (one byte one cell) with the link
// mark-up drawn as the view draws it, the links on screen with one selected,
// the mouse selection, the keyboard moves and the report lines.
//
// Drawing of a display line, cell by cell:
// - "^" takes one cell, drawn as a blank in the colours outside the link; the
//   text between two markers is drawn in the link colours (swapped for the
//   selected link). "~" toggles the link colours and takes no cell.
// - Inside a link ";;" starts a hidden comment: nothing of it is drawn until
//   the link closes.
// - CR and LF take a cell only with the buffer options 0x1000 and 0x2000.
// - Bytes in the buffer selection are drawn with the normal colours swapped.
// The drawing state at the start of a row is the state the text before it
// leaves, so a row looks the same whichever rows are painted with it.
//
// The widget paints the rows that BuildRows returns, passes keys, mouse
// points and wheel turns to the operations below together with its
// ScrollState, and calls UpdateSizes after every change of the text.
// Positions are byte offsets into the buffer; lines and columns count from 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tz/kb/TzLStr.h"
#include "tz/ui/screen/ScrollState.h"

namespace tz::screen {

// Buffer options the view reads.
inline constexpr uint32_t kBufNoFitHeight = 0x80;   // do not fit the frame height to the text
inline constexpr uint32_t kBufDrawCR = LSTR_OPT_CR_COLUMN;
inline constexpr uint32_t kBufDrawLF = LSTR_OPT_LF_COLUMN;

// A colour as 0x00BBGGRR.
using ColorRef = uint32_t;
inline constexpr ColorRef kBlack = 0x000000, kWhite = 0xFFFFFF, kBlue = 0xFF0000, kYellow = 0x00FFFF;

struct ScreenColors {
    ColorRef text = kBlack;
    ColorRef back = kWhite;
    ColorRef linkText = kBlue;
    ColorRef linkBack = kWhite;
    // Black on white with blue links, or (reversed) white on blue with yellow links.
    static ScreenColors Normal() { return {}; }
    static ScreenColors Reversed() { return {kWhite, kBlue, kYellow, kBlue}; }
    bool operator==(const ScreenColors&) const = default;
};

// Cells from `column` on, `length` of them, in one pair of colours.
struct ScreenRun {
    int column = 0;
    int length = 0;
    ColorRef text = 0;
    ColorRef back = 0;
    bool operator==(const ScreenRun&) const = default;
};

// One painted row: the bytes of its cells and the runs that colour them.
struct ScreenRow {
    int line = 0;       // display line
    int start = 0;      // buffer position of the line's start
    std::string cells;  // one byte per cell
    std::vector<ScreenRun> runs;
};

// A rectangle in text cells: columns left..right, lines top..bottom (exclusive).
struct CellRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Meets(const CellRect& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    bool operator==(const CellRect&) const = default;
};

// A link on screen: start is the buffer position after the opening marker,
// end the position of the closing one; text is the normalised link text;
// rect covers the text on the opening marker's line.
struct ScreenLink {
    int start = 0;
    int end = 0;
    std::string text;
    CellRect rect;
};

// Keys the view handles.
enum class TextKey { Tab, Right, Left, Up, Down, PageUp, PageDown, Home, End, Other };

// Window state of the view's frame, for AdjustHeight.
enum class FrameState { Normal, Minimized, Maximized };

// The geometry AdjustHeight works from, in pixels.
struct FrameGeometry {
    FrameState state = FrameState::Normal;
    int availableHeight = 0;  // main frame client height less its visible bars
    int frameTop = 0;         // the frame's top within the main frame's client area
    int nonClientHeight = 0;  // frame height less the view's client height
    ScreenSize client;        // the view's present client size
    ScreenSize barSizes;      // room of a vertical (cx) and a horizontal (cy) bar
    int minFrameHeight = 0;   // the frame is not made lower than this for a short text
};

// What AdjustHeight decided: when `change` is set the frame's bottom (in the
// frame's parent) becomes `frameBottom`, giving the view `clientHeight`.
struct HeightAdjustment {
    bool change = false;
    int frameBottom = 0;
    int clientHeight = 0;
    int lines = 0;
};

// A buffer whose scanner state can be kept and restored, so that a display
// line can be fetched from a known start without walking the text before it.
class CTzScreenBuf : public CTzLStr {
public:
    struct ScanState {
        uint32_t state = 0;
        char lastChar = 0;
    };
    ScanState GetScanState() const { return {m_state, m_lastChar}; }
    uint32_t GetOptions() const { return m_options; }
    void SetScanState(ScanState s) {
        m_state = s.state;
        m_lastChar = s.lastChar;
    }
};

class ScreenModel {
public:
    ScreenModel();
    ~ScreenModel();
    ScreenModel(const ScreenModel&) = delete;
    ScreenModel& operator=(const ScreenModel&) = delete;

    // Where log lines go (level, text); the widget connects the application log.
    std::function<void(int, const std::string&)> onLog;
    // Told the selected link's text whenever it is set or cleared (the node document's extra text).
    std::function<void(const std::string&)> onLinkText;

    // ------------------------------------------------------------ buffer
    // The buffer that is drawn and searched: always the screen buffer.
    CTzLStr* GetActiveBuffer() { return m_pActiveBuf; }
    CTzScreenBuf& ScreenBuffer() { return m_screenBuf; }
    // Appends the text and a CR LF.
    void AddLine(const std::string& text);
    // Adds a text as lines: without a line feed as one line; otherwise each
    // stretch before a CR (or, when there is none, an LF) is a line; empty
    // lines are dropped. `text` is consumed.
    void AddTextLines(std::string& text);
    void AddText(const char* text);
    void AddTextString(const std::string& text);
    // The output text that FlushOutText moves into the buffer.
    std::string& OutText() { return m_strLine; }
    // Without a CR LF in the output text it is added as one line (also when
    // empty); otherwise each part before a CR LF is added and removed with it,
    // and a non-empty rest is added and kept as the output text.
    void FlushOutText();
    // Empties the buffer, sets its width to 80, top line 0, no mouse
    // selection, find positions reset. The widget scrolls to the top.
    void ClearScreen();
    void SaveScreenBuffer();
    // Clears the screen and appends the saved text (when one was saved).
    void RestoreScreenBuffer();
    bool HasSavedBuffer() const { return m_pSavedBuf != nullptr; }
    void SetBufferFlags(uint32_t clear, uint32_t set);
    bool TestBufferFlag(uint32_t bits) const { return m_screenBuf.TestOptions(bits); }
    // After the buffer was changed through GetActiveBuffer: forget the line index.
    void TextChanged();
    // Find and scan positions forgotten (the buffer's selection stays).
    void ResetSelection();
    // The display lines from position 0 joined as they come (Copy Listing).
    std::string GetListingText();

    // ------------------------------------------------------------ metrics and sizes
    // Cell size of the font in use; a size that is not positive keeps 8 x 12.
    void SetCellSize(int charWidth, int lineHeight);
    int CharWidth() const { return m_nCharWidth; }
    int LineHeight() const { return m_nLineHeight; }
    int LineCount() const { return m_nLineCount; }
    int TopLine() const { return m_nTopLine; }
    int PageLines() const { return m_nPageLines; }
    void SetTopLine(int line) { m_nTopLine = line < 0 ? 0 : line; }
    // Number of display lines of the buffer (from the line index).
    int DisplayLines();
    // Counts the display lines (LineCount) and the widest one; forgets the
    // wrap width. The widget then fits the frame (AdjustHeight, unless the
    // buffer option 0x80 is set), SetViewSizes and ScrollToTopLine.
    ScreenSize UpdateSizes();
    // Scroll sizes for a text of `columns` x `lines` cells in the client area of `scroll`.
    void SetViewSizes(int columns, int lines, ScrollState& scroll) const;
    // The frame height that shows `lines` lines (at most those that fit,
    // at least one); minimised and maximised frames are left alone. When it
    // changes and the top line lies beyond `lines`, the top line becomes 0.
    HeightAdjustment AdjustHeight(const FrameGeometry& frame, int columns, int lines);
    // Wrap width in columns: (client width less a vertical bar's width when
    // none is shown) / char width, at least 10; kept until UpdateSizes.
    int GetPageLines(const ScrollState& scroll);
    // The next GetPageLines measures the client width again.
    void ForgetPageColumns() { m_nPageCols = 0; }
    // Top line and page lines from the scroll position and client height;
    // true when the top line changed.
    bool UpdateTopLine(const ScrollState& scroll);
    void ScrollToTopLine(ScrollState& scroll) const;
    // The visible cells: first column, top line, first column + client
    // width / char width, top line + page lines.
    CellRect GetVisibleRange(const ScrollState& scroll);

    // ------------------------------------------------------------ drawing
    void SetReverseColors(bool reversed);
    bool ReverseColors() const { return m_bReverseColors; }
    const ScreenColors& Colors() const { return m_colors; }
    // The background of text and of links (a node's security shading).
    void SetBackColors(ColorRef back, ColorRef linkBack) {
        m_colors.back = back;
        m_colors.linkBack = linkBack;
    }
    void SetTextColors(ColorRef text, ColorRef linkText) {
        m_colors.text = text;
        m_colors.linkText = linkText;
    }
    // Rows for display lines first .. first + count - 1 (fewer at the end of the text).
    void BuildRows(int firstLine, int count, std::vector<ScreenRow>& rows, const ScreenColors& colors);
    void BuildRows(int firstLine, int count, std::vector<ScreenRow>& rows) { BuildRows(firstLine, count, rows, m_colors); }
    // The rows of a paint of the client rectangle top .. top + height: row k
    // = top / line height .. shows line TopLine() + k, plus one partial row.
    void PaintRows(int clipTop, int clipHeight, std::vector<ScreenRow>& rows);

    // ------------------------------------------------------------ links
    // Rebuilds the link list from the buffer and selects link SelLink().
    void ScanLinks();
    // Selects link n; without link n the selection is cleared (VSE175).
    void SelectLink(int n);
    void ClearLinkSelection();
    // Selects the first link whose start <= pos < end; false when none.
    bool SelectLinkAt(int pos);
    // Keeps a visible link selected: the selected one when it is visible,
    // else the first visible one, else none. True when the view must repaint.
    bool InvalidateSelectedLink(const ScrollState& scroll);
    bool IsLinkVisible(int n, const ScrollState& scroll);
    // Steps the selection over the visible links with wrap (needs link
    // navigation, a selected link and two links). With no link visible
    // nothing is selected. True when the view must repaint.
    bool ChangeLink(int step, int step2, const ScrollState& scroll);
    int LinkCount() const { return m_nLinkCount; }
    const ScreenLink& Link(int n) const { return m_links[n]; }
    int SelLink() const { return m_nSelLink; }
    // The index the next scan selects (clamped to the links it finds).
    void SetSelLinkIndex(int n) { m_nSelLink = n; }
    bool IsLinkSelected() const { return m_bLinkSelected; }
    const std::string& LinkText() const { return m_strLink; }
    // Replaces the selected link's text (a command that trims it in place).
    void SetLinkText(const std::string& text) { m_strLink = text; }
    int LinkStart() const { return m_nLinkStart; }
    int LinkEnd() const { return m_nLinkEnd; }
    bool m_bLinkNav = true;         // links can be selected and stepped through
    bool m_bAddLinkEntry = false;   // derived views record link-table entries while set

    // ------------------------------------------------------------ keys and mouse
    // Tab/Right and Left step the links; Up, Down, Page Up, Page Down, Home
    // and End scroll. True when the view must repaint.
    bool OnKeyDown(TextKey key, ScrollState& scroll);
    // Client point to (column within the display line, buffer position of
    // the line's start); hidden comments and "~" take no column. False when
    // the point lies below the text.
    bool PointToTextPos(int x, int y, const ScrollState& scroll, ScreenPoint& result);
    // The buffer position of a client point, -1 below the text.
    int PointToBufferPos(int x, int y, const ScrollState& scroll);
    void OnLButtonDown(ScreenPoint point, const ScrollState& scroll);
    // `leftOnly`: the left button and no other button or key is held. True
    // when the selection changed.
    bool OnMouseMove(ScreenPoint point, bool leftOnly, const ScrollState& scroll);
    void OnLButtonUp(ScreenPoint point);
    // The selected word from the buffer selection, by LinkNameOfSelection;
    // true when not empty.
    bool GetSelectionWord();
    // The link name in a selected text: the selection without a leading '^',
    // cut at a further '^', then at a '~'; when a '^' was seen (leading or
    // later) or a '~' was found, also cut at the first ';'. False, `name`
    // unchanged, for an empty selection; false for an empty name.
    static bool LinkNameOfSelection(const std::string& selection, std::string& name);
    bool IsMouseInSelection(const ScrollState& scroll);
    bool IsSelectionWholeWord() const;
    const std::string& SelWord() const { return m_strSelWord; }
    void SetSelWord(const std::string& word) { m_strSelWord = word; }
    bool SelChanged() const { return m_bSelChanged; }
    void SetSelChanged(bool changed) { m_bSelChanged = changed; }
    int AnchorPos() const { return m_nAnchorPos; }

    // ------------------------------------------------------------ link text rules
    static bool IsValidLinkText(const std::string& text);
    static void TrimLinkText(std::string& text);
    static void NormalizeLinkText(std::string& text);
    static bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

    // ------------------------------------------------------------ report lines
    std::vector<std::string>& ReportList() { return m_reportList; }
    // Stable order, without regard to case, by the substring from `start`
    // over `length` (the whole line when 0).
    void SortLines(int start, int length);
    // Format 8: a date "mm/dd/yy" at `start`; ordered by year (69-99 before
    // 00-68), month, then day, stable. Other formats leave the list alone.
    void SortLinesByDate(int start, int format);

    // Find positions (set by find, forgotten by ResetSelection).
    int m_nFindLinePos = 0, m_nFindLine = 0, m_nFindCol = 0, m_nWordPos = 0;

private:
    struct LineInfo {
        int start = 0;
        CTzScreenBuf::ScanState scan;
        bool inLink = false;   // drawing state at the line's start
        bool hidden = false;
        int linkOpen = 0;      // position after the open link's marker
    };
    void Log(int level, const std::string& text) const;
    void TellLinkText() const;
    const std::vector<LineInfo>& Lines();
    bool FetchLine(int line, std::string& text);
    void BuildRow(int line, ScreenRow& row, const ScreenColors& colors);
    void AddScannedLink(int start, int end, int column, int line);

    CTzScreenBuf m_screenBuf;
    CTzLStr* m_pActiveBuf = &m_screenBuf;
    std::unique_ptr<CTzLStr> m_pSavedBuf;
    std::string m_strLine;
    std::vector<LineInfo> m_lines;
    bool m_linesValid = false;
    size_t m_linesSize = 0;
    int m_linesWidth = 0;
    uint32_t m_linesOptions = 0;

    int m_nCharWidth = 8;
    int m_nLineHeight = 12;
    int m_nLineCount = 24;
    int m_nTopLine = 0;
    int m_nPageLines = 24;
    int m_nPageCols = 0;

    bool m_bReverseColors = false;
    ScreenColors m_colors;

    std::vector<ScreenLink> m_links;  // never shrinks; the first m_nLinkCount are the scan's
    int m_nLinkCount = 0;
    int m_nSelLink = 0;
    bool m_bLinkSelected = false;
    int m_nLinkStart = 0, m_nLinkEnd = 0;
    std::string m_strLink;

    ScreenPoint m_ptMouse, m_ptAnchor;
    int m_nAnchorPos = -1;
    bool m_bSelChanged = false;
    std::string m_strSelWord;

    std::vector<std::string> m_reportList;
};

}  // namespace tz::screen
