#include "tz/ui/frame/TzQuitSignals.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <string>

#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSaveQuestion.h"

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_writeEnd = -1;
struct sigaction g_previous[3];

// Closes the modal boxes and pages open now, the innermost first.
void CancelModalWindows() {
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        modal->close();
        if (QApplication::activeModalWidget() == modal) modal->hide();
    }
}

void NoteSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (g_writeEnd >= 0) [[maybe_unused]] auto n = ::write(g_writeEnd, &byte, 1);
    errno = saved;
}
}  // namespace

TzQuitSignals::TzQuitSignals(Handler onQuit) : m_onQuit(std::move(onQuit)) {
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_writeEnd = m_pipe[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { Drain(); });
    struct sigaction action {};
    action.sa_handler = &NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
    // The desktop session ends: the same orderly close.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, m_notifier.get(),
                         [this](QSessionManager&) { m_onQuit(0); });
}

TzQuitSignals::~TzQuitSignals() {
    if (m_pipe[1] < 0) return;
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_writeEnd = -1;
    TzSetUnattendedEnd(false);
    m_canceller.reset();
    m_notifier.reset();
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void TzQuitSignals::Drain() {
    unsigned char byte = 0;
    while (::read(m_pipe[0], &byte, 1) == 1) {
        if (!m_held) {
            m_onQuit(byte);
            continue;
        }
        m_kept = byte;
        CancelModalWindows();
        if (!m_canceller) {
            m_canceller = std::make_unique<QTimer>();
            QObject::connect(m_canceller.get(), &QTimer::timeout, [] { CancelModalWindows(); });
            m_canceller->start(20);
        }
    }
}

void TzQuitSignals::Hold(bool held) {
    m_held = held;
    if (held || m_kept < 0) return;
    m_canceller.reset();
    const int kept = m_kept;
    m_kept = -1;
    m_onQuit(kept);
}

void TzQuitSignals::CloseMainWindow(int signal) {
    // The window of the frame being closed: a later frame (another at the
    // same address among them) is not taken for it once that window is gone.
    static QPointer<QWidget> closing;
    CMDIFrameWnd* main = AfxGetMainWnd();
    if (!main || (closing && main->GetWidget() == closing)) return;
    // Nobody may be there to answer: a question about changes, open now or
    // asked by the close, keeps the changes (it counts as Yes).
    TzSetUnattendedEnd(true);
    if (QApplication::activeModalWidget()) {
        // The boxes' own loops end first; the close comes at a later turn.
        CancelModalWindows();
        QTimer::singleShot(10, [signal] { CloseMainWindow(signal); });
        return;
    }
    closing = main->GetWidget();
    TzLog("WAS161 Signal " + std::to_string(signal) + ": closing.", 0);
    QTimer::singleShot(0, [signal] {
        CMDIFrameWnd* frame = AfxGetMainWnd();
        if (!frame || frame->GetWidget() != closing) return;
        frame->SendMessage(WM_CLOSE, 0, 0);
        // A close refused (a save that failed) leaves the program running:
        // the next signal closes again, and the user answers again.
        if (closing && AfxGetMainWnd() && AfxGetMainWnd()->GetWidget() == closing) {
            TzLog("WAS161 Signal " + std::to_string(signal) + ": the close was refused; the program goes on.", 0);
            closing = nullptr;
            TzSetUnattendedEnd(false);
        }
    });
}
