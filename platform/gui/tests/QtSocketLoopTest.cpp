// The user-interface loop watches the sockets of its thread: readiness and
// deadlines arrive from the Qt loop on the user-interface thread, and a
// handler may unwatch its own socket.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "TzQtTestApp.h"
#include "tz/gui/QtSocketLoop.h"
#include "tz/gui/QtUiLoop.h"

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
