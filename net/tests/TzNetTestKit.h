// What the network manager's and servers' tests share: an application object
// whose task services go to a real task manager, a main frame that counts the
// starts of its network timer, stand-in server threads registered under the
// four class names the manager starts, free ports and a discussion client.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TzNullFrame.h"
#include "TzTestApp.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzNetMsgCodec.h"

typedef struct ssl_st SSL;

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

// A discussion client: a blocking TLS connection that writes and reads
// records.
class TzChatTestClient {
public:
    using Lines = std::vector<std::string>;
    TzChatTestClient() = default;
    TzChatTestClient(const TzChatTestClient&) = delete;
    TzChatTestClient& operator=(const TzChatTestClient&) = delete;
    ~TzChatTestClient();
    // From the address given when there is one (the whole of 127.0.0.0/8 is
    // this machine), so that a test has peers of different addresses.
    bool Connect(int port, const std::string& host = "127.0.0.1", const std::string& from = "");
    bool Send(uint32_t type, const std::string& text, Lines list1 = {});
    // Bytes as they are, such as several records in one write.
    bool WriteBytes(const std::string& bytes);
    bool Logon(const std::string& user, const std::string& group, const std::string& token = "");
    static std::string Join(const std::string& user) { return user + ": has just joined the discussion"; }
    bool Receive(CTzNetMsg& msg);
    // Every line received until (and with) the given one; records are
    // counted in m_records and the last type kept.
    Lines ReadUntil(const std::string& last);
    int m_records = 0;
    uint32_t m_lastType = 0;

private:
    int m_fd = -1;
    SSL* m_ssl = nullptr;
    tz::net::TzNetMsgDecoder m_decoder;
};
