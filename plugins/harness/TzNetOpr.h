// The network operations test: the task "TzNetOprTask" on the server-thread
// base and its window "Network Status" (template 278). One workstation runs
// the server side (the "MNT" port, the base port plus 3), the other the
// client side, which sends a number of packets of random size and content;
// the server checks each one and answers with a text line. Both show what
// they exchange and count packets and characters.
//
// Both sides run on the task thread, driven by the connection's records, so
// the window (on the user-interface thread) stays responsive. A server Run
// sets NETOPT_MNT_SERVER and a client Run NETOPT_MNT_CLIENT in "NetOpt"
// before it opens (a NetOpt that cannot be changed refuses both). The
// server serves one peer at a time. Every wait for a packet or an answer
// ends after the read time, except the server's wait under support trace
// switch 0x10000, which asks the user every 200 polls whether to go on
// waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "TzMntPacket.h"
#include "tz/net/TzNetSrv.h"

inline constexpr uint32_t NETOPT_MNT_CLIENT = 0x2000;  // the MNT client may connect
inline constexpr unsigned IDD_TZ_NET_OPR = 278;
inline constexpr unsigned IDC_TZ_NET_TEXT = 1420;
inline constexpr unsigned IDC_TZ_NET_CYCLES = 1066;
inline constexpr unsigned IDC_TZ_NET_SERVER = 1011;
inline constexpr unsigned IDC_TZ_NET_CLIENT = 1012;
inline constexpr unsigned IDC_TZ_NET_SELF = 1013;
inline constexpr unsigned IDC_TZ_NET_STATUS = 1067;
inline constexpr unsigned IDC_TZ_NET_RUN_NUMBER = 1068;
inline constexpr unsigned IDC_TZ_NET_PACKETS = 1069;
inline constexpr unsigned IDC_TZ_NET_CHARS = 1070;
inline constexpr unsigned IDC_TZ_NET_RUN = 1451;

// How long a side waits for the peer's next packet or answer: the profile's
// "Network"/"MntReadTime" in milliseconds, 30 seconds by default.
inline constexpr int kTzMntReadTimeMs = 30000;
// The server's polls of 100 ms between two "go on waiting?" questions.
inline constexpr int kTzMntPollsPerQuestion = 200;

class TzTaskWindow;
class TzMntConn;

class CTzNetOprTask : public CTzNetSrv {
    TZ_DECLARE_DYNCREATE(CTzNetOprTask)

public:
    CTzNetOprTask();
    ~CTzNetOprTask() override;

    // What the window hands over with Run.
    struct RunFields {
        int cycles = 1;
        bool server = true;
        bool client = false;
    };

    // Starts a task (suspended, below-normal priority, registered, resumed);
    // false when the thread cannot be made.
    static bool Start();
    static bool EndAll(unsigned timeoutMs);

    void ProcessPendingAccept() override;
    void CloseAllSockets() override;
    int DeleteNetContents() override;
    void OnServerCommand(unsigned command, TzLParam arg) override;
    void OnServerTimer() override;
    // Appends a line to the window's text.
    virtual void ShowLine(const std::string& line);

    // From the connections.
    void OnConnReceive(TzMntConn* conn);
    void OnConnClose(TzMntConn* conn, int error);

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;

private:
    void OnRun(const RunFields& fields);
    bool OpenClientPort(std::string& result);
    void SendNextPacket();
    void ServePackets();
    void TakeAnswers();
    void EndServed(const std::string& status);
    void EndClient(const std::string& status);
    void PacketLine(const std::string& line);
    void SetStatus(const std::string& status);
    void ShowCounts();
    void CloseWindow();
    void CloseClient();
    void EndServeRun();
    void WaitForPacket();
    bool TraceOn() const;
    void TraceStart(const char* code, const char* what, const char* function);
    void TraceEnd(const char* code, const char* what, const char* function);

    std::shared_ptr<TzTaskWindow> m_window;
    std::string m_strInitialText = "Test Network Oper dialog.";
    RunFields m_fields;
    int m_nRunNumber = 1;
    int m_nPackets = 0;
    int m_nChars = 0;
    bool m_bServerOpen = false;

    // The server side: the one peer served and its exchange.
    TzMntConn* m_pServed = nullptr;
    int m_nServeTotal = 0;
    int m_nServed = 0;
    int m_nWaitPolls = 0;
    // The client side: the connection and its exchange.
    TzMntConn* m_pClient = nullptr;
    TzMntRandom m_random;
    int m_nSendTotal = 0;
    int m_nSent = 0;
    bool m_bAwaiting = false;
    std::chrono::steady_clock::time_point m_lastHeard;
    std::chrono::milliseconds m_readTime{kTzMntReadTimeMs};

    std::atomic<bool> m_bTicking{false};
    std::thread m_ticker;
};
