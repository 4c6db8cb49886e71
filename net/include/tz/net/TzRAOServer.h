// The remote-administration server: the administrator's side of a session.
// It is a node server named "RAO" of the kind NETOPT_RAO_SERVER, so it
// listens on the base port + 2; every accepted connection gets a
// remote-administration session task. Those tasks show their lines on the
// console and hand the administered side's replies to it through the
// console that is installed (TzSetRAOConsole), each with the number of the
// session it came from; only a session whose logon was accepted hands
// anything to the console. The console sends its requests to a session by
// its number (SendToSession), never to a connection that has not logged on
// rightly: a listed connection may be anyone's until its logon is accepted.
//
// Threads: the server runs on its own thread. GetFirstTask, IsProvedSession
// and SendToSession are called from the console's thread; they read the
// task list under the server lock and post to the server thread.
#pragma once

#include <optional>
#include <string>

#include "tz/net/TzNodeServer.h"

class CTzNetMsg;

namespace tz::net {

// The console as the sessions of the server reach it. Both calls come from
// session task threads; an implementation hands the work to its own thread
// and never waits for it.
class TzRAOConsole {
public:
    virtual ~TzRAOConsole() = default;
    // A line for the console log.
    virtual void DisplayMessage(const std::string& text) = 0;
    // A reply of the administered side from the session of that number,
    // whose logon was accepted; true when taken (then owned).
    virtual bool ForwardReply(int session, CTzNetMsg* msg) = 0;
};

// Installs the console (null: none); the previous one is no longer called
// once this returns.
void TzSetRAOConsole(TzRAOConsole* console);
// What the sessions call; without a console the line is dropped and the
// reply refused.
void TzRAOConsoleDisplay(const std::string& text);
bool TzRAOConsoleForward(int session, CTzNetMsg* msg);

}  // namespace tz::net

class CTzRAOServer : public CTzNodeServer {
    TZ_DECLARE_DYNCREATE(CTzRAOServer)

public:
    CTzRAOServer();

    // Opens the port of NETOPT_RAO_SERVER: "SDS120 RAO Server is Starting."
    // and true; otherwise StopServer and false.
    bool StartServer() override;
    // "SDS127 RAO Server is Stopping.", then the server base's stop (exit
    // code 0, or -8 when it never listened).
    void StopServer() override;
    // A session's close (the peer's CLOSE_REQ, or its connection ended)
    // reaches the task, which shows it on the console; the connection is
    // then closed here, since a remote-administration task sends no answer
    // to it.
    bool AddMessage(CTzClientSocket* socket, CTzNetMsg* msg) override;

    // The first session task, or null without a session. Only for looking:
    // the task may end at any time after the lock is released.
    CTzNodeTask* GetFirstTask();
    // The session of that number is listed and its last logon was accepted
    // on a right token (with the user check on).
    bool IsProvedSession(int session);
    // Posts the message for sending on the connection of the session of
    // that number, while its last logon stands accepted (and, with
    // `proved`, accepted on a right token); true when posted (the server
    // then owns it), false otherwise (the caller keeps it). A session's
    // number is never given to another connection.
    bool SendToSession(int session, CTzNetMsg* msg, bool proved);

    // The codes the port takes (the node server's table for this port).
    static tz::net::TzRecordLimits RAORecordLimits();

protected:
    bool InitInstance() override;

private:
    // What the listed session of that number published; none when it is
    // not listed.
    std::optional<TzSessionInfo> SessionInfo(int session);
};
