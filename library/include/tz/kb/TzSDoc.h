// The topic document: one topic file in memory. It holds the file's lines in
// order (with stable handles, tz/TzLineList.h), the file's first node and the
// current node (tz/TzNode.h), the parts of the file's path, the file object
// that stays open while the file is locked, and the mode and state words that
// say what kind of document it is.
//
// It is not a document of the window framework: the main window's node
// document owns one, each node-server task owns one per remote client, and
// every plug-in that reads or writes topic files makes its own. A document is
// used by one thread at a time and has no mutex; between documents the file
// itself is the lock (opened for update with other writers denied, and the
// whole byte range locked while it is rewritten).
//
// The order of the virtual operations is an interface between the program and
// its plug-ins: never insert, remove or move one.
//
// Results: operations that answered TRUE/FALSE return bool; a missing name or
// node is a null pointer, documented where it occurs. Texts are 8-bit bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tz/kb/TzLineList.h"
#include "tz/kb/TzNode.h"
#include "tz/platform/File.h"
#include "tz/platform/Object.h"

class CArchive;
class CTzApp;
class CTzEList;
class CTzIndxf;
class CTzNDocLink;  // the node document that shows a topic document (tz/TzMFrame.h)
class CTzNetLink;
class CTzNetMsg;
class CTzPath;
class CTzTask;
class CTzNTask;
class CTzUser;
class TzFile;
struct TzTopicLocation;  // where a topic file lies (tz/core/TzD.h)

// Mode bits.
inline constexpr uint32_t SDOC_MODE_QUIET = 0x1;           // no message boxes, no trace lines
inline constexpr uint32_t SDOC_MODE_UPDATE_VIEW = 0x2;     // the document may change its file
inline constexpr uint32_t SDOC_MODE_BROWSE = 0x4;          // browse only
inline constexpr uint32_t SDOC_MODE_LOGGING = 0x8;         // normal logging (cleared while nodes are counted)
inline constexpr uint32_t SDOC_MODE_REMOTE = 0x10;         // the file lives on another system
inline constexpr uint32_t SDOC_MODE_REMOTE_UPDATE = 0x20;  // the other system lets this connection update
inline constexpr uint32_t SDOC_MODE_MODIFY_CONFIRMED = 0x40;
inline constexpr uint32_t SDOC_MODE_MODIFY_ASKED = 0x80;

// State bits.
inline constexpr uint32_t SDOC_STATE_MODIFIED = 0x1;
inline constexpr uint32_t SDOC_STATE_LOCKED = 0x2;          // the lock owner holds the file lock
inline constexpr uint32_t SDOC_STATE_READ_ONLY = 0x4;       // opened for reading only, or lock released
inline constexpr uint32_t SDOC_STATE_REMOTE_GRANTED = 0x20; // the other system holds the file for us
inline constexpr uint32_t SDOC_STATE_OPEN_UPDATE = 0x100;   // the next load opens for update
inline constexpr uint32_t SDOC_STATE_FILE_OPEN = 0x200;     // the file object is kept open

// Statement kinds of the scanner (mask bits and reported kinds): the pointer
// kinds of tz/TopicFormat.h plus these.
inline constexpr unsigned SDOC_SCAN_TEXT = 0x40;        // nodes with text wanted / the node has text
inline constexpr unsigned SDOC_SCAN_STOP_INNER = 0x80;  // stop at the start line of an inner node
inline constexpr int SDOC_KIND_NO_END = 0x41;           // the node's own end line did not come

class CTzSDoc : public CObject {
    TZ_DECLARE_DYNCREATE(CTzSDoc)

public:
    CTzSDoc();                        // a document of its own: update view
    explicit CTzSDoc(CTzTask* task);  // a document serving a node task
    // Logs the open and lock counters of a non-quiet update view at level 20.
    ~CTzSDoc() override;
    CTzSDoc(const CTzSDoc&) = delete;
    CTzSDoc& operator=(const CTzSDoc&) = delete;

    // Loading reads lines up to the end or a line of exactly Ctrl-Z; storing
    // writes every line with CR LF (a Ctrl-Z line as it is).
    void Serialize(CArchive& ar) override;

    // ---- virtual operations, in their fixed order -------------------------
    // The network address of a remote site into `address`.
    virtual bool GetSiteAddress(std::string& address, const std::string& site);
    virtual bool HasOwnerTask() const;
    // Does the first node's update rule let `name` (empty: the document's
    // user) change the file; `report` logs and shows a refusal.
    virtual bool CanUserModify(const std::string& name, bool report);
    virtual bool SetPath(const CTzPath& path);
    // Creates the topic file that a creation request names (bits 16-23 of
    // the type word: share level, 0 for the subject's; bits 24-31: update
    // rule; text: full path, optionally a blank and a second node) and then
    // a pointer node to it at the end of this document's file. A refusal
    // with a reason puts it in the request's first list. Nothing created
    // stays behind after a failure.
    virtual bool CreateSubjectTopic(CTzNetMsg* request);
    // The new-topic command: asks for the topic in the Knowledge Item dialog
    // and creates it here, or on the other system for a remote document.
    virtual bool BuildNewTopic(const std::string& name);
    virtual bool IsReadAllowed();
    virtual bool CanUpdate(const std::string& name, bool report);
    // Logs the text at level 10 when `log`, then shows it when messages may
    // be shown.
    virtual void ShowMessage(const std::string& text, int unused, bool log);
    virtual void GetLinkFileName(CTzNetMsg* msg);
    virtual bool IsLockedForUpdate() const;
    virtual bool IsCurrentNodeLocked() const;
    virtual bool TestState(uint32_t bits) const;
    virtual bool GetUpdateStatus(std::string& text);
    virtual bool IsRemote() const;
    virtual bool IsModified() const;
    // The lock is held, and not by another thread (asked from another thread:
    // DIS181, false).
    virtual bool IsFileLocked() const;
    virtual bool IsGroupAllowed(const std::string& name);
    virtual bool IsBusy() const;
    virtual bool IsTraceOn(int unused = 0) const;
    virtual bool IsSupportTraceOn(int unused = 0) const;
    virtual bool TestMode(uint32_t bits) const;
    virtual bool IsReadOnly();
    virtual int CountPointers();
    virtual int CountNodes();
    // The remote site; null while the document is an update view.
    virtual const std::string* GetRemoteSite() const;
    virtual void ProcessNetMessage(CTzNetMsg* msg);
    // Opens and reads a topic file of the knowledge base; parses its first node.
    virtual bool OnOpenDocument(const std::string& path);
    virtual CTzNode* GetCNode();
    // The current node after following a pointer; null when the file differs.
    virtual CTzNode* FindRNode(const std::string& file, const std::string& node, uint8_t kind, int& result);
    virtual bool UnLockThisFile(const std::string& who = {});
    virtual bool LockThisFile(const std::string& who = {});
    virtual bool ReplaceNode(const std::string& name, const std::string& text);
    virtual void SetModified(bool on);
    // The start line of the node made current (null name: not found); 0 when none.
    virtual TzLinePos FindNode(const std::string* name);
    virtual TzLinePos FindPointer(const std::string& name, bool report);
    // The start line of the named node made current, without following
    // pointers; 0 when it is not in the file or not complete.
    virtual TzLinePos LocateNode(const std::string& name);
    virtual const std::string* GetNextNodeName(TzLinePos& position);
    // From `position` (0: the first line) the next node that has what the
    // mask asks for: its name (empty when none started), `kind` as reported
    // and `position` moved past its start line. Null for a document without
    // lines or without a node object.
    virtual const std::string* ScanStatements(TzLinePos& position, int& kind, unsigned mask);
    // The name from ScanStatements when its kind is not 0, else null.
    virtual const std::string* GetNextStatement(TzLinePos& position, unsigned mask);
    // Steps through GetNextStatement until a node whose name, or whose
    // pointer's node part, equals `text` (no regard to case).
    virtual bool FindStatement(const std::string& text, std::string& name, TzLinePos& position, unsigned mask);
    // The long-line rule: the first part of a line of 78 or more characters.
    virtual std::string SplitLongLine(std::string& line, int& length);
    // Writes the changed statements of the current node (and of the first
    // node) into the lines and stores the file; releases the lock when asked.
    virtual bool SaveFile(bool unlock);
    virtual bool ChangeFile(const std::string& file, const std::string& node);
    // Opens a topic of the knowledge base by its file name.
    virtual bool OpenTopic(const std::string& name);
    virtual bool ChangeFileNode(const std::string& file, const std::string& node);
    virtual bool SetFocusArea(const std::string& text);
    virtual const std::string& GetPathName() const;
    virtual const std::string& GetFocusArea() const;
    virtual const std::string& GetGroup() const;
    virtual const std::string& GetSubject() const;
    virtual const std::string& GetDirectory() const;
    virtual const std::string& GetFileName() const;
    // The current node's name; null without a current node.
    virtual const std::string* GetNodeName() const;
    virtual void GetEditorList(std::string& text);
    virtual bool GetNodeNames(CTzEList& list);
    virtual bool GetNodeText(const std::string& name, std::string& text);
    virtual void GetFileAndNode(std::string& file, std::string& node) const;
    virtual std::string& GetPathNameRef();
    virtual std::string& GetTitleRef();
    virtual const std::string& GetTitle() const;
    virtual const std::string& GetMessages() const;
    // All characters of all lines, line ends not counted.
    virtual int GetTextLength() const;
    virtual int GetLineCount() const;
    virtual const std::string& GetSearchName() const;
    // The document becomes a new topic of the subject (empty: chosen in the
    // Knowledge Item dialog) with its first node; false, with no file left
    // behind, when it cannot be created.
    virtual bool NewDocument(const std::string& topic, const std::string& subject);
    virtual bool EndTzBWork();
    virtual bool ReleaseTzB();
    virtual bool IsTzBAvailable();
    virtual bool CutNode(const std::string& name, std::string& source);
    virtual bool InsertNode(const std::string& name);
    virtual bool CopyNode(const std::string& name, std::string& text, std::string& source);
    virtual bool PasteNode(const std::string& name, const std::string& text);
    virtual bool AddPointerHere(const std::string& target, const std::string& name);
    // Appends a pointer node; kind 'A' is an alias (a file pointer marked
    // "Special"). A lock taken here is given back.
    virtual bool AddPointer(const std::string& name, const std::string& file, const std::string& node, uint8_t kind);
    virtual bool CopyNodeSource(const std::string& name);
    virtual bool DeletePointer(const std::string& name);
    virtual bool PastePointer(const std::string& name);
    virtual bool ModifyPointer(const std::string& name, const std::string& file, const std::string& node,
                               uint8_t kind);
    virtual bool AddLLE(char flag);
    virtual bool AddIndxf(const std::string& name, const std::string& text);
    virtual bool DeleteIndxf(const std::string& name);
    virtual bool ChangeIndxf(const std::string& name, const std::string& text);
    virtual bool SetMode(uint32_t clear, uint32_t set);
    virtual bool SetMode8(bool on);
    virtual bool AppendToNode(const std::string& name, const std::string& text);
    virtual bool WriteToWorkArea(const std::string& node, const std::string& text, const std::string& topic);
    virtual bool IsWaitForServer();
    // Marks the document locked (true) or unlocked (false) by the calling
    // thread without touching the file.
    virtual bool MarkFileLocked(bool lock);

    // ---- pointers in one batch ---------------------------------------------
    // One pointer node that AddPointers appends.
    struct PointerAdd {
        std::string name;
        std::string file;
        std::string node;
        uint8_t kind = 0;
    };
    // Appends the pointer nodes as AddPointer would one by one (a name that
    // is taken or refused is passed over), with the file lock the caller
    // holds and a single save at the end; the file's bytes equal those of
    // the one-by-one adds. The number added; -1 when the lock is not held or
    // the save failed (nothing is added then).
    int AddPointers(const std::vector<PointerAdd>& pointers);

    // ---- construction and lifetime ----------------------------------------
    // End of a network session: closes the file and deletes the document.
    void Discard();

    // NewDocument for "Topic01" without a subject: the node document's new
    // document.
    bool NewDefaultDocument();

    // ---- path --------------------------------------------------------------
    // Full path, directory and file name of a knowledge-base path; true when
    // the path is empty.
    bool SetPathName(const std::string& path);
    // Directory, file name, title, group and subject of a knowledge-base path.
    void SetTopicPath(const std::string& path);
    uint16_t GetFileId() const { return m_fileId; }
    uint16_t GetDirId() const { return m_dirId; }

    // ---- files -------------------------------------------------------------
    // Reads the file's lines, opened as the state asks (for update or for
    // reading). Lines that are the file's as last read or stored - the list
    // unchanged since, the file's stamp settled then and the same now - are
    // kept instead of read again.
    bool LoadFile(const std::string& path);
    bool ReloadFile();
    // Writes all lines to the open file (which must be open for update, and
    // `path` must be the path it was opened with, case counted) under a lock
    // of its whole byte range. The file is rewritten in place through a
    // journal, so it is never left half-written.
    bool StoreFile(const std::string& path);
    // A new file object for the path: for update with other writers denied
    // (created when `create`), else for reading only. Null when both fail.
    std::unique_ptr<TzFile> OpenFile(const std::string& path, bool forUpdate, bool create);
    bool DeleteContents();
    void ReportFileException(const std::string& path, bool saving);
    void SetNewFileState(bool on);
    // Creates a new empty file and keeps it open as the document's file.
    bool CreateNewFile(const std::string& path);
    // Creates a topic file for a knowledge-base path with its first node.
    bool CreateTopic(CTzPath& path);
    void CloseFile();
    TzFile* GetFileObject() const { return m_file.get(); }
    // Is the path a topic file of the knowledge base; sets the file identity.
    bool CheckFileInTzB(const std::string& path);
    // The path the open file was opened with; empty while none is open.
    const std::string& GetFilePath() const { return m_filePath; }

    // ---- nodes -------------------------------------------------------------
    CTzNode* GetFirstNodePointer();
    // The current-node object, cleared, with the first node as parent.
    CTzNode* GetCNodePointer();
    // The node object to fill for a name and kind byte.
    CTzNode* GetNodePointer(const std::string& name, unsigned kinds);
    CTzNode* GetCurrentNode() const { return m_node; }
    // Fills the current node from the file by name ("*": any; empty: the first).
    void FindFNode(const std::string& name);
    // The line at `position` (0: the first line) into `text`, and `position`
    // moved to the next line (0 after the last). False without lines.
    bool GetNextLine(std::string& text, TzLinePos& position);
    // As GetNextLine, but 0 starts at the current node's start line and the
    // position becomes 0 after the node's end line.
    bool GetNextNodeLine(std::string& text, TzLinePos& position);

    // ---- scanning ----------------------------------------------------------
    void ScanFirstNode();
    void ResetScan();
    void CountLevelTo(TzLinePos position);
    // The text between the first "(" and the last ")" of the line in hand
    // (the line a scan took last).
    const std::string& GetStatementArgument();
    TzLinePos GetNodeEndPos();
    TzLinePos FindNodeEnd();
    TzLinePos FindEmbedPosition(int count);
    bool CollectIndexEntry();
    // The index entries become those of every node of the current topic, in
    // file order (the entries found before, of this or other topics, go);
    // the current node is found again. The number of entries.
    size_t CollectTopicIndexEntries();
    const std::vector<std::unique_ptr<CTzIndxf>>& GetIndexEntries() const { return m_indexEntries; }

    // ---- editing -----------------------------------------------------------
    // A new node from the node template inside the current node, before the
    // inner start line or end line that follows its text line `textLine`.
    bool InsertEmbeddedNode(const std::string& name, int textLine);
    // Replaces every line by the lines of `text` (a last line without a line
    // end is kept) and finds the current node again; needs the lock for
    // update and the exact file name.
    bool ReplaceFile(const std::string& file, const std::string& text);

    // ---- writing back ------------------------------------------------------
    // The current node's text in place of its old text lines: the lines that
    // differ from the text as the file holds it (inner nodes' text lines
    // included) are replaced where they stand.
    bool ReplaceNodeLines();
    bool RemoveNodeText(const std::string& name);
    // Appends the current node as a pointer node (start, pointer, end,
    // separator) and files it in the pointer list.
    bool InsertPointer();
    // Removes the current pointer node's lines (and its separator line) and
    // its entry in the link table.
    bool RemovePointer();
    // Did the last scan find its node outside any other node.
    bool IsScanBalanced() const;

    // ---- locking, states, messages ----------------------------------------
    bool CheckModifyAccess();
    bool SetState(uint32_t clear, uint32_t set);
    // One mode bit each: set when `on`, else cleared.
    bool SetBrowseOnly(bool on);
    bool SetRemote(bool on);
    bool SetRemoteUpdate(bool on);
    // On: browse only off and the remote grant (state 0x20) on; off: the
    // reverse. True.
    bool SetUpdateAllowed(bool on);
    // A remote document that the other system granted: the current node is
    // marked locked; false otherwise.
    bool MarkRemoteNodeLocked(const std::string& who = {});
    // Clears the current node's locked mark; true.
    bool MarkNodeUnlocked(const std::string& who = {});
    // The current node's author; when it has none, the first node's.
    void GetNodeAuthor(std::string& text) const;
    bool RefreshCurrentNode();
    bool CanShowMessages() const;
    void AddMessage(const std::string& text);
    CTzUser* GetUser();
    void SetNDoc(CTzNDocLink* nodeDocument) { m_nodeDoc = nodeDocument; }
    // The node task whose session user every right is checked against
    // (instead of the application's user); null for none.
    void SetSessionTask(CTzNTask* task) { m_sessionTask = task; }
    CTzNDocLink* GetNDoc() const { return m_nodeDoc; }
    void SetStructureModified();
    // "TzB Open Count %d, Lock Counts %d/%d".
    void GetOpenCounts(std::string& text) const;
    uint32_t GetMode() const { return m_mode; }
    uint32_t GetState() const { return m_state; }
    void SetBusy(bool busy) { m_busy = busy ? 1 : 0; }

    // ---- remote documents --------------------------------------------------
    bool RequestReadForUpdate();
    bool ReleaseReadForUpdate();
    bool SendReplaceFile();
    bool SendReleaseFile();
    // Asks the other system for a file and node.
    bool RequestNetFile(const std::string& file, const std::string& node);
    void SetWaitForServer();
    void RelWaitForServer(bool ok);

    // ---- remote access, client side (TzSDocAccess.cpp, TzSDocReply.cpp) ----
    // Requests travel through the link when one is set, else through the node
    // document; a synchronous request reads its reply only through a link,
    // which bounds the wait. The link is not owned.
    void SetNetLink(CTzNetLink* link) { m_netLink = link; }
    CTzNetLink* GetNetLink() const { return m_netLink; }
    // Opens a file and node of another system (of this one when `site` is
    // empty): true when the file was opened locally or the node document
    // started its client connection, which then logs on and hands every
    // reply to ProcessNetMessage.
    bool AccessRSOSite(const std::string& host, const std::string& file, const std::string& node,
                       const std::string& site);
    // GET_FILE, or GET_FILE_UPD in remote-update mode after a yes to the
    // modify question. With the busy byte set the reply is awaited (at most
    // kReplyWaitSeconds) and handled: true when a reply came and was taken.
    // Without it the reply comes later: false.
    bool RequestFile(const std::string& file, const std::string& node);
    // CREATE_FILE for a remote document whose update is granted or confirmed;
    // true when sent.
    bool RequestCreateFile(const std::string& file, const std::string& node);
    // May the user modify the remote knowledge base (asked through the
    // prompt plug-in at most once a document when the answer is to stand).
    bool AskModifyRemote();
    // Reply handlers, called by ProcessNetMessage; each takes the received
    // message and says whether the reply was a success.
    bool OnLogonReply(CTzNetMsg* msg);
    bool OnConnectLogonReply(CTzNetMsg* msg);
    bool OnClientLogonReply(CTzNetMsg* msg);
    bool OnServiceRequest(CTzNetMsg* msg);
    bool ReplaceNetFile(CTzNetMsg* msg);
    bool OnLockReleasedReply(CTzNetMsg* msg);
    bool OnRemoteOperationReply(CTzNetMsg* msg);
    // The groups the other system grants this document's session; they never
    // change the local user's membership.
    const std::vector<std::string>& GetRemoteGroups() const { return m_remoteGroups; }
    // In a remote document: is the session a member of the group; elsewhere
    // the local user's membership.
    bool IsSessionGroupMember(const std::string& group);
    // Whether the session's user may read the topics of a subject of that
    // share level and group, by the rule of a node whose levels are both the
    // share level (what lists answered to a remote user may name).
    bool IsSubjectReadAllowed(int shareLevel, const std::string& group);
    static constexpr int kReplyWaitSeconds = 30;

    // The class-name text ("TzSDoc") by which plug-ins recognise a topic
    // document they are handed.
    const std::string& GetObjectName() const { return m_objectName; }

    // ---- the lines ---------------------------------------------------------
    const TzLineList& Lines() const { return m_lines; }
    TzLineList& Lines() { return m_lines; }

    // Opens a topic whose place is known already (its directory number, file
    // id and full path, as a table build found them): neither the path table
    // nor the file table is looked up or changed.
    bool OpenLocatedTopic(const TzTopicLocation& where);

private:
    void Init();
    bool IsOwnerThread() const;
    bool HasOtherOwner() const;
    void SetOwner(bool owned);
    void Timing(const char* edge, const std::string& what, int level, uint32_t supportBit) const;

    // Opening and storing (TzSDocFile.cpp).
    // The steps of OnOpenDocument. The file identity is taken from `where`
    // when the topic was resolved already, else from CheckFileInTzB(path).
    bool OpenDocument(const TzTopicLocation* where, const std::string& path);
    // The file identity of a resolved topic: ids, full path and its parts.
    void TakeLocation(const TzTopicLocation& where);
    // The path SaveFile stores to: the open file's own path when the
    // document's full path names that file (the two may be spelt in different
    // case, as when a new topic's path and the path table's folder differ),
    // else the document's full path.
    const std::string& SavePath() const;
    bool Send(CTzNetMsg& msg, const char* peer = "Clt");
    std::string NodeRequestText() const;
    // Marks the current node waiting and sends; a failed send ends the wait
    // as failed at once.
    bool SendRequest(CTzNetMsg& msg);
    // Reads the reply of a synchronous request into `msg` within the bounded
    // wait; false (logged and shown) when none came.
    bool ReceiveReply(CTzNetMsg& msg);
    // The dispatch of ProcessNetMessage: whether the message was taken.
    bool DispatchNetMessage(CTzNetMsg* msg);
    bool TakeLogonReply(CTzNetMsg* msg, const char* code, bool requestFile);
    void TellViews(int hint, CTzNetMsg* msg);

    // Makes a line the line in hand of a scan; its text.
    std::string_view TakeScanLine(TzLinePos pos);
    // Scans the file from its first line for the first node whose start line
    // `wanted` accepts (see CTzNode::ParseStart) and fills `node` up to its
    // end line, counting the nesting on the way. With `markLateStatements` a
    // start line inside the node, or an inner end line after node text,
    // marks a statement after text.
    void ScanForNode(CTzNode& node, std::string& wanted, bool markLateStatements);
    // The part of that scan before the node starts, over the start and end
    // lines alone: the line after the node's start line, or 0 when no start
    // line is accepted.
    TzLinePos ScanToNodeStart(CTzNode& node, std::string& wanted);

    // Finding.
    // A pointer to another workstation: opens a remote view of it.
    void OpenRemotePointer(CTzNode& node);
    // Counts the scanner's statements of one kind, keeping the current node.
    int CountStatements(unsigned mask, int kind);

    // Editing.
    // Writes the node template after `after` (0: at the front) or, when
    // `before` is given, its start line before `before`, and makes the
    // current node the new node.
    bool InsertTemplate(const std::string& name, TzLinePos after, TzLinePos before);
    // Does the current node carry this name and is it a whole node of the file.
    bool IsCurrentCompleteNode(const std::string& name) const;
    // Takes the file lock for an edit of the named current node; the node
    // must still be there after the lock's re-read.
    bool LockForEdit(const std::string& name);
    // Inserts the lines of a text after `after`, parsing each into the node.
    void PasteLines(const std::string& text, TzLinePos after);

    // Pointers and index statements.
    enum class IndxfEdit { Add, Change, Delete };
    bool EditIndxf(const std::string& name, const std::string& text, IndxfEdit edit);
    // The link rule: the current node goes to the link table with flag '8'
    // unless it is a file pointer into another file and the user keeps no
    // links of those.
    void AddPointerLink(uint8_t kind, const std::string& file);

    // Creating topics (TzSDocCreate.cpp).
    struct NewTopic;
    // The file-table entry of a new file, and its ids for this document;
    // true when the table has it.
    bool AddNewFileEntry(const NewTopic& topic);
    // Gives the new, locked, empty file its first node named after the title.
    bool WriteFirstNode(const NewTopic& topic);
    // Creates the topic file of a creation request in this unused document,
    // with its first node and the extra node; a failure takes it back.
    bool BuildSubjectTopic(const NewTopic& topic);
    // The link-table entries of the nodes BuildSubjectTopic made.
    void AddSubjectTopicLinks(const NewTopic& topic);
    // Takes back a file that this document created: closes and deletes it,
    // and drops its file-table entry when the table grew since.
    void DiscardNewFile(const NewTopic& topic);

    // Writing back.
    bool WriteNode(CTzNode& node);
    bool WritePointer(CTzNode& node);
    void WriteStatements(CTzNode& node);
    void PutLine(CTzNode& node, TzNodeLine which, const std::string& text, TzLinePos anchor);
    void DropLine(CTzNode& node, TzNodeLine which);
    void RefreshLinePositions(CTzNode& node);
    bool RemovePointerLine(CTzNode& node);

    std::string m_objectName = "TzSDoc";
    std::vector<std::unique_ptr<CTzIndxf>> m_indexEntries;
    uint8_t m_busy = 0;
    CTzNode* m_node = nullptr;  // the current node: one of the two below
    std::unique_ptr<CTzNode> m_firstNode;
    std::unique_ptr<CTzNode> m_cNode;
    CTzApp* m_app = nullptr;
    CTzUser* m_user = nullptr;
    CTzTask* m_task = nullptr;
    CTzNTask* m_sessionTask = nullptr;
    std::unique_ptr<TzFile> m_file;
    std::string m_filePath;  // the path m_file was opened with
    // The file as the lines were last read from or stored to it, and the
    // lines' version then; m_linesStamped is false while there is none. A
    // store whose stamp is not settled keeps the bytes it wrote, so that the
    // next load compares them with the file instead of parsing it again.
    TzFileStamp m_linesStamp;
    uint64_t m_linesStampVersion = 0;
    bool m_linesStamped = false;
    std::string m_storedBytes;
    bool m_keepsStoredBytes = false;
    bool LinesMatchFile(const TzFileStamp& now);
    void StampLines(const TzFileStamp* stamp, std::string* stored = nullptr);
    CTzNDocLink* m_nodeDoc = nullptr;
    uint32_t m_mode = 0;
    TzLineList m_lines;
    std::string m_focusArea;
    int m_lineIndex = 0;
    std::string m_messageBuffer;
    std::string m_statementArgument;
    std::string m_topicName;
    std::string m_workText;
    uint32_t m_state = 0;
    bool m_hasOwner = false;
    std::thread::id m_owner;  // the thread that holds the lock
    std::string m_fileName;
    std::string m_directory;
    std::string m_path;
    std::string m_group;
    std::string m_subject;
    std::string m_title;
    uint16_t m_fileId = 0;
    uint16_t m_dirId = 0;
    std::string m_remoteSite;
    std::string m_rsoHost;   // remembered by AccessRSOSite
    std::string m_rsoFile;   // the file and node last requested
    std::string m_rsoNode;
    std::vector<std::string> m_remoteGroups;
    CTzNetLink* m_netLink = nullptr;
    std::string m_messages;
    std::string m_focusSubject;
    std::string m_searchName;
    std::string m_wantedName;
    // Scan state.
    TzLinePos m_scanPos = 0;      // the next line to read
    TzLinePos m_linePos = 0;      // the line in hand
    TzLinePos m_topStartPos = 0;  // start line of the last node begun at level 0
    int m_startCount = 0;
    int m_firstStartLevel = 0;
    int m_endCount = 0;
    int m_topStartCount = 0;
    // Counters.
    uint32_t m_openCount = 0;
    uint32_t m_lockCount = 0;
    uint32_t m_lockRefusals = 0;
};
