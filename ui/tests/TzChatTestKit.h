// What the discussion window tests share: ports of this process's own block
// on 127.0.0.1, and an application that hands out the test's network
// manager and task manager.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "TzKbTestApp.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/net/TzNetManager.h"

namespace tz_chat_test {

inline sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A free port of this process's block of 40, from `offset` on (20 tried), or 0.
inline int FreePort(int offset) {
    constexpr int kBlock = 40;
    const int first = 20000 + static_cast<int>(getpid() % 1000) * kBlock + offset;
    for (int port = first; port < first + kBlock / 2; ++port) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = Loopback(port);
        const bool free = bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (free) return port;
    }
    return 0;
}

inline bool Listening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = Loopback(port);
    const bool up = connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return up;
}

class App : public CTzKbUserApp {
public:
    CTzTaskMgr* m_mgr = nullptr;
    CTzNet* m_net = nullptr;
    CTzNet* GetNet() override { return m_net; }
    CTzTaskMgr* GetTaskMgr() override { return m_mgr; }
    CTzTaskMgr* GetTMgr() override { return m_mgr; }
    int RemoveThread(CTzTask* task) override { return m_mgr ? m_mgr->RemoveThread(task) : 0; }
    void AddThread(CTzTask* task, bool ordinary) override {
        if (m_mgr) m_mgr->AddThread(task, ordinary);
    }
};

}  // namespace tz_chat_test
