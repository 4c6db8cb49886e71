#include "TzSpellCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <map>
#include <string>

#include "TzDialogTask.h"
#include "tz/core/TzD.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzVoice.h"
#include "tz/core/TzWords.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgDdx.h"
#include "tz/ui/textview/TzSView.h"

namespace {

constexpr unsigned kSpellStepMsg = 0x81F9;
constexpr uint32_t kStateReady = 0;
constexpr uint32_t kStateReplace = 1;
constexpr uint32_t kStateStop = 2;
constexpr const char* kInvalid = "invalid";
constexpr const char* kGeneralFile = "GenWords.WL1";
constexpr const char* kAuxFile = "AUXWords.WL1";

QString Q(const std::string& text) { return TzToQString(text); }

CTzWords* WordList(CTzApp* app, const char* name) {
    return app ? dynamic_cast<CTzWords*>(app->GetComponent(name)) : nullptr;
}

// The running spell-check task of each view, by the view. User-interface
// thread only; an entry whose view has gone or whose dialog has ended is
// not running.
struct SpellEntry {
    TzViewHandle view;
    TzThreadHandle task;
    int serial = 0;
};
std::map<CTzSView*, SpellEntry> g_spellTasks;
int g_spellSerial = 0;

bool SpellRunning(CTzSView* view) {
    auto it = g_spellTasks.find(view);
    if (it == g_spellTasks.end()) return false;
    if (it->second.view.Get() == view && it->second.task.IsRunning()) return true;
    g_spellTasks.erase(it);
    return false;
}

void ForgetSpellTask(CTzSView* view, int serial) {
    auto it = g_spellTasks.find(view);
    if (it != g_spellTasks.end() && it->second.serial == serial) g_spellTasks.erase(it);
}

// True for an address the browser may be given: "http://" or "https://".
bool IsWebAddress(const std::string& address) {
    const QUrl url(Q(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty() &&
           address.find_first_of(" \t\r\n\"'") == std::string::npos;
}

// ---------------------------------------------------------------- the dialog

class CTzWordsDlg : public TzTaskDialog {
public:
    CTzWordsDlg(const TzThreadHandle& task, CTzSView* view, int serial, CTzWords* general, CTzWords* aux)
        : TzTaskDialog(task), m_app(TzGetApp()), m_view(view), m_viewKey(view), m_serial(serial),
          m_general(general), m_aux(aux), m_current(general) {
        setObjectName(TzDlgName(IDD_TZ_SPELL));
        setWindowTitle(QStringLiteral("Spell Check"));
        BuildControls();
        // A view that closes ends its spell check.
        if (QWidget* widget = m_view.Widget())
            connect(widget, &QObject::destroyed, this, [this] { Stop(); });
        OnInitDialog();
    }

    void OnTaskCommand(unsigned command) override {
        if (command != TASK_CMD_CONTINUE) return;
        CTzSView* view = m_view.Get();
        if (!view || view->m_spellMsg.m_nType == kStateStop) {
            Finish();
            return;
        }
        m_word->setText(Q(view->m_spellMsg.m_strText));
        view->m_spellMsg.m_nType = kStateReady;
        Refresh();
    }

protected:
    void OnCancel() override {
        Tell(kStateStop, nullptr);
        Finish();
    }

private:
    // ---- the window
    QCheckBox* Check(int id, const char* text) {
        auto* box = TzNamed(new QCheckBox(QString::fromLatin1(text), this), id);
        connect(box, &QCheckBox::clicked, this, [this, id](bool checked) { OnCheck(id, checked); });
        return box;
    }
    QPushButton* Button(int id, const char* text) {
        auto* button = TzNamed(new QPushButton(QString::fromLatin1(text), this), id);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] { OnButton(id); });
        return button;
    }
    QLineEdit* Edit(int id) { return TzNamed(new QLineEdit(this), id); }

    void BuildControls() {
        m_word = Edit(IDC_SPELL_WORD);
        m_dictWord = Edit(IDC_SPELL_DICT_WORD);
        m_count = Edit(IDC_SPELL_COUNT);
        m_count->setReadOnly(true);
        m_wordMatches = Check(IDC_SPELL_WORD_MATCHES, "Word matches");
        m_caseMatches = Check(IDC_SPELL_CASE_MATCHES, "Case Matches");
        m_add = Check(IDC_SPELL_ADD, "Add to Dictionary");
        m_remove = Check(IDC_SPELL_REMOVE, "Remove from Dictionary");
        m_useAux = Check(IDC_SPELL_AUX, "Check Aux Dictionary");
        m_all = Check(IDC_SPELL_ALL, "Check All Words");
        m_removeContinue = Check(IDC_SPELL_REMOVE_CONTINUE, "Remove/Continue");
        m_both = Check(IDC_SPELL_BOTH, "Check Both Dictionaries");
        m_replace = Check(IDC_SPELL_REPLACE, "Replace word");
        m_subject = TzNamed(new QComboBox(this), IDC_SPELL_SUBJECT);
        m_type = TzNamed(new QComboBox(this), IDC_SPELL_TYPE);
        m_dictName = TzNamed(new QLabel(this), IDC_SPELL_DICT_NAME);

        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel(QStringLiteral("Word being checked"), this), 0, 0);
        grid->addWidget(m_word, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Word in Dictionary"), this), 1, 0);
        grid->addWidget(m_dictWord, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("Word Count"), this), 2, 0);
        grid->addWidget(m_count, 2, 1);
        grid->addWidget(new QLabel(QStringLiteral("Subject to Process"), this), 3, 0);
        grid->addWidget(m_subject, 3, 1);
        grid->addWidget(new QLabel(QStringLiteral("Dictionary Type"), this), 4, 0);
        grid->addWidget(m_type, 4, 1);
        grid->addWidget(new QLabel(QStringLiteral("Dictionary Name"), this), 5, 0);
        grid->addWidget(m_dictName, 5, 1);

        auto* boxes = new QGridLayout;
        QCheckBox* order[] = {m_wordMatches, m_caseMatches, m_add,  m_remove,         m_replace,
                              m_useAux,      m_all,         m_both, m_removeContinue};
        for (int i = 0; i < int(std::size(order)); ++i) boxes->addWidget(order[i], i % 5, i / 5);

        auto* buttons = new QHBoxLayout;
        QPushButton* ok = Button(IDOK, "OK");
        ok->setDefault(true);
        buttons->addWidget(ok);
        buttons->addWidget(Button(IDCANCEL, "Cancel"));
        buttons->addWidget(Button(IDC_SPELL_REPLACE_DICT, "Replace from Dictionary"));
        m_speak = Button(IDC_SPELL_SPEAK, "Speak Word");
        m_lookup = Button(IDC_SPELL_LOOKUP, "Look Up Online");
        buttons->addWidget(m_speak);
        buttons->addWidget(m_lookup);
        buttons->addWidget(Button(IDC_SPELL_ANALYZE, "Analyze"));
        buttons->addWidget(Button(IDC_SPELL_DISPLAY, "Display Words"));

        auto* layout = new QVBoxLayout(this);
        layout->addLayout(grid);
        layout->addLayout(boxes);
        layout->addLayout(buttons);

        connect(m_word, &QLineEdit::textChanged, this, [this] { Refresh(); });
        connect(m_type, &QComboBox::activated, this, [this] { OnTypeChosen(); });
        connect(m_subject, &QComboBox::activated, this, [this] { OnSubjectChosen(); });
    }

    // ---- initialisation and refresh
    void OnInitDialog() {
        if (CTzD* paths = m_app ? m_app->GetPathTable() : nullptr) {
            for (int n = 1; CTzSLE* subject = paths->GetSubjectAt(n); ++n) m_subject->addItem(Q(subject->m_strSubject));
        }
        const bool support = m_app && m_app->IsOpt(TZOPT_SUPPORT);
        m_all->setEnabled(support);
        m_removeContinue->setEnabled(support);
        m_useAux->setChecked(TestState(kSpellStateAux));
        m_all->setChecked(TestState(kSpellStateAll));
        m_both->setChecked(TestState(kSpellStateBoth));
        if (m_useAux->isChecked() && m_aux) m_current = m_aux;
        for (const char* type : {kGeneralFile, kAuxFile, "HLSWords.WL1", "USRWords.WL1"}) m_type->addItem(type);
        if (m_app && m_app->IsOpt(TZOPT_PRODUCTION)) m_type->addItem("DevWords.WL1");
        if (m_current) {
            if (CTzSView* view = m_view.Get()) m_word->setText(Q(view->m_spellMsg.m_strText));
            const int at = m_subject->findText(Q(m_current->GetSubjectName()));
            m_subject->setCurrentIndex(at >= 0 ? at : 0);
        }
        if (!m_aux) m_useAux->setEnabled(false);
        CTzVoice* voice = m_app ? m_app->GetVoice() : nullptr;
        m_speak->setEnabled(voice && voice->IsActive());
        m_lookup->setEnabled(!LookupAddress().empty());
        Refresh();
    }

    void Refresh() {
        if (!m_current) return;
        m_dictName->setText(m_current == m_aux ? QStringLiteral("Auxiliary") : QStringLiteral("General"));
        const std::string word = TzText(m_word);
        std::string found;
        size_t count = 0;
        std::string subject;
        {
            const auto lock = m_current->Lock();
            CTzEList::Position pos;
            if (const CTzItem* item = m_current->FindNearest(word, pos)) found = item->m_strKey;
            count = m_current->GetCount();
            subject = m_current->GetSubjectName();
        }
        m_dictWord->setText(Q(found));
        m_wordMatches->setChecked(!found.empty() && TzKeyCompare(found, word) == 0);
        m_caseMatches->setChecked(!found.empty() && found == word);
        m_count->setText(QString::number(count));
        SelectOrInvalid(m_subject, subject);
        SelectOrInvalid(m_type, m_current->GetFileName());
        m_type->setEnabled(m_useAux->isChecked());
    }

    static void SelectOrInvalid(QComboBox* combo, const std::string& text) {
        int at = combo->findText(Q(text));
        if (at < 0) {
            at = combo->findText(QString::fromLatin1(kInvalid));
            if (at < 0) {
                combo->addItem(QString::fromLatin1(kInvalid));
                at = combo->count() - 1;
            }
        }
        combo->setCurrentIndex(at);
    }

    // ---- commands
    void OnCheck(int id, bool checked) {
        switch (id) {
            case IDC_SPELL_ADD:
                if (checked) ChangeList([this] { m_current->AddKey(TzText(m_word), TZW_USER_ADDED); });
                break;
            case IDC_SPELL_REMOVE:
                if (checked) RemoveShownWord();
                break;
            case IDC_SPELL_REMOVE_CONTINUE:
                if (checked && m_wordMatches->isChecked() && m_caseMatches->isChecked()) RemoveShownWord();
                break;
            case IDC_SPELL_AUX:
                m_current = checked && m_aux ? m_aux : m_general;
                Refresh();
                SetState(kSpellStateAux, checked);
                break;
            case IDC_SPELL_ALL: SetState(kSpellStateAll, checked); break;
            case IDC_SPELL_BOTH: SetState(kSpellStateBoth, checked); break;
            case IDC_SPELL_REPLACE:
                if (checked) {
                    const std::string word = TzText(m_word);
                    Tell(kStateReplace, &word);
                }
                break;
            default: break;
        }
        // The action boxes act once and clear themselves.
        for (QCheckBox* action : {m_add, m_remove, m_removeContinue, m_replace}) action->setChecked(false);
        if (id == IDC_SPELL_ADD || id == IDC_SPELL_REMOVE || id == IDC_SPELL_REMOVE_CONTINUE) Refresh();
    }

    void OnButton(int id) {
        switch (id) {
            case IDOK: Tell(kStateReady, nullptr, false); break;
            case IDCANCEL: Stop(); break;
            case IDC_SPELL_REPLACE_DICT: {
                const std::string word = TzText(m_dictWord);
                Tell(kStateReplace, &word);
                break;
            }
            case IDC_SPELL_SPEAK:
                if (CTzVoice* voice = m_app ? m_app->GetVoice() : nullptr) voice->SpeakText(TzText(m_word));
                break;
            case IDC_SPELL_LOOKUP: LookUpOnline(); break;
            case IDC_SPELL_ANALYZE:
                if (m_current) m_current->ShowStatistics();
                break;
            case IDC_SPELL_DISPLAY:
                if (m_app) {
                    CTzNetMsg msg;
                    m_app->CallDll2("TzBDLL08", "ShowWords", &msg, nullptr);
                }
                break;
            default: break;
        }
    }

    void ChangeList(const std::function<void()>& change) {
        if (!m_current) return;
        const auto lock = m_current->Lock();
        change();
        m_current->SetModified(true);
    }
    void RemoveShownWord() {
        ChangeList([this] {
            CTzEList::Position pos;
            m_current->RemoveKey(TzText(m_dictWord), pos);
        });
    }

    void OnTypeChosen() {
        if (!m_current) return;
        if (m_useAux->isChecked() && m_type->currentText() == QString::fromLatin1(kGeneralFile))
            m_type->setCurrentIndex(m_type->findText(QString::fromLatin1(kAuxFile)));
        const std::string name = TzText(m_type);
        if (name != m_current->GetFileName() && name != kInvalid) m_current->SetAuxWordsFile(name);
        Refresh();
    }
    void OnSubjectChosen() {
        if (!m_current) return;
        m_current->SetSubjectName(TzText(m_subject));
        m_current->SetModified(true);
    }

    // ---- the view's side
    // Writes the record (state, and the text when given) and tells the view.
    // Nothing once the view has gone.
    void Tell(uint32_t state, const std::string* text, bool setState = true) {
        CTzSView* view = m_view.Get();
        if (!view) return;
        if (text) view->m_spellMsg.m_strText = *text;
        if (setState) view->m_spellMsg.m_nType = state;
        view->PostMessage(kSpellStepMsg, 0, 0);
    }
    void Finish() {
        ForgetSpellTask(m_viewKey, m_serial);
        EndTask();
    }

    // ---- settings and services
    bool TestState(uint32_t bit) const {
        CTzParm* parm = m_app ? m_app->GetParm() : nullptr;
        return parm && parm->TestSystemState(bit);
    }
    void SetState(uint32_t bit, bool on) {
        if (CTzParm* parm = m_app ? m_app->GetParm() : nullptr) parm->SetSystemState(on ? 0 : bit, on ? bit : 0, 0);
    }
    std::string LookupAddress() const {
        return m_app ? m_app->GetProfileString(kSpellLookupSection, kSpellLookupKey, "") : std::string();
    }
    // Opens the configured address (with the word for "%s") in the browser
    // through the main frame; only web addresses are passed on.
    void LookUpOnline() {
        std::string address = LookupAddress();
        const size_t at = address.find("%s");
        if (at != std::string::npos)
            address.replace(at, 2, TzFromQString(QString::fromLatin1(QUrl::toPercentEncoding(Q(TzText(m_word))))));
        CTzMFrame* frame = m_app ? m_app->GetMainFrame() : nullptr;
        if (!frame || address.empty()) return;
        if (!IsWebAddress(address)) {
            m_app->LogMsg("VAE280 Dictionary address refused: '" + address + "'.", 2);
            return;
        }
        frame->RunWebBrowser(address);
    }

    CTzApp* m_app;
    TzViewHandle m_view;
    CTzSView* m_viewKey;
    int m_serial;
    CTzWords* m_general;
    CTzWords* m_aux;
    CTzWords* m_current;

    QLineEdit* m_word = nullptr;
    QLineEdit* m_dictWord = nullptr;
    QLineEdit* m_count = nullptr;
    QCheckBox* m_wordMatches = nullptr;
    QCheckBox* m_caseMatches = nullptr;
    QCheckBox* m_add = nullptr;
    QCheckBox* m_remove = nullptr;
    QCheckBox* m_useAux = nullptr;
    QCheckBox* m_all = nullptr;
    QCheckBox* m_removeContinue = nullptr;
    QCheckBox* m_both = nullptr;
    QCheckBox* m_replace = nullptr;
    QComboBox* m_subject = nullptr;
    QComboBox* m_type = nullptr;
    QLabel* m_dictName = nullptr;
    QPushButton* m_speak = nullptr;
    QPushButton* m_lookup = nullptr;
};

}  // namespace

int TzCheckSpelling(CTzSView& view) {
    CTzSView* key = &view;
    if (SpellRunning(key)) {
        SpellEntry& entry = g_spellTasks[key];
        entry.task.PostThreadMessage(WM_TZ_TASK_COMMAND, TASK_CMD_CONTINUE, 0);
        return 11;
    }
    CTzApp* app = TzGetApp();
    if (!WordList(app, "TzWords")) return -11;
    const int serial = ++g_spellSerial;
    TzViewHandle handle(key);
    TzThreadHandle task = TzStartDialogTask("CheckSpelling", [handle, serial](const TzThreadHandle& self) -> TzTaskDialog* {
        CTzApp* app = TzGetApp();
        CTzWords* general = WordList(app, "TzWords");
        CTzSView* view = handle.Get();
        if (!general || !view) return nullptr;
        return new CTzWordsDlg(self, view, serial, general, WordList(app, "TzAuxWords"));
    });
    if (!task) return -2;
    g_spellTasks[key] = SpellEntry{handle, task, serial};
    view.m_spellMsg.m_nType = kStateReady;
    return 11;
}
