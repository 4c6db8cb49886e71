#include "tz/kb/TzNetMsg.h"

#include <cstdint>

#include "tz/kb/TzApp.h"
#include "tz/platform/Archive.h"

TZ_IMPLEMENT_DYNCREATE(CTzNetMsg, CObject)

namespace {
constexpr int kLifeLogLevel = 43;
constexpr int kTraceLogLevel = 58;
constexpr uint32_t kSupOptTrace = 0x20;

std::string Identity(const CTzNetMsg* msg) { return std::to_string(reinterpret_cast<uintptr_t>(msg)); }

// The name of the request code in bits 0 to 11 of a type word.
const char* RequestName(uint32_t type) {
    switch (type & NETMSG_CODE_MASK) {
    case NUL_REQ: return "NUL_REQ";
    case CLOSE_REQ: return "CLOSE_REQ";
    case LOGON_REQ: return "LOGON_REQ";
    case GET_IP_ADDRESS: return "GET IP ADDRESS";
    case GET_FILE: return "GET_FILE";
    case GET_FILE_F_NODE: return "GET_FILE_F_NODE";
    case GET_FILE_NODE: return "GET_FILE_NODE";
    case GET_FILE_NODE_LOCKED: return "GET_FILE_NODE_LOCKED";
    case RPL_FILE_NODE: return "RPL_FILE_NODE";
    case REPLACE_FILE: return "REPLACE_FILE";
    case REL_FILE_NODE: return "REL_FILE_NODE";
    default: return "Unknown";
    }
}
}  // namespace

CTzNetMsg::CTzNetMsg() {
    Reset();
    if (TzIsOpt(TZOPT_SUPPORT)) TzLog("MHS101 TzNetMsg [" + Identity(this) + "] is Constructed.", kLifeLogLevel);
}

CTzNetMsg::~CTzNetMsg() {
    m_hMutex.reset();
    if (TzIsOpt(TZOPT_SUPPORT)) TzLog("MHS999 TzNetMsg [" + Identity(this) + "] is released.", kLifeLogLevel);
}

void CTzNetMsg::Reset() {
    m_pApp = TzGetApp();
    m_hMutex = std::make_unique<CTzMutex>();
    m_nType = 0;
    m_strText.clear();
    m_List1.clear();
    m_List2.clear();
}

void CTzNetMsg::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        Store(ar);
        Trace("Out");
    } else {
        Load(ar);
        Trace("In");
    }
}

void CTzNetMsg::Store(CArchive& ar) const {
    const bool extended = (m_nType & NETMSG_EXTENDED) != 0;
    ar.WriteU16(uint16_t(m_nType & 0xFFFF));
    if (extended) ar.WriteU16(uint16_t(m_nType >> 16));
    ar.WriteString(m_strText);
    ar.WriteStringList(m_List1);
    if (extended) ar.WriteStringList(m_List2);
}

void CTzNetMsg::Load(CArchive& ar) {
    const uint32_t low = ar.ReadU16();
    const bool extended = (low & NETMSG_EXTENDED) != 0;
    const uint32_t high = extended ? ar.ReadU16() : 0;
    m_nType = (high << 16) | low;
    m_strText = ar.ReadString();
    ar.ReadStringList(m_List1);
    if (extended) ar.ReadStringList(m_List2);
}

void CTzNetMsg::Trace(const char* direction) const {
    if (!TzIsSupOpt(kSupOptTrace)) return;
    const std::string head = "DDS102 " + m_strPeer + "-TzNetMsg " + direction + " " +
                             std::to_string(int32_t(m_nType)) + " [" + std::to_string(m_List1.size()) + "/" +
                             std::to_string(m_List2.size()) + "]";
    TzLog(head + "^" + m_strText + "^", kTraceLogLevel);
    if (m_nType != 0) TzLog(head + " " + RequestName(m_nType), kTraceLogLevel);
}

void CTzNetMsg::GetRequestName(std::string& name) const { name = RequestName(m_nType); }
