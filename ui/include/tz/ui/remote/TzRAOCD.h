// The administered side of a remote-administration session: the document
// of the session log (".ra0" template 225, "TzBRAO00.ra0" in the
// knowledge-base folder) and its view "Remote Administration Session Log".
// Opening the document asks the user's consent (unless remote support is
// allowed, system-state bit 0x2) and starts the remote-administration client
// (CTzRAOClient); closing it stops the client and writes the lines of the
// view into the document's file.
//
// The client thread and its session task show their lines here
// (tz::net::TzRAOSessionLog); each line is handed whole to the
// user-interface thread and added there.
//
// Created by class name: the document as "CTzRAOCD", the view as "CTzRAOCV".
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QMenu;

#include "tz/core/TzNet.h"
#include "tz/net/TzRAOClient.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/textview/TzSView.h"

class CTzRAOCV;

// Opens a session file (a log, no topic of the knowledge base) in the
// document's topic document, without looking it up in the tables.
bool TzOpenRAOSessionFile(CTzNDoc& doc, const std::string& path);

// Posted to the session log view when the client could not connect.
inline constexpr unsigned WM_TZ_RAO_CONNECT_FAILED = 0x801D;

// Both remote-administration views keep their size and treat their text as
// read-only; each line added is one line of the screen.
class CTzRAOLogView : public CTzSView {
    TZ_DECLARE_DYNCREATE(CTzRAOLogView)

public:
    CTzRAOLogView();
    bool IsReadOnly() override { return true; }
    bool IsCompoundNode() override { return true; }
    // Adds the text one line per line break, marks the document modified and
    // repaints. User-interface thread.
    void AddLogLine(const std::string& text);
    // The lines of the screen, each followed by CR LF.
    std::string LogText();
    // The context menu: the pop-up with "Copy", "Find", "ReFind", "Copy
    // Listing", "Plan File Move" and "Spell Check" of menu 195 (owned by the
    // caller; null without the resource).
    static QMenu* BuildLogMenu();
    // Shows that menu at the pointer; the chosen command goes to this view.
    intptr_t OnLogContextMenu(TzWParam window, TzLParam point);

protected:
    // Title, colours (black text; light grey behind it when the user's
    // display options ask for a coloured background), an empty screen and
    // the frame at (x, y) sized 640 by 150.
    void StartLog(const std::string& title, int x, int y);
    // Replaces the text of the document's file by the log (the file is the
    // session's own, never a topic of the knowledge base); false when it
    // could not be written.
    bool SaveLogInto(const std::string& path);
    void CloseFrame();

    // The document's file, taken at the start: the view may outlive its
    // link to the document while it is destroyed.
    std::string m_strLogPath;

private:
    std::vector<std::string> m_logLines;  // every line shown, in order
};

class CTzRAOCDoc : public CTzNDoc, public CTzRAOCD, public tz::net::TzRAOSessionLog {
    TZ_DECLARE_DYNCREATE(CTzRAOCDoc)
    TZ_DECLARE_MESSAGE_MAP()

public:
    CTzRAOCDoc();
    ~CTzRAOCDoc() override;

    // A new, unnamed session log cannot be made.
    bool OnNewDocument() override;
    // Consent, file (made when missing), the node document's open, the
    // client start; true exactly when the client thread was started.
    bool OnOpenDocument(const std::string& path) override;
    // Stops the client, then the node document's (which never asks).
    bool SaveModified() override;
    // From any thread: the text goes to the session log view; dropped
    // without one.
    void DisplayMessage(const std::string& text) override;
    void StopROClient() override;
    // The first session log view, or null.
    TzMessageTarget* GetRAOView() override;
    CTzRAOCV* GetLogView();
    bool StartRAOClient();
    // "Close File": the framework's close of the document, which first
    // stops the client.
    void OnCloseFile();

    // tz::net::TzRAOSessionLog.
    void ConnectFailed(const std::string& reason) override;
    // The reason of the last failed connection.
    std::string TakeConnectFailure();

private:
    bool OpenSessionFile(const std::string& path);
    CTzNet* Net() const;
    void StopLogging();

    // Guards the queued lines against a document that is gone.
    std::shared_ptr<CTzRAOCDoc*> m_self;
    bool m_bLogging = false;  // installed as the session log
    std::mutex m_mutex;
    std::string m_strFailure;
};

class CTzRAOCV : public CTzRAOLogView {
    TZ_DECLARE_DYNCREATE(CTzRAOCV)
    TZ_DECLARE_MESSAGE_MAP()

public:
    void OnInitialUpdate() override;
    void OnDestroy() override;
    void OnEscape();
    intptr_t OnCloseRAOView(TzWParam, TzLParam);
    // Shows the failed connection and its reason.
    intptr_t OnConnectFailed(TzWParam, TzLParam);
    intptr_t OnContextMenuMsg(TzWParam window, TzLParam point) { return OnLogContextMenu(window, point); }
};
