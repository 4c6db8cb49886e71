// What the library and the application core use of the main window: the main
// frame and the node document. Both are implemented by the window layer; the
// core only ever holds them through these interfaces, and reaches the main
// frame through the application object (CTzMainApp::GetMainFrame), which has
// none until the window layer sets one.
//
// Plug-ins call these operations through the objects' tables of virtual
// operations: their order is an interface between the program and its
// plug-ins. Never insert, remove or move one; new ones go at the end.
#pragma once

#include <cstdint>
#include <string>

#include "tz/platform/MessageTarget.h"
#include "tz/platform/Object.h"

class CDocTemplate;  // the window layer's document template
class CView;         // the window layer's view
class CTzNetMsg;
class CTzRAOCD;
class CTzRAOSD;
class CTzSDoc;

// Hints of CTzNDocLink::UpdateAllViews: the received message is the hint object
// of the first two.
inline constexpr TzLParam TZ_HINT_FILE_REPLY = 1;            // a file reply came in
inline constexpr TzLParam TZ_HINT_OPERATION_REPLY = 2;       // an operation or lock-release reply
inline constexpr TzLParam TZ_HINT_TABLES_VALID = 0x100000;   // the knowledge-base tables are valid again

// What the library and the core use of the node document (the window
// layer's CTzNDoc, tz/ui/nodeview/TzNDoc.h): the document that shows one topic
// document in a node view and owns the client connection to another
// system's node server. Plug-ins use CTzNDoc itself; this contract keeps the
// lower layers free of the window layer.
class CTzNDocLink {
public:
    virtual ~CTzNDocLink() = default;

    // The framework document's operations that the core uses.
    // Every view but the sender is told of the change.
    virtual void UpdateAllViews(CView* sender, TzLParam hint, CObject* hintObject) = 0;
    // Set or cleared whenever the topic document's modified state changes.
    virtual void SetModifiedFlag(bool modified) = 0;
    // The full path of the opened topic file; addToRecent puts it on the
    // recent-file list.
    virtual void SetPathName(const std::string& path, bool addToRecent) = 0;

    // The node document's own operations that the core uses, in their order.
    // SendNetMsg, then RecvNetMsg into the same message; true when both worked.
    virtual bool SendAndReceive(CTzNetMsg* msg) = 0;
    // Closes the client connection.
    virtual void CloseROSocket() = 0;
    // Reads one message from the connection (blocking); true when one was read.
    virtual bool RecvNetMsg(CTzNetMsg* msg) = 0;
    // Writes one message to the connection; true when written. The caller
    // keeps the message. Without a connection logs "DAE238 ROSocket is
    // Closed." at level 2 and sends nothing.
    virtual bool SendNetMsg(CTzNetMsg* msg) = 0;
    // Posts a close request to the frame of this document's node view.
    virtual void CloseNodeView() = 0;
    // At start-up, on the active node document: opens the knowledge tree when
    // the user's node-document options have bit 0x40000.
    virtual void AutoOpenTree() = 0;
    // Only for a remote topic document: asks the connected server for the
    // address of a named system; true with the address.
    virtual bool RequestIPAddress(std::string& address, const std::string& systemName) = 0;
    // Modify allowed exactly when there is a topic document that is not
    // read-only.
    virtual void CheckModifyAllowed() = 0;
    // Connects to a node server ("address" or "address:port") and sends the
    // logon request; true when connected (already or now).
    virtual bool StartRSOClient(const std::string& host) = 0;
    // The topic document shown.
    virtual CTzSDoc* GetSDoc() = 0;
    // The logon items of this system into the message's item list.
    virtual void BuildLogonRequest(CTzNetMsg* msg) = 0;
};

// The main MDI frame. Window messages (WM_TZ_AFTER_STARTUP,
// WM_TZ_BUILD_TABLES, ...) reach it through PostMessage.
class CTzMFrame : public CObject, public TzMessageTarget {
public:
    // The operations for plug-ins and views, in their order.
    // The first view of the document of that class (or derived), brought
    // forward; null when none.
    virtual CView* ActivateViewOfClass(CTzNDocLink* doc, const CRuntimeClass* viewClass) = 0;
    // A new frame of the template for the document, then as above.
    virtual CView* OpenViewOfClass(CDocTemplate* tmpl, CTzNDocLink* doc, const CRuntimeClass* viewClass) = 0;
    // The classes from which view plug-ins build their document templates.
    virtual const CRuntimeClass* GetNodeViewClass() = 0;
    virtual const CRuntimeClass* GetChildFrameClass() = 0;
    virtual const CRuntimeClass* GetNodeDocClass() = 0;
    // Opens a node view of a node that another workstation holds; true when
    // a document was opened. Logs "WAS158 %s '%s'" ("Opened" or "Did not
    // Open") at level 48.
    virtual bool OpenRSOView(const std::string& address, const std::string& systemName, const std::string& fileName,
                             const std::string& nodeName) = 0;
    // Hands the pending-open name to the caller and empties it.
    virtual void TakePendingOpenName(std::string& text) = 0;
    // Runs a built-in function or a command line after the question; the
    // texts may be rewritten.
    virtual bool RunFunction(std::string& question, std::string& command) = 0;
    // Asks the question (when not empty), then runs the configured text
    // editor ("Function"/"TextEditor") on the file; true when it started,
    // else reports "WAX129 Unable to Run %s".
    virtual bool RunTextEditor(const std::string& question, const std::string& file) = 0;
    virtual bool RunWebBrowser(const std::string& address) = 0;
    virtual bool OpenUrl(const std::string& address) = 0;
    // The reference manager's results, or 0 without one.
    virtual int OpenRefFieldEditor() = 0;
    // The node document of the active child, else the first node document;
    // null when there is none.
    virtual CTzNDocLink* FindFirstNodeDoc() = 0;
    virtual CTzNDocLink* GetActiveNodeDoc() = 0;
    virtual CTzSDoc* GetActiveSDoc() = 0;
    // The first open document of a remote-administration session: console
    // side, administered side; null when none.
    virtual CTzRAOSD* FindFirstRAOSD() = 0;
    virtual CTzRAOCD* FindFirstRAOCD() = 0;
    virtual int ShowRefView(TzWParam wParam, TzLParam lParam) = 0;
    virtual int OnFindReplace(TzWParam wParam, TzLParam lParam) = 0;
    virtual void BrowseNodes() = 0;
    // Closes the documents of the features that are switched off.
    virtual void CloseAllDocuments() = 0;
    virtual void CountDocTemplates(const CRuntimeClass* viewClass) = 0;

    // Operations of the frame that the core calls.
    // Shows the frame at start-up with its saved placement, else with the
    // given show command; logs "WAS145 CTzMFrame InitialShowWindow finished.".
    virtual void InitialShowWindow(int showCommand) = 0;
    // Sets the event timer to seconds × 1000 ms; logs "TZS121 Event Timer did
    // not start." at level 2 when it cannot. Returns 1.
    virtual int StartEventTimer(unsigned seconds) = 0;
    virtual void KillEventTimer() = 0;
    // A timer tick: the event timer's to the scheduled events, the heartbeat's
    // to the network manager. Returns 0.
    virtual int OnTimerEvent(unsigned timerId, unsigned second) = 0;
    // The log switches to a new daily file.
    virtual void SwitchLogFiles() = 0;
    // Begins the remote-administration session while TZOPT_RAO_SESSION is on.
    virtual int OnBeginRAOSessionMsg(TzWParam wParam, TzLParam lParam) = 0;
    // Starts the network heartbeat timer NET_TIMER_ID (tz/core/TzNet.h) with
    // a period of seconds × 1000 ms, once: a later call keeps the first
    // period. Logs "WAS159 Network Timer did not start." at level 2 when it
    // cannot. Every tick reaches CTzNet::OnNetTimer. Returns 1.
    virtual int StartNetworkTimer(unsigned seconds) = 0;
};
