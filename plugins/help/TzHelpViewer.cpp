#include "TzHelpViewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <mutex>

#include "TzAnalysisTask.h"
#include "TzHelpData.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"

namespace {

constexpr int kMaxText = 65535;

void LogTest(const char* text) {
    if (TzIsOpt(TZOPT_TEST)) TzLog(text, 43);
}

class TzHelpViewWidget;

// Shared by the task's dialog and the widget, so either may go first.
struct ViewState {
    std::mutex mutex;
    TzMessageTarget* owner = nullptr;  // null once the dialog let go
    QPointer<TzHelpViewWidget> widget;  // user-interface thread only

    void Report(int id) {
        std::lock_guard lock(mutex);
        if (owner) owner->PostMessage(WM_COMMAND, static_cast<TzWParam>(id), 0);
    }
    void Release() {
        std::lock_guard lock(mutex);
        owner = nullptr;
    }
};

// Template 286: the node's text, "Topics", "OK" and "Cancel". Every button,
// Escape and the close box go to the viewer's thread.
class TzHelpViewWidget : public QDialog {
public:
    explicit TzHelpViewWidget(std::shared_ptr<ViewState> state) : QDialog(nullptr), m_state(std::move(state)) {
        setObjectName(TzDlgName(IDD_TZ_HELP_VIEW));
        setWindowTitle(QString::fromLatin1(kTzHelpCaption));
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(TzCtrlName(IDC_TZ_HELP_TEXT));
        m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(Button(IDC_TZ_HELP_TOPICS, "Topics"));
        QPushButton* ok = Button(IDOK, "OK");
        ok->setDefault(true);
        buttons->addWidget(ok);
        buttons->addWidget(Button(IDCANCEL, "Cancel"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_text);
        layout->addLayout(buttons);
        resize(674, 456);
    }

    void SetText(const std::string& text) {
        m_text->setPlainText(TzToQString(text).left(kMaxText));
    }
    void reject() override { m_state->Report(IDCANCEL); }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        m_state->Report(IDCANCEL);
    }

private:
    QPushButton* Button(int id, const char* text) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(TzCtrlName(id));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] { m_state->Report(id); });
        return button;
    }

    std::shared_ptr<ViewState> m_state;
    QPlainTextEdit* m_text = nullptr;
};

// The viewer dialog's logic, on the task thread. Every display reads the
// node from the topic file again; nothing is cached between displays.
class CTzViewDlg {
public:
    explicit CTzViewDlg(CTzThread* owner) : m_owner(owner), m_state(std::make_shared<ViewState>()) {
        m_state->owner = owner;
        auto state = m_state;
        m_created = TzPostToUiThread([state] { state->widget = new TzHelpViewWidget(state); });
    }
    ~CTzViewDlg() {
        m_state->Release();
        TzPostToUiThread([state = m_state] { delete state->widget.data(); });
        LogTest("OEX997 CTzShowDlg PostNcDestroy.");
    }
    bool IsWindow() const { return m_created; }

    // First display: the text as stored.
    void OnInitDialog(const TzHelpRequest& request) {
        SetText(Read(request, "OGX121"));
        Show();
    }
    // Later displays: the text through the markup filter.
    void Reload(const TzHelpRequest& request) {
        SetText(TzHelpFilter(Read(request, "OGX123")));
        Show();
    }
    void OnCommand(int id) {
        switch (id) {
        case IDOK: SetText(TzHelpFilter(Read({kTzHelpMainTopic, kTzHelpStartNode}, "OGX123"))); Show(); break;
        case IDCANCEL: m_owner->PostQuitMessage(0); break;
        case IDC_TZ_HELP_TOPICS:
            // The sheet is modal on the user-interface thread; the viewer
            // goes on taking requests meanwhile.
            TzPostToUiThread([] { TzRunHelpSheet(); });
            break;
        default: break;
        }
    }

private:
    // The node's text; an empty topic means the main help topic, a node
    // that is not there the topic's first node.
    std::string Read(const TzHelpRequest& request, const char* failCode) {
        const std::string topic = request.topic.empty() ? std::string(kTzHelpMainTopic) : request.topic;
        if (!m_topic.Load(TzHelpFolder(), topic)) {
            TzLog(std::string(failCode) + " ChangeFile to " + topic + " failed", 2);
            return {};
        }
        if (auto text = m_topic.NodeText(request.node)) return *text;
        return m_topic.NodeText(m_topic.FirstNode()).value_or(std::string());
    }
    void SetText(const std::string& text) {
        TzPostToUiThread([state = m_state, text] {
            if (state->widget) state->widget->SetText(text);
        });
    }
    void Show() {
        TzPostToUiThread([state = m_state] {
            if (!state->widget) return;
            state->widget->show();
            state->widget->raise();
            state->widget->activateWindow();
        });
    }

    CTzThread* m_owner;
    std::shared_ptr<ViewState> m_state;
    TzHelpTopic m_topic;
    bool m_created = false;
};

class CTzViewTsk;

// The plug-in's viewer tasks, ended before it goes.
TzTaskHost g_host;

// The viewer's kind: a task without worker or progress dialog.
TzTaskKind ViewKind() {
    TzTaskKind kind{};
    kind.taskName = "TzViewTsk";
    kind.host = &g_host;
    kind.startAtInit = false;
    return kind;
}
const TzTaskKind kViewKind = ViewKind();

// One ShowView at a time; the running viewer, or none.
std::mutex g_startMutex;
std::mutex g_mutex;
CTzViewTsk* g_task = nullptr;

class CTzViewTsk : public CTzAnalysisTask {
public:
    explicit CTzViewTsk(TzHelpRequest first) : CTzAnalysisTask(kViewKind), m_first(std::move(first)) {}
    ~CTzViewTsk() override {
        {
            std::lock_guard lock(g_mutex);
            if (g_task == this) g_task = nullptr;
        }
        LogTest("LPS999 CTzViewTsk is released.");
    }

protected:
    bool InitInstance() override {
        auto dlg = std::make_unique<CTzViewDlg>(this);
        if (!dlg->IsWindow()) return false;
        m_dlg = std::move(dlg);
        m_dlg->OnInitDialog(m_first);
        return true;
    }
    int ExitInstance() override {
        LogTest("LPS998 CTzViewTsk ExitInstance");
        m_dlg.reset();
        {
            // From here on ShowView starts a new viewer.
            std::lock_guard lock(g_mutex);
            if (g_task == this) g_task = nullptr;
        }
        return CTzAnalysisTask::ExitInstance();
    }
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override {
        if (message == WM_TZ_TASK_COMMAND) {
            // A continue carries its request; it is ours to delete.
            std::unique_ptr<TzHelpRequest> request(wParam == TASK_CMD_CONTINUE
                                                       ? reinterpret_cast<TzHelpRequest*>(lParam)
                                                       : nullptr);
            if (wParam == TASK_CMD_STOP && m_dlg) PostThreadMessage(WM_COMMAND, IDCANCEL, 0);
            if (request && m_dlg) m_dlg->Reload(*request);
            return;
        }
        if (message == WM_COMMAND && m_dlg) m_dlg->OnCommand(static_cast<int>(wParam));
    }

private:
    TzHelpRequest m_first;
    std::unique_ptr<CTzViewDlg> m_dlg;
};

}  // namespace

int TzShowHelpView(const TzHelpRequest& request, bool* started) {
    if (started) *started = false;
    std::lock_guard start(g_startMutex);
    {
        std::lock_guard lock(g_mutex);
        if (g_task) {
            auto copy = std::make_unique<TzHelpRequest>(request);
            // Still queued when the viewer's thread ends, the request goes
            // with its queue.
            if (g_task->PostThreadMessage(WM_TZ_TASK_COMMAND, TASK_CMD_CONTINUE,
                                          reinterpret_cast<TzLParam>(copy.get()), &TzDeletePayload<TzHelpRequest>)) {
                copy.release();
                return 10;
            }
            // Its thread is ending: a new viewer takes the request.
            g_task = nullptr;
        }
    }
    auto* task = new CTzViewTsk(request);
    {
        std::lock_guard lock(g_mutex);
        g_task = task;
    }
    // A task whose thread cannot be made is deleted, and forgets itself.
    if (!g_host.Start(task)) return -2;
    if (started) *started = true;
    return 10;
}

bool TzEndHelpView(unsigned timeoutMs) { return TzEndTasks(g_host, nullptr, 0, timeoutMs); }
