// What the library and the application core use of the network services: the
// network manager, the node task that serves one remote client, and the
// administered-side document of a remote-administration session. All are
// implemented by the network layer; the core holds them through these
// interfaces.
//
// The network manager is created by class name ("CTzNet") by the application
// and by the component manager (tz/TzComponent.h). Its implementation says, in
// its source file, which class that name creates:
//
//     TZ_IMPLEMENT_NET(CTzNetManager, &NetStart, &NetStop)
//
// NetStart (`bool NetStart(CTzNet&, const std::string&)`) runs when the
// component manager creates it (StartServers), NetStop (`void NetStop(CTzNet&)`)
// before either deletes it (StopAllServers).
#pragma once

#include <cstdint>
#include <string>

#include "tz/core/TzComponent.h"
#include "tz/core/TzMFrame.h"

class CTzThread;
class CTzUser;

// Bits of "Options"/"NetOpt" that the core tests.
inline constexpr uint32_t NETOPT_RSO_CLIENT = 0x2;   // node documents may connect to a node server
inline constexpr uint32_t NETOPT_CHECK_USER = 0x10;  // check the remote user's rights

// wParam of WM_TZ_NET_MESSAGE between a node task, the application thread and
// the remote-administration client: run a named process.
inline constexpr unsigned NET_RUN_PROCESS = 0x65;

class CTzNet : public CObject {
public:
    // The operations in their order.
    // Starts the discussion and node servers that "Options"/"NetOpt" asks
    // for; true.
    virtual bool StartServers() = 0;
    // Stops every server and client (before deletion, and when the program
    // closes its documents).
    virtual void StopAllServers() = 0;
    // The running remote-administration client thread, or null.
    virtual CTzThread* GetRAOClient() = 0;
    virtual bool IsRSOServerRunning() = 0;
    // Writes the default network settings; the arguments are not used.
    virtual void WriteNetDefaults(intptr_t unused1, intptr_t unused2) = 0;
    // Opens the task-status window, or keeps the one still open.
    virtual void ShowTaskList() = 0;
    // The address of a named system ("rso:" prefix allowed) from the system
    // name table; true with the address.
    virtual bool LookupRSOAddress(std::string& address, const std::string& systemName) = 0;
    // True when any of the network option bits is set.
    virtual bool TestNetOpt(uint32_t bits) = 0;
    // NetOpt becomes (NetOpt without the clear bits) with the set bits; a
    // changed word is written to "Options"/"NetOpt" (false when that fails).
    virtual bool SetNetOpt(uint32_t clear, uint32_t set) = 0;
    // The NetOpt word, read again from the profile first when reload is true.
    virtual uint32_t GetNetOpt(bool reload) = 0;
};

// The task that serves one remote client of the node server. A topic
// document owned by a node task checks every right against its user.
class CTzNTask {
public:
    virtual ~CTzNTask() = default;
    virtual CTzUser* GetUser() = 0;
};

// The documents of a remote-administration session are node documents of the
// network layer; the core needs only this of them.
// The administered-side document.
class CTzRAOCD {
public:
    virtual ~CTzRAOCD() = default;
    // The session view, which closes its frame on WM_TZ_CLOSE_RAO_VIEW; null
    // when it has none.
    virtual TzMessageTarget* GetRAOView() = 0;
};

// The console-side document.
class CTzRAOSD {
public:
    virtual ~CTzRAOSD() = default;
};

namespace tz::detail {
template <class Impl>
CObject* CreateNet() {
    return new Impl;
}
}  // namespace tz::detail

#define TZ_IMPLEMENT_NET(Impl, setUp, tearDown)                                                             \
    static const CRuntimeClass tzNetClass##Impl = {"CTzNet", kTzSchemaNone, &tz::detail::CreateNet<Impl>,   \
                                                   TZ_RUNTIME_CLASS(CObject)};                               \
    static const tz::detail::ClassRegistrar tzNetClassRegistrar##Impl(&tzNetClass##Impl);                   \
    static const TzComponentKind tzNetKind##Impl = {"CTzNet", &tz::detail::ComponentCast<CTzNet>,           \
                                                    (&tz::detail::ComponentSetUp<CTzNet, setUp>),            \
                                                    (&tz::detail::ComponentTearDown<CTzNet, tearDown>)};     \
    static const tz::detail::ComponentKindRegistrar tzNetKindRegistrar##Impl(&tzNetKind##Impl);
