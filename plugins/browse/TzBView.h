// CTzBView: the browse view of a node document, opened by the browse
// plug-in under template 151.
//
// It is a node view: the node display, the status and focus bars, the
// position stack, the navigation, the edits of links, pointers, index texts
// and nodes, most listings and the launch of pointers are the node view's
// shared operations, called here, not copied. What is the browse view's own:
// its command states (File New, Save and Save As greyed, File Open always
// on, View TzB Browse and TzB Lab greyed, Edit Node by the edit-node switch
// alone, Cut, Copy and Paste Node by the knowledge base's state and the
// clipboard, Remove Node while the knowledge-base component is busy, Next
// and Prev while the topic file is not locked for editing); Next only with
// a current user, Prev with its own log line; Cut Node with a plain "Save
// change?" and no copy first; Copy Node of the marked text; Show Index over
// the topic's own index; Display WinTzB Status; the typed pointer listings,
// Count Nodes by Directory and Locate Node with their own layouts and
// rules; Browse File; Create new Topic without a topic dialog of its own;
// Scan all Topics and the two network functions, which call the table and
// structure plug-ins; and it tells the plug-in when it goes.
#pragma once

#include "tz/ui/nodeview/TzNView.h"

class CTzBView : public CTzNView {
    TZ_DECLARE_DYNCREATE(CTzBView)

public:
    CTzBView();
    ~CTzBView() override;

protected:
    void OnDestroy() override;

    // ---- update rules of the browse view ----
    void OnUpdateEditNode(CCmdUI* ui);
    void OnUpdateTzBLab(CCmdUI* ui);
    // Not read-only and the knowledge base available.
    void OnUpdateCutNode(CCmdUI* ui);
    // The knowledge base available.
    void OnUpdateCopyNode(CCmdUI* ui);
    // Not read-only and text (or a node in the node format) on the clipboard.
    void OnUpdatePasteNode(CCmdUI* ui);
    // While "TzBMgr" is busy; without it the state is left alone.
    void OnUpdateRemoveNode(CCmdUI* ui);
    // While the topic file is not locked for editing.
    void OnUpdateNextPrev(CCmdUI* ui);
    // Next (Enter, the toolbar), only with a current user: a page without
    // links says so, whether a link is selected or not (the screen keeps no
    // selection without links); anything else is the node view's Next.
    void OnNextLink();
    // Prev (Esc, the toolbar): refused while the node is edited; otherwise
    // the position is taken back from the stack and shown at its top line
    // and selected link. A repaint that moved the top line is logged
    // "VBS117 nTopLine mismatch in OnPREV" at level 1.
    void OnPrevNode();
    // Display WinTzB Status: folders, document, node, level, link and font,
    // one per line, in the box "Status display"; the document's, node's,
    // level's, link's and font's lines are also logged at level 12.
    void OnDisplayWinTzBStatus();
    // Display Doc Name: the topic's title and path in the box "Document name".
    void OnDisplayDocNameOfView();
    void OnUpdateGroupAdmin(CCmdUI* ui);
    // Cut Node (Edit, Shift+Del, Ctrl+X): asked "Remove this Node?", the
    // node is cut under the update lock and "Save change?" is asked in a
    // plain OK-Cancel box. OK stores the topic, drops the node's link-table
    // entry and puts the cut node on the clipboard for Paste Node; Cancel,
    // or a refused store, reads the topic again so that it keeps the node.
    // Every cut ends with Prev.
    void OnCutNodeOfView();
    // Copy Node (Edit, Ctrl+C, Ctrl+Ins): text marked on the screen is
    // copied as plain text; without a mark the node goes to the clipboard
    // in the node format, as the node view copies it, for Paste Node.
    void OnCopyNodeOfView();
    // Show Index (while a node is shown): the topic's index entries in the
    // Index List dialog; the chosen entry's topic is opened at its node one
    // level up. Without entries "No Index found." is told and nothing moves.
    void OnShowIndexOfTopic();
    intptr_t OnPrepareToClose(TzWParam, TzLParam);
    // Save (Ctrl+S) does nothing here: the browse view changes the topic
    // file only through its edits, each stored at once.
    void OnFileSaveNothing() {}

    // ---- listings ----
    // The typed pointer listings ("TzB" 1, "DBF" 2, "HTML" 4, "Run" 8): the
    // topic's pointer statements of the kind, sorted, with their target
    // file's subject and group, as links.
    void ShowPointersByType(const char* typeName, unsigned kindMask);
    void OnShowTzBPointersByType() { ShowPointersByType("TzB", 1); }
    void OnShowDbfPointersByType() { ShowPointersByType("DBF", 2); }
    void OnShowWebPointersByType() { ShowPointersByType("HTML", 4); }
    void OnShowRunPointersByType() { ShowPointersByType("Run", 8); }

    // Show Nodes: the link table from the name typed into the word dialog
    // (or the entry after it), 20 rows a page; a following page's column
    // line has one blank fewer before "Node Name".
    void OnShowNodesOfTable();
    static constexpr int kTableRowsPerPage = 20;

    // Count Nodes by Directory: the link table's nodes per directory of the
    // path table, invalid links (file missing or directory out of range)
    // and the totals, as a listing; each line is also logged at level 4.
    void OnCountNodesByDir();

    // Locate Node: the link table's nodes whose name holds the phrase of the
    // Locate Node dialog, within its scope and security level, 200 rows a
    // page.
    void OnLocateNodeInTables();

    // Create new Topic: a new topic file named by the selected link (or
    // "Topic01" for none or one of more than 8 characters), then a file
    // pointer of the link to it in the node it was made from; the view shows
    // the new topic one level up.
    void OnCreateTopic();

    // Browse File: the topic file typed into the "File Name" dialog (which
    // starts with the selected text) is shown from its start, one level up.
    void OnBrowseFileByName();

    // ---- calls to other plug-ins (results not used) ----
    // Scan all Topics: TzBDLL11 ScanAllTzBTopics with a message of type 0x204.
    void OnScanAllTopicsOfBase();
    // Net Function One: TzBDLL03 BuildTzBTables, no argument.
    void OnNetFunctionOne();
    // Net Function Two: TzBDLL11 AnalyzeStructure, no argument.
    void OnAnalyzeStructure();

    TZ_DECLARE_MESSAGE_MAP()
};

// The view last opened by RunBView; none once it is destroyed.
CTzBView* TzCachedBrowseView();
void TzSetCachedBrowseView(CTzBView* view);
