// CTzDev: the developer view, a text view on a node document that gathers
// the developer's tools: screen tests, document displays and dumps, topic
// file analysis and the read-all-files census reports.
//
// Every tool writes its output as lines into the view's screen buffer (a
// report: BeginReport, WriteLine, FinishReport), into boxes, the daily log or
// files. The listing mark ("*" in the base's node-name member) tells that the
// screen holds a listing that Copy Listing and the context menu may copy; a
// new report clears it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TzLabReport.h"
#include "TzLabScan.h"
#include "tz/ui/textview/TzSView.h"

class CTzNode;
class CTzF;
class CTzFLE;
class CTzL;

class CTzDev : public CTzSView, public CTzLabReportSink {
    TZ_DECLARE_DYNCREATE(CTzDev)

public:
    CTzDev();
    ~CTzDev() override;

    void BeginReport() override;
    void WriteLine(const std::string& line) override;
    // Asks the node document to repaint all its views.
    void FinishReport();

    const std::string& ScreenText() { return m_screen.ScreenBuffer(); }
    bool HasListingMark() const { return m_strNodeName == "*"; }
    CTzNDoc* GetDevDoc() const { return m_pDevDoc; }

    // The file the single-file tools work on (name, and its folder).
    void SetTopicFile(const std::string& dir, const std::string& name) {
        m_strFileDir = dir;
        m_strFileName = name;
    }
    const std::string& GetFileName() const { return m_strFileName; }

    // The census of one file, as the reports count it (whole lines, any
    // case): starts with a ')' after them, lines beginning with ";end(",
    // and the lines holding ";file()", ";title()", ";bdate:" and ";end(".
    struct FileCensus {
        size_t records = 0;
        size_t starts = 0;
        size_t ends = 0;  // lines that begin with ";end("
        size_t files = 0;
        size_t titles = 0;
        size_t bdates = 0;
        size_t endMatches = 0;  // lines holding ";end(" anywhere
    };
    // False when the file cannot be opened.
    static bool CountFile(const std::string& path, FileCensus& census);

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;

    // Commands the view routes but does not carry in this version: their
    // update rule greys them, and run anyway they say so (box and log line).
    bool OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) override;

    TZ_DECLARE_MESSAGE_MAP()

protected:
    void OnDestroy() override;

    // ---- update rules ----
    void OnUpdateDisable(CCmdUI* ui);
    void OnUpdateTzBBuild(CCmdUI* ui);
    void OnUpdateEditNode(CCmdUI* ui);
    void OnUpdateTzBBrowse(CCmdUI* ui);
    void OnUpdateTzBLab(CCmdUI* ui);
    void OnUpdateSmallFont(CCmdUI* ui);
    void OnUpdateMediumFont(CCmdUI* ui);
    void OnUpdateLargeFont(CCmdUI* ui);
    void OnFileClose();

    // ---- general commands (TzDev.cpp, TzDevGeneral.cpp) ----
    void OnTestScreen();
    void OnClearScreen();
    void OnSelectScreenColor();
    void OnDisplayDataTypes();
    void OnTestCharDisplay();
    void OnDisplayDocument();
    void OnDumpDocument();
    void OnDisplayDocName();
    void OnChangeDocFileName();
    void OnShowTextSize();
    void OnShowFontSize();
    void OnCopyListingDev();
    void OnThinkAbout();
    intptr_t OnDevContextMenu(TzWParam window, TzLParam point);
    // The background is pure blue over the whole clip box, whatever colour
    // Select Screen Color chose.
    intptr_t OnDevEraseBkgnd(TzWParam dc, TzLParam);

    // ---- table tools (TzDevTables.cpp) ----
    void OnDisplayFileCount();
    void OnDisplayLinkCount();
    void OnClearFileList();
    void OnStoreFileList();
    void OnLoadFileList();
    void OnLoadLinkList();
    void OnClearLinkList();
    void OnStoreLinkList();
    void OnSortFilesByName();
    void OnSortFilesById();
    void OnSortFilesByDir();
    void OnSortFilesByFlag();
    void OnSortLinksByName();
    void OnSortLinksById();
    void OnSortLinksByFile();
    void OnSortLinksByFlag();
    void OnShowDirId();
    void OnShowFileId();
    void OnShowLinkElement();
    void OnDisplayFileList();
    void OnDisplayLinkList();
    void OnShowLinkList();
    void OnListFilesMissing();
    void OnShowFiles();
    void OnShowNodes();
    void OnCheckLinkList();
    void OnTestLinkList();
    void OnDirArrayDisplay();
    void OnDirArrayDump();
    void OnDisplaySubjects();
    void OnDisplayGroups();
    void OnBuildSubjectList();
    void OnLocateFileName();
    void OnAddTwentyFiles();
    void OnBuildFileListOne();
    void OnBuildFileListTwo();

    // ---- builders (TzDevBuild.cpp) ----
    void OnBuildFileIndex();
    void OnBuildNodeIndex();
    void OnBuildNoteTopics();
    void OnListNewWords();
    void OnResetDictionary();
    void OnCleanAuxWords();

    // ---- file analysis and reports (TzDevFiles.cpp) ----
    void OnChangeFileName();
    void OnFileList();
    void OnFileDump();
    void OnCountBytes();
    void OnFindString();
    void OnCountGoodStarts();
    void OnFileSummaryReport();
    void OnFileDetailReport();
    void OnFileMissingReport();
    void OnFileReportToRpt();
    // List class functions: the file dialog, then the source's marked lines.
    void OnListClassFunctions();

public:
    // One dump row of a document line, as Dump Document writes it.
    static std::string DumpDocumentRow(int number, const std::string& line);
    // The lines the source lister writes for a source file (after its
    // first line): separators for "// TzSep" and around "// TzRem:" lines,
    // and the "Change date:" lines that also hold "Build date:", aligned.
    static std::vector<std::string> SourceListing(const std::string& path);
    // One row of File Dump: the bytes at `offset` (up to 20 of `bytes`).
    static std::string FileDumpRow(long offset, const std::string& bytes);

public:
    // The current ids the table tools share.
    int GetLinkId() const { return m_nLinkId; }
    int GetFileId() const { return m_nFileId; }
    int GetNextLink() const { return m_nNextLink; }
    int GetDirNumber() const { return m_nDirNumber; }

private:
    // Paged table listings (a pause with the user's page option, else the
    // line limit) and paged search listings (always a pause).
    void SetTablePaging(CTzLabPagedListing& listing, const char* caption);
    void SetSearchPaging(CTzLabPagedListing& listing, const char* caption);
    // The element displays; false (nothing written) without the entry.
    bool ShowDirElement();
    bool ShowFileElement();
    bool ShowLinkElement();
    // Name order without regard to case.
    static bool NameBefore(const std::string& a, const std::string& b);
    // Adds the files named by the ";file()" statements of the current topic
    // file to the file table (flag '1').
    bool ReadFileStatements();
    // One discovery pass over the first n entries; true when one was read.
    bool ProcessFileEntries(int n);
    // The index topic of a subject directory: its files (".IDX") or its
    // nodes (".LDX").
    void BuildIndexTopic(bool nodes);
    // The title of a topic file's first node: the text after the first 9
    // characters of its first ";title()" line before any ";end(".
    static std::string ReadTitleAhead(const std::string& path);
    void BuildWordList();
    void BuildWordFiles();
    void Log(const std::string& text, int level);
    void SetCaption();
    // The topic file by name: its folder from the path table; true when it
    // can be read.
    bool OpenTopicFile(const std::string& name);
    // The path of the current topic file: its folder and name.
    std::string TopicPath() const { return m_strFileDir + m_strFileName; }
    // The screen census of the file table (summary, detail, missing).
    void RunScreenCensus();
    // Reads every file of the file table: each(entry, census) for each, the
    // census null for a file that cannot be opened. The census sums of the
    // files read, the files listed and the files not opened come back.
    struct CensusTotals {
        size_t listed = 0, unopened = 0;
        FileCensus sums;
    };
    CensusTotals ReadAllFiles(CTzF& files, const std::function<void(const CTzFLE&, const FileCensus*)>& each);
    // One census report under its title, between its code's start and end
    // log lines.
    void RunCensusReport(const char* code, const char* name, const char* title, bool detail, bool missing);

    CTzNDoc* m_pDevDoc = nullptr;
    CTzNode* m_pHeaderNode = nullptr;
    std::string m_strFileName;
    std::string m_strFileDir;
    int m_nNextLink = 1;
    int m_nLinkId = 1;
    int m_nFileId = 1;
    int m_nDirNumber = 1;
    bool m_bDetail = false;
    bool m_bMissing = false;
    uint32_t m_crBackground = 0x00FF0000;  // pure blue (0x00BBGGRR)
    std::string m_strNow;                  // time stamp of the last file report
    std::string m_strBlank;
};

// The view last opened by RunDEV; none once it is destroyed.
CTzDev* TzCachedDevView();
void TzSetCachedDevView(CTzDev* view);
