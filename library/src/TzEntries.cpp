#include "tz/kb/TzEntries.h"

#include "tz/platform/Archive.h"

TZ_IMPLEMENT_SERIAL(CTzFLE, CObject, 1)
TZ_IMPLEMENT_SERIAL(CTzLLE, CObject, 1)
TZ_IMPLEMENT_DYNCREATE(CTzSLE, CObject)
TZ_IMPLEMENT_DYNCREATE(CTzGDQ, CObject)
TZ_IMPLEMENT_DYNCREATE(CTzLink, CObject)
TZ_IMPLEMENT_DYNCREATE(CTzIndxf, CObject)

void CTzFLE::Store(TzArchiveBuffer& out) const {
    out.U16(m_nFID);
    out.U16(m_nDID);
    out.U8(uint8_t(m_cFlag));
    out.String(m_strName);
}

void CTzFLE::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        TzArchiveBuffer out;
        Store(out);
        out.WriteTo(ar);
    } else {
        m_nFID = ar.ReadU16();
        m_nDID = ar.ReadU16();
        m_cFlag = char(ar.ReadU8());
        ar.ReadString(m_strName);
    }
}

void CTzLLE::Store(TzArchiveBuffer& out) const {
    out.U32(m_nLID);
    out.U16(m_nFID);
    out.U8(uint8_t(m_cFlag));
    out.String(m_strName);
}

void CTzLLE::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        TzArchiveBuffer out;
        Store(out);
        out.WriteTo(ar);
    } else {
        m_nLID = ar.ReadU32();
        m_nFID = ar.ReadU16();
        m_cFlag = char(ar.ReadU8());
        ar.ReadString(m_strName);
    }
}
