#include "TzWorkPages.h"

#include "TzSettingsPS.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzVoice.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzOptions.h"

using tzbits::Bit;
using tzbits::BitBox;
using tzbits::Put;

namespace {

// NDocOpt boxes of the Display page; "Show Tabs" (0x4, also 0x4000) apart.
constexpr BitBox kDisplayDocBoxes[] = {
    {1310, "Set Background Color", 0x2, false}, {1448, "Show CR", 0x1000, false},
    {1449, "Show LF", 0x2000, false},           {1447, "Auto Wrap Lines", 0x8, false},
    {1120, "Show Link Extensions", 0x1, false}, {1405, "Review Mode", 0x100, false},
    {1450, "Adjust page height", 0x80, true},   {1011, "Show TzTree View", 0x40000, false},
};
constexpr int kShowTabs = 1311;
constexpr uint32_t kTabBits = 0x4 | 0x4000;

// UserOptions boxes of the Display page.
constexpr BitBox kDisplayUserBoxes[] = {
    {1012, "Node Not Found", 0x10000, true},        {1013, "Duplicate Node", 0x20000, true},
    {1433, "Launch Pgm", 0x40000, true},            {1000, "Save Change", 0x80000, true},
    {1005, "Set to normal width", 0x100000, true},  {1075, "Select Help", 0x800000, true},
    {1009, "Read for Update", 0x400000, false},     {1049, "Prompt for Read for Update", 0x200000, false},
};

bool Shows(uint32_t word, const BitBox& box) { return ((word & box.bit) != 0) != box.inverted; }

CTzUser* UserOf(CTzApp* app) { return app ? app->GetUser() : nullptr; }

// Logging page fields.
enum : int { kLogging = 1026, kWriteAll = 1013, kMsgLevel = 1027, kEventCount = 1029, kErrorCount = 1070,
             kRunNumber = 1028, kExtended = 1012, kTrace = 1011 };
constexpr int kTraps1[] = {1031, 1035, 1036, 1033};
constexpr int kTraps2[] = {1066, 1067, 1068, 1069};

constexpr long long kTrapMax = 0x7FFFFFFF;

}  // namespace

// ---- Display ----

CTzDisplayPg::CTzDisplayPg() : CTzSettingsPage("Display") {
    AddCheck(kDisplayDocBoxes[0].id, kDisplayDocBoxes[0].text);
    AddCheck(kShowTabs, "Show Tabs");
    for (std::size_t n = 1; n < std::size(kDisplayDocBoxes); ++n) AddCheck(kDisplayDocBoxes[n].id, kDisplayDocBoxes[n].text);
    for (const BitBox& box : kDisplayUserBoxes) AddCheck(box.id, box.text);
}

void CTzDisplayPg::OnLoad() {
    CTzUser* user = UserOf(App());
    const uint32_t doc = user ? user->GetNDocOpt() : 0;
    const uint32_t options = user ? user->GetUserOpt() : 0;
    for (const BitBox& box : kDisplayDocBoxes) F(box.id).checked = Shows(doc, box);
    F(kShowTabs).checked = (doc & kTabBits) != 0;
    for (const BitBox& box : kDisplayUserBoxes) F(box.id).checked = Shows(options, box);
}

void CTzDisplayPg::OnStore() {
    CTzUser* user = UserOf(App());
    if (!user) return;
    uint32_t doc = user->GetNDocOpt();
    for (const BitBox& box : kDisplayDocBoxes) doc = Put(doc, box.bit, F(box.id).checked != box.inverted);
    doc = Put(doc, kTabBits, F(kShowTabs).checked);
    uint32_t clear = 0, set = 0;
    for (const BitBox& box : kDisplayUserBoxes) (F(box.id).checked != box.inverted ? set : clear) |= box.bit;
    user->SetUserOpt(clear, set);
    user->SetNDocOptWord(doc);
}

// ---- Edit ----

CTzEditPg::CTzEditPg() : CTzSettingsPage("Edit") {
    AddCheck(1211, "EnterTabs as spaces");
    AddNumber(1212, "Number of Tab positions", 1, 20);
}

void CTzEditPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    F(1211).checked = IsTrue(app->GetProfileString("Edit", "TabToSpaces", "TRUE"));
    SetNumber(1212, app->GetProfileInt("Edit", "TabSpaces", 4));
    F(1212).enabled = F(1211).checked;
}

bool CTzEditPg::OnEdited(int) {
    F(1212).enabled = F(1211).checked;
    return true;
}

void CTzEditPg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    app->WriteProfileString("Edit", "TabToSpaces", BoolText(F(1211).checked));
    app->WriteProfileInt("Edit", "TabSpaces", static_cast<int>(Number(1212)));
}

// ---- Focus ----

CTzFocusPg::CTzFocusPg() : CTzSettingsPage("Focus") { AddCheck(1108, "Maintain Auto Focus"); }

void CTzFocusPg::OnLoad() {
    if (CTzUser* user = UserOf(App())) F(1108).checked = user->TestNDocOpt(0x400000);
}

void CTzFocusPg::OnStore() {
    if (CTzUser* user = UserOf(App())) user->SetNDocOpt(0x400000, Bit(F(1108).checked, 0x400000));
}

// ---- Voice ----

CTzVoicePg::CTzVoicePg() : CTzSettingsPage("Voice") {
    AddCheck(1121, "Allow WinTzB to Speak");
    AddCheck(1122, "Allow WinTzB to Listen");
}

void CTzVoicePg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    if (CTzVoice* voice = app->GetVoice()) {
        F(1121).checked = voice->GetSpeak() != 0;
        F(1122).checked = voice->GetListen() != 0;
    }
    F(1122).enabled = app->IsOpt(TZOPT_LISTEN);
}

void CTzVoicePg::OnStore() {
    CTzVoice* voice = App() ? App()->GetVoice() : nullptr;
    if (!voice) return;
    voice->SetSpeak(F(1121).checked ? 1 : 0);
    voice->SetListen(F(1122).checked ? 1 : 0);
    if (F(1121).checked)
        voice->InitVoice();
    else
        voice->ReleaseVoice();
    if (F(1122).checked)
        voice->InitListen();
    else
        voice->ExitListen();
}

// ---- Report ----

CTzReportPg::CTzReportPg() : CTzSettingsPage("Report") {
    AddNumber(1056, "Report line limit", 0, 9999);
    AddCheck(1053, "Pause at end of page");
    AddCheck(1011, "Include Legend");
    AddCheck(1012, "Report Special Nodes");
}

void CTzReportPg::OnLoad() {
    CTzUser* user = UserOf(App());
    SetNumber(1056, user ? user->GetLineLimit() : 0);
    if (!user) return;
    F(1053).checked = user->TestNDocOpt(0x8000000);
    F(1012).checked = user->TestNDocOpt(0x2000000);
    F(1011).checked = user->TestNDocOpt(0x10000000);
}

void CTzReportPg::OnStore() {
    CTzUser* user = UserOf(App());
    if (!user) return;
    user->SetNDocOpt(0x8000000, Bit(F(1053).checked, 0x8000000));
    user->SetNDocOpt(0x2000000, Bit(F(1012).checked, 0x2000000));
    user->SetLineLimit(static_cast<int>(Number(1056)));
    user->SetNDocOpt(0x10000000, Bit(F(1011).checked, 0x10000000));
}

// ---- Logging ----

CTzLoggingPg::CTzLoggingPg() : CTzSettingsPage("Logging") {
    AddCheck(kLogging, "Logging Active");
    AddCheck(kWriteAll, "Write All");
    AddNumber(kMsgLevel, "Logging Message Level", 0, 99);
    for (int n = 0; n < 4; ++n) AddNumber(kTraps1[n], "Event " + std::to_string(n + 1), 0, kTrapMax);
    for (int n = 0; n < 4; ++n) AddNumber(kTraps2[n], "Event " + std::to_string(n + 5), 0, kTrapMax);
    AddNumber(kEventCount, "Number of Logging Events", 0, 0).readOnly = true;
    AddNumber(kErrorCount, "Number of Error Reports", 0, 0).readOnly = true;
    AddNumber(kRunNumber, "WinTzB Run Number", 0, 0).readOnly = true;
    AddCheck(kExtended, "Extended Format");
    AddCheck(kTrace, "Trace is running").visible = false;
}

void CTzLoggingPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    SetNumber(kRunNumber, app->GetProfileInt("StartUp", "RunCount", 0) + 1);
    CTzLog* log = app->GetLog();
    int traps[8] = {};
    if (log) {
        F(kLogging).checked = log->IsLogging();
        SetNumber(kMsgLevel, log->GetMsgLevel());
        SetNumber(kEventCount, log->GetEventCount());
        log->GetTrapGroup1(traps[0], traps[1], traps[2], traps[3]);
        log->GetTrapGroup2(traps[4], traps[5], traps[6], traps[7]);
        F(kWriteAll).checked = log->TestOptions(TZLOG_WRITE_ALL);
    }
    for (int n = 0; n < 4; ++n) {
        SetNumber(kTraps1[n], traps[n]);
        SetNumber(kTraps2[n], traps[n + 4]);
    }
    if (app->IsOpt(TZOPT_SUPPORT) || app->IsOpt(TZOPT_PRODUCTION)) {
        F(kTrace).visible = true;
        F(kTrace).checked = log && log->TestOptions(TZLOG_TRACE);
        // A running trace cannot be stopped here.
        F(kTrace).enabled = !F(kTrace).checked;
    } else {
        F(kExtended).enabled = false;
    }
    F(kExtended).checked = app->IsOpt(TZOPT_NET_LOG);
    SetNumber(kErrorCount, log ? log->GetErrorCount() : 0);
}

bool CTzLoggingPg::OnEdited(int id) {
    // The count of events is shown only.
    return id != kEventCount;
}

void CTzLoggingPg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    CTzLog* log = app->GetLog();
    if (log) {
        if (F(kLogging).checked != log->IsLogging()) {
            if (F(kLogging).checked)
                log->StartLogging();
            else
                log->StopLogging();
        }
        if (F(kWriteAll).checked != log->TestOptions(TZLOG_WRITE_ALL))
            log->SetOptions(TZLOG_WRITE_ALL, Bit(F(kWriteAll).checked, TZLOG_WRITE_ALL));
        const int level = static_cast<int>(Number(kMsgLevel));
        if (level != log->GetMsgLevel()) log->SetMsgLevel(level);
        auto trap = [this](int id) { return static_cast<int>(Number(id)); };
        log->SetTrapGroup1(trap(kTraps1[0]), trap(kTraps1[1]), trap(kTraps1[2]), trap(kTraps1[3]));
        log->SetTrapGroup2(trap(kTraps2[0]), trap(kTraps2[1]), trap(kTraps2[2]), trap(kTraps2[3]));
        if (app->IsOpt(TZOPT_SUPPORT) && F(kTrace).checked && !log->TestOptions(TZLOG_TRACE)) log->StartTrace();
        // The log mirrors its option into the application's TZOPT_NET_LOG.
        log->SetOptions(TZLOG_NET, Bit(F(kExtended).checked, TZLOG_NET));
        app->LogMsg("CNS116 Log Report levels have changed.", 0);
    } else {
        app->SetOpt(TZOPT_NET_LOG, Bit(F(kExtended).checked, TZOPT_NET_LOG));
    }
}

// ---- Build ----

CTzBuildPg::CTzBuildPg() : CTzSettingsPage("Build") {
    AddCheck(1054, "Nodes in Link List");
    AddCheck(1012, "Alias Pointers in Link List").enabled = false;
    AddCheck(1055, "Pointers in Link List");
    AddCheck(1011, "User is TzB Developer").visible = false;
}

void CTzBuildPg::OnLoad() {
    CTzApp* app = App();
    if (CTzUser* user = UserOf(app)) {
        F(1054).checked = user->TestNDocOpt(0x1000000);
        F(1055).checked = user->TestNDocOpt(0x2000000);
        F(1012).checked = F(1054).checked;
        if (app->IsOpt(TZOPT_PRODUCTION)) {
            F(1011).visible = true;
            F(1011).checked = user->TestUserOpt(TZUSR_DEVELOPER);
        }
    }
}

bool CTzBuildPg::OnEdited(int id) {
    if (id == 1054) F(1012).checked = F(1054).checked;
    return true;
}

void CTzBuildPg::OnStore() {
    CTzApp* app = App();
    CTzUser* user = UserOf(app);
    if (!user) return;
    user->SetNDocOpt(0x3000000, Bit(F(1054).checked, 0x1000000) | Bit(F(1055).checked, 0x2000000));
    if (app->IsOpt(TZOPT_PRODUCTION)) user->SetUserOpt(TZUSR_DEVELOPER, Bit(F(1011).checked, TZUSR_DEVELOPER));
}

// ---- StartUp ----

namespace {
struct TableBox {
    int id;
    const char* text;
    const char* key;
    bool marksTables;  // not loading it makes the tables not valid
};
constexpr TableBox kTableBoxes[] = {
    {1024, "Load File table on Application Start", "LoadTzF", true},
    {1025, "Load Link table on Application Start", "LoadTzL", true},
    {1052, "Load Subject table on Application Start", "LoadTzS", false},
    {1057, "Auto save changes to tables", "AutoSave", false},
};
}  // namespace

CTzStartUpPg::CTzStartUpPg() : CTzSettingsPage("StartUp") {
    for (const TableBox& box : kTableBoxes) AddCheck(box.id, box.text);
    AddNumber(1028, "WinTzB Run Number", 0, 999999).readOnly = true;
    AddCheck(1315, "Always start with Main Topic");
}

void CTzStartUpPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    SetNumber(1028, app->GetProfileInt("StartUp", "RunCount", 0) + 1);
    for (const TableBox& box : kTableBoxes) F(box.id).checked = IsTrue(app->GetProfileString("StartUp", box.key, "TRUE"));
    if (CTzUser* user = app->GetUser()) F(1315).checked = user->TestNDocOpt(0x10000);
}

void CTzStartUpPg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    for (const TableBox& box : kTableBoxes) {
        const bool on = F(box.id).checked;
        if (!on && box.marksTables) app->SetTzBaseValid(0);
        app->WriteProfileString("StartUp", box.key, BoolText(on));
    }
    if (CTzUser* user = app->GetUser()) user->SetNDocOpt10000(F(1315).checked);
}
