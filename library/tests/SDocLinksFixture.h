// The topic-document knowledge base of SDocFixture.h with a real link table
// and pointer list ("TzPList") as well, for the operations that tell them
// about pointers and new topics.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SDocFixture.h"
#include "TzKbTables.h"

class SDocLinksApp : public SDocTestApp {
public:
    void LoadLinks() {
        MakeLinkTable();
        MakePointerList();
    }
};

class SDocLinks : public SDocFolder {
protected:
    void SetUp() override {
        SDocFolder::SetUp();
        m_app.reset();
        auto app = std::make_unique<SDocLinksApp>();
        app->LoadTables();
        app->LoadLinks();
        m_links = app.get();
        m_app = std::move(app);
    }

    // The link table's entries as "name flag file-id".
    std::vector<std::string> Links() const {
        std::vector<std::string> rows;
        TzForEachLink(*m_links->m_links, [&](const CTzLLE& e) {
            rows.push_back(e.m_strName + " " + e.m_cFlag + " " + std::to_string(e.m_nFID));
        });
        return rows;
    }
    std::vector<std::string> FileNames() const { return TzFileNames(*m_app->m_files); }

    SDocLinksApp* m_links = nullptr;
};
