// The socket under every connection: a TCP socket on the owning thread's
// socket loop (TzSocketLoop.h) with a TLS 1.3 channel over it and the
// records of the connection inside the channel (TzNetMsgCodec.h).
//
// It stands where the framework's socket, socket file and archives stood:
// notifications (accept, receive, send, close) arrive as calls of the virtual
// On* operations on the thread that created the socket; a receive is
// notified only when a whole record is buffered, and all records then
// buffered are there to read in that one notification.
//
// A slow or silent peer never stalls the owning thread: the server end's
// handshake must finish within the handshake time, a record once begun must
// be complete within the record time, and a peer that lets more than the
// output limit wait unread is closed. Such a close, a refused handshake and a
// malformed or oversized record close that connection alone, are logged with
// the peer's address, and reach the owner as a close notification with an
// error number. Records that arrived whole before the peer ended its stream
// (or, at a server's end, before its connection failed) are all told, a
// turn's share at a time, before the end is. A peer that sends faster than
// the owner takes its records
// is held back: the socket stops reading while the input limit waits (the
// records it holds, whole or begun, and those its owner has taken and not
// run yet), so the peer's own sends block; one record may pass the limit
// only while nothing else is held. A peer that does not read its answers is
// held back too: while half the output limit waits, the socket reads no
// more and a writer on another thread waits for room; a peer that takes
// nothing of what waits for the record time is closed. A server's
// connection may also have a share of the server's memory budget
// (TzServerBudget.h), which holds it back the same way. A client's Connect
// (connection, handshake and the check of the server's pinned certificate)
// waits at most the connect time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tz/net/TzNetMsgCodec.h"
#include "tz/net/TzServerBudget.h"
#include "tz/net/TzSocketLoop.h"
#include "tz/net/TzTls.h"

class CTzNetMsg;
struct ssl_st;
struct bio_st;

namespace tz::net {

// The times and the output limit of the connections; tests shorten them
// (set them before the threads that use them start).
struct TzSockLimits {
    std::chrono::milliseconds handshake{10000};
    std::chrono::milliseconds record{30000};
    std::chrono::milliseconds connect{10000};
    // How long a server's connection may take from its accept to an
    // accepted logon (SetLogonTime).
    std::chrono::milliseconds logon{30000};
    // Bytes written and not yet taken by the peer: a write of the owning
    // thread past it closes the connection; writers on other threads wait
    // while half of it waits, and so does reading.
    std::size_t maxOutput = std::size_t(32) << 20;
    // Records read (whole or begun) and not yet run, counted by what they
    // cost decoded (TzRecordCost, items included): a connection stops
    // reading while this much waits, counting what its owner took and has
    // not run yet (TzBudgetAccount::Queued), until some is run; the node
    // server also hands a session's task no more than this at a time.
    std::size_t maxInput = std::size_t(4) << 20;
};
// How many records an owner takes of one connection in one turn of its
// thread's loop; the rest are told again in the next turn, so that one
// busy connection does not keep the others (and the thread's messages)
// waiting.
inline constexpr std::size_t kRecordsPerTurn = 32;
TzSockLimits& TzSocketLimits();

// The reason text of a Windows Sockets number for close lines ("Reason["
// text "]"): by default the network layer's table (WsaReasonText), a number
// without a text of its own named as such; a test may set its own.
using TzReasonText = std::function<std::string(int wsaError)>;
void TzSetSocketReasonText(TzReasonText text);
std::string TzSocketReasonText(int wsaError);

// The identity folder of the servers of this process; by default the
// program's config folder beside the profile (TzServerIdentity).
void TzSetServerIdentityFolder(const std::string& folder);
std::string TzServerIdentityFolder();

class CTzSocket;
struct TzSocketLink;

// The bytes written and not yet taken by the peer, in the order written:
// pieces that go as the peer takes them, each freed once sent. Its size and
// the time of its last progress can be read from any thread; the rest is
// used under the connection's lock.
class TzOutputQueue {
public:
    bool empty() const { return size() == 0; }
    std::size_t size() const { return m_size.load(std::memory_order_relaxed); }
    void Append(const char* data, std::size_t n);
    // The first bytes waiting (empty when none).
    std::string_view Front() const;
    void Consume(std::size_t n);
    void Clear();
    // When bytes began to wait, or the peer last took some of them.
    TzSockClock::time_point Since() const { return TzSockClock::time_point(TzSockClock::duration(m_since.load())); }
    // The budget account that the waiting bytes count against (the room
    // their pieces take), or null.
    void SetAccount(TzBudgetAccount* account);

private:
    void Stamp() { m_since.store(TzSockClock::now().time_since_epoch().count()); }
    static std::size_t Room(const std::string& piece);
    std::deque<std::string> m_pieces;
    std::size_t m_offset = 0;  // bytes of the first piece already sent
    std::size_t m_room = 0;    // what the pieces take in memory, as counted in the account
    std::atomic<std::size_t> m_size{0};
    std::atomic<TzSockClock::rep> m_since{0};
    TzBudgetAccount* m_account = nullptr;
};

// Writes records on one connection from a thread other than the socket's
// owner. It is bound to the connection, not to the object: once the
// connection is closed or its object deleted, a write does nothing and says
// so, also when the object or its descriptor number is in use again. Records
// go out whole, in the order they are written.
class TzSocketWriter {
public:
    enum class Outcome {
        Sent,     // written, and the peer took it
        Pending,  // written, but bytes wait for the peer or the send failed:
                  // the owning thread must call Resume
        Queued,   // written; bytes wait, and the owning thread sends them
                  // already as the peer takes them
        Refused,  // nothing written: the channel is not open or secure, it
                  // failed, or the socket takes no more records
        Gone      // nothing written: the connection was closed
    };
    TzSocketWriter() = default;
    // Waits first while the connection has half its output limit waiting,
    // or holds more than its share of a tight memory budget with answers
    // waiting, until the peer has taken enough or the connection ends.
    // With endsLogon (the answer that accepts the connection's logon) the
    // connection's records may carry any number of items from then on; set
    // before the answer goes out, so what the peer sends after reading it is
    // never judged by the handful allowed before a logon.
    Outcome Write(CTzNetMsg& msg, bool endsLogon = false) const;

private:
    friend class CTzSocket;
    explicit TzSocketWriter(std::shared_ptr<TzSocketLink> link) : m_link(std::move(link)) {}
    std::shared_ptr<TzSocketLink> m_link;
};

class CTzSocket {
public:
    // How a server's peer left: it broke off (a reset), or ended its stream.
    enum class Leaving { reset, ended };
    CTzSocket();
    virtual ~CTzSocket();  // closes
    CTzSocket(const CTzSocket&) = delete;
    CTzSocket& operator=(const CTzSocket&) = delete;

    // A listening socket on the port (0: one the system picks) of the
    // address (empty: every address). The server's TLS identity is made or
    // checked first; false with LastError (a Windows Sockets number, or 0
    // when the identity refused) and LastMessage.
    bool Listen(uint16_t port, const std::string& address = {});
    // Listen in its two steps, as the servers open their ports: Create makes
    // the socket bound to the port of the address (the TLS identity made or
    // checked first), ListenOn starts listening with that backlog. Each
    // false with LastError and LastMessage; a failed step leaves the object
    // closed.
    bool Create(uint16_t port, const std::string& address = {});
    bool ListenOn(int backlog);
    // Takes one waiting connection into conn, whose TLS handshake then runs
    // on this thread's loop. False when none waits or it fails (LastError).
    bool Accept(CTzSocket& conn);
    // A listening socket has a connection waiting to be accepted.
    bool HasPendingAccept() const;

    // Connects to host:port, runs the TLS handshake and checks the server's
    // certificate against the pinned one (TzTrust.h), all within the connect
    // time, the name lookup included (TzResolve.h). False with LastError and
    // LastMessage (the text to show).
    bool Connect(const std::string& host, uint16_t port);

    // Closes without notifying; the object may connect or listen again.
    void Close();
    // Ends the sending side in order: what the peer has not taken yet is
    // sent first (until `end`), then the channel's and the socket's end of
    // stream; what the peer still sends is read and dropped until it ends its
    // stream, for half a second at most. Blocks the calling thread; no
    // notification follows. Close still has to be called.
    void ShutDownSending(TzSockClock::time_point end);
    // The same for several connections side by side, within the one time:
    // a peer that reads slowly holds up no other.
    static void ShutDownSending(const std::vector<CTzSocket*>& sockets, TzSockClock::time_point end);

    bool IsOpen() const { return m_fd >= 0; }
    bool IsSecure() const;  // the handshake is done
    uint16_t LocalPort() const;
    // "host:port" of the peer (for a client, as it was asked for).
    const std::string& PeerAddress() const { return m_peer; }
    // The host part of PeerAddress.
    std::string PeerHost() const { return m_peer.substr(0, m_peer.rfind(':')); }
    // The addresses the system reports now ("a.b.c.d" and the port); false
    // when the socket is closed or, for the peer, no longer connected.
    bool GetSockName(std::string& ip, uint16_t& port) const;
    bool GetPeerName(std::string& ip, uint16_t& port) const;
    // The Windows Sockets number of the failure that ended the connection
    // (reset, refused handshake, malformed record, ...); 0 while none did.
    int FailedWith() const { return m_failedWith; }
    int LastError() const { return m_lastError; }
    const std::string& LastMessage() const { return m_lastMessage; }

    // Writes one record into the channel and sends what the peer takes now;
    // the rest goes as the peer reads. False (nothing written) when the
    // channel is not open or secure.
    bool WriteMsg(CTzNetMsg& msg);
    // A writer for other threads, bound to the connection open now.
    TzSocketWriter Writer() const;
    // On the owning thread, after a writer's Pending: sends what the peer
    // takes now and has the loop watch for the rest, or tells the failure.
    void Resume();
    // Loads the oldest complete record into msg; false when none is buffered.
    bool ReadMsg(CTzNetMsg& msg);
    // On the owning thread: the records still buffered are told again
    // (OnReceive) in the loop's next turn.
    void NotifySoon();
    // For a client that awaits its answer on its own thread: reads the
    // channel directly, without the loop and without notifications, until a
    // complete record is buffered (true), or the connection ends or fails,
    // or `end` passes (false). A failure is told to OnClose as from the loop.
    bool WaitForRecord(TzSockClock::time_point end);
    // A complete record is buffered; how many are.
    bool HasRecord() const { return m_decoder.HasRecord(); }
    std::size_t RecordsReady() const { return m_decoder.RecordsReady(); }
    // The peer has ended the stream (orderly) and no record is left.
    bool AtEnd() const { return m_eof && !m_decoder.HasRecord(); }
    // The peer has gone, and the records it sent before are still being
    // told; its end follows them.
    bool Draining() const { return m_draining && m_decoder.HasRecord(); }
    // The peer has ended the stream or gone, whatever is still to be told.
    bool PeerLeft() const { return m_eof || m_draining; }
    // Bytes wait inside the channel or the socket.
    bool HasBytesWaiting() const;
    // A server's end: the connection must have logged on within the time
    // from now, or it fails with WSAETIMEDOUT ("no logon within ...") and
    // the owner is told as of any failure; none clears it (an accepted
    // logon). While it runs, a record of more than kItemsBeforeLogon items
    // or kBytesBeforeLogon bytes fails the connection as a malformed one,
    // and the connection holds about one such record's worth at a time.
    void SetLogonTime(std::optional<std::chrono::milliseconds> limit);
    // A server's end: the limits of the records after the logon (by default
    // the general ones). They belong to the connection, whatever its
    // decoder holds or has held.
    void SetRecordLimits(TzRecordLimits afterLogon);
    // A logon time runs (set and not cleared).
    bool AwaitsLogon() const { return m_logonEnd.has_value(); }
    // When the logon time that runs ends.
    std::optional<TzSockClock::time_point> LogonEnd() const { return m_logonEnd; }
    // Bytes written but not yet taken by the peer.
    std::size_t OutputWaiting() const { return m_out.size(); }
    // For an owner that writes on its own thread and can hold its records
    // back: the connection takes writes and has room for one now, as a
    // writer on another thread would find it (less than half the output
    // limit waits, and no more than a small amount while a tight budget
    // holds the connection past its share).
    bool MayWrite() const;
    // A server's end: counts what the connection holds against the server's
    // budget from now on (see TzServerBudget.h). The account outlives the
    // socket while others still hold it (the records a task has not run).
    void SetBudget(std::shared_ptr<TzServerBudget> budget);
    const std::shared_ptr<TzBudgetAccount>& Account() const { return m_account; }
    // Bytes of records read (whole or begun) and not taken by the owner.
    std::size_t InputHeld() const { return m_inHeld; }
    // Reading is held back (input limit, output waiting, or the budget).
    bool ReadingPaused() const { return m_readPaused; }
    // The peer has sent bytes of a record since the connection was made.
    bool Heard() const { return m_inPeak > 0; }

protected:
    // Whether records may be written now; asked under the connection's
    // lock, also from a writer's thread.
    virtual bool AcceptsWrites() const { return true; }
    // The notifications, on the owning thread. A handler may delete the
    // socket.
    virtual void OnAccept(int /*error*/) {}
    virtual void OnReceive(int /*error*/) {}
    virtual void OnSend(int /*error*/) {}
    virtual void OnClose(int /*error*/) {}
    // The peer broke the protocol (a malformed, over-size or unlisted
    // record, or no logon in the logon time without being held back): told
    // just before the connection fails for it. It must not delete the socket.
    virtual void OnFault() {}
    // A server's end whose peer left with records sent: true when they are
    // handed on before the end is told; false ends the connection at once
    // with what it holds and what still waits in the system, unread.
    virtual bool HandsOnAfterPeerLeft(Leaving /*how*/) const { return true; }
    // A server's end that ends with what it holds once its peer ended its
    // stream.
    bool DropsWhenPeerEnded() const;
    // A server's end that drops what it holds when its peer leaves one way
    // or the other: the loop tells it of the peer's leaving also while it
    // reads nothing (its input full), once.
    bool WatchesPeerEnd() const;
    // The socket's error (and no longer the socket's), or 0.
    int PendingSocketError() const;
    // Log lines of the transport itself; by default TzLog.
    virtual void LogLine(const std::string& text, int level);
    // False once the object is gone: a handler checks it after calling out.
    std::weak_ptr<bool> AliveToken() const { return m_alive; }

private:
    enum class Role { none, listening, server, client };
    enum class Step { go, stop, fail };
    // The connection's lock (no lock while nothing is attached).
    std::unique_lock<std::mutex> LockChannel() const;
    // Cuts the writers off the connection (they find it gone).
    void DetachWriters();
    // Takes a send failure left for the loop to tell; false when none.
    bool TakePendingFailure(int& error, std::string& why);
    // The steps of ShutDownSending: the channel's end of stream queued;
    // what the peer takes now sent (true while bytes wait for its room);
    // the socket's end of stream, what waits dropped.
    void EndChannel();
    bool SendLast();
    void EndSending();
    enum class Written { refused, sent, pending, queued };
    // Writes one record; under the lock.
    Written WriteLocked(CTzNetMsg& msg);
    void Attach(int fd, Role role);
    void OnReady(unsigned ready);
    void ReadChannel();
    // Reads what the socket has into the channel; under the lock.
    Step ReadLocked(int& error, std::string& why);
    Step PumpHandshake(std::string& why);
    void PullPlain();
    // Sends what the peer takes now; false when the connection failed or
    // the peer lets too much wait (the failure is then pending). Touches
    // nothing of the loop, so a writer's thread may call it.
    bool SendOut();
    // SendOut, then the loop is told (owning thread).
    bool FlushOut();
    // The loop watches for the peer's room while bytes wait, or tells a
    // pending failure at once (owning thread).
    void ArmLoop();
    // Whether reading must wait: the input limit, half the output limit
    // waiting, or a tight budget.
    bool InputFull();
    // Stops or resumes reading as InputFull says (owning thread).
    void UpdateReading();
    // Gives the decoder the limits before the logon or after it; under the
    // lock.
    void ApplyRecordLimits(bool beforeLogon);
    // Whether a writer on another thread may write now; under the lock.
    bool HasRoomForWrite() const;
    std::size_t OutputMark() const;
    // What the decoder holds changed by the bytes fed or taken.
    void InputGrew(std::size_t bytes);
    void InputShrank(std::size_t bytes);
    // The budget account holds what the decoder holds in memory.
    void CountInput();
    // Decodes the records that waited behind those decoded ahead (after a
    // take).
    void DecodeWaiting();
    // Moves the channel's encrypted output to the output queue.
    void DrainBio();
    // With nothing queued, sends the channel's encrypted output straight
    // from the channel's buffer and queues only what the peer does not take
    // now; false when the connection failed (as FlushOut).
    bool SendBioDirect();
    // Records a send that failed with the error (errno) and drops the queue;
    // the loop tells it (ArmLoop).
    void SendFailed(int error);
    void Notify();
    // Ends the connection with a logged reason; tells the owner OnClose.
    void Fail(int wsaError, const std::string& why);
    // Fail for a fault of the peer's (OnFault first).
    void FailForFault(int wsaError, const std::string& why);
    // The decoder's failure, as the peer's fault.
    void FailMalformed();
    // The peer left with nothing handed on for it (DropsWhenPeerEnded).
    void FailPeerEnded();
    // The logon time passed: the peer sent no record of its own accord
    // (none taken, none waiting, its reading not held back).
    bool SentNothingInTime() const;
    // The peer has gone: by the end of its stream (no error), or, on a
    // server's end, by a failure of the connection that leaves whole records
    // behind. Nothing more is read or written; the records are told first.
    void PeerGone(int wsaError, const std::string& why);
    // Reads what the socket still holds (the connection has failed).
    void ReadRest();
    // Once the owner has taken every record the peer sent, the end: the
    // failure, or a last receive notification (the owner's read finds the
    // end of the stream) and OnClose(0).
    void TellEnd();
    void UpdateDeadline();
    void Unwatch();
    friend class TzSocketWriter;

    int m_fd = -1;
    Role m_role = Role::none;
    ssl_st* m_ssl = nullptr;
    bio_st* m_in = nullptr;   // network bytes into the channel
    bio_st* m_out_bio = nullptr;  // network bytes out of the channel
    std::shared_ptr<TzSocketLoop> m_loop;
    std::shared_ptr<bool> m_alive;  // false once the object is gone
    std::shared_ptr<TzSocketLink> m_link;  // while attached
    bool m_secure = false;          // the handshake is done
    bool m_sendingEnded = false;    // ShutDownSending began
    TzOutputQueue m_out;            // bytes the peer has not taken yet
    bool m_resumeAsked = false;     // a writer's Pending is out; under the lock
    std::shared_ptr<TzBudgetAccount> m_account;
    std::size_t m_inHeld = 0;       // bytes fed to the decoder and not taken
    std::size_t m_inPeak = 0;       // the most it held since the connection was made
    std::size_t m_inCounted = 0;    // what the account holds for the decoder
    std::size_t m_recordsTaken = 0; // by the owner, since the socket was made
    TzNetMsgDecoder m_decoder;
    TzRecordLimits m_afterLogon;    // the records' limits once logged on
    bool m_eof = false;
    bool m_draining = false;        // the peer has gone; its records are told
    bool m_endTold = false;         // the loop told that the peer left (WatchesPeerEnd)
    bool m_endWatched = false;      // the loop was last asked to tell it
    int m_endError = 0;             // the failure told after them, if any
    std::string m_endWhy;
    bool m_recordDeadline = false;  // m_recordEnd holds the end of the record begun
    TzSockClock::time_point m_recordEnd{};
    std::optional<TzSockClock::time_point> m_logonEnd;
    std::chrono::milliseconds m_logonTime{0};
    // The deadline the loop holds for the socket, as UpdateDeadline set it.
    std::optional<TzSockClock::time_point> m_armed;
    bool m_notifyPending = false;   // records came with the handshake
    bool m_readPaused = false;      // reading waits (InputFull)
    int m_pendingError = 0;         // a send failure, told from the loop
    std::string m_pendingWhy;
    std::string m_peer;
    int m_lastError = 0;
    std::string m_lastMessage;
    int m_failedWith = 0;
};

// A complete record is buffered, or bytes wait in the channel or the socket.
bool HasDataReady(const CTzSocket& socket);

// A text of a record for a log line: control characters become '?'.
std::string TzLogSafe(const std::string& text);
// The start of a text for a log line, made safe as TzLogSafe does: at most
// `most` characters, and when it is longer "..." and its length in bytes.
std::string TzLogExcerpt(const std::string& text, std::size_t most = 40);
// True for the logon requests whose first item (the token) never appears in
// a log line.
bool TzIsLogonRequest(uint32_t type);

}  // namespace tz::net
