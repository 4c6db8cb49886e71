// Small records that the system tables and views keep in lists: the file-table
// entry (CTzFLE) and link-table entry (CTzLLE) with their archive forms, and
// the in-memory subject entry (CTzSLE), discussion-group queue (CTzGDQ), link
// hot spot of a node view (CTzLink) and index entry of a topic (CTzIndxf).
// The owning tables decide order and lifetime.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tz/platform/Archive.h"
#include "tz/platform/Object.h"

class CArchive;

// File-table entry. Archive form: file id (16 bits), directory id (16 bits),
// flag (8 bits), file name (text).
class CTzFLE : public CObject {
    TZ_DECLARE_SERIAL(CTzFLE)

public:
    void Serialize(CArchive& ar) override;
    // The archive form as Serialize stores it, appended to a buffer, and
    // the most bytes it takes.
    void Store(TzArchiveBuffer& out) const;
    size_t StoredSize() const { return 7 + TzArchiveBuffer::StringSize(m_strName.size()); }

    uint16_t m_nFID = 0;     // number in the file table
    uint16_t m_nDID = 0;     // position of the file's directory in the path table
    char m_cFlag = '0';
    std::string m_strName;   // topic file name without directory
};

// Link-table entry. Archive form: link id (32 bits), file id (16 bits), flag
// (8 bits), link name (text).
class CTzLLE : public CObject {
    TZ_DECLARE_SERIAL(CTzLLE)

public:
    void Serialize(CArchive& ar) override;
    // The archive form as Serialize stores it, appended to a buffer, and
    // the most bytes it takes.
    void Store(TzArchiveBuffer& out) const;
    size_t StoredSize() const { return 7 + TzArchiveBuffer::StringSize(m_strName.size()); }

    uint32_t m_nLID = 0;
    uint16_t m_nFID = 0;     // file-table id of the file holding the node
    char m_cFlag = '0';
    std::string m_strName;   // node name
};

// Subject entry of the path and subject table.
class CTzSLE : public CObject {
    TZ_DECLARE_DYNCREATE(CTzSLE)

public:
    uint16_t m_nSID = 0;        // subject number
    uint16_t m_nDID = 0;        // directory number
    uint8_t m_nKind = 0;        // where the subject came from (flag bits)
    int8_t m_nShareLevel = 0;
    std::string m_strSubject;
    std::string m_strGroup;
};

// The messages of one discussion group, in arrival order.
class CTzGDQ : public CObject {
    TZ_DECLARE_DYNCREATE(CTzGDQ)

public:
    ~CTzGDQ() override { m_Lines.clear(); }

    std::string m_strGroup;
    // The oldest lines go from the front without moving the others.
    std::deque<std::string> m_Lines;
};

// A link drawn in a scrolling node view.
class CTzLink : public CObject {
    TZ_DECLARE_DYNCREATE(CTzLink)

public:
    // Rectangle in text cells.
    struct Cells {
        int32_t left = 0;    // start column
        int32_t top = 0;     // start line
        int32_t right = 0;   // end column
        int32_t bottom = 0;  // end line
    };

    int32_t m_nStart = 0;   // buffer positions, from the view's drawing state
    int32_t m_nEnd = 0;
    std::string m_strText;  // the linked node name as shown
    Cells m_rect;
};

// Index entry of a topic document.
class CTzIndxf : public CObject {
    TZ_DECLARE_DYNCREATE(CTzIndxf)

public:
    std::string m_strSrcNode;
    std::string m_strSrcFile;
    std::string m_strIndexFile;
    std::string m_strIndexNode;
};
