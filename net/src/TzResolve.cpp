#include "tz/net/TzResolve.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tz::net {

namespace {

struct OwnHost {
    std::string name;
    in_addr address{};
};

const OwnHost& Own() {
    static const OwnHost own = [] {
        OwnHost found;
        char host[HOST_NAME_MAX + 1] = {};
        if (gethostname(host, sizeof host - 1) == 0) found.name = host;
        found.address.s_addr = htonl(INADDR_LOOPBACK);
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) == 0) {
            for (ifaddrs* i = list; i; i = i->ifa_next) {
                if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
                if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
                found.address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
                break;
            }
            freeifaddrs(list);
        }
        return found;
    }();
    return own;
}

bool IsOwnName(const std::string& host) {
    const std::string& own = Own().name;
    if (own.empty() || host.empty()) return false;
    if (strcasecmp(host.c_str(), own.c_str()) == 0) return true;
    const std::string label = own.substr(0, own.find('.'));
    return strcasecmp(host.c_str(), label.c_str()) == 0;
}

// One lookup on its own thread; shared with the waiter, which may leave
// before it ends.
struct Pending {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool found = false;
    in_addr address{};
};

}  // namespace

const std::string& TzOwnHostName() { return Own().name; }
in_addr TzOwnHostAddress() { return Own().address; }

TzLookup TzResolveHost(const std::string& host, TzSockClock::time_point end, in_addr& address) {
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) return TzLookup::Found;
    if (IsOwnName(host)) {
        address = Own().address;
        return TzLookup::Found;
    }
    auto pending = std::make_shared<Pending>();
    try {
        std::thread([pending, host] {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            const bool ok = getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found;
            std::lock_guard lock(pending->mutex);
            if (ok) pending->address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
            if (found) freeaddrinfo(found);
            pending->found = ok;
            pending->finished = true;
            pending->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return TzLookup::Unknown;
    }
    std::unique_lock lock(pending->mutex);
    if (!pending->done.wait_until(lock, end, [&] { return pending->finished; })) return TzLookup::TimedOut;
    if (!pending->found) return TzLookup::Unknown;
    address = pending->address;
    return TzLookup::Found;
}

}  // namespace tz::net
