#include "tz/kb/TzNode.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzBOwner.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzString.h"
#include "tz/core/TzUser.h"
#include "tz/platform/Clock.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzNode, CObject)

namespace {

constexpr const char* kDefaultCopyright = "(c)Copyright yyyy TzB Owner, Owner City, State";
constexpr const char* kOwnerAuthor = "&Owner";
constexpr size_t kMaxMarkedWord = 254;


// The argument of a statement line from the reader's offset on (empty when
// the line ends before it).
std::string Arg(std::string_view line, size_t offset) {
    return offset < line.size() ? std::string(line.substr(offset)) : std::string();
}

bool IsAsciiLetter(unsigned char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }

// Two different bytes of names, compared as tz::EqualNoCaseToNul compares
// them.
bool SameLetterNoCase(unsigned char a, unsigned char b) {
    // Digits, signs and the end of a name are their own lower case in every
    // locale: no need to ask it.
    if ((a | b) < 0x80 && !IsAsciiLetter(a) && !IsAsciiLetter(b)) return false;
    return std::tolower(a) == std::tolower(b);
}

// A name as the file holds it against a name in hand, compared as
// tz::EqualNoCaseToNul compares them: up to the first NUL of each, no regard to case.
bool EqualNameNoCase(const std::string& a, std::string_view b) {
    // Equal bytes go by a word at a time up to the first byte where the
    // names part (a NUL among them ends both names alike); from there on a
    // byte at a time.
    size_t from = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101u;
        constexpr uint64_t kHighs = 0x8080808080808080u;
        const size_t common = std::min(a.size(), b.size());
        for (; from + 8 <= common; from += 8) {
            uint64_t x;
            uint64_t y;
            std::memcpy(&x, a.data() + from, 8);
            std::memcpy(&y, b.data() + from, 8);
            // The lowest flagged byte is the first NUL of x.
            const uint64_t nuls = (x - kOnes) & ~x & kHighs;
            const uint64_t diff = x ^ y;
            const uint64_t parted = diff != 0 ? uint64_t(0x80) << (std::countr_zero(diff) & ~7) : 0;
            if (nuls != 0 && (parted == 0 || std::countr_zero(nuls) < std::countr_zero(parted))) return true;
            if (parted != 0) {
                from += static_cast<size_t>(std::countr_zero(diff)) / 8;
                break;
            }
        }
    }
    for (size_t i = from;; ++i) {
        const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : '\0');
        const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : '\0');
        if (ca == cb) {
            if (ca == 0) return true;
        } else if (!SameLetterNoCase(ca, cb)) {
            return false;
        }
    }
}

std::string Today() { return tz::FormatNow("%x"); }

// A node of a document connected to another workstation shows "&Owner" as
// "TzB Owner".
bool IsRemoteDocument(const CTzSDoc* doc) { return doc->IsRemote(); }

}  // namespace

// ---------------------------------------------------------------- lifecycle

CTzNode::CTzNode() {
    TzLog("MGS100 CTzNode Constructor.", 52);
    Init();
}

CTzNode::CTzNode(CTzTask* task) : m_task(task) { Init(); }

CTzNode::~CTzNode() {
    if (TzIsOpt(TZOPT_TEST)) TzLog("MGS999 TzNode is released.", 52);
}

void CTzNode::Init() {
    m_parent = this;
    Reset();
}

void CTzNode::Reset() {
    m_flags &= TZNODE_LOCKED;
    m_name.clear();
    m_pointerKind = 0;
    m_cDate.clear();
    m_bDate.clear();
    m_title.clear();
    m_indexText.clear();
    m_indexFile.clear();
    m_indexNode.clear();
    m_author.clear();
    m_editor.clear();
    m_editorSince.clear();
    m_editorLast.clear();
    m_editorHistory.clear();
    m_status.clear();
    m_copyright.clear();
    m_updateRule.clear();
    m_cursor = -1;
    m_secLevel = 0;
    m_autoWrap = ' ';
    m_pointerFirst.clear();
    m_pointerSecond.clear();
    m_remoteSystem.clear();
    m_programPointer = m_webPointer = m_tablePointer = m_pointerPresent = false;
    m_started = m_ended = m_textSeen = m_complete = m_stmtAfterText = false;
    for (auto& p : m_linePos) p = 0;
    m_text.Clear();
    if (CTzUser* user = GetUser()) m_text.SetOptions(0, user->GetNDocOpt());
}

CTzUser* CTzNode::GetUser() const {
    // A node serving a network task works for that task's user; the task
    // module hands it over. Nodes of the user-interface thread use the
    // application's current user.
    CTzApp* app = TzGetApp();
    return app ? app->GetUser() : nullptr;
}

// ---------------------------------------------------------------- parsing

void CTzNode::ParseLine(std::string_view line, TzLinePos position, unsigned pointerMask) {
    if (line.empty() || line[0] != ';') {
        TakeText(line, position);
        return;
    }
    if (m_textSeen) m_stmtAfterText = true;
    const tz::TopicKeyword* k = tz::MatchStatement(line, pointerMask);
    if (!k || (k->needsStart && !m_started)) return;
    switch (k->stmt) {
    case tz::TopicStmt::Start: {
        std::string wanted = m_started ? m_name : std::string();
        ParseStart(line, position, wanted);
        break;
    }
    case tz::TopicStmt::End: ParseEnd(line, position); break;
    case tz::TopicStmt::Title: TakeTitle(line, position); break;
    case tz::TopicStmt::BDate: TakeFirst(m_bDate, TzNodeLine::BDate, Arg(line, k->offset), position); break;
    case tz::TopicStmt::CDate: TakeFirst(m_cDate, TzNodeLine::CDate, Arg(line, k->offset), position); break;
    case tz::TopicStmt::Access: TakeAccess(line, position); break;
    case tz::TopicStmt::Author:
        TakeFirst(m_author, TzNodeLine::Author, tz::TrimmedLeft(Arg(line, k->offset)), position);
        break;
    case tz::TopicStmt::Copyright: TakeCopyright(line, position); break;
    case tz::TopicStmt::Editor: TakeEditor(line, position); break;
    case tz::TopicStmt::Indxf: TakeIndxf(line, position); break;
    case tz::TopicStmt::Cursor: TakeCursor(line, position); break;
    case tz::TopicStmt::SecLvl: TakeSecLvl(line, position); break;
    case tz::TopicStmt::Status: TakeFirst(m_status, TzNodeLine::Status, Arg(line, k->offset), position); break;
    case tz::TopicStmt::Win: TakeWin(line, position); break;
    case tz::TopicStmt::File:
    case tz::TopicStmt::Dbf:
    case tz::TopicStmt::Htm:
    case tz::TopicStmt::Run:
    case tz::TopicStmt::Show: TakePointer(line, position, k->pointerKind, k->offset); break;
    }
}

bool CTzNode::ParseStart(std::string_view line, TzLinePos position, std::string& wanted) {
    // The name is looked at where it stands and copied only when taken.
    const size_t close = line.rfind(')');
    if (close == std::string_view::npos || close < 7) {
        TzLog("DIE111 Start Name Invalid on line:" + std::to_string(m_lineNumber) + " in '" + m_fileName + "'.", 10);
        TzLog(std::string(line), 10);
        return false;
    }
    const std::string_view name = line.substr(7, close - 7);
    // Most start lines a find passes name another node: they are turned
    // away before anything is copied.
    const bool any = wanted.size() == 1 && wanted[0] == '*';
    if (!any && !wanted.empty() && !EqualNameNoCase(wanted, name)) return false;
    std::string spelling(any || wanted.empty() ? name : std::string_view(wanted));
    if (wanted.empty()) wanted = name;
    Reset();
    m_started = true;
    m_name = spelling;
    SetLinePos(TzNodeLine::Start, position);
    return true;
}

bool CTzNode::StartLineMayName(std::string_view line, const std::string& wanted) {
    // Only the usual start line, ending at the name's ')', is judged here;
    // any other is left to ParseStart.
    if (line.size() < 8 || line.back() != ')') return true;
    const std::string_view name = line.substr(7, line.size() - 8);
    const size_t length = wanted.size();
    // A name shorter than the wanted one, or longer and going on past it,
    // ends elsewhere than the wanted name does (its NUL, if any, ends it
    // sooner still); else their last bytes must match.
    if (name.size() < length || (name.size() > length && name[length] != '\0')) return false;
    const auto a = static_cast<unsigned char>(wanted[length - 1]);
    const auto b = static_cast<unsigned char>(name[length - 1]);
    return a == b || SameLetterNoCase(a, b);
}

bool CTzNode::ParseEnd(std::string_view line, TzLinePos position) {
    SetLinePos(TzNodeLine::End, position);
    std::optional<std::string> name = tz::ParenArgument(line, 5);
    if (!name) {
        TzLog("DAX116 End Stmt Invalid for " + m_fileName + ".", 10);
        TzLog("DAX116 Stmt = " + std::string(line) + ".", 10);
        return false;
    }
    if (!m_started || !tz::EqualNoCaseToNul(*name, m_name)) return false;
    m_ended = true;
    if (!m_pointerPresent) m_complete = true;
    return true;
}

void CTzNode::TakeText(std::string_view line, TzLinePos position) {
    m_text.append(line);
    m_text.append("\r\n");
    m_textSeen = true;
    SetLinePos(TzNodeLine::LastText, position);
}

void CTzNode::TakeFirst(std::string& value, TzNodeLine which, const std::string& arg, TzLinePos position) {
    if (!value.empty()) return;
    value = arg;
    SetLinePos(which, position);
}

void CTzNode::TakeTitle(std::string_view line, TzLinePos position) {
    if (m_stmtAfterText) return;
    TakeFirst(m_title, TzNodeLine::Title, tz::TrimmedLeft(Arg(line, 8)), position);
}

void CTzNode::ReportBadLine(const std::string& message) {
    TzLog(message + " on line:" + std::to_string(m_lineNumber) + ".", 10);
}

void CTzNode::TakeAccess(std::string_view line, TzLinePos position) {
    std::optional<std::string> rule = tz::ParenArgument(line, 8);
    if (!rule) {
        ReportBadLine("DAE190 Access ctrl Invalid");
        TzLog(std::string(line), 10);
        return;
    }
    TakeFirst(m_updateRule, TzNodeLine::Access, *rule, position);
}

void CTzNode::TakeCursor(std::string_view line, TzLinePos position) {
    std::optional<std::string> value = tz::ParenArgument(line, 8);
    if (!value) {
        ReportBadLine("DAE195 Cursor ctrl Invalid");
        TzLog(std::string(line), 10);
        return;
    }
    m_cursor = tz::ParseDecimal(*value);
    SetLinePos(TzNodeLine::Cursor, position);
}

void CTzNode::TakeSecLvl(std::string_view line, TzLinePos position) {
    std::optional<std::string> value = tz::ParenArgument(line, 8);
    if (!value) {
        ReportBadLine("DAE201 SecLvl Invalid");
        TzLog(std::string(line), 10);
        return;
    }
    m_secLevel = static_cast<int8_t>(static_cast<uint8_t>(tz::ParseDecimal(*value) & 0xFF));
    SetLinePos(TzNodeLine::SecLvl, position);
}

void CTzNode::TakeCopyright(std::string_view line, TzLinePos position) {
    if (!m_copyright.empty()) {
        TzLog("DAX215 Multiple Copyright stmts found for '" + m_fileName + "'.", 40);
        return;
    }
    TakeFirst(m_copyright, TzNodeLine::Copyright, tz::TrimmedLeft(Arg(line, 11)), position);
}

void CTzNode::TakeEditor(std::string_view line, TzLinePos position) {
    std::string name, since, last;
    CTzStr(tz::TrimmedLeft(Arg(line, 8))).SplitBracketed(name, since, last);
    AddEditorEntry(name, since, last);
    CTzUser* user = GetUser();
    if (!user || !tz::EqualNoCaseToNul(name, user->GetName())) return;
    m_editor = name;
    m_editorSince = since;
    m_editorLast = last;
    SetLinePos(TzNodeLine::Editor, position);
}

void CTzNode::TakeIndxf(std::string_view line, TzLinePos position) {
    m_indexText = Arg(line, 9);
    CTzStr(m_indexText).SplitFirstWord(m_indexFile, m_indexNode);
    SetLinePos(TzNodeLine::Indxf, position);
}

void CTzNode::TakeWin(std::string_view line, TzLinePos position) {
    if (GetLinePos(TzNodeLine::Win) != 0 || m_autoWrap != ' ') return;
    SetLinePos(TzNodeLine::Win, position);
    static constexpr std::string_view key = "autowrap=";
    size_t at = line.find(key);
    if (at != std::string_view::npos && at + key.size() < line.size()) m_autoWrap = line[at + key.size()];
}

void CTzNode::SplitPointerText(const std::string& text) {
    CTzStr(text).SplitFirstWord(m_pointerFirst, m_pointerSecond);
}

void CTzNode::TakePointer(std::string_view line, TzLinePos position, uint8_t kind, size_t offset) {
    if (m_pointerPresent) return;
    m_pointerKind = kind;
    SetLinePos(TzNodeLine::Pointer, position);
    m_pointerSecond.clear();
    std::string arg = Arg(line, offset);
    if (kind == tz::TZPTR_RUN) {
        SplitCommandLine(arg, m_pointerFirst, m_pointerSecond);
        m_programPointer = true;
    } else {
        if (kind == tz::TZPTR_FILE && arg.find(':') != std::string::npos && strncasecmp(arg.c_str(), "rso:", 4) == 0) {
            size_t blank = arg.find(' ');
            if (blank != std::string::npos) {
                m_remoteSystem = arg.substr(0, blank);
                arg = tz::TrimmedLeft(arg.substr(blank + 1));
            }
        }
        SplitPointerText(arg);
        m_tablePointer = m_tablePointer || kind == tz::TZPTR_DBF;
        m_webPointer = m_webPointer || kind == tz::TZPTR_HTM;
    }
    if (tz::EqualNoCaseToNul(m_name, std::string(tz::kNotesNodeName)) &&
        tz::EqualNoCaseToNul(m_pointerFirst, std::string(tz::kNotesDirFile))) {
        GetNotesFileName(m_pointerFirst, m_pointerSecond);
        m_status = "special";
    }
    m_pointerPresent = true;
}

bool CTzNode::LoadNode(const std::string& text) {
    const bool timing = TzIsSupOpt(0x20);
    CTzApp* app = TzGetApp();
    if (timing && app) app->LogTiming("S", "TzNode::LoadNode", 48);
    bool loaded = false;
    if (!text.empty()) {
        Reset();
        m_lineNumber = 0;
        // The lines as a topic document reads them from its file: a line
        // feed ends a line, a carriage return before it is dropped.
        for (const std::string& line : tz::ReadTopicLines(text)) {
            ParseLine(line, 0, tz::TZPTR_ALL_MASK);
            ++m_lineNumber;
        }
        loaded = true;
    }
    if (timing && app) app->LogTiming("E", "TzNode::LoadNode", 48);
    return loaded;
}

// ---------------------------------------------------------------- getters

bool CTzNode::IsDated() const { return IsUsable() && !m_bDate.empty(); }
bool CTzNode::IsUsable() const { return !m_name.empty() && !m_text.empty(); }

void CTzNode::GetAccessLevels(int8_t& parentLevel, int8_t& ownLevel) const {
    parentLevel = m_parent ? m_parent->m_secLevel : m_secLevel;
    ownLevel = m_secLevel;
}

void CTzNode::SetDoc(CTzSDoc* doc) { m_doc = doc; }
void CTzNode::SetTextFlags(uint32_t clear, uint32_t set) { m_text.SetOptions(clear, set); }

bool CTzNode::SetFlags(uint32_t clear, uint32_t set) {
    m_flags = (m_flags & ~clear) | set;
    return true;
}

bool CTzNode::TestFlags(uint32_t mask) const { return (m_flags & mask) != 0; }
int CTzNode::GetTextLength() const { return static_cast<int>(m_text.size()); }

bool CTzNode::IsWaitForServer() const {
    bool waiting = TestFlags(TZNODE_WAIT_SERVER);
    if (TzIsSupOpt(0x20)) TzLog(std::string("MGS131 IsWaitForServer = ") + (waiting ? "True" : "False"), 48);
    return waiting;
}

bool CTzNode::IsNodeAvailable() const {
    bool available = !TestFlags(TZNODE_WAIT_SERVER | TZNODE_UNAVAILABLE);
    if (TzIsSupOpt(0x20) && TzIsOpt(0x1))
        TzLog(std::string("MGS126 CTzNode::IsNodeAvailable [") + (available ? "Y" : "N") + "].", 43);
    return available;
}

bool CTzNode::HasStatementAfterText() const { return m_stmtAfterText; }

void CTzNode::GetStatistics(std::string& out) {
    out = "MGS122 For Node '" + m_name + "' Line count = " + std::to_string(m_text.GetLineCount()) +
          " Byte count = " + std::to_string(m_text.size());
}

bool CTzNode::GetNextTextLine(int& position, std::string& out) const {
    if (position < 0 || position >= GetTextLength()) return false;
    m_text.ReadLine(position, out);
    return true;
}

const std::string& CTzNode::GetMessage() const { return m_message; }

bool CTzNode::GetCursor(const std::string& /*name*/, int& position) const {
    if (GetLinePos(TzNodeLine::Cursor) == 0) return false;
    position = m_cursor;
    return true;
}

const std::string& CTzNode::GetIndexValue() const { return m_indexNode; }
const std::string& CTzNode::GetIndexKey() const { return m_indexFile; }
const std::string& CTzNode::GetIndxf() const { return m_indexText; }

void CTzNode::GetCaption(std::string& out) const {
    out = m_title.empty() ? m_name : m_title;
    out += ' ';
    out += m_cDate.empty() ? m_bDate : m_cDate;
}

void CTzNode::GetAuthor(std::string& out) const {
    out = m_author;
    if (out.empty() && m_parent) out = m_parent->m_author;
    if (!tz::EqualNoCaseToNul(out, kOwnerAuthor)) return;
    if (m_doc && IsRemoteDocument(m_doc)) {
        out = "TzB Owner";
        return;
    }
    TzLog("MGS129 GetAuthor calling CTzApp GetComponent.", 64);
    CTzApp* app = TzGetApp();
    CObject* tableManager = app ? app->GetComponent("TzBMgr") : nullptr;
    if (!tableManager) return;
    std::string owner = TzGetTzBOwnerName(tableManager);
    if (!owner.empty()) out = owner;
}

const std::string& CTzNode::GetEditor() const { return m_editor; }
const std::string& CTzNode::GetCDate() const { return m_cDate; }
const std::string& CTzNode::GetBDate() const { return m_bDate; }

bool CTzNode::GetNodeText(const std::string& name, std::string& out) const {
    if (name != m_name) return false;
    out = m_text;
    return true;
}

void CTzNode::GetFileAndName(std::string& file, std::string& name) const {
    file = m_fileName;
    name = m_name;
}

const std::string& CTzNode::GetFileName() const { return m_fileName; }
const std::string& CTzNode::GetNodeName() const { return m_name; }
const std::string& CTzNode::GetTitle() const { return m_title; }
uint8_t CTzNode::GetPointerType() const { return m_pointerKind; }
uint8_t CTzNode::GetPointerTypeAgain() const { return m_pointerKind; }
const std::string& CTzNode::GetRemoteSystem() const { return m_remoteSystem; }
const std::string& CTzNode::GetPointerFile() const { return m_pointerFirst; }
const std::string& CTzNode::GetPointerNode() const { return m_pointerSecond; }

bool CTzNode::GetPointer(std::string& first, std::string& second, uint8_t& kind) const {
    first = m_pointerFirst;
    second = m_pointerSecond;
    kind = m_remoteSystem.empty() ? m_pointerKind : tz::TZPTR_REMOTE;
    return true;
}

const std::string* CTzNode::GetNthTextLine(const std::string& name, int n) {
    if (!NameMatches(name) || !FromFile() || GetLinePos(TzNodeLine::End) == 0 || n < 0) return nullptr;
    int position = 0;
    int count = 0;
    while (position < GetTextLength()) {
        m_text.ReadLine(position, m_lineBuffer);
        if (tz::ClassifyLine(m_lineBuffer) == tz::TopicLineKind::Statement) continue;
        if (count++ == n) return &m_lineBuffer;
    }
    return nullptr;
}

bool CTzNode::GetAccessRule(std::string& out) const {
    if (!m_parent || tz::EqualNoCaseToNul(m_name, m_parent->m_name)) {
        out = m_updateRule;
        return true;
    }
    out = m_parent->m_updateRule;
    return false;
}

bool CTzNode::GetAutoWrap(char& letter) const {
    letter = m_autoWrap == 'y' ? 'Y' : m_autoWrap == 'n' ? 'N' : m_autoWrap;
    return GetLinePos(TzNodeLine::Win) != 0;
}

bool CTzNode::GetStatus(std::string& out) const {
    out = m_status;
    return GetLinePos(TzNodeLine::Status) != 0;
}

bool CTzNode::GetStartEndName(std::string_view line, std::string& out) {
    std::optional<std::string> name;
    if (tz::IsStartLine(line)) name = tz::ParenArgument(line, 7);
    else if (tz::IsEndLine(line)) name = tz::ParenArgument(line, 5);
    if (!name) return false;
    out = *name;
    return true;
}

// ---------------------------------------------------------------- setters

bool CTzNode::NameMatches(const std::string& name) const { return tz::EqualNoCaseToNul(name, m_name); }

bool CTzNode::NamesOwnFile(const std::string& file) const { return tz::EqualNoCaseToNul(file, m_fileName); }

bool CTzNode::Refuse(const std::string& message, int logLevel) {
    m_message = message;
    if (logLevel >= 0) TzLog(message, logLevel);
    return false;
}

void CTzNode::SetLocked(bool on) { SetFlags(TZNODE_LOCKED, on ? TZNODE_LOCKED : 0); }

bool CTzNode::SetParent(CTzNode* node) {
    m_parent = node;
    return true;
}

bool CTzNode::SetBDate(const std::string& name, const std::string& date) {
    if (!NameMatches(name)) return false;
    m_bDate = date.empty() ? Today() : date;
    MarkChanged(TZNODE_CHG_BDATE);
    return true;
}

bool CTzNode::SetCDate(const std::string& name, const std::string& date) {
    if (!NameMatches(name)) return false;
    m_cDate = date;
    MarkChanged(TZNODE_CHG_CDATE);
    return true;
}

bool CTzNode::SetCDateNow(const std::string& name) {
    if (!NameMatches(name) || !FromFile()) return false;
    m_cDate = Today();
    MarkChanged(TZNODE_CHG_CDATE);
    return true;
}

bool CTzNode::SetTitle(const std::string& name, const std::string& text) {
    if (!NameMatches(name)) return false;
    if (!IsLocked()) return Refuse("DAX132 File NOT Locked", -1);
    size_t begin = text.find_first_not_of(" \t\r\n\v\f");
    size_t end = text.find_last_not_of(" \t\r\n\v\f");
    m_title = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
    MarkChanged(TZNODE_CHG_TITLE);
    return true;
}

bool CTzNode::SetAuthor(const std::string& name) {
    CTzUser* user = GetUser();
    if (!user || !NameMatches(name) || !FromFile() || !m_author.empty()) return false;
    m_author = TzIsOpt(TZOPT_PRODUCTION) && user->TestUserOpt(0x1000000) ? kOwnerAuthor : user->GetName();
    MarkChanged(TZNODE_CHG_AUTHOR);
    return true;
}

bool CTzNode::SetEditor(const std::string& name) {
    CTzUser* user = GetUser();
    if (!user) {
        if (CTzApp* app = TzGetApp()) app->LogEventFailure(101 | (124u << 16), 2, 0);
        return false;
    }
    if (!user->TestNDocOpt(0x200000) || !NameMatches(name) || !FromFile()) return false;
    m_editor = user->GetName();
    if (m_editorSince.empty()) m_editorSince = tz::FormatNow("%x %H:%M");
    MarkChanged(TZNODE_CHG_EDITOR);
    return true;
}

bool CTzNode::SetCopyright() {
    if (!FromFile() || !IsLocked() || !m_copyright.empty()) return false;
    CTzApp* app = TzGetApp();
    m_copyright = app ? app->GetProfileString("TzBase", "Copyright", kDefaultCopyright) : kDefaultCopyright;
    m_logText = tz::RenderCopyright(m_copyright);
    MarkChanged(TZNODE_CHG_COPYRIGHT);
    return true;
}

bool CTzNode::SetUpdateRule(int rule) {
    if (!FromFile() || m_author.empty()) return false;
    switch (rule) {
    case 0:
    case 1: m_updateRule = "update=author"; break;
    case 2: m_updateRule = "update=group"; break;
    case 3: m_updateRule = "update=any"; break;
    default: return false;
    }
    MarkChanged(TZNODE_CHG_ACCESS);
    return true;
}

bool CTzNode::SetCursor(const std::string& name, int position, bool force) {
    if (!NameMatches(name) || (GetLinePos(TzNodeLine::Cursor) == 0 && !force) || !IsLocked()) return false;
    if (m_cursor != position) {
        m_cursor = position;
        MarkChanged(TZNODE_CHG_CURSOR);
    }
    return true;
}

bool CTzNode::SetSecLevel(const std::string& name, int8_t level) {
    if (!NameMatches(name) || !FromFile()) return false;
    m_secLevel = level;
    MarkChanged(TZNODE_CHG_SECLVL);
    return true;
}

bool CTzNode::SetStatus(const std::string& name, const std::string& text) {
    if (!NameMatches(name)) return false;
    if (m_status != text) {
        m_status = text;
        MarkChanged(TZNODE_CHG_STATUS);
    }
    return true;
}

bool CTzNode::SetAutoWrap(char letter) {
    m_autoWrap = letter;
    MarkChanged(TZNODE_CHG_AUTOWRAP);
    return true;
}

bool CTzNode::SetPointer(const std::string& name, const std::string& text, uint8_t kind) {
    if (!NameMatches(name) || !FromFile() || GetLinePos(TzNodeLine::Pointer) == 0) return false;
    if (!IsLocked()) return Refuse("MGX122 File NOT Locked", -1);
    SplitPointerText(text);
    m_pointerKind = kind;
    m_cDate = Today();
    if (NamesOwnFile(m_pointerFirst)) m_status = "NoAutoDelete";
    MarkChanged(TZNODE_CHG_POINTER);
    return true;
}

bool CTzNode::ChangePointer(const std::string& name, const std::string& text, uint8_t kind) {
    if (!IsLocked()) return Refuse("MGE121 File NOT Locked", 2);
    if (TestFlags(TZNODE_CHG_MASK)) return Refuse("MGE121 Node is Modified", 2);
    Reset();
    m_name = name;
    SplitPointerText(text);
    m_pointerKind = kind;
    const bool ownFile = NamesOwnFile(m_pointerFirst);
    if (ownFile && m_pointerSecond.empty()) return Refuse("MGX121 Pointer is Invalid", 10);
    m_pointerPresent = true;
    m_bDate = Today();
    if (ownFile) m_status = "NoAutoDelete";
    MarkChanged(TZNODE_CHG_POINTER);
    return true;
}

bool CTzNode::RemovePointer(const std::string& name) {
    if (!NameMatches(name) || !FromFile() || GetLinePos(TzNodeLine::Pointer) == 0 || !IsLocked()) return false;
    m_pointerFirst.clear();
    m_pointerSecond.clear();
    m_complete = false;
    MarkChanged(TZNODE_CHG_POINTER);
    return true;
}

bool CTzNode::InsertText(const std::string& name, int n, const std::string& text) {
    if (!NameMatches(name)) return false;
    if (!IsLocked()) return Refuse("File NOT Locked", -1);
    if (!FromFile() || GetLinePos(TzNodeLine::End) == 0) return false;
    if (!m_text.ReplaceLine(n, text)) return false;
    MarkChanged(TZNODE_CHG_TEXT);
    return true;
}

// ---------------------------------------------------------------- other operations

void CTzNode::AddEditorEntry(const std::string& name, const std::string& since, const std::string& last) {
    if (name.empty()) return;
    constexpr size_t kNameColumn = 34;
    for (auto it = m_editorHistory.begin(); it != m_editorHistory.end(); ++it) {
        if (it->size() >= kNameColumn && tz::EqualNoCaseToNul(it->substr(kNameColumn), name)) {
            m_editorHistory.erase(it);
            break;
        }
    }
    m_editorHistory.push_back("[" + since + " - " + last + "] " + name);
}

void CTzNode::GetNotesFileName(std::string& file, std::string& node) {
    std::time_t now = tz::Now();
    node = tz::FormatTime("%x", now);
    file = tz::NotesFileName(now);
}

std::vector<std::string> CTzNode::CollectMarkedWords(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        const char mark = text[i];
        if (mark != '^' && mark != '~') {
            ++i;
            continue;
        }
        std::string word;
        size_t j = i + 1;
        while (j < text.size() && word.size() < kMaxMarkedWord && text[j] != mark && text[j] != '\r') word += text[j++];
        if (j < text.size() && text[j] == mark) words.push_back(word);
        i = j + 1;
    }
    return words;
}

void CTzNode::GetTextLinks(std::string& out, CTzEList& list) const {
    out.clear();
    if (!FromFile() || GetLinePos(TzNodeLine::End) == 0) return;
    std::string line;
    for (int position = 0; position < GetTextLength();) {
        m_text.ReadLine(position, line);
        out += line;
        out += "\r\n";
    }
    if (out.find_first_of("^~") == std::string::npos) return;
    for (const std::string& word : CollectMarkedWords(out)) list.AddKeyNext(word, 0);
}
