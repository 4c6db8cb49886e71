// The node document: the document behind every node view. It owns one topic
// document (CTzSDoc), which parses, finds, edits, locks and saves the topic
// file, and adds the opening by reference (a local file, or a node of
// another system named by the main frame's pending open name), the flags of
// the views attached to it, the client connection to another system's node
// server and the list requests, which it answers from the local tables while
// the topic document is local.
//
// It is the window layer's implementation of the node-document contract of
// the core (CTzNDocLink, tz/core/TzMFrame.h). Plug-in views call it through
// its virtual operations: the order of its own operations below, after the
// three of CTzBDoc, is an interface between the program and its plug-ins.
// Never insert, remove or move one.
//
// Created by class name ("CTzNDoc"): the document templates and the templates
// that view plug-ins build from CTzMFrame::GetNodeDocClass create it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "tz/core/TzMFrame.h"
#include "tz/ui/nodeview/TzBDoc.h"

class CArchive;
class CTzNetMsg;
namespace tz::net {
class CTzRSOSocket;
}
class TzRSOConnection;
class CTzSDoc;
class CTzStatPak;
class CView;
class CWnd;
class CCmdUI;

// What the node document reads from an open name: the reference is the
// folder part up to and including its last colon, the file name the text
// after the last backslash. A reference of three or more characters names
// another system: "[site node file]" before the drive, with the site,
// the node and the file taken from it.
struct TzNDocOpenName {
    std::string reference;
    std::string fileName;
    bool remote = false;
    std::string site;
    std::string node;
    std::string file;
};
TzNDocOpenName TzParseNDocOpenName(const std::string& name);

// The pending open name that makes the next node document open a node of
// another system: "[site node file]" followed by the local document's path
// (e.g. "C:\RSO1.ctl").
std::string TzBuildRSOOpenName(const std::string& site, const std::string& node, const std::string& file,
                               const std::string& localPath);

class QMenu;

// Removes the command's item from the menu; when the items before and after
// it are then both separators (a missing one at the menu's edge counts as
// one), one separator goes too: the one before, else the one after. False
// when the menu has no such item.
bool TzRemoveMenuCommand(QMenu* menu, unsigned id);
// The node document decides once a run whether a mail program is there;
// this makes the next menu update decide again.
void TzForgetMailProgram();

class CTzNDoc : public CTzBDoc, public CTzNDocLink {
    TZ_DECLARE_DYNCREATE(CTzNDoc)

public:
    CTzNDoc();
    ~CTzNDoc() override;

    // ---- framework operations ---------------------------------------------
    // Empty: a node document is never written through an archive; the topic
    // document reads and writes its file.
    void Serialize(CArchive& ar) override;
    // A new topic "Topic01" in the topic document.
    bool OnNewDocument() override;
    // Opens by reference: the pending open name when the main frame has one
    // (taken once), else the path. A local name keeps the path's file
    // read-only and opens it in the topic document; a remote one opens no
    // file and has the topic document reach the site. False without a main
    // window.
    bool OnOpenDocument(const std::string& path) override;
    // Hides the main frame's focus bar when it shows and no other node
    // document has a node view, then the base close.
    void OnCloseDocument() override;
    // Never asks (edits are saved by the editors under the file's lock):
    // stops the node-server client and returns true.
    bool SaveModified() override;
    // The framework's, for the core through the contract.
    void UpdateAllViews(CView* sender, TzLParam hint, CObject* hintObject) override;
    void SetModifiedFlag(bool modified) override;
    void SetPathName(const std::string& path, bool addToRecent) override;

    // In the base document's place of GetUserRights: IsWriteAllowed.
    int GetUserRights() override;
    // True unless browse-only.
    bool IsWriteAllowed() const { return !m_bBrowseOnly; }

    // ---- own operations, in their order ------------------------------------
    virtual void SetBViewActive(bool active);
    virtual void SetDevViewActive(bool active);
    virtual void SetLabViewActive(bool active);
    virtual void SetNodeEditActive(bool active);
    virtual void SetFileEditActive(bool active);
    virtual const char* GetAuxText();
    virtual bool IsBViewActive();
    virtual bool IsDevViewActive();
    virtual bool IsLabViewActive();
    virtual bool IsNodeEditActive();
    virtual bool IsFileEditActive();
    // SendNetMsg, then RecvNetMsg into the same message.
    bool SendAndReceive(CTzNetMsg* msg) override;
    // The list requests: the caller's message carries request and answer.
    // While the topic document is local the tables answer (link table: node
    // names, link listing; path table: groups, subjects; file table: topics;
    // the topic document: the file of a node); a remote one sends the
    // request with its code ORed into the type word and reads the reply into
    // the same message. False without a message or the answering table.
    virtual bool RequestNodeList(CTzNetMsg* msg);
    virtual bool RequestNodeFile(CTzNetMsg* msg);
    virtual bool RequestTopicList(CTzNetMsg* msg);
    virtual bool RequestSubjectList(CTzNetMsg* msg);
    virtual bool RequestGroupList(CTzNetMsg* msg);
    void CloseROSocket() override;
    virtual bool CheckForInput();
    // Without a connection: "DAE239 ROSocket is Closed." (level 2), false.
    bool RecvNetMsg(CTzNetMsg* msg) override;
    // Without a connection: "DAE238 ROSocket is Closed." (level 2), false,
    // nothing counted.
    bool SendNetMsg(CTzNetMsg* msg) override;
    // The link table's node list (with the counts of topics, subjects and
    // groups into `counters`, when given); false for a remote topic document.
    virtual bool GetLocalNodeList(CTzNetMsg* msg, CTzStatPak* counters);
    virtual bool RequestLinkListing(CTzNetMsg* msg);
    // Posts a close request to the frame of the first node view.
    void CloseNodeView() override;
    // With the user's node-document option 0x40000: the knowledge tree.
    void AutoOpenTree() override;
    // Nothing here; the remote-administration documents show the text.
    virtual void DisplayMessage(const std::string& text);
    virtual void ShowFocusBar();
    bool RequestIPAddress(std::string& address, const std::string& systemName) override;
    // Modify allowed exactly when the topic document is not read-only.
    void CheckModifyAllowed() override;
    virtual bool IsModifyAllowed();
    virtual void NotifyServer();
    bool StartRSOClient(const std::string& site) override;
    virtual void StopROClient();
    // The connection's socket while there is one, else null.
    virtual tz::net::CTzRSOSocket* GetROSocket();
    virtual bool ReceiveMsg();
    virtual bool ProcessPendingCRead();
    CTzSDoc* GetSDoc() override;
    virtual const std::string& GetTopicFileName();
    virtual const char* GetExtraText();
    virtual void SetExtraText(const std::string& text);
    // The first view of the node view class (CTzMFrame::GetNodeViewClass) or
    // derived from it; null when none.
    virtual CView* GetNodeView();
    // Whether another open node document has a node view.
    bool OtherNodeViewOpen();
    // Sends a close request to the frame of every node view, one after the
    // other; other views stay.
    virtual void CloseNodeViews();
    virtual int GetTopLine();
    virtual void SetTopLine(int line);
    // "DAS242 Send count = %d, Wait = %s." for a remote topic document;
    // false, the text unchanged, for a local one.
    virtual bool GetNetStatusText(std::string& text);
    void BuildLogonRequest(CTzNetMsg* msg) override;
    virtual void LogNetMsg(const std::string& prefix, CTzNetMsg* msg);

    // ---- the client connection (TzNDocNet.cpp) -----------------------------
    // Connects to the node server at host and port over TLS (the server's
    // certificate checked against the trusted fingerprint), asking again
    // while the user answers Yes to "Failed to connect to server"; then logs
    // on as `user` and, when the server accepts, has the topic document read
    // its file. True only when connected, logged on and the file was read; a
    // refused logon or a non-logon reply closes the node view, a refused
    // logon or a failed file request also the connection.
    bool ConnectSocketSynch(const std::string& user, const std::string& host, int port);
    // Waits for a whole reply: polls the connection every poll interval and,
    // after 200 polls without one, asks "DAS243 Continue to wait for reply".
    // True once a reply waits; false when the user says No or the connection
    // ended. Without an application object true at once.
    bool WaitForReply();
    // The interval of WaitForReply's polls (100 ms; tests shorten it).
    static void SetReplyPollInterval(std::chrono::milliseconds interval);

    // The number of messages sent on the node-server connection.
    int GetSendCount() const { return m_nSendCount; }
    bool IsBrowseOnly() const { return m_bBrowseOnly; }
    void SetBrowseOnly(bool on) { m_bBrowseOnly = on; }

    // ---- the focus bar (TzNDocFocus.cpp) -----------------------------------
    // Creates the main window's focus bar when there is none yet (then shows
    // it, fills the Group box and gives the focus back to the first view).
    // The bar as it was found before the call: null when it was created now
    // or could not be.
    CWnd* ShowFocusBarIn();
    // "&View/F&ocus Bar": the first use creates and shows the bar, later ones
    // toggle it. Ticked while the bar shows.
    void OnFocusBar();
    void OnUpdateFocusBar(CCmdUI* ui);
    // The fills: the box's items replaced by the reply of the list request
    // (a message with peer label "Adm"); nothing without the bar.
    void OnGroupDropDown();
    void OnSubjectDropDown();
    void OnSubjectSetFocus();
    void OnTopicDropDown();
    // The Topic box's choice, typing, cancel and focus loss reach the
    // document only from one of its editors (the node view takes them
    // first): they go on to the node view, whose page the box changes and
    // which says why it will not while a node or the topic file is edited.
    void OnTopicSelected();
    void OnTopicEdited();
    void OnTopicEditCancel();
    void OnTopicKillFocus();
    // The subjects of the picked group, then the topics of the picked subject.
    void OnGroupSelected();
    void OnSubjectSelected();
    // A group or subject name typed into its box and not in its list is
    // created for an author (asked first) through TzBAddGroup or
    // TzBAddSubject of TzBDLL02. Names are 1 to 8 letters, digits or "_".
    void OnGroupKillFocus();
    void OnSubjectKillFocus();
    // Removes the Subject box's subject through TzBRemPath of TzBDLL02 after
    // asking; authors only.
    void OnHideSubject();
    void OnUpdateHideSubject(CCmdUI* ui);
    // Offers the rebuild of the tables (WM_TZ_BUILD_TABLES to the main
    // window); enabled while the path table is not marked valid.
    void OnLoadChanges();
    void OnUpdateLoadChanges(CCmdUI* ui);

    // ---- commands (TzNDocCommands.cpp) -------------------------------------
    // The administration sheets of TzBDLL02 (TzBSAdmin with type word 1, 2, 4).
    void OnConfigurationControl();
    void OnUpdateConfigurationControl(CCmdUI* ui);
    void OnGroupControl();
    void OnUpdateGroupControl(CCmdUI* ui);
    void OnSystemControl();
    void OnUpdateSystemControl(CCmdUI* ui);
    // "Grp.pth" of the knowledge-base folder in the text editor, after asking.
    void OnEditGroupList();
    void OnUpdateEditGroupList(CCmdUI* ui);
    // Browse-only on for anybody, off for an author only; a refused or
    // unchanged switch beeps.
    void OnReadOnly();
    // The header node's update rule and share level through the Knowledge
    // Item dialog; only the node's author with update rights may change them.
    void OnAccessControl();
    // Hands the header node to the desktop's mail program (xdg-email) with
    // its caption as subject and its text as body.
    void OnEMailNode();
    // Enabled with the mail switch and a mail program on the path (decided
    // once a run); without one the menu item goes (see TzRemoveMenuItem).
    void OnUpdateEMailNode(CCmdUI* ui);
    void OnEMailSend();
    void OnUpdateDisable(CCmdUI* ui);
    void OnRunDBM();
    void OnUpdateRunDBM(CCmdUI* ui);
    void OnTzBTree();
    void OnBuildTzBIndex();
    void OnUpdateProject();
    // With the test switch: the first sub-menu of menu 229 as a pop-up menu.
    void OnTestPopup();
    void OnUpdateTestPopup(CCmdUI* ui);
    void OnUpdateEditNode(CCmdUI* ui);
    void OnUpdateLab(CCmdUI* ui);
    void OnUpdateEditTopicFile(CCmdUI* ui);

    TZ_DECLARE_MESSAGE_MAP()

private:
    // The path message of TzBAddGroup, TzBAddSubject and TzBRemPath.
    void FillPathMessage(CTzNetMsg& msg, const std::string& group, const std::string& subject);
    void FillBox(unsigned box, CTzNetMsg& msg, bool (CTzNDoc::*request)(CTzNetMsg*));
    void FillTopics(const std::string& subject);
    void FillSubjects(const std::string& group);
    bool CanChangeStructure();
    // The main frame of the program; null without a main window.
    static CTzMFrame* MainFrame();
    bool HasConnection() const { return m_pConnection != nullptr; }
    // A wait for a reply is in progress on the connection (a message box of
    // the wait runs the event loop meanwhile).
    bool IsBlocking() const { return m_nWaiting > 0; }
    void LogIfBlocking(const char* code);
    // The node view's wait cursor, set after a send and taken off by the
    // next receive, whether it read a record or not.
    void SetViewWaitCursor(bool on);
    // Reads the awaited record into msg after WaitForReply; closes the
    // connection when the wait ends without one. The prefix names the
    // caller in the lines ("DAS239" or "DAS225").
    bool ReadReply(CTzNetMsg* msg, const char* failCode);
    void EndWaitAfterFailedRead();
    // A list request's remote form: the code ORed into the type word, sent
    // and answered in the same message.
    bool ExchangeRequest(CTzNetMsg* msg, uint32_t code);
    void Timing(const char* phase, const char* name);

    std::unique_ptr<CTzSDoc> m_pSDoc;
    std::string m_strMsg;
    std::string m_strAux;
    bool m_bModifyAllowed = false;
    bool m_bBrowseOnly = false;
    bool m_bBViewActive = false;
    bool m_bDevViewActive = false;
    bool m_bNodeEditActive = false;
    bool m_bFileEditActive = false;
    bool m_bLabViewActive = false;
    int m_nTopLine = 0;
    std::string m_strExtra;
    // The socket and its link for the topic document: both or neither.
    std::unique_ptr<TzRSOConnection> m_pConnection;
    int m_nWaiting = 0;
    std::string m_strUserName;
    int m_nSendCount = 0;
    void* m_hMAPI = nullptr;
};
