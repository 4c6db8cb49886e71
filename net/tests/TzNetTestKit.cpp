#include "TzNetTestKit.h"

namespace {

FakeServers* g_servers = nullptr;

// A class of the test that has no record (outside a test) cannot be made.
template <int Kind>
CObject* MakeServer() {
    if (!g_servers || !g_servers->makeable[Kind]) return nullptr;
    return new FakeServer(Kind);
}

const CRuntimeClass kChatServer = {"CTzChatServer", kTzSchemaNone, &MakeServer<0>, TZ_RUNTIME_CLASS(CTzTask)};
const CRuntimeClass kNodeServer = {"CTzNodeServer", kTzSchemaNone, &MakeServer<1>, TZ_RUNTIME_CLASS(CTzTask)};
const CRuntimeClass kRAOServer = {"CTzRAOServer", kTzSchemaNone, &MakeServer<2>, TZ_RUNTIME_CLASS(CTzTask)};
const CRuntimeClass kRAOClient = {"CTzRAOClient", kTzSchemaNone, &MakeServer<3>, TZ_RUNTIME_CLASS(CTzTask)};

}  // namespace

FakeServers& Servers() { return *g_servers; }

void FakeServer::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam) {
    if (message == kQuit) {
        PostQuitMessage(0);
        return;
    }
    if (message != WM_TZ_SERVER_COMMAND) return;
    FakeServers& s = Servers();
    {
        std::lock_guard lock(s.mutex);
        s.commands.push_back(static_cast<unsigned>(wParam));
    }
    if (wParam == SRV_CMD_TICK) ++s.ticks[m_kind];
    if ((wParam == SRV_CMD_STOP && !s.ignoreStop) || (wParam == SRV_CMD_ORDERLY_SHUTDOWN && !s.ignoreOrderlyShutdown))
        PostQuitMessage(0);
}

FakeServerScope::FakeServerScope() {
    g_servers = &servers;
    for (const CRuntimeClass* cls : {&kChatServer, &kNodeServer, &kRAOServer, &kRAOClient})
        m_standIns.push_back(std::make_unique<tz::detail::ClassRegistrar>(cls));
}

FakeServerScope::~FakeServerScope() {
    // Every stand-in thread has ended before the test's record goes.
    TzWaitForEndingThreads(60000);
    m_standIns.clear();
    g_servers = nullptr;
}
