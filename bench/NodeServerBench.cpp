// The node server under load, a program of its own (not a Google Benchmark):
// a node server on a copy of the sample knowledge base; 50 logged-on TLS
// clients on 127.0.0.1 that each keep one small read request outstanding
// (the file of a known node, then that node's lines, in turn) for a fixed
// time after a warm-up. It prints requests per second, p50 and p99 latency
// and the resident memory per connection over 500 idle logged-on sessions
// (opened by a second process of this program, so that only the server's
// side is counted), and the logons per second and the peak resident memory
// above idle of 50 logons at once (each a token check by hash, which the
// server runs only a few at a time). Then it runs redis-server (persistence off) on a free
// port, measures its GET rate with redis-benchmark and prints the ratio.
// Exits 1 when the node server makes fewer than 20,000 requests per second
// or less than 0.25 of the GET rate; 2 when something could not be run.
//
//   NodeServerBench [seconds]      (default 5 measured seconds)
//   NodeServerBench --count N      every client makes N requests, then the
//                                  program ends (no idle sessions, no redis):
//                                  for counting instructions per request
//                                  with two values of N under `perf stat`
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNullNet.h"
#include "TzTestPorts.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNetMsgCodec.h"
#include "tz/net/TzNodeServer.h"
#include "tz/net/TzSocket.h"
#include "tz/net/TzTls.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClients = 50;
constexpr int kIdleSessions = 500;
constexpr double kTargetRate = 20000;
constexpr double kTargetRatio = 0.25;

bool PortFree(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return free;
}

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class BenchNet : public CTzNullNet {
public:
    uint32_t GetNetOpt(bool) override { return NETOPT_RSO_SERVER | NETOPT_CHECK_USER; }
    void GetComputerName(std::string& name) override { name = "BENCH"; }
};

// The application: lines at the log's default level (3) and below are kept
// in memory as the test application keeps them; the finer trace lines of
// every record are not written, as in the program's default log.
class BenchApp : public CTzKbTestApp {
public:
    CTzNet* GetNet() override { return &net; }
    CTzTaskMgr* GetTaskMgr() override { return &mgr; }
    CTzTaskMgr* GetTMgr() override { return &mgr; }
    void AddThread(CTzTask* task, bool ordinary) override { mgr.AddThread(task, ordinary); }
    int RemoveThread(CTzTask* task) override { return mgr.RemoveThread(task); }
    void LogMsg(std::string text, int level) override {
        if (level <= 3) CTzKbTestApp::LogMsg(std::move(text), level);
    }
    bool DropsLogLine(int level) override { return level > 3; }
    BenchNet net;
    CTzTaskMgr mgr;
};

// A blocking TLS client of the node protocol.
class Client {
public:
    ~Client() {
        if (m_ssl) SSL_free(m_ssl);
        if (m_fd >= 0) close(m_fd);
    }
    // From the address given (the whole of 127.0.0.0/8 is this machine).
    bool Connect(int port, const std::string& from = "127.0.0.1") {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, 1 /* TCP_NODELAY */, &one, sizeof one);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &source.sin_addr);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        m_ssl = SSL_new(tz::net::TzClientContext().get());
        SSL_set_fd(m_ssl, m_fd);
        // One read call takes a whole reply record (header and body), as a
        // client of the program reads; without it every record costs two.
        SSL_set_read_ahead(m_ssl, 1);
        return SSL_connect(m_ssl) == 1;
    }
    bool Send(uint32_t type, const std::string& text, std::vector<std::string> list1) {
        CTzNetMsg msg;
        msg.m_nType = type;
        msg.m_strText = text;
        msg.m_List1 = std::move(list1);
        const std::string bytes = tz::net::TzEncodeNetMsg(msg);
        return SSL_write(m_ssl, bytes.data(), int(bytes.size())) == int(bytes.size());
    }
    bool Ask(uint32_t type, const std::string& text, std::vector<std::string> list1, CTzNetMsg& reply) {
        return Send(type, text, std::move(list1)) && Receive(reply);
    }
    bool Receive(CTzNetMsg& reply) {
        char buf[16384];
        while (!m_decoder.HasRecord()) {
            const int got = SSL_read(m_ssl, buf, sizeof buf);
            if (got <= 0) return false;
            m_decoder.Feed(std::string_view(buf, std::size_t(got)));
        }
        reply.m_List1.clear();  // a take appends to the lists
        reply.m_List2.clear();
        return m_decoder.Take(reply);
    }
    // The logon in two halves, so that many sessions log on side by side
    // (each token check takes a while on the server).
    bool SendLogon() { return Send(LOGON_REQ, "Service request", {"Org", "secret12", "ann", "ANN", "", "Modify", "BENCH"}); }
    bool LogonAccepted() {
        CTzNetMsg reply;
        return Receive(reply) && reply.m_strText == "Logon Accepted";
    }

private:
    int m_fd = -1;
    SSL* m_ssl = nullptr;
    tz::net::TzNetMsgDecoder m_decoder;
};

// `count` logged-on connections, or none when one fails. They log on side
// by side from `addresses` addresses, as from so many workstations (the
// server lets one address have only a share of its connections waiting for
// their logon); the first ones from the first address, and so on, so that
// the user's address in the server's user list changes only that often.
std::vector<std::unique_ptr<Client>> LoggedOnClients(int port, int count, int addresses = 1) {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < count; ++i) {
        auto client = std::make_unique<Client>();
        const std::string from = "127.0.0." + std::to_string(1 + i * addresses / count);
        if (!client->Connect(port, from) || !client->SendLogon()) return {};
        clients.push_back(std::move(client));
    }
    for (auto& client : clients)
        if (!client->LogonAccepted()) return {};
    return clients;
}

// The second process: opens and logs on `count` sessions, says "ready" on
// stdout, and holds them until its standard input ends.
int HoldIdleSessions(int port, int count) {
    std::vector<std::unique_ptr<Client>> clients = LoggedOnClients(port, count, 10);
    if (clients.empty()) return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    char c;
    while (read(0, &c, 1) > 0) {
    }
    return 0;
}

pid_t Spawn(const std::vector<std::string>& args, int* toChild, int* fromChild) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    *toChild = in[1];
    *fromChild = out[0];
    return pid;
}

std::string ReadAll(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
    return text;
}

std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

// The process's processor time, user and system, in seconds: less swayed by
// other work on the machine than the rate.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct LoadResult {
    double rate = 0;
    double p50Us = 0, p99Us = 0;
    double cpuUsPerRequest = 0;  // the whole process (server and clients), user and system
    bool ok = false;
};

LoadResult RunLoad(int port, double seconds) {
    std::vector<std::unique_ptr<Client>> clients = LoggedOnClients(port, kClients);
    if (clients.empty()) return {};
    std::atomic<int> phase{0};  // 0 warm-up, 1 measured, 2 stop
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<long> measured{0};
    std::vector<std::thread> threads;
    for (auto& c : clients) {
        threads.emplace_back([&, client = c.get()] {
            std::vector<double> mine;
            CTzNetMsg reply;
            for (long n = 0; phase.load() < 2; ++n) {
                const auto start = Clock::now();
                const bool byNode = n % 2 == 0;
                const bool ok = byNode ? client->Ask(GET_NODE_FILE, "Planting", {}, reply)
                                       : client->Ask(GET_FILE_F_NODE, "Roses.htx Planting", {}, reply);
                if (!ok || reply.m_strText == "NF") {
                    failed = true;
                    break;
                }
                if (phase.load() == 1) {
                    mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
                    ++measured;
                }
            }
            std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    measured = 0;
    const double cpuBegin = CpuSeconds();
    phase = 1;
    const auto begin = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long count = measured.load();
    const double cpu = CpuSeconds() - cpuBegin;
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    phase = 2;
    for (auto& t : threads) t.join();
    LoadResult result;
    if (failed || latencies.empty()) return result;
    std::sort(latencies.begin(), latencies.end());
    result.rate = count / elapsed;
    result.cpuUsPerRequest = count > 0 ? cpu * 1e6 / double(count) : 0;
    result.p50Us = latencies[latencies.size() / 2];
    result.p99Us = latencies[latencies.size() * 99 / 100];
    result.ok = true;
    return result;
}

// Every client makes `count` requests in turn, unmeasured; true when all
// were answered.
bool RunCount(int port, long count) {
    std::vector<std::unique_ptr<Client>> clients = LoggedOnClients(port, kClients);
    if (clients.empty()) return false;
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (auto& c : clients) {
        threads.emplace_back([&, client = c.get()] {
            CTzNetMsg reply;
            for (long n = 0; n < count && !failed; ++n) {
                const bool ok = n % 2 == 0 ? client->Ask(GET_NODE_FILE, "Planting", {}, reply)
                                           : client->Ask(GET_FILE_F_NODE, "Roses.htx Planting", {}, reply);
                if (!ok || reply.m_strText == "NF") failed = true;
            }
        });
    }
    for (auto& t : threads) t.join();
    return !failed;
}

double RedisGetRate() {
    const int port = tz_test::FreePorts(1);
    if (port == 0) return 0;
    int toChild = -1, fromChild = -1;
    const pid_t server = Spawn({"redis-server", "--port", std::to_string(port), "--bind", "127.0.0.1", "--save", "",
                                "--appendonly", "no", "--daemonize", "no"},
                               &toChild, &fromChild);
    if (server <= 0) return 0;
    for (int i = 0; i < 500 && PortFree(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int benchIn = -1, benchOut = -1;
    const pid_t bench = Spawn({"redis-benchmark", "-h", "127.0.0.1", "-p", std::to_string(port), "-t", "get", "-c",
                               "50", "-n", "500000", "-q"},
                              &benchIn, &benchOut);
    std::string output;
    if (bench > 0) {
        close(benchIn);
        output = ReadAll(benchOut);
        close(benchOut);
        waitpid(bench, nullptr, 0);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    close(toChild);
    close(fromChild);
    // "GET: 123456.78 requests per second, p50=0.199 msec" (the last of the
    // carriage-return-separated progress lines).
    const std::size_t at = output.rfind("GET: ");
    return at == std::string::npos ? 0 : std::atof(output.c_str() + at + 5);
}

struct LogonResult {
    bool ok = false;
    double rate = 0;       // logons per second
    long peakKiB = 0;      // resident memory above the idle server's
};

// kClients connections log on at once; the clients' own memory is small
// beside a token check's.
LogonResult RunLogons(int port) {
    LogonResult result;
    const long idle = ResidentKiB();
    std::atomic<long> peak{idle};
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak.load(), ResidentKiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::atomic<int> accepted{0};
    std::vector<std::thread> clients;
    const auto start = Clock::now();
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&] {
            Client client;
            if (client.Connect(port) && client.SendLogon() && client.LogonAccepted()) ++accepted;
        });
    for (std::thread& client : clients) client.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    done = true;
    sampler.join();
    result.ok = accepted == kClients;
    result.rate = kClients / seconds;
    result.peakKiB = peak - idle;
    return result;
}

std::string UserRecord() {
    return "0<>0<>001<>03/15/24<>12:00:00<>User<>ANN<>ann<>" + *TzHashUserToken("secret12") + "<>YNNNNNYY<>\r\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--hold") return HoldIdleSessions(std::atoi(argv[2]), std::atoi(argv[3]));
    const long count = argc == 3 && std::string(argv[1]) == "--count" ? std::atol(argv[2]) : -1;
    const double seconds = count < 0 && argc > 1 ? std::atof(argv[1]) : 5.0;
    signal(SIGPIPE, SIG_IGN);

    const fs::path home = fs::temp_directory_path() / ("nsrv-bench-" + std::to_string(getpid()));
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);

    TzKbBuilder kb{home / "kb"};
    kb.CopySample();
    kb.Write("TzBUsr.utf", UserRecord() + "0<>0<>002<>03/15/24<>12:00:00<>Group<>Garden<><>ANN<>\r\n");
    BenchApp app;
    app.m_baseDir = kb.Base();
    app.m_options |= TZOPT_SYSTEM;
    if (app.LoadTables() != 1 || !app.GetFileTable()->LoadFileList() || !app.MakeLinkTable().LoadLinkList()) {
        std::fprintf(stderr, "the knowledge base could not be loaded\n");
        return 2;
    }
    tz::net::TzSetServerIdentityFolder((home / "identity").string());
    fs::create_directories(home / "identity");
    app.WriteProfileString("Network", "NetAddr", "127.0.0.1");
    // The idle sessions below are many more than a server takes by default,
    // and their logons wait longer for their token checks, which run a few
    // at a time.
    app.WriteProfileInt("Network", "MaxConnections", kIdleSessions + 2 * kClients);
    TzHashCheckLimits checks = TzGetHashCheckLimits();
    checks.wait = std::chrono::minutes(5);
    TzSetHashCheckLimits(checks);
    tz::net::TzSocketLimits().logon = std::chrono::minutes(10);

    // At the priority the network manager starts its servers with, on ports
    // of this process's own; on others when another program took one.
    CTzNodeServer* server = nullptr;
    const int base = tz_test::StartOnFreePorts(2, [&](int first) {
        app.WriteProfileInt("Network", "NetChatPort", first);
        server = new CTzNodeServer;
        server->SetAutoDelete(false);
        server->CreateThread(false, THREAD_PRIORITY_ABOVE_NORMAL);
        if (tz_test::WaitUntilListening(first + 1, [&] { return !server->IsRunning(); })) return true;
        server->WaitForEnd(TZ_INFINITE);
        delete server;
        server = nullptr;
        return false;
    });
    if (base == 0) {
        std::fprintf(stderr, "the node server did not start\n");
        return 2;
    }
    const int port = base + 1;

    if (count >= 0) {
        const bool answered = RunCount(port, count);
        server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
        server->WaitForEnd(TZ_INFINITE);
        delete server;
        app.mgr.StopThreads();
        fs::remove_all(home);
        std::printf("%ld requests %s\n", count * kClients, answered ? "answered" : "FAILED");
        return answered ? 0 : 2;
    }

    const LoadResult load = RunLoad(port, seconds);
    // The rate is printed at once: the idle sessions' logons below take long.
    if (load.ok) {
        std::printf("node server: %.0f requests/s, p50 %.0f us, p99 %.0f us, %d connections; %.1f us processor time "
                    "per request (server and clients)\n",
                    load.rate, load.p50Us, load.p99Us, kClients, load.cpuUsPerRequest);
        std::fflush(stdout);
    }

    const LogonResult logons = RunLogons(port);
    if (logons.ok)
        std::printf("%d logons at once: %.1f logons/s, peak resident memory %ld MiB above idle, at most %u token "
                    "checks at once\n",
                    kClients, logons.rate, logons.peakKiB / 1024, TzGetHashCheckCounts().peakAtOnce);
    else
        std::printf("%d logons at once: not all were accepted\n", kClients);
    std::fflush(stdout);

    // Resident memory per idle logged-on session.
    long perSessionKiB = -1;
    {
        const long before = ResidentKiB();
        int toChild = -1, fromChild = -1;
        const pid_t holder = Spawn({argv[0], "--hold", std::to_string(port), std::to_string(kIdleSessions)}, &toChild,
                                   &fromChild);
        if (holder > 0 && ReadLine(fromChild) == "ready") {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            perSessionKiB = (ResidentKiB() - before) / kIdleSessions;
        }
        close(toChild);
        close(fromChild);
        if (holder > 0) waitpid(holder, nullptr, 0);
    }

    server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
    server->WaitForEnd(TZ_INFINITE);
    delete server;
    app.mgr.StopThreads();

    if (!load.ok) {
        std::fprintf(stderr, "the load could not be run\n");
        return 2;
    }
    if (perSessionKiB >= 0)
        std::printf("resident memory per idle session: %ld KiB (%d sessions)\n", perSessionKiB, kIdleSessions);
    else
        std::printf("resident memory per idle session: not measured\n");
    const double redis = RedisGetRate();
    if (redis <= 0) {
        std::fprintf(stderr, "redis-server/redis-benchmark could not be run\n");
        return 2;
    }
    const double ratio = load.rate / redis;
    std::printf("redis GET: %.0f requests/s; ratio %.3f\n", redis, ratio);
    const bool met = load.rate >= kTargetRate && ratio >= kTargetRatio;
    std::printf("targets (>= %.0f requests/s, ratio >= %.2f): %s\n", kTargetRate, kTargetRatio,
                met ? "met" : "MISSED");
    fs::remove_all(home);
    return met ? 0 : 1;
}
