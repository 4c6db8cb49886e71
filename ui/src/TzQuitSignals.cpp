#include "tz/ui/TzQuitSignals.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <string>

#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_writeEnd = -1;
struct sigaction g_previous[3];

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
    m_notifier.reset();
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void TzQuitSignals::Drain() {
    unsigned char byte = 0;
    while (::read(m_pipe[0], &byte, 1) == 1) m_onQuit(byte);
}

void TzQuitSignals::CloseMainWindow(int signal) {
    static CMDIFrameWnd* closing = nullptr;
    CMDIFrameWnd* main = AfxGetMainWnd();
    if (!main || main == closing) return;
    closing = main;
    TzLog("WAS161 Signal " + std::to_string(signal) + ": closing.", 0);
    main->PostMessage(WM_CLOSE, 0, 0);
}
