#include "TzThinkTask.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <mutex>

#include "TzThinkCore.h"
#include "TzWorker.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzFocus.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzTaskList.h"
#include "tz/core/TzUser.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/models/TzPlaceLists.h"

namespace {

constexpr int kTaskLevel = 1;
constexpr int kMaxReport = 65535;
constexpr int kMaxPlace = 8;
constexpr const char* kProfileSection = "Locate";
constexpr const char* kProfileKey = "Reference";
constexpr const char* kThinkCaption = "Set Think Criteria";
constexpr const char* kFilterCaption = "Set Filter Criteria";
constexpr const char* kPhraseHelp =
    "OES130 \tEnter word(s) to locate, Security Level, Reference \r\n\tTopic Name and section of TzB to search - Press OK.";
constexpr const char* kHelpBox =
    "OES121 You may select the phrase to locate and the range \n"
    "within the TzB. The security level of the result will \n"
    "be limited by the level selected. \n\n"
    "Results will be recorded in the Reference Topic. \n";

std::atomic<bool> g_failNextStart{false};

// The think tasks and their thinking workers, so that the plug-in can stop
// the tasks and wait for every thread before it is unloaded.
TzTaskList g_tasks;
TzTaskList g_workers;

// ---------------------------------------------------------------- the window

// What the controls hold when a button or a choice is reported.
struct Controls {
    std::string phrase;
    std::string group;
    std::string subject;
    std::string subjectSelected;  // the subject list's selected entry
    std::string topic;
    std::string reference;
};

// What the task thread writes into the controls.
struct ComboState {
    std::vector<std::string> items;
    int selected = -1;
    std::string text;
};
struct ViewState {
    std::string caption;
    bool phraseEnabled = true;
    std::string phrase;
    std::string reference;
    ComboState groups, subjects, topics;
    uint8_t level = 1;
    int scope = 1;
};

class TzThinkWidget;

// Shared by the dialog's logic and its window, so that either may go first.
struct WindowLink {
    std::mutex mutex;
    TzMessageTarget* owner = nullptr;  // null once the dialog let go
    QPointer<TzThinkWidget> widget;    // user-interface thread only

    void Report(int id, std::unique_ptr<Controls> controls) {
        std::lock_guard lock(mutex);
        if (owner && owner->PostMessage(WM_COMMAND, TzWParam(id), reinterpret_cast<TzLParam>(controls.get())))
            controls.release();
    }
    void Release() {
        std::lock_guard lock(mutex);
        owner = nullptr;
    }
};

QString Q(const std::string& text) { return TzToQString(text); }
std::string S(const QString& text) { return TzFromQString(text); }

class TzThinkWidget : public QDialog {
public:
    explicit TzThinkWidget(std::shared_ptr<WindowLink> link) : QDialog(nullptr), m_link(std::move(link)) {
        setObjectName(TzDlgName(IDD_TZ_THINK));
        setWindowTitle(QStringLiteral("ThinkAbout"));
        auto* grid = new QGridLayout;
        m_phrase = new QLineEdit(this);
        m_phrase->setObjectName(TzCtrlName(IDC_THINK_PHRASE));
        m_phrase->setPlaceholderText(QStringLiteral("Enter word(s) to locate"));
        grid->addWidget(new QLabel(QStringLiteral("Enter word(s) to locate"), this), 0, 0);
        grid->addWidget(m_phrase, 0, 1, 1, 3);
        m_group = Combo(IDC_THINK_GROUP, kMaxPlace);
        m_subject = Combo(IDC_THINK_SUBJECT, kMaxPlace);
        m_topic = Combo(IDC_THINK_TOPIC, 0);
        grid->addWidget(new QLabel(QStringLiteral("Group"), this), 1, 0);
        grid->addWidget(m_group, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Subject"), this), 1, 2);
        grid->addWidget(m_subject, 1, 3);
        grid->addWidget(new QLabel(QStringLiteral("Topic"), this), 2, 0);
        grid->addWidget(m_topic, 2, 1, 1, 3);
        m_reference = new QLineEdit(this);
        m_reference->setObjectName(TzCtrlName(IDC_THINK_REFERENCE));
        grid->addWidget(new QLabel(QStringLiteral("Reference"), this), 3, 0);
        grid->addWidget(m_reference, 3, 1);

        auto* scopes = new QVBoxLayout;
        for (auto [id, text] : {std::pair{IDC_THINK_IN_TZB, "Locate in TzB"}, {IDC_THINK_IN_GROUP, "Locate in Group"},
                                {IDC_THINK_IN_SUBJECT, "Locate in Subject"}, {IDC_THINK_IN_TOPIC, "Locate in Topic"}})
            scopes->addWidget(Radio(id, text, m_scopes));
        auto* levels = new QGroupBox(QStringLiteral("Security Level"), this);
        auto* levelLayout = new QVBoxLayout(levels);
        for (auto [id, text] : {std::pair{IDC_THINK_PRIVATE, "Private and below"}, {IDC_THINK_SHARE, "Share and below"},
                                {IDC_THINK_PUBLIC, "Public only"}})
            levelLayout->addWidget(Radio(id, text, m_levels));
        auto* choices = new QHBoxLayout;
        choices->addLayout(scopes);
        choices->addWidget(levels);

        m_report = new QPlainTextEdit(this);
        m_report->setObjectName(TzCtrlName(IDC_THINK_REPORT));
        m_report->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_report->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_report->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        QPushButton* ok = Button(IDOK, "OK");
        ok->setDefault(true);
        buttons->addWidget(ok);
        buttons->addWidget(Button(IDCANCEL, "Cancel"));
        buttons->addWidget(Button(IDC_THINK_HELP, "Help"));

        auto* layout = new QVBoxLayout(this);
        layout->addLayout(grid);
        layout->addLayout(choices);
        layout->addWidget(m_report, 1);
        layout->addLayout(buttons);
        resize(600, 500);

        connect(m_group, &QComboBox::activated, this, [this] { Report(IDC_THINK_GROUP); });
        connect(m_subject, &QComboBox::activated, this, [this] { Report(IDC_THINK_SUBJECT); });
        m_topic->lineEdit()->installEventFilter(this);
        connect(m_reference, &QLineEdit::editingFinished, this, [this] { Report(IDC_THINK_REFERENCE); });
    }

    void Apply(const ViewState& v) {
        setWindowTitle(Q(v.caption));
        m_phrase->setText(Q(v.phrase));
        m_phrase->setEnabled(v.phraseEnabled);
        m_reference->setText(Q(v.reference));
        Fill(m_group, v.groups);
        Fill(m_subject, v.subjects);
        Fill(m_topic, v.topics);
        for (auto& [button, value] : m_levels) button->setChecked(value == v.level);
        for (auto& [button, value] : m_scopes) button->setChecked(value == v.scope);
    }
    void SetReport(const std::string& text) {
        m_report->setPlainText(Q(text).left(kMaxReport));
        m_report->moveCursor(QTextCursor::End);
        m_report->ensureCursorVisible();
    }
    void reject() override { Report(IDCANCEL); }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        Report(IDCANCEL);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_topic->lineEdit() && event->type() == QEvent::FocusOut) Report(IDC_THINK_TOPIC);
        return QDialog::eventFilter(watched, event);
    }

private:
    void Report(int id) {
        auto controls = std::make_unique<Controls>();
        controls->phrase = S(m_phrase->text());
        controls->group = S(m_group->currentText());
        controls->subject = S(m_subject->currentText());
        if (m_subject->currentIndex() >= 0) controls->subjectSelected = S(m_subject->itemText(m_subject->currentIndex()));
        controls->topic = S(m_topic->currentText());
        controls->reference = S(m_reference->text());
        m_link->Report(id, std::move(controls));
    }
    QComboBox* Combo(int id, int maxLength) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(TzCtrlName(id));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        if (maxLength > 0) combo->lineEdit()->setMaxLength(maxLength);
        return combo;
    }
    static void Fill(QComboBox* combo, const ComboState& state) {
        QSignalBlocker block(combo);
        combo->clear();
        for (const std::string& item : state.items) combo->addItem(Q(item));
        if (state.selected >= 0) {
            combo->setCurrentIndex(state.selected);
        } else {
            combo->setCurrentIndex(-1);
            combo->setEditText(Q(state.text));
        }
    }
    QRadioButton* Radio(int id, const char* text, std::vector<std::pair<QRadioButton*, int>>& group) {
        auto* radio = new QRadioButton(QString::fromLatin1(text), this);
        radio->setObjectName(TzCtrlName(id));
        radio->setAutoExclusive(false);
        const int value = id == IDC_THINK_PRIVATE ? 1 : id == IDC_THINK_SHARE ? 2 : id == IDC_THINK_PUBLIC ? 127
                                                                                                           : id - IDC_THINK_IN_TZB + 1;
        group.emplace_back(radio, value);
        connect(radio, &QRadioButton::clicked, this, [this, radio, &group, id] {
            for (auto& [other, v] : group) other->setChecked(other == radio);
            Report(id);
        });
        return radio;
    }
    QPushButton* Button(int id, const char* text) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(TzCtrlName(id));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] { Report(id); });
        return button;
    }

    std::shared_ptr<WindowLink> m_link;
    QLineEdit* m_phrase = nullptr;
    QLineEdit* m_reference = nullptr;
    QComboBox* m_group = nullptr;
    QComboBox* m_subject = nullptr;
    QComboBox* m_topic = nullptr;
    QPlainTextEdit* m_report = nullptr;
    std::vector<std::pair<QRadioButton*, int>> m_levels;
    std::vector<std::pair<QRadioButton*, int>> m_scopes;
};

// The worker's way into the report box: every call returns at once, and
// once the dialog has let go nothing reaches the window.
class ReportSink : public TzProgressSink {
public:
    explicit ReportSink(std::shared_ptr<WindowLink> link) : m_link(std::move(link)) {}
    void SetStatus(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        if (m_detached) return;
        TzPostToUiThread([link = m_link, text] {
            if (link->widget) link->widget->SetReport(text);
        });
    }
    void SetCaption(const std::string&) override {}
    void SetPercent(int) override {}
    void Show() override {}
    void Close() override {}
    void Detach() {
        std::lock_guard lock(m_mutex);
        m_detached = true;
    }

private:
    std::mutex m_mutex;
    bool m_detached = false;
    std::shared_ptr<WindowLink> m_link;
};

// ---------------------------------------------------------------- the worker

class CTzRTask : public CTzTask {
public:
    CTzRTask(std::unique_ptr<const TzThinkCriteria> first, std::shared_ptr<TzProgressSink> sink)
        : m_first(std::move(first)), m_sink(std::move(sink)) {
        m_strName = "TzThinking Task";
        m_nSrvLevel = kTaskLevel;
    }
    bool TestFlags(uint32_t mask) const { return (m_nFlags & mask) != 0; }
    uint32_t m_nFlags = 0;

protected:
    bool InitInstance() override {
        m_thinker = std::make_unique<TzThinker>(TzGetApp());
        RunPass(*m_first);
        m_first.reset();
        return true;
    }
    int ExitInstance() override {
        m_thinker.reset();
        if (CTzApp* app = TzGetApp()) app->RemoveThread(this);
        return CTzTask::ExitInstance();
    }
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override {
        if (message != WM_TZ_TASK_COMMAND) return;
        std::unique_ptr<const TzThinkCriteria> criteria(
            wParam == TASK_CMD_CONTINUE ? reinterpret_cast<const TzThinkCriteria*>(lParam) : nullptr);
        if (wParam == TASK_CMD_STOP) PostQuitMessage(0);
        if (!criteria) return;
        m_thinker->ClearBuffers();
        RunPass(*criteria);
    }

private:
    void RunPass(const TzThinkCriteria& c) {
        if ((c.flags | m_nFlags) & THINK_NODE_MODE) {
            m_thinker->Thinking(c, m_sink.get());
        } else {
            m_thinker->ThinkAbout(c, m_sink.get());
        }
    }
    std::unique_ptr<const TzThinkCriteria> m_first;
    std::shared_ptr<TzProgressSink> m_sink;
    std::unique_ptr<TzThinker> m_thinker;
};

// ---------------------------------------------------------------- the dialog

class CTzThinkDlg {
public:
    CTzThinkDlg(CTzThread* owner, TzThinkCaller caller)
        : m_owner(owner), m_caller(std::move(caller)), m_link(std::make_shared<WindowLink>()),
          m_sink(std::make_shared<ReportSink>(m_link)), m_app(TzGetApp()) {
        m_link->owner = owner;
        auto link = m_link;
        m_created = TzPostToUiThread([link] { link->widget = new TzThinkWidget(link); });
    }
    ~CTzThinkDlg() {
        m_sink->Detach();
        m_link->Release();
        TzPostToUiThread([link = m_link] { delete link->widget.data(); });
    }
    bool IsWindow() const { return m_created; }

    bool ModifyFlags(uint32_t clear, uint32_t set) {
        m_nFlags = (m_nFlags & ~clear) | set;
        return true;
    }
    bool TestFlags(uint32_t mask) const { return (m_nFlags & mask) != 0; }

    void OnInitDialog() {
        if (m_caller.hasView) {
            m_strFileName = m_caller.fileName;
            m_strNodeName = m_caller.nodeName;
        }
        if (m_doc.ChangeFileNode(m_strFileName, m_strNodeName)) {
            if (CTzNode* node = m_doc.GetCNode()) node->GetNodeText(node->GetNodeName(), m_nodeText);
        }
        SetReport(m_nodeText);
        m_strPhrase = !m_caller.findText.empty() ? m_caller.findText : m_doc.GetSearchName();
        m_strGroup = m_doc.GetGroup();
        m_strSubject = m_doc.GetSubject();
        m_strTopicFile = m_doc.GetFileName();
        m_strTopic = Title(m_strTopicFile);
        if (m_app && m_app->IsOpt(TZOPT_PRODUCTION)) m_strRef = tz::think::kProductionReference;

        CTzUser* user = m_app ? m_app->GetUser() : nullptr;
        CTzD* paths = m_app ? m_app->GetPathTable() : nullptr;
        CTzF* files = m_app ? m_app->GetFileTable() : nullptr;
        if (!user || !paths || !files) {
            // The controls stay empty; the mode texts read them back.
            ReadControls(Controls{});
            return;
        }
        if (CTzFocus* focus = user->GetFocus()) {
            m_nSecLevel = focus->GetFocusByte();
            m_nScope = int(focus->GetFocusValue());
        }
        std::vector<std::string> groups = m_caller.groups ? *m_caller.groups : tz::dlg::GroupNames(*paths);
        tz::dlg::SortLikeListBox(groups);
        m_groups = groups;
        FillSubjects();
        FillTopics();
        const std::string stored = m_app->GetProfileString(kProfileSection, kProfileKey, m_strRef);
        if (TzIsReferenceName(stored)) m_strRef = stored;
        m_filled = true;
    }

    // The texts of the mode, applied once the window shows.
    void ApplyModeTexts() {
        if (TestFlags(THINK_NODE_MODE)) {
            m_strPhrase.clear();
        } else {
            SetReport(kPhraseHelp);
        }
        WriteControls();
    }

    void Show() {
        TzPostToUiThread([link = m_link] {
            if (!link->widget) return;
            link->widget->show();
            link->widget->raise();
            link->widget->activateWindow();
        });
    }

    void OnCommand(int id, std::unique_ptr<Controls> controls) {
        const Controls read = controls ? *controls : Controls{};
        switch (id) {
            case IDOK: OnOK(read); break;
            case IDCANCEL: OnCancel(); break;
            case IDC_THINK_HELP: TzMessageBox(kHelpBox, MB_OK | MB_ICONINFORMATION); break;
            case IDC_THINK_IN_TZB:
            case IDC_THINK_IN_GROUP:
            case IDC_THINK_IN_SUBJECT: m_nScope = id - IDC_THINK_IN_TZB + 1; break;
            case IDC_THINK_IN_TOPIC:
                m_nScope = 4;
                OnTopicLeft(read);
                break;
            case IDC_THINK_PRIVATE: m_nSecLevel = 1; break;
            case IDC_THINK_SHARE: m_nSecLevel = 2; break;
            case IDC_THINK_PUBLIC: m_nSecLevel = 127; break;
            case IDC_THINK_GROUP: OnGroupChosen(read); break;
            case IDC_THINK_SUBJECT: OnSubjectChosen(read); break;
            case IDC_THINK_TOPIC: OnTopicLeft(read); break;
            case IDC_THINK_REFERENCE: OnReferenceLeft(read); break;
            default: break;
        }
    }

    void OnCancel() {
        if (m_closing) return;
        m_closing = true;
        m_sink->Detach();
        m_link->Release();
        m_owner->PostQuitMessage(0);
        if (m_worker) m_worker.PostThreadMessage(WM_TZ_TASK_COMMAND, TASK_CMD_STOP, 0);
        m_worker = {};
    }

private:
    static std::string Title(const std::string& file) {
        const size_t dot = file.rfind('.');
        return dot != std::string::npos && dot >= 1 ? file.substr(0, dot) : file;
    }
    CTzD* Paths() const { return m_app ? m_app->GetPathTable() : nullptr; }
    CTzF* Files() const { return m_app ? m_app->GetFileTable() : nullptr; }

    void FillSubjects() {
        m_subjects.clear();
        if (CTzD* paths = Paths()) m_subjects = tz::dlg::SubjectNames(*paths, m_strGroup);
        tz::dlg::SortLikeListBox(m_subjects);
    }
    void FillTopics() {
        m_topics.clear();
        if (Paths() && Files())
            m_topics = tz::dlg::TopicTitles(*Files(), tz::dlg::SubjectDirId(*Paths(), m_strSubject));
        tz::dlg::SortLikeListBox(m_topics);
    }

    // Dialog data exchange, controls to members.
    void ReadControls(const Controls& c) {
        m_strPhrase = c.phrase;
        m_strTopic = c.topic;
        m_strGroup = c.group.substr(0, kMaxPlace);
        m_strSubject = c.subject.substr(0, kMaxPlace);
        m_strRef = c.reference;
    }
    // Members to controls; the caption follows the phrase.
    void WriteControls() {
        ViewState v;
        v.caption = m_strPhrase.empty() ? kFilterCaption : kThinkCaption;
        v.phraseEnabled = !m_strPhrase.empty();
        v.phrase = m_strPhrase;
        v.reference = m_strRef;
        if (m_filled) {
            v.groups = {m_groups, tz::dlg::IndexOf(m_groups, m_strGroup), m_strGroup};
            v.subjects = {m_subjects, tz::dlg::IndexOf(m_subjects, m_strSubject), m_strSubject};
            v.topics = {m_topics, tz::dlg::IndexOf(m_topics, m_strTopic), m_strTopic};
            v.level = m_nSecLevel;
            v.scope = m_nScope;
        } else {
            v.level = 0;
            v.scope = 0;
        }
        TzPostToUiThread([link = m_link, v] {
            if (link->widget) link->widget->Apply(v);
        });
    }
    void SetReport(const std::string& text) {
        TzPostToUiThread([link = m_link, text] {
            if (link->widget) link->widget->SetReport(text);
        });
    }

    void OnGroupChosen(const Controls& c) {
        ReadControls(c);
        FillSubjects();
        m_strSubject = m_subjects.empty() ? std::string() : m_subjects.front();
        FillTopics();
        m_strTopic = m_topics.empty() ? std::string() : m_topics.front();
        WriteControls();
    }
    void OnSubjectChosen(const Controls& c) {
        ReadControls(c);
        FillTopics();
        m_strTopic = m_topics.empty() ? std::string() : m_topics.front();
        WriteControls();
    }
    void OnTopicLeft(const Controls& c) {
        m_strTopic = c.topic;
        m_strSubject = c.subjectSelected.empty() ? c.subject.substr(0, kMaxPlace) : c.subjectSelected;
        m_strTopicFile.clear();
        if (Paths() && Files())
            m_strTopicFile = tz::dlg::FindTopicFile(*Files(), tz::dlg::SubjectDirId(*Paths(), m_strSubject), m_strTopic);
    }
    void OnReferenceLeft(const Controls& c) {
        ReadControls(c);
        if (!m_strRef.empty() && TzIsReferenceName(m_strRef) && m_app)
            m_app->WriteProfileString(kProfileSection, kProfileKey, m_strRef);
    }

    void OnOK(const Controls& c) {
        ReadControls(c);
        if (CTzUser* user = m_app ? m_app->GetUser() : nullptr) {
            if (CTzFocus* focus = user->GetFocus()) {
                focus->SetFocusByte(m_nSecLevel);
                focus->SetFocusValue(uint32_t(m_nScope));
            }
        }
        const bool prepared = m_app && TzPrepareReference(*m_app, m_strRef, TestFlags(THINK_NODE_MODE));
        WriteControls();
        if (prepared) StartWorker();
    }

    std::unique_ptr<TzThinkCriteria> Criteria() const {
        auto c = std::make_unique<TzThinkCriteria>();
        c->flags = m_nFlags;
        c->securityLevel = m_nSecLevel;
        c->scope = m_nScope;
        c->phrase = m_strPhrase;
        c->group = m_strGroup;
        c->subject = m_strSubject;
        c->topicFile = m_strTopicFile;
        c->reference = m_strRef;
        c->nodeName = m_strNodeName;
        c->nodeText = m_nodeText;
        return c;
    }

    // Hands the running worker a new pass, or starts one.
    void StartWorker() {
        std::unique_ptr<TzThinkCriteria> criteria = Criteria();
        // A pass still queued when the worker ends goes with its queue.
        if (m_worker && m_worker.PostThreadMessage(WM_TZ_TASK_COMMAND, TASK_CMD_CONTINUE,
                                                   reinterpret_cast<TzLParam>(criteria.get()),
                                                   &TzDeletePayload<TzThinkCriteria>)) {
            criteria.release();
            return;
        }
        auto* worker = new CTzRTask(std::move(criteria), m_sink);
        worker->m_nFlags |= m_nFlags;
        if (TzThreadHandle handle = g_workers.Start(worker)) m_worker = std::move(handle);
    }

    CTzThread* m_owner;
    TzThinkCaller m_caller;
    std::shared_ptr<WindowLink> m_link;
    std::shared_ptr<ReportSink> m_sink;
    CTzApp* m_app;
    bool m_created = false;
    bool m_filled = false;
    bool m_closing = false;
    TzThreadHandle m_worker;
    CTzSDoc m_doc;
    std::vector<std::string> m_groups, m_subjects, m_topics;

    uint8_t m_nSecLevel = 1;
    int m_nScope = 1;
    std::string m_strTopicFile;
    std::string m_strFileName;
    std::string m_strNodeName;
    std::string m_strPhrase;
    std::string m_strTopic;
    std::string m_strGroup;
    std::string m_strSubject;
    uint32_t m_nFlags = 0;
    std::string m_nodeText;
    std::string m_strRef = tz::think::kDefaultReference;
};

// ---------------------------------------------------------------- the task

class CTzThinkTask : public CTzTask {
public:
    CTzThinkTask(TzThinkCaller caller, bool nodeMode) : m_caller(std::move(caller)) {
        m_strName = nodeMode ? "TzThink About Node" : "TzThink About";
        m_nSrvLevel = kTaskLevel;
        m_nFlags = nodeMode ? THINK_NODE_MODE : 0;
    }
    uint32_t m_nFlags = 0;

protected:
    bool InitInstance() override {
        auto dlg = std::make_unique<CTzThinkDlg>(this, m_caller);
        if (!dlg->IsWindow()) return false;
        m_dlg = std::move(dlg);
        m_dlg->OnInitDialog();
        m_dlg->Show();
        if (m_nFlags == THINK_NODE_MODE) {
            m_dlg->ModifyFlags(0, THINK_NODE_MODE);
        } else {
            m_dlg->ModifyFlags(THINK_NODE_MODE, 0);
        }
        CTzApp* app = TzGetApp();
        auto* state = app ? dynamic_cast<CTzBSelf*>(app->GetComponent("TzBMgr")) : nullptr;
        if (state && !state->TestFlags(TZB_THINK_SUBJECT_EXISTS)) TzEnsureThinkSubject(*app);
        m_dlg->ApplyModeTexts();
        return true;
    }
    int ExitInstance() override {
        m_dlg.reset();
        if (CTzApp* app = TzGetApp()) app->RemoveThread(this);
        return CTzTask::ExitInstance();
    }
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override {
        if (message == WM_COMMAND) {
            std::unique_ptr<Controls> controls(reinterpret_cast<Controls*>(lParam));
            if (m_dlg) m_dlg->OnCommand(int(wParam), std::move(controls));
        } else if (message == WM_CLOSE) {
            if (m_dlg) m_dlg->OnCancel();
        } else if (message == WM_TZ_TASK_COMMAND && wParam == TASK_CMD_STOP) {
            PostThreadMessage(WM_CLOSE, 0, 0);
        }
    }

private:
    TzThinkCaller m_caller;
    std::unique_ptr<CTzThinkDlg> m_dlg;
};

}  // namespace

bool TzStartThinkTask(const TzThinkCaller& caller, bool nodeMode) {
    if (g_failNextStart.exchange(false)) return false;
    return static_cast<bool>(g_tasks.Start(new CTzThinkTask(caller, nodeMode)));
}

// The tasks are told to stop; their workers end with them.
bool TzEndThinkTasks(unsigned timeoutMs) {
    const bool tasks = g_tasks.EndAll(timeoutMs);
    return g_workers.WaitAll(timeoutMs) && tasks;
}

void TzFailNextThinkStart() { g_failNextStart = true; }
