// The focus bar's widgets and how their notifications reach the commands.
#include "tz/ui/frame/TzFocusBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <array>

#include <strings.h>

#include "tz/gui/Bars.h"
#include "tz/gui/ComboBox.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/gui/View.h"
#include "tz/kb/TzMessages.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/platform/Text.h"

namespace {

// A button runs as its own command, so that its update rule decides.
void Route(CMDIFrameWnd* main, unsigned control, unsigned code) {
    if (code == BN_CLICKED && (control == IDC_FOCUS_LOAD_CHANGES || control == IDC_FOCUS_HIDE_SUBJECT)) {
        main->RunCommand(control);
        return;
    }
    main->OnCmdMsg(TzControlNotification(control, code), TzCmdCall::Run, nullptr);
}

// Hands a notification of one of the bar's controls to the main window's
// routing. Nothing while the control is hidden or not in the main window
// (focus moves while widgets are taken down).
void Notify(QWidget* control, unsigned id, unsigned code) {
    CMDIFrameWnd* main = AfxGetMainWnd();
    if (!main || !control->isVisible() || !main->GetWidget() || control->window() != main->GetWidget()) return;
    Route(main, id, code);
}

// Return, Enter and Escape with no modifier but the keypad's: the keys of
// the box's own choice while it has the focus.
bool IsChoiceKey(const QKeyEvent& key) {
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Escape;
}

// An editable box that tells when its list drops down and when it gains or
// loses the keyboard focus (not when its own list takes the focus).
// Return, Enter and Escape are the main window's accelerators too (the node
// view's follow-link and step-back keys); while the box or its open list has
// the focus they are the box's: the open list chooses or closes, and the
// closed box chooses what it shows (Return) or puts back the text it had
// (Escape).
class TzFocusCombo : public QComboBox {
public:
    TzFocusCombo(QWidget* parent, unsigned id) : QComboBox(parent), m_id(id) {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        setMinimumContentsLength(8);
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // After the list's own filter, which view() installs: this one runs
        // first.
        view()->installEventFilter(this);
        connect(this, &QComboBox::activated, this, [this](int) { Chosen(); });
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) { Notify(this, m_id, CBN_EDITUPDATE); });
    }
    void showPopup() override {
        Notify(this, m_id, CBN_DROPDOWN);
        QComboBox::showPopup();
    }

protected:
    // The box itself has the keyboard focus (its edit field is only shown
    // in it and gets its events from it): its focus changes and keys come
    // here.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            FocusChanged(*static_cast<QFocusEvent*>(event));
        return TakeChoiceKey(event) || QComboBox::event(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The open list acts on the key when it is offered to it ahead of the
        // accelerators (it chooses the highlighted item, or closes), in its
        // own filter, which runs next: here the key is only claimed.
        if (watched == view() && event->type() == QEvent::ShortcutOverride &&
            IsChoiceKey(*static_cast<QKeyEvent*>(event)))
            event->accept();
        return QComboBox::eventFilter(watched, event);
    }

private:
    // Return, Enter and Escape in the closed box: claimed ahead of the
    // accelerators, then acted on here (the edit field does not see them,
    // so its own Return handling does not choose a second time).
    bool TakeChoiceKey(QEvent* event) {
        const bool press = event->type() == QEvent::KeyPress;
        if (!press && event->type() != QEvent::ShortcutOverride) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!IsChoiceKey(*key)) return false;
        event->accept();
        if (press && key->key() == Qt::Key_Escape) PutBackText();
        else if (press) ChooseShown();
        return true;
    }
    // Not when the box's own list takes or gives back the focus.
    void FocusChanged(const QFocusEvent& focus) {
        if (focus.reason() == Qt::PopupFocusReason) return;
        if (focus.gotFocus()) m_kept = currentText();
        Notify(this, m_id, focus.gotFocus() ? CBN_SETFOCUS : CBN_KILLFOCUS);
    }
    // An item was chosen, from the list or by Return.
    void Chosen() {
        m_kept = currentText();
        Notify(this, m_id, CBN_SELENDOK);
    }
    // Return: the item the box shows is chosen as from the list. A text that
    // is no item (a new name) is handled as when the box is left: the view
    // takes the focus.
    void ChooseShown() {
        const int shown = findText(currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (shown >= 0) {
            setCurrentIndex(shown);
            Chosen();
            return;
        }
        CMDIFrameWnd* main = AfxGetMainWnd();
        CView* view = main ? main->GetActivatedView() : nullptr;
        if (view && view->GetWidget() && view->GetWidget()->isVisible())
            view->GetWidget()->setFocus(Qt::OtherFocusReason);
        else clearFocus();
    }
    // Escape: the text the box had when it took the focus, or its last
    // choice, comes back, and what was typed is given up.
    void PutBackText() {
        if (currentText() != m_kept) setEditText(m_kept);
        lineEdit()->selectAll();
        Notify(this, m_id, CBN_SELENDCANCEL);
    }

    unsigned m_id;
    QString m_kept;
};

// The bar's content: it owns the windows of its boxes and buttons, which
// go with it.
class TzFocusBarWidget : public QWidget {
public:
    std::array<CComboBox, 3> boxes;
    std::array<CWnd, 2> buttons;
};


}  // namespace

bool TzCreateFocusBar(CMDIFrameWnd* frame, CDialogBar& bar) {
    if (!frame || bar.IsWindow()) return false;
    auto* content = new TzFocusBarWidget;
    // The bar never widens the main window: what does not fit is cut.
    content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    content->setMinimumWidth(1);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(4, 1, 4, 1);
    if (!bar.Create(frame, content, CBRS_TOP, TZ_ID_FOCUSBAR)) {
        delete content;
        return false;
    }
    struct Box {
        const char* label;
        unsigned id;
    };
    const Box boxes[] = {{"Group", IDC_FOCUS_GROUP}, {"Subject", IDC_FOCUS_SUBJECT}, {"Topic", IDC_FOCUS_TOPIC}};
    for (size_t n = 0; n < 3; ++n) {
        row->addWidget(new QLabel(QString::fromLatin1(boxes[n].label), content));
        auto* box = new TzFocusCombo(content, boxes[n].id);
        box->setObjectName(QStringLiteral("TzFocus%1").arg(boxes[n].id));
        content->boxes[n].AttachWidget(box, &bar, boxes[n].id);
        row->addWidget(box);
    }
    const Box buttons[] = {{"Hide Subject", IDC_FOCUS_HIDE_SUBJECT}, {"Load Changes", IDC_FOCUS_LOAD_CHANGES}};
    for (size_t n = 0; n < 2; ++n) {
        auto* button = new QPushButton(QString::fromLatin1(buttons[n].label), content);
        button->setObjectName(QStringLiteral("TzFocus%1").arg(buttons[n].id));
        const unsigned id = buttons[n].id;
        QObject::connect(button, &QPushButton::clicked, button, [button, id] { Notify(button, id, BN_CLICKED); });
        content->buttons[n].AttachWidget(button, &bar, id);
        row->addWidget(button);
    }
    row->addStretch(1);
    bar.ShowWindow(SW_HIDE);
    return true;
}

CWnd* TzFindFocusBar() {
    CMDIFrameWnd* main = AfxGetMainWnd();
    return main ? main->GetDescendantWindow(TZ_ID_FOCUSBAR) : nullptr;
}

// Qt names the widget that gets the focus before it tells the one that
// loses it.
bool TzFocusInBar() {
    CWnd* bar = TzFindFocusBar();
    QWidget* widget = bar ? bar->GetWidget() : nullptr;
    QWidget* focus = QApplication::focusWidget();
    return widget && focus && widget->isAncestorOf(focus);
}

CComboBox* TzFocusBox(CWnd* bar, unsigned id) {
    return bar ? dynamic_cast<CComboBox*>(bar->GetDescendantWindow(id)) : nullptr;
}

std::string TzFocusBoxText(CWnd* bar, unsigned id) {
    CComboBox* box = TzFocusBox(bar, id);
    QComboBox* combo = box ? box->GetComboBox() : nullptr;
    return combo ? TzFromQString(combo->currentText()) : std::string();
}

std::string TzFocusBoxSelected(CWnd* bar, unsigned id) {
    CComboBox* box = TzFocusBox(bar, id);
    QComboBox* combo = box ? box->GetComboBox() : nullptr;
    return combo ? box->GetLBText(combo->currentIndex()) : std::string();
}

bool TzFocusBoxHasItem(CComboBox& box, const std::string& text) {
    for (int n = 0; n < box.GetCount(); ++n) {
        if (box.GetLBText(n) == text) return true;
    }
    return false;
}

void TzFillFocusBox(CComboBox& box, std::vector<std::string> names) {
    QComboBox* combo = box.GetComboBox();
    if (!combo) return;
    const QString edit = combo->currentText();
    const std::string text = TzFromQString(edit);
    std::stable_sort(names.begin(), names.end(), tz::LessNoCase);
    const QSignalBlocker quiet(combo);
    box.ResetContent();
    // All items in one call; an item whose shown text does not give back its
    // bytes keeps them as its data, as CComboBox::AddString does.
    QStringList shown;
    shown.reserve(qsizetype(names.size()));
    for (const std::string& name : names) shown.append(TzToQString(name));
    combo->addItems(shown);
    int current = -1;
    for (size_t n = 0; n < names.size(); ++n) {
        if (TzFromQString(shown[qsizetype(n)]) != names[n])
            combo->setItemData(int(n), QByteArray(names[n].data(), qsizetype(names[n].size())), Qt::UserRole);
        if (current < 0 && names[n] == text) current = int(n);
    }
    if (current >= 0 || names.empty()) {
        combo->setCurrentIndex(current);
        combo->setEditText(edit);
    } else {
        combo->setCurrentIndex(0);
    }
}

void TzShowFocusBarPlace(const std::string& group, const std::string& subject, const std::string& topic) {
    CWnd* bar = TzFindFocusBar();
    const std::pair<unsigned, const std::string*> texts[] = {
        {IDC_FOCUS_GROUP, &group}, {IDC_FOCUS_SUBJECT, &subject}, {IDC_FOCUS_TOPIC, &topic}};
    for (const auto& [id, text] : texts) {
        CComboBox* box = TzFocusBox(bar, id);
        QComboBox* combo = box ? box->GetComboBox() : nullptr;
        if (!combo) continue;
        const QSignalBlocker quiet(combo);
        combo->setEditText(TzToQString(*text));
    }
}

void TzUpdateFocusBarButtons() {
    CMDIFrameWnd* main = AfxGetMainWnd();
    CWnd* bar = TzFindFocusBar();
    if (!main || !bar) return;
    for (unsigned id : {IDC_FOCUS_HIDE_SUBJECT, IDC_FOCUS_LOAD_CHANGES}) {
        CWnd* button = bar->GetDescendantWindow(id);
        if (!button || !button->GetWidget()) continue;
        const CCmdUI state = main->QueryCommand(id);
        button->GetWidget()->setEnabled(state.m_bEnabled);
    }
}

bool TzOfferTableRebuild() {
    const std::string question =
        "VBS264 The Knowledge Base structure has been modified"
        "\n\tThe TzB Tables should be re-built."
        "\n\tThis may require a few minutes."
        "\n\tIs it OK to rebuild now?";
    if (TzMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    CMDIFrameWnd* main = AfxGetMainWnd();
    return main && main->PostMessage(WM_TZ_BUILD_TABLES, 0, 0);
}
