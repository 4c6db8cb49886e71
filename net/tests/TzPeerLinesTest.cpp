// What a crowd that proved nothing makes the servers log at a raised log
// level (41): at the node, discussion and administration ports in turn,
// clients from two addresses connect again and again, and leave at once,
// send records before any logon, log on without a token and send more, or
// send a record of a code nobody takes. Of every code the log then holds at
// most a few lines per address and interval, and one line each of how many
// more were left out: every line such a peer causes goes through the
// server's limit of such lines. A line that does not grows with the
// connections and fails here, whatever its code.
//
//   tznet_tests --gtest_filter='*PeerLines*'
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>

#include "TzCrowdKit.h"
#include "TzNodeTestKit.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzLogLimiter.h"
#include "tz/net/TzNTask.h"

namespace {

enum class Port { Node, Discussion, Administration };

constexpr int kAddresses = 2;
constexpr int kRounds = 45;  // connections from each address; a third of them of each kind

const char* Name(Port port) {
    switch (port) {
        case Port::Node: return "Node";
        case Port::Discussion: return "Discussion";
        case Port::Administration: return "Administration";
    }
    return "";
}

class PeerLines : public ::testing::TestWithParam<Port> {
protected:
    int PortNumber() const {
        switch (GetParam()) {
            case Port::Node: return servers.NodePort();
            case Port::Discussion: return servers.ChatPort();
            case Port::Administration: return servers.AdminPort();
        }
        return 0;
    }
    // What a connection sends before any logon that the server passes over:
    // at the discussion port a logon to a group name it refuses (any other
    // record there ends the connection as its peer's fault).
    std::string BeforeLogon() const {
        if (GetParam() == Port::Discussion)
            return TzEncodeRecord(LOGON_REQ, "Peer: joins", {"Org", "", "Peer", "no/group", "", "Conversation", "ws1"});
        return Request() + Request() + Request();
    }
    // A record the port takes after a logon.
    std::string Request() const {
        switch (GetParam()) {
            case Port::Node: return TzEncodeRecord(GET_FILE, "Roses.htx");
            case Port::Discussion: return TzEncodeRecord(NUL_REQ, "Peer: a line");
            case Port::Administration: return TzEncodeRecord(RUN_PROCESS_RPL, "GetEnvironment");
        }
        return {};
    }
    // A logon without a token under a name of its own: refused at the node
    // and administration ports (the user check is on), let in unproved at
    // the discussion's.
    std::string TokenlessLogon(const std::string& name) const {
        switch (GetParam()) {
            case Port::Node:
                return TzEncodeRecord(LOGON_REQ, "Service request", {"Org", "", name, "GUEST", "", "Modify", "ws1"});
            case Port::Discussion:
                return TzEncodeRecord(LOGON_REQ, TzChatTestClient::Join(name),
                                      {"Org", "", name, "Crowd", "", "Conversation", "ws1"});
            case Port::Administration:
                return TzEncodeRecord(RAO_LOGON_REQ, "Service request [peer]", {"", "", name, "GUEST"});
        }
        return {};
    }
    // One connection of the crowd, of the kind of its round; it ends with
    // a close request and waits for its end, or is gone at once. The last
    // one of an address sends a record of a code nobody takes, which ends
    // it as its peer's fault (the address is held back a while after).
    // True when the server answered its logon.
    bool Connection(const std::string& from, int round) {
        TzTlsTestClient client;
        TzTlsTestClient::Options options;
        options.from = from;
        options.waitSeconds = 10;
        if (!client.Connect(PortNumber(), options)) return false;
        const std::string requests = Request() + Request() + Request();
        const std::string close = TzEncodeRecord(CLOSE_REQ, "Peer: bye");
        bool answered = false;
        if (round == kRounds) {
            client.WriteBytes(TzEncodeRecord(0x3FF, "odd"));
        } else if (round % 3 == 0) {
            return false;  // gone at once
        } else if (round % 3 == 1) {
            client.WriteBytes(BeforeLogon() + close);
        } else if (client.WriteBytes(TokenlessLogon("Peer" + std::to_string(round)))) {
            CTzNetMsg answer;
            answered = client.Receive(answer);
            if (answered) client.WriteBytes(requests + close);
        }
        client.Drain();
        return answered;
    }
    TzCrowdServers servers{std::string("peer-lines-") + Name(GetParam())};
};

}  // namespace

TEST_P(PeerLines, ACrowdThatProvedNothingWritesABoundedNumberOfLinesPerCodeAndAddress) {
    TzCrowdLimits limits;
    limits.administration = true;
    limits.shutdownMs = 1000;
    limits.orderlyStopMs = 6000;
    servers.App().logLevel = 41;
    ASSERT_TRUE(servers.Start(limits));
    const std::map<std::string, std::size_t> before = servers.App().log.Counts();

    const auto start = std::chrono::steady_clock::now();
    int answered = 0;
    for (int round = 0; round <= kRounds; ++round)
        for (int a = 0; a < kAddresses; ++a) answered += Connection(TzCrowdAddress(40 + a, 0), round);
    // The crowd got through to its logons (the server did not keep it out).
    EXPECT_GE(answered, kAddresses * kRounds / 3 / 2);
    // The servers end: what they still hold is closed, and the counts of
    // the lines left out are written.
    servers.StopAll();
    // The limit lets a few more lines of each code and address through in
    // each interval the crowd took; the servers' own lines of their stop
    // come besides.
    const auto took = std::chrono::steady_clock::now() - start;
    const double intervals = std::ceil(std::chrono::duration<double>(took).count() /
                                       std::chrono::duration<double>(tz::net::TzLogLimiter::kDefaultInterval).count());
    constexpr std::size_t kStopLines = 6;
    const std::size_t bound =
        std::size_t(intervals) * kAddresses * (tz::net::TzLogLimiter::kPerSource + 1) + kStopLines;

    for (const auto& [code, count] : servers.App().log.Counts()) {
        const auto it = before.find(code);
        const std::size_t lines = count - (it == before.end() ? 0 : it->second);
        EXPECT_LE(lines, bound) << code << ": lines the crowd caused, from " << kAddresses << " addresses";
    }
}

INSTANTIATE_TEST_SUITE_P(Ports, PeerLines,
                         ::testing::Values(Port::Node, Port::Discussion, Port::Administration),
                         [](const ::testing::TestParamInfo<Port>& info) { return std::string(Name(info.param)); });
