// The servers under crowds: the node server and the discussion server (and
// the remote-administration server with its console, where a run asks for
// it) run through the network manager as the program runs them, a crowd of hostile
// clients on threads of their own from many 127.x.y.z addresses, and what an
// honest user meets meanwhile (a right logon from a new address and from a
// known one, a discussion line's echo), the heap the process holds, and the
// time the node server's stop and the program's end take. The rows of
// attacks are one table (TzCrowdRows) that the test and the benchmark run,
// the test at its small counts and limits, the benchmark at full scale.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNetTestKit.h"
#include "TzNullFrame.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzSocket.h"

class CTzChatServer;
class CTzNodeServer;
class CTzRAOServer;
class TzCrowdConsole;

// ---------------------------------------------------------------- addresses

// The address of peer `n` (from 0) of a range: 127.<range>.<n / 250>.<n % 250 + 1>.
// The whole of 127.0.0.0/8 is this machine, so each is a peer of its own.
std::string TzCrowdAddress(int range, int n);

// --------------------------------------------------------------- the servers

// What the program's log would hold, counted as its lines come and none of
// them kept: the lines of each code (a line's first word, "SCS140"), the
// lines of a code that hold a text (for the pairs watched before they
// come), the bytes of the lines written at the default level (3) as the
// log writes them, and the long error lines (level 2).
class TzLogTally {
public:
    void Note(const std::string& text, int level);
    void Clear();
    // From now on the lines of the code that hold the text are counted.
    void Watch(const std::string& code, const std::string& text);
    std::size_t Count(const std::string& code) const;
    // The lines of every code.
    std::map<std::string, std::size_t> Counts() const;
    // A pair that was not watched is a fault of the caller (logic_error).
    std::size_t Count(const std::string& code, const std::string& text) const;
    std::size_t DefaultLevelBytes() const;
    // Error lines longer than an operator reads at a glance.
    static constexpr std::size_t kLongError = 300;
    std::size_t LongErrors() const;
    std::size_t LongestError() const;
    // The first words of the longest error line.
    std::string LongestErrorStart() const;
    // A line's code: its first word, without a colon after it.
    static std::string CodeOf(const std::string& text);

private:
    struct Watched {
        std::string code, text;
        std::size_t count = 0;
    };
    mutable std::mutex m_mutex;
    std::map<std::string, std::size_t> m_codes;
    std::vector<Watched> m_watched;
    std::size_t m_defaultBytes = 0;
    std::size_t m_longErrors = 0;
    std::size_t m_longestError = 0;
    std::string m_longestErrorStart;
};

// The application of the servers: the network manager as its network; the
// lines at level 10 (or the level set) or below are built and tallied
// (TzLogTally), none kept,
// so that what the process holds is the servers'.
class TzCrowdApp : public TzOwnTaskMgrApp<CTzKbTestApp> {
public:
    CTzNet* GetNet() override { return m_net; }
    bool TestSystemState(uint32_t bits) override { return (bits & 0x2) != 0; }
    bool DropsLogLine(int level) override { return level > logLevel; }
    void LogMsg(std::string text, int level) override {
        if (!DropsLogLine(level)) log.Note(text, level);
    }
    void LogTiming(std::string first, std::string second, int level) override {
        LogMsg(first + " " + second, level);
    }
    // No line is kept: the tally has what the rows ask.
    std::vector<Line> Lines() const = delete;
    // The lines of the code, and of those the ones holding the text (a pair
    // watched before the lines came: log.Watch).
    std::size_t LinesWith(const std::string& code, const std::string& text = "") const {
        return text.empty() ? log.Count(code) : log.Count(code, text);
    }
    TzLogTally log;
    CTzNet* m_net = nullptr;
    int logLevel = 10;  // the lines above it are dropped, as the log drops them
};

// The profile settings and limits one run of the servers is given; zero
// or empty: the program's default.
struct TzCrowdLimits {
    int maxConnections = 0;      // "Network"/"MaxConnections"
    int maxServerMemoryMiB = 0;  // "Network"/"MaxServerMemory"
    int chatHistoryMB = 0;       // "Network"/"ChatHistoryMB"
    unsigned shutdownMs = 0;     // the node server's orderly shutdown time
    unsigned orderlyStopMs = 0;  // how long the network manager waits for it
    std::chrono::milliseconds tokenWait{0};  // a token check's wait for its turn
    unsigned checksAtOnce = 0;               // token checks that run at once
    bool publicAccess = false;               // the node server lets anyone in, unproved
    bool mainFrame = false;                  // a main window that keeps the discussion windows asked for
    std::chrono::milliseconds logonTime{0};  // from a connection's accept to its accepted logon
    int officeUsers = 0;  // users "staff1", "staff2", ... (ids "STAFF1", ...) with ann's token and rights
    // The remote-administration server listens too (the base port + 2),
    // with a console that answers as the program's console does, and the
    // administered side logs on there among the honest user's tries.
    bool administration = false;
};

// The program's main window as the servers see it: it keeps the group of
// every discussion window the discussion server asks for.
class TzCrowdFrame : public CTzNullMFrame {
public:
    bool PostMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;
    std::vector<std::string> WindowsAsked() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_groups;
};

// The node server and the discussion server on a copy of the sample
// knowledge base whose system user table names "ann" (token "secret12",
// with a read right on the topic Roses.htx), started by the network manager
// once they listen.
class TzCrowdServers {
public:
    static constexpr const char* kUser = "ann";
    static constexpr const char* kUserId = "ANN";
    static constexpr const char* kToken = "secret12";
    // The name and the id of office user n (from 1), of TzCrowdLimits::officeUsers.
    static std::string OfficeUser(int n) { return "staff" + std::to_string(n); }
    static std::string OfficeUserId(int n) { return "STAFF" + std::to_string(n); }

    explicit TzCrowdServers(const std::string& name);
    ~TzCrowdServers();
    TzCrowdServers(const TzCrowdServers&) = delete;
    TzCrowdServers& operator=(const TzCrowdServers&) = delete;

    // False when the knowledge base or a server could not be made.
    bool Start(const TzCrowdLimits& limits);
    // The moderator's "Stop RSO": asks the node server's orderly stop and
    // beats the heartbeat, as the main frame does, until it has ended; its
    // time in milliseconds (-1 after a minute).
    double StopNode();
    // The end of all servers at the program's exit; its time in milliseconds.
    double StopAll();
    int ChatPort() const { return m_base; }
    int NodePort() const { return m_base + 1; }
    int AdminPort() const { return m_base + 2; }
    CTzNodeServer* NodeServer();
    CTzRAOServer* RAOServer();
    CTzChatServer* ChatServer();
    // The discussion server's connections now.
    std::size_t ChatConnections();
    // The message windows made and not destroyed.
    std::size_t OpenWindows() const;
    // The groups whose discussion windows the discussion server asked the
    // main window for (with TzCrowdLimits::mainFrame).
    std::vector<std::string> WindowsAsked() const { return m_frame.WindowsAsked(); }
    TzCrowdApp& App() { return m_app; }

private:
    bool Launch(int base, const TzCrowdLimits& limits);

    TzServerTestScope m_scope;
    TzKbBuilder m_kb;
    TzCrowdApp m_app;
    CTzNetManager m_net;
    TzScriptedAnswerer m_boxes;
    std::unique_ptr<TzHashCheckLimitsFor> m_tokenWait;
    std::optional<tz::net::TzSockLimits> m_socketLimits;  // as they were before Start changed them
    TzCrowdFrame m_frame;
    std::unique_ptr<TzCrowdConsole> m_console;  // with TzCrowdLimits::administration
    int m_base = 0;
};

// ------------------------------------------------------------------ a crowd

// The clients of an attack, each loop on a thread of its own until the
// crowd stops.
class TzCrowd {
public:
    TzCrowd() = default;
    ~TzCrowd() { Stop(); }
    TzCrowd(const TzCrowd&) = delete;
    TzCrowd& operator=(const TzCrowd&) = delete;

    // A crowd's client waits this long at most for a read or a write, but
    // where it waits for the server on purpose, so that a loop sees the stop
    // soon.
    static constexpr long kWaitSeconds = 2;

    void Run(std::function<void()> loop) { m_threads.emplace_back(std::move(loop)); }
    void Stop();
    // Stops the loops, and lets new ones run.
    void Restart();
    bool Stopping() const { return m_stop; }
    // Sleeps that long unless the crowd stops first.
    void Pause(std::chrono::milliseconds time) const;

    // What the attack counts: records or connections sent, and the faults
    // of the server it saw (a fault of each row is named by the row).
    std::atomic<long> sent{0};
    std::atomic<long> faults{0};
    // Records holding the user's token (the administrator's, whose logon
    // the console sends) that reached a client of the crowd, which proved
    // nothing.
    std::atomic<long> secrets{0};

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// What an attack is told: the servers, how many peer addresses it uses and
// how many connections from each, and whether it logs on with the account.
struct TzCrowdSite {
    TzCrowdServers& servers;
    int addresses = 1;
    int perAddress = 1;
    bool account = false;
    int scale = 1;  // an attack's own count (records, names), at this run's scale
};

// An attack of a row: what it prepares before the idle heap is measured
// (its payloads), the loops it runs, and the faults it finds once the
// measures are over, with the servers still running.
class TzCrowdAttack {
public:
    virtual ~TzCrowdAttack() = default;
    virtual void Prepare(const TzCrowdSite&) {}
    virtual void Start(TzCrowd& crowd, const TzCrowdSite& site) = 0;
    virtual void Finish(TzCrowd&, const TzCrowdSite&) {}
};

// An attacker made of its parts: where its connections come from, what they
// prove at their logon, what they do then, how many it keeps at once and
// how long it waits between one connection's end and the next. Each
// connection is made again once the server has closed it (or the attacker
// left it) until the crowd stops.
struct TzAttacker {
    enum class From {
        OneAddress,  // every connection from one address
        OneBlock,    // from one /24, a new address of it each time
        FreshBlock,  // each from a /24 of its own
    };
    enum class Proof {
        None,                 // no logon
        TokenlessDiscussion,  // a discussion logon as the user, without a token
        WrongToken,           // the user's logon with a wrong token
        PublicSession,        // a node logon without a token (public access)
    };
    enum class Act {
        Idle,           // sends nothing more
        Slow,           // a request a few bytes at a time
        BurstAndLeave,  // many records in one write, then gone
        NeverRead,      // requests without end, no answer read
        LargeRecords,   // records of megabytes (as the scale says)
        ManyItems,      // records of many empty items
    };
    From from = From::OneAddress;
    Proof proof = Proof::None;
    Act act = Act::Idle;
    bool atDiscussion = false;  // the discussion port, else the node port
    bool atAdministration = false;  // the administration port (whatever atDiscussion says)
    int clients = 1;            // connections at once, a thread each
    int pauseMs = 0;            // between one connection's end and the next
    int range = 10;             // its own addresses are 127.<range>.x.y (fresh blocks aside)
    bool full = false;          // records, bursts and items at full scale, else small

    std::string Describe() const;
};

std::unique_ptr<TzCrowdAttack> TzMakeAttack(const TzAttacker& attacker);
// The attacks together, as one.
std::unique_ptr<TzCrowdAttack> TzJoinAttacks(std::vector<std::unique_ptr<TzCrowdAttack>> attacks);

// ----------------------------------------------------------------- measures

// Tries of one kind: how many were made, how many succeeded, and their
// times in milliseconds.
struct TzCrowdTally {
    int tried = 0;
    int ok = 0;
    std::vector<double> millis;
    void Add(double ms) {
        ++tried;
        if (ms >= 0) {
            ++ok;
            millis.push_back(ms);
        }
    }
    double Median() const { return TzMedian(millis); }
    double Share() const { return tried ? double(ok) / tried : 1.0; }
};

// What the honest user met under a row's attack, and what the servers held.
struct TzCrowdFigures {
    TzCrowdTally newLogons;    // right logons at the node port, each from a new address
    TzCrowdTally knownLogons;  // right logons from the address the user logged on from before
    TzCrowdTally echoes;       // a discussion line until it comes back
    // With the administration: the administered side's right logons from
    // the user's known address until the console's logon reached them.
    TzCrowdTally administered;
    long secrets = 0;          // records holding the token that reached the crowd (TzCrowd::secrets)
    double heapGrowthMiB = 0;  // the peak of the heap above what it held idle
    double budgetMiB = 0;      // "Network"/"MaxServerMemory" (or the history budget) of the run
    double stopNodeMs = 0;     // the moderator's "Stop RSO"
    double exitMs = 0;         // the end of all servers at the program's exit
    std::size_t lateStops = 0; // servers the manager found not stopped in their time
    std::size_t threadsLeft = 0;  // threads of the process more than before the attack, after it
    long sent = 0;
    long faults = 0;           // what the row's attack counts as the server's fault
    std::size_t refusals = 0;  // connections refused at the budget ("SCS140 ... refused: the server holds")
    double rssGrowthMiB = 0;   // the peak of the process's resident memory above what it held idle
    double crowdSeconds = 0;   // from the crowd's start to its end
    std::size_t logBytes = 0;  // written at the default log level from the crowd's start (see below)
    std::size_t longestError = 0;  // characters of the longest error line of the run
    std::string longestErrorStart;
    // With a settling run: from the crowd's end until the servers' threads
    // were idle (-1: not within the time watched); the log bytes are those
    // until then.
    double cpuIdleMs = -1;

    double LogMiBPerMinute() const;
};

// One row of the table.
struct TzCrowdRow {
    const char* name;   // the test's and the benchmark's name of the row
    const char* fault;  // what its fault count counts
    std::function<std::unique_ptr<TzCrowdAttack>()> attack;
    bool account;       // whether the row's attackers log on with the account (its attack does)
    struct Scale {
        int addresses;
        int perAddress;
        int count;      // the attack's own count
        double seconds; // how long the honest user's tries go on
        TzCrowdLimits limits;
    } test, full;
    // Under this attack right logons may wait for token checks and none may
    // be refused (the token-check flood).
    bool noneRefused = false;
    // The heap is bound by the run's budget.
    bool bounded = false;
    // The honest user's new addresses are in the block of its known one.
    bool newInProvedBlock = false;
};

// Every row: the attacks of this round and of the rounds before.
const std::vector<TzCrowdRow>& TzCrowdRows();

// One run of the servers under a crowd.
struct TzCrowdRun {
    std::string name;  // of the servers' folders
    std::function<std::unique_ptr<TzCrowdAttack>()> attack;
    int addresses = 1;   // what the attack is told (TzCrowdSite)
    int perAddress = 1;
    bool account = false;
    int count = 0;
    double seconds = 2;  // how long the honest user's tries go on
    TzCrowdLimits limits;
    // The honest user's new addresses are in the block of its known one
    // (a block it proved), else in a block of their own.
    bool newInProvedBlock = false;
    // The crowd ends before the stops, the servers' CPU is watched until it
    // is idle (for `idleWatch` at most), and the attack starts once more to
    // run through the stops.
    bool settle = false;
    std::chrono::milliseconds idleWatch{10000};
    double idleShare = 0.05;  // of a core: the servers' threads below it are idle
};

// Starts the servers, logs the honest user on once (the known address) and
// its discussion client, starts the attack, measures, (settles,) stops the
// node server and then all servers while the attack goes on, and ends the
// attack. False with the reason when the servers could not be run.
bool TzRunCrowd(const TzCrowdRun& run, TzCrowdFigures& figures, std::string& error);

// A row at the scale given, through TzRunCrowd.
bool TzRunCrowdRow(const TzCrowdRow& row, const TzCrowdRow::Scale& scale, TzCrowdFigures& figures,
                   std::string& error);

// The figures as one line of text, under the run's name and with what its
// fault count counts.
std::string TzCrowdReport(const std::string& name, const TzCrowdFigures& figures, const std::string& fault = "");
std::string TzCrowdReport(const TzCrowdRow& row, const TzCrowdFigures& figures);
