// The node view ("CTzNView"): the window in which the user browses a
// knowledge base. It shows one node of the node document's topic file in
// the base text view's screen buffer, with the node's links selectable,
// writes the topic's path and the level into the main window's status bar,
// and keeps a stack of positions (file, node, selected link, top line) that
// forward moves push and the previous-link step pops.
//
// Pseudo node names: "*" a screen report is shown (the display leaves the
// screen alone), "@" the review page of m_ReviewList, "&" the saved report
// screen (restored with its links).
//
// Created by class name through templates 129 and 132. It adds no virtual
// operations to CTzSView.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tz/core/TzL.h"
#include "tz/ui/textview/TzSView.h"

class CTzNode;
class CTzBSelf;

// Posted to the main window: open the node editor on the view's node.
inline constexpr unsigned WM_TZ_EDIT_NODE = 0x81EC;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
// Prepare to close: the document is about to go.
inline constexpr unsigned WM_TZ_PREPARE_TO_CLOSE = 0x81A1;

// The focus bar's controls: the "Topic" box and the "Load Changes" button.
inline constexpr unsigned IDC_FOCUS_TOPIC = 1425;
inline constexpr unsigned IDC_FOCUS_LOAD_CHANGES = 1421;
// Notification codes of a combo box and a push button.
inline constexpr unsigned CBN_KILLFOCUS = 4;
inline constexpr unsigned CBN_EDITUPDATE = 6;
inline constexpr unsigned CBN_SELENDOK = 9;
// The box's typed text was given up (Escape in the focus bar's boxes).
inline constexpr unsigned CBN_SELENDCANCEL = 10;
inline constexpr unsigned BN_CLICKED = 0;
// The command id under which a control's notification reaches the command
// table: the control's id in the low half, the code in the high half (a
// button's click is the control's id itself).
constexpr unsigned TzControlNotification(unsigned control, unsigned code) { return control | (code << 16); }
// Set in m_nFocusBarFlags while the text of the focus bar's "Topic" box was
// edited and not yet taken up.
inline constexpr int TZ_FOCUS_TOPIC_EDITED = 0x40;

// The decimal number at the start of a text (leading blanks and a sign
// allowed, reading stops at the first other character); 0 when there is no
// digit or the number does not fit.
long TzLeadingNumber(const std::string& text);
// A topic's file name by the naming rule, which the focus bar follows for a
// topic the tables do not hold: ".top" for the group's entries topic (the
// topic equals the group without regard to case), else ".htx".
std::string TzTopicFileName(const std::string& topic, const std::string& group);
class CTzL;
class CTzF;
class CTzD;
// The "Show Nodes for Link" listing: "%.2d %s%s %s\n" (number, directory,
// file, node) for each link-table entry of the name, in table order, at most
// ten; "   ... more ..." only when an eleventh place exists. The listing
// stops at an entry whose file or directory is unknown. Empty when the
// table has no such name.
std::string TzNodesForLinkReport(CTzL& links, CTzF& files, CTzD& paths, const std::string& link);
// A run pointer's program and arguments: the program is its file part, the
// arguments the words of its node part as the command-line splitter makes
// them. A word that is the plain name of a file in the topic's folder (in
// the system's form, as the topic document gives it) is its data file and
// becomes that file's native path; every other word stays as written.
std::vector<std::string> TzRunPointerArgs(const std::string& program, const std::string& arguments,
                                          const std::string& topicFolder = {});

// The open reference file as a table pointer sees it: its path name and the
// numbers of its first and last reference.
struct TzOpenRefFile {
    std::string pathName;
    int first = 0;
    int last = 0;
};
// Why a table pointer to a record of a table cannot be followed to that
// reference: no reference file is open (refFile null), the table is not the
// open reference file (file names compared without regard to case), no
// number is given, or the number is not one of the file's. One text, opened
// with code (six characters), that names the pointer's record and table and
// what is missing; empty when the reference can be selected.
std::string TzRefPointerProblem(const char* code, const std::string& table, const std::string& record,
                                const TzOpenRefFile* refFile);

// A pointer's target as the Item Pointer dialog gives it: for a file
// pointer (type 1) the system name and a blank first when there is one, then
// the file, then a blank and the link name when there is one. `sameFile`
// tells whether the part before the link name equals `ownFile` (no regard
// to case).
std::string TzPointerTarget(uint8_t type, const std::string& system, const std::string& file,
                            const std::string& link, const std::string& ownFile, bool& sameFile);
// A pointer is invalid without a file, and when it names the own file with
// no link name or with its own name as link name (no regard to case).
bool TzIsValidPointer(const std::string& file, const std::string& link, const std::string& pointerName,
                      const std::string& ownFile);
// An index text "file node" split at its first blank; without a blank, or
// with the blank first, it is all file.
void TzSplitIndexText(const std::string& text, std::string& file, std::string& link);
// Tabs to Space: each line (CRs dropped) with its tabs expanded to the next
// multiple of 4 and ended by a line feed.
std::string TzTabsToSpaces(const std::string& text);
// A web address that the node view accepts from the clipboard: "http://" or
// "https://" first and no blank, quote or control character.
bool TzIsCopiedWebAddress(const std::string& text);
// Select Item's topic file: the dialog's topic text up to a '.' that is not
// its first character, then ".HTX".
std::string TzItemTopicFile(const std::string& topic);
// Reformat Page's walk over a node's text lines: a line of more than 80
// characters that is no statement line is split by the document's long-line
// rule when `split` agrees (asked once, at the first such line); every other
// line stays. Lines end with a line feed; `changed` when a line was split.
std::string TzReformatLines(const CTzNode& node, CTzSDoc& doc, const std::function<bool()>& split, bool& changed);

// One saved position of the node view.
class CTzNodeListItem : public CObject {
    TZ_DECLARE_DYNCREATE(CTzNodeListItem)

public:
    std::string m_strFileName;
    std::string m_strNodeName;
    int m_nSelLink = 0;
    int m_nTopLine = 0;
};

class CTzNView : public CTzSView {
    TZ_DECLARE_DYNCREATE(CTzNView)

public:
    CTzNView();
    // Clears the node document's node-view flag, drops the stack and logs
    // "VBS990 TzB Next/Prev Count %d %d." at level 31.
    ~CTzNView() override;

    // Marks the document's node view, fetches "TzBMgr", runs the base
    // update, shows the focus bar and lets the project fill its codes.
    void OnInitialUpdate() override;
    // DisplayNode, the document's top line, then the base update; nothing
    // without a topic document.
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;
    // The framework's handling, then the status bar follows the view that
    // becomes active.
    void OnActivateView(bool activate, CView* activateView, CView* deactiveView) override;

    // Shows m_strNodeName of m_strFileName (or the document's current node).
    void DisplayNode();
    // Panes 1 to 4 (drive, group, subject, title) and 8 ("TzL=%2d").
    void UpdateStatusBar();
    void ShowReviewPage();
    // Link navigation off, then an empty screen.
    void ClearReportScreen();
    // A node document without an active node editor and an unmodified
    // topic document.
    bool CanChangePosition();
    // A topic document that is not a remote site's.
    bool IsLocalDocument();

    // ---- the position stack ---------------------------------------------------
    // Saves file, node, selected link and top line at the current level and
    // raises the level; after a screen report (m_bReportPage) only clears
    // the flag, the link and the top line.
    void PushPosition();
    // Restores the position one level down; at level 0 beeps and shows
    // "VBS522 PREV Link: Already at Top.".
    void PopPosition();
    // ---- navigation (TzNViewNav.cpp) ------------------------------------------
    // Commands 32796, 32852, 32878 (Enter): follows the selected link; a
    // knowledge node is shown, a pointer acted on; a link that reaches
    // nothing offers an author the node list and the build of the node.
    // Any move that ends without reaching a node leaves the stack as it was.
    void OnNEXT();
    // Commands 32797, 32853, 32877 (Escape, Backspace): pop, then show the
    // restored node with its top line and selected link.
    void OnPREV();
    // Command 33238: the node named by the selected word (or the find
    // dialog's text), in whichever topic file holds it.
    void OnGoToSelected();
    // A double click on a link follows it; anywhere else goes back.
    intptr_t OnLButtonDblClk(TzWParam flags, TzLParam point);
    // Acts on the pointer of m_pNode: web page, program (after asking),
    // reference (with the reference switch), remote node. True when acted
    // on; the view is then back at the position before the link. `type`
    // receives the pointer type, `result` is the last search's result type.
    bool HandlePointers(uint8_t& type, int& result);
    // The same for the display of a node.
    bool DisplayPointer(uint8_t& type, int& result);

    // ---- operations the node commands share -------------------------------------
    // Makes the named node of the current topic file current again; "*"
    // does nothing, a file this thread has locked only beeps and logs, a
    // node not found beeps and shows "VBE161 Lost position ...".
    void RepositionOnNode(const std::string& name);
    // Switches the topic document back to a file and node after a failed
    // save, so that the view shows what is stored.
    void RefreshNode(const std::string& file, const std::string& node);
    // Stops the voice output; false without a voice component.
    bool StopSpeaking();
    // Creates, in the topic file whose lock the caller holds, the pointer
    // node `name` of `type` with the text `pointer`, and saves the file
    // (releasing the lock). An existing name: false, no box, the lock left
    // alone. A failed change or save: the lock released, "VBE219 Unable to
    // Save changes!" shown, false.
    bool AddPointer(const std::string& name, const std::string& pointer, int8_t type);

    // ---- node creation (TzNViewCreate.cpp) --------------------------------------
    // Creates a node named by the selected link (trimmed in place) after the
    // view's node, or in the topic of the subject chosen in the Knowledge
    // Item dialog. `fileName` receives the dialog's topic file and `editNow`
    // its "Edit New" once the dialog is confirmed. True when the node was
    // inserted and the file stored; the position pushed on the way then
    // stays, and m_strNodeName names the new node. Views are not updated.
    bool BuildNewNode(std::string& fileName, bool& editNow);
    // Command 32863: BuildNewNode, then the document's views updated and,
    // for "Edit New", WM_TZ_EDIT_NODE posted to the main window.
    void OnNewNode();
    // Command 32890: a node named by the clipboard's text embedded in the
    // current node at the text line of the selection start.
    void OnEmbedNewNode();
    // The text line (from 1: line feeds before it, plus 1) of the active
    // buffer that holds the selection start; 0 when the selection starts at
    // or past the end of the buffer, or there is no buffer.
    int SelectionTextLine();

    // ---- the command table (TzNViewCommands.cpp) --------------------------------
    // The "Topic" box's text was edited: sets TZ_FOCUS_TOPIC_EDITED.
    void OnFocusTopicEditUpdate();
    // The typed text was given up (Escape): clears TZ_FOCUS_TOPIC_EDITED, so
    // leaving the box opens nothing.
    void OnFocusTopicEditCancel();

    // Update rules. Read-only is the topic document's own; a rule that reads
    // the topic document disables without one unless it says otherwise.
    // Not read-only; without a topic document the state is left alone.
    void OnUpdateNewAlias(CCmdUI* ui);
    // Not read-only and a selection word held.
    void OnUpdateNewLink(CCmdUI* ui);
    // Not read-only and a link selected.
    void OnUpdateNewNodeOrPointer(CCmdUI* ui);
    void OnUpdateNewTopic(CCmdUI* ui);
    void OnUpdateViewPointer(CCmdUI* ui);
    // Cut and Copy Node while no cut node waits; Paste and Remove Node while
    // one does.
    void OnUpdateCutCopyNode(CCmdUI* ui);
    void OnUpdatePasteRemoveNode(CCmdUI* ui);
    void OnUpdateUserChat(CCmdUI* ui);
    void OnUpdateReformatPage(CCmdUI* ui);
    // A link selected and the topic not read-only.
    void OnUpdateLinkEdits(CCmdUI* ui);
    void OnUpdateSpeakNode(CCmdUI* ui);
    // Never enabled, always ticked: this is the browse view.
    void OnUpdateTzBBrowse(CCmdUI* ui);
    // User option 0x800 and the laboratory switch; ticked while the lab view
    // is open. Without a current user the state is left alone.
    void OnUpdateTzBLab(CCmdUI* ui);
    // The edit-node switch and a writable topic; ticked while the node
    // editor is open.
    void OnUpdateEditNode(CCmdUI* ui);
    void OnUpdateAlwaysEnabled(CCmdUI* ui);
    void OnUpdateDisable(CCmdUI* ui);
    // While the tables changed since their last save.
    void OnUpdateSaveTables(CCmdUI* ui);
    // While the content changed since the last backup.
    void OnUpdateRunTzBBackup(CCmdUI* ui);
    void OnUpdateNextPrev(CCmdUI* ui);
    // A local topic and a group administrator who owns a group.
    void OnUpdateGroupControl(CCmdUI* ui);
    void OnUpdateSystemControl(CCmdUI* ui);
    // Ticks only: the view's font index 1, 2 or 3.
    void OnUpdateSmallFont(CCmdUI* ui);
    void OnUpdateMediumFont(CCmdUI* ui);
    void OnUpdateLargeFont(CCmdUI* ui);
    void OnUpdateReFind(CCmdUI* ui);
    // While the path table is not marked valid.
    void OnUpdateLoadChanges(CCmdUI* ui);
    void OnUpdateTestFunctions(CCmdUI* ui);
    // The seventeen tools that work on the local knowledge base only.
    void OnUpdateLocalTools(CCmdUI* ui);
    void OnUpdateEditBackupProcess(CCmdUI* ui);

    // Tool commands that each make one call.
    void OnSaveTzBTables();
    // Save: the knowledge-base tables.
    void OnFileSave();
    void OnRunTzBBackup();
    void OnRunAppBackup();
    void OnThinkAbout();
    void OnThinkAboutNode();
    void OnAnalyzeTzB();
    void OnScanAllTopics();
    void OnScanAllTzBPointers();
    void OnBuildNoteTopics();
    void OnRunSpecialModifications();
    void OnGeneralTestFunction();
    // The four pointer listings of one kind each.
    void OnShowTzBPointers();
    void OnShowDbfPointers();
    void OnShowWebPointers();
    void OnShowRunPointers();
    // New Window: a node view opens no second window of itself.
    void OnWindowNew();

    // ---- topic, tool and focus commands (TzNViewTopic.cpp, TzNViewTools.cpp) ----
    // Browse File (TzNViewBrowse.cpp): the File Name dialog, preset with the
    // selected word, then that topic file is shown.
    void OnFocus();
    void OnGoToHomePage();
    void OnShowNodesForLink();
    void OnShowEditors();
    void OnNewTopic();
    void OnSpeakNode();
    void OnListSessionFocus();
    void OnChangeFocus();
    void OnBrowseFile();
    void OnTestFunctionOne();
    void OnNetFunctionTwo();
    void OnTableStatus();
    void OnRequestReadForUpdate();
    void OnReleaseReadForUpdate();
    void OnCreateFileOnRemote();
    void OnShowBufferSizes();
    // The Topic box: a picked topic opens; a typed one (1 to 8 letters,
    // digits or "_") opens, or an author may create it; the new topic opens
    // one level higher, with a file pointer to it in the node it was typed
    // on. A topic opens from the file the tables hold for it in the Subject
    // box's subject (TzTopicFileName only for a name they do not know); a
    // failed open shows the topic document's messages, which name the file.
    // Leaving the box gives the view the focus unless the focus went to
    // another box or button of the bar.
    void OnFocusTopicSelected();
    void OnFocusTopicKillFocus();
    void OnLoadChanges();

    // ==== screen reports, table listings, statistics and status boxes ==========
    // (TzNViewReports.cpp, TzNViewListings.cpp, TzNViewStats.cpp, TzNViewStatus.cpp)
    // A screen report pushes the position, shows "*" (or "&" once kept as the
    // saved report screen), writes its lines and closes with "Press ESC to
    // continue"; the previous-position command brings the node back.
    enum class PointerKind { TzB, Dbf, Web, Run };
    // Commands 33122, 33123, 33121, 33124: the pointers of one kind with their
    // file's subject and group. Needs a topic document, the path and file
    // tables and a current user.
    void ShowPointersOfKind(PointerKind kind);
    // Command 32898: every node name of the topic, as links.
    void OnShowNodesInTopic();
    // Command 33147: build date, change date and name of every node, by change date.
    void OnShowNodeChangeDates();
    // Command 32899: every pointer statement of the topic, as links.
    void OnShowPointersInTopic();
    // Command 32921: the file table from the entered name on, 20 rows a page.
    void OnShowFiles();
    // Command 32917: the link table from the entered name on, 20 rows a page.
    void OnShowLinks();
    // Command 33091: the pointer links whose topic file is the entered name.
    void OnShowPointers();
    // Command 32913: runs of equal link names (paged with the user's option
    // 0x8000000, else up to the user's line limit).
    void OnListDuplicateNodes();
    // The three listings from a start name, as after the find dialog's OK.
    void ListFilesFrom(const std::string& start);
    void ListLinksFrom(const std::string& start);
    void ListDuplicatesFrom(const std::string& start);
    // The link table of a listing, with the file table in `files`; null when
    // either is missing, and (after `emptyText` in a box with `caption`)
    // when the link table is empty.
    CTzL* ListingLinks(CTzF*& files, const char* emptyText, const char* caption);
    // The start of Count Nodes By Directory: the link, file and path tables,
    // and the report screen cleared and titled; false without a table, and
    // (after the box) when the link table is empty.
    bool BeginNodesByDirectory(CTzL*& links, CTzF*& files, CTzD*& paths);
    // The first link of a links report from `start` on, with `pos` after it,
    // the report screen cleared and titled; with no such link a beep and
    // null. The position to return to is pushed first (and popped on null).
    CTzLLE* BeginLinksReport(CTzL& links, const std::string& start, CTzL::Position& pos);
    // Command 33156: the link-table lines the Locate Node dialog's request gives.
    void OnLocateNode();
    // Command 32804: link-table nodes per directory, kept as node
    // "CountNodesByDirectory" of "WorkArea.htx".
    void OnCountNodesByDirectory();
    // Command 33255: nodes, pointers and topic IQ per subject directory, kept
    // as node "EvaluateTzB" of "WorkArea.htx".
    void OnEvaluateTzB();
    // Command 33257: the same per topic of the current topic's subject.
    void OnExamineSubject();
    // Command 33230: words of the filtered link names met more than 5 times,
    // kept as node "Keyword List" of the hub topic.
    void OnExploreKeywords();
    // Commands 32787, 32771, 32920, 32896: boxes with the program's and the
    // view's state, the document's names, its size and the position stack.
    // Without a topic document (or, for the status, a node) they do nothing.
    void DisplayStatus();
    void OnDisplayDocName();
    void OnCountDocLines();
    void OnShowViewPosition();

    // The report frame the commands share.
    // Pushes the position, shows "*" and sets the report-page flag.
    void BeginScreenReport();
    // One line through the pending output line into the screen buffer.
    void WriteReportLine(const std::string& text) { WriteLine(text); }
    // An empty line and "Press ESC to continue".
    void WriteReportEnd();
    // Refreshes every view of the node document.
    void RefreshReportViews();
    // The whole screen text (the selection is left cleared).
    std::string ReportScreenText();
    // Stores the screen text as a node of a topic through a stand-alone topic
    // document (falling back to "WorkArea.htx").
    bool SaveReportNode(const std::string& node, const std::string& topic);
    // The page stop of the table listings: the rule line, the box (OK and
    // Cancel); OK starts a new page with the header and the rule line.
    // False when the user cancels.
    bool ReportPageStop(const std::string& header, const std::string& rule, const std::string& text,
                        const std::string& caption);
    // The current date and time text of the application.
    std::string ReportNow();
    // ==== end of screen reports, table listings, statistics and status boxes ===

    // ==== index, refocus, browse and node clipboard commands ====================
    // (TzNViewIndex.cpp, TzNViewClip.cpp)
    // Command 32888: the index entries of the home page's topic in the Index
    // List; the chosen entry's topic is opened on its index node. No entries,
    // Cancel or a topic that does not open go back to the position before.
    void OnShowIndex();
    // Command 32937: an index text ("file node") for the current node from
    // the Item Pointer dialog, added only when OK leaves Modify set.
    void OnAddIndxf();
    // Command 32943: back to the bottom of the position stack, its topic
    // opened afresh.
    void OnReFocus();
    // Command 33076: the voice output stops.
    void OnStopSpeaking();
    // Shows the named topic file from its start, one level up. A local file
    // that does not open shows "VBF128 File = '...' not found." and the view
    // stays where it was; a remote one fails silently.
    void BrowseFile(const std::string& fileName);
    // Command 33115: the current node's source to the clipboard in the node
    // format (CF_DSPTEXT); a waiting cut is given up.
    void OnCopyNode();
    // Command 32912: the clipboard's node, after the current node. Only a
    // text that is exactly one complete node is taken; a name the topic
    // already has ("VBS139") leaves the clipboard and a waiting cut alone.
    void OnPasteNode();
    // Command 32909: gives up a waiting cut node (after asking "VBA148") and
    // empties the clipboard's node text.
    void OnRemoveNode();
    // True while a cut node waits on the clipboard. A cut whose clipboard
    // copy has gone is forgotten here (busy mark cleared, work name emptied).
    bool CanPasteNode();
    // ==== end of index, refocus, browse and node clipboard commands =============

    // ==== node edits, links and pointers, browsing and review ====================
    // (TzNViewLinks.cpp, TzNViewPtrEdits.cpp, TzNViewEdits.cpp, TzNViewBrowse.cpp)
    // Every edit of the node on the screen runs in one order: compound nodes
    // and report screens refused, the topic file locked, the node object
    // changed, its text marked changed, the file stored (which releases the
    // lock); a failed store releases the lock, shows the command's box and
    // reads the node again from the file.
    //
    // Command 32894: the screen's selection becomes a link: "^name^" in place
    // of the blanks around a whole word, "~name~" around anything else.
    void OnNewLink();
    // Command 33242: a web address from the clipboard becomes the line
    // " - ~key~[web]" at the end of the node and, once per key, a web pointer.
    void OnAppendWebLink();
    // Command 32905: the pointer node that the selected link names, from the
    // Item Pointer dialog; a link-table entry '8' unless it is a file pointer
    // to another topic (user option 0x2000000 adds those too).
    void OnNewPointer();
    // Command 33228: a file pointer of another name to the node on the screen.
    void OnNewAlias();
    // Commands 32931 and 32938: the node's index text changed in the Item
    // Pointer dialog, or deleted after a question.
    void OnChangeIndxf();
    void OnDeleteIndxf();
    // Command 32908: the selected "^" link turned back into plain text.
    void OnRemoveLink();
    // Commands 33253, 32892 and 32907: the selected link's pointer shown,
    // changed (authors only; others see it for viewing) or removed.
    void OnViewPointer();
    void OnEditPointer();
    void OnRemovePointer();
    // Command 33285: the clipboard's text under an "Appended by" line.
    void OnAppendToNode();
    // Commands 33276 and 33275: the node's text converted to the OEM
    // character set, or its tabs expanded to blanks.
    void OnAnsiToOem();
    void OnTabsToSpace();
    // Command 33293: lines over 80 characters split after asking once (user
    // option 0x100000 answers for good); statement lines stay.
    void OnReformatPage();
    // Command 32870: title, and dates that are still empty, from the
    // "Information Context" dialog.
    void OnEditContext();
    // Command 33244: the node's auto-wrap letter and cursor position.
    void OnNodeDisplayPreference();
    // Command 32911: the node copied to the clipboard, then cut out of its
    // topic once stored (asked unless user option 0x80000); its link-table
    // entries of this file go too. Declined or failed: read again.
    void OnCutNode();
    // Commands 32939 and 32858: a topic chosen in the subject map or the
    // Knowledge Item dialog (shown as its ".HTX" file) is browsed.
    void OnDisplaySubjectMap();
    void OnSelectItem();
    // Command 33173: the topic's knowledge nodes as the review page "@", in
    // name order; the previous-link command returns to the node.
    void OnReviewTopic();
    // Command 33119: a screen report's text to the clipboard.
    void OnCopyListing();
    // ==== end of node edits, links and pointers, browsing and review ============

    int GetNodeLevel() const { return m_nNodeLevel; }
    int GetMaxLevel() const { return m_nMaxLevel; }
    const std::vector<std::unique_ptr<CTzNodeListItem>>& GetPosList() const { return m_PosList; }
    const std::string& GetFileName() const { return m_strFileName; }
    CTzNode* GetNode() const { return m_pNode; }

    intptr_t OnPrepareToClose(TzWParam, TzLParam);
    // The first size and the showing of the window: a node wrapped before
    // the window had its size is wrapped again by the real width.
    intptr_t OnSizeOrShow(TzWParam, TzLParam);

    CTzBSelf* m_pBMgr = nullptr;
    CTzNDoc* m_pNodeDoc = nullptr;
    CTzNode* m_pNode = nullptr;
    bool m_bKeepNodeName = false;
    std::vector<std::string> m_ReviewList;
    std::string m_strFileName;
    int m_nFocusBarFlags = 0;
    int m_nNextCount = 0;
    int m_nPrevCount = 0;

    TZ_DECLARE_MESSAGE_MAP()

protected:
    // The view leaves its document when its window goes: the document may
    // close before the view object is deleted.
    void OnDestroy() override;
    // A link whose node is missing tells everybody so in a box, not only an
    // author who may build it, and the author is always asked before the
    // build (the browse view's rule); off in the node view.
    bool m_bTellMissingNodeToAll = false;
    // The display tells a node it cannot show with the browse view's texts:
    // "VBS114 Knowledge Node not found" (a missing node too, which the node
    // view passes over), and a pointer it launched in place of the node
    // logs "VBS114 Logic error", and a run pointer asks "VBS116 Document
    // would like to Launch pgm" (not VBS268); off in the node view.
    bool m_bBrowseDisplayTexts = false;

private:
    void CreateTopicFromBar(const std::string& topic, const std::string& subject);
    // A box with the reason when the Topic box may not change the page now.
    bool RefuseTopicChange();
    uint32_t UserNDocOpt() const;
    bool IsTestOn() const;
    void Trace(const char* mark, const char* text, const char* timingName, int level);
    // Logs a node the display cannot show at level 4 and tells it in a box.
    void TellNodeNotFound(const std::string& text);
    // Steps 9 to 15 of the display: the found knowledge node on screen.
    void ShowFoundNode(const std::string& captionPrefix);
    // The shown node's text into the screen buffer at the wrap width, its
    // links scanned.
    void FillNodeText();
    // Wraps the shown node again when the window's width now gives other
    // columns than the buffer has.
    void RewrapToWindowWidth();
    // The node on screen was wrapped while the window was not yet shown, by
    // a width it did not have yet.
    bool m_bWrapBeforeShown = false;
    void ApplySecurityShading();
    void WriteLine(const std::string& text);
    void ShowNodeListing(bool dates);
    void NextLink();
    void LinkNotFound(CTzSDoc* sdoc, const std::string& target, const std::string& prevFile,
                      const std::string& prevNode);
    bool PointLinkAtChosenNode(CTzSDoc* sdoc, const std::string& target, const std::string& prevFile,
                               const std::string& prevNode);
    void BuildLinkTarget(CTzSDoc* sdoc, const std::string& notFoundText);
    void ShowReachedNode();
    void ReturnToPushedPosition();
    void DropPushedPosition();
    void UpdateViewsKeepingTopLine(const char* mismatch);
    bool ActOnPointer(uint8_t& type, int& result, bool display);
    bool PointerAction(uint8_t& type, int& result, bool display);
    // A table pointer: its reference made current and the reference
    // manager shown, or one box with what is missing.
    void ShowReference(const std::string& table, const std::string& record, bool display);
    // Why a pointer of that kind was not followed when its feature is off:
    // the feature and where to switch it on; empty otherwise.
    std::string SwitchedOffPointerAdvice(uint8_t type) const;
    void PointerNotFollowed(const std::string& target, const std::string& prevFile, const std::string& advice);
    void ReturnAfterPointer(uint8_t& type, int& result, bool display);
    std::string GoToSelected(CTzSDoc* sdoc);

    // ---- helpers of the node edits (TzNViewEdits.cpp) ----
    // A compound node: the box with the text and caption, true.
    bool RefuseCompoundNode(const std::string& text, const std::string& caption);
    // Marks m_pNode's text changed and stores releasing the lock; a failure
    // releases the lock, shows `failText` and reads the node again.
    bool StoreEditedNode(const std::string& failText, const std::string& caption);
    // Forgets the document's unsaved changes and shows the node as stored.
    void ReReadNode(const std::string& file, const std::string& node);
    // After the node's text grew by `added` at its end: the screen too, the
    // link at `selStart` + 1 selected, the views updated.
    void AppendToScreen(const std::string& added, int selStart);
    // Asks the prompt plug-in; true for yes. A "do not ask again" answer sets
    // `optionBit` in the user's options.
    bool AskPrompt(const std::string& text, const std::string& first, uint32_t optionBit);
    // The Item Pointer dialog's change date: the node's change date, else its
    // build date.
    std::string PointerDialogDate() const;
    // ANSI to OEM and Tabs to Space: the document's current node's text
    // changed as a whole; texts carry `code` and `caption`.
    void ConvertNodeText(const char* code, const char* caption, void (*change)(std::string& text));

    std::vector<std::unique_ptr<CTzNodeListItem>> m_PosList;
    int m_nNodeLevel = 0;
    int m_nMaxLevel = 0;
};
