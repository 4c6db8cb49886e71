// A web address that the user copied, and the key under which its web
// pointer node is filed: the host (without everything up to and including
// its first "." when it holds "www."), followed by the path with its blanks
// normalised. The node view files the pointer as a web-address pointer with
// the file part "Web" and the whole address as node part.
#pragma once

#include <string>

#include "tz/platform/Object.h"

class CTzPtr : public CObject {
    TZ_DECLARE_DYNCREATE(CTzPtr)

public:
    CTzPtr();
    ~CTzPtr() override;

    // Takes an "http://" or "https://" address: the host is the text after
    // the scheme up to the first "/" (all of it when there is none), the
    // path the rest. False, with nothing changed, for a text without either
    // scheme or an address that gives an empty key.
    bool SetURL(const std::string& text);

    const std::string& GetURL() const { return m_strURL; }
    const std::string& GetHost() const { return m_strHost; }
    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetKey() const { return m_strKey; }

private:
    std::string m_strURL;
    std::string m_strHost;
    std::string m_strPath;
    std::string m_strKey;
};
