#include "TzKbTestApp.h"

#include <strings.h>

CTzKbTestApp::CTzKbTestApp() { m_baseDir = "C:\\KB1\\"; }

CTzKbTestApp::~CTzKbTestApp() { DropTables(); }

CTzD& CTzKbTestApp::MakePathTable() {
    m_paths = std::make_unique<CTzD>();
    m_pathTable = m_paths.get();
    return *m_paths;
}

CTzF& CTzKbTestApp::MakeFileTable() {
    m_files = std::make_unique<CTzF>();
    m_fileTable = m_files.get();
    return *m_files;
}

CTzL& CTzKbTestApp::MakeLinkTable() {
    m_links = std::make_unique<CTzL>();
    m_linkTable = m_links.get();
    return *m_links;
}

CTzPList& CTzKbTestApp::MakePointerList() {
    m_plist = std::make_unique<CTzPList>();
    return *m_plist;
}

int CTzKbTestApp::LoadTables() {
    m_state = std::make_unique<CTzBSelf>();
    MakeFileTable();
    return MakePathTable().LoadPathTable();
}

void CTzKbTestApp::DropTables() {
    m_plist.reset();
    if (m_linkTable == m_links.get()) m_linkTable = nullptr;
    m_links.reset();
    if (m_fileTable == m_files.get()) m_fileTable = nullptr;
    m_files.reset();
    if (m_pathTable == m_paths.get()) m_pathTable = nullptr;
    m_paths.reset();
}

CObject* CTzKbTestApp::GetComponent(const std::string& name) {
    if (strcasecmp(name.c_str(), "TzPList") == 0) return m_plist.get();
    if (strcasecmp(name.c_str(), "TzBMgr") != 0) return nullptr;
    if (!m_state) m_state = std::make_unique<CTzBSelf>();
    return m_state.get();
}
