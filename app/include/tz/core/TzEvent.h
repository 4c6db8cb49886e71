// Scheduled events: the component "TzEvent" runs the records of the text
// table "EList.dbf" in the knowledge-base folder (reminders, log switches,
// knowledge-base backups and archives, programs, the remote administration
// client, sleep mode). It owns no window: it sets the main frame's event
// timer, and the frame hands every tick of that timer to CheckEvent.
//
// Record fields (numbered from 1): 1 "0" active, 2 "0" may run, 3 id, 4-5
// date and time made, 6 kind, 7 interval in seconds (a text with 'd' or 'D'
// is a date schedule, which never runs), 8 date of a date schedule, 9 from
// and 10 to ("%H:%M:%S"), 11-13 arguments. Kinds and names are compared
// without regard to case:
//   RunProcess BackupTzB  - target folder(13): copy of the base folder into
//                           target\BkpY%y\M%mD%d\H%HM%M\<drive><path>\ while
//                           the content-modified flag is set; the flag is
//                           cleared once the copy succeeded
//   RunProcess ArchiveTzB - the same into target\ArcY%y\...
//   RunProcess GenBackup  - program(12) target(13): the program with the two
//                           arguments target and "\BkpY%y\M%mD%d\H%HM%M\"
//   RunProcess General    - command line(12), split into words at blanks
//                           (double quotes group a word)
//   RunProcess LocalTzBBackup / RemoteTzBBackup - CTzApp::RunBackup 2 / 4
//   ShowReminder, LogReminder - texts(11, 12)
//   LogSwitch, StartRAOClient, StartSleep, StopSleep
// Programs are started directly from an argument vector and not waited for;
// no shell ever sees a field of the table.
//
// Everything runs on the user-interface thread; the object has no lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tz/kb/TzDBFile.h"
#include "tz/platform/Object.h"

class CTzApp;
class CTzMFrame;
class CTzUser;

// The main frame's event timer identifier (the heartbeat timer is another).
inline constexpr unsigned kTzEventTimerId = 1;
// The timer period without shorter events, and the day that elapsed time
// wraps at, in seconds.
inline constexpr unsigned kTzEventMaxPeriod = 1800;
inline constexpr unsigned kTzEventDay = 86400;

// One record of the event table, its fields trimmed.
struct TzEventRecord {
    std::vector<std::string> fields;

    // Field n (from 1); empty beyond the last.
    const std::string& Field(int n) const;
    bool IsActive() const;  // field 1 is "0"
    bool MayRun() const;    // fields 1 and 2 are "0"
    bool IsDateSchedule() const;
    // The interval of field 7 when it is a positive decimal number.
    std::optional<unsigned> Interval() const;
};

// The timer period: the smallest interval of the active records that are not
// date schedules, at most kTzEventMaxPeriod; kTzEventMaxPeriod when events
// are not allowed.
unsigned TzEventPeriod(const std::vector<TzEventRecord>& records, bool eventsAllowed);
// Counts one tick and gives the elapsed seconds period × ticks; past a day
// the count starts again at 1.
unsigned TzEventElapsed(unsigned period, unsigned& tickCount);
// The record may run, its interval divides elapsed and from <= timeOfDay <=
// to (compared as texts).
bool TzEventDue(const TzEventRecord& record, unsigned elapsed, const std::string& timeOfDay);
// Splits a command line into words at blanks and TABs; a double quote starts
// or ends a quoted part (blanks kept, quotes dropped). Nothing else is
// special: backslashes, '$', ';', '|' and the like stay as written.
std::vector<std::string> TzSplitCommandWords(const std::string& line);

class CTzEvent : public CObject {
    TZ_DECLARE_DYNCREATE(CTzEvent)

public:
    // Binds the current application, loads the table and starts the timer.
    CTzEvent();
    ~CTzEvent() override;
    CTzEvent(const CTzEvent&) = delete;
    CTzEvent& operator=(const CTzEvent&) = delete;

    // The operations below keep their order: plug-ins call them through the
    // table of virtual operations.
    // Loads knowledge-base folder + "EList.dbf" (created when missing) and
    // restarts the timer; false, timer as it was, when it cannot be loaded.
    virtual bool LoadEventTable();
    // One timer tick: 1 after the table was processed, 0 when the call was
    // ignored (no main frame, another timer, no user allowed events) or the
    // table is empty.
    virtual int CheckEvent(unsigned timerId, unsigned unused);

    // "KXS125 Event List has %d entries: with %d active.\n" or
    // "KXS125 Event List is empty.\n". Always true.
    bool GetStatusText(std::string& text) const;

    unsigned GetPeriod() const { return m_period; }
    unsigned GetTickCount() const { return m_tickCount; }
    const std::string& GetTablePath() const { return m_tablePath; }
    const std::vector<TzEventRecord>& GetRecords() const { return m_records; }

private:
    CTzMFrame* MainFrame() const;
    // The current user when the user allows scheduled events.
    CTzUser* EventUser() const;
    void RestartTimer();
    void Log(const std::string& text, int level) const;

    void RunEvent(const TzEventRecord& record, const std::string& date, const std::string& time);
    void RunProcess(const TzEventRecord& record);
    void CopyKnowledgeBase(const std::string& target, bool archive);
    void RunGenBackup(const std::string& program, const std::string& target);
    void RunGeneral(const std::string& commandLine);
    void ShowReminder(const std::string& text);
    void SwitchLogs();
    void StartRAOClient();
    void StartSleep();

    CTzApp* m_pApp;
    unsigned m_tickCount = 0;
    unsigned m_period = kTzEventMaxPeriod;
    std::string m_tablePath;
    CTzDBFile m_table;
    std::vector<TzEventRecord> m_records;
};
