// A wizard run over the real administration object, on a knowledge base in
// a temporary drive C: (C:\KB1\, which is also the user base folder), with
// every page, a recording main frame and the user "ann".
#pragma once

#include <memory>
#include <string>

#include "../admin/TzSAdminObj.h"
#include "TzKbBuilder.h"
#include "TzTestFolder.h"
#include "TzWizAdminObj.h"
#include "TzWizAllPages.h"
#include "TzWizCommon.h"
#include "TzWizTestKit.h"
#include "tz/core/TzUserToken.h"

struct TzWizAdminRig {
    explicit TzWizAdminRig(int mode, const std::string& folder = "wizadmin") : kb(TzTestFolder(folder)) {
        app.WriteProfileString("TzBase", "TzBaseID", "KB1");
        // The defined system's tables, empty.
        kb.Write("TzBUsr.utf", "");
        kb.Write("TzBSub.acf", "");
        app.m_ann.SetUserID("ANN");
        app.SetMainFrame(&frame);
        admin = std::make_unique<TzWizAdminObj>(&app, &sadmin);
        admin->SetMode(mode);
        driver = std::make_unique<TzWizDriver>(&app, admin.get(), input);
        TzWizAddAllPages(*driver);
    }
    ~TzWizAdminRig() { app.SetMainFrame(nullptr); }
    TzWizResult Run(int page) { return driver->Run(page); }

    // A text-table record: active, then the header, the kind and the fields.
    static std::string Record(const std::string& kind, const std::vector<std::string>& fields) {
        std::string line = "0<>0<>001<>12/15/26<>05:00:00<>" + kind + "<>";
        for (const std::string& f : fields) line += f + "<>";
        return line + "\r\n";
    }
    void WriteUsers(const std::string& records) { kb.Write("TzBUsr.utf", records); }
    // The group's access file naming these users.
    void WriteGac(const std::string& group, const std::vector<std::string>& users) {
        std::string bytes = Record("Group", {group});
        for (const std::string& u : users) bytes += Record("User", {"", u});
        kb.Write(group + ".gac", bytes);
    }
    std::string Read(const std::string& rel) { return kb.Read(rel); }
    // Makes ann a member and the system administrator of a defined system
    // (whose subject table is then "KB1\\TzBSub.acf"): her record
    // (with the hash of her token) then the other records, and her logon.
    void MakeSysAdmin(const std::string& otherRecords = {}) {
        app.m_options |= TZOPT_SYSTEM;
        app.m_ann.SetNDocOpt(0, TZNDOC_SYSTEM_MEMBER);
        WriteUsers(Record("User", {"ANN", "ann", *TzHashUserToken("secret12"), "YYYYYYYYY"}) + otherRecords);
        app.m_ann.SetUserToken("secret12");
        app.m_ann.LoadUserProfile();
    }
    bool BoxStarts(const std::string& prefix) const {
        for (const std::string& t : boxes.Texts())
            if (t.rfind(prefix, 0) == 0) return true;
        return false;
    }

    TzKbBuilder kb;
    TzScriptedAnswerer boxes;
    TzWizTestApp app;
    TzWizTestFrame frame;
    CTzSAdminObj sadmin;
    std::unique_ptr<TzWizAdminObj> admin;
    TzWizScript input;
    std::unique_ptr<TzWizDriver> driver;
};
