// The work-area topic made beside the home page, over a real knowledge base
// in a temporary folder with real path and file tables and parameters.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "../TzSAdminObj.h"
#include "../TzSAdminPS.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzParm.h"
#include "tz/kb/TzOptions.h"

namespace fs = std::filesystem;

namespace {

class WorkareaApp : public CTzKbUserApp {
public:
    CTzParm* GetParm() override { return m_parm.get(); }
    std::unique_ptr<CTzParm> m_parm;
};

TEST(AdminWorkarea, IsCreatedBesideTheHomePageOnlyWithOptionParametersAndAnOpenableHome) {
    struct Case {
        const char* what;
        uint32_t options;
        bool parameters;
        const char* home;
        bool created;
    };
    const Case cases[] = {
        {"the home page", TZOPT_KBASE, true, "Roses.htx", true},
        {"without the knowledge-base option", 0, true, "Roses.htx", false},
        {"without parameters", TZOPT_KBASE, false, "Roses.htx", false},
        {"a home page that cannot be opened", TZOPT_KBASE, true, "Missing.htx", false},
    };
    for (const Case& c : cases) {
        TzKbBuilder kb(TzTestFolder("workarea"));
        const std::string folder = kb.AddSubject("Garden", "Roses");
        kb.WriteTopic(folder, "Roses.htx", TzTopicText().Node("Roses", {TzTopicText::Title("Roses")}).Bytes());
        WorkareaApp app;
        app.LoadTables();
        app.m_options = c.options;
        if (c.parameters) {
            app.m_parm = std::make_unique<CTzParm>();
            app.m_parm->SetHome(folder + c.home);
        }
        TzScriptedAnswerer boxes;
        CTzSAdminObj admin;
        CTzSAdminPS sheet("AddWorkarea", &app, &admin);
        sheet.CreateWorkarea();
        const fs::path workarea = kb.Kb("Garden/HTX/Roses/Workarea.htx");
        EXPECT_EQ(c.created, fs::exists(workarea)) << c.what;
        EXPECT_EQ(c.created, app.Logged("CNS114 Create Workarea was run.")) << c.what;
        if (c.created) EXPECT_EQ(0u, kb.Read("Garden/HTX/Roses/Workarea.htx").rfind(";start(Workarea)\r\n", 0)) << c.what;
        EXPECT_TRUE(boxes.Texts().empty()) << c.what;
    }
}

}  // namespace
