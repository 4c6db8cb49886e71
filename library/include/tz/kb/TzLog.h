// The daily log: coded status, progress and error lines appended to
// "KB%y%m%d.LOG" in the knowledge-base folder, filtered by level, counted,
// optionally copied into the trace buffer. One object, owned by the
// application object; any thread may write.
//
// Each line is a newline, the time and date ("%X %x:"), a blank and the text.
// Level 0 is always written while the file is open; level 2 is an error: the
// seventh character becomes '*', the log beeps and flushes every line from
// then on; other levels pass when they equal one of the eight trap levels or
// do not exceed the message level.
//
// Settings live in the profile section "TzBLog": "LogOptions", "MsgLevel",
// "LogTrapGrp1", "LogTrapGrp2".
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "tz/platform/Mutex.h"
#include "tz/platform/Object.h"

class CTzDailyFile;
class CTzTrace;

// Bits of the log's option word.
inline constexpr uint32_t TZLOG_LOGGING = 0x1;      // file open, levels filtered normally
inline constexpr uint32_t TZLOG_WRITE_ALL = 0x2;    // flush after every written line
inline constexpr uint32_t TZLOG_TRACE_AT_END = 0x100;  // flush the trace at destruction
inline constexpr uint32_t TZLOG_TRACE = 0x200;      // the trace buffer was started
inline constexpr uint32_t TZLOG_NET = 0x800;        // network-message logging (mirrors TZOPT_NET_LOG)

class CTzLog : public CObject {
    TZ_DECLARE_DYNCREATE(CTzLog)

public:
    static constexpr int kLevelCounters = 100;

    CTzLog();
    ~CTzLog() override;
    CTzLog(const CTzLog&) = delete;
    CTzLog& operator=(const CTzLog&) = delete;

    // Writes the trace buffer to the trace file under the log's lock; nothing
    // when there is no trace or the log is suspended. True when written.
    virtual bool FlushTrace();
    virtual void SetTrapGroup2(int l5, int l6, int l7, int l8);
    virtual void GetTrapGroup2(int& l5, int& l6, int& l7, int& l8) const;
    virtual void SaveOptions();
    virtual void ResetLevels();
    // (options & ~clear) | set; mirrors TZLOG_NET into the application's
    // TZOPT_NET_LOG and stores the word when it changed.
    virtual void SetOptions(uint32_t clear, uint32_t set);
    virtual bool TestOptions(uint32_t bits) const;  // any of the bits set
    virtual void StartTrace();
    // Closes the file and opens it again under today's name; on a new day
    // the old file receives the counts and the run time first.
    virtual void LogSwitch();
    virtual uint32_t GetErrorCount() const;
    virtual void GetStatus(std::string& text) const;
    // Appends "%3d = %8d" CR LF for every level with a non-zero counter
    // (counted only while TZOPT_PRODUCTION is set).
    virtual void GetLevelCounts(std::string& text) const;
    virtual void WriteAll(bool on);
    virtual void Flush();
    virtual void SetWriteAll(bool on);
    virtual void CloseFile();
    // Opens today's file (TRUE when already open); false after showing
    // "Error opening file %s".
    virtual bool OpenFile(bool emptyLine);
    virtual void SetTrapGroup1(int l1, int l2, int l3, int l4);
    virtual void GetTrapGroup1(int& l1, int& l2, int& l3, int& l4) const;
    virtual uint32_t GetEventCount() const;
    virtual uint32_t GetReportCount() const;
    virtual int GetMsgLevel() const;
    virtual void SetMsgLevel(int level);
    virtual bool IsLogging() const;
    virtual void StopLogging();
    virtual void StartLogging();
    virtual void Write(std::string text, int level);
    // Writes "%s %u %u %s": the first text, the high and low 32 bits of a
    // high-resolution counter, the second text.
    virtual void WriteTiming(const std::string& first, const std::string& second, int level);

    // Asked before a line's text is built: true when Write would send a line
    // at this level neither to the file nor to the trace (past the day's
    // bound too, which is then told once); such a line is counted here as
    // Write counts it and must then not be written. Errors (level 2) are
    // never dropped.
    bool DropsLine(int level);

    // Lines reach the file about kFlushDelayMs after they were written:
    // Write flushes once the oldest unflushed line is that old, and the
    // log's own flusher thread (started with the first line that waits)
    // calls FlushIfDue every kFlushCheckMs for the lines written last, so a
    // writer that then waits (in a modal box, say) does not hold them back.
    static constexpr uint64_t kFlushDelayMs = 2000;
    static constexpr unsigned kFlushCheckMs = 200;
    void FlushIfDue();

    // The day's file takes lines other than errors up to this many bytes
    // (what it held when opened counted): past them only errors (level 2)
    // are written to it, and one line says so the first time one is not.
    static constexpr uint64_t kDefaultMaxDayBytes = uint64_t(64) << 20;
    void SetMaxDayBytes(uint64_t bytes);

    // The log's lock. It waits 2000 ms; on a time-out it asks
    // "KKS162 TzLog::TzLock Timeout - continue wait?": Yes waits again (6000
    // ms) and asks again when that wait ends too; No shows
    // "KKS162 CTzLog::TzLock Timeout.", suspends the log for the rest of its
    // life and fails. A lock obtained after a time-out writes out the trace.
    bool TzLock();
    void TzUnLock();
    bool IsSuspended() const { return m_suspended; }
    uint32_t GetLockCount() const { return m_lockCalls; }
    // The two waits of TzLock in milliseconds; tests shorten them.
    void SetLockWaits(unsigned firstMs, unsigned againMs);

private:
    class Guard;

    void LoadSettings();
    bool Admit(int level);  // counts the message; true when it goes to the file
    void Count(int level, bool production);
    bool Passes(int level, bool production);  // goes to the file (not counted)
    bool IsTrapLevel(int level) const;
    void SetTrapGroup(std::atomic<uint32_t>& group, const char* key, const int (&levels)[4]);
    static void GetTrapGroup(uint32_t group, int& a, int& b, int& c, int& d);
    void WriteRunTime();
    void FlushDueLocked();  // under the lock
    bool HasRoomFor(int level);  // under the lock; tells of the full file once
    void WriteLineLocked(const std::string& line);  // under the lock; counted as reported
    void StartFlusherLocked();  // under the lock

    CTzMutex m_mutex;
    std::unique_ptr<CTzDailyFile> m_file;
    std::unique_ptr<CTzTrace> m_trace;  // touched only under the lock
    std::string m_fileDate;             // touched only under the lock
    std::string m_fullTold;             // the file whose bound was told; under the lock
    std::atomic<uint64_t> m_maxDayBytes{kDefaultMaxDayBytes};
    bool m_unflushed = false;           // lines wait for a flush; under the lock
    uint64_t m_unflushedSince = 0;      // the tick of the oldest of them
    uint64_t m_startTick = 0;
    unsigned m_firstWaitMs = 2000;
    unsigned m_againWaitMs = 6000;

    std::atomic<uint32_t> m_options{0};
    std::atomic<int> m_msgLevel{3};
    std::atomic<uint32_t> m_trapGroup1{0};  // trap levels 1 to 4, level 1 in the lowest byte
    std::atomic<uint32_t> m_trapGroup2{0};  // trap levels 5 to 8
    std::atomic<bool> m_suspended{false};

    std::atomic<uint32_t> m_events{0};
    std::atomic<uint32_t> m_report{0};
    std::atomic<uint32_t> m_errors{0};
    std::atomic<uint32_t> m_lockCalls{0};
    std::array<std::atomic<uint32_t>, kLevelCounters> m_levelCounts{};

    std::jthread m_flusher;  // started under the lock, stopped first at the end
};
