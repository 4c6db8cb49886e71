// The network test driver's script interpreter: the text table
// "NScript.dbf" of the knowledge-base folder played record by record against
// node-server sessions. It holds the run's state (cycle, actions, limit,
// line numbers, the current record's fields and switches) and decides what
// each step does; everything outside the script (the topic document, the
// client session, the screen, the timer and the pauses) it reaches through
// TzNDrvSession, so that it runs without windows.
//
// A record is interpreted when its field 1 is "0" and its field 6 (the kind)
// is "RSO" (no regard to case); field 7 is the action word, fields 8 to 10
// its parameters:
//   "Next" file node, "OpenTopic" file node, "Open Session" system file node,
//   "Close Session": network actions, each counted and ending the step;
//   "End Script": closes the session and ends the cycle;
//   "Set Limit" n, "Detail" on, "Delay" on, "Test" on: settings, the step
//   goes on with the next line; any other word is passed over.
// A cycle ends with "End Script", with "Close Session" on the last line or
// when the script runs out; the session is then closed and either the next
// cycle starts at line 1 or, with the cycle limit reached, the run ends with
// "IBS130 Script complete with %d cycle(s).".
//
// Pauses (500 ms before a session close, 2 s before a step with "Delay" on)
// never block: the session starts a single-shot wait and calls
// ResumeAfterPause when it elapses; the rest of the operation waits for it.
// One pause at a time: a new one replaces a pending one. While a pause is
// pending no step is taken.
//
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tz/kb/TzDBFile.h"

class TzNDrvScript;

// What the script drives: the view, its documents and its timer.
class TzNDrvSession {
public:
    virtual ~TzNDrvSession() = default;

    // Whether the topic document lets a step run now.
    enum class Readiness { Ready, NoTopicDocument, NoHeaderNode, WaitingForServer };
    virtual Readiness StepReadiness() = 0;

    // The network actions, with the record's fields in the script.
    virtual void NextNode(TzNDrvScript& script) = 0;
    virtual void ChangeTopic(TzNDrvScript& script) = 0;
    virtual void OpenSession(TzNDrvScript& script) = 0;
    // "Test": the topic document's busy flag (nothing without one).
    virtual void SetBusy(bool on) = 0;

    virtual bool HasNodeDocument() = 0;
    // The node document has a client socket (false without a node document).
    virtual bool HasClientSocket() = 0;
    // Stops the node document's client session.
    virtual void StopClient() = 0;

    // Shows a line on the driver's screen and repaints it.
    virtual void Show(const std::string& line) = 0;
    // Updates the views of the document.
    virtual void UpdateViews() = 0;
    virtual void StopTimer() = 0;
    // Starts a wait of `ms` milliseconds (replacing one that is pending) at
    // whose end the script's ResumeAfterPause is to be called.
    virtual void StartPause(int ms) = 0;
};

class TzNDrvScript {
public:
    static constexpr int kClosePauseMs = 500;
    static constexpr int kDelayPauseMs = 2000;

    explicit TzNDrvScript(TzNDrvSession& session) : m_session(session) {}
    TzNDrvScript(const TzNDrvScript&) = delete;
    TzNDrvScript& operator=(const TzNDrvScript&) = delete;

    // Loads the table (created empty, with its folders, when missing);
    // "IBS120 Driver Script was loaded." on success.
    bool Load(const std::string& path);
    // The script's text as it would be read from the file.
    void SetText(const std::string& text) { m_table.SetText(text); }

    // "Start Script": cycle 1, line numbers 0, then InitScript. The caller
    // clears the screen before and starts the timer after.
    bool Start();
    // Counts the lines and the active records, reports them ("IBS121"),
    // stops the client session and starts the run when there is a line.
    bool InitScript();
    // One step (the posted step message): the optional 2 s pause, then,
    // while running and the topic document is ready, GetNextMessage.
    void Step(intptr_t wParam, intptr_t lParam);
    // Interprets lines up to and including the next network action, or ends
    // the cycle when the script runs out.
    void GetNextMessage();

    // The session close: a 500 ms pause, then the client session stopped
    // (when there is a socket), "IBS125 [%2d] Close RSO Client Session"
    // logged and shown, the views updated, then `then`.
    void CloseSession(std::function<void()> then = {});
    // A node that cannot be reached: with a client socket (or without a node
    // document) the timer stops, and a run still on is switched off, the
    // session closed and "IBS131 Node '%s' not Available at %d in cycle %d"
    // reported.
    void NodeNotAvailable();
    // The run's end: timer stopped, run off, "IBS130 ..." reported, views
    // updated.
    void EndScript();

    // Pauses.
    bool IsPaused() const { return static_cast<bool>(m_pending); }
    // Runs what waited for the pause (nothing when none is pending).
    void ResumeAfterPause();
    // Forgets a pending pause and what waited for it.
    void CancelPause() { m_pending = nullptr; }

    // A numeric parameter as the run-time library reads it: leading blanks,
    // a sign and digits; anything else gives 0. Negative values wrap.
    static uint32_t ParseNumber(const std::string& text);

    // ---- the run's state ---------------------------------------------------
    bool m_bDetail = false;   // show and log the find and change lines
    bool m_bRunning = false;  // steps are only taken while set
    uint32_t m_nCycle = 1;
    uint32_t m_nActions = 0;  // network actions of all runs
    uint32_t m_nLimit = 1;    // cycles to run
    uint32_t m_nEntries = 0;  // lines of the script
    uint32_t m_nEntry = 0;    // line last interpreted, from 1; 0 before the first
    std::string m_strSystem;  // named by "Open Session"
    std::string m_strAction;
    std::string m_strFile;
    std::string m_strNode;
    bool m_bDelay = false;    // wait 2 s before each step

private:
    // Interprets the record of line m_nEntry; true when it ended the step.
    bool RunRecord();
    // The cycle's end after its session close.
    void FinishCycle();
    void Pause(int ms, std::function<void()> then);
    // Logs and shows a line.
    void Report(const std::string& line, int level);

    TzNDrvSession& m_session;
    CTzDBFile m_table;
    std::function<void()> m_pending;  // what waits for the pause
};
