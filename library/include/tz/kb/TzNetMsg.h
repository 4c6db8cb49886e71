// The network message: one record with a type word, a text and two lists of
// texts. It travels between workstations in its own archive form (one message
// after another on a socket archive), is posted between threads by pointer,
// and is the argument block of plug-in exports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tz/platform/Mutex.h"
#include "tz/platform/Object.h"

class CArchive;
class CTzApp;

// Request codes: bits 0 to 11 of the type word.
inline constexpr uint32_t NUL_REQ = 0;
inline constexpr uint32_t CLOSE_REQ = 1;
inline constexpr uint32_t LOGON_REQ = 16;
inline constexpr uint32_t GET_IP_ADDRESS = 70;
inline constexpr uint32_t GET_FILE = 256;
inline constexpr uint32_t GET_FILE_F_NODE = 272;
inline constexpr uint32_t GET_FILE_NODE = 288;
inline constexpr uint32_t GET_FILE_NODE_LOCKED = 320;
inline constexpr uint32_t GET_FILE_UPD = 0x180;  // GET_FILE with the update bit
inline constexpr uint32_t CREATE_FILE = 0x250;
inline constexpr uint32_t NEW_DOCUMENT = 0x252;  // sent in the extended form
inline constexpr uint32_t RPL_FILE_NODE = 512;
inline constexpr uint32_t REPLACE_FILE = 640;
inline constexpr uint32_t REL_FILE_NODE = 1024;

// Parts of the type word.
inline constexpr uint32_t NETMSG_CODE_MASK = 0xFFF;
// Only with this bit do bits 16 to 31 and the second list travel.
inline constexpr uint32_t NETMSG_EXTENDED = 0x1000;

class CTzNetMsg : public CObject {
    TZ_DECLARE_DYNCREATE(CTzNetMsg)

public:
    CTzNetMsg();
    ~CTzNetMsg() override;
    CTzNetMsg(const CTzNetMsg&) = delete;
    CTzNetMsg& operator=(const CTzNetMsg&) = delete;

    // Binds the current application object, gives the message a new mutex,
    // sets the type word to 0 and empties the text and both lists. The peer
    // name stays.
    void Reset();

    // Stores or loads the archive form: the low half of the type word (16
    // bits), the high half only in the extended form, the text, the first
    // list, and the second list only in the extended form. Loading replaces
    // the type word and the text and appends to the lists. Archive errors
    // propagate as CArchiveException.
    void Serialize(CArchive& ar) override;

    // The name of the request code for log lines ("Unknown" for a code
    // without one).
    virtual void GetRequestName(std::string& name) const;

    CTzApp* m_pApp = nullptr;              // application bound by the last Reset
    std::unique_ptr<CTzMutex> m_hMutex;    // for the threads that hand the message on
    uint32_t m_nType = 0;
    std::string m_strText;
    std::vector<std::string> m_List1;
    std::vector<std::string> m_List2;      // travels only in the extended form
    std::string m_strPeer;                 // the other side, for log lines only

private:
    void Store(CArchive& ar) const;
    void Load(CArchive& ar);
    void Trace(const char* direction) const;
};
