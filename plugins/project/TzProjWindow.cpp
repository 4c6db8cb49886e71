#include "TzProjWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QKeySequence>
#include <QShortcut>
#include <QSignalBlocker>

#include <array>
#include <mutex>
#include <utility>

#include "tz/gui/QtUiLoop.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzMessages.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzDlgDdx.h"

namespace {
class TzProjDialog;

// What the window shows of the selector, copied on the owner's thread.
struct TzProjView {
    std::array<TzProjSelector::Combo, kTzCombos> combos;
    std::array<bool, 3> ticks{};
    std::string code1, code2;
    int beeps = 0;
};
}  // namespace

struct TzProjWindow::State {
    std::mutex mutex;
    TzMessageTarget* owner = nullptr;  // null once the owner let go
    std::vector<TzProjAction> actions;
    QPointer<TzProjDialog> dialog;     // user-interface thread only

    void Post(unsigned message, TzProjAction action = {}) {
        std::lock_guard lock(mutex);
        if (!owner) return;
        if (action.run) actions.push_back(std::move(action));
        owner->PostMessage(message, 0, 0);
    }
};

namespace {

void DefaultBeep() { QApplication::beep(); }
TzProjWindow::BeepFn g_beep = &DefaultBeep;

// The dialog's size, 263 by 127 dialog units in the dialog font.
constexpr int kDialogWidth = 395;
constexpr int kDialogHeight = 206;

constexpr int kComboIds[kTzCombos] = {IDC_TZ_PROJ_PROJECT, IDC_TZ_PROJ_TASK, IDC_TZ_PROJ_RECENT};
constexpr int kTickIds[3] = {IDC_TZ_PROJ_ON_BREAK, IDC_TZ_PROJ_RESUME_ACTIVE, IDC_TZ_PROJ_RESUME_RECENT};

class TzProjDialog : public QDialog {
public:
    explicit TzProjDialog(std::shared_ptr<TzProjWindow::State> state) : QDialog(nullptr), m_state(std::move(state)) {
        setObjectName(TzDlgName(IDD_TZ_PROJECT));
        setWindowTitle(QStringLiteral("Select active project and task"));
        auto* grid = new QGridLayout(this);
        const char* labels[kTzCombos] = {"Active project [Ctrl+M]", "Active task", "Recent activity [Ctrl+R/Ctrl+M]"};
        for (int c = 0; c < kTzCombos; ++c) {
            grid->addWidget(new QLabel(QString::fromLatin1(labels[c]), this), c, 0);
            auto* box = Named(new QComboBox(this), kComboIds[c]);
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
            // The combo's width follows the dialog, not its entries.
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(8);
            box->installEventFilter(this);
            box->lineEdit()->installEventFilter(this);
            connect(box, qOverload<int>(&QComboBox::activated), this,
                    [this, c](int index) { Act([c, index](TzProjSelector& s) { s.Choose(c, index); }); });
            connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, c](const QString& text) {
                const std::string typed = TzFromQString(text);
                Act([c, typed](TzProjSelector& s) { s.Type(c, typed); }, false);
            });
            grid->addWidget(box, c, 1);
            m_combos[c] = box;
        }
        const char* ticks[3] = {"On Break", "Resume Active", "Resume Recent"};
        auto* tickRow = new QHBoxLayout;
        for (int t = 0; t < 3; ++t) {
            auto* tick = Named(new QCheckBox(QString::fromLatin1(ticks[t]), this), kTickIds[t]);
            connect(tick, &QCheckBox::clicked, this,
                    [this, t](bool on) { Act([t, on](TzProjSelector& s) { s.SetTick(t, on); }); });
            tickRow->addWidget(tick);
            m_ticks[t] = tick;
        }
        grid->addLayout(tickRow, 3, 0, 1, 2);
        auto* codeRow = new QHBoxLayout;
        codeRow->addWidget(new QLabel(QStringLiteral("Current Focus:"), this));
        const char* codes[2] = {"Project", "Task"};
        for (int k = 0; k < 2; ++k) {
            codeRow->addWidget(new QLabel(QString::fromLatin1(codes[k]), this));
            auto* edit = Named(new QLineEdit(this), k == 0 ? IDC_TZ_PROJ_CODE1 : IDC_TZ_PROJ_CODE2);
            connect(edit, &QLineEdit::textEdited, this, [this, k](const QString& text) {
                const std::string code = TzFromQString(text);
                Act([k, code](TzProjSelector& s) { s.EditCode(k + 1, code); }, false);
            });
            codeRow->addWidget(edit);
            m_codes[k] = edit;
        }
        grid->addLayout(codeRow, 4, 0, 1, 2);
        grid->addLayout(TzOkCancelRow(this, [this] { accept(); }).row, 5, 0, 1, 2);
        Accelerator(Qt::CTRL | Qt::Key_M, kTzComboProject);
        Accelerator(Qt::CTRL | Qt::Key_R, kTzComboRecent);
        resize(kDialogWidth, kDialogHeight);
    }

    void Show(const TzProjView& view) {
        for (int c = 0; c < kTzCombos; ++c) {
            QComboBox* box = m_combos[c];
            const QSignalBlocker block(box);
            const QSignalBlocker blockEdit(box->lineEdit());
            box->clear();
            for (const std::string& entry : view.combos[c].entries) box->addItem(TzToQString(entry));
            box->setCurrentIndex(view.combos[c].selected);
            box->setEditText(TzToQString(view.combos[c].text));
        }
        for (int t = 0; t < 3; ++t) {
            const QSignalBlocker block(m_ticks[t]);
            m_ticks[t]->setChecked(view.ticks[t]);
        }
        SetCode(m_codes[0], view.code1);
        SetCode(m_codes[1], view.code2);
        for (int b = 0; b < view.beeps; ++b) g_beep();
    }

    // OK applies without closing.
    void accept() override { Act([](TzProjSelector& s) { s.Ok(); }); }
    void reject() override { m_state->Post(WM_CLOSE); }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        m_state->Post(WM_CLOSE);
    }
    // Leaving a combo hands its typed text to the selector.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            for (int c = 0; c < kTzCombos; ++c) {
                QComboBox* box = m_combos[c];
                if (watched != box && watched != box->lineEdit()) continue;
                if (box->hasFocus() || box->lineEdit()->hasFocus()) break;
                Act([c](TzProjSelector& s) { s.Leave(c); });
                break;
            }
        }
        return QDialog::eventFilter(watched, event);
    }

private:
    // The key moves the focus to the combo, its text selected.
    void Accelerator(QKeySequence key, int combo) {
        new QShortcut(key, this, [this, combo] {
            m_combos[combo]->setFocus(Qt::ShortcutFocusReason);
            m_combos[combo]->lineEdit()->selectAll();
        });
    }
    template <class W>
    W* Named(W* widget, int id) {
        widget->setObjectName(TzCtrlName(id));
        return widget;
    }
    static void SetCode(QLineEdit* edit, const std::string& code) {
        const QSignalBlocker block(edit);
        if (TzFromQString(edit->text()) != code) edit->setText(TzToQString(code));
    }
    void Act(std::function<void(TzProjSelector&)> run, bool show = true) {
        m_state->Post(WM_TZ_PROJ_ACTION, TzProjAction{std::move(run), show});
    }

    std::shared_ptr<TzProjWindow::State> m_state;
    std::array<QComboBox*, kTzCombos> m_combos{};
    std::array<QCheckBox*, 3> m_ticks{};
    std::array<QLineEdit*, 2> m_codes{};
};

}  // namespace

TzProjWindow::BeepFn TzProjWindow::SetBeep(BeepFn beep) {
    return std::exchange(g_beep, beep ? beep : &DefaultBeep);
}

std::shared_ptr<TzProjWindow> TzProjWindow::Create(TzMessageTarget* owner) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    auto state = std::make_shared<State>();
    state->owner = owner;
    if (!TzPostToUiThread([state] {
            state->dialog = new TzProjDialog(state);
            state->dialog->show();
            state->dialog->activateWindow();
        }))
        return nullptr;
    return std::make_shared<TzProjWindow>(state);
}

void TzProjWindow::Show(const TzProjSelector& selector, int beeps) {
    auto view = std::make_shared<TzProjView>();
    for (int c = 0; c < kTzCombos; ++c) view->combos[c] = selector.GetCombo(c);
    for (int t = 0; t < 3; ++t) view->ticks[t] = selector.Tick(t);
    view->code1 = selector.Code1();
    view->code2 = selector.Code2();
    view->beeps = beeps;
    auto state = m_state;
    TzPostToUiThread([state, view] {
        if (state->dialog) state->dialog->Show(*view);
    });
}

std::vector<TzProjAction> TzProjWindow::TakeActions() {
    std::lock_guard lock(m_state->mutex);
    return std::exchange(m_state->actions, {});
}

void TzProjWindow::Destroy() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->owner = nullptr;
        m_state->actions.clear();
    }
    auto state = m_state;
    TzPostToUiThread([state] {
        if (state->dialog) state->dialog->deleteLater();
    });
}
