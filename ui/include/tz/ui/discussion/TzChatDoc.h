// The document of one discussion window: a rich-edit document whose text is
// the running transcript of one discussion. Opening it connects to a
// discussion server and logs on with the user's handle and the group (the
// title of the file opened, which only gives the group and the log folder
// and is never read); every line the server sends is shown in the window's
// views; the transcript is written to the group's next log file
// ("GDF\<group>\G%y%m%d<n>.net" beside the file opened) on File Save and
// when the window closes. The protocol itself is CTzChatClient's.
//
// Life: not connected -> connected and logged on (opening) -> closed (the
// server's closing record, a read failure, or the window closing). A closed
// document keeps its transcript and never reconnects.
//
// Threads: the user-interface thread only; its socket loop delivers the
// connection's notifications between the other events.
//
// Created by class name ("CTzChatDoc").
#pragma once

#include <string>

#include "tz/net/TzChatClient.h"
#include "tz/ui/nodeview/TzBDoc.h"

class CCmdUI;
class CTzCSendView;
class CTzNet;

// What the set-up of a discussion settles before it connects. The document
// fills it with its own values (server empty); the set-up may change any.
struct TzChatSetupChoice {
    std::string server;  // host, or host ":" anything (the rest is not used)
    std::string handle;
    std::string group;
    int channel = 0;
    int port = 0;
};

// The set-up step of a discussion window; false means Cancel.
class TzChatSetup {
public:
    virtual ~TzChatSetup() = default;
    virtual bool Ask(TzChatSetupChoice& choice) = 0;
};

// The set-up used while none is installed: the server from
// "Network"/"NetChatSrvr", the rest as prepared; it never cancels.
class TzChatProfileSetup : public TzChatSetup {
public:
    bool Ask(TzChatSetupChoice& choice) override;
};

// Installs the set-up of the discussion documents (null: the profile's);
// returns the one it replaces. User-interface thread only.
TzChatSetup* TzSetChatSetup(TzChatSetup* setup);

// A view that shows discussion lines itself (the discussion view). A
// document without one appends each line as a paragraph to its first
// rich-edit view.
class TzChatLineView {
public:
    virtual ~TzChatLineView() = default;
    virtual void Message(const std::string& line) = 0;
};

class CTzChatDoc : public CTzBDoc {
    TZ_DECLARE_DYNCREATE(CTzChatDoc)
    TZ_DECLARE_MESSAGE_MAP()

public:
    CTzChatDoc();
    // Takes a connection that is still up down without a leaving line.
    ~CTzChatDoc() override;

    // ---- framework operations -------------------------------------------
    // The base's new document, then StartChatClient; such a document has no
    // log file.
    bool OnNewDocument() override;
    // An empty path is a new document. Otherwise the group is the file's
    // title; StartChatClient, then OpenNewChatLog in the file's folder; false
    // when either fails.
    bool OnOpenDocument(const std::string& path) override;
    // Writes the transcript to the log file; the write's result (true
    // without a log file). The discussion goes on: a close that is then
    // cancelled leaves the window in it.
    bool SaveModified() override;
    // Leaves the discussion (StopChatClient) and writes the transcript with
    // the leaving line, then closes.
    void OnCloseDocument() override;

    // ---- the discussion --------------------------------------------------
    // Set-up, optional start of the local server and dialling, then the
    // connection with its questions (try again, a different address). True
    // when connected; the group is then in the network manager's list.
    bool StartChatClient();
    // Connects to the host of the server text at the port and logs on; on
    // failure shows the reason and asks to try again. True when connected.
    bool ConnectSocket(const std::string& handle, const std::string& server, int port);
    // Takes the group's next log file beside the file opened and holds it for
    // writing. False (log path empty) when it cannot be made or opened.
    bool OpenNewChatLog(const std::string& folder);
    // "DHS122 ChatClient is Stopping": shows and sends the leaving line,
    // takes the connection down and takes the group off the network
    // manager's list unless another window of the group is still listed.
    // Nothing when not connected.
    void StopChatClient();
    // Writes the transcript to the log file (nothing, true, without one).
    bool SaveTranscript();

    // What the discussion views call.
    void SendText(const std::string& text) { m_client.SendText(text); }
    bool SendNetMsg(CTzNetMsg& msg) { return m_client.SendNetMsg(msg); }
    void CheckForInput() { m_client.CheckForInput(); }
    bool IsConnected() const { return m_client.IsConnected(); }
    // The window's input view; null when the document has none.
    CTzCSendView* GetSendView() const;
    // Hands the line to every view of the document, then UpdateAllViews.
    void DisplayMsg(const std::string& line);
    // The status box of "Net Function Two" (also logged).
    std::string ConnectionStatus();

    const std::string& GetGroup() const { return m_client.m_strGroup; }
    const std::string& GetHandle() const { return m_client.m_strHandle; }
    const std::string& GetLogPath() const { return m_strLogPath; }
    CTzChatClient& Client() { return m_client; }

    bool m_bAwaySent = false;  // the automatic away answer went out

    // ---- commands ----------------------------------------------------------
    void OnFileSave();
    void OnUpdateFileSave(CCmdUI* ui);
    void OnUpdateUserChat(CCmdUI* ui);
    void OnNetFunctionTwo();
    void OnIAmAway();
    void OnUpdateIAmAway(CCmdUI* ui);
    void OnUpdateSendCmdMessage(CCmdUI* ui);
    void OnUpdateStartRAOServer(CCmdUI* ui);
    // A file dialog proposing today's first log of the group, then the text
    // editor on the chosen file.
    void OnViewLogRecords();

private:
    CTzNet* Net() const;
    void Log(const std::string& text, int level) const;
    void Timing(const char* mark, const char* name) const;
    void ShowInViews(const std::string& line);
    // Counts this window among the group's listed windows once the group is
    // in the network manager's list; Unlist takes it off again, and the
    // group leaves the list with its last listed window.
    void List(CTzNet& net);
    void Unlist();

    CTzChatClient m_client;
    std::string m_strLogPath;
    std::string m_strListed;  // the group under which this window is listed; empty when not
};
