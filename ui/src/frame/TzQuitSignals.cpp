#include "tz/ui/frame/TzQuitSignals.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <iterator>
#include <string>

#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzSaveQuestion.h"
#include "tz/platform/MessageBox.h"

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_writeEnd = -1;
struct sigaction g_previous[3];
bool g_instance = false;  // a TzQuitSignals exists: an exit now is no usual end

// A box that cannot show (no display): its text goes to the log and it
// takes its default answer.
class TzLoggedBoxes : public TzMessageBoxHandler {
public:
    TzLoggedBoxes() : m_previous(TzSetMessageBoxHandler(this)) {}
    ~TzLoggedBoxes() override { TzSetMessageBoxHandler(m_previous); }
    int Show(const std::string& text, const std::string&, unsigned style) override {
        TzLog("WAS162 No display for the box: " + text, 0);
        return TzDefaultButton(style);
    }

private:
    TzMessageBoxHandler* m_previous;
};

void AtExit() {
    if (g_instance) TzQuitSignals::EndWithoutDisplay();
}

// A dialog cancelled by the end takes what was typed in it with it: the log
// keeps each field the user changed, with its text; a field that hides what
// is typed (a password, a token) is named without it.
void LogTypedFields(QWidget* dialog) {
    if (qobject_cast<QMessageBox*>(dialog)) return;
    const std::string title = dialog->windowTitle().toStdString();
    for (QLineEdit* line : dialog->findChildren<QLineEdit*>())
        if (line->isModified() && !line->isReadOnly())
            TzLog("WAS163 Cancelled at the program's end: '" + title + "' with the typed text: " +
                      (line->echoMode() == QLineEdit::Normal ? line->text().toStdString() : std::string("(hidden)")),
                  0);
    for (QPlainTextEdit* plain : dialog->findChildren<QPlainTextEdit*>())
        if (plain->document()->isModified() && !plain->isReadOnly())
            TzLog("WAS163 Cancelled at the program's end: '" + title + "' with the typed text: " +
                      plain->toPlainText().toStdString(), 0);
}

// Closes the modal boxes and pages open now, the innermost first.
void CancelModalWindows() {
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        LogTypedFields(modal);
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
    static const bool registered = std::atexit(&AtExit) == 0;
    g_instance = registered;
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
    g_instance = false;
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

void TzQuitSignals::EndWithoutDisplay() {
    g_instance = false;  // once
    if (!AfxGetMainWnd()) return;
    TzSetUnattendedEnd(true);
    TzLoggedBoxes boxes;
    TzLog("WAS162 The display went away: what was typed is saved as at a signal.", 0);
    if (CDocManager* docs = AfxGetDocManager()) docs->SaveAllModified();
    TzLog("WAS162 The display went away: the program ends.", 0);
    if (CTzApp* app = TzGetApp(); app && app->GetLog()) {
        app->GetLog()->Flush();
        app->GetLog()->WriteAll(true);
    }
}
