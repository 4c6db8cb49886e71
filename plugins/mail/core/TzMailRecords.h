// The mail centre's records: folder entries and the folder queue the folder
// tree is built from, and mails held in network messages. Both collections
// are filled with fixed sample data; nothing here sends, receives or stores
// mail.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tz/kb/TzNetMsg.h"
#include "tz/platform/Object.h"

class CArchive;

// Folder kinds.
inline constexpr uint8_t MQE_FOLDER = 1;        // a folder without sub-folders
inline constexpr uint8_t MQE_FOLDER_TREE = 2;   // a folder with sub-folders

// One folder entry. Archive form: level (16 bits), kind (8), depth (8), name.
class CTzMQE : public CObject {
    TZ_DECLARE_SERIAL(CTzMQE)

public:
    CTzMQE() = default;
    CTzMQE(int16_t level, uint8_t kind, uint8_t depth, std::string name)
        : m_nLevel(level), m_nKind(kind), m_nDepth(depth), m_strName(std::move(name)) {}

    void Serialize(CArchive& ar) override;

    int16_t m_nLevel = 0;   // 1 for top folders; stored, not used for display
    uint8_t m_nKind = 0;    // MQE_FOLDER or MQE_FOLDER_TREE
    uint8_t m_nDepth = 0;   // 0 top folders, 1 their sub-folders, 2 the next level
    std::string m_strName;
};

// A value, a kind and a name with an archive form: value (16 bits), kind
// (8), name. Nothing uses it yet.
class CTzPTE : public CObject {
    TZ_DECLARE_SERIAL(CTzPTE)

public:
    void Serialize(CArchive& ar) override;

    int16_t m_nValue = 0;
    uint8_t m_nKind = 0;
    std::string m_strName;
};

// The folder queue: folder entries in tree order, owned by the queue.
// Archive form: a 32-bit count, then each entry's form without class
// information.
class CTzMsgQueue : public CObject {
    TZ_DECLARE_SERIAL(CTzMsgQueue)

public:
    // Loading replaces the entries. A count beyond the archive's element
    // limit, or entries cut short, leave the queue empty and log a line;
    // the archive exception does not propagate.
    void Serialize(CArchive& ar) override;

    // Appends a copy of the entry with its name trimmed of leading and
    // trailing blanks and sets the modified flag; an empty trimmed name adds
    // nothing and answers false.
    bool AddFolder(const CTzMQE& entry);
    // Appends the fixed sample folders (In, Out, Trash, Companies and the two
    // vendors with their sub-folders).
    void AddSampleFolders();

    size_t GetCount() const { return m_list.size(); }
    const CTzMQE& GetAt(size_t pos) const { return *m_list[pos]; }

    bool m_bModified = false;

private:
    std::vector<std::unique_ptr<CTzMQE>> m_list;
};

// One mail held in a network message: the type word is the mail type (1
// shown crossed out, 16 shown ticked), the text its body, and items 0 to 3
// of the first list the user, the sender, the date and time and the subject.
// Its archive form is empty.
class CTzMail : public CTzNetMsg {
    TZ_DECLARE_DYNCREATE(CTzMail)

public:
    CTzMail() = default;
    // A copy of the message's type word, text, peer label and both lists.
    explicit CTzMail(const CTzNetMsg& msg);

    void Serialize(CArchive&) override {}

    // Items 1, 2 and 3 of the first list, or null when the list is shorter.
    const std::string* GetSender() const { return Item(1); }
    const std::string* GetDateTime() const { return Item(2); }
    const std::string* GetSubject() const { return Item(3); }

private:
    const std::string* Item(size_t i) const { return i < m_List1.size() ? &m_List1[i] : nullptr; }
};

// The mail list: owns its mails. Its archive form is empty.
class CTzMailList : public CObject {
    TZ_DECLARE_DYNCREATE(CTzMailList)

public:
    void Serialize(CArchive&) override {}

    // Appends a mail copied from the message and sets the modified flag.
    void AddMail(const CTzNetMsg& msg);
    // Appends the three fixed sample mails.
    void AddSampleMails();

    size_t GetCount() const { return m_list.size(); }
    CTzMail* GetAt(size_t pos) const { return pos < m_list.size() ? m_list[pos].get() : nullptr; }

    bool m_bModified = false;

private:
    std::vector<std::unique_ptr<CTzMail>> m_list;
};
