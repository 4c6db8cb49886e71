// The current user of the program: identity, option words and rights.
// (Logon, rights and group membership are filled in by the user module.)
#pragma once

#include <string>

#include "tz/platform/Object.h"

class CTzUser : public CObject {
public:
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

private:
    std::string m_name;
};
