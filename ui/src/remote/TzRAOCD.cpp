// The administered side's session log: document, view, and the view base
// that the console's view shares.
#include "tz/ui/remote/TzRAOCD.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "frame/TzUiPost.h"
#include "tz/core/TzD.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/frame/TzPopupMenus.h"

namespace tzraocd {

constexpr uint32_t kRemoteSupportState = 0x2;
constexpr uint32_t kFixedSize = 0x80;  // screen-buffer option: the view keeps its size
constexpr tz::screen::ColorRef kLightGrey = 0xD3D3D3;
constexpr int kLogWidth = 640;
constexpr int kLogHeight = 150;
constexpr int kSessionLogDocKind = 4;
constexpr int kLogMenuIndex = 3;  // the fourth pop-up of menu 195

template <class View>
View* FirstViewOf(CDocument& doc) {
    for (CView* view : doc.GetViews())
        if (auto* found = dynamic_cast<View*>(view)) return found;
    return nullptr;
}

}  // namespace tzraocd
using namespace tzraocd;

// The document is made by the name its template gives, "CTzRAOCD".
CObject* CTzRAOCDoc::CreateObject() { return new CTzRAOCDoc; }
const CRuntimeClass CTzRAOCDoc::classCTzRAOCDoc = {"CTzRAOCD", kTzSchemaNone, &CTzRAOCDoc::CreateObject,
                                                   TZ_RUNTIME_CLASS(CTzNDoc)};
const CRuntimeClass* CTzRAOCDoc::GetRuntimeClass() const { return &classCTzRAOCDoc; }
static const tz::detail::ClassRegistrar tzRegistrarCTzRAOCDoc(&CTzRAOCDoc::classCTzRAOCDoc);

TZ_IMPLEMENT_DYNCREATE(CTzRAOLogView, CTzSView)
TZ_IMPLEMENT_DYNCREATE(CTzRAOCV, CTzRAOLogView)

TZ_BEGIN_MESSAGE_MAP(CTzRAOCDoc, CTzNDoc)
    TZ_ON_COMMAND(57602, OnCloseFile)
TZ_END_MESSAGE_MAP()

TZ_BEGIN_MESSAGE_MAP(CTzRAOCV, CTzSView)
    TZ_ON_COMMAND(32797, OnEscape)
    TZ_ON_MESSAGE(WM_TZ_CLOSE_RAO_VIEW, OnCloseRAOView)
    TZ_ON_MESSAGE(WM_TZ_RAO_CONNECT_FAILED, OnConnectFailed)
    TZ_ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMsg)
TZ_END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// The log view base

CTzRAOLogView::CTzRAOLogView() { SetBufferFlags(0, kFixedSize); }

void CTzRAOLogView::AddLogLine(const std::string& text) {
    std::string line;
    auto flush = [&] {
        AddLine(line);
        m_logLines.push_back(line);
        line.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            flush();
        } else {
            line += c;
        }
    }
    if (!line.empty() || text.empty()) flush();
    // While the topic-file editor is open the flag tells whether the file
    // was edited: log lines leave it alone then.
    auto* ndoc = dynamic_cast<CTzNDoc*>(GetDocument());
    if (ndoc && !ndoc->IsFileEditActive()) ndoc->SetModifiedFlag(true);
    UpdateSizes();
    if (QWidget* widget = GetWidget()) widget->update();
}

std::string CTzRAOLogView::LogText() {
    std::string text;
    for (const std::string& line : m_logLines) text += line + "\r\n";
    return text;
}

void CTzRAOLogView::StartLog(const std::string& title, int x, int y) {
    CFrameWnd* frame = GetParentFrame();
    if (frame) frame->SetWindowText(title);
    // Black text always; the grey only where a coloured background is asked
    // for (otherwise the background stays the view's plain one).
    Screen().SetTextColors(tz::screen::kBlack, tz::screen::kBlack);
    if (Screen().ReverseColors()) Screen().SetBackColors(kLightGrey, kLightGrey);
    ClearScreen();
    m_logLines.clear();
    if (CDocument* doc = GetDocument()) m_strLogPath = doc->GetPathName();
    if (frame) frame->MoveWindow(x, y, kLogWidth, kLogHeight);
}

bool CTzRAOLogView::SaveLogInto(const std::string& path) {
    if (path.empty()) return false;
    // The whole file is replaced at once; a log that cannot be written is
    // lost without a word.
    CTzDBFile log;
    log.SetText(LogText());
    return log.SaveTzStr(path);
}

QMenu* CTzRAOLogView::BuildLogMenu() { return TzLoadPopupMenu(195, kLogMenuIndex); }

intptr_t CTzRAOLogView::OnLogContextMenu(TzWParam, TzLParam point) {
    std::unique_ptr<QMenu> menu(BuildLogMenu());
    if (!menu) return 0;
    const TzPoint p = TzPointFromParam(point);
    QAction* chosen = menu->exec(QPoint(p.x, p.y));
    const unsigned id = chosen ? chosen->data().toUInt() : 0;
    menu.reset();
    if (id != 0) RouteCommand(id);
    return 0;
}

void CTzRAOLogView::CloseFrame() {
    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE, 0, 0);
}

// ---------------------------------------------------------------------------
// The documents' file

bool TzOpenRAOSessionFile(CTzNDoc& doc, const std::string& path) {
    // A session file is no topic of the knowledge base: its place is known
    // and its first node is no header node.
    TzTopicLocation where;
    where.fullPath = path;
    CTzSDoc* sdoc = doc.GetSDoc();
    return sdoc && sdoc->OpenLocatedTopic(where);
}

// ---------------------------------------------------------------------------
// The document

CTzRAOCDoc::CTzRAOCDoc() : m_self(std::make_shared<CTzRAOCDoc*>(this)) { m_nDocKind = kSessionLogDocKind; }

CTzRAOCDoc::~CTzRAOCDoc() {
    StopLogging();
    m_self.reset();
}

CTzNet* CTzRAOCDoc::Net() const {
    CTzApp* app = TzGetApp();
    return app ? app->GetNet() : nullptr;
}

bool CTzRAOCDoc::OnNewDocument() { return false; }

bool CTzRAOCDoc::OpenSessionFile(const std::string& path) {
    return CTzBDoc::OnOpenDocument(path) && TzOpenRAOSessionFile(*this, path);
}

bool CTzRAOCDoc::OnOpenDocument(const std::string& path) {
    CTzApp* app = TzGetApp();
    if (!(app && app->TestSystemState(kRemoteSupportState))) {
        const std::string question = std::string("DKS120  Do you authorize a Remote user to Read/Modify Files\n ") +
                                     "\ton this Knowledge System?";
        if (TzMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    }
    if (path.empty()) return OnNewDocument();
    CTzPath maker;
    maker.MakeFile(path);
    if (!OpenSessionFile(path)) return false;
    // The session log is there before the client can report anything; it
    // also stands for the consent given.
    tz::net::TzSetRAOSessionLog(this);
    m_bLogging = true;
    if (CTzTaskMgr* tasks = app ? app->GetTaskMgr() : nullptr) {
        tasks->SetRAOViewFinder([weak = std::weak_ptr<CTzRAOCDoc*>(m_self)]() -> TzMessageTarget* {
            auto self = weak.lock();
            return self ? (*self)->GetRAOView() : nullptr;
        });
    }
    if (StartRAOClient()) return true;
    StopLogging();
    return false;
}

void CTzRAOCDoc::OnCloseFile() {
    if (SaveModified()) OnCloseDocument();
}

bool CTzRAOCDoc::SaveModified() {
    StopROClient();
    StopLogging();
    return CTzNDoc::SaveModified();
}

void CTzRAOCDoc::StopLogging() {
    if (!m_bLogging) return;
    m_bLogging = false;
    tz::net::TzSetRAOSessionLog(nullptr);
}

void CTzRAOCDoc::DisplayMessage(const std::string& text) {
    TzRunOnUi([weak = std::weak_ptr<CTzRAOCDoc*>(m_self), text] {
        auto self = weak.lock();
        if (!self) return;
        if (CTzRAOCV* view = (*self)->GetLogView()) view->AddLogLine(text);
    });
}

void CTzRAOCDoc::ConnectFailed(const std::string& reason) {
    {
        std::lock_guard lock(m_mutex);
        m_strFailure = reason;
    }
    TzRunOnUi([weak = std::weak_ptr<CTzRAOCDoc*>(m_self)] {
        auto self = weak.lock();
        if (!self) return;
        if (CTzRAOCV* view = (*self)->GetLogView()) view->SendMessage(WM_TZ_RAO_CONNECT_FAILED, 0, 0);
    });
}

std::string CTzRAOCDoc::TakeConnectFailure() {
    std::lock_guard lock(m_mutex);
    std::string reason;
    reason.swap(m_strFailure);
    return reason;
}

void CTzRAOCDoc::StopROClient() {
    if (CTzNet* net = Net()) net->StopRAOClient();
}

CTzRAOCV* CTzRAOCDoc::GetLogView() { return FirstViewOf<CTzRAOCV>(*this); }

TzMessageTarget* CTzRAOCDoc::GetRAOView() { return GetLogView(); }

bool CTzRAOCDoc::StartRAOClient() {
    CTzNet* net = Net();
    return net && net->StartRAOClient();
}

// ---------------------------------------------------------------------------
// The view

void CTzRAOCV::OnInitialUpdate() {
    CTzSView::OnInitialUpdate();
    StartLog("Remote Administration Session Log", 0, 0);
}

void CTzRAOCV::OnDestroy() {
    SaveLogInto(m_strLogPath);
    CTzRAOLogView::OnDestroy();
}

void CTzRAOCV::OnEscape() { CloseFrame(); }

intptr_t CTzRAOCV::OnCloseRAOView(TzWParam, TzLParam) {
    CloseFrame();
    return 0;
}

intptr_t CTzRAOCV::OnConnectFailed(TzWParam, TzLParam) {
    auto* doc = dynamic_cast<CTzRAOCDoc*>(GetDocument());
    const std::string reason = doc ? doc->TakeConnectFailure() : std::string();
    AddLogLine("SES125 The connection to the RAO Server failed.");
    if (!reason.empty()) AddLogLine(reason);
    return 0;
}
