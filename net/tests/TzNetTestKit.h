// What the network manager's and servers' tests share: an application object
// whose task services go to a real task manager, a main frame that counts the
// starts of its network timer, stand-in server threads registered under the
// four class names the manager starts, free ports, bounded waits, the heap's
// size, a server identity and headless windows for a test, a TLS client of
// the record protocol and a discussion client.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TzNullFrame.h"
#include "TzTestApp.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzNetMsgCodec.h"

typedef struct ssl_st SSL;
class CTzChatServer;

class NetTestApp : public CTzTestApp {
public:
    CTzTaskMgr* m_mgr = nullptr;
    CTzTaskMgr* GetTaskMgr() override { return m_mgr; }
    CTzTaskMgr* GetTMgr() override { return m_mgr; }
    int RemoveThread(CTzTask* task) override { return m_mgr ? m_mgr->RemoveThread(task) : 0; }
    void AddThread(CTzTask* task, bool ordinary) override {
        if (m_mgr) m_mgr->AddThread(task, ordinary);
    }
};

// An application of the given kind whose threads go to a task manager of
// its own (the status windows).
template <class Base>
class TzOwnTaskMgrApp : public Base {
public:
    CTzTaskMgr* GetTaskMgr() override { return &mgr; }
    CTzTaskMgr* GetTMgr() override { return &mgr; }
    void AddThread(CTzTask* task, bool ordinary) override { mgr.AddThread(task, ordinary); }
    int RemoveThread(CTzTask* task) override { return mgr.RemoveThread(task); }
    CTzTaskMgr mgr;
};

class TimerFrame : public CTzNullMFrame {
public:
    int StartNetworkTimer(unsigned seconds) override {
        if (seconds == 1) ++starts;
        return 1;
    }
    std::atomic<int> starts{0};
};

// How the next stand-in servers behave, and what every one of them saw.
struct FakeServers {
    std::atomic<bool> makeable[CTzNetManager::kThreadCount] = {true, true, true, true};
    std::atomic<bool> ignoreStop{false};
    std::atomic<bool> ignoreOrderlyShutdown{false};
    std::atomic<int> made{0};
    std::atomic<int> deleted{0};
    std::atomic<int> ticks[CTzNetManager::kThreadCount] = {};
    std::mutex mutex;
    std::vector<unsigned> commands;  // every server command, in arrival order

    std::vector<unsigned> Commands() {
        std::lock_guard lock(mutex);
        return commands;
    }
};

// The stand-ins of one test (set by the fixture).
FakeServers& Servers();

// A server thread: it records its commands, ends on SRV_CMD_STOP and on the
// orderly shut-down (unless told to ignore them) or on kQuit, and leaves the
// task manager's list when it ends, as the servers do.
class FakeServer : public CTzTask {
public:
    static constexpr unsigned kQuit = 0x8101;
    explicit FakeServer(int kind) : m_kind(kind) { ++Servers().made; }
    ~FakeServer() override { ++Servers().deleted; }

protected:
    int ExitInstance() override {
        TzGetApp()->RemoveThread(this);
        return CTzTask::ExitInstance();
    }
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam) override;

private:
    int m_kind;
};

// Installs fresh stand-ins for the four classes for its lifetime; the real
// classes are found by their names again once it is gone.
class FakeServerScope {
public:
    FakeServerScope();
    ~FakeServerScope();
    FakeServers servers;

private:
    std::vector<std::unique_ptr<tz::detail::ClassRegistrar>> m_standIns;
};

// The first of `count` ports in a row that are free on every address now,
// from this process's own block of test ports (tz_test::FreePorts); 0 when
// none is left.
int TzFreePort(int count = 1);

// Waits until the condition holds (true), polling every 10 ms, or the limit
// has passed (what the condition says then). The limit guards against a
// hang; it is never a timing claim.
bool TzEventually(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = std::chrono::seconds(60));

// The bytes this process holds on its heap now: the sanitizers' count of
// live blocks (their quarantine of freed ones left out), else the C
// library's.
std::size_t TzLiveHeapBytes();

// The middle of the values (the upper one of an even count); 0 for none.
double TzMedian(std::vector<double> values);

// How long, at the median, an honest request may wait in a test while a
// crowd runs: several times what the servers take on a loaded two-core
// machine under a sanitizer, and far below what a server thread held by a
// crowd's records gave (13 s and more, or no answer at all). The times the
// servers aim at are the crowd benchmark's figures, not a test's.
inline constexpr double kTzHonestWaitMs = 6000;

// Joins a test's crowd threads when it leaves its scope, on every path (an
// assertion that returns early included): sets `done` first, so that their
// loops end.
class TzJoinedThreads {
public:
    TzJoinedThreads(std::atomic<bool>& done, std::vector<std::thread>& threads) : m_done(done), m_threads(threads) {}
    TzJoinedThreads(const TzJoinedThreads&) = delete;
    TzJoinedThreads& operator=(const TzJoinedThreads&) = delete;
    ~TzJoinedThreads() {
        m_done = true;
        for (std::thread& t : m_threads)
            if (t.joinable()) t.join();
    }

private:
    std::atomic<bool>& m_done;
    std::vector<std::thread>& m_threads;
};

// Beats the network manager's heartbeat, as the main frame does, until the
// node server's thread has ended after a stop was asked; the time in
// milliseconds, or -1 when it had not ended after a minute (a guard against
// a hang).
double TzBeatUntilNodeServerEnds(CTzNetManager& net);

// Stops a server thread (made with SetAutoDelete(false)) and deletes it.
template <class Server>
void TzStopServer(Server*& server) {
    if (!server) return;
    server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
    server->WaitForEnd(TZ_INFINITE);
    delete server;
    server = nullptr;
}

// A discussion server made here and started on a thread of the application
// after prepare ran. It listens on `port` (the profile's "NetChatPort") once
// this returns: on other ports, when another program took that one
// meanwhile. nullptr when it did not start.
CTzChatServer* TzStartChatServer(CTzTestApp& app, int& port,
                                 const std::function<void(CTzChatServer&)>& prepare = {});

// What one token check takes in the network tests (TzTestHashCheckTime.cpp):
// about what the real hash takes on a free core, as a sleep that costs no CPU.
inline constexpr std::chrono::milliseconds kTzTestHashCheck{100};

// The token checks' limits given for its lifetime, from a clean standing
// (no source has had checks fail).
class TzHashCheckLimitsFor {
public:
    explicit TzHashCheckLimitsFor(TzHashCheckLimits limits) : m_saved(TzGetHashCheckLimits()) {
        TzSetHashCheckLimits(limits);
        TzForgetFailedHashChecks();
    }
    ~TzHashCheckLimitsFor() { TzSetHashCheckLimits(m_saved); }
    TzHashCheckLimitsFor(const TzHashCheckLimitsFor&) = delete;
    TzHashCheckLimitsFor& operator=(const TzHashCheckLimitsFor&) = delete;

private:
    TzHashCheckLimits m_saved;
};

// A user of the system user table ("TzBUsr.utf") whose token is "secret12".
std::string TzUserTableRecord(const std::string& id, const std::string& name, const std::string& rights);

// The archive form of a record.
std::string TzEncodeRecord(uint32_t type, const std::string& text, std::vector<std::string> list1 = {},
                           std::vector<std::string> list2 = {});

// A record of the extended form whose two lists hold `items` empty texts
// each: about one byte on the wire per item, a string each decoded.
std::string TzEmptyItemsRecord(uint32_t code, std::size_t items);

// A server identity folder of a test's own (see TzSetServerIdentityFolder)
// and message windows that show nothing, for its lifetime.
class TzServerTestScope {
public:
    explicit TzServerTestScope(const std::string& identityName);
    ~TzServerTestScope();
    TzServerTestScope(const TzServerTestScope&) = delete;
    TzServerTestScope& operator=(const TzServerTestScope&) = delete;
    TzHeadlessMsgWindows windows;

private:
    std::filesystem::path m_identity;
    TzMsgWindowFactory* m_previousWindows = nullptr;
};

// A client on a blocking TLS connection that writes and reads the servers'
// records.
class TzTlsTestClient {
public:
    using Lines = std::vector<std::string>;
    struct Options {
        std::string host = "127.0.0.1";
        // The address it connects from (the whole of 127.0.0.0/8 is this
        // machine), so that a test has peers of different addresses; none:
        // the system's choice.
        std::string from;
        long waitSeconds = 30;        // how long a read waits at most
        bool waitOnWrites = false;    // a write waits as long at most
        bool noDelay = false;         // a request goes out at once, not after the last one's acknowledgement
        bool untilListening = false;  // connects again (about 10 s) until the server listens
        int receiveBuffer = 0;        // the socket's receive buffer in bytes (0: the system's)
    };
    TzTlsTestClient() = default;
    TzTlsTestClient(const TzTlsTestClient&) = delete;
    TzTlsTestClient& operator=(const TzTlsTestClient&) = delete;
    ~TzTlsTestClient() { Drop(); }
    bool Connect(int port, const Options& options);
    // Closes the connection without a close request.
    void Drop();
    // How long a read and a write wait at most from now on.
    void SetWait(long seconds);
    // The server has closed the connection, or sent something unread.
    bool Closed() const;
    // The server has closed the connection (or it failed), whatever waits
    // unread.
    bool PeerEnded() const;
    // Ends a write or read under way on another thread.
    void Shutdown();
    // Bytes as they are, such as several records in one write.
    bool WriteBytes(const std::string& bytes);
    bool Send(uint32_t type, const std::string& text, Lines list1 = {});
    // False when the connection ends before a whole record.
    bool Receive(CTzNetMsg& msg);
    // Every line received until (and with) the given one; records are
    // counted in m_records and the last type kept.
    Lines ReadUntil(const std::string& last);
    // Reads until the server ends the connection (true) or a read waits too
    // long (false).
    bool Drain();
    int m_records = 0;
    uint32_t m_lastType = 0;

protected:
    int m_fd = -1;
    SSL* m_ssl = nullptr;
    tz::net::TzNetMsgDecoder m_decoder;
};

// A discussion client.
class TzChatTestClient : public TzTlsTestClient {
public:
    // From the address given when there is one, once the server listens.
    bool Connect(int port, const std::string& host = "127.0.0.1", const std::string& from = "");
    bool Logon(const std::string& user, const std::string& group, const std::string& token = "");
    static std::string Join(const std::string& user) { return user + ": has just joined the discussion"; }
};
