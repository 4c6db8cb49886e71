#include "TzNodeTestKit.h"

#include "TzTestFolder.h"
#include "TzTestPorts.h"
#include "tz/kb/TzMessages.h"

TzNodeRecord TzNodeLogonRecord(const std::string& user, const std::string& id, const std::string& token,
                               const std::string& mode, const std::string& workstation) {
    return {LOGON_REQ, "Service request", {"Org", token, user, id, "", mode, workstation}};
}

bool TzNodeTestClient::Connect(int port, const std::string& from, long waitSeconds) {
    Options options;
    options.from = from;
    options.waitSeconds = waitSeconds;
    options.waitOnWrites = true;
    options.noDelay = true;
    return TzTlsTestClient::Connect(port, options);
}

bool TzNodeTestClient::SendAll(const std::vector<TzNodeRecord>& records) {
    std::string bytes;
    for (const TzNodeRecord& record : records) bytes += TzEncodeRecord(record.type, record.text, record.list1);
    return WriteBytes(bytes);
}

std::string TzNodeTestClient::Ask(uint32_t type, const std::string& text, Lines list1) {
    if (!Send(type, text, std::move(list1))) return "(unsent)";
    CTzNetMsg reply;
    return Receive(reply) ? reply.m_strText : "(closed)";
}

std::string TzNodeTestClient::Logon(const std::string& user, const std::string& id, const std::string& token) {
    return Logon(TzNodeLogonRecord(user, id, token));
}

std::string TzNodeTestClient::Logon(const TzNodeRecord& logon) {
    if (!SendAll({logon})) return "(unsent)";
    CTzNetMsg reply;
    if (!Receive(reply)) return "(closed)";
    const bool refused = (reply.m_nType & NETMSG_CODE_MASK) == CLOSE_REQ && reply.m_List1.size() == 1;
    return refused ? "(refused)" : reply.m_strText;
}

TzNodeServerFixture::TzNodeServerFixture(const std::string& kbName, const std::string& identityName)
    : m_kb(TzTestFolder(kbName)), m_scope(identityName) {}

bool TzLoadNodeKb(TzKbBuilder& kb, CTzKbTestApp& app, const std::string& users, bool annAuthorsRoses) {
    kb.CopySample();
    if (annAuthorsRoses) {
        // ann may read the topic (its author, and a member of its group).
        const char* roses = "Garden/HTX/Roses/Roses.htx";
        std::string text = kb.Read(roses);
        text.replace(text.find(";author:&Owner"), 14, ";author:ann");
        kb.Write(roses, text);
    }
    kb.Write("TzBUsr.utf", users);
    app.m_baseDir = kb.Base();
    app.m_options |= TZOPT_SYSTEM;
    if (app.LoadTables() != 1) return false;
    return !annAuthorsRoses || (app.GetFileTable()->LoadFileList() && app.MakeLinkTable().LoadLinkList());
}

void TzNodeServerFixture::SetUpNodeServer(const std::string& users, bool annAuthorsRoses) {
    TzNodeTestApp& app = App();
    ASSERT_TRUE(TzLoadNodeKb(m_kb, app, users, annAuthorsRoses));
    // The base port of the node server's kind, free with the one above,
    // where the node server listens (see TzTestPorts.h).
    UseBase(tz_test::FreePorts(2));
    ASSERT_NE(m_base, 0);
    app.WriteProfileString("Network", "NetAddr", "127.0.0.1");
}

void TzNodeServerFixture::TearDown() {
    Stop();
    App().mgr.StopThreads();
}

bool TzNodeServerFixture::Start() {
    bool up = Launch();
    if (!up && PortTaken())
        tz_test::StartOnFreePorts(2, [&](int base) {
            Stop();
            UseBase(base);
            up = Launch();
            return up || !PortTaken();
        });
    return up;
}

bool TzNodeServerFixture::Launch() {
    App().ClearLines();
    m_server = new CTzNodeServer;
    m_server->SetAutoDelete(false);
    if (!m_server->CreateThread(false)) return false;
    return TzEventually([&] { return App().LoggedPrefix("SBS120 RSO Server has Started.") || Ended(); }) && !Ended();
}

bool TzNodeServerFixture::Ended() { return m_server && m_server->WaitForEnd(0); }

bool TzNodeServerFixture::PortTaken() { return App().LoggedPrefix("SCS120 StartServer failed in "); }

void TzNodeServerFixture::UseBase(int base) {
    m_base = base;
    App().WriteProfileInt("Network", "NetChatPort", m_base);
}

std::chrono::milliseconds TzNodeServerFixture::Stop() {
    if (!m_server) return {};
    const auto start = std::chrono::steady_clock::now();
    m_server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
    m_server->WaitForEnd(TZ_INFINITE);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    delete m_server;
    m_server = nullptr;
    return took;
}

std::size_t TzNodeServerFixture::Sockets() {
    m_server->TzLock();
    const std::size_t n = m_server->m_SocketList.size();
    m_server->TzUnLock();
    return n;
}

std::size_t TzNodeServerFixture::Tasks() {
    m_server->TzLock();
    const std::size_t n = m_server->m_TaskList.size();
    m_server->TzUnLock();
    return n;
}

TzNodeFlood::TzNodeFlood(int port, int count, const std::string& addressPrefix, const std::string& bytes,
                         const std::string& user, const std::string& id) {
    // The clients log on side by side, each on its thread.
    for (int i = 0; i < count; ++i) {
        auto client = std::make_unique<TzNodeTestClient>();
        TzNodeTestClient* c = client.get();
        m_clients.push_back(std::move(client));
        const std::string from = addressPrefix + std::to_string(i + 1);
        m_threads.emplace_back([this, c, port, from, bytes, user, id] {
            const bool on = c->Connect(port, from) && c->Logon(user, id) == "Logon Accepted";
            if (on) ++m_connected;
            ++m_settled;
            while (on && !m_done && c->WriteBytes(bytes)) ++m_writes;
        });
    }
    while (m_settled < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void TzNodeFlood::End() {
    m_done = true;
    for (auto& client : m_clients) client->Shutdown();
    for (std::thread& t : m_threads) t.join();
    m_threads.clear();
    m_clients.clear();
}
