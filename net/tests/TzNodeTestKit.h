// What the node server's tests share: a node client that speaks the logon
// and reads the replies, the application and network object a node server
// runs under, and a fixture that starts the server on a copy of the sample
// knowledge base with ports of its own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNetTestKit.h"
#include "TzNullNet.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/net/TzNodeServer.h"

// What a node client sends of a record.
struct TzNodeRecord {
    uint32_t type = 0;
    std::string text;
    std::vector<std::string> list1;
};

// A logon request as the node clients send it.
TzNodeRecord TzNodeLogonRecord(const std::string& user, const std::string& id, const std::string& token = "secret12",
                               const std::string& mode = "Modify", const std::string& workstation = "HOST1");

// The sample knowledge base copied with the system user table given and its
// tables loaded for the application; with annAuthorsRoses the topic
// Roses.htx is ann's and the file and link lists are loaded too. False when
// a table did not load.
bool TzLoadNodeKb(TzKbBuilder& kb, CTzKbTestApp& app, const std::string& users, bool annAuthorsRoses);

// A node client from the address given, whose requests go out at once and
// whose reads and writes wait that many seconds at most.
class TzNodeTestClient : public TzTlsTestClient {
public:
    bool Connect(int port, const std::string& from = "127.0.0.1", long waitSeconds = 30);
    // The records in one write, as a client that does not wait for answers.
    bool SendAll(const std::vector<TzNodeRecord>& records);
    // The answer's text, or "(unsent)" or "(closed)".
    std::string Ask(uint32_t type, const std::string& text, Lines list1 = {});
    // The answer's text, "(refused)" for a refusal of the server itself (a
    // close request with its reason), or "(unsent)" or "(closed)".
    std::string Logon(const std::string& user, const std::string& id, const std::string& token = "secret12");
    std::string Logon(const TzNodeRecord& logon);
};

// The network object of a node server: the options (by default the node
// server with the user check) and the computer name "HOST1".
class TzNodeTestNet : public CTzNullNet {
public:
    uint32_t GetNetOpt(bool) override { return netOpt; }
    bool TestNetOpt(uint32_t bits) override { return (netOpt & bits) != 0; }
    void GetComputerName(std::string& name) override { name = "HOST1"; }
    std::atomic<uint32_t> netOpt{NETOPT_RSO_SERVER | NETOPT_CHECK_USER};
};

// The application of a node server.
class TzNodeTestApp : public TzOwnTaskMgrApp<CTzKbTestApp> {
public:
    CTzNet* GetNet() override { return &net; }
    TzNodeTestNet net;
};

// A node server thread on 127.0.0.1 over a copy of the sample knowledge
// base, at the base port's next port. The fixture of a test names its
// application (App) and calls SetUpNodeServer from its SetUp.
class TzNodeServerFixture : public ::testing::Test {
protected:
    TzNodeServerFixture(const std::string& kbName, const std::string& identityName);
    virtual TzNodeTestApp& App() = 0;

    // The sample with the system user table given, its tables loaded, and
    // ports of this test in the profile. With annAuthorsRoses the topic
    // Roses.htx is ann's and the file and link lists are loaded too.
    void SetUpNodeServer(const std::string& users, bool annAuthorsRoses = false);
    void TearDown() override;

    // Starts the server thread; true once it listens. When another program
    // took the port meanwhile, it starts again on other ports.
    bool Start();
    bool Launch();
    bool Ended();
    bool PortTaken();
    void UseBase(int base);
    // Stops the server thread; how long the stop took.
    std::chrono::milliseconds Stop();
    std::size_t Sockets();
    std::size_t Tasks();
    int Port() const { return m_base + 1; }

    TzKbBuilder m_kb;
    TzServerTestScope m_scope;
    TzHeadlessMsgWindows& m_windows = m_scope.windows;
    int m_base = 0;
    CTzNodeServer* m_server = nullptr;
};

// Node clients, each logged on as the user given from an address of its own
// (the prefix followed by 1, 2, ...), that write the same bytes again and
// again on a thread of their own and never read, until their connection
// ends or End.
class TzNodeFlood {
public:
    TzNodeFlood(int port, int count, const std::string& addressPrefix, const std::string& bytes,
                const std::string& user = "ann", const std::string& id = "ANN");
    ~TzNodeFlood() { End(); }
    TzNodeFlood(const TzNodeFlood&) = delete;
    TzNodeFlood& operator=(const TzNodeFlood&) = delete;
    void End();
    // How many logged on.
    std::size_t Connected() const { return m_connected; }
    // How many times the bytes were written in all.
    std::size_t Writes() const { return m_writes; }

private:
    std::vector<std::unique_ptr<TzNodeTestClient>> m_clients;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_done{false};
    std::atomic<std::size_t> m_writes{0};
    std::atomic<std::size_t> m_connected{0};
    std::atomic<int> m_settled{0};
};
