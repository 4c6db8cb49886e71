#include "TzWizFinish.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "TzWizPage.h"
#include "TzWizPages.h"
#include "tz/core/TzEvent.h"
#include "tz/core/TzNet.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/MessageBox.h"
#include "tz/core/TzOwner.h"
#include "tz/platform/Text.h"

namespace {
constexpr uint32_t kRemoteOperation = 0x2;     // SystemState: remote operation allowed
constexpr uint32_t kUserEvents = 0x1000;       // user option: scheduled events run for this user
constexpr uint32_t kNetOptDial = 0x4;          // NetOpt: dial the Internet connection first

struct ProfileValue {
    const char* section;
    const char* key;
    std::string value;
    bool isInt = false;
};

std::vector<ProfileValue> SetupValues(const TzWizSetup& s) {
    std::vector<ProfileValue> values = {
        {"TzBUser", "UserName", s.userName},
        {"TzBUser", "UserID", s.userId},
        {kTzOwnerSection, "OrgName", s.orgName},
        {kTzOwnerSection, "OwnerName", s.ownerName},
        {"TzBase", "TzBaseID", s.baseId},
        {"TzBase", "TzBaseName", s.baseName},
        {"TzBase", "TzBOwnerName", s.baseOwner},
        {"TzBase", "Copyright", s.copyright},
        {"TzBase", "CopyDate", s.copyDate},
        {"TzBase", "TzBaseNo", std::to_string(s.baseNo), true},
        {"Function", "WebBrowser", s.browser},
        {"Function", "TextEditor", s.editor},
    };
    if (!s.useLan) values.push_back({"Network", "NetDialerName", s.dialer});
    return values;
}

bool Write(CTzApp* app, const ProfileValue& v) {
    if (v.isInt) return app->WriteProfileInt(v.section, v.key, std::stoi(v.value));
    return app->WriteProfileString(v.section, v.key, v.value);
}

// Writes every value or, when one write fails, puts back those written
// before it and reports.
bool WriteAllOrNone(CTzApp* app, const std::vector<ProfileValue>& values) {
    std::vector<std::string> before;
    for (const ProfileValue& v : values) before.push_back(app->GetProfileString(v.section, v.key, ""));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (Write(app, values[i])) continue;
        for (std::size_t j = 0; j < i; ++j) app->WriteProfileString(values[j].section, values[j].key, before[j]);
        const std::string text = std::string("LAS140 Unable to save the set-up values (") + values[i].section + "/" +
                                 values[i].key + "); nothing was changed.";
        app->LogMsg(text, 2);
        TzMessageBox(text, MB_OK | MB_ICONSTOP);
        return false;
    }
    return true;
}

void SetDialBit(CTzApp* app, bool dial) { TzSetNetOpt(app, kNetOptDial, dial ? kNetOptDial : 0); }

bool IsDefaultUser(const std::string& name) { return tz::EqualNoCase(name, "usr"); }
}  // namespace

TzWizSetup TzWizGatherSetup(const TzWizPage& user, const TzWizPage& org, const TzWizPage& base,
                            const TzWizPage& programs) {
    TzWizSetup s;
    s.userName = user.Text(1091);
    s.userId = user.Text(1093);
    s.homeTopic = user.Checked(1011);
    s.orgName = org.Text(1080);
    s.ownerName = org.Text(1079);
    s.baseName = base.Text(1088);
    s.baseId = base.Text(1087);
    s.baseOwner = base.Text(1089);
    s.copyright = base.Text(1090);
    s.copyDate = base.Text(1100);
    const std::string no = base.Text(kTzWizBaseNo);
    s.baseNo = no.empty() ? 1 : std::stoi(no);
    s.browser = programs.Text(1237);
    s.editor = programs.Text(1238);
    s.useLan = programs.Checked(1410);
    s.dialer = programs.Text(1414);
    return s;
}

bool TzWizFinishSetup(CTzApp* app, const TzWizSetup& s) {
    if (!app) return false;
    if (!WriteAllOrNone(app, SetupValues(s))) return false;
    if (CTzUser* user = app->GetUser()) {
        user->SetUserName(s.userName, false);
        user->SetUserID(s.userId);
    }
    SetDialBit(app, !s.useLan);
    if (s.homeTopic && !IsDefaultUser(s.userName)) {
        CTzNetMsg request;
        request.m_nType = 1;
        request.m_List1 = {s.userId, s.userName};
        app->CallDll("TzBDLL02", "AddUserSelf", &request);
    }
    return true;
}

void TzWizFinishSupport(CTzApp* app) {
    if (!app) return;
    CTzParm* parm = app->GetParm();
    CTzUser* user = app->GetUser();
    if (!parm || !user) return;
    const bool remote = parm->TestSystemState(kRemoteOperation);
    if (remote) {
        user->SetUserOpt(0, kUserEvents);
        if (auto* events = dynamic_cast<CTzEvent*>(app->GetComponent("TzEvent"))) events->LoadEventTable();
    }
    if (CTzLog* log = app->GetLog()) {
        if (remote)
            log->SetTrapGroup1(10, 25, 43, 48);
        else
            log->SetTrapGroup1(0, 0, 0, 0);
    }
}
