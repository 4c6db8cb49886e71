// The MDI main window of the program: the window layer's implementation of
// the main frame that the core and the plug-ins call (tz/TzMFrame.h). It
// keeps its placement in the profile ("Settings"/"TzMFPos"), runs the
// first-run set-up when there is none, carries the tool bar, the nine status
// panes, the focus and reference bars and the two fonts that the reference
// views use, and keeps the MDI child frames inside the client area.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tz/core/TzMFrame.h"
#include "tz/core/TzNet.h"
#include "tz/gui/Bars.h"
#include "tz/gui/Frame.h"
#include "tz/ui/frame/TzMFrameStatusText.h"

class CTzApp;
class CTzRefMgr;
class CTzUser;
class QAction;
class QFont;
class QMenu;

// Child ids of the bars; views of the plug-ins find the dialog bars by them.
inline constexpr unsigned TZ_ID_TOOLBAR = 0xE800;
inline constexpr unsigned TZ_ID_STATUSBAR = 0xE801;
inline constexpr unsigned TZ_ID_FOCUSBAR = 1048;
inline constexpr unsigned TZ_ID_REFBAR = 1043;
// "Save main frame size and position".
inline constexpr unsigned ID_TZ_SAVE_FRAME_POSITION = 33049;
// "System &Definition" (beside "&Settings"): the administration plug-in's
// system definition sheet.
inline constexpr unsigned ID_TZ_SYSTEM_DEFINITION = 33400;
// The network heartbeat timer (NET_TIMER_ID of tz/core/TzNet.h); the event
// timer is the scheduled events' kTzEventTimerId (tz/TzEvent.h).
inline constexpr unsigned TZ_NET_TIMER_ID = NET_TIMER_ID;
// A timer tick sent as a window message: wParam the timer id, lParam passed
// on to the timer's owner.
inline constexpr unsigned WM_TZ_TIMER_EVENT = 0x7D18;
// The knowledge-base content template (node document, child frame, node
// view): views of nodes of other workstations open with it.
inline constexpr unsigned kTzNodeViewTemplateId = 132;

// The placement text "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d": flags, show command,
// minimised x, y, maximised x, y, normal left, top, right, bottom.
std::string TzFormatPlacement(const WINDOWPLACEMENT& wp);
// True when the text gives all ten fields (text after them is ignored);
// otherwise wp is left untouched.
bool TzParsePlacement(const std::string& text, WINDOWPLACEMENT* wp);

// A frame command that starts a plug-in export, under its feature switch
// (0: none).
struct TzFrameLaunch {
    enum class Via { Dll, Dll2, DllWithMessage, Admin, Test, Phone, Speech };
    unsigned id;
    Via via;
    const char* plugin;
    const char* exportName;
    uint32_t sw;
};
// The frame's plug-in commands.
const std::vector<TzFrameLaunch>& TzFrameLaunches();

// A command of the frame's own handlers that does its work only under a
// feature switch: greyed while the switch is off (unless the active child
// window handles the command itself).
struct TzFrameSwitchedCommand {
    unsigned id;
    uint32_t sw;
};
const std::vector<TzFrameSwitchedCommand>& TzFrameSwitchedCommands();

// The platform's registered find-and-replace message of the modeless find
// dialogs.
inline constexpr unsigned WM_TZ_FIND_REPLACE = 0xC0F1;
inline constexpr unsigned WM_TZ_SHOW_REF_SUMMARY = 0x7D14;
inline constexpr unsigned WM_TZ_SHOW_REF_VIEW = 0x7D15;
inline constexpr unsigned WM_TZ_START_CHAT_CLIENT = 0x81B4;
inline constexpr unsigned WM_TZ_EDIT_NODE_MSG = 0x81EC;

// A discussion group's name as it may become a file name: 1 to 32 letters,
// digits, "_" and "-".
bool TzIsValidGroupName(const std::string& name);

// The normal position moved (and shrunk where it must) so that it lies
// wholly on the screen it overlaps most, or on the first screen when it
// overlaps none; unchanged when it already lies on one, or without screens.
TzRect TzClampToScreens(const TzRect& normal, const std::vector<TzRect>& screens);

struct TzSize {
    int cx;
    int cy;
};
// The main window's size without a saved placement.
TzSize TzDefaultFrameSize(int screenHeight);

// What the browser or the desktop's opener gets for a web address that
// RunWebBrowser is given (a web pointer's second part): the address itself
// for "http://", "https://" and "mailto:" addresses without blanks, quotes
// or control characters, the real "file://" address of a document in the
// knowledge base's folder; nothing for an address that is refused.
std::optional<std::string> TzOpenableWebAddress(const std::string& address);

class CTzMFrameWnd : public CMDIFrameWnd, public CTzMFrame {
    TZ_DECLARE_DYNAMIC(CTzMFrameWnd)
    TZ_DECLARE_MESSAGE_MAP()

public:
    // "Begin RAO Session": opens the administered side's session log.
    static constexpr unsigned kBeginRAOSessionCommand = 33208;
    // May run the first-run set-up (no saved placement).
    CTzMFrameWnd();
    ~CTzMFrameWnd() override;

    bool PostMessage(unsigned message, TzWParam wParam, TzLParam lParam) override {
        return CMDIFrameWnd::PostMessage(message, wParam, lParam);
    }

    // Placement under a key of section "Settings".
    bool ReadWindowPlacement(WINDOWPLACEMENT* wp, const std::string& key);
    bool SaveWindowPlacement(const WINDOWPLACEMENT& wp, const std::string& key);
    void FirstTimeEver();
    bool DestroyWindow() override;
    void RecalcLayout(bool notify = true) override;
    void OnSaveFramePosition();
    void OnSystemDefinition();

    // ---- the command table (TzMFrameCommands.cpp) ---------------------------
    // The menus and accelerators of resource menuId (128 when there is
    // none); the menus follow the active child's template.
    void LoadMenus(unsigned menuId);
    unsigned GetMenuId() const { return m_nMenuId; }
    // The command ids of the items of the menus now shown, sub-menus too.
    std::vector<unsigned> MenuCommandIds() const;
    bool OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) override;
    // A plug-in, text-editor or document command of the tables; the
    // export's result (or 1/0), 0 when its switch is off.
    int RunTableCommand(unsigned id);
    // Whether a command of the tables may run now: its feature switch is on
    // (and "Browse the Knowledge Base" has a node document); else greyed.
    bool TableCommandReady(unsigned id);
    // A command of TzFrameSwitchedCommands whose switch is off and that the
    // active child does not handle itself.
    bool SwitchedOff(unsigned id);
    void OpenRecentFile(int n);
    void OnViewBrowse();
    void OnEditNode();
    void OnEditTopicFile();
    // The topic-file editor on the document's topic file: the open one
    // activated, or a new one; null when it cannot be opened.
    CView* EditTopicFileOf(CTzNDocLink* doc);
    void OnEditConfiguration();
    void OnWhoAmI();
    void OnViewTaskList();
    void OnChatServer();
    void OnClearDiscussion();
    void OnPublishTzB();
    void OnHangUp();
    void OnLoadNetTable();
    void OnDisplayNetworkStatus();
    void OnLoadEventList();
    void OnSupportSite();

    // ==== support menu (TzMFrameStatus.cpp) ====
    // Ctrl+Alt+S / Ctrl+Alt+K: the support menu (232), after the support
    // access code unless it was given before in this run.
    void OnSupport();
    // True when the code matches the hash kept in the setting
    // "Configuration"/"SupportCode"; a refusal (or a missing setting) is logged.
    static bool CheckSupportCode(CTzApp* app, const std::string& code);
    // Asks for the code once per run; true when the menu may come up.
    bool UnlockSupport();
    // "WAS115 Date and Time": the local date and time in asctime's form.
    void OnShowTime();
    // With the test option: stops a writing log or starts a stopped one.
    void OnToggleLogging();
    // Chooses a log file (today's preset) and opens it in the text editor;
    // for today's file the log's status line is written first.
    void OnViewLogRecords();
    // The native path of today's log, "KB%y%m%d.Log" in the base folder.
    static std::string TodaysLogPath(CTzApp* app);

    // ==== status boxes and window diagnostics (TzMFrameDisplays.cpp) ====
    // Each shows a box with the frame as owner; the texts are those of
    // tz/ui/frame/TzMFrameStatusText.h. Missing tables, components or documents
    // leave their lines out (or the box, where that is the rule).
    // "TzB Status"; nothing without the three tables or the focus list.
    void OnDisplayTzBStatus();
    // "Current directory": current, program, knowledge-base, tables folders.
    void OnDisplayDirectories();
    // "User Status"; nothing without a user.
    void OnDisplayUserStatus();
    // "Application Status".
    void OnDisplayAppStatus();
    // "WinTzB Options", each option line logged at level 12.
    void OnShowOptions();
    // "Security Audit Status": the access-control component's audit (empty
    // without the component).
    void OnSecurityAudit();
    // "Map Windows": shown only with an active child and document; the
    // main-window line is logged in any case (level 15).
    void OnMapWindows();
    void OnMapDocuments();
    // "Map Documents": every template's documents, their views and frames.
    void MapDocuments();
    void OnShowScreenSize();
    // "Screen Sizes": the screen, the main frame and the first child frame;
    // nothing without a readable placement.
    void ShowScreenSizes();
    // "Window Metrics" from the screen and the style's metrics.
    void OnShowWindowMetrics();
    // The lines of the diagnostics, each with its log level.
    std::vector<TzStatusLine> MapWindowsLines();
    std::vector<TzStatusLine> MapDocumentsLines();
    std::vector<TzStatusLine> ScreenSizesLines();
    std::vector<TzStatusLine> WindowMetricsLines();

    void OnSwitchToRefSummary();
    void OnTestDllCall();
    void OnTestCRect();
    void OnSwitchLogFiles();
    void OnUpdateEditNode(CCmdUI* ui);
    void OnUpdateEditTopicFile(CCmdUI* ui);
    void OnUpdateAuthorEdit(CCmdUI* ui);
    void OnUpdateUserChat(CCmdUI* ui);
    void OnUpdateChatServer(CCmdUI* ui);
    void OnUpdateRSOServer(CCmdUI* ui);
    void OnUpdateHangUp(CCmdUI* ui);
    void OnUpdateOpenReference(CCmdUI* ui);
    void OnUpdateRunDBM(CCmdUI* ui);
    void OnUpdateDisable(CCmdUI* ui);
    void OnUpdateRecentFile(CCmdUI* ui);

    // ---- window messages (TzMFrameTimers.cpp) --------------------------------
    // The reference manager's summary: 0 unless the reference switch is on
    // and the plug-in gives its manager.
    intptr_t OnShowRefSummary(TzWParam wParam, TzLParam lParam);
    intptr_t OnShowRefViewMsg(TzWParam wParam, TzLParam lParam);
    intptr_t OnBuildTablesMsg(TzWParam wParam, TzLParam lParam);
    // lParam: a CTzNetMsg whose text names a new discussion group; the frame
    // owns and deletes it on every path. A name that is not a plain group
    // name is dropped and logged without opening anything. -1 refused.
    intptr_t OnRemoteChatRequest(TzWParam wParam, TzLParam lParam);
    intptr_t OnEditNodeMsg(TzWParam wParam, TzLParam lParam);
    intptr_t OnFindReplaceMsg(TzWParam wParam, TzLParam lParam);
    // The names that already have a discussion window in this run.
    bool HasChatGroup(const std::string& name) const;

    CStatusBar& GetStatusBar() { return m_wndStatusBar; }
    CToolBar& GetToolBarWnd() { return m_wndToolBar; }

    // The frame's operations for the core, plug-ins and views.
    CView* ActivateViewOfClass(CTzNDocLink* doc, const CRuntimeClass* viewClass) override;
    CView* OpenViewOfClass(CDocTemplate* tmpl, CTzNDocLink* doc, const CRuntimeClass* viewClass) override;
    const CRuntimeClass* GetNodeViewClass() override;
    const CRuntimeClass* GetChildFrameClass() override;
    const CRuntimeClass* GetNodeDocClass() override;
    // Opens "RSO<n>.ctl" with the node view's template after setting the
    // pending name "[site node file]C:\localName"; false, without opening,
    // when the node is empty. A name that no document took is dropped.
    bool OpenRSOView(const std::string& site, const std::string& node, const std::string& localName,
                     const std::string& file) override;
    void TakePendingOpenName(std::string& text) override;
    bool RunFunction(std::string& question, std::string& command) override;
    // Runs exactly the program and arguments given (no shell, no joining)
    // after asking with the question, which shows that vector; the user
    // option "run without asking" (0x40000) skips the question except for
    // a document of another workstation. "NotePad" with one file is the text
    // editor, as RunTextEditor runs it. False when refused or not started; a
    // program not found, or not started, is reported ("WAX135 Unable to Run
    // <program and arguments>: <why>.").
    bool RunProgram(const std::string& question, const std::vector<std::string>& argv);
    bool RunTextEditor(const std::string& question, const std::string& file) override;
    bool RunWebBrowser(const std::string& address) override;
    bool OpenUrl(const std::string& address) override;
    int OpenRefFieldEditor() override;
    CTzNDocLink* FindFirstNodeDoc() override;
    CTzNDocLink* GetActiveNodeDoc() override;
    CTzSDoc* GetActiveSDoc() override;
    CTzRAOSD* FindFirstRAOSD() override;
    CTzRAOCD* FindFirstRAOCD() override;
    int ShowRefView(TzWParam wParam, TzLParam lParam) override;
    int OnFindReplace(TzWParam wParam, TzLParam lParam) override;
    void BrowseNodes() override;
    void CloseAllDocuments() override;
    void CountDocTemplates(const CRuntimeClass* viewClass) override;
    void InitialShowWindow(int showCommand) override;
    int StartEventTimer(unsigned seconds) override;
    void KillEventTimer() override;
    int StartNetworkTimer(unsigned seconds) override;
    int OnTimerEvent(unsigned timerId, unsigned second) override;
    void SwitchLogFiles() override;
    int OnBeginRAOSessionMsg(TzWParam wParam, TzLParam lParam) override;

    // Members that the documents and plug-in views reach.
    std::unique_ptr<QFont> m_pFont2;
    int m_nFont2 = 0;
    std::string m_strFont2Name;
    std::unique_ptr<QFont> m_pEditFont;
    CDialogBar m_wndRefBar;
    CDialogBar m_wndFocusBar;
    CTzApp* m_pApp = nullptr;
    CTzUser* m_pUser = nullptr;
    bool m_bSupportUnlocked = false;
    unsigned m_nEventTimer = 0;
    unsigned m_nNetTimer = 0;

protected:
    bool PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(const CREATESTRUCT& cs) override;
    void OnClose() override;
    void OnDestroy() override;
    void OnTimer(unsigned id) override;
    // The application's save-all (servers and task threads stopped, then
    // the documents); the framework's own without the program's application.
    bool SaveAllModified() override;

    // Window messages of the frame.
    // WM_TZ_AFTER_STARTUP, posted once by the application's first idle
    // moment: the scheduled events start, then, when the set-up asked for
    // it, the question whether a remote user may work on this system.
    intptr_t OnAuthorizeRemoteUser(TzWParam wParam, TzLParam lParam);
    intptr_t OnTimerEventMsg(TzWParam wParam, TzLParam lParam);
    intptr_t OnBeginRAOSessionPosted(TzWParam wParam, TzLParam lParam);

private:
    // The first template of the knowledge-base content template's id; null
    // when the application has none.
    CDocTemplate* NodeViewTemplate();
    // The reference plug-in's manager; null when there is none.
    CTzRefMgr* GetRefMgr();
    // True when the active node document shows a topic of another workstation.
    bool IsActiveDocumentRemote();
    // Asks `prompt` unless the user runs programs without asking and the
    // active document is local; the answer "do not ask again" is kept in the
    // user's options. True to run.
    bool ConfirmRun(CTzUser& user, const std::string& prompt);
    int OpenEditor(const char* className, bool countTemplates);
    CTzUser* CurrentUser() const;
    CTzNet* Net() const;  // the network manager, or null
    void FillRecentFiles(QMenu* menu);
    QMenu* AddSubMenu(std::map<std::string, QMenu*>& topMenus, const std::string& top, const std::string& title);
    void FollowActiveChild();
    unsigned ActiveChildMenuId() const;
    static void InstallNodeServerPanes();
    // The servers tell the message pane where they listen.
    static void InstallListenNotice();
    void OnServerListening(const std::string& kindName, const std::string& address, int port);

    CStatusBar m_wndStatusBar;
    std::map<std::string, std::string> m_listening;  // kind name: where it listens
    CToolBar m_wndToolBar;
    unsigned m_nMenuId = 0;
    QMenu* m_recentMenu = nullptr;
    std::vector<QAction*> m_recentActions;
    std::vector<std::string> m_chatGroups;
    std::string m_strPendingOpen;
    int m_nRSOViews = 0;
};
