#include "TzFeaturePages.h"

#include "TzSettingsPS.h"
#include "TzWorkPages.h"
#include "tz/core/TzD.h"
#include "tz/core/TzNet.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzSettingsLabels.h"
#include "tz/core/TzWords.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzOptions.h"

using tzbits::Bit;
using tzbits::BitBox;
using tzbits::Put;

namespace {

constexpr BitBox kLabBoxes[] = {
    {1397, "Report Exceptions", 0x1, false},       {1011, "Summary Report", 0x20, false},     {1012, "Detail Report", 0x40, false},
    {1013, "Map Report", 0x80, false},             {1398, "Display end point Name", 0x2, false},
    {1400, "Allow Extensions", 0x10, false},       {1433, "Report for the month", 0x10000, false},
    {1000, "Recomended Changes", 0x20000, false},  {1005, "Extract by Phrase", 0x40000, false},
};

constexpr BitBox kSleepBoxes[] = {
    {1013, "Verify Spelling", 0x4, false},       {1012, "One Subject at a time", 0x2, false}, {1433, "Clear Bad Nodes", 0x8, false},
    {1000, "Alias List Node", 0x10, false},      {1005, "TOC Node", 0x20, false},             {1009, "Node Index", 0x40, false},
    {1457, "Normalize Nodes", 0x400, false},     {1075, "Normalize Titles", 0x200, false},    {1049, "Normalize Pointers", 0x100, false},
    {1458, "Normalize TzB", 0x800, false},       {1011, "Apply Recommendations", 0x10000, false},
};
constexpr int kSubjects = 1018;

// Net page: the boxes over NetOpt ("Use LAN to access Internet" is ticked
// while NETOPT_DIAL 0x4 is clear).
enum : int { kChat = 1401, kChatServing = 1408, kServerAddr = 1403, kChatPort = 1409, kChatAutoStart = 1411,
             kTzBAccess = 1402, kTzBServing = 1404, kPublic = 1012, kCheckUser = 1419, kUseLAN = 1410,
             kNoWebPrompt = 1011, kDialer = 1414 };
constexpr BitBox kNetBoxes[] = {
    {kChat, "Allow Network Chatting", 0x1, false},          {kChatServing, tz::labels::kNetChatServing, 0x100, false},
    {kChatAutoStart, "Start Chat Server on Application start", 0x400, false},
    {kTzBAccess, "Allow Network TzB Access", 0x2, false},   {kTzBServing, tz::labels::kNetTzBServing, 0x200, false},
    {kPublic, tz::labels::kNetPublicAccess, 0x20, false}, {kCheckUser, tz::labels::kNetCheckUser, 0x10, false},
    {kNoWebPrompt, "Do NOT prompt prior to Linking to Web", 0x8, false},
};
constexpr uint32_t kDialBit = 0x4;
constexpr const char* kDefaultDialer = "C:\\Sys\\Pgm\\Dialer.exe";

// Support page.
enum : int { kSupportMode = 1011, kTestMode = 1012, kProductionMode = 1013, kTraceRunning = 1459,
             kWriteTrace = 1460, kLogWriteAll = 1461 };
constexpr BitBox kSupportBoxes[] = {
    {1433, "Module Calls", 0x10, false},       {1000, "Network Traffic", 0x20, false}, {1471, "GDF Traffic", 0x200, false},
    {1005, "Driver Script", 0x40, false},      {1462, "Performance Events", 0x80, false}, {1472, "TzB Access", 0x400, false},
    {1473, "Task Events", 0x100, false},       {1474, "Lock Events", 0x800, false},       {1463, "F1", 0x10000, false},
    {1464, "F2", 0x20000, false},              {1465, "F3", 0x40000, false},              {1466, "F4", 0x80000, false},
};
struct FixedBox {
    int id;
    const char* text;
    bool checked;
};
constexpr FixedBox kFixedBoxes[] = {
    {1009, "WinVAH Configuration", true}, {1049, "Ship Level Code", true}, {1075, "Test Configuration", false},
    {1457, "Call Trace Active", true},    {1458, "Remote OP Logging", true},
};

// The servers whose ports follow from the "Chat Server Port" box: while one
// runs, its port may not change under it.
bool AnyServerListening(CTzApp* app) {
    CTzNet* net = app->GetNet();
    return net && (net->IsChatServerRunning() || net->IsRSOServerRunning() || net->IsRAOServerRunning());
}

uint32_t ReadWord(CTzApp* app, const char* key) {
    return static_cast<uint32_t>(app->GetProfileInt("Options", key, 0));
}

}  // namespace

// ---- Lab ----

CTzLabPg::CTzLabPg() : CTzSettingsPage("Lab") {
    for (const BitBox& box : kLabBoxes) AddCheck(box.id, box.text);
}

void CTzLabPg::OnLoad() {
    if (!App()) return;
    m_nLabOpt = ReadWord(App(), "LabOpt");
    for (const BitBox& box : kLabBoxes) F(box.id).checked = (m_nLabOpt & box.bit) != 0;
}

void CTzLabPg::OnStore() {
    if (!App()) return;
    for (const BitBox& box : kLabBoxes) m_nLabOpt = Put(m_nLabOpt, box.bit, F(box.id).checked);
    App()->WriteProfileInt("Options", "LabOpt", static_cast<int>(m_nLabOpt));
}

// ---- Net ----

CTzNetPg::CTzNetPg() : CTzSettingsPage(tz::labels::kNetPage) {
    AddCheck(kChat, "Allow Network Chatting");
    AddCheck(kChatServing, tz::labels::kNetChatServing);
    AddText(kServerAddr, "Server IP Address");
    AddNumber(kChatPort, tz::labels::kNetChatPort, 1, 65533);
    AddCheck(kChatAutoStart, "Start Chat Server on Application start");
    AddCheck(kTzBAccess, "Allow Network TzB Access");
    AddCheck(kTzBServing, tz::labels::kNetTzBServing);
    AddCheck(kPublic, tz::labels::kNetPublicAccess);
    AddCheck(kCheckUser, tz::labels::kNetCheckUser);
    AddCheck(kUseLAN, "Use LAN to access Internet");
    AddCheck(kNoWebPrompt, "Do NOT prompt prior to Linking to Web");
    AddText(kDialer, "Dialer process for Internet access");
}

void CTzNetPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    F(kChatPort).enabled = !AnyServerListening(app);
    const uint32_t word = TzGetNetOpt(app, true);
    for (const BitBox& box : kNetBoxes) F(box.id).checked = (word & box.bit) != 0;
    F(kUseLAN).checked = (word & kDialBit) == 0;
    F(kServerAddr).text = app->GetProfileString("Network", "NetAddr", "");
    SetNumber(kChatPort, app->GetProfileInt("Network", "NetChatPort", 904));
    F(kDialer).text = app->GetProfileString("Network", "NetDialerName", kDefaultDialer);
    if (!app->IsOpt(TZOPT_WIZARD_LOCAL)) F(kTzBAccess).enabled = false;
    if (!app->IsOpt(TZOPT_PUBLISH)) F(kTzBServing).enabled = F(kCheckUser).enabled = F(kPublic).enabled = false;
    if (!app->IsOpt(TZOPT_CHAT_SERVER))
        F(kChatServing).enabled = F(kChatAutoStart).enabled = F(kServerAddr).enabled = false;
}

void CTzNetPg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    uint32_t shown = Bit(!F(kUseLAN).checked, kDialBit);
    for (const BitBox& box : kNetBoxes) shown |= Bit(F(box.id).checked, box.bit);
    // Only the page's own bits change: the others (away, and those of other
    // parts) stay as stored.
    TzSetNetOpt(app, kShownBits, shown);
    const auto port = static_cast<int>(Number(kChatPort));
    app->WriteProfileString("Network", "NetAddr", F(kServerAddr).text);
    app->WriteProfileInt("Network", "NetChatPort", port);
    app->WriteProfileInt("Network", "NetRSOPort", port + 1);
    app->WriteProfileInt("Network", "NetRAOPort", port + 2);
    app->WriteProfileString("Network", "NetDialerName", F(kDialer).text);
    // Servers already running are neither stopped nor started here.
}

// ---- Sleep ----

CTzSleepPg::CTzSleepPg() : CTzSettingsPage("Sleep") {
    for (const BitBox& box : kSleepBoxes) AddCheck(box.id, box.text);
    AddChoice(kSubjects, "Subject to Process").enabled = false;
}

void CTzSleepPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    m_nSleepOpt = ReadWord(app, "SleepOpt");
    for (const BitBox& box : kSleepBoxes) F(box.id).checked = (m_nSleepOpt & box.bit) != 0;
    Field& subjects = F(kSubjects);
    if (CTzD* paths = app->GetPathTable())
        for (int n = 1;; ++n) {
            CTzSLE* entry = paths->GetSubjectAt(n);
            if (!entry) break;
            subjects.choices.push_back(entry->m_strSubject);
        }
    // The word list's base date picks the entry; else the first.
    CTzParm* parm = app->GetParm();
    const char* list = parm && parm->TestSystemState(0x100000) ? "TzAuxWords" : "TzWords";
    std::string date;
    if (auto* words = dynamic_cast<CTzWords*>(app->GetComponent(list))) date = words->GetBaseDate();
    subjects.text = subjects.choices.empty() ? std::string() : subjects.choices.front();
    for (const std::string& choice : subjects.choices)
        if (choice == date) subjects.text = choice;
}

void CTzSleepPg::OnStore() {
    if (!App()) return;
    for (const BitBox& box : kSleepBoxes) m_nSleepOpt = Put(m_nSleepOpt, box.bit, F(box.id).checked);
    App()->WriteProfileInt("Options", "SleepOpt", static_cast<int>(m_nSleepOpt));
}

// ---- Support ----

CTzSupportPg::CTzSupportPg() : CTzSettingsPage("Support") {
    AddCheck(kSupportMode, "Support Mode");
    AddCheck(kTestMode, "Test Mode");
    AddCheck(kProductionMode, "Production Mode").enabled = false;
    AddCheck(kTraceRunning, "Trace is Running").enabled = false;
    AddCheck(kWriteTrace, "Write Trace");
    AddCheck(kLogWriteAll, "Log Write All");
    for (const BitBox& box : kSupportBoxes) AddCheck(box.id, box.text);
    for (const FixedBox& box : kFixedBoxes) AddCheck(box.id, box.text).enabled = false;
    AddCheck(1467, "Check20").visible = false;
    KeepApplyMark();
}

void CTzSupportPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    F(kSupportMode).checked = app->IsOpt(TZOPT_SUPPORT);
    F(kTestMode).checked = app->IsOpt(TZOPT_TEST);
    F(kProductionMode).checked = app->IsOpt(TZOPT_PRODUCTION);
    for (const BitBox& box : kSupportBoxes) F(box.id).checked = app->IsSupOpt(box.bit);
    if (CTzLog* log = app->GetLog()) {
        F(kTraceRunning).checked = log->TestOptions(TZLOG_TRACE);
        F(kWriteTrace).checked = log->TestOptions(TZLOG_TRACE_AT_END);
        F(kLogWriteAll).checked = log->TestOptions(TZLOG_WRITE_ALL);
    }
    for (const FixedBox& box : kFixedBoxes) F(box.id).checked = box.checked;
}

void CTzSupportPg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    uint32_t clear = 0, set = 0;
    MasksOf(TZOPT_SUPPORT | TZOPT_TEST | TZOPT_PRODUCTION,
            Bit(F(kSupportMode).checked, TZOPT_SUPPORT) | Bit(F(kTestMode).checked, TZOPT_TEST) |
                Bit(F(kProductionMode).checked, TZOPT_PRODUCTION),
            clear, set);
    app->SetOpt(clear, set);
    uint32_t shown = 0, on = 0;
    for (const BitBox& box : kSupportBoxes) {
        shown |= box.bit;
        on |= Bit(F(box.id).checked, box.bit);
    }
    MasksOf(shown, on, clear, set);
    app->SetSupOpt(clear, set);
    if (CTzLog* log = app->GetLog()) {
        const std::pair<int, uint32_t> options[] = {{kWriteTrace, TZLOG_TRACE_AT_END}, {kLogWriteAll, TZLOG_WRITE_ALL}};
        for (const auto& [id, bit] : options)
            if (F(id).checked != log->TestOptions(bit)) log->SetOptions(bit, Bit(F(id).checked, bit));
    }
    app->LogMsg("CNS116 Support Options have changed.", 0);
}

// ---- Parameters ----

CTzParmPg::CTzParmPg() : CTzSettingsPage("Parameters") {
    AddText(1338, "Date");
    AddText(1339, "Time");
    AddCheck(1340, "Use current Date/Time");
}

void CTzParmPg::OnLoad() {
    CTzParm* parm = App() ? App()->GetParm() : nullptr;
    if (!parm) return;
    F(1338).text = parm->GetDateText();
    F(1339).text = parm->GetTimeText();
    F(1340).checked = false;
}

void CTzParmPg::OnStore() {
    if (CTzParm* parm = App() ? App()->GetParm() : nullptr)
        parm->SetDateTime(F(1338).text, F(1339).text, F(1340).checked ? 1 : 0);
}
