// What the discussion window tests share: ports of this process's own (see
// TzTestPorts.h), a discussion server started on them, and an application
// that hands out the test's network manager and task manager.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

#include "TzKbTestApp.h"
#include "TzTestPorts.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/kb/TzMessages.h"
#include "tz/net/TzChatServer.h"
#include "tz/net/TzNetManager.h"

namespace tz_chat_test {

inline sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A free port of this process's own (see TzTestPorts.h): each call gives
// another. The offset is no longer needed to keep the callers' ports apart
// and is ignored.
inline int FreePort(int /*offset*/) { return tz_test::FreePorts(1); }

// Starts a discussion server on its own thread at `port` (written as
// "Network"/"NetChatPort"; 0: a free one), or on other ports when another
// program took that one meanwhile, and `port` tells which. It listens once
// this returns; null when it did not start.
// `prepare`, when given, readies the server before its thread starts.
inline CTzChatServer* StartChatServer(CTzApp& app, int& port,
                                      const std::function<void(CTzChatServer&)>& prepare = {}) {
    CTzChatServer* server = nullptr;
    auto start = [&](int base) {
        if (base == 0) return false;
        app.WriteProfileInt("Network", "NetChatPort", base);
        server = new CTzChatServer;
        if (prepare) prepare(*server);
        server->SetAutoDelete(false);
        if (server->CreateThread(true)) {
            app.AddThread(server, false);
            server->ResumeThread();
            if (tz_test::WaitUntilListening(base, [&] { return !server->IsRunning(); })) return true;
            server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
            server->WaitForEnd(TZ_INFINITE);
        }
        delete server;
        server = nullptr;
        return false;
    };
    if (!start(port)) port = tz_test::StartOnFreePorts(1, start);
    return server;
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
