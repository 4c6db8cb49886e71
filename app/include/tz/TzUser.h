// The current user of the program: identity, option words and rights.
// (Logon, rights and group membership are filled in by the user module.)
#pragma once

#include <cstdint>
#include <string>

#include "tz/platform/Object.h"

class CTzUser : public CObject {
public:
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

    // The option words UserOptions and NDocOpt (node-document options). Held
    // in memory here; the user module loads and saves them with the profile.
    uint32_t GetUserOpt() const { return m_userOpt; }
    uint32_t GetNDocOpt() const { return m_nDocOpt; }
    bool TestUserOpt(uint32_t mask) const { return (m_userOpt & mask) != 0; }
    bool TestNDocOpt(uint32_t mask) const { return (m_nDocOpt & mask) != 0; }
    bool SetUserOpt(uint32_t clear, uint32_t set) {
        m_userOpt = (m_userOpt & ~clear) | set;
        return true;
    }
    bool SetNDocOpt(uint32_t clear, uint32_t set) {
        m_nDocOpt = (m_nDocOpt & ~clear) | set;
        return true;
    }

private:
    std::string m_name;
    uint32_t m_userOpt = 0;
    uint32_t m_nDocOpt = 0;
};
