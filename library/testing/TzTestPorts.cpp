#include "TzTestPorts.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tz_test {
namespace {

constexpr int kBlock = 40;
constexpr int kBlocks = (kTestPortsEnd - kTestPortsBegin) / kBlock;

// The blocks this process claimed (their claims stay open until it ends)
// and where the next ports of the latest one start.
struct Claims {
    std::mutex mutex;
    std::vector<int> claims;
    int block = -1;
    int next = 0;
    int looked = 0;  // blocks looked at so far
};

Claims& State() {
    static Claims claims;
    return claims;
}

// The claim of a block: an abstract local socket of the block's name.
int Claim(int block) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string name = "tz-test-ports-" + std::to_string(block);
    std::memcpy(a.sun_path + 1, name.data(), name.size());  // sun_path[0] == 0: abstract
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), length) == 0) return fd;
    close(fd);
    return -1;
}

// Nobody holds the port on any address: a listener, a connection, one
// that is closing.
bool Free(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return free;
}

// Takes the next block that no other process has claimed.
bool ClaimNextBlock(Claims& s) {
    const int first = static_cast<int>(getpid() % kBlocks);
    while (s.looked < kBlocks) {
        const int block = (first + s.looked++) % kBlocks;
        const int fd = Claim(block);
        if (fd < 0) continue;
        s.claims.push_back(fd);
        s.block = block;
        s.next = 0;
        return true;
    }
    return false;
}

// The socket inodes of the IPv4 listeners on the port.
std::set<std::string> ListenerInodes(int port) {
    std::set<std::string> inodes;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        const std::size_t colon = local.find(':');
        if (state != "0A" || colon == std::string::npos) continue;  // 0A: listening
        if (std::stoi(local.substr(colon + 1), nullptr, 16) == port) inodes.insert(inode);
    }
    return inodes;
}

}  // namespace

int FreePorts(int count) {
    if (count < 1 || count > kBlock) return 0;
    Claims& s = State();
    std::lock_guard lock(s.mutex);
    for (;;) {
        while (s.block >= 0 && s.next + count <= kBlock) {
            const int base = kTestPortsBegin + s.block * kBlock + s.next;
            int n = 0;
            while (n < count && Free(base + n)) ++n;
            if (n == count) {
                s.next += count;
                return base;
            }
            s.next += n + 1;  // on past the port that is held
        }
        if (!ClaimNextBlock(s)) return 0;
    }
}

int StartOnFreePorts(int count, const std::function<bool(int base)>& start) {
    for (int attempt = 0; attempt < kStartTries; ++attempt) {
        const int base = FreePorts(count);
        if (base == 0) return 0;
        if (start(base)) return base;
    }
    return 0;
}

bool ListensHere(int port) {
    const std::set<std::string> inodes = ListenerInodes(port);
    if (inodes.empty()) return false;
    // Other threads open and close descriptors meanwhile: no step may throw.
    std::error_code error;
    std::filesystem::directory_iterator fd("/proc/self/fd", error), end;
    for (; !error && fd != end; fd.increment(error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(fd->path(), unreadable).string();
        if (unreadable || !target.starts_with("socket:[") || target.back() != ']') continue;
        if (inodes.count(target.substr(8, target.size() - 9))) return true;
    }
    return false;
}

bool WaitUntilListening(int port, const std::function<bool()>& failed) {
    for (int i = 0; i < 12000; ++i) {
        if (ListensHere(port)) return true;
        if (failed && failed()) return ListensHere(port);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace tz_test
