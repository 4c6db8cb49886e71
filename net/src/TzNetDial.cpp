// Dial-up and the network provider on Linux.
//
// The connection counts as up while the configured server answers: a plain
// TCP connect to "Network"/"NetChatSrvr" at "Network"/"NetChatPort" that is
// accepted or refused within the dial wait (a refusal is an answer from the
// host: the network is there, whatever runs on the port). When it does not
// answer, the dialler program of "Network"/"NetDialerName" is run from its
// argument vector (never through a shell), and the dial waits for the
// server, asking whether to go on waiting after six tests. "Hang up Dialed
// Line" ends that program. The network drive of the queries is S:, served by
// the profile's "Drives" mapping.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "tz/kb/TzApp.h"
#include "tz/net/TzNetManager.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"

namespace {

// Network-provider error numbers of the drive queries.
constexpr int kExtendedError = 1208;
constexpr int kNotConnected = 2250;
constexpr int kNoNetwork = 1222;
constexpr long kNotSupported = 50;
const char* const kProviderName = "Linux";
const char* const kNoProvider = "There are no network drives or network-provider services on this system.";

constexpr const char* kNetDrive = "S:";
constexpr int kDefaultServerPort = 904;
constexpr const char* kDefaultServer = "127.0.0.1";
// A dial tests the connection this often before it asks to go on waiting.
constexpr int kTestsPerQuestion = 6;
// How long a hang-up gives the dialler to end before it is killed.
constexpr unsigned kHangUpWaitMs = 5000;

using Clock = std::chrono::steady_clock;

// Whether host:port accepts or refuses a TCP connection before `end`.
bool HostAnswers(const std::string& host, int port, Clock::time_point end) {
    if (host.empty() || port <= 0 || port > 0xFFFF) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return false;
    bool answered = false;
    for (addrinfo* a = found; a && !answered && Clock::now() < end; a = a->ai_next) {
        const int fd = socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        int error = connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            int ready;
            do {
                ready = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
            } while (ready < 0 && errno == EINTR);
            error = ETIMEDOUT;
            if (ready > 0) {
                socklen_t len = sizeof error;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
            }
        }
        answered = error == 0 || error == ECONNREFUSED;
        close(fd);
    }
    freeaddrinfo(found);
    return answered;
}

// The owner of a folder, by name; empty when it cannot be told.
std::string OwnerOf(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) return {};
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) != 0 || !found) return std::to_string(st.st_uid);
    return found->pw_name;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool CTzNetManager::LoadNetLibraries() {
    // The connect test and the dialler program need nothing that could be
    // missing: the services count as complete.
    if (m_bLibrariesPending) {
        m_bLibrariesPending = false;
        m_bDialSupported = true;
    }
    return m_bDialSupported;
}

bool CTzNetManager::ServerAnswers() {
    const unsigned wait = m_dialWaitMs;
    const std::string server =
        m_pApp ? m_pApp->GetProfileString("Network", "NetChatSrvr", kDefaultServer) : std::string(kDefaultServer);
    const int port = m_pApp ? m_pApp->GetProfileInt("Network", "NetChatPort", kDefaultServerPort) : kDefaultServerPort;
    return HostAnswers(server, port, Clock::now() + std::chrono::milliseconds(wait));
}

bool CTzNetManager::WaitForConnection(const char* question) {
    for (;;) {
        for (int test = 0; test < kTestsPerQuestion; ++test) {
            const auto next = Clock::now() + std::chrono::milliseconds(m_dialWaitMs.load());
            if (ServerAnswers()) return true;
            std::this_thread::sleep_until(next);
        }
        if (TzMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    }
}

bool CTzNetManager::DialInternet() {
    if (!LoadNetLibraries()) {
        TzMessageBox("KNC125 Modem Dialer is NOT supported by system.", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (ServerAnswers()) return true;
    const std::string command = m_pApp ? m_pApp->GetProfileString("Network", "NetDialerName", "") : std::string();
    if (command.empty()) {
        TzMessageBox("KNC125 No modem Dialer name defined in Net Settings.", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const char* const question = "KNR125 Continue to wait for the Internet connection?";
    bool dialling;
    {
        std::lock_guard lock(m_dialerMutex);
        dialling = m_dialer.Running();
    }
    // A dialler started before still runs: wait for it, never start another.
    if (dialling) return WaitForConnection(question);
    if (TzMessageBox("KNR125 OK to dial the Internet?", MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    {
        std::lock_guard lock(m_dialerMutex);
        if (!m_dialer.Start(TzSplitCommandLine(command)).started) {
            TzMessageBox("KNC125 Modem Dialer name defined in Net Settings is Invalid.", MB_OK | MB_ICONINFORMATION);
            return false;
        }
        m_strDialer = command;
        m_bDialled = true;  // the dialler runs: Hang up may end it
    }
    Log("KNC125 Run " + command, 3);
    return WaitForConnection(question);
}

bool CTzNetManager::HangUp() {
    if (!m_bDialled) return false;
    StopChatServer();
    StopRSOServer();
    std::lock_guard lock(m_dialerMutex);
    m_dialer.Terminate(kHangUpWaitMs);
    m_bDialled = false;
    return true;
}

void CTzNetManager::OnUpdateHangUp(CTzCmdUpdate& ui) { ui.Enable(m_bDialled); }

bool CTzNetManager::ListRasConnections() {
    std::string text = "The following RAS connections are currently active\n\n";
    bool active;
    {
        std::lock_guard lock(m_dialerMutex);
        active = m_dialer.Running();
        if (active) text += "Entry name: " + m_strDialer + "\n";
    }
    if (m_pApp && m_pApp->IsOpt(TZOPT_SUPPORT)) TzMessageBox(text);
    return active;
}

bool CTzNetManager::ReportNetError(int error, const std::string& callName) {
    if (error == kExtendedError) {
        TzMessageBox(std::string(kProviderName) + " failed with code " + std::to_string(kNotSupported) + ";\n" +
                         kNoProvider,
                     MB_OK, callName + " error");
        return true;
    }
    TzMessageBox(callName + " failed; \nResult is " + std::to_string(error), MB_OK, callName + " error");
    return true;
}

std::string CTzNetManager::NetDrive() { return tz::DriveMapping(kNetDrive[0]); }

bool CTzNetManager::GetDriveConnection() {
    const std::string folder = NetDrive();
    if (!folder.empty()) {
        TzMessageBox(std::string("Connection for drive ") + kNetDrive + " is " + folder);
        return true;
    }
    TzMessageBox(std::string("Device ") + kNetDrive + " not connected.");
    TzMessageBox("Connection unavailable");
    ReportNetError(kNotConnected, "WNetGetConnection");
    return false;
}

bool CTzNetManager::GetDriveUser() {
    const std::string folder = NetDrive();
    const std::string user = folder.empty() ? std::string() : OwnerOf(folder);
    if (user.empty()) {
        ReportNetError(kNotConnected, "WNetGetUser");
        return false;
    }
    TzMessageBox(std::string("User name for drive ") + kNetDrive + " is " + user);
    return true;
}

// The mapped drives other than the home drive C: are the network's
// resources; each must be a folder that can be reached. They are not shown.
bool CTzNetManager::EnumerateNetResources() {
    int mapped = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (letter == 'C') continue;
        const std::string folder = tz::DriveMapping(letter);
        if (folder.empty()) continue;
        ++mapped;
        if (!IsFolder(folder)) {
            ReportNetError(kNotConnected, "WNetEnumResource");
            return false;
        }
    }
    if (mapped == 0) {
        ReportNetError(kNoNetwork, "WNetOpenEnum");
        return false;
    }
    return true;
}
