// The topic-document knowledge base of SDocFixture.h with a real link table
// and pointer list ("TzPList") as well, for the operations that tell them
// about pointers and new topics.
#pragma once

#include <strings.h>

#include <memory>
#include <string>
#include <vector>

#include "SDocFixture.h"
#include "tz/core/TzL.h"
#include "tz/kb/TzPList.h"

class SDocLinksApp : public SDocTestApp {
public:
    ~SDocLinksApp() override {
        m_plist.reset();
        m_links.reset();
    }
    void LoadLinks() {
        m_links = std::make_unique<CTzL>();
        m_plist = std::make_unique<CTzPList>();
    }
    CObject* GetComponent(const std::string& name) override {
        if (strcasecmp(name.c_str(), "TzPList") == 0) return m_plist.get();
        return SDocTestApp::GetComponent(name);
    }
    CTzL* GetLinkTable() override { return m_links.get(); }

    std::unique_ptr<CTzL> m_links;
    std::unique_ptr<CTzPList> m_plist;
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
        CTzL::Position pos;
        m_links->m_links->GetPositionAt(0, pos);
        while (const CTzLLE* e = m_links->m_links->GetNext(pos))
            rows.push_back(e->m_strName + " " + e->m_cFlag + " " + std::to_string(e->m_nFID));
        return rows;
    }
    std::vector<std::string> FileNames() const {
        std::vector<std::string> names;
        CTzF::Position pos{};
        for (int n = m_app->m_files->GetCount(); n > 0; --n) names.push_back(m_app->m_files->GetNext(pos)->m_strName);
        return names;
    }

    SDocLinksApp* m_links = nullptr;
};
