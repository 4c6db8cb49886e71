#include "tz/kb/TzLog.h"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <unistd.h>

#include "TzDailyFile.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzTrace.h"
#include "tz/platform/Clock.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzLog, CObject)

namespace {

const char kSection[] = "TzBLog";
const char kTitle[] = "WinVLO";  // the application's title in the switch lines
constexpr int kTrapCeiling = 60;  // highest trap or message level without the override options
constexpr int kProductionWritten = 75;  // with TZOPT_PRODUCTION, levels above are always written

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}

int ProfileInt(const char* key, int def) {
    CTzApp* app = TzGetApp();
    return app ? app->GetProfileInt(kSection, key, def) : def;
}

void StoreInt(const char* key, int value) {
    if (CTzApp* app = TzGetApp()) app->WriteProfileInt(kSection, key, value);
}

// The error beep: a bell on a terminal, silence otherwise.
void Beep() {
    if (isatty(STDERR_FILENO)) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
}

uint64_t HighResolutionCounter() {
    using namespace std::chrono;
    return uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// Holds the log's lock for a scope when TzLock obtained it.
class CTzLog::Guard {
public:
    explicit Guard(CTzLog& log) : m_log(log), m_held(log.TzLock()) {}
    ~Guard() {
        if (m_held) m_log.TzUnLock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    explicit operator bool() const { return m_held; }

private:
    CTzLog& m_log;
    bool m_held;
};

CTzLog::CTzLog() : m_file(std::make_unique<CTzDailyFile>("KB%y%m%d.LOG")), m_startTick(tz::TickCount()) {
    LoadSettings();
    CTzApp* app = TzGetApp();
    if (app) m_fileDate = app->GetDateText();
    if (TestOptions(TZLOG_LOGGING)) StartLogging();
    if (TzIsOpt(TZOPT_TEST)) {
        StartTrace();
        WriteAll(true);
    }
    if (app && app->IsU3Device()) WriteAll(true);
}

CTzLog::~CTzLog() {
    if (m_flusher.joinable()) {
        m_flusher.request_stop();
        m_flusher.join();
    }
    SaveOptions();
    if (TestOptions(TZLOG_TRACE_AT_END)) FlushTrace();
    m_trace.reset();
    CloseFile();
}

void CTzLog::LoadSettings() {
    m_options = uint32_t(ProfileInt("LogOptions", TZLOG_LOGGING));
    SetOptions(TZLOG_TRACE_AT_END, 0);
    SetOptions(TZLOG_WRITE_ALL, 0);
    m_msgLevel = ProfileInt("MsgLevel", 3);
    m_trapGroup1 = uint32_t(ProfileInt("LogTrapGrp1", 0));
    m_trapGroup2 = uint32_t(ProfileInt("LogTrapGrp2", 0));
}

// --- lock ---------------------------------------------------------------

bool CTzLog::TzLock() {
    ++m_lockCalls;
    if (m_suspended) return false;
    bool timedOut = !m_mutex.Lock(m_firstWaitMs);
    while (timedOut) {
        if (TzMessageBox("KKS162 TzLog::TzLock Timeout - continue wait?", MB_YESNO | MB_ICONQUESTION) != IDYES) {
            // The holder may never let go: from now on nothing touches the
            // file or the trace, so no writer can race it.
            m_suspended = true;
            TzMessageBox("KKS162 CTzLog::TzLock Timeout.", MB_OK | MB_ICONINFORMATION);
            return false;
        }
        if (m_mutex.Lock(m_againWaitMs)) break;
    }
    if (m_suspended) {  // another thread gave up while this one waited
        m_mutex.Unlock();
        return false;
    }
    // The history before a stall is worth keeping; write it now that the
    // trace is ours.
    if (timedOut && m_trace) m_trace->Flush();
    return true;
}

void CTzLog::TzUnLock() { m_mutex.Unlock(); }

void CTzLog::SetLockWaits(unsigned firstMs, unsigned againMs) {
    m_firstWaitMs = firstMs;
    m_againWaitMs = againMs;
}

// --- writing ------------------------------------------------------------

void CTzLog::Write(std::string text, int level) {
    if (m_suspended) return;
    Guard lock(*this);
    if (!lock) return;
    if (level == 2) {
        if (text.size() >= 7) text[6] = '*';
        Beep();
        WriteAll(true);
    }
    const std::string line = "\n" + tz::FormatNow("%X %x:") + " " + text;
    if (m_trace) m_trace->AddLine(line);
    if (!Admit(level) || !HasRoomFor(level)) return;
    WriteLineLocked(line);
}

void CTzLog::WriteLineLocked(const std::string& line) {
    ++m_report;
    m_file->Write(line);
    if (TestOptions(TZLOG_WRITE_ALL)) {
        m_file->Flush();
        m_unflushed = false;
        return;
    }
    if (!m_unflushed) {
        m_unflushed = true;
        m_unflushedSince = tz::TickCount();
        StartFlusherLocked();
    }
    FlushDueLocked();
}

bool CTzLog::HasRoomFor(int level) {
    const uint64_t most = m_maxDayBytes;
    if (level == 2 || m_file->Bytes() < most) return true;
    const std::string name = m_file->Name();
    if (m_fullTold != name) {
        m_fullTold = name;
        WriteLineLocked("\n" + tz::FormatNow("%X %x:") + " " +
                        Printf("KKS123 CTzLog The day's log holds its most bytes (%llu): only errors are written to it "
                               "from now on.",
                               static_cast<unsigned long long>(most)));
    }
    return false;
}

void CTzLog::SetMaxDayBytes(uint64_t bytes) { m_maxDayBytes = bytes; }

void CTzLog::StartFlusherLocked() {
    if (m_flusher.joinable()) return;
    m_flusher = std::jthread([this](std::stop_token stop) {
        std::mutex idle;
        std::condition_variable_any wake;
        std::unique_lock lock(idle);
        while (!stop.stop_requested()) {
            wake.wait_for(lock, stop, std::chrono::milliseconds(kFlushCheckMs), [] { return false; });
            if (!stop.stop_requested()) FlushIfDue();
        }
    });
}

// A writer that holds the lock flushes for itself: no wait and no question.
void CTzLog::FlushIfDue() {
    if (m_suspended || !m_mutex.Lock(0)) return;
    if (!m_suspended) FlushDueLocked();
    m_mutex.Unlock();
}

void CTzLog::FlushDueLocked() {
    if (!m_unflushed || tz::TickCount() - m_unflushedSince < kFlushDelayMs) return;
    m_file->Flush();
    m_unflushed = false;
}

bool CTzLog::DropsLine(int level) {
    if (m_suspended) return true;
    if (level == 2) return false;
    Guard lock(*this);
    if (!lock) return true;
    const bool production = TzIsOpt(TZOPT_PRODUCTION);
    if (m_trace) return false;
    // Past the day's bound a line that would pass is not built either (the
    // bound is told here then, once, as Write tells it).
    if (Passes(level, production) && HasRoomFor(level)) return false;
    Count(level, production);
    return true;
}

bool CTzLog::Admit(int level) {
    const bool production = TzIsOpt(TZOPT_PRODUCTION);
    Count(level, production);
    return Passes(level, production);
}

void CTzLog::Count(int level, bool production) {
    ++m_events;
    if (level == 2) ++m_errors;
    if (production && level >= 0 && level < kLevelCounters) ++m_levelCounts[size_t(level)];
}

bool CTzLog::Passes(int level, bool production) {
    if (!m_file->IsOpen()) return false;
    if (level == 0) return true;
    if (!TestOptions(TZLOG_LOGGING)) return false;
    if (IsTrapLevel(level)) return true;
    if (production && (level < 0 || level > kProductionWritten)) return true;
    return level <= m_msgLevel;
}

bool CTzLog::IsTrapLevel(int level) const {
    for (uint32_t group : {m_trapGroup1.load(), m_trapGroup2.load()})
        for (int shift = 0; shift < 32; shift += 8)
            if (int((group >> shift) & 0xFF) == level) return true;
    return false;
}

void CTzLog::WriteTiming(const std::string& first, const std::string& second, int level) {
    if (m_suspended) return;
    const uint64_t counter = HighResolutionCounter();
    Write(Printf("%s %u %u %s", first.c_str(), unsigned(counter >> 32), unsigned(counter & 0xFFFFFFFFu),
                 second.c_str()),
          level);
}

void CTzLog::WriteAll(bool on) {
    const bool isOn = TestOptions(TZLOG_WRITE_ALL);
    if (on && !isOn) {
        Write("KKS121 CTzLog Start WriteAll.", 0);
        SetOptions(0, TZLOG_WRITE_ALL);
    } else if (!on && isOn) {
        Write("KKS121 CTzLog Stop WriteAll.", 0);
        SetOptions(TZLOG_WRITE_ALL, 0);
    }
}

void CTzLog::SetWriteAll(bool on) { WriteAll(on); }

// --- file ---------------------------------------------------------------

bool CTzLog::OpenFile(bool emptyLine) { return m_file->Open(emptyLine); }

void CTzLog::CloseFile() { m_file->Close(); }

void CTzLog::Flush() { m_file->Flush(); }

void CTzLog::StartLogging() {
    OpenFile(true);
    SetOptions(0, TZLOG_LOGGING);
    Write("KKS102 CTzLog Start Logging.", 0);
}

void CTzLog::StopLogging() {
    Write("TzS109 CTzLog Stop Logging.", 0);
    CloseFile();
    SetOptions(TZLOG_LOGGING, 0);
}

bool CTzLog::IsLogging() const { return TestOptions(TZLOG_LOGGING); }

void CTzLog::LogSwitch() {
    if (m_suspended) return;
    CTzApp* app = TzGetApp();
    m_mutex.Lock(TZ_INFINITE);
    const std::string today = app ? app->GetDateText() : m_fileDate;
    const bool newDay = !tz::EqualNoCase(today, m_fileDate);
    if (newDay) {
        std::string status;
        GetStatus(status);
        Write(status, 0);
        WriteRunTime();
        Write(Printf("KKS999 %s Log Switch is starting", kTitle), 0);
    }
    const bool reopen = m_file->IsOpen() || IsLogging();
    CloseFile();
    if (reopen) OpenFile(newDay);
    if (newDay) {
        Write(Printf("KKS101 %s Log Switch is complete", kTitle), 0);
        m_fileDate = today;
    }
    std::string status;
    GetStatus(status);
    Write(status, 3);
    m_mutex.Unlock();
}

void CTzLog::WriteRunTime() {
    const uint64_t ms = tz::TickCount() - m_startTick;
    Write(Printf("KKS999 %s total run time was %ld.%03ld seconds", kTitle, long(ms / 1000), long(ms % 1000)), 0);
}

// --- trace --------------------------------------------------------------

void CTzLog::StartTrace() {
    {
        Guard lock(*this);
        if (lock && !m_trace) m_trace = std::make_unique<CTzTrace>();
    }
    SetOptions(0, TZLOG_TRACE);
    Write("KKS122 CTzLog Start Trace.", 3);
}

bool CTzLog::FlushTrace() {
    Guard lock(*this);
    return lock && m_trace && m_trace->Flush();
}

// --- settings -----------------------------------------------------------

void CTzLog::SetOptions(uint32_t clear, uint32_t set) {
    uint32_t old = m_options.load();
    uint32_t now = 0;
    do {
        now = (old & ~clear) | set;
    } while (!m_options.compare_exchange_weak(old, now));
    if (CTzApp* app = TzGetApp()) {
        if (now & TZLOG_NET)
            app->SetOpt(0, TZOPT_NET_LOG);
        else
            app->SetOpt(TZOPT_NET_LOG, 0);
    }
    if (now != old) SaveOptions();
}

void CTzLog::SaveOptions() { StoreInt("LogOptions", int(m_options.load())); }

bool CTzLog::TestOptions(uint32_t bits) const { return (m_options & bits) != 0; }

void CTzLog::SetMsgLevel(int level) {
    if (level == m_msgLevel) return;
    if (level > kTrapCeiling && !TzIsOpt(TZOPT_PRODUCTION)) level = kTrapCeiling;
    m_msgLevel = level;
    StoreInt("MsgLevel", level);
    Write(Printf("TZP112 CTzLog Set Msg Level to %d.", level), 0);
}

int CTzLog::GetMsgLevel() const { return m_msgLevel; }

void CTzLog::SetTrapGroup(std::atomic<uint32_t>& group, const char* key, const int (&levels)[4]) {
    const bool support = TzIsOpt(TZOPT_SUPPORT);
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        int level = levels[i];
        if (level > kTrapCeiling && !support) level = 0;
        packed |= uint32_t(uint8_t(level)) << (8 * i);
    }
    if (group.exchange(packed) != packed) StoreInt(key, int(packed));
}

void CTzLog::GetTrapGroup(uint32_t group, int& a, int& b, int& c, int& d) {
    a = int(group & 0xFF);
    b = int((group >> 8) & 0xFF);
    c = int((group >> 16) & 0xFF);
    d = int((group >> 24) & 0xFF);
}

void CTzLog::SetTrapGroup1(int l1, int l2, int l3, int l4) { SetTrapGroup(m_trapGroup1, "LogTrapGrp1", {l1, l2, l3, l4}); }

void CTzLog::SetTrapGroup2(int l5, int l6, int l7, int l8) { SetTrapGroup(m_trapGroup2, "LogTrapGrp2", {l5, l6, l7, l8}); }

void CTzLog::GetTrapGroup1(int& l1, int& l2, int& l3, int& l4) const { GetTrapGroup(m_trapGroup1, l1, l2, l3, l4); }

void CTzLog::GetTrapGroup2(int& l5, int& l6, int& l7, int& l8) const { GetTrapGroup(m_trapGroup2, l5, l6, l7, l8); }

void CTzLog::ResetLevels() {
    SetMsgLevel(1);
    SetMsgLevel(3);
    SetTrapGroup1(10, 0, 0, 0);
}

// --- counts -------------------------------------------------------------

uint32_t CTzLog::GetErrorCount() const { return m_errors; }
uint32_t CTzLog::GetEventCount() const { return m_events; }
uint32_t CTzLog::GetReportCount() const { return m_report; }

void CTzLog::GetStatus(std::string& text) const {
    text = Printf("KKS997 Log events = %d, report = %d, errors = %d.", int(m_events.load()), int(m_report.load()),
                  int(m_errors.load()));
}

void CTzLog::GetLevelCounts(std::string& text) const {
    for (int level = 0; level < kLevelCounters; ++level) {
        const uint32_t count = m_levelCounts[size_t(level)];
        if (count) text += Printf("%3d = %8d\r\n", level, int(count));
    }
}
