// Starting outside programs. A program is started directly from an argument
// vector, never through a shell: nothing in an argument is parsed, expanded
// or split, so a file name or address from anywhere reaches the program as
// exactly one argument. The program inherits the environment, the current
// folder and the standard streams of this process; the program is looked up
// on PATH when its name has no slash.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct TzProcessResult {
    bool started = false;  // the program was found and started
    int pid = 0;           // its process id once started
    // Only when waited for: the exit status, or 128 + the signal number when
    // a signal ended it.
    int exitCode = 0;
    std::string error;     // why it did not start (or could not be waited for)
    int errorNumber = 0;   // the errno value behind error, 0 when none
};

// Starts argv[0] with the arguments argv[1..]. With wait the call returns once
// the program has ended and reports its exit code; without, it returns at
// once and the program is reaped in the background when it ends. An empty
// vector or an empty program name does not start anything.
TzProcessResult TzStartProcess(const std::vector<std::string>& argv, bool wait);

// Opens a document (native path) or an address with the desktop's opener
// ("xdg-open"), judged by its exit status: the opener ends at once when it
// has handed the document on, with a status other than 0 when it found no
// program for it. The call waits at most `judge` for that end: an opener that
// ended with another status than 0 opened nothing (started false, exitCode
// its status); one still running then (some openers run the program
// themselves) is taken as started and is reaped in the background.
TzProcessResult TzOpenWithDesktop(const std::string& documentOrAddress,
                                  std::chrono::milliseconds judge = std::chrono::seconds(5));

// The program that a name stands for: a name with a slash is taken as a path,
// a plain name is looked up on PATH. Empty unless that is an existing
// regular file that this process may execute.
std::string TzFindProgram(const std::string& program);

// Splits a command line into an argument vector without any shell rules: the
// program may be written between double quotes (so that it may hold blanks);
// every other argument is a run of characters between blanks or tabs, kept
// exactly as written, quotes, semicolons and all.
std::vector<std::string> TzSplitCommandLine(const std::string& commandLine);

// A started program that its starter keeps hold of: it can ask whether the
// program still runs and end it. The program is started as TzStartProcess
// starts one (argument vector, no shell) and is reaped by this object, so
// its process id stays its own until it has been reaped. Not thread-safe;
// the owner guards it.
class TzChildProcess {
public:
    TzChildProcess() = default;
    // A program still running is left running and reaped in the background.
    ~TzChildProcess();
    TzChildProcess(const TzChildProcess&) = delete;
    TzChildProcess& operator=(const TzChildProcess&) = delete;

    // Starts argv (a program already held is let go first, as the destructor
    // does).
    TzProcessResult Start(const std::vector<std::string>& argv);
    // True while the program runs; one that has ended is reaped.
    bool Running();
    // Ends the program: SIGTERM, then SIGKILL when it has not ended within
    // waitMs; reaps it. True when there is no program any more.
    bool Terminate(unsigned waitMs);
    // The process id while one is held, else 0.
    int Pid() const { return m_pid; }

private:
    void LetGo();
    int m_pid = 0;
};
