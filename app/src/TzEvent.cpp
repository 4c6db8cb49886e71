#include "tz/core/TzEvent.h"

#include <strings.h>

#include <algorithm>
#include <charconv>

#include "tz/kb/TzApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzBuildDll.h"
#include "tz/core/TzComponent.h"
#include "tz/core/TzFocus.h"
#include "tz/core/TzKbCopy.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzMainApp.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzSTM.h"
#include "tz/core/TzUser.h"
#include "tz/platform/Clock.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Process.h"
#include "tz/platform/Thread.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzEvent, CObject)
TZ_IMPLEMENT_COMPONENT(CTzEvent)

namespace {

constexpr int kFieldCount = 13;
constexpr int kReminderLevel = 1;


// A program named without a folder is looked up on PATH; any other name is a
// path in the system's form (or a native one).
std::string ProgramPath(const std::string& program) {
    return program.find_first_of("\\/:") == std::string::npos ? program : tz::NativePath(program);
}

void StartProgram(std::vector<std::string> argv) {
    if (argv.empty() || argv[0].empty()) return;
    argv[0] = ProgramPath(argv[0]);
    TzStartProcess(argv, false);
}

TzEventRecord ReadRecord(CTzDBFile& table, int line) {
    TzEventRecord record;
    table.GetLineText(line);
    record.fields.reserve(kFieldCount);
    for (int n = 1; n <= kFieldCount; ++n) {
        const std::string* field = table.GetField(n);
        record.fields.push_back(field ? *field : std::string());
    }
    return record;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records and schedule arithmetic

const std::string& TzEventRecord::Field(int n) const {
    static const std::string empty;
    return n >= 1 && static_cast<std::size_t>(n) <= fields.size() ? fields[n - 1] : empty;
}

bool TzEventRecord::IsActive() const { return Field(1) == "0"; }
bool TzEventRecord::MayRun() const { return IsActive() && Field(2) == "0"; }
bool TzEventRecord::IsDateSchedule() const { return Field(7).find_first_of("dD") != std::string::npos; }

std::optional<unsigned> TzEventRecord::Interval() const {
    const std::string& text = Field(7);
    unsigned value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value == 0) return std::nullopt;
    return value;
}

unsigned TzEventPeriod(const std::vector<TzEventRecord>& records, bool eventsAllowed) {
    unsigned period = kTzEventMaxPeriod;
    if (!eventsAllowed) return period;
    for (const TzEventRecord& record : records) {
        if (!record.IsActive() || record.IsDateSchedule()) continue;
        if (std::optional<unsigned> interval = record.Interval()) period = std::min(period, *interval);
    }
    return period;
}

unsigned TzEventElapsed(unsigned period, unsigned& tickCount) {
    ++tickCount;
    unsigned long long elapsed = static_cast<unsigned long long>(period) * tickCount;
    if (elapsed > kTzEventDay) {
        elapsed = period;
        tickCount = 1;
    }
    return static_cast<unsigned>(elapsed);
}

bool TzEventDue(const TzEventRecord& record, unsigned elapsed, const std::string& timeOfDay) {
    if (!record.MayRun() || record.IsDateSchedule()) return false;
    std::optional<unsigned> interval = record.Interval();
    return interval && elapsed % *interval == 0 && record.Field(9) <= timeOfDay && timeOfDay <= record.Field(10);
}

std::vector<std::string> TzSplitCommandWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// ---------------------------------------------------------------------------
// Life and table

CTzEvent::CTzEvent() : m_pApp(TzGetApp()) {
    const bool timing = m_pApp && m_pApp->IsSupOpt(TZSUP_MODULE_CALLS);
    if (timing) m_pApp->LogTiming("S", "TzEvent Constructor", 16);
    LoadEventTable();
    if (timing) m_pApp->LogTiming("E", "TzEvent Constructor", 16);
}

CTzEvent::~CTzEvent() = default;

void CTzEvent::Log(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

CTzMFrame* CTzEvent::MainFrame() const {
    return m_pApp ? m_pApp->GetMainFrame() : nullptr;
}

CTzUser* CTzEvent::EventUser() const {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    return user && user->TestUserOpt(TZUSR_EVENTS) ? user : nullptr;
}

bool CTzEvent::LoadEventTable() {
    if (!m_pApp) return false;
    m_tablePath = m_pApp->GetTzBaseDir() + "EList.dbf";
    if (!m_table.LoadTzStr(m_tablePath, true)) return false;
    m_records.clear();
    const int lines = m_table.CountLines();
    for (int line = 1; line <= lines; ++line) m_records.push_back(ReadRecord(m_table, line));
    Log("KXS126 Event Table was loaded.", 3);
    RestartTimer();
    return true;
}

void CTzEvent::RestartTimer() {
    CTzMFrame* frame = MainFrame();
    if (!frame) return;
    frame->KillEventTimer();
    m_period = TzEventPeriod(m_records, !m_records.empty() && EventUser() != nullptr);
    frame->StartEventTimer(m_period);
}

bool CTzEvent::GetStatusText(std::string& text) const {
    if (m_records.empty()) {
        text = "KXS125 Event List is empty.\n";
        return true;
    }
    const auto active = std::count_if(m_records.begin(), m_records.end(), [](const auto& r) { return r.IsActive(); });
    text = "KXS125 Event List has " + std::to_string(m_records.size()) + " entries: with " + std::to_string(active) +
           " active.\n";
    return true;
}

// ---------------------------------------------------------------------------
// Ticks

int CTzEvent::CheckEvent(unsigned timerId, unsigned) {
    if (!MainFrame() || timerId != kTzEventTimerId || !EventUser()) return 0;
    if (m_pApp->IsSupOpt(TZSUP_MODULE_CALLS)) Log("KXS123 ------- CheckEvent ----------", 16);
    const unsigned elapsed = TzEventElapsed(m_period, m_tickCount);
    if (m_records.empty()) return 0;
    const std::string date = tz::FormatNow("%y:%m:%d");
    const std::string time = tz::FormatNow("%H:%M:%S");
    // Dated schedules are recognised but have no action: TzEventDue passes
    // them over.
    for (const TzEventRecord& record : m_records)
        if (TzEventDue(record, elapsed, time)) RunEvent(record, date, time);
    return 1;
}

void CTzEvent::RunEvent(const TzEventRecord& record, const std::string& date, const std::string& time) {
    const std::string& kind = record.Field(6);
    if (tz::EqualNoCase(kind, "RunProcess")) {
        RunProcess(record);
    } else if (tz::EqualNoCase(kind, "ShowReminder")) {
        ShowReminder("At " + date + " " + time + " Reminder: " + record.Field(11) + " " + record.Field(12) + " ");
    } else if (tz::EqualNoCase(kind, "LogReminder")) {
        Log("KXS123 Reminder: " + record.Field(11) + " " + record.Field(12) + ".", 3);
    } else if (tz::EqualNoCase(kind, "LogSwitch")) {
        SwitchLogs();
    } else if (tz::EqualNoCase(kind, "StartRAOClient")) {
        StartRAOClient();
    } else if (tz::EqualNoCase(kind, "StartSleep")) {
        StartSleep();
    } else if (tz::EqualNoCase(kind, "StopSleep")) {
        m_pApp->CallDll(kTzSleepModeDll, kTzExportStopSleepMode, nullptr);
    }
}

void CTzEvent::RunProcess(const TzEventRecord& record) {
    const std::string& sub = record.Field(11);
    if (tz::EqualNoCase(sub, "BackupTzB")) {
        CopyKnowledgeBase(record.Field(13), false);
    } else if (tz::EqualNoCase(sub, "ArchiveTzB")) {
        CopyKnowledgeBase(record.Field(13), true);
    } else if (tz::EqualNoCase(sub, "GenBackup")) {
        RunGenBackup(record.Field(12), record.Field(13));
    } else if (tz::EqualNoCase(sub, "General")) {
        RunGeneral(record.Field(12));
    } else if (tz::EqualNoCase(sub, "LocalTzBBackup")) {
        m_pApp->RunBackup(2);
    } else if (tz::EqualNoCase(sub, "RemoteTzBBackup")) {
        m_pApp->RunBackup(4);
    }
}

// ---------------------------------------------------------------------------
// Actions

// Only a base whose content changed since the last copy is copied; the mark
// goes only once the copy is complete, so a failed copy is tried again at the
// next due tick.
void CTzEvent::CopyKnowledgeBase(const std::string& target, bool archive) {
    const char* name = archive ? "ArchiveTzB" : "BackupTzB";
    const std::string code = archive ? "KXS121" : "KXS120";
    auto* state = dynamic_cast<CTzBSelf*>(m_pApp->GetComponent("TzBMgr"));
    if (state && !state->TestFlags(TZB_CONTENT_MODIFIED)) {
        Log(archive ? "KXS121 ArchiveTzB Not Run: Content not modified" : "KXS120 BackupTzB Not Run.", 3);
        return;
    }
    std::string source;
    m_pApp->GetParmValue("TzBBase", source);
    const char* pattern = archive ? kTzArchivePattern : kTzBackupPattern;
    const std::string folder = TzKbCopyTarget(target, source, pattern, tz::Now());
    Log(code + " Run Copy " + source + "*.* " + folder, 3);
    std::string error;
    std::vector<std::string> refused;
    const bool copied = TzCopyTree(source, folder, error, &refused, target);
    for (const std::string& line : refused) Log(std::string("KXE125 ") + name + ": " + line + ".", 2);
    if (!copied) {
        Log(std::string(archive ? "KXE121 " : "KXE120 ") + name + " Not Completed: " + error + ".", 2);
        return;
    }
    if (state) state->SetFlags(TZB_CONTENT_MODIFIED, 0);
}

void CTzEvent::RunGenBackup(const std::string& program, const std::string& target) {
    if (target.empty()) return;
    StartProgram({program, target, tz::FormatNow(kTzBackupPattern)});
    Log("KXS124 Run Process '" + program + "' to '" + target + "'", 3);
}

void CTzEvent::RunGeneral(const std::string& commandLine) {
    StartProgram(TzSplitCommandWords(commandLine));
    Log("KXS122 Run Process '" + commandLine + "'", 3);
}

// Each reminder gets a window of its own on a status-monitor thread.
void CTzEvent::ShowReminder(const std::string& text) {
    Log("KXS123 Reminder Event was displayed.", 3);
    auto* monitor = static_cast<CTzSTM*>(TzBeginThread(TZ_RUNTIME_CLASS(CTzSTM), THREAD_PRIORITY_BELOW_NORMAL, true));
    if (!monitor) return;
    monitor->SetAutoDelete(false);
    monitor->m_nDlgId = IDD_TZ_REMINDER;
    monitor->m_nMode = TZ_STM_MESSAGE;
    monitor->m_strText = text;
    monitor->m_strName = "TzEvent Reminder";
    monitor->m_nSrvLevel = kReminderLevel;
    m_pApp->AddThread(monitor, true);
    monitor->ResumeThread();
}

void CTzEvent::SwitchLogs() {
    if (CTzMFrame* frame = MainFrame()) frame->SwitchLogFiles();
    CTzUser* user = m_pApp->GetUser();
    if (CTzFocus* focus = user ? user->GetFocus() : nullptr) focus->StoreFocus();
}

void CTzEvent::StartRAOClient() {
    CTzParm* parm = m_pApp->GetParm();
    if (parm && !parm->TestSystemState(TZSYS_ASK_REMOTE)) return;
    Log("KXS127 Attempt to start RAOClient.", 3);
    if (CTzMFrame* frame = MainFrame()) frame->OnBeginRAOSessionMsg(0, 0);
}

void CTzEvent::StartSleep() {
    CTzUser* user = m_pApp->GetUser();
    if (user && user->TestUserOpt(TZUSR_SLEEP_MODE))
        m_pApp->CallDll(kTzSleepModeDll, kTzExportRunSleepMode, nullptr);
}
