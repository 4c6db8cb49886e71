// The test application object over a knowledge base at C:\KB1\ (see
// TzKbBuilder.h): the state record "TzBMgr", made on first use; the path,
// file and link tables it answers with; the pointer list "TzPList" where a
// test makes one; and the values SetTzBaseValid was called with.
//
// The tables it answers with are the m_pathTable, m_fileTable and
// m_linkTable pointers. A test points them at tables of its own, or has the
// application make, own and answer with its tables (MakePathTable, ...).
// Owned tables go before the state record, pointer list and link table first.
//
// CTzKbUserApp is the same with the user "ann" signed in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TzTestApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzPList.h"

class CTzKbTestApp : public CTzTestApp {
public:
    CTzKbTestApp();
    ~CTzKbTestApp() override;
    CTzKbTestApp(const CTzKbTestApp&) = delete;
    CTzKbTestApp& operator=(const CTzKbTestApp&) = delete;

    // Each makes the table (replacing an owned one) and answers with it.
    CTzD& MakePathTable();
    CTzF& MakeFileTable();
    CTzL& MakeLinkTable();
    CTzPList& MakePointerList();
    // The state record, a file table and a path table loaded from "TzB.PTH",
    // made in that order, as the program has them after start-up. Returns
    // what CTzD::LoadPathTable returned.
    int LoadTables();
    // Drops the owned pointer list and tables (links, files, paths) and stops
    // answering with them.
    void DropTables();

    CObject* GetComponent(const std::string& name) override;
    CTzD* GetPathTable() override { return m_pathTable; }
    CTzF* GetFileTable() override { return m_fileTable; }
    CTzL* GetLinkTable() override { return m_linkTable; }
    std::string GetSystemID() override { return m_systemId; }
    void SetTzBaseValid(int valid) override { m_validCalls.push_back(valid); }

    std::unique_ptr<CTzBSelf> m_state;
    std::unique_ptr<CTzD> m_paths;
    std::unique_ptr<CTzF> m_files;
    std::unique_ptr<CTzL> m_links;
    std::unique_ptr<CTzPList> m_plist;
    CTzD* m_pathTable = nullptr;
    CTzF* m_fileTable = nullptr;
    CTzL* m_linkTable = nullptr;
    std::string m_systemId;
    std::vector<int> m_validCalls;
};

class CTzKbUserApp : public CTzKbTestApp {
public:
    CTzKbUserApp() {
        m_user = &m_ann;
        m_ann.SetName("ann");
    }
    ~CTzKbUserApp() override { DropTables(); }  // while the user is still there

    CTzUser m_ann;
};
