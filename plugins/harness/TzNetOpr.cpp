#include "TzNetOpr.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <strings.h>


#include "TzTaskWindow.h"
#include "tz/core/TzNet.h"
#include "tz/core/TzTaskList.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzSocket.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"

TZ_IMPLEMENT_DYNCREATE(CTzNetOprTask, CTzNetSrv)

namespace {

constexpr unsigned WM_TZ_MNT_RUN = 0x0400 + 0x278;  // lParam: RunFields, the task's to delete
constexpr uint32_t kTraceSockets = 0x20;
constexpr uint32_t kTraceNet = 0x4;
constexpr uint32_t kTraceWait = 0x10000;
constexpr int kPacketLineLimit = 20;

// The plug-in's network operation tasks, so that it can end them before it
// goes.
TzTaskList g_tasks;

std::string Num(int n) { return std::to_string(n); }

}  // namespace

// One connection of either side: its records and its end go to the task.
class TzMntConn : public tz::net::CTzSocket {
public:
    explicit TzMntConn(CTzNetOprTask* task) : m_task(task) {}

protected:
    void OnReceive(int) override { m_task->OnConnReceive(this); }
    void OnClose(int error) override { m_task->OnConnClose(this, error); }

private:
    CTzNetOprTask* m_task;
};

// ---------------------------------------------------------------------------
// The window

namespace {

class TzNetOprDialog : public TzTaskDialog {
public:
    TzNetOprDialog(std::shared_ptr<TzTaskLink> link, const std::string& initialText) : TzTaskDialog(std::move(link)) {
        setObjectName(TzDlgName(IDD_TZ_NET_OPR));
        setWindowTitle(QStringLiteral("Network Status"));
        auto* grid = new QGridLayout(this);
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(TzCtrlName(IDC_TZ_NET_TEXT));
        m_text->setReadOnly(true);
        grid->addWidget(m_text, 0, 0, 1, 4);
        m_cycles = Edit(grid, 1, "Cycle Count", IDC_TZ_NET_CYCLES);
        m_server = Check(grid, 2, "Server Funtions", IDC_TZ_NET_SERVER);
        m_client = Check(grid, 3, "Client Functions", IDC_TZ_NET_CLIENT);
        m_self = Check(grid, 4, "Drive Self", IDC_TZ_NET_SELF);
        m_self->setEnabled(false);  // both sides in one process is not offered
        m_status = Edit(grid, 5, "", IDC_TZ_NET_STATUS);
        m_run = Edit(grid, 6, "Run Number", IDC_TZ_NET_RUN_NUMBER);
        m_packets = Edit(grid, 7, "Packet Count", IDC_TZ_NET_PACKETS);
        m_chars = Edit(grid, 8, "Character Count", IDC_TZ_NET_CHARS);
        auto* run = Button(grid, 9, 0, "Run", IDC_TZ_NET_RUN);
        connect(run, &QPushButton::clicked, this, &TzNetOprDialog::OnRun);
        connect(Button(grid, 9, 1, "OK", 1), &QPushButton::clicked, this, &QDialog::accept);
        connect(Button(grid, 9, 2, "Cancel", 2), &QPushButton::clicked, this, &QDialog::reject);
        connect(m_client, &QCheckBox::clicked, this, [this](bool on) {
            if (on && !m_self->isChecked()) m_server->setChecked(false);
            if (!on) m_self->setChecked(false);
        });
        connect(m_self, &QCheckBox::clicked, this, [this](bool on) {
            if (on) m_client->setChecked(true);
        });
        m_cycles->setText(QStringLiteral("1"));
        m_server->setChecked(true);
        m_run->setText(QStringLiteral("1"));
        m_packets->setText(QStringLiteral("0"));
        m_chars->setText(QStringLiteral("0"));
        m_all = initialText;
        m_text->setPlainText(TzToQString(m_all));
    }

    void AppendLine(const std::string& line) {
        m_all += "\r\n" + line;
        m_text->setPlainText(TzToQString(m_all));
    }
    void SetText(const std::string& text) {
        m_all = text;
        m_text->setPlainText(TzToQString(m_all));
    }
    void SetStatus(const std::string& status) { m_status->setText(TzToQString(status)); }
    void SetCounts(int run, int packets, int chars) {
        m_run->setText(QString::number(run));
        m_packets->setText(QString::number(packets));
        m_chars->setText(QString::number(chars));
    }

    void done(int result) override {
        if (CTzApp* app = TzGetApp()) {
            app->LogMsg("IGS700 " + m_packets->text().toStdString() + " Packets containing " +
                            m_chars->text().toStdString() + " Characters were sent.",
                        3);
            app->LogMsg("IGS900 CTzNetOprDlg OnDestroy.", 43);
        }
        TzTaskDialog::done(result);
    }

private:
    QLineEdit* Edit(QGridLayout* grid, int row, const char* label, unsigned id) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        auto* e = new QLineEdit(this);
        e->setObjectName(TzCtrlName(static_cast<int>(id)));
        grid->addWidget(e, row, 1, 1, 3);
        return e;
    }
    QCheckBox* Check(QGridLayout* grid, int row, const char* text, unsigned id) {
        auto* c = new QCheckBox(QString::fromLatin1(text), this);
        c->setObjectName(TzCtrlName(static_cast<int>(id)));
        grid->addWidget(c, row, 0, 1, 4);
        return c;
    }
    QPushButton* Button(QGridLayout* grid, int row, int column, const char* text, unsigned id) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(TzCtrlName(static_cast<int>(id)));
        b->setAutoDefault(false);
        grid->addWidget(b, row, column);
        return b;
    }
    void OnRun() {
        auto* fields = new CTzNetOprTask::RunFields;
        fields->cycles = m_cycles->text().toInt();
        fields->server = m_server->isChecked();
        fields->client = m_client->isChecked();
        if (!Link().Post(WM_TZ_MNT_RUN, 0, reinterpret_cast<TzLParam>(fields))) delete fields;
    }

    std::string m_all;
    QPlainTextEdit* m_text = nullptr;
    QLineEdit* m_cycles = nullptr;
    QCheckBox* m_server = nullptr;
    QCheckBox* m_client = nullptr;
    QCheckBox* m_self = nullptr;
    QLineEdit* m_status = nullptr;
    QLineEdit* m_run = nullptr;
    QLineEdit* m_packets = nullptr;
    QLineEdit* m_chars = nullptr;
};

void WithDialog(const std::shared_ptr<TzTaskWindow>& window, std::function<void(TzNetOprDialog&)> fn) {
    if (!window) return;
    window->Post([fn = std::move(fn)](TzTaskDialog& dlg) { fn(static_cast<TzNetOprDialog&>(dlg)); });
}

}  // namespace

// ---------------------------------------------------------------------------
// The task

CTzNetOprTask::CTzNetOprTask() {
    m_strName = "TzNetOprTask";
    m_nSrvLevel = 1;
    m_strServerName = "MNT";
    Log("IFS100 ------- S TzNetOprTask::CTzNetOprTask -------.", 43);
    Log("IFS100 TzNetOprTask::CTzNetOprTask is created.", 43);
}

CTzNetOprTask::~CTzNetOprTask() {
    Log("IFS999 TzNetOprTask is released.", 43);
    Log("IFS100 ------- E TzNetOprTask::CTzNetOprTask -------.", 43);
}

bool CTzNetOprTask::Start() {
    return static_cast<bool>(g_tasks.Start(new CTzNetOprTask, THREAD_PRIORITY_BELOW_NORMAL));
}

bool CTzNetOprTask::EndAll(unsigned timeoutMs) {
    return g_tasks.EndAll(timeoutMs);
}

bool CTzNetOprTask::InitInstance() {
    const std::string initial = m_strInitialText;
    m_window = TzTaskWindow::Create(this, [&initial](std::shared_ptr<TzTaskLink> link) -> TzTaskDialog* {
        return new TzNetOprDialog(std::move(link), initial);
    });
    if (!m_window) return false;
    m_strInitialText.clear();
    if (m_pApp) m_readTime = std::chrono::milliseconds(m_pApp->GetProfileInt("Network", "MntReadTime", kTzMntReadTimeMs));
    m_bTicking = true;
    m_ticker = std::thread([this, handle = GetHandle()] {
        while (m_bTicking) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (m_bTicking) handle.PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_TICK, 0);
        }
    });
    return true;
}

int CTzNetOprTask::ExitInstance() {
    Log("IFS122 CTzNetOprTask ExitInstance", 43);
    m_bTicking = false;
    if (m_ticker.joinable()) m_ticker.join();
    if (m_window) m_window->Release();
    m_window.reset();
    if (m_pClient) CloseClient();
    if (!m_pListenSocket) CloseAllSockets();
    return CTzNetSrv::ExitInstance();
}

void CTzNetOprTask::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    if (message == WM_TZ_TASK_COMMAND) return OnServerCommand(static_cast<unsigned>(wParam), lParam);
    if (message == WM_CLOSE) {
        // The window was closed: its client connection goes with it.
        CloseClient();
        return (void)PostQuitMessage(0);
    }
    if (message == WM_TZ_MNT_RUN) {
        std::unique_ptr<RunFields> fields(reinterpret_cast<RunFields*>(lParam));
        if (fields) OnRun(*fields);
        return;
    }
    CTzNetSrv::OnThreadMessage(message, wParam, lParam);
}

void CTzNetOprTask::OnServerCommand(unsigned command, TzLParam) {
    if (command == SRV_CMD_TICK) return OnServerTimer();
    if (command != TASK_CMD_STOP) return;
    Log("IFS121 Start CTzNetOprTask StopSubTask.", 43);
    // The window goes with the thread; the stop never waits for the
    // user-interface thread, which may be the one stopping.
    CloseWindow();
    PostQuitMessage(0);
}

void CTzNetOprTask::CloseWindow() {
    if (m_window) m_window->Close();
}

int CTzNetOprTask::DeleteNetContents() {
    if (m_pApp && m_pApp->IsSupOpt(kTraceNet)) Log("IFS901 TzNodeServer DeleteNetContents.", 43);
    CloseAllSockets();
    return 0;
}

void CTzNetOprTask::CloseAllSockets() {
    TraceStart("IFS902", "CloseAllSockets", "TzNetOprDlg::CloseAllSockets");
    Log("IFS902 Start CTzNetSrv::CloseAllSockets.", 69);
    delete m_pListenSocket;
    m_pListenSocket = nullptr;
    m_bServerOpen = false;
    if (m_pServed) {
        m_pServed->Close();
        delete m_pServed;
        m_pServed = nullptr;
        Log("IFS902 CloseAllSockets delete pSocket.", 43);
    }
    CTzNetSrv::CloseAllSockets();
    TraceEnd("IFS902", "CloseAllSockets", "TzNetOprDlg::CloseAllSockets");
}

// The window's side of closing: the client connection, with the window's codes.
void CTzNetOprTask::CloseClient() {
    TraceStart("IGS902", "CloseAllSockets", "TzNetOprDlg::CloseAllSockets");
    Log("IGS902 Start CTzNetSrv::CloseAllSockets.", 69);
    if (m_pClient) {
        m_pClient->Close();
        delete m_pClient;
        m_pClient = nullptr;
        Log("IGS902 CloseAllSockets delete pSocket.", 43);
    }
    m_bAwaiting = false;
    TraceEnd("IGS902", "CloseAllSockets", "TzNetOprDlg::CloseAllSockets");
}

bool CTzNetOprTask::TraceOn() const { return m_pApp && m_pApp->IsSupOpt(kTraceSockets); }

void CTzNetOprTask::TraceStart(const char* code, const char* what, const char* function) {
    if (!TraceOn()) return;
    Log(std::string(code) + " ------- S " + what + " ----------", 24);
    m_pApp->LogTiming("S", function, 48);
}

void CTzNetOprTask::TraceEnd(const char* code, const char* what, const char* function) {
    if (!TraceOn()) return;
    m_pApp->LogTiming("E", function, 48);
    Log(std::string(code) + " ------- E " + what + " ----------", 24);
}

void CTzNetOprTask::ShowLine(const std::string& line) {
    WithDialog(m_window, [line](TzNetOprDialog& dlg) { dlg.AppendLine(line); });
}

void CTzNetOprTask::SetStatus(const std::string& status) {
    WithDialog(m_window, [status](TzNetOprDialog& dlg) { dlg.SetStatus(status); });
}

void CTzNetOprTask::ShowCounts() {
    WithDialog(m_window, [run = m_nRunNumber, packets = m_nPackets, chars = m_nChars](TzNetOprDialog& dlg) {
        dlg.SetCounts(run, packets, chars);
    });
}

void CTzNetOprTask::PacketLine(const std::string& line) {
    if (m_nServeTotal > kPacketLineLimit || m_nSendTotal > kPacketLineLimit) return;
    Log("IGS122 === '" + line + "'", 58);
    ShowLine(line);
}

// ---- Run

void CTzNetOprTask::OnRun(const RunFields& fields) {
    TraceStart("IGS101", "OnRun", "TzNetOprDlg::OnRun");
    m_fields = fields;
    WithDialog(m_window, [](TzNetOprDialog& dlg) { dlg.SetText("IGS101 Start Run"); });
    if (fields.server && !m_bServerOpen) {
        // Ticking the server side is the user's permission for it.
        if (CTzNet* net = Net()) net->SetNetOpt(0, NETOPT_MNT_SERVER);
        m_bServerOpen = OpenNetPort(NETOPT_MNT_SERVER);
        if (m_bServerOpen) {
            SetStatus("IGS101 Open MNT Server Port complete.");
            ShowLine("IGS101 Open MNT Server Port complete.");
        } else {
            SetStatus("IDX101 Open MNT Server Session failed.");
        }
    } else {
        if (!m_pClient && fields.client) {
            if (CTzNet* net = Net()) net->SetNetOpt(0, NETOPT_MNT_CLIENT);
            TraceStart("IGS120", "OpenNetPort", "TzNetOprDlg::OpenNetPort");
            std::string result;
            const bool connected = OpenClientPort(result);
            if (!result.empty()) ShowLine(result);
            TraceEnd("IGS120", "OpenNetPort", "TzNetOprDlg::OpenNetPort");
            if (connected) {
                TraceStart("IGS121", "PacketSerialize", "TzNetOprDlg::PacketSerialize");
                m_random = TzMntRandom();
                m_nSendTotal = fields.cycles;
                m_nSent = 0;
                m_nPackets = 0;
                m_nChars = 0;
                SendNextPacket();
            } else {
                SetStatus("IDX101 Open MNT Client Session failed.");
            }
        }
        ++m_nRunNumber;
        if (!m_bAwaiting) SetStatus("IGS101 Run complete.");
    }
    ShowCounts();
    TraceEnd("IGS101", "OnRun", "TzNetOprDlg::OnRun");
}

bool CTzNetOprTask::OpenClientPort(std::string& result) {
    CTzNet* net = Net();
    if (!net) {
        result = "IGS120 No network available";
        return false;
    }
    if ((net->GetNetOpt(true) & NETOPT_MNT_CLIENT) == 0) {
        Log("IGS120 StartServer not authorized", 10);
        ShowLine("IGS120 StartServer not authorized");
        result = "IGS120 No permission to run";
        return false;
    }
    std::string computer;
    net->GetComputerName(computer);
    if (computer.empty()) {
        result = "IGS120 No computer name";
        return false;
    }
    if (net->GetNetOpt(false) & 0x4) {
        net->TzLock();
        const bool dialled = net->DialInternet();
        net->TzUnLock();
        if (!dialled) {
            result = "IGS120 User cancelled";
            return false;
        }
    }
    std::string address = m_pApp->GetProfileString("Network", "NetAddr", "");
    if (strcasecmp(address.c_str(), computer.c_str()) == 0) address.clear();
    const int port = m_pApp->GetProfileInt("Network", "NetChatPort", 904) + 3;
    auto* conn = new TzMntConn(this);
    if (port > 0 && port <= 0xFFFF &&
        conn->Connect(address.empty() ? "127.0.0.1" : address, static_cast<uint16_t>(port))) {
        m_pClient = conn;
        const std::string line = "IGS120 StartClient on port '" + Num(port) + "'";
        Log(line, 3);
        SetStatus(line);
        return true;
    }
    const int error = conn->LastError();
    const std::string message = conn->LastMessage();
    delete conn;
    const std::string failed = "IGS120 OpenNetPort failed in Connect with RC '" + Num(error) + "'";
    const std::string where = "IGS120 IP Address[" + address + "] Port[" + Num(port) + "] RC[" + Num(error) + "]";
    Log(failed, 10);
    Log(where, 3);
    std::string reason;
    if (error != 0) net->GetSocketErrorText(reason, error);
    else reason = message;
    result = failed + " \r\n" + where + " \r\nIGS120 " + reason;
    return false;
}

// ---- the client's exchange

void CTzNetOprTask::SendNextPacket() {
    if (!m_pClient) return;
    if (m_nSent >= m_nSendTotal) {
        m_bAwaiting = false;
        SetStatus("IGS101 Run complete.");
        TraceEnd("IGS121", "PacketSerialize", "TzNetOprDlg::PacketSerialize");
        return;
    }
    ++m_nSent;
    const TzMntPacket packet = TzDrawPacket(m_random, m_nSent, m_nSendTotal);
    CTzNetMsg msg;
    msg.m_nType = kTzMntRecordType;
    msg.m_strText = TzEncodeClientPacket(packet);
    m_nChars += packet.copies;
    ++m_nPackets;
    m_bAwaiting = true;
    m_lastHeard = std::chrono::steady_clock::now();
    if (!m_pClient->WriteMsg(msg)) EndClient("IGS121 The packet could not be sent.");
    ShowCounts();
}

void CTzNetOprTask::TakeAnswers() {
    CTzNetMsg msg;
    while (m_pClient && m_pClient->ReadMsg(msg)) {
        std::size_t at = 0;
        std::string text;
        if (msg.m_nType != kTzMntRecordType || !TzReadArchiveText(msg.m_strText, at, text))
            return EndClient("IGS121 The answer is not a packet answer.");
        m_lastHeard = std::chrono::steady_clock::now();
        PacketLine(text);
        SendNextPacket();
    }
}

void CTzNetOprTask::EndClient(const std::string& status) {
    if (m_bAwaiting) TraceEnd("IGS121", "PacketSerialize", "TzNetOprDlg::PacketSerialize");
    m_bAwaiting = false;
    ShowLine(status);
    SetStatus(status);
    if (m_pClient) {
        m_pClient->Close();
        delete m_pClient;
        m_pClient = nullptr;
    }
}

// ---- the server's exchange

void CTzNetOprTask::ProcessPendingAccept() {
    Log("IFS123 S TzNetOprDlg::ProcessPendingAccept", 24);
    auto* conn = new TzMntConn(this);
    if (!m_pListenSocket || !m_pListenSocket->Accept(*conn)) {
        delete conn;
        return;
    }
    if (m_pServed) {
        // One peer at a time.
        conn->Close();
        delete conn;
        const std::string line = "IFS128 A second client was refused: one is being served.";
        Log(line, 10);
        ShowLine(line);
        return;
    }
    m_pServed = conn;
    TraceStart("IFS121", "PacketSerialize", "TzNetOprDlg::PacketSerialize");
    m_nServeTotal = m_fields.cycles;
    m_nServed = 0;
    m_nWaitPolls = 0;
    m_nPackets = 0;
    m_nChars = 0;
    m_lastHeard = std::chrono::steady_clock::now();
    ShowCounts();
}

void CTzNetOprTask::ServePackets() {
    CTzNetMsg msg;
    while (m_pServed && m_pServed->ReadMsg(msg)) {
        m_lastHeard = std::chrono::steady_clock::now();
        m_nWaitPolls = 0;
        TzMntReceived in;
        const TzMntDecode result =
            msg.m_nType == kTzMntRecordType ? TzDecodeClientPacket(msg.m_strText, in) : TzMntDecode::truncated;
        if (result == TzMntDecode::overCap)
            return EndServed("IFS127 Packet refused: " + Num(in.packet.copies) + " copies, more than " +
                             Num(kTzMntMaxCopies) + ".");
        if (result != TzMntDecode::ok) return EndServed("IFS127 Packet refused: it is not a whole packet.");
        ++m_nServed;
        if (in.badBytes > 0) {
            const std::string line = "IFS126 Packet Failure: packet " + Num(m_nServed) + " has " + Num(in.badBytes) +
                                     " bytes that differ from Value=" + Num(in.packet.value) + ".";
            Log(line, 10);
            ShowLine(line);
        }
        m_nChars += in.packet.copies;
        ++m_nPackets;
        PacketLine(in.packet.text);
        CTzNetMsg answer;
        answer.m_nType = kTzMntRecordType;
        answer.m_strText =
            TzArchiveText(TzSentPacketText(m_nServed, m_nServeTotal, in.packet.value, in.packet.copies));
        m_pServed->WriteMsg(answer);
        ShowCounts();
        if (m_nServed == m_nServeTotal) {
            SetStatus("IFS101 Run complete.");
            TraceEnd("IFS121", "PacketSerialize", "TzNetOprDlg::PacketSerialize");
        }
    }
}

void CTzNetOprTask::EndServed(const std::string& status) {
    if (m_nServed < m_nServeTotal) TraceEnd("IFS121", "PacketSerialize", "TzNetOprDlg::PacketSerialize");
    Log(status, 10);
    ShowLine(status);
    SetStatus(status);
    if (m_pServed) {
        m_pServed->Close();
        delete m_pServed;
        m_pServed = nullptr;
    }
}

// ---- both

void CTzNetOprTask::OnConnReceive(TzMntConn* conn) {
    if (conn == m_pServed) ServePackets();
    else if (conn == m_pClient) TakeAnswers();
}

void CTzNetOprTask::OnConnClose(TzMntConn* conn, int) {
    if (conn == m_pServed) {
        // The peer left: the next one may come.
        conn->Close();
        delete conn;
        m_pServed = nullptr;
    } else if (conn == m_pClient) {
        if (m_bAwaiting) EndClient("IGS125 The server ended the connection.");
        else {
            conn->Close();
            delete conn;
            m_pClient = nullptr;
        }
    }
}

// The user gave up waiting for the client: the exchange ends as a whole one does.
void CTzNetOprTask::EndServeRun() {
    TraceEnd("IFS121", "PacketSerialize", "TzNetOprDlg::PacketSerialize");
    if (m_pServed) {
        m_pServed->Close();
        delete m_pServed;
        m_pServed = nullptr;
    }
    SetStatus("IFS101 Run complete.");
}

void CTzNetOprTask::WaitForPacket() {
    if (++m_nWaitPolls % kTzMntPollsPerQuestion != 0) return;
    if (TzMessageBox("IFS124 Continue to wait for resply", MB_YESNO) == IDNO) EndServeRun();
}

void CTzNetOprTask::OnServerTimer() {
    const auto silent = std::chrono::steady_clock::now() - m_lastHeard;
    const std::string wait = std::to_string(m_readTime.count()) + " ms";
    const bool serving = m_pServed && m_nServed < m_nServeTotal;
    if (serving && m_pApp && m_pApp->IsSupOpt(kTraceWait)) WaitForPacket();
    else if (serving && silent > m_readTime)
        EndServed("IFS125 No packet from the client for " + wait + ": the exchange ended.");
    if (m_pClient && m_bAwaiting && silent > m_readTime)
        EndClient("IGS125 No answer from the server for " + wait + ": the exchange ended.");
}
