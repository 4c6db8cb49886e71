// Filling and reading the file and link tables in tests and benches, through
// the tables' own operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tz/core/TzF.h"
#include "tz/core/TzL.h"

// Adds a file of the directory with this number in the path table; its new
// id, 0 when the table refuses it or gives it none.
inline uint16_t TzAddFile(CTzF& files, const std::string& name, uint16_t dirId = 1, char flag = '3') {
    CTzFLE e;
    e.m_strName = name;
    e.m_nDID = dirId;
    e.m_cFlag = flag;
    return files.AddFile(e) ? e.m_nFID : 0;
}

inline bool TzAddLink(CTzL& links, const std::string& name, uint16_t fileId, char flag = '0') {
    CTzLLE e;
    e.m_strName = name;
    e.m_nFID = fileId;
    e.m_cFlag = flag;
    return links.AddLink(e);
}

// The file names in table order.
inline std::vector<std::string> TzFileNames(CTzF& files) {
    std::vector<std::string> names;
    CTzF::Position pos{};
    for (int n = files.GetCount(); n > 0; --n) names.push_back(files.GetNext(pos)->m_strName);
    return names;
}

// Calls f with each link entry in table order.
template <class F>
void TzForEachLink(CTzL& links, F f) {
    CTzL::Position pos;
    links.GetPositionAt(0, pos);
    while (const CTzLLE* e = links.GetNext(pos)) f(*e);
}
