// The user's focus list: one entry per focus text (the node or phrase the
// user set as focus) with a hit count, the two settings of the locate dialog
// (scope byte and security value) and the time of the last reset. Each user
// has one (CTzUser::GetFocus), kept in "Focus.bin" of the user's folder
// below the knowledge base: knowledge-base folder + "USR\" + user id +
// "\Focus.bin". A user id that is not a plain name (tz/platform/PlainName.h)
// has no folder: the list is then neither read nor written nor exported.
//
// "Focus.bin" is written through the archive (little-endian):
//   8 bits 0 (the current format), 32 bits format flags (0x10000 always set),
//   8 bits scope byte, 32 bits security value, text reset time, 32 bits
//   entry count, then the entries: with the flags exactly 0x10000 count (32),
//   flag character (8), topic file name, focus text; with 0x20000 count,
//   flag character, composed text.
// The earlier format holds a non-zero scope byte and the security value
// only. A file that cannot be read to its end (truncated, or an entry form
// that the flags do not name) is damaged: it is logged and the list starts
// empty.
//
// Entries come in two forms. The plain form keys an entry by its focus text
// alone (the first topic file that counted it is kept); the composed form,
// used after the list was cleared, keys it by "%2.2s %2.2s [%12.12s] %s":
// the current project's two codes, the topic file name in 12 characters and
// the focus text.
//
// The list is shared: the window thread and a task's thread (the thinking
// task sets the focus of the topics it walks) may change it at once. Every
// operation takes the list's lock; a message box is shown after it is let go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tz/platform/Object.h"

class CArchive;
class CTzApp;
class CTzSDoc;
class CTzUser;

// Format flags of "Focus.bin".
inline constexpr uint32_t TZFOCUS_CURRENT_FORMAT = 0x10000;
inline constexpr uint32_t TZFOCUS_COMPOSED = 0x20000;
// The bit of the user's NDocOpt that lets the focus list be exported.
inline constexpr uint32_t TZNDOC_EXPORT_FOCUS = 0x400000;

// One entry of the focus list.
class CTzFE : public CObject {
    TZ_DECLARE_SERIAL(CTzFE)

public:
    CTzFE() = default;
    CTzFE(uint32_t count, char flag, std::string first, std::string second)
        : m_nCount(count), m_cFlag(flag), m_strFirst(std::move(first)), m_strSecond(std::move(second)) {}

    // Reads or writes the entry's fields in the form the format flags name
    // (see above); other flag values carry no fields.
    virtual void SerializeEntry(CArchive& ar, uint32_t formatFlags);

    uint32_t m_nCount = 0;
    char m_cFlag = '0';
    std::string m_strFirst;   // topic file name; empty in the composed form
    std::string m_strSecond;  // the sort key: focus text or composed text
};

class CTzFocus : public CObject {
    TZ_DECLARE_SERIAL(CTzFocus)

public:
    // Binds the current application and loads "Focus.bin" of the current
    // user; an empty list gets the reset time now.
    CTzFocus();
    // Stores a modified list (not in portable-device mode) to the file it was
    // loaded from, without asking the application for its user again.
    ~CTzFocus() override;
    CTzFocus(const CTzFocus&) = delete;
    CTzFocus& operator=(const CTzFocus&) = delete;

    // The "Focus.bin" format above; both directions clear the modified flag.
    // A damaged file raises CArchiveException.
    void Serialize(CArchive& ar) override;

    // The operations below keep their order: plug-ins call them through the
    // table of virtual operations.
    virtual void SetFocusValue(uint32_t value);
    virtual void SetFocusByte(uint8_t scope);
    virtual uint32_t GetFocusValue() const;
    virtual uint8_t GetFocusByte() const;
    // Writes "Focus.bin" whether modified or not; false without a user or
    // when the file cannot be written.
    virtual bool StoreFocus();
    // The dated report file "F%y%m%d<n>.TzF" (n = 1..9, the first that does
    // not exist, else 9 again) in the user's folder and the work-area node
    // "Current Focus"; only for a user whose NDocOpt holds
    // TZNDOC_EXPORT_FOCUS. True when the report was written.
    virtual bool ExportFocus();
    // Exports, then empties the list (reset time now) and switches it to the
    // composed form.
    virtual void ClearFocus();
    // The 14 most visited entries and the reset time in a box "Focus List".
    virtual void ShowFocusList();
    // The key text of the entry at index (the first entry without one); null
    // for an index past the end or an empty list. Valid until the list
    // changes, so a caller copies it before another thread may add to the
    // list.
    virtual const std::string* GetEntryText(std::optional<std::size_t> index = std::nullopt) const;
    virtual int GetCount() const;
    // Counts a hit of the focus text in the topic file. Always true.
    virtual bool AddEntry(const std::string& focusText, const std::string& fileName, char flag);
    // The entries sorted by count, the 40 most visited of them by text and
    // title, in a box "Analyze Focus".
    virtual void AnalyzeFocus();

    // Reads "Focus.bin" of the current user; false without a user or a
    // readable, non-empty file (the list keeps its values), and for a damaged
    // file (logged; the list is then empty).
    bool LoadFocus();
    // One line per entry, sorted by the first three characters of the count,
    // the last `lines` of them, then "OCS124 %d entries in Focus List\r\n".
    void ListEntries(std::string& out, int lines) const;
    void RemoveAll();

    bool IsModified() const;
    uint32_t GetFormatFlags() const;
    std::string GetResetTime() const;
    std::string GetMessage() const;
    // The entry at index; null past the end. Valid until the list changes.
    const CTzFE* GetEntry(std::size_t index) const;
    // The user's folder below the knowledge base, with its final backslash;
    // empty (logged as "OCE122") when the user id is not a plain name, so
    // that nothing is read or written for it.
    std::string UserFolder(const CTzUser& user) const;
    // The path of "Focus.bin" for a user; empty as UserFolder is.
    std::string FocusFilePath(CTzUser& user) const;

private:
    using Lock = std::lock_guard<std::recursive_mutex>;

    void InitFocus();
    void ListEntriesLocked(std::string& out, int lines) const;
    // The composed key of a hit with the current project's codes.
    std::string ComposedKey(const std::string& focusText, const std::string& fileName) const;
    bool WriteFocusFile(const std::string& path);
    bool ExportReport(CTzUser& user);
    void WriteWorkArea(const std::string& text);
    void Log(const std::string& text, int level) const;

    CTzApp* m_pApp = nullptr;
    // Guards every field below; recursive, since an export writes the work
    // area, whose topic may count a focus hit again.
    mutable std::recursive_mutex m_mutex;
    bool m_modified = false;
    uint8_t m_scope = 1;
    uint32_t m_security = 1;
    uint32_t m_flags = 0;
    std::vector<std::unique_ptr<CTzFE>> m_entries;
    std::string m_resetTime;
    std::string m_message;
    std::string m_filePath;  // where the list was last loaded from or stored
};

// Writes text into the named node of the document: the node is created after
// the first node when missing, then its text replaced, its change date set,
// the file saved and a link-table entry (flag '4') added. False without a
// document or a first node, when the text is already there (no regard to
// case), or when a step fails.
bool WriteTopicNode(CTzSDoc* doc, const std::string& nodeName, const std::string& text);
