#include "tz/ui/frame/TzMFrameWnd.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "frame/TzUiPost.h"
#include "tz/kb/TzApp.h"
#include "tz/net/TzNetSrv.h"
#include "tz/net/TzNodeServer.h"
#include "tz/ui/frame/TzCFrame.h"
#include "tz/core/TzMainApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/gui/RecentFiles.h"
#include "tz/ui/frame/TzPopupMenus.h"

TZ_IMPLEMENT_DYNAMIC(CTzMFrameWnd, CMDIFrameWnd)

TZ_BEGIN_MESSAGE_MAP(CTzMFrameWnd, CMDIFrameWnd)
    TZ_ON_COMMAND(ID_TZ_SAVE_FRAME_POSITION, OnSaveFramePosition)
    TZ_ON_COMMAND(ID_TZ_SYSTEM_DEFINITION, OnSystemDefinition)
    TZ_ON_MESSAGE(WM_TZ_AFTER_STARTUP, OnAuthorizeRemoteUser)
    TZ_ON_MESSAGE(WM_TZ_TIMER_EVENT, OnTimerEventMsg)
    TZ_ON_MESSAGE(WM_TZ_BEGIN_RAO_SESSION, OnBeginRAOSessionPosted)
    TZ_ON_MESSAGE(WM_TZ_SHOW_REF_SUMMARY, OnShowRefSummary)
    TZ_ON_MESSAGE(WM_TZ_SHOW_REF_VIEW, OnShowRefViewMsg)
    TZ_ON_MESSAGE(WM_TZ_BUILD_TABLES, OnBuildTablesMsg)
    TZ_ON_MESSAGE(WM_TZ_START_CHAT_CLIENT, OnRemoteChatRequest)
    TZ_ON_MESSAGE(WM_TZ_EDIT_NODE_MSG, OnEditNodeMsg)
    TZ_ON_MESSAGE(WM_TZ_FIND_REPLACE, OnFindReplaceMsg)
    TZ_ON_COMMAND(32860, OnViewBrowse)
    TZ_ON_COMMAND(32854, OnEditNode)
    TZ_ON_COMMAND(32948, OnEditTopicFile)
    TZ_ON_COMMAND(32862, OnEditConfiguration)
    TZ_ON_COMMAND(33235, OnWhoAmI)
    TZ_ON_COMMAND(33295, OnViewTaskList)
    TZ_ON_COMMAND(33178, OnChatServer)
    TZ_ON_COMMAND(33197, OnClearDiscussion)
    TZ_ON_COMMAND(33179, OnPublishTzB)
    TZ_ON_COMMAND(33202, OnHangUp)
    TZ_ON_COMMAND(33286, OnLoadNetTable)
    TZ_ON_COMMAND(33182, OnDisplayNetworkStatus)
    TZ_ON_COMMAND(33196, OnLoadEventList)
    TZ_ON_COMMAND(33074, OnSupportSite)
    TZ_ON_COMMAND(33073, OnSupport)
    TZ_ON_COMMAND(32927, OnShowTime)
    TZ_ON_COMMAND(32941, OnToggleLogging)
    TZ_ON_COMMAND(32849, OnToggleLogging)
    TZ_ON_COMMAND(33269, OnViewLogRecords)
    TZ_ON_COMMAND(33020, OnSwitchToRefSummary)
    TZ_ON_COMMAND(33043, OnTestDllCall)
    TZ_ON_COMMAND(33044, OnTestDllCall)
    TZ_ON_COMMAND(33045, OnTestDllCall)
    TZ_ON_COMMAND(33047, OnTestDllCall)
    TZ_ON_COMMAND(33048, OnTestDllCall)
    TZ_ON_COMMAND(33111, OnTestCRect)
    TZ_ON_COMMAND(33215, OnSwitchLogFiles)
    TZ_ON_COMMAND(32818, OnDisplayTzBStatus)
    TZ_ON_COMMAND(32950, OnDisplayDirectories)
    TZ_ON_COMMAND(33114, OnDisplayUserStatus)
    TZ_ON_COMMAND(33017, OnDisplayAppStatus)
    TZ_ON_COMMAND(33254, OnSecurityAudit)
    TZ_ON_COMMAND(32857, OnMapWindows)
    TZ_ON_COMMAND(33019, OnMapDocuments)
    TZ_ON_COMMAND(32994, OnShowScreenSize)
    TZ_ON_COMMAND(32953, OnShowWindowMetrics)
    TZ_ON_COMMAND(33036, OnShowOptions)
    TZ_ON_UPDATE_COMMAND_UI(32854, OnUpdateEditNode)
    TZ_ON_UPDATE_COMMAND_UI(32948, OnUpdateEditTopicFile)
    TZ_ON_UPDATE_COMMAND_UI(33041, OnUpdateAuthorEdit)
    TZ_ON_UPDATE_COMMAND_UI(33042, OnUpdateAuthorEdit)
    TZ_ON_UPDATE_COMMAND_UI(33065, OnUpdateAuthorEdit)
    TZ_ON_UPDATE_COMMAND_UI(33178, OnUpdateChatServer)
    TZ_ON_UPDATE_COMMAND_UI(33179, OnUpdateRSOServer)
    TZ_ON_UPDATE_COMMAND_UI(33202, OnUpdateHangUp)
    TZ_ON_UPDATE_COMMAND_UI(33181, OnUpdateUserChat)
    TZ_ON_UPDATE_COMMAND_UI(33281, OnUpdateOpenReference)
    TZ_ON_UPDATE_COMMAND_UI(33069, OnUpdateRunDBM)
    TZ_ON_UPDATE_COMMAND_UI(57669, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFile)
TZ_END_MESSAGE_MAP()

namespace {
const char* const kPlacementKey = "TzMFPos";

// Tool bar 128: the buttons of menu resource 128's "@toolbar", with the
// platform's images where it has one.
int ToolIcon(unsigned id) {
    switch (id) {
    case 0xE100: return QStyle::SP_FileIcon;
    case 0xE101: return QStyle::SP_DialogOpenButton;
    case 0xE103: return QStyle::SP_DialogSaveButton;
    case 0xE140: return QStyle::SP_MessageBoxInformation;
    case 0xE145: return QStyle::SP_DialogHelpButton;
    case 32877: return QStyle::SP_ArrowBack;
    case 32878: return QStyle::SP_ArrowForward;
    default: return -1;
    }
}

std::vector<TzToolButton> ToolBar128() {
    std::vector<TzToolButton> buttons;
    for (const TzPopupData& popup : TzMenuResource(128)) {
        if (popup.name != "@toolbar") continue;
        for (const TzMenuItem& item : popup.items)
            buttons.push_back({item.id, item.id ? item.text.c_str() : nullptr, ToolIcon(item.id)});
    }
    return buttons;
}

// The nine status panes with the sample texts that size them.
const TzIndicator kIndicators[] = {
    {0, ""},           {59147, "MM"},  {59144, "MMMMMMMM"}, {59143, "MMMMMMMM"}, {59145, "MMMMMMMM"},
    {59137, "CAP"},    {59138, "NUM"}, {59139, "SCRL"},     {59142, "TzL= nn"},
};

int ScreenHeight() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}
}  // namespace

std::string TzFormatPlacement(const WINDOWPLACEMENT& wp) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", wp.flags, wp.showCmd, wp.ptMinPosition.x,
                  wp.ptMinPosition.y, wp.ptMaxPosition.x, wp.ptMaxPosition.y, wp.rcNormalPosition.left,
                  wp.rcNormalPosition.top, wp.rcNormalPosition.right, wp.rcNormalPosition.bottom);
    return buf;
}

bool TzParsePlacement(const std::string& text, WINDOWPLACEMENT* wp) {
    WINDOWPLACEMENT read;
    if (text.empty() ||
        std::sscanf(text.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", &read.flags, &read.showCmd, &read.ptMinPosition.x,
                    &read.ptMinPosition.y, &read.ptMaxPosition.x, &read.ptMaxPosition.y, &read.rcNormalPosition.left,
                    &read.rcNormalPosition.top, &read.rcNormalPosition.right, &read.rcNormalPosition.bottom) != 10) {
        return false;
    }
    read.length = sizeof(WINDOWPLACEMENT);
    *wp = read;
    return true;
}

namespace {
int Overlap(const TzRect& a, const TzRect& b) {
    const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The screens present now, in the coordinates of the window placement.
std::vector<TzRect> PresentScreens() {
    std::vector<TzRect> rects;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->availableGeometry();
        rects.push_back({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    }
    return rects;
}
}  // namespace

TzRect TzClampToScreens(const TzRect& normal, const std::vector<TzRect>& screens) {
    if (screens.empty()) return normal;
    const TzRect* best = &screens.front();
    int bestOverlap = -1;
    for (const TzRect& s : screens) {
        const int o = Overlap(normal, s);
        if (o > bestOverlap) best = &s, bestOverlap = o;
    }
    const TzRect& s = *best;
    const int width = std::clamp(normal.Width(), 1, s.Width());
    const int height = std::clamp(normal.Height(), 1, s.Height());
    const int left = std::clamp(normal.left, s.left, s.right - width);
    const int top = std::clamp(normal.top, s.top, s.bottom - height);
    return {left, top, left + width, top + height};
}

TzSize TzDefaultFrameSize(int screenHeight) { return screenHeight == 480 ? TzSize{640, 452} : TzSize{652, 572}; }

// ---------------------------------------------------------------------------
// Construction and destruction

CTzMFrameWnd::CTzMFrameWnd() {
    m_pApp = TzGetApp();
    m_pUser = m_pApp ? m_pApp->GetUser() : nullptr;
    m_bSupportUnlocked = false;
    m_nEventTimer = m_nNetTimer = 0;
    m_nRSOViews = 0;

    // The fixed-pitch system font 2 and the edit font of the reference views.
    m_pFont2 = std::make_unique<QFont>(QStringLiteral("WinTzB System Font2"));
    m_pFont2->setStyleHint(QFont::TypeWriter);
    m_pFont2->setFixedPitch(true);
    m_pFont2->setPixelSize(12);
    m_pFont2->setWeight(QFont::Medium);
    m_strFont2Name = "TzB Font2";
    m_nFont2 = 2;
    m_pEditFont = std::make_unique<QFont>(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    WINDOWPLACEMENT wp;
    if (!ReadWindowPlacement(&wp, kPlacementKey)) FirstTimeEver();
}

CTzMFrameWnd::~CTzMFrameWnd() {
    if (TzIsOpt(TZOPT_TEST)) TzLog("MGS999 TzMFrame is released.", 25);
}

void CTzMFrameWnd::FirstTimeEver() {
    TzLog("WAS153 Run TzMFrame::FirstTimeEver.", 0);
    if (TzIsOpt(TZOPT_TEST)) TzLog("WAS153 TzMFrame::FirstTimeEver[1].", 61);
    if (m_pApp) m_pApp->CallAdminDll("SetupApp");
    if (TzIsOpt(TZOPT_TEST)) TzLog("WAS153 TzMFrame::FirstTimeEver[2].", 61);
    CTzNetMsg msg;
    if (m_pApp) m_pApp->CallDll("TzBDLL01", "Wiz01", &msg);
    if (TzIsOpt(TZOPT_TEST)) TzLog("WAS153 TzMFrame::FirstTimeEver[3].", 61);
}

// ---------------------------------------------------------------------------
// Placement

bool CTzMFrameWnd::ReadWindowPlacement(WINDOWPLACEMENT* wp, const std::string& key) {
    if (!m_pApp) return false;
    return TzParsePlacement(m_pApp->GetProfileString("Settings", key, ""), wp);
}

bool CTzMFrameWnd::SaveWindowPlacement(const WINDOWPLACEMENT& wp, const std::string& key) {
    return m_pApp && m_pApp->WriteProfileString("Settings", key, TzFormatPlacement(wp));
}

bool CTzMFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    TzSize size = TzDefaultFrameSize(ScreenHeight());
    cs.x = 0;
    cs.y = 0;
    cs.cx = size.cx;
    cs.cy = size.cy;
    WINDOWPLACEMENT wp;
    if (ReadWindowPlacement(&wp, kPlacementKey)) {
        // Never off the screens present at this start.
        wp.rcNormalPosition = TzClampToScreens(wp.rcNormalPosition, PresentScreens());
        cs.x = wp.rcNormalPosition.left;
        cs.y = wp.rcNormalPosition.top;
        cs.cx = wp.rcNormalPosition.Width();
        cs.cy = wp.rcNormalPosition.Height();
    }
    return CMDIFrameWnd::PreCreateWindow(cs);
}

void CTzMFrameWnd::InitialShowWindow(int showCommand) {
    WINDOWPLACEMENT wp;
    if (!ReadWindowPlacement(&wp, kPlacementKey)) {
        // No placement kept yet: most of the screen, as the platform's own
        // default placement gives, rather than the window's smallest size.
        QWidget* window = GetWidget();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (window && screen) {
            const QRect area = screen->availableGeometry();
            window->setGeometry(area.x() + area.width() / 8, area.y() + area.height() / 8, area.width() * 3 / 4,
                                area.height() * 3 / 4);
        }
        ShowWindow(SW_SHOWNORMAL);
        return;
    }
    if (showCommand != SW_SHOWNORMAL) wp.showCmd = static_cast<unsigned>(showCommand);
    wp.rcNormalPosition = TzClampToScreens(wp.rcNormalPosition, PresentScreens());
    SetWindowPlacement(&wp);
    if (TzIsOpt(TZOPT_TEST)) TzLog("WAS145 CTzMFrame InitialShowWindow finished.", 29);
}

void CTzMFrameWnd::OnSystemDefinition() {
    if (m_pApp) m_pApp->CallAdminDll("SystemSettings");
}

void CTzMFrameWnd::OnSaveFramePosition() {
    CMDIFrameWnd* main = AfxGetMainWnd();
    WINDOWPLACEMENT wp;
    if (!m_pApp || !main || !main->GetWindowPlacement(&wp)) return;
    if (wp.showCmd == SW_SHOWNORMAL) {
        m_pApp->WriteProfileInt("Windows", "TzBMFState", 1);
        m_pApp->WriteProfileInt("Windows", "TzBMFX", wp.rcNormalPosition.left);
        m_pApp->WriteProfileInt("Windows", "TzBMFY", wp.rcNormalPosition.top);
        m_pApp->WriteProfileInt("Windows", "TzBMFCX", wp.rcNormalPosition.Width());
        m_pApp->WriteProfileInt("Windows", "TzBMFCY", wp.rcNormalPosition.Height());
    } else if (wp.showCmd == SW_SHOWMAXIMIZED) {
        m_pApp->WriteProfileInt("Windows", "TzBMFState", 3);
    }
}

// ---------------------------------------------------------------------------
// Bars, closing, layout

int CTzMFrameWnd::OnCreate(const CREATESTRUCT& cs) {
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    const std::vector<TzToolButton> buttons = ToolBar128();
    if (!m_wndToolBar.Create(this, CBRS_TOP, TZ_ID_TOOLBAR) || !m_wndToolBar.LoadToolBar(buttons)) return -1;
    if (!m_wndStatusBar.Create(this, CBRS_BOTTOM, TZ_ID_STATUSBAR) || !m_wndStatusBar.SetIndicators(kIndicators)) {
        return -1;
    }
    m_wndToolBar.EnableDocking(true);
    InstallNodeServerPanes();
    InstallListenNotice();
    LoadMenus(128);
    FollowActiveChild();
    return 0;
}

// The node server writes its counts into panes 1 to 4 (only with
// TZOPT_RSO_USER_CHECK) from its own thread: each text goes through the
// user-interface loop to the main frame of that moment, if there is one.
void CTzMFrameWnd::InstallNodeServerPanes() {
    CTzNodeServer::SetStatusPaneSetter([](int pane, const std::string& text) {
        TzRunOnUi([pane, text] {
            if (auto* main = dynamic_cast<CTzMFrameWnd*>(AfxGetMainWnd())) main->GetStatusBar().SetPaneText(pane, text);
        });
    });
}

// Each listening server, told from its own thread, is listed in the message
// pane through the user-interface loop: "Listening: Discussion server
// 0.0.0.0:904 (all interfaces)".
void CTzMFrameWnd::InstallListenNotice() {
    TzSetListenNotice([](const std::string& kindName, const std::string& address, int port) {
        TzRunOnUi([kindName, address, port] {
            if (auto* main = dynamic_cast<CTzMFrameWnd*>(AfxGetMainWnd())) main->OnServerListening(kindName, address, port);
        });
    });
}

void CTzMFrameWnd::OnServerListening(const std::string& kindName, const std::string& address, int port) {
    const std::string before = m_listening.empty() ? std::string() : m_wndStatusBar.GetPaneText(0);
    if (port == 0) {
        m_listening.erase(kindName);
    } else {
        std::string where = TzServerTitle(kindName) + " " + address + ":" + std::to_string(port);
        if (address == "0.0.0.0") where += " (all interfaces)";
        m_listening[kindName] = where;
    }
    std::string text;
    for (const auto& [kind, where] : m_listening) text += (text.empty() ? "Listening: " : "; ") + where;
    // The pane keeps another's message; it is only cleared of this one.
    if (!text.empty() || m_wndStatusBar.GetPaneText(0) == before) m_wndStatusBar.SetPaneText(0, text);
}

void CTzMFrameWnd::OnClose() {
    TzLog("WAS139 Start CTzMFrame OnClose.", 0);
    WINDOWPLACEMENT wp;
    if (GetWindowPlacement(&wp)) {
        wp.flags = 0;
        if (IsZoomed()) wp.flags |= WPF_RESTORETOMAXIMIZED;
        SaveWindowPlacement(wp, kPlacementKey);
    }
    CMDIFrameWnd::OnClose();
}

bool CTzMFrameWnd::SaveAllModified() {
    if (m_pApp) return m_pApp->SaveAllModified();
    return CMDIFrameWnd::SaveAllModified();
}

bool CTzMFrameWnd::DestroyWindow() {
    TzLog("WAS138 Start CTzMFrame DestroyWindow.", 43);
    return CMDIFrameWnd::DestroyWindow();
}

void CTzMFrameWnd::OnDestroy() {
    CMDIFrameWnd::OnDestroy();
    if (m_nEventTimer != 0) KillEventTimer();
    if (m_pApp && m_pApp->GetMainFrame() == this) m_pApp->SetMainFrame(nullptr);
    if (AfxGetMainWnd() == this) AfxSetMainWnd(nullptr);
}

void CTzMFrameWnd::RecalcLayout(bool notify) {
    bool maximized = false;
    CMDIChildWnd* active = MDIGetActive(&maximized);
    if (active && !maximized) {
        // Posted: the children fit themselves after the new layout.
        for (CMDIChildWnd* child : GetMDIChildren()) child->PostMessage(WM_TZ_FIT_CHILD_FRAME, 0, 0);
    }
    CMDIFrameWnd::RecalcLayout(notify);
}
