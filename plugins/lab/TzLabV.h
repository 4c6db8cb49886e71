// CTzLabV: the laboratory view, a read-only report view on a node document.
//
// Every lab command writes its report as lines into the view's screen
// buffer: BeginReport starts a fresh report, WriteLine adds one line. The
// option word "LabOpt" ("Options" section of the profile) is read when the
// view is built and written back whenever SetLabOptions changes it; the
// internal bits a running command sets (LABOPT_INTERNAL) stay in the view and
// are never stored, so an aborted run leaves nothing for later analyses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "TzLabReport.h"
#include "TzLabNodeIndex.h"
#include "TzLabScan.h"
#include "tz/core/TzAList.h"
#include "tz/ui/textview/TzSView.h"

class CTzAList;
class CTzNode;
class CTzEList;
class CTzItem;
namespace tz::topicops {
class TzTopicCache;
}
class CTzStatPak;
struct CTzLabScanRun;

inline constexpr uint32_t LABOPT_EXCEPTIONS = 0x1;
inline constexpr uint32_t LABOPT_ENDPOINT_NAME = 0x2;
inline constexpr uint32_t LABOPT_APPLY = 0x4;
inline constexpr uint32_t LABOPT_QUIET = 0x8;
inline constexpr uint32_t LABOPT_EXTENSIONS = 0x10;
inline constexpr uint32_t LABOPT_SUMMARY = 0x20;
inline constexpr uint32_t LABOPT_DETAIL = 0x40;
inline constexpr uint32_t LABOPT_MAP = 0x80;
inline constexpr uint32_t LABOPT_REFERENCES = 0x400;
inline constexpr uint32_t LABOPT_MONTH = 0x10000;
inline constexpr uint32_t LABOPT_RECOMMEND = 0x20000;
inline constexpr uint32_t LABOPT_PHRASE = 0x40000;
// Bits that live in the view only.
inline constexpr uint32_t LABOPT_INTERNAL = LABOPT_APPLY | LABOPT_QUIET | LABOPT_REFERENCES;

class CTzLabV : public CTzSView, public CTzLabReportSink {
    TZ_DECLARE_DYNCREATE(CTzLabV)

public:
    CTzLabV();
    ~CTzLabV() override;

    // option word = (word AND NOT clear) OR set; a change is stored, without
    // the internal bits.
    virtual void SetLabOptions(uint32_t clear, uint32_t set);
    // Rewrites every pointer of the knowledge base whose kind is in `mask`
    // and that leads to topic file `oldName` so that it leads to `newName`
    // (TzLabModify.cpp), reporting each as a "BC:" and an "AC:" line. Each
    // topic is read once and saved once when a pointer of it changed. The
    // topic document is left on the file table's last topic. True.
    virtual bool ModifyPointers(const std::string& oldName, const std::string& newName, uint32_t mask);
    // The topic contents report of the view's topic (TzLabContents.cpp):
    // `row` writes the summary row, `full` the whole report; `stats` (may be
    // null) collects the row's columns. Both off still classifies and, with
    // LABOPT_APPLY, deletes unused pointers.
    virtual void DisplayTopicContents(bool row, bool full, CTzStatPak* stats);
    virtual bool TestLabOption(uint32_t mask) const { return (m_nLabOpt & mask) != 0; }
    // Writes the node index file of the directory with that 1-based index of
    // the path table (atomically, replacing an old one): 1 when written, 0
    // when the directory is empty, has no folder name or cannot be written.
    virtual int BuildNodeIndex(int dirId);

    uint32_t GetLabOptions() const { return m_nLabOpt; }
    CTzNDoc* GetNodeDoc() const { return m_pLabDoc; }
    CTzNode* GetStartNode() const { return m_pStartNode; }

    // Clears the screen and sets the display width to the columns that fit
    // the view (at least 10).
    void BeginReport() override;
    void WriteLine(const std::string& line) override;
    // The screen buffer's text, for reading a report back.
    const std::string& ScreenText() { return m_screen.ScreenBuffer(); }
    int DisplayWidth() { return m_screen.ScreenBuffer().GetWidth(); }
    // The link name that the last left-button release took from the
    // selection (the base view cuts it by ScreenModel::LinkNameOfSelection).
    const std::string& SelectedLinkName() const { return m_screen.SelWord(); }

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;

protected:
    void OnDestroy() override;

    // ---- frame commands ----
    // File New, Open, Save and Save As are greyed.
    void OnUpdateDisable(CCmdUI* ui);
    // View TzB Lab: greyed and checked.
    void OnUpdateTzBLab(CCmdUI* ui);
    // View Edit Node: greyed, checked while the document has a node editor.
    void OnUpdateEditNode(CCmdUI* ui);
    // View TzB Browse: checked while the document has a browse view.
    void OnUpdateTzBBrowse(CCmdUI* ui);
    // File Close: asks the view's frame to close.
    void OnFileClose();
    // View TzB Build: enabled with the developer-view switch, checked while
    // the document has a developer view.
    void OnUpdateTzBBuild(CCmdUI* ui);
    // The right button: pop-up 3 of menu 195 at the mouse position.
    intptr_t OnLabContextMenu(TzWParam window, TzLParam point);
    // Test Function: asks, then opens the IQ calculator.
    void OnTestFunction();
    // Net Function One: asks, then beeps.
    void OnNetFunctionOne();
    // Net Function Two: asks, then starts the topic scan of the structure
    // plug-in with type word 0x80404.
    void OnNetFunctionTwo();
    // Show Font Size: font name, line spacing and character width.
    void OnLabFontSize();
    // The screen metrics box (command 32998).
    void OnScreenMetrics();
    // Select Screen Color: the view's background colour, not saved.
    void OnSelectScreenColor();
    // Test Screen: a ruler and numbered lines without line ends.
    void OnTestScreen();
    // Display Laboratory Status: link table, action lists and pointer list.
    void OnLabStatus();
    // Build Dictionary and command 32865: nothing.
    void OnNoAction();

    // ---- build and run commands ----
    void OnBuildFileListTwo();
    void OnBuildStructure();
    void OnAnalyzeStructure();
    void OnBuildTzBIndex();
    void OnBuildFileIndex();
    void OnBuildStandardNodes();
    void OnBuildPointerList();
    void OnBeginSleep();
    void OnStopSleep();
    void OnThinkAbout();
    void OnStartThinking();
    void OnRunSpecialModifications();

    // ---- topic checks (TzLabScanCmds.cpp, TzLabLogs.cpp) ----
    void OnScanTopic();
    void OnScanSubject();
    void OnScanAllTopics();
    void OnScanAllTitles();
    void OnReviewTopic();
    void OnExamineLogs();

    // ---- file-list and link-list tools (TzLabFileTools.cpp) ----
    void OnListFilesMissing();
    void OnLocateFileName();
    void OnClearFileList();
    void OnExportFileTable();
    void OnImportFileTable();
    void OnStoreFileList();
    void OnLoadFileList();
    void OnClearLinkList();
    void OnExportLinkTable();
    void OnImportLinkTable();
    void OnStoreLinkList();
    void OnLoadLinkList();
    void OnTestLinkList();
    void OnFileSummaryReport();
    void OnFileDetailReport();
    void OnFileMissingReport();
    void OnFileReportToRpt();

    // ---- displays (TzLabDisplays.cpp) ----
    void OnDisplayFileList();
    void OnDisplayLinkList();
    void OnDirArrayDump();
    void OnDisplayFileCount();
    void OnDisplayLinkCount();
    void OnDisplayDataTypes();
    void OnTestCharDisplay();
    void OnShowDirId();
    void OnDirArrayDisplay();
    void OnDisplayGroups();
    // ---- displays (TzLabDisplays2.cpp, TzLabDisplays3.cpp) ----
    void OnShowLinkListOne();
    void OnShowFiles();
    void OnShowNodes();
    void OnCheckLinkList();
    void OnShowFileId();
    void OnShowLinkElement();
    void OnDisplaySubjects();
    void OnLoadSecurityLevels();
    void OnDisplayPointerList();
    void OnLocatePointer();
    void OnDisplayDictionary();
    void OnDisplayEventCounts();
    void OnDisplayProjects();

    // ---- node index files (TzLabNodeIndex.cpp) ----
    // Asks for a directory number (proposing the one after the last built)
    // and builds its node index file.
    void OnBuildNodeIndex();
    // Builds the node index file of every directory of the path table, then
    // the knowledge base's index topic.
    void OnBuildIndexFiles();

    // ---- action lists (TzLabActions.cpp) ----
    void OnProcessActionList();
    void OnProcessRelocationList();
    void OnEditActionList();
    void OnLoadActionList();
    // ---- pointer rewrite (TzLabModify.cpp) ----
    // Modify All Pointers: a new letter case of the topic's file name, in
    // every pointer to it, its file-table entry and its title node.
    void OnModifyAllPointers();
    // ---- link map, node weights, reference counts, keywords (TzLabMaps.cpp) ----
    void OnMapLinksInNode();
    void OnWeighNodes();
    void OnWeighLinkedNodes();
    void OnCheckReferenceCount();
    void OnExploreKeywords();
    // ---- reorganisation (TzLabReorg.cpp) ----
    void OnMoveFile();
    void OnPlanFileMove();
    void OnPlanFileNameChange();
    void OnMoveNode();
    void OnCopyPointer();
    void OnSelectRelocationTarget();
    void OnSelectNodeForRelocation();
    void OnStandardizeTopic();
    void OnNormalizeTopic();
    // ---- analysis and map reports (TzLabAnalysis.cpp) ----
    void OnAnalyzeTopic();
    void OnAnalyzeTzB();
    void OnAnalyzeGroup();
    void OnAnalyzeSubject();
    void OnAnalyzePublic();
    void OnAnalyzeShared();
    void OnAnalyzePrivate();
    void OnMapGroup();
    void OnMapSubject();
    void OnMapTzB();
    void OnAnalyzeDictionary();
    // The scans behind them: after a confirmation box captioned `command`,
    // every file of the file table that the scan selects (the start topic's
    // group, its directory, or the subjects of one share level) is read once
    // and gets the command's row or block; `stats` (may be null) collects
    // the analysis counts for the total line. The topic document is left on
    // the file and node it started from.
    void ScanGroupFiles(const std::string& command, const std::string& header, const std::string& rule,
                        CTzStatPak* stats);
    void ScanSubjectFiles(const std::string& command, const std::string& header, const std::string& rule,
                          CTzStatPak* stats);
    void ScanShareLevelFiles(const std::string& command, const std::string& header, const std::string& rule,
                             int8_t level);
    void RunFileScan(const CTzLabScanRun& run);
    // Mode bit 8 of the topic document off around the scan.
    void RunScanCommand(const std::function<void()>& scan);
    // LabOpt reloaded from the profile, then the share-level scan.
    void RunShareLevel(const char* command, int8_t level);

public:
    // The link walk from the current node over its topic: with `row` the
    // topic's map row, with `tree` the tree lines and the depth line; in
    // relocation mode it plans the reached part into the current action list.
    void MapNodeLinks(bool row, bool tree);
    // The pointer map block of the topic document's current file.
    void MapTopicPointers();
    // The same walk with the extended output; the number of "MoveNode" plans
    // offered (0 when it did not run or relocation mode is off).
    int MapNodeLinksEx(bool row, bool tree);
    // label + "=" x depth + text.
    void WriteTreeLine(const std::string& label, size_t depth, const std::string& text);
    // "%-40.40s " with the column, then the tree line.
    void WriteTreeLineColumn(const std::string& label, size_t depth, const std::string& text,
                             const std::string& column);
    // Weigh Nodes (10 heaviest nodes of the topic) and Weigh Linked Nodes
    // (99 heaviest file-pointer links of the current node).
    void WeighNodes();
    void WeighLinkedNodes();
    // References to the current node in its topic and from other topics.
    void CheckReferenceCount();
    // Relocation state of the planning walks.
    void SetRelocation(bool on, const std::string& target) {
        m_bRelocate = on;
        m_strRelocTarget = target;
    }
    void SetActionList(CTzAList* list) { m_pActionList = list; }
    CTzAList* GetActionList() const { return m_pActionList; }
    const std::string& GetRelocationTarget() const { return m_strRelocTarget; }
    // Clears the title of every movable text node of the topic whose title
    // equals its name (no regard to case) and saves the topic; `line` gets
    // "VAS246 ..." then. True when a title was cleared. The document returns
    // to its file and node; a file lock held on entry is kept.
    bool RemoveRedundantTitles(std::string& line);
    // The view's relocation list (mode 1 on "AList01.dbf"), made on first
    // need and written back, when modified, as the view goes; it becomes the
    // current action list when there is none.
    CTzAList& RelocationList();

    // The compact contents report of Scan Topic: no alias rules, no Topic IQ,
    // no deletion; node, link and pointer lines only with LABOPT_MAP.
    void ShowTopicSummary(bool row, bool full);
    // The nodes of topic `file` whose text links name `node` (the view's
    // topic document moves to `file` and stays there); with
    // LABOPT_REFERENCES each is reported.
    int CountTopicReferences(const std::string& file, const std::string& node);
    // False only when every other topic that points to the current node
    // could be read, none links to it, and the pointer list is current (built
    // during this run). The document is left on its file and node.
    bool HasOtherTopicReferences();

    // Log examination: each writes its lines and returns 1.
    int ListStartsAfterFailure(const std::string& log);
    int ListChangeRecommendations(const std::string& log);
    int ListPhraseRecords(const std::string& log, const std::string& phrase);
    // The lines of one log and the following days' logs, as Examine Logs
    // lists them after its dialogs (path: the chosen log file).
    void ExamineLogFiles(const std::string& path, const std::string& phrase);

    TZ_DECLARE_MESSAGE_MAP()

private:
    void SetCaption();
    // Call / Call2 of a build or run command: a parameter block with the
    // type word (and text), or no argument; the result is not used.
    void CallPlugin(const char* plugin, const char* exportName, uint32_t type, const std::string& text = {});
    void CallPluginNone(const char* plugin, const char* exportName);
    void CallPluginWithView(const char* plugin, const char* exportName, uint32_t type);
    // A Yes/No question of the application; true for Yes.
    static bool AskYes(const std::string& text);

    // ---- read-all-files reports ----
    struct FileReadTotals {
        size_t listed = 0;   // entries of the file table
        size_t missing = 0;  // files that could not be opened
        TzStatementCounts sums;
    };
    // Current file directory and name become the topic's; true when the
    // topic file (m_strTopicPath) can be opened.
    bool OpenTopicFile(const std::string& name);
    // Reads every file of the file table in order; `onFile` gets each name
    // with its counts, or null for a file that could not be opened.
    FileReadTotals ReadAllFiles(const std::function<void(const std::string&, const TzStatementCounts*)>& onFile);
    void RunFileReport(const char* title, bool detail, bool missingMode);
    static std::vector<std::string> SummaryLines(const FileReadTotals& totals, const std::string& prefix);
    void UpdateLabViews();
    // The document when its current node has a name; else a beep and null.
    CTzSDoc* DocAtNamedNode();
    // The file-name dialog on `current`: true with the name chosen on OK.
    static bool AskFileName(const std::string& current, std::string& chosen);
    int WriteNodeIndex(int dirId, const TzNodeIndexSource& source);
    // The node index file of a directory; false when it has no folder name.
    bool NodeIndexJob(int dirId, TzNodeIndexJob& job);
    void SaveNodeIndexes(std::vector<TzNodeIndexJob>& jobs, const TzNodeIndexSource& source);
    // The element displays: the entry of the current link id, file id or
    // directory id; false (nothing written) when there is none.
    bool ShowLinkElement();
    bool ShowFileElement();
    bool ShowDirElement();
    // The keyed-list displays: the start prompt (false for Cancel) and the
    // listing from the start key.
    bool AskListStart(std::string& text);
    void ListKeyed(CTzEList& list, const std::string& start, const char* header, const char* dashes,
                   const char* pauseCaption, const std::function<std::string(const CTzItem&)>& line);

    CTzNDoc* m_pLabDoc = nullptr;
    CTzNode* m_pStartNode = nullptr;
    uint32_t m_nLabOpt = 0;
    uint32_t m_nStoredOpt = 0;  // the word as last read or written
    std::string m_strCurFile;
    std::string m_strCurFileDir;  // directory of the current file
    std::string m_strTopicPath;   // the current file's path on disk
    int m_nFileReportMode = 0;
    // The current directory id: shown by Show DId, set by the file element,
    // proposed and advanced by Build Node Index.
    int m_nNodeIndexSubject = 1;    // 1: the read-all-files report lists missing files
    // The start id that Show Link List One proposes next.
    int m_nLinkListStart = 1;
    // The working text of the index commands (Show Files' start name).
    std::string m_strWorkText;

    // The link walk (TzLabMaps.cpp): `extended` gives MapNodeLinksEx's output.
    int RunLinkMap(bool row, bool tree, bool extended);
    // The map and weigh commands' work list (mode 2), made current, emptied;
    // the previous current list is returned.
    CTzAList* BeginScratchPlanning();
    void EndScratchPlanning(CTzAList* previous);
    // Offers a plan to the current action list; a first argument offered
    // before to the same list is known pending and not looked up again.
    void OfferPlan(const char* action, const std::string& first);
    // Set while a command walks: the topics it reads, each read once.
    tz::topicops::TzTopicCache* m_pWalkTopics = nullptr;
    std::shared_ptr<std::unordered_set<std::string>> m_pOffered;  // lower-case first arguments
    const CTzAList* m_pOfferedList = nullptr;
    bool m_bRelocate = false;
    std::string m_strRelocSource;
    std::string m_strRelocTarget;
    CTzAList* m_pActionList = nullptr;
    std::shared_ptr<CTzAList> m_pMapList;  // created on first need, kept for the view's life
    std::unique_ptr<CTzAList> m_pRelocList;  // owner of the relocation list
};

// The view last opened by RunLab; none once it is destroyed.
CTzLabV* TzCachedLabView();
void TzSetCachedLabView(CTzLabV* view);
