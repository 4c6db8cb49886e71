// Socket errors as the network layer reports them: the system's errno values
// turned into the Windows Sockets numbers that the log lines, the messages and
// the records between workstations carry.
#pragma once

#include <string>

namespace tz::net {

// Windows Sockets numbers of the errors the network layer names.
inline constexpr int kWsaEAccess = 10013;
inline constexpr int kWsaEFault = 10014;
inline constexpr int kWsaEInval = 10022;
inline constexpr int kWsaEWouldBlock = 10035;
inline constexpr int kWsaEInProgress = 10036;
inline constexpr int kWsaENotSock = 10038;
inline constexpr int kWsaEAfNoSupport = 10047;
inline constexpr int kWsaEAddrInUse = 10048;
inline constexpr int kWsaEAddrNotAvail = 10049;
inline constexpr int kWsaENetDown = 10050;
inline constexpr int kWsaEConnAborted = 10053;
inline constexpr int kWsaEConnReset = 10054;
inline constexpr int kWsaENoBufs = 10055;
inline constexpr int kWsaETimedOut = 10060;
inline constexpr int kWsaEConnRefused = 10061;
inline constexpr int kWsaNotInitialised = 10093;

// The Windows Sockets number of an errno value; an errno without a number of
// its own comes back as it is (0 stays 0).
int WsaFromErrno(int err);

// The reason text of a Windows Sockets number as the log lines and messages
// show it after "Reason[", its closing bracket included; "Unknown]" for a
// number without a text of its own.
std::string WsaReasonText(int wsa);

}  // namespace tz::net
