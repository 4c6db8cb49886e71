// The servers under crowds: the node server and the discussion server run
// through the network manager as the program runs them, a crowd of hostile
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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNetTestKit.h"
#include "tz/net/TzNetManager.h"

class CTzChatServer;
class CTzNodeServer;

// ---------------------------------------------------------------- addresses

// The address of peer `n` (from 0) of a range: 127.<range>.<n / 250>.<n % 250 + 1>.
// The whole of 127.0.0.0/8 is this machine, so each is a peer of its own.
std::string TzCrowdAddress(int range, int n);

// --------------------------------------------------------------- the servers

// The application of the servers: the network manager as its network, the
// lines the program's log writes at its default level and the refusals and
// close reasons (level 10) kept for the counts.
class TzCrowdApp : public TzOwnTaskMgrApp<CTzKbTestApp> {
public:
    CTzNet* GetNet() override { return m_net; }
    bool TestSystemState(uint32_t bits) override { return (bits & 0x2) != 0; }
    bool DropsLogLine(int level) override { return level > 10; }
    void LogMsg(std::string text, int level) override {
        if (!DropsLogLine(level)) CTzKbTestApp::LogMsg(std::move(text), level);
    }
    // The lines kept that begin with the code and hold the text.
    std::size_t LinesWith(const std::string& code, const std::string& text = "") const;
    CTzNet* m_net = nullptr;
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
    CTzNodeServer* NodeServer();
    CTzChatServer* ChatServer();
    // The discussion server's connections now.
    std::size_t ChatConnections();
    // The message windows made and not destroyed.
    std::size_t OpenWindows() const;
    TzCrowdApp& App() { return m_app; }

private:
    bool Launch(int base, const TzCrowdLimits& limits);

    TzServerTestScope m_scope;
    TzKbBuilder m_kb;
    TzCrowdApp m_app;
    CTzNetManager m_net;
    TzScriptedAnswerer m_boxes;
    std::unique_ptr<TzHashCheckLimitsFor> m_tokenWait;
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
    bool Stopping() const { return m_stop; }
    // Sleeps that long unless the crowd stops first.
    void Pause(std::chrono::milliseconds time) const;

    // What the attack counts: records or connections sent, and the faults
    // of the server it saw (a fault of each row is named by the row).
    std::atomic<long> sent{0};
    std::atomic<long> faults{0};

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
    double heapGrowthMiB = 0;  // the peak of the heap above what it held idle
    double budgetMiB = 0;      // "Network"/"MaxServerMemory" (or the history budget) of the run
    double stopNodeMs = 0;     // the moderator's "Stop RSO"
    double exitMs = 0;         // the end of all servers at the program's exit
    std::size_t lateStops = 0; // servers the manager found not stopped in their time
    std::size_t threadsLeft = 0;  // threads of the process more than before the attack, after it
    long sent = 0;
    long faults = 0;           // what the row's attack counts as the server's fault
    std::size_t refusals = 0;  // connections refused at the budget ("SCS140 ... refused: the server holds")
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
};

// Every row: the attacks of this round and of the rounds before.
const std::vector<TzCrowdRow>& TzCrowdRows();

// Runs a row at the scale given: starts the servers, logs the honest user
// on once (the known address) and its discussion client, starts the
// attack, measures, stops the node server and then all servers while the
// attack goes on, and ends the attack. False with the reason when the
// servers could not be run.
bool TzRunCrowdRow(const TzCrowdRow& row, const TzCrowdRow::Scale& scale, TzCrowdFigures& figures,
                   std::string& error);

// The figures as one line of text.
std::string TzCrowdReport(const TzCrowdRow& row, const TzCrowdFigures& figures);
