// The console of remote administration, on the administrator's workstation:
// the document "Remote Administration Control" (".rop" template 253) and its
// view. Opening the document starts the remote-administration server
// (CTzRAOServer) and makes the document its console; the administered
// side's client connects and logs on; the console answers with its own
// logon and then sends operations (RUN_PROCESS), shows their replies and
// keeps a copy of the administered system's environment in the
// configuration table "RAO\<client>.RA1" of the knowledge-base folder,
// which the administrator edits and sends back ("Modify Remote
// Environment"). Closing the view tells the administered side, stops the
// server and writes the console log into the ".rop" file.
//
// Every request of the console, its topic document's too (the answer to the
// administered side's logon and the file requests), goes to one session by
// its number, never to whichever connection is listed first: what the
// console sends while it takes a record of a session goes to that session,
// the rest to the session whose accepted logon the console answered last.
// The server hands the console only accepted logons and the replies of
// their sessions, and sends nothing to a session whose logon does not stand
// accepted. The administrator's logon answer carries the administrator's
// token and id only to a session that proved its user by a right token,
// inside TLS.
//
// Configuration table: one record per environment item, record n for
// position n: "0", "0", n ("%03d"), date, time, "RAOC", the shown label
// ("NN - " + the label padded to 22 + ": "), the value. Items 15 and 18
// (password, token) are kept as asterisks once sent.
//
// Threads: user-interface thread; the server's sessions reach the console
// from their threads (tz::net::TzRAOConsole), whose lines and replies are
// handed whole to the user-interface thread.
//
// Created by class name: the document as "CTzRAOSD", the view as "CTzRAOSV".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzNetLink.h"
#include "tz/net/TzRAOServer.h"
#include "tz/ui/remote/TzRAOCD.h"

class CTzRAOSV;

// The "Name Selection List" step of the console: offers the names and
// leaves the chosen (possibly edited) one; false for Cancel. By default the
// dialog; tests install their own (null restores the dialog). Returns the
// previous one.
using TzRAONameChooser = std::function<bool(const std::vector<std::string>& names, std::string& chosen)>;
TzRAONameChooser TzSetRAONameChooser(TzRAONameChooser chooser);

// The shown label of environment position n (1 to 33): "NN - ", the label
// padded with its blank and dots to 22 characters, ": ". Empty beyond 33.
std::string TzRAOEnvironmentLabel(int position);

class CTzRAOSDoc : public CTzNDoc, public CTzRAOSD, public tz::net::TzRAOConsole, public CTzNetLink {
    TZ_DECLARE_DYNCREATE(CTzRAOSDoc)
    TZ_DECLARE_MESSAGE_MAP()

public:
    CTzRAOSDoc();
    ~CTzRAOSDoc() override;

    bool OnNewDocument() override;
    // Name selection, file (made when missing), the node document's open,
    // the client name, then the server start (the open succeeds whether or
    // not the server started).
    bool OnOpenDocument(const std::string& path) override;
    // From any thread: the text is added to every console view.
    void DisplayMessage(const std::string& text) override;
    // From a session thread: the reply goes to the console view, which
    // hands it to the topic document (ProcessFromSession).
    bool ForwardReply(int session, CTzNetMsg* msg) override;
    CTzRAOSV* GetRAOView();
    // The topic document takes a record of the session of that number
    // (0: none); what it sends meanwhile goes to that session.
    void ProcessFromSession(int session, CTzNetMsg* msg);
    // Hands the message to the session it answers, or else to the session
    // the console administers; true when posted (then owned by the server),
    // false without manager, server or such a session (the caller keeps it).
    bool SendToClient(CTzNetMsg* msg);
    // The session whose accepted logon the console answered last; 0: none.
    int GetSession() const { return m_session; }

    // CTzNetLink: the topic document's requests, sent as copies through
    // SendToClient. Nothing is ever read here: replies arrive as posts.
    bool Send(CTzNetMsg& msg) override;
    TzNetReceive Receive(CTzNetMsg& msg, std::chrono::milliseconds wait) override;

    const std::string& GetClientName() const { return m_strClientName; }
    // The configuration table of the client.
    std::string ConfigPath() const;
    // RUN_PROCESS with the operation name, nothing else.
    bool SendOperation(const std::string& name);
    void RequestSystemFiles() { SendOperation("GetSystemFiles"); }
    // Stops the server and lets go of the console role.
    void StopRAOServer();

    // Commands.
    void OnOpenFile();
    void OnGetEnvironment() { SendOperation("GetEnvironment"); }
    void OnGetSystemEnvironment() { SendOperation("GetSystemEnvironment"); }
    void OnStopClient();
    void OnShutdownClient();
    void OnLoadEventTable() { SendOperation("LoadEventTable"); }

    std::string m_strClientName;

private:
    static CTzRAOServer* Server();
    // The console's logon, to the session whose accepted logon is being
    // answered; true when posted (then taken from `logon`).
    bool SendLogon(std::unique_ptr<CTzNetMsg>& logon);
    bool OpenSessionFile(const std::string& path);
    bool SendRequest(uint32_t code, const std::string& text);
    void StopConsole();

    std::shared_ptr<CTzRAOSDoc*> m_self;
    bool m_bConsole = false;  // installed as the server's console
    int m_session = 0;        // the administered session
    int m_answering = 0;      // the session whose record is being taken
};

class CTzRAOSV : public CTzRAOLogView {
    TZ_DECLARE_DYNCREATE(CTzRAOSV)
    TZ_DECLARE_MESSAGE_MAP()

public:
    CTzRAOSV();

    void OnInitialUpdate() override;
    // Hint 1: a file arrived; hint 2: an operation reply, shown by its code
    // and operation.
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;
    // Logs the message, gives it to the topic document and deletes it; 0.
    intptr_t OnNetMessage(TzWParam wParam, CTzNetMsg* msg) override;
    void OnDestroy() override;

    // The environment reply: shown, stored in the configuration table, then
    // the system files are asked for.
    void ShowEnvironment(const std::vector<std::string>& items);
    // A file arrived: the topic-file editor on it, unless one is open.
    void OpenFileEditor();
    void ShowSystemEnvironment(const std::vector<std::string>& items);
    void ShowSystemFiles(const std::vector<std::string>& items);
    // Sends the configuration table back: every position, an inactive
    // record's position with its unchanged marker; then the two secret
    // values in the table are overwritten with asterisks. False when the
    // table is empty or nothing was sent.
    bool OnModifyEnvironment();
    void OnModifyEnvironmentCommand() { OnModifyEnvironment(); }
    void OnEditTopicFile();
    void OnEditConfiguration();
    void OnDisplayStatus();
    void OnBuildTables();
    intptr_t OnNetMessageMsg(TzWParam wParam, TzLParam lParam);
    intptr_t OnContextMenuMsg(TzWParam window, TzLParam point) { return OnLogContextMenu(window, point); }

    CTzRAOSDoc* m_pRAOSD = nullptr;
    std::vector<std::string> m_lstFiles{"C:\\SYS\\TzB\\RQX\\TzB.pth"};
    CTzDBFile m_Config;
    // The environment as the administered side reported it last.
    std::vector<std::string> m_lastEnvironment;
};
