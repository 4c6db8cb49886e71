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
#include <optional>
#include <string>

#include "tz/core/TzComponent.h"
#include "tz/core/TzMFrame.h"

class CTzThread;
class CTzUser;

class CTzApp;

// The bits of the network options word "Options"/"NetOpt".
inline constexpr uint32_t NETOPT_CHAT = 0x1;             // the discussion client may start
inline constexpr uint32_t NETOPT_RSO_CLIENT = 0x2;       // node documents may connect to a node server
inline constexpr uint32_t NETOPT_DIAL = 0x4;             // reach the Internet by dialling
inline constexpr uint32_t NETOPT_NO_WEB_PROMPT = 0x8;    // open web links without asking
inline constexpr uint32_t NETOPT_CHECK_USER = 0x10;      // check the remote user's rights
inline constexpr uint32_t NETOPT_PUBLIC_ACCESS = 0x20;   // public material without the user check
inline constexpr uint32_t NETOPT_AWAY = 0x80;            // the user is away
inline constexpr uint32_t NETOPT_CHAT_SERVER = 0x100;    // kind bit of the discussion server
inline constexpr uint32_t NETOPT_RSO_SERVER = 0x200;     // kind bit of the node server; started at start-up
inline constexpr uint32_t NETOPT_AUTOSTART = 0x400;      // start the discussion server at start-up
inline constexpr uint32_t NETOPT_RAO_SERVER = 0x800;     // kind bit of the remote-administration server; always set
inline constexpr uint32_t NETOPT_MNT_SERVER = 0x1000;    // kind bit of the fourth server kind

// The NetOpt word has one owner, the network manager (CTzApp::GetNet): every
// part of the program reads it and changes its own bits through TzGetNetOpt
// and TzSetNetOpt, which ask the manager. Where the program runs without one
// (the network feature off) they do what the manager does, with the same
// functions below, so the word has one default and one way of being changed.
//
// The word without "Options"/"NetOpt" in the profile: the discussion client,
// and its server started with the program (NETOPT_CHAT, NETOPT_CHAT_SERVER,
// NETOPT_AUTOSTART), with NETOPT_RSO_CLIENT when the application has
// TZOPT_WIZARD_LOCAL.
uint32_t TzNetOptDefault(CTzApp& app);
// The word as the profile holds it (the default when it holds none), with
// NETOPT_RAO_SERVER added.
uint32_t TzLoadNetOpt(CTzApp& app);
// Changes the stored word under the process's NetOpt lock: reads it from the
// profile (the default when absent), clears then sets the bits, and writes it
// when it changed (or always, with writeAlways). `word` gets the word as
// TzLoadNetOpt would read it now. False when the write fails.
bool TzStoreNetOpt(CTzApp& app, uint32_t clear, uint32_t set, uint32_t& word, bool writeAlways = false);
// The word from the network manager (read again from the profile first
// when reload is true), or from the profile when there is none; 0 without
// an application.
uint32_t TzGetNetOpt(CTzApp* app, bool reload);
// Clears then sets bits of the word through the network manager, or in the
// profile when there is none; false when the word cannot be written.
bool TzSetNetOpt(CTzApp* app, uint32_t clear, uint32_t set);

// wParam of WM_TZ_NET_MESSAGE between a node task, the application thread and
// the remote-administration client: run a named process.
inline constexpr unsigned NET_RUN_PROCESS = 0x65;

// What a menu item or tool button being brought up to date lets the network
// manager change; the window layer hands its own command state over in one.
class CTzCmdUpdate {
public:
    virtual ~CTzCmdUpdate() = default;
    virtual void Enable(bool on) = 0;
    virtual void SetCheck(int check) = 0;
};

// The identifier of the main frame's network heartbeat timer (one second).
inline constexpr unsigned NET_TIMER_ID = 10905;

// What a session task publishes of its session for other threads: copies,
// made on the task's thread whenever they may have changed.
struct TzSessionInfo {
    std::string userName;    // the session user's name; empty before a logon
    std::string userId;
    uint32_t userOpt = 0;    // the session user's option word
    std::string lockedFile;  // the topic file its document holds locked; empty when none
    bool logonAccepted = false;
    bool unproved = false;   // admitted by public access: its token did not prove the name
    bool proved = false;     // accepted on a right token: the user proved the name
};

class CTzNet : public CObject {
public:
    // The operations in their order: other parts of the program and the
    // plug-ins call the manager through them. Never insert, remove or move
    // one.

    // The IP address of a named system ("rso:" prefix allowed) from the
    // system name table "NetTable.dbf"; true with the address. A name the
    // table lacks gives false with the name as passed.
    virtual bool LookupRSOAddress(std::string& address, const std::string& systemName) = 0;
    // The local computer name (at most 15 characters); empty on failure.
    virtual void GetComputerName(std::string& name) = 0;
    // A tick of a main-frame timer: the heartbeat for NET_TIMER_ID (true),
    // false for any other timer.
    virtual bool OnNetTimer(unsigned timerId, intptr_t unused) = 0;
    // The node server thread while it runs, else null.
    virtual CTzThread* GetRSOServer() = 0;
    // Writes the default network settings; the arguments are not used.
    virtual void WriteNetDefaults(intptr_t unused1, intptr_t unused2) = 0;
    // True when any of the network option bits is set.
    virtual bool TestNetOpt(uint32_t bits) = 0;
    // Asks the discussion server (else the node server) who this workstation
    // is; false when neither runs.
    virtual bool WhoAmI() = 0;
    // Hangs up a dialled Internet connection; false when there is none.
    virtual bool HangUp() = 0;
    virtual int Reserved() = 0;  // always 0
    // NetOpt becomes (NetOpt without the clear bits) with the set bits, made
    // on the word as stored (TzStoreNetOpt), from any thread; a changed word
    // is written to "Options"/"NetOpt" (false when that fails).
    virtual bool SetNetOpt(uint32_t clear, uint32_t set) = 0;
    // The NetOpt word, read again from the profile first when reload is true.
    virtual uint32_t GetNetOpt(bool reload) = 0;
    // Makes sure an Internet connection is up; callers serialise it.
    virtual bool DialInternet() = 0;
    virtual bool IsRSOServerRunning() = 0;
    virtual bool IsRAOServerRunning() = 0;
    // Orderly stop of the node server, else a forced one.
    virtual bool StopRSOServer() = 0;
    virtual bool StopRAOServer() = 0;
    virtual bool StartRSOServer() = 0;
    virtual bool StartRAOServer() = 0;
    // Opens the task-status window, or keeps the one still open.
    virtual void ShowTaskList() = 0;
    // The discussion groups with an open discussion window here: a sorted
    // list without duplicates (case ignored) or empty names.
    virtual bool AddUser(const std::string& group) = 0;
    virtual bool RemoveUser(const std::string& group) = 0;
    virtual bool IsUser(const std::string& group) = 0;
    virtual bool IsChatServerRunning() = 0;
    // The manager's general lock for callers; 0 when taken.
    virtual int TzLock() = 0;
    virtual void TzUnLock() = 0;
    // Asks every running server to show its status; false when none runs.
    virtual bool CheckStatus(std::string& text) = 0;
    // "Hang up Dialed Line" is enabled while a dialled connection is up.
    virtual void OnUpdateHangUp(CTzCmdUpdate& ui) = 0;
    virtual bool StopChatServer() = 0;
    virtual bool StartChatServer() = 0;
    virtual void StopRAOClient() = 0;
    virtual bool IsRAOClientRunning() = 0;
    virtual bool StartRAOClient() = 0;
    // Diagnostics of the network provider.
    virtual bool EnumerateNetResources() = 0;
    virtual bool GetDriveUser() = 0;
    // A copy of what the first node-server session of that user name (case
    // ignored) published of itself; nothing when there is none.
    virtual std::optional<TzSessionInfo> FindSessionUser(const std::string& userName) = 0;
    // Toggles the bits of the option word of the first node-server session
    // user of that name, in memory only, on the session's own thread; false
    // when there is no such session.
    virtual bool ToggleSessionUserOpt(const std::string& userName, uint32_t bits) = 0;
    virtual bool GetDriveConnection() = 0;
    // Stops every server and client (before deletion, and when the program
    // closes its documents); true.
    virtual bool StopAllServers() = 0;
    // Starts the discussion and node servers that "Options"/"NetOpt" asks
    // for; true.
    virtual bool StartServers() = 0;
    // Reads the system name table again.
    virtual bool ReloadNetTable() = 0;
    // "Reason[" and the reason text of a Windows Sockets error number.
    virtual void GetSocketErrorText(std::string& text, int wsaError) = 0;
    // The address of the next active system record from the offset (moved
    // past the lines read); false at the end (offset 0) or for a negative
    // offset.
    virtual bool GetNextSystemAddress(std::string& address, int& offset) = 0;

    // Not one of the ordered operations: what the application thread uses
    // to answer a remote operation. The remote-administration client thread
    // while it runs, else null.
    virtual CTzThread* GetRAOClient() = 0;
};

// The task that serves one remote client of the node server. A topic
// document owned by a node task checks every right against its user.
class CTzNTask {
public:
    virtual ~CTzNTask() = default;
    // The session's own user: on the task's own thread only (another thread
    // reads GetSessionInfo).
    virtual CTzUser* GetUser() = 0;
    // What the server thread asks of the task of a connection: its session
    // number for log lines, a copy of what it published of its session (safe
    // from any thread), and forgetting the connection's socket when the
    // server closes it.
    virtual int GetSessionNumber() { return 0; }
    virtual TzSessionInfo GetSessionInfo() { return {}; }
    virtual void ClearSocket() {}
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
