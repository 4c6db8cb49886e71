#include "tz/kb/TzEntries.h"

#include "tz/platform/Archive.h"

TZ_IMPLEMENT_SERIAL(CTzFLE, CObject, 1)
TZ_IMPLEMENT_SERIAL(CTzLLE, CObject, 1)
TZ_IMPLEMENT_DYNCREATE(CTzSLE, CObject)
TZ_IMPLEMENT_DYNCREATE(CTzGDQ, CObject)
TZ_IMPLEMENT_DYNCREATE(CTzLink, CObject)
TZ_IMPLEMENT_DYNCREATE(CTzIndxf, CObject)

void CTzFLE::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteU16(m_nFID);
        ar.WriteU16(m_nDID);
        ar.WriteU8(uint8_t(m_cFlag));
        ar.WriteString(m_strName);
    } else {
        m_nFID = ar.ReadU16();
        m_nDID = ar.ReadU16();
        m_cFlag = char(ar.ReadU8());
        ar.ReadString(m_strName);
    }
}

void CTzLLE::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteU32(m_nLID);
        ar.WriteU16(m_nFID);
        ar.WriteU8(uint8_t(m_cFlag));
        ar.WriteString(m_strName);
    } else {
        m_nLID = ar.ReadU32();
        m_nFID = ar.ReadU16();
        m_cFlag = char(ar.ReadU8());
        ar.ReadString(m_strName);
    }
}
