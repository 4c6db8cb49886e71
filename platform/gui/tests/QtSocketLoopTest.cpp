// The user-interface loop watches the sockets of its thread: readiness and
// deadlines arrive from the Qt loop on the user-interface thread, and a
// handler may unwatch its own socket.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "TzQtTestApp.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/gui/QtSocketLoop.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzSockets.h"
#include "tz/platform/Thread.h"

using namespace tz::net;

TEST(QtSocketLoop, SocketsOfTheUserInterfaceThreadAreWatchedByItsLoop) {
    TzTestQApp();
    TzQtUiLoop ui;
    std::shared_ptr<TzSocketLoop> loop = TzSocketLoop::ForThisThread();
    ASSERT_NE(dynamic_cast<TzQtSocketLoop*>(loop.get()), nullptr);

    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    std::vector<unsigned> seen;
    const std::thread::id uiThread = std::this_thread::get_id();
    bool onUiThread = true;
    loop->Watch(fds[0], kSockRead, [&](unsigned ready) {
        seen.push_back(ready);
        onUiThread = onUiThread && std::this_thread::get_id() == uiThread;
        char buf[16];
        if (ready & kSockRead) {
            [[maybe_unused]] ssize_t n = read(fds[0], buf, sizeof buf);
            loop->SetDeadline(fds[0], TzSockClock::now());
        } else {
            loop->Unwatch(fds[0]);  // from inside its own notification
        }
    });
    std::thread writer([&] { [[maybe_unused]] ssize_t n = write(fds[1], "x", 1); });
    writer.join();
    EXPECT_TRUE(TzPumpUntil([&] { return seen.size() == 2; }, 10000));
    EXPECT_EQ(seen, (std::vector<unsigned>{kSockRead, kSockTimeout}));
    EXPECT_TRUE(onUiThread);

    // Unwatched: more bytes bring no call.
    [[maybe_unused]] ssize_t n = write(fds[1], "y", 1);
    TzPumpUntil([] { return false; }, 50);
    EXPECT_EQ(seen.size(), 2u);
    close(fds[0]);
    close(fds[1]);
}

namespace {

// A server thread that echoes every record over TLS.
class EchoServer : public CTzThread {
public:
    std::atomic<uint16_t> port{0};

protected:
    class Conn : public CTzSocket {
    protected:
        void OnReceive(int) override {
            CTzNetMsg msg;
            while (ReadMsg(msg)) {
                WriteMsg(msg);
                msg.Reset();
            }
        }
    };
    class Listener : public CTzSocket {
    public:
        explicit Listener(EchoServer* server) : m_server(server) {}

    protected:
        void OnAccept(int) override {
            auto conn = std::make_unique<Conn>();
            if (Accept(*conn)) m_server->m_conns.push_back(std::move(conn));
        }
        EchoServer* m_server;
    };
    bool InitInstance() override {
        m_listen = std::make_unique<Listener>(this);
        if (m_listen->Listen(0, "127.0.0.1")) port = m_listen->LocalPort();
        return true;
    }
    int ExitInstance() override {
        m_conns.clear();
        m_listen.reset();
        return CTzThread::ExitInstance();
    }

private:
    std::unique_ptr<Listener> m_listen;
    std::vector<std::unique_ptr<Conn>> m_conns;
};

struct ChatOwner : TzClientSockOwner {
    CTzChatSocket* socket = nullptr;
    std::vector<uint32_t> types;
    bool onUiThread = true;
    std::thread::id uiThread = std::this_thread::get_id();
    void ProcessPendingCRead() override {
        CTzNetMsg msg;
        if (!socket->ReadMsg(msg)) return;
        types.push_back(msg.m_nType);
        onUiThread = onUiThread && std::this_thread::get_id() == uiThread;
    }
};

}  // namespace

TEST(QtSocketLoop, TheDiscussionSocketOfTheUserInterfaceThreadGetsItsRecordsFromTheQtLoop) {
    TzTestQApp();
    TzQtUiLoop ui;
    CTzTestApp app;
    const std::filesystem::path folder = TzTestFolder("qt-sock");
    std::filesystem::create_directories(folder);
    TzSetServerIdentityFolder(folder.string());

    EchoServer server;
    server.SetAutoDelete(false);
    ASSERT_TRUE(server.CreateThread());
    ASSERT_TRUE(TzPumpUntil([&] { return server.port != 0; }, 10000));
    {
        ChatOwner owner;
        CTzChatSocket socket(&owner);
        owner.socket = &socket;
        ASSERT_TRUE(socket.Connect("127.0.0.1", server.port)) << socket.LastMessage();
        for (uint32_t type : {LOGON_REQ, CLOSE_REQ}) {
            CTzNetMsg msg;
            msg.m_nType = type;
            ASSERT_TRUE(socket.WriteMsg(msg));
        }
        EXPECT_TRUE(TzPumpUntil([&] { return owner.types.size() == 2; }, 10000));
        EXPECT_EQ(owner.types, (std::vector<uint32_t>{LOGON_REQ, CLOSE_REQ}));
        EXPECT_TRUE(owner.onUiThread);
    }
    server.PostQuitMessage(0);
    server.WaitForEnd(TZ_INFINITE);
    TzSetServerIdentityFolder({});
    std::filesystem::remove_all(folder);
}
