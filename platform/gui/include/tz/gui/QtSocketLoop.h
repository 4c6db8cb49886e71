// The socket loop of the user-interface thread on Qt: each watched socket has
// a read and a write QSocketNotifier and, for its deadline, a single-shot
// QTimer, so the sockets that the user-interface thread owns (the discussion
// client's, a node document's) get their notifications from the Qt loop,
// between the other events. TzQtUiLoop installs one for its thread.
#pragma once

#include <map>
#include <memory>

#include "tz/net/TzSocketLoop.h"

class TzQtSocketLoop final : public tz::net::TzSocketLoop {
public:
    TzQtSocketLoop();
    ~TzQtSocketLoop() override;
    TzQtSocketLoop(const TzQtSocketLoop&) = delete;
    TzQtSocketLoop& operator=(const TzQtSocketLoop&) = delete;

    void Watch(int fd, unsigned events, Handler handler) override;
    void SetEvents(int fd, unsigned events) override;
    void SetDeadline(int fd, std::optional<tz::net::TzSockClock::time_point> deadline) override;
    void Unwatch(int fd) override;

private:
    struct Entry;
    std::map<int, std::shared_ptr<Entry>> m_entries;
};
