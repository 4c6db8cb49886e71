// One node of a topic file in memory: its name, the values of its statements,
// its pointer and its text, the positions of its statement lines in the file
// (so that a changed statement can be written back in place) and a word of
// flags and change bits. A node is filled by its line parser from the lines of
// a topic file, or from a text (LoadNode), and is changed only through the
// setters, which check the name, the origin in the file and the file lock and
// record what changed.
//
// Line positions (TzLinePos) are the topic document's handles of lines in its
// list of lines: the document decides what a value means; the node only keeps
// them and hands them back. 0 means "no such line". A node filled from a text
// has none.
//
// Names are compared without regard to case unless an operation says
// otherwise. Operations the original framework answered with TRUE/FALSE return
// bool; a missing result is a null pointer (documented where it occurs).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tz/kb/TzLStr.h"
#include "tz/platform/Object.h"

class CTzEList;
class CTzSDoc;
class CTzTask;
class CTzUser;

// A line's handle in the topic document's list of lines; 0 = none.
using TzLinePos = int;

// Flags word of a node.
inline constexpr uint32_t TZNODE_LOCKED = 0x1;       // the document holds the file lock
inline constexpr uint32_t TZNODE_UNAVAILABLE = 0x2;  // the last remote request failed
inline constexpr uint32_t TZNODE_WAIT_SERVER = 0x4;  // a remote request is outstanding
// Change bits, one per value the writer puts back into the file.
inline constexpr uint32_t TZNODE_CHG_BDATE = 0x100;
inline constexpr uint32_t TZNODE_CHG_CDATE = 0x200;
inline constexpr uint32_t TZNODE_CHG_TITLE = 0x400;
inline constexpr uint32_t TZNODE_CHG_AUTHOR = 0x800;
inline constexpr uint32_t TZNODE_CHG_EDITOR = 0x1000;
inline constexpr uint32_t TZNODE_CHG_COPYRIGHT = 0x2000;
inline constexpr uint32_t TZNODE_CHG_ACCESS = 0x4000;
inline constexpr uint32_t TZNODE_CHG_CURSOR = 0x8000;
inline constexpr uint32_t TZNODE_CHG_SECLVL = 0x10000;
inline constexpr uint32_t TZNODE_CHG_STATUS = 0x20000;
inline constexpr uint32_t TZNODE_CHG_INDXF = 0x40000;
inline constexpr uint32_t TZNODE_CHG_AUTOWRAP = 0x80000;
inline constexpr uint32_t TZNODE_CHG_POINTER = 0x100000;
inline constexpr uint32_t TZNODE_CHG_TEXT = 0x200000;
inline constexpr uint32_t TZNODE_CHG_MASK = 0x3FFF00;

// The recorded line of each statement.
enum class TzNodeLine {
    Start, Win, Title, CDate, Copyright, BDate, Indxf, Author, Access, Cursor, Editor, SecLvl,
    LastText, Status, End, Pointer,
    Count
};

class CTzNode : public CObject {
    TZ_DECLARE_DYNCREATE(CTzNode)
    // The topic document scans, writes back and edits its nodes in place.
    friend class CTzSDoc;

public:
    CTzNode();                          // logs MGS100 at level 52
    explicit CTzNode(CTzTask* task);    // a node serving a network task
    ~CTzNode() override;                // logs MGS999 at level 52 with TZOPT_TEST

    // ---- virtual operations, in their fixed order -------------------------
    virtual bool IsDated() const;   // usable and has a beginning date
    virtual bool IsUsable() const;  // has a name and a non-empty text
    // Fills the node from a text of CR LF lines; false for an empty text.
    virtual bool LoadNode(const std::string& text);
    // The security level of the file's first node and of this node.
    virtual void GetAccessLevels(int8_t& parentLevel, int8_t& ownLevel) const;
    virtual void SetDoc(CTzSDoc* doc);
    virtual void SetTextFlags(uint32_t clear, uint32_t set);
    virtual bool SetFlags(uint32_t clear, uint32_t set);
    virtual bool TestFlags(uint32_t mask) const;
    virtual int GetTextLength() const;
    virtual bool IsWaitForServer() const;
    virtual bool IsNodeAvailable() const;
    virtual bool HasStatementAfterText() const;
    virtual void GetStatistics(std::string& out);
    // The text from position up to the next LF (CRs dropped); moves position
    // past it. False when position is outside the text.
    virtual bool GetNextTextLine(int& position, std::string& out) const;
    virtual const std::string& GetMessage() const;
    // The cursor position; false when the node has no ";cursor(" line (the
    // name is not checked).
    virtual bool GetCursor(const std::string& name, int& position) const;
    virtual const std::string& GetIndexValue() const;  // index node
    virtual const std::string& GetIndexKey() const;    // index file
    virtual const std::string& GetIndxf() const;       // whole index text
    // Title (else name), a blank, creation date (else beginning date).
    virtual void GetCaption(std::string& out) const;
    // The author, or the parent's; "&Owner" resolved to the owner's name.
    virtual void GetAuthor(std::string& out) const;
    virtual const std::string& GetEditor() const;
    virtual const std::string& GetCDate() const;
    virtual const std::string& GetBDate() const;
    // The whole text when name equals the node's name exactly (case counts).
    virtual bool GetNodeText(const std::string& name, std::string& out) const;
    virtual void GetFileAndName(std::string& file, std::string& name) const;
    virtual const std::string& GetFileName() const;
    virtual const std::string& GetNodeName() const;
    virtual const std::string& GetTitle() const;
    virtual uint8_t GetPointerType() const;
    // The same operation in the following slot, kept so that the slots after
    // it stay where plug-ins expect them.
    virtual uint8_t GetPointerTypeAgain() const;
    virtual const std::string& GetRemoteSystem() const;
    virtual const std::string& GetPointerFile() const;
    virtual const std::string& GetPointerNode() const;
    // Both parts and the kind (128 when a remote system is named); true.
    virtual bool GetPointer(std::string& first, std::string& second, uint8_t& kind) const;
    // Line n (from 0) of the text that is not a statement line, for the node
    // of that name read from a file with its end; null otherwise. The pointer
    // stays valid until the next call.
    virtual const std::string* GetNthTextLine(const std::string& name, int n);
    virtual bool InsertText(const std::string& name, int n, const std::string& text);
    virtual bool SetBDate(const std::string& name, const std::string& date);
    virtual bool SetCDate(const std::string& name, const std::string& date);
    virtual bool SetTitle(const std::string& name, const std::string& text);
    virtual bool ChangePointer(const std::string& name, const std::string& text, uint8_t kind);
    virtual bool RemovePointer(const std::string& name);
    virtual bool SetPointer(const std::string& name, const std::string& text, uint8_t kind);
    virtual bool SetCursor(const std::string& name, int position, bool force);

    // ---- other getters -----------------------------------------------------
    // The owning task's user, else the application's current user; may be null.
    CTzUser* GetUser() const;
    bool IsLocked() const { return (m_flags & TZNODE_LOCKED) != 0; }
    // The node's own rule and true for the file's first node; else the
    // parent's rule and false.
    bool GetAccessRule(std::string& out) const;
    // The letter ("y"/"n" as "Y"/"N"); true when the node has a ";win()" line.
    bool GetAutoWrap(char& letter) const;
    // True when the node has a ";status:" line.
    bool GetStatus(std::string& out) const;
    // The name of a ";start(" or ";end(" line; true when the line is one of
    // them with a closing parenthesis.
    static bool GetStartEndName(std::string_view line, std::string& out);
    const std::string& GetAuthorText() const { return m_author; }
    const std::string& GetUpdateRule() const { return m_updateRule; }
    const std::string& GetCopyright() const { return m_copyright; }
    const std::string& GetStatusText() const { return m_status; }
    int8_t GetSecLevel() const { return m_secLevel; }
    const std::vector<std::string>& GetEditorHistory() const { return m_editorHistory; }
    const std::string& GetEditorSince() const { return m_editorSince; }
    const std::string& GetEditorLast() const { return m_editorLast; }
    const CTzLStr& GetText() const { return m_text; }
    // The text for an edit in place by the lock holder, who then marks the
    // text changed (SetFlags(0, TZNODE_CHG_TEXT)) so that the save writes it.
    CTzLStr& EditText() { return m_text; }
    uint32_t GetFlags() const { return m_flags; }
    CTzNode* GetParent() const { return m_parent; }

    // Parser state.
    bool IsStarted() const { return m_started; }
    bool IsEnded() const { return m_ended; }
    bool HasTextSeen() const { return m_textSeen; }
    bool IsComplete() const { return m_complete; }
    bool HasPointer() const { return m_pointerPresent; }
    bool IsProgramPointer() const { return m_programPointer; }
    bool IsWebPointer() const { return m_webPointer; }
    bool IsTablePointer() const { return m_tablePointer; }
    TzLinePos GetLinePos(TzNodeLine which) const { return m_linePos[static_cast<int>(which)]; }

    // ---- flags and links ---------------------------------------------------
    void SetLocked(bool on);
    bool SetParent(CTzNode* node);
    void SetFileName(const std::string& fileName) { m_fileName = fileName; }
    // The index of the line being parsed, used in messages.
    void SetLineNumber(int lineNumber) { m_lineNumber = lineNumber; }

    // ---- setters that are not virtual -------------------------------------
    bool SetCDateNow(const std::string& name);
    bool SetAuthor(const std::string& name);
    bool SetEditor(const std::string& name);
    bool SetCopyright();
    // 0 or 1 "update=author", 2 "update=group", 3 "update=any".
    bool SetUpdateRule(int rule);
    bool SetSecLevel(const std::string& name, int8_t level);
    bool SetStatus(const std::string& name, const std::string& text);
    bool SetAutoWrap(char letter);

    // ---- parsing -----------------------------------------------------------
    // Parses one line at its position (0 when there is none); pointerMask
    // enables the pointer statements by kind (";show()" is always parsed). A
    // start line is taken with the node's own name as the wanted name (any
    // name while the node has not started).
    void ParseLine(std::string_view line, TzLinePos position, unsigned pointerMask);
    // The start statement: wanted "*" takes any name; an empty wanted name
    // takes the first name met and returns it in `wanted`; any other name must
    // match. True when the node was (re)started by this line.
    bool ParseStart(std::string_view line, TzLinePos position, std::string& wanted);
    // False only where ParseStart would surely turn the start line away for
    // the name `wanted`, which is neither empty nor "*" and holds no NUL: a
    // quick look at the name's length and last byte before the full parse.
    static bool StartLineMayName(std::string_view line, const std::string& wanted);
    // The end statement: records the end position; true when the line ends
    // this node (the node is then marked ended, and complete without pointer).
    bool ParseEnd(std::string_view line, TzLinePos position);
    // Clears every statement value, the text, the parser marks, the line
    // positions and every flag but the lock; keeps links, file name, message,
    // log text and line number.
    void Reset();

    // ---- other operations --------------------------------------------------
    // Copies the text of a node read from a file (start and end recorded) into
    // out, each line ended by CR LF, and adds every word between two "^" or
    // two "~" (at most 254 characters, not across a line end) to the list.
    void GetTextLinks(std::string& out, CTzEList& list) const;
    // Replaces the editor's history entry (if any) with "[since - last] name"
    // at the end of the history.
    void AddEditorEntry(const std::string& name, const std::string& since, const std::string& last);
    // The dated notes pointer: this month's notes topic and today's date.
    static void GetNotesFileName(std::string& file, std::string& node);

    // The words of a text between two "^" or two "~", in order of appearance,
    // as GetTextLinks collects them.
    static std::vector<std::string> CollectMarkedWords(const std::string& text);

private:
    void Init();
    bool NameMatches(const std::string& name) const;
    bool FromFile() const { return GetLinePos(TzNodeLine::Start) != 0; }
    void SetLinePos(TzNodeLine which, TzLinePos position) { m_linePos[static_cast<int>(which)] = position; }
    void MarkChanged(uint32_t bit) { m_flags |= bit; }
    bool Refuse(const std::string& message, int logLevel);
    bool NamesOwnFile(const std::string& file) const;
    void SplitPointerText(const std::string& text);
    void ReportBadLine(const std::string& message);

    // One handler per statement.
    void TakeText(std::string_view line, TzLinePos position);
    void TakeTitle(std::string_view line, TzLinePos position);
    void TakeFirst(std::string& value, TzNodeLine which, const std::string& arg, TzLinePos position);
    void TakeAccess(std::string_view line, TzLinePos position);
    void TakeCopyright(std::string_view line, TzLinePos position);
    void TakeEditor(std::string_view line, TzLinePos position);
    void TakeIndxf(std::string_view line, TzLinePos position);
    void TakeCursor(std::string_view line, TzLinePos position);
    void TakeSecLvl(std::string_view line, TzLinePos position);
    void TakeWin(std::string_view line, TzLinePos position);
    void TakePointer(std::string_view line, TzLinePos position, uint8_t kind, size_t offset);

    std::string m_lineBuffer;  // the line last returned by GetNthTextLine
    uint32_t m_flags = 0;
    CTzSDoc* m_doc = nullptr;
    CTzTask* m_task = nullptr;
    CTzNode* m_parent = nullptr;
    int m_lineNumber = 0;
    char m_autoWrap = ' ';
    std::string m_logText;
    std::string m_message;
    std::string m_fileName;
    std::string m_name;
    uint8_t m_pointerKind = 0;
    std::string m_cDate;
    std::string m_bDate;
    std::string m_title;
    std::string m_indexText;
    std::string m_author;
    std::string m_editor;
    std::string m_editorSince;
    std::string m_editorLast;
    std::vector<std::string> m_editorHistory;
    std::string m_status;
    std::string m_copyright;
    std::string m_updateRule;
    int m_cursor = -1;
    int8_t m_secLevel = 0;
    CTzLStr m_text;
    bool m_programPointer = false;
    bool m_webPointer = false;
    bool m_tablePointer = false;
    bool m_pointerPresent = false;
    std::string m_pointerFirst;
    std::string m_pointerSecond;
    std::string m_indexFile;
    std::string m_indexNode;
    std::string m_remoteSystem;
    bool m_started = false;
    bool m_ended = false;
    bool m_textSeen = false;
    bool m_complete = false;
    bool m_stmtAfterText = false;
    TzLinePos m_linePos[static_cast<int>(TzNodeLine::Count)] = {};
};
