// The main frame's status boxes: knowledge base, folders, user, application,
// build options and the security audit; and the window diagnostics: Map
// Windows, Map Documents, Screen Sizes and Window Metrics. The texts come
// from tz/ui/frame/TzMFrameStatusText.h; this file gathers their parts. None of
// them changes anything but the log.
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QWidget>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tz/core/TzAList.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzEvent.h"
#include "tz/core/TzF.h"
#include "tz/core/TzFocus.h"
#include "tz/core/TzL.h"
#include "tz/core/TzMainApp.h"
#include "tz/core/TzRACF.h"
#include "tz/core/TzStore.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/View.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/StringTable.h"
#include "tz/ui/frame/TzMFrameStatusText.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/platform/Format.h"

namespace {

long long Addr(const void* object) { return TzAddressNumber(object); }

template <class T>
T* Component(CTzApp* app, const char* name) {
    return app ? dynamic_cast<T*>(app->GetComponent(name)) : nullptr;
}

// The application's tables-valid flag; an application object other than the
// program's keeps it only in the state record.
bool TablesValid(CTzApp* app) {
    if (auto* main = dynamic_cast<CTzMainApp*>(app)) return main->GetTzBaseValid() != 0;
    auto* state = Component<CTzBSelf>(app, "TzBMgr");
    return state && state->TestFlags(TZB_TABLES_VALID);
}

// Logs every line at the given level and shows them in one box.
void ShowLogged(CTzApp* app, const std::vector<TzStatusLine>& lines, const char* caption) {
    for (const TzStatusLine& line : lines)
        if (app && line.level >= 0) app->LogMsg(line.text, line.level);
    TzMessageBox(TzJoinLines(lines), MB_OK, caption);
}

std::string RectText(const char* format, const TzRect& r) { return TzFormat(format, r.left, r.top, r.right, r.bottom); }
}  // namespace

// ---------------------------------------------------------------------------
// Status boxes

void CTzMFrameWnd::OnDisplayTzBStatus() {
    if (!m_pApp) return;
    CTzD* paths = m_pApp->GetPathTable();
    CTzF* files = m_pApp->GetFileTable();
    CTzL* links = m_pApp->GetLinkTable();
    if (!paths || !files || !links) return;
    TzKbStatusParts parts;
    parts.counts = TzKbStatusParts::Counts{paths->GetGroupCount(), paths->GetSubjectCount(), files->GetCount(),
                                           links->GetCount()};
    parts.nodeListMax = m_pApp->GetNodeListMax();
    CTzUser* user = m_pApp->GetUser();
    if (CTzFocus* focus = user ? user->GetFocus() : nullptr) parts.focusCount = focus->GetCount();
    parts.pathsValid = paths->IsPathTableValid() != 0;
    parts.tablesValid = TablesValid(m_pApp);
    CTzNDocLink* nodeDoc = GetActiveNodeDoc();
    if (CTzSDoc* sdoc = nodeDoc ? nodeDoc->GetSDoc() : nullptr) {
        const CTzNode* node = sdoc->GetCurrentNode();
        parts.doc = TzKbStatusParts::TopicDoc{sdoc->IsReadOnly(), sdoc->IsLockedForUpdate(),
                                              node && !node->IsNodeAvailable()};
    }
    parts.lab = m_pApp->IsOpt(TZOPT_LAB);
    if (CTzLog* log = m_pApp->GetLog()) parts.errorCount = log->GetErrorCount();
    const std::optional<std::string> text = TzKbStatusText(parts);
    if (!text) return;
    TzMessageBox(*text, MB_OK, "TzB Status");
    m_pApp->LogMsg(TzKbStatusLogLine(parts), 0);
}

void CTzMFrameWnd::OnDisplayDirectories() {
    TzFolderParts parts;
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    if (!ec) parts.current = tz::DrivePath(current.string());
    if (m_pApp) {
        parts.program = m_pApp->GetProgramDir();
        parts.base = m_pApp->GetTzBaseDir();
        if (auto* state = Component<CTzBSelf>(m_pApp, "TzBMgr")) parts.tables = state->GetTablesDir().value_or("");
    }
    TzMessageBox(TzFoldersText(parts), MB_OK, "Current directory");
}

void CTzMFrameWnd::OnDisplayUserStatus() {
    if (!m_pUser) return;
    TzUserParts parts;
    parts.name = m_pUser->GetUserName();
    parts.id = m_pUser->GetUserID();
    parts.author = m_pUser->IsAuthor() != 0;
    parts.systemAdmin = m_pUser->IsSystemAdmin() != 0;
    parts.groupAdmin = m_pUser->IsGroupAdmin() != 0;
    parts.systemOption = m_pApp && m_pApp->IsOpt(TZOPT_SYSTEM);
    m_pUser->ShowUserRights(parts.rights);
    TzMessageBox(TzUserStatusText(parts), MB_OK, "User Status");
}

void CTzMFrameWnd::OnDisplayAppStatus() {
    TzAppStatusParts parts;
    const QString program = QCoreApplication::applicationFilePath();
    parts.exeName = QFileInfo(program).completeBaseName().toStdString();
    TzLoadString(61450, parts.internalName);
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    parts.commandLine = args.join(u' ').toStdString();
    if (auto* main = dynamic_cast<CTzMainApp*>(m_pApp)) parts.helpFile = main->GetHelpFile();
    parts.options = m_pApp ? m_pApp->GetOpt() : 0;
    std::string text;
    if (auto* actions = Component<CTzAList>(m_pApp, "TzAList"); actions && actions->GetStatusText(text))
        parts.actionList = text;
    if (auto* events = Component<CTzEvent>(m_pApp, "TzEvent"); events && events->GetStatusText(text))
        parts.events = text;
    if (parts.options & TZOPT_PRODUCTION)
        if (auto* tasks = Component<CTzTaskMgr>(m_pApp, "TzTMgr"); tasks && tasks->LogStatus(text)) parts.tasks = text;
    if (CTzStore* store = m_pApp ? m_pApp->GetStore() : nullptr; store && store->DisplayStatus(text))
        parts.store = text;
    TzMessageBox(TzAppStatusText(parts), MB_OK, "Application Status");
}

void CTzMFrameWnd::OnShowOptions() {
    std::optional<std::string> update;
    if (CTzSDoc* sdoc = GetActiveSDoc()) {
        std::string text;
        sdoc->GetUpdateStatus(text);
        update = text;
    }
    ShowLogged(m_pApp, TzOptionsLines(m_pApp ? m_pApp->GetOpt() : 0, update), "WinTzB Options");
}

void CTzMFrameWnd::OnSecurityAudit() {
    std::string report;
    if (auto* racf = Component<CTzRACF>(m_pApp, "TzRacf")) racf->SecurityAudit(report);
    TzMessageBox(report, MB_OK, "Security Audit Status");
}

// ---------------------------------------------------------------------------
// Window diagnostics

std::vector<TzStatusLine> CTzMFrameWnd::MapWindowsLines() {
    constexpr int kLevel = 15;
    std::vector<TzStatusLine> lines{{TzFormat("WAS102 Main Frame Window \t@ %lld", Addr(this)), kLevel}};
    bool maximized = false;
    CMDIChildWnd* child = MDIGetActive(&maximized);
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    if (!doc) return lines;
    lines.push_back({TzFormat("WAS102 Active MDIChildWnd \t@ %lld bMax = %d", Addr(child), maximized ? 1 : 0), kLevel});
    for (CView* view : doc->GetViews()) {
        lines.push_back({TzFormat("WAS102 Document View \t\t@ %lld", Addr(view)), kLevel});
        lines.push_back({TzFormat("WAS102 ParentFrame \t\t@ %lld", Addr(view->GetParentFrame())), kLevel});
    }
    return lines;
}

void CTzMFrameWnd::OnMapWindows() {
    const std::vector<TzStatusLine> lines = MapWindowsLines();
    if (lines.size() > 1) {
        ShowLogged(m_pApp, lines, "Map Windows");
    } else if (m_pApp) {
        m_pApp->LogMsg(lines.front().text, lines.front().level);
    }
}

void CTzMFrameWnd::OnMapDocuments() { MapDocuments(); }

std::vector<TzStatusLine> CTzMFrameWnd::MapDocumentsLines() {
    constexpr int kLevel = 15;
    std::vector<TzStatusLine> lines{{TzFormat("WAS102 Main Frame Window \t@ %lld", Addr(this)), kLevel}};
    if (CMDIChildWnd* child = MDIGetActive())
        lines.push_back({TzFormat("WAS102 Active MDIChildWnd \t@ %lld \tActive Document @ %lld", Addr(child),
                                Addr(child->GetActiveDocument())),
                         kLevel});
    for (const auto& tmpl : AfxGetDocManager()->GetTemplates()) {
        for (CDocument* doc : tmpl->GetDocuments()) {
            lines.push_back({TzFormat("WAS120 Template\t@ %lld  %s \tDocument @ %lld", Addr(tmpl.get()),
                                    doc->GetTitle().c_str(), Addr(doc)),
                             kLevel});
            if (auto* nodeDoc = dynamic_cast<CTzNDoc*>(doc)) {
                CTzSDoc* sdoc = nodeDoc->GetSDoc();
                lines.push_back({TzFormat("WAS102 \t\tTzSDoc @ %lld\tTzNode @ %lld", Addr(sdoc),
                                        Addr(sdoc ? sdoc->GetCurrentNode() : nullptr)),
                                 kLevel});
            }
            for (CView* view : doc->GetViews()) {
                lines.push_back({TzFormat("WAS102 Document View \t\t@ %lld\tdoc=%lld", Addr(view), Addr(doc)), kLevel});
                lines.push_back({TzFormat("WAS102 ParentFrame \t\t@ %lld", Addr(view->GetParentFrame())), kLevel});
            }
        }
    }
    return lines;
}

void CTzMFrameWnd::MapDocuments() { ShowLogged(m_pApp, MapDocumentsLines(), "Map Documents"); }

void CTzMFrameWnd::OnShowScreenSize() { ShowScreenSizes(); }

namespace {
QScreen* ScreenOf(const QWidget* widget) {
    QScreen* screen = widget ? widget->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}
}  // namespace

std::vector<TzStatusLine> CTzMFrameWnd::ScreenSizesLines() {
    constexpr int kLevel = 12;
    std::vector<TzStatusLine> lines;
    const QScreen* screen = ScreenOf(GetWidget());
    const QSize size = screen ? screen->geometry().size() : QSize();
    lines.push_back({TzFormat("WAS118 Size of screen (H V) = %d, %d", size.width(), size.height()), kLevel});
    WINDOWPLACEMENT wp;
    if (!GetWindowPlacement(&wp)) return {};
    if (wp.showCmd == SW_SHOWNORMAL)
        lines.push_back({RectText("WAS118 Size of Main Frame (l,t,r,b) = %d,%d:%d,%d", wp.rcNormalPosition), kLevel});
    lines.push_back({RectText("WAS118 Main Frame Client View size (l,t,r,b) = %d,%d:%d,%d", GetClientRect()), kLevel});
    const std::vector<CMDIChildWnd*> children = GetMDIChildren();
    if (!children.empty()) {
        CMDIChildWnd* child = children.front();
        WINDOWPLACEMENT childWp;
        if (child->GetWindowPlacement(&childWp))
            lines.push_back({RectText("WAS118 Size of Child Frame = %d,%d:%d,%d", childWp.rcNormalPosition), kLevel});
        lines.push_back(
            {RectText("WAS118 Child Frame Client View size (l,t,r,b) = %d,%d:%d,%d", child->GetClientRect()), kLevel});
        if (!child->GetFrameViews().empty())
            lines.push_back({RectText("WAS118 Client View size (l,t,r,b) = %d,%d:%d,%d",
                                      child->GetFrameViews().front()->GetClientRect()),
                             kLevel});
    }
    return lines;
}

void CTzMFrameWnd::ShowScreenSizes() {
    const std::vector<TzStatusLine> lines = ScreenSizesLines();
    if (!lines.empty()) ShowLogged(m_pApp, lines, "Screen Sizes");
}

std::vector<TzStatusLine> CTzMFrameWnd::WindowMetricsLines() {
    constexpr int kLevel = 12;
    QWidget* widget = GetWidget();
    const QStyle* style = widget ? widget->style() : QApplication::style();
    auto metric = [style, widget](QStyle::PixelMetric m) { return style ? style->pixelMetric(m, nullptr, widget) : 0; };
    const QScreen* screen = ScreenOf(widget);
    const QSize size = screen ? screen->geometry().size() : QSize();
    // The menu bar's own measures where the frame has one.
    const QMenuBar* bar = nullptr;
    if (auto* window = qobject_cast<QMainWindow*>(widget)) bar = window->menuBar();
    const int barHeight = bar ? bar->sizeHint().height() : 0;
    const QList<QAction*> items = bar ? bar->actions() : QList<QAction*>();
    const int buttonHeight = !items.isEmpty() ? bar->actionGeometry(items.front()).height() : barHeight;
    return {
        {TzFormat("WAS117 Size of screen = %d, %d", size.width(), size.height()), kLevel},
        {TzFormat("WAS117 Size of Window border height = %d", metric(QStyle::PM_DefaultFrameWidth)), kLevel},
        {TzFormat("WAS117 Size of Window 3-D edge = %d", metric(QStyle::PM_DockWidgetFrameWidth)), kLevel},
        {TzFormat("WAS117 Size of Horizontal border height = %d", metric(QStyle::PM_MdiSubWindowFrameWidth)), kLevel},
        {TzFormat("WAS117 Size of Caption bar height = %d", metric(QStyle::PM_TitleBarButtonSize)), kLevel},
        {TzFormat("WAS117 Size of Menu height = %d", buttonHeight), kLevel},
        {TzFormat("WAS117 Size of Single-line menu bar height = %d", barHeight), kLevel},
        {TzFormat("WAS117 Size of Horizontal scroll bar height = %d", metric(QStyle::PM_ScrollBarExtent)), kLevel},
    };
}

void CTzMFrameWnd::OnShowWindowMetrics() { ShowLogged(m_pApp, WindowMetricsLines(), "Window Metrics"); }
