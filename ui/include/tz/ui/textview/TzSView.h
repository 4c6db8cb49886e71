// The base text view ("TzSView"): a screen buffer of display lines drawn in
// fixed-pitch cells with the link mark-up of topic-file text, a list of the
// links on screen with one selected, mouse selection, keyboard moves through
// links and scrolling, the context menu, clipboard copies, report lines and
// small size reports.
//
// The screen itself (buffer, cells and colours, links, hit tests, selection,
// sorts) is the plain model tz::screen::ScreenModel, held in m_screen; this
// class is its window: it paints the model's rows with the view font, turns
// the platform's messages into the model's operations, keeps the scroll bars
// and tells the node document the selected link's text and the top line.
//
// Node views, network views and the plug-ins' views derive from this class:
// the order of the ten operations it appends (after the framework view's)
// is an interface. Never insert, remove or move one.
#pragma once

#include <QFont>

#include <string>
#include <vector>

#include "tz/kb/TzNetMsg.h"
#include "tz/ui/textview/ScrollViewEx.h"
#include "tz/ui/screen/ScreenModel.h"

class CTzEList;
class CTzLStr;
class CTzNDoc;
class CTzSDoc;
class QMenu;
class QPrinter;

// Clipboard formats.
inline constexpr unsigned CF_TEXT = 1;
inline constexpr unsigned CF_DSPTEXT = 0x0081;

// Character sets of the view font.
inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int OEM_CHARSET = 255;

// The text of the bytes for display in a font of that character set: the
// OEM set as code page 437, the others as Latin-1 (control bytes as their
// pictures). One byte gives one character.
QString TzDecodeForFont(const char* bytes, int length, int charSet);

// The page arithmetic of a print job.
struct TzPrintLayout {
    int linesPerPage = 24;
    int pages = 1;
    int bodyHeight = 0;    // lines per page x line height
    int headerOffset = 0;
    int footerOffset = 0;  // (lines per page + 3) x line height
};
// Lines per page = page height / line height - 4 (at least 1), the body and
// footer offsets and the pages that `displayLines` lines fill (at least 1).
TzPrintLayout TzComputePrintLayout(int pageHeight, int lineHeight, int displayLines);
// The first display line of page `page` (from 1).
int TzPrintTopLine(int page, int bodyHeight, int lineHeight);

// A font as the profile's section "Font" describes it.
struct TzFontDesc {
    std::string face;
    int height = 0;
    int width = 0;
    int weight = 400;
    int charSet = ANSI_CHARSET;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};
// A fixed-pitch font of the description (a face the system lacks falls back
// to a monospace one).
QFont TzMakeViewFont(const TzFontDesc& desc);

class CTzSView : public CScrollViewEx {
    TZ_DECLARE_DYNCREATE(CTzSView)

public:
    CTzSView();
    ~CTzSView() override;

    // ---- framework view operations ----------------------------------------
    bool OnScrollBy(TzScreenSize size, bool doScroll) override;
    void OnPrepareDC(CDC* dc) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;
    // Printing (TzSViewPrint.cpp): a job runs through PrintPages, which calls
    // these for the printer it is given.
    bool OnPreparePrinting() override;
    void OnBeginPrinting(CDC* dc) override;
    void OnPrint(CDC* dc) override;
    void OnEndPrinting(CDC* dc) override;

    // ---- own operations, in their order ------------------------------------
    // /* 1 */ True without a topic document, for a compound node, or when the
    // topic document is read-only.
    virtual bool IsReadOnly();
    // /* 2 */ Hands a network message to the topic document (when there is
    // one), then deletes it; 0.
    virtual intptr_t OnNetMessage(TzWParam wParam, CTzNetMsg* msg);
    // /* 3 */ The node document's topic document; null without one.
    virtual CTzSDoc* GetSDoc();
    // /* 4 */ The view's document as a node document; null when it is not one.
    virtual CTzNDoc* GetNDoc();
    // /* 5 */ Replaces the selected text in the node and saves the topic
    // file under the lock; false when refused (the lock is then released).
    virtual bool ReplaceFindText(const std::string& text);
    // /* 6 */ The buffer that is drawn and searched.
    virtual CTzLStr* GetActiveBuffer();
    // /* 7 */ Starts the spell check through the thinking plug-in; true when
    // its dialog took the first word or the text has none to offer.
    virtual bool CheckSpelling();
    // /* 8 */ The node name is "*" or "&".
    virtual bool IsCompoundNode();
    // /* 9 */ Selects a word whose display line and end column are known.
    virtual bool RepeatFind(const std::string& word, int pos, int line, int column);
    // /* 10 */ Forgets the find line and position and the scan position; 0.
    virtual int ResetSelection();

    // ---- screen buffer ------------------------------------------------------
    void AddLine(const std::string& text) { m_screen.AddLine(text); }
    void AddTextLines(std::string& text) { m_screen.AddTextLines(text); }
    void AddText(const char* text) { m_screen.AddText(text); }
    void AddTextString(const std::string& text) { m_screen.AddTextString(text); }
    void FlushOutText() { m_screen.FlushOutText(); }
    // Empties the buffer and scrolls to the top.
    void ClearScreen();
    void SaveScreenBuffer() { m_screen.SaveScreenBuffer(); }
    void RestoreScreenBuffer();
    void SetBufferFlags(uint32_t clear, uint32_t set) { m_screen.SetBufferFlags(clear, set); }
    bool TestBufferFlag(uint32_t bits) const { return m_screen.TestBufferFlag(bits); }
    tz::screen::ScreenModel& Screen() { return m_screen; }

    // ---- sizes ------------------------------------------------------------
    // Wrap width in columns.
    int GetPageLines();
    void ScrollToTopLine();
    void UpdateTopLine();
    tz::screen::CellRect GetVisibleRange();
    void SetViewSizes(int columns, int lines);
    // Counts the buffer's lines, fits the frame (unless option 0x80), sets
    // the scroll sizes and scrolls to the top line.
    void UpdateSizes();
    // Fits the frame's height to `lines` lines when the frame is neither
    // minimised nor maximised.
    void AdjustHeight(int columns, int lines);
    // Cell size from the view font's metrics.
    void MeasureFont();

    // ---- links and selection ----------------------------------------------
    void ScanLinks() { m_screen.ScanLinks(); }
    void SelectLink(int n) { m_screen.SelectLink(n); }
    void ClearLinkSelection() { m_screen.ClearLinkSelection(); }
    bool SelectLinkAt(int pos) { return m_screen.SelectLinkAt(pos); }
    void InvalidateSelectedLink();
    bool IsLinkVisible(int n) { return m_screen.IsLinkVisible(n, m_scroll); }
    void ChangeLink(int step, int step2);
    bool PointToTextPos(int x, int y, TzPoint& result);
    bool GetSelectionWord() { return m_screen.GetSelectionWord(); }
    bool IsMouseInSelection() { return m_screen.IsMouseInSelection(m_scroll); }
    bool IsSelectionWholeWord() const { return m_screen.IsSelectionWholeWord(); }
    static bool IsValidLinkText(const std::string& text) { return tz::screen::ScreenModel::IsValidLinkText(text); }
    static void TrimLinkText(std::string& text) { tz::screen::ScreenModel::TrimLinkText(text); }
    static void NormalizeLinkText(std::string& text) { tz::screen::ScreenModel::NormalizeLinkText(text); }
    static bool IsBlankChar(char c) { return tz::screen::ScreenModel::IsBlankChar(c); }

    // ---- clipboard and report lines -----------------------------------------
    // True when the text went to the clipboard; a null text does nothing (false).
    bool CopyTextToClipBoard(const char* text, unsigned format);
    // True when the clipboard held text of the format; `text` is emptied first.
    bool CopyTextFromClipBoard(std::string& text, unsigned format);
    void SortLines(int start, int length) { m_screen.SortLines(start, length); }
    void SortLinesByDate(int start, int format) { m_screen.SortLinesByDate(start, format); }

    // The pop-up of the context menu chosen for the present state (built but
    // not shown); null when the menu resource lacks it. The caller owns it.
    QMenu* BuildContextMenu();
    // Runs a command the way the view's menus do: the view and its document
    // first, then the main frame's routing. True when it ran.
    bool RouteCommand(unsigned id);

    // ---- message and command handlers (the message map) ------------------------
    intptr_t OnKeyDown(TzWParam key, TzLParam flags);
    intptr_t OnLButtonDown(TzWParam flags, TzLParam point);
    intptr_t OnLButtonUp(TzWParam flags, TzLParam point);
    intptr_t OnMouseMove(TzWParam flags, TzLParam point);
    intptr_t OnEraseBkgnd(TzWParam dc, TzLParam);
    intptr_t OnContextMenu(TzWParam window, TzLParam point);
    intptr_t OnSpellCheckMsg(TzWParam, TzLParam);
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnFind();
    void OnReFind();
    void OnSpellCheck();
    void OnShowFontSize();
    void OnShowTextSize();
    void OnSmallFont();
    void OnMediumFont();
    void OnLargeFont();
    void OnSelectFont();
    void OnSwitchFonts();
    void OnOemFont();
    void OnDefaultSize();
    void OnCopyListing();
    void OnCopyNode();
    void OnUpdateCopyNode(CCmdUI* ui);
    void OnShowNodeRef();
    void OnShowNode();

    // ---- fonts and printing (TzSViewPrint.cpp) --------------------------------
    // The profile's font, else the OEM font (at initial update).
    void LoadViewFont();
    // The description from the profile, with `desc`'s values where a key is
    // missing; true when the profile names a face.
    bool ReadFontProfile(TzFontDesc& desc);
    // The view font's description into the six keys of "Font".
    bool SaveViewFont();
    // The stock OEM fixed font, "OEM Font", index 0, measured.
    void UseOemFont();
    // Measures the view font and updates the node document's views.
    void ApplyViewFont();
    // The description of the view font as it is now.
    TzFontDesc ViewFontDesc() const;
    // The print font from the view font scaled by the page size.
    void CreatePrintFont(int pageWidth, int pageHeight);
    // Lines per page, offsets and pages for the print font's line height.
    void ComputePrintPages(int lineHeight);
    // Prints the screen buffer on the printer page by page (begin, each page,
    // end); the number of pages printed.
    int PrintPages(QPrinter& printer);
    // The page header: the print title, else the node's title, else its name.
    std::string PrintHeader();
    const TzPrintLayout& PrintLayout() const { return m_printLayout; }
    // The next font of Switch Fonts, shared by all views (0 to 5, first 3).
    static int s_nFontCycle;

    // ---- members ----------------------------------------------------------
    CTzNDoc* m_pNDoc = nullptr;
    CTzSDoc* m_pSDoc = nullptr;
    int m_nDerived1 = 1;  // for derived views
    int m_nDerived2 = 0;
    int m_nDerived3 = 0;
    bool m_bPrinting = false;
    bool m_bReportPage = false;
    int m_nUserOpt4 = 0;       // the user's node-document option bit 4 (4 or 0)
    int m_bReverseColors = 0;  // the user's node-document option bit 2 (2 or 0)
    std::string m_strCaption;
    std::string m_strNodeName;  // "*" and "&" mark a compound node
    std::string m_strDerived;
    std::string m_strReport;
    std::string m_strMsg;
    int m_nLastLinkId = 1;
    int m_nLastFileId = 1;
    int m_nDerived4 = 1;
    int m_nDerived5 = 1;
    QFont m_viewFont;
    int m_nCharSet = ANSI_CHARSET;  // of the view font
    std::string m_strFontName;
    int m_nFontIndex = 0;
    bool m_bFindPrompt = true;
    std::string m_strClassName = "TzSView";
    CTzNetMsg m_spellMsg;
    int m_nDerived6 = 0;
    std::string m_strPrintTitle;  // the page header of printed reports
    QFont m_printFont;

    // ==== find, replace and spell check (TzSViewFind.cpp) ====
    // The current word of the spell-check scan and its display line and end
    // column (the scan position is the screen model's m_nWordPos).
    std::string m_strWord;
    int m_nWordLine = 0;
    int m_nWordCol = 0;

    TZ_DECLARE_MESSAGE_MAP()

protected:
    void LogMsg(const std::string& text, int level);

    tz::screen::ScreenModel m_screen;

private:
    // ---- find, replace and spell check (TzSViewFind.cpp) ----
    // Searches the lower-cased display lines from `start` for the lower-cased
    // search text, the first line without its first `skip` characters; on a
    // hit selects it, makes it visible and returns true.
    bool FindFrom(const std::string& text, int start, int skip);
    // Selects [start, end) of the active buffer, makes display line `line`
    // visible, repaints and remembers the line's start.
    void ShowHit(int lineStart, int line, int start, int length);
    void RepaintView();
    // The next word of the scan that the word test offers; empty at the end.
    std::string NextOfferedWord(const CTzEList& words, const CTzEList& aux);
    // Selects the current scan word with RepeatFind, the find prompt off.
    void SelectScanWord();
    // The end of a spell check: selection cleared, the box, scan forgotten.
    void EndSpellCheck(const char* box);
    bool GetWordLists(CTzEList*& words, CTzEList*& aux);
    // Scans on and hands the next offered word to the thinking plug-in; false
    // at the end of the text.
    bool OfferNextToDialog(CTzEList& words, CTzEList& aux, const char* endBox);
    void CheckWordByWord(CTzEList& words, CTzEList& aux);
    void CheckSelectedWord();

private:
    std::vector<tz::screen::ScreenRow> m_rows;  // rows of the last paint
    // A print job's state between begin and end printing.
    struct PrintJob {
        QPrinter* printer = nullptr;
        int page = 0;
        int pageWidth = 0;
        int pageHeight = 0;
        int savedTopLine = 0;
        bool savedReverse = false;
        tz::screen::ScreenColors savedColors;
        int savedCharWidth = 8;
        int savedLineHeight = 12;
        std::string time;  // the date and time the job started
    };
    PrintJob m_job;
    TzPrintLayout m_printLayout;
    void SetFont(const QFont& font, const std::string& name, int index, int charSet);
    void SetSwitchFont(int position);
};
