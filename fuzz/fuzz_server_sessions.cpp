// Feeds arbitrary records, as a peer would send them, to the two servers'
// sessions in this process, without a network: the bytes are decoded into
// records as on a connection, and the first record of each input is made a
// logon (of the node protocol or of remote administration, by the input's
// first bit). The records go
//   - through the node server's routing and the discussion server's
//     dispatch, each on a connection object without a peer (the node
//     server's with a session task that never runs), so that every logon
//     meets the logon check and its refusal sent back, and everything else
//     the paths of a session that cannot take it;
//   - and through a node task of its own on the sample knowledge base, whose
//     logon is let in as an unproved public user (no user table, so no
//     token hash is computed), and whose replies are taken as the server
//     takes them.
// AddressSanitizer finds a record freed twice or never; a server that lost
// track of a connection it kept or freed, or left a thread it started
// running when it went, stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNullNet.h"
#include "tz/core/TzNet.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/net/TzChatServer.h"
#include "tz/net/TzNTask.h"
#include "tz/net/TzNetMsgCodec.h"
#include "tz/net/TzNodeServer.h"
#include "tz/platform/Clock.h"
#include "tz/platform/Thread.h"

namespace {

constexpr std::size_t kMaxRecords = 24;

class FuzzNet : public CTzNullNet {
public:
    uint32_t GetNetOpt(bool) override { return NETOPT_CHECK_USER | NETOPT_PUBLIC_ACCESS | NETOPT_RSO_SERVER; }
    bool TestNetOpt(uint32_t bits) override { return (GetNetOpt(false) & bits) != 0; }
    void GetComputerName(std::string& name) override { name = "HOST1"; }
};

// Keeps the threads the servers start (their status windows), so that an
// input ends only once they have: what they hold is freed within the input
// that made it, and none builds up.
class FuzzApp : public CTzKbTestApp {
public:
    CTzNet* GetNet() override { return &net; }
    void AddThread(CTzTask* task, bool) override {
        if (task) started.push_back(task->GetHandle());
    }
    void WaitForStartedThreads() {
        for (const TzThreadHandle& thread : started)
            if (!thread.WaitForEnd(10000)) std::abort();  // a window its server did not end
        started.clear();
        TzWaitForEndingThreads(10000);
    }
    FuzzNet net;
    std::vector<TzThreadHandle> started;
};

// The servers' own operations that a connection's records reach.
class NodeServer : public CTzNodeServer {
public:
    using CTzNodeServer::RouteRecord;
};
class ChatServer : public CTzChatServer {
public:
    using CTzNetSrv::DispatchRecord;
};

// Where the node task's replies go: taken, as the server takes them.
class Ports : public tz::net::TzNTaskPorts {
public:
    bool ReplyToClient(CTzNetMsg* msg) override { return Take(msg); }
    bool ReplyToRAOClient(CTzNetMsg* msg) override { return Take(msg); }
    bool ForwardReplyToConsole(CTzNetMsg*) override { return false; }
    bool PostToApplication(CTzNetMsg*) override { return false; }
    void DisplayOnRAOClient(const std::string&) override {}
    void DisplayOnRAOServer(const std::string&) override {}
    bool HasUserConsent() override { return false; }
    void CloseServer() override {}
    int RunOperation(const std::string&, CTzNetMsg*) override { return -1; }

    std::vector<TzNetMsgPtr> replies;

private:
    bool Take(CTzNetMsg* msg) {
        if (!msg) return false;
        replies.emplace_back(msg);
        return true;
    }
};

struct World {
    World() {
        tz::SetClock([] { return std::time_t(1303482600); });
        const std::filesystem::path shm = "/dev/shm";
        const bool inMemory = ::access(shm.c_str(), W_OK) == 0;
        std::string tmpl = ((inMemory ? shm : std::filesystem::temp_directory_path()) / "tzfuzz-srv-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        kb = std::make_unique<TzKbBuilder>(tmpl);
        kb->CopySample();
        app.m_baseDir = kb->Base();
        app.m_options |= TZOPT_SYSTEM;
        if (app.LoadTables() != 1) std::abort();
        app.GetFileTable()->LoadFileList();
        app.MakeLinkTable().LoadLinkList();
    }
    std::unique_ptr<TzKbBuilder> kb;
    FuzzApp app;
};

World& TheWorld() {
    static World world;
    return world;
}

std::vector<TzNetMsgPtr> Records(const uint8_t* data, std::size_t size) {
    std::vector<TzNetMsgPtr> records;
    tz::net::TzNetMsgDecoder decoder;
    decoder.Feed(std::string_view(reinterpret_cast<const char*>(data), size));
    while (decoder.HasRecord() && records.size() < kMaxRecords) {
        auto msg = std::make_unique<CTzNetMsg>();
        if (!decoder.Take(*msg)) break;
        records.push_back(std::move(msg));
    }
    return records;
}

TzNetMsgPtr Copy(const CTzNetMsg& msg) {
    auto copy = std::make_unique<CTzNetMsg>();
    copy->m_nType = msg.m_nType;
    copy->m_strText = msg.m_strText;
    copy->m_List1 = msg.m_List1;
    copy->m_List2 = msg.m_List2;
    copy->m_strPeer = "Svr";
    return copy;
}

bool Listed(CTzNetSrv& server, tz::net::CTzClientSocket* socket) {
    for (auto* listed : server.m_SocketList)
        if (listed == socket) return true;
    return false;
}

// Each record on a connection of its own, which the server may close and
// delete; one it kept is closed here.
template <typename Server, typename Hand>
void ThroughServer(Server& server, const std::vector<TzNetMsgPtr>& records, Hand hand) {
    for (const TzNetMsgPtr& record : records) {
        auto* socket = new tz::net::CTzClientSocket(&server);
        server.m_SocketList.push_back(socket);
        hand(server, socket, *record);
        if (Listed(server, socket)) server.CloseSocket(socket);
    }
    if (!server.m_SocketList.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& world = TheWorld();
    world.app.ClearLines();
    if (size < 1) return 0;
    std::vector<TzNetMsgPtr> records = Records(data + 1, size - 1);
    if (records.empty()) return 0;
    // Logons first.
    const uint32_t logon = (data[0] & 1) ? RAO_LOGON_REQ : LOGON_REQ;
    CTzNetMsg& first = *records.front();
    first.m_nType = (first.m_nType & ~NETMSG_CODE_MASK) | logon;
    if (data[0] & 2) first.m_strText = "Service request " + first.m_strText;

    {
        // The node server's connections have a session task, as accepted
        // ones do (its thread never runs: what is posted to it is refused).
        NodeServer node;
        CTzNodeTask session;
        ThroughServer(node, records, [&session](NodeServer& server, tz::net::CTzClientSocket* socket, const CTzNetMsg& msg) {
            socket->m_pTask = &session;
            server.RouteRecord(socket, Copy(msg));
        });
    }
    {
        ChatServer chat;
        ThroughServer(chat, records, [](ChatServer& server, tz::net::CTzClientSocket* socket, const CTzNetMsg& msg) {
            TzNetMsgPtr copy = Copy(msg);
            server.DispatchRecord(socket, copy.get());
        });
    }
    {
        Ports ports;
        CTzNodeTask task;
        const auto kind = (data[0] & 4) ? tz::net::TzSessionKind::RemoteAdmin : tz::net::TzSessionKind::Node;
        task.Attach(kind, 1, &ports);
        if (!task.MakeSession()) std::abort();
        for (const TzNetMsgPtr& record : records) {
            // Writes stay out: the sample is shared by every input.
            const uint32_t code = record->m_nType & NETMSG_CODE_MASK;
            if (code == CREATE_FILE || code == NEW_DOCUMENT || code == REPLACE_FILE || code == CLOSE_SERVER_REQ)
                continue;
            task.ProcessMessage(Copy(*record).release());
        }
        if (CTzSDoc* doc = task.GetSDoc(); doc && doc->IsFileLocked()) doc->UnLockThisFile();
    }
    world.app.WaitForStartedThreads();
    return 0;
}
