#include "TzFormView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "TzAddKW.h"
#include "TzRefSheetModel.h"
#include "TzRefText.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSaveQuestion.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"

namespace {

constexpr TzLParam kKWTreeHintBit = TzLParam(kRefHintKWTree) << 16;

}  // namespace

TZ_IMPLEMENT_DYNCREATE(CTzFormView, CView)

TZ_BEGIN_MESSAGE_MAP(CTzFormView, CView)
    TZ_ON_COMMAND(32986, OnCommitReference)
    TZ_ON_COMMAND(32993, OnNewReference)
    TZ_ON_COMMAND(33010, OnEditKeywordTree)
TZ_END_MESSAGE_MAP()

const std::vector<CTzFormView::Control>& CTzFormView::Controls() {
    static const std::vector<Control> controls = {
        {1191, "Item is deleted", kDeletedField, kCheck},
        {1178, "Item is selected", kSelectedField, kCheck},
        {1152, "Reference type", 1, kCombo},
        {1190, "Reference Key", 2, kEdit},
        {1148, "Ref Number", kRefNoField, kRefNumber},
        {1021, "Title", 3, kMultiLine},
        {1102, "Author(s) *", 4, kMultiLine},
        {1153, "Keywords *", 8, kEdit},
        {1170, "Journal/Conference", 16, kEdit},
        {1159, "Volume", 20, kEdit},
        {1158, "Number", 22, kEdit},
        {1173, "Pages", 19, kEdit},
        {1149, "Month", 6, kEdit},
        {1150, "Year", 5, kEdit},
        {1151, "Language", 7, kEdit},
        {1171, "Book Title", 17, kEdit},
        {1103, "Editor", 15, kEdit},
        {1168, "Publisher", 14, kEdit},
        {1169, "Address", 13, kMultiLine},
        {1172, "Report Type", 18, kEdit},
        {1160, "Edition", 23, kEdit},
        {1162, "Chapter", 24, kEdit},
        {1161, "Series", 21, kEdit},
        {1164, "Location", 28, kEdit},
        {1166, "Library Call #", 29, kEdit},
        {1156, "Refers To", 11, kMultiLine},
        {1157, "Referenced By", 12, kMultiLine},
        {1163, "Organization", 25, kEdit},
        {1165, "Institution", 26, kEdit},
        {1167, "School", 27, kEdit},
        {1234, "Email", 30, kEdit},
        {1235, "URL", 31, kEdit},
        {1154, "Notes", 10, kMultiLine},
        {1155, "Abstract", 9, kMultiLine},
    };
    return controls;
}

CTzFormView::CTzFormView() : m_pApp(TzGetApp()) {}

CTzRefDocument* CTzFormView::GetRefDoc() const { return dynamic_cast<CTzRefDocument*>(GetDocument()); }

bool CTzFormView::IsReadOnly() const {
    CTzRefDocument* doc = GetRefDoc();
    return !doc || doc->IsReadOnly();
}

QWidget* CTzFormView::GetControl(unsigned id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QWidget* CTzFormView::CreateViewWidget(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(TzDlgName(181));
    scroll->setWidgetResizable(true);
    auto* form = new QWidget;
    auto* outer = new QVBoxLayout(form);
    auto* buttons = new QHBoxLayout;
    const struct {
        unsigned id;
        const char* text;
    } commands[] = {{32960, "Previous Reference"}, {32959, "Next Reference"}, {32993, "New Reference"},
                    {32986, "Save Changes"}};
    for (const auto& c : commands) {
        auto* button = new QPushButton(QString::fromLatin1(c.text), form);
        button->setObjectName(TzCtrlName(int(c.id)));
        const unsigned id = c.id;
        QObject::connect(button, &QPushButton::clicked, button, [this, id] { RunCommand(id); });
        buttons->addWidget(button);
        m_controls[c.id] = button;
    }
    outer->addLayout(buttons);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const Control& c : Controls()) {
        QWidget* control = nullptr;
        switch (c.kind) {
            case kCheck:
                control = new QCheckBox(QString::fromLatin1(c.label), form);
                break;
            case kCombo: {
                auto* combo = new QComboBox(form);
                combo->setEditable(true);
                combo->setInsertPolicy(QComboBox::NoInsert);
                control = combo;
                break;
            }
            case kMultiLine: {
                auto* edit = new QPlainTextEdit(form);
                edit->setTabChangesFocus(true);
                edit->setFixedHeight(48);
                control = edit;
                break;
            }
            case kRefNumber: {
                auto* edit = new QLineEdit(form);
                edit->setReadOnly(true);
                control = edit;
                break;
            }
            case kEdit:
                control = new QLineEdit(form);
                break;
        }
        control->setObjectName(TzCtrlName(int(c.id)));
        if (c.kind != kCheck) grid->addWidget(new QLabel(QString::fromLatin1(c.label), form), row, 0);
        grid->addWidget(control, row, 1);
        m_controls[c.id] = control;
        ++row;
    }
    outer->addLayout(grid);
    outer->addWidget(new QLabel(QStringLiteral("* Use semicolon to separate fields"), form));
    scroll->setWidget(form);
    scroll->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(scroll, &QWidget::customContextMenuRequested, scroll,
                     [this, scroll](const QPoint& pos) { OnContextMenu(scroll->mapToGlobal(pos)); });
    return scroll;
}

std::string& CTzFormView::Member(int field) { return m_values.texts[size_t(field - 1)]; }

bool CTzFormView::ControlsToMembers() {
    for (const Control& c : Controls()) {
        QWidget* w = GetControl(c.id);
        if (c.kind == kCheck) {
            (c.field == kDeletedField ? m_values.deleted : m_values.selected) =
                static_cast<QCheckBox*>(w)->isChecked() ? 1 : 0;
            continue;
        }
        if (c.field <= 0) continue;  // the reference number is shown only
        QString shown;
        if (c.kind == kCombo)
            shown = static_cast<QComboBox*>(w)->currentText();
        else if (c.kind == kMultiLine)
            shown = static_cast<QPlainTextEdit*>(w)->toPlainText();
        else
            shown = static_cast<QLineEdit*>(w)->text();
        // A text the user left alone keeps its bytes.
        const bool multiLine = c.kind == kMultiLine;
        if (shown != TzRefShown(Member(c.field), multiLine))
            Member(c.field) = TzRefStored(shown, multiLine, Member(c.field));
    }
    return true;
}

void CTzFormView::MembersToControls() {
    const bool readOnly = IsReadOnly();
    for (const Control& c : Controls()) {
        QWidget* w = GetControl(c.id);
        switch (c.kind) {
            case kCheck:
                static_cast<QCheckBox*>(w)->setChecked((c.field == kDeletedField ? m_values.deleted : m_values.selected) != 0);
                w->setEnabled(!readOnly);
                break;
            case kCombo:
                static_cast<QComboBox*>(w)->setEditText(TzToQString(Member(c.field)));
                w->setEnabled(!readOnly);
                break;
            case kMultiLine: {
                auto* edit = static_cast<QPlainTextEdit*>(w);
                const QString shown = TzRefShown(Member(c.field), true);
                if (edit->toPlainText() != shown) edit->setPlainText(shown);
                edit->setReadOnly(readOnly);
                break;
            }
            case kRefNumber:
                static_cast<QLineEdit*>(w)->setText(QString::number(m_nRefNo));
                break;
            case kEdit:
                static_cast<QLineEdit*>(w)->setText(TzToQString(Member(c.field)));
                static_cast<QLineEdit*>(w)->setReadOnly(readOnly);
                break;
        }
    }
    for (unsigned id : {32993u, 32986u}) GetControl(id)->setEnabled(!readOnly);
    if (QWidget* w = GetWidget()) w->update();
}

void CTzFormView::OnInitialUpdate() {
    auto* combo = static_cast<QComboBox*>(GetControl(1152));
    for (const std::string& type : TzRefTypeNames()) combo->addItem(TzToQString(type));
    if (CFrameWnd* frame = GetParentFrame()) {
        frame->SetWindowText("Reference Item");
        const QScreen* screen = QGuiApplication::primaryScreen();
        const bool small = screen && screen->geometry().height() == 480;
        frame->MoveWindow(0, 0, 640, small ? 336 : 482);
    }
    CView::OnInitialUpdate();
}

void CTzFormView::OnUpdate(CView*, TzLParam hint, CObject* hintObject) {
    if (hint & kKWTreeHintBit) return;  // a keyword tree change leaves the form alone
    CTzRefDocument* doc = GetRefDoc();
    if (!doc || doc->GetRecordCount() == 0) return;
    int refNo = doc->GetCurRefNo();
    // The record the hint names; a removed record (beyond the count) leaves
    // the current one to show.
    auto* record = dynamic_cast<CFixedLenRecHint*>(hintObject);
    if (record && record->m_index < doc->GetRecordCount()) refNo = doc->GetFirstRefNo() + int(record->m_index);
    refNo = std::min(refNo, doc->GetLastRefNo());  // the current one may just have been removed
    // Unsaved edits stay over any update but a move of the document, which
    // asked about them first (SaveIfChanged): the form keeps its reference,
    // and takes from the document only the fields it has not edited.
    const int kind = int((hint >> 16) & 0xFF);
    const bool move = record && (kind == kRefHintSelected || kind == kRefHintAppended || kind == kRefHintRemoved);
    const bool edited = m_nRefNo != 0 && ControlsToMembers() && HasEdits();
    if (edited && !move && int(m_nRefNo) >= doc->GetFirstRefNo() && int(m_nRefNo) <= doc->GetLastRefNo())
        refNo = int(m_nRefNo);
    const RefRecord* ref = doc->GoToRef(refNo);
    if (!ref) return;
    const bool keep = edited && !move && refNo == int(m_nRefNo);
    RefRecord shown = *ref;
    if (keep) {
        if (m_values.selected != m_loaded.selected) shown.selected = m_values.selected;
        if (m_values.deleted != m_loaded.deleted) shown.deleted = m_values.deleted;
        for (size_t i = 0; i < shown.texts.size(); ++i)
            if (m_values.texts[i] != m_loaded.texts[i]) shown.texts[i] = m_values.texts[i];
    }
    m_nRefNo = uint32_t(refNo);
    m_loaded.selected = ref->selected;
    m_loaded.deleted = ref->deleted;
    m_loaded.texts = ref->texts;
    m_values.selected = shown.selected;
    m_values.deleted = shown.deleted;
    m_values.texts = shown.texts;
    MembersToControls();
}

bool CTzFormView::HasEdits() const {
    return m_values.selected != m_loaded.selected || m_values.deleted != m_loaded.deleted ||
           m_values.texts != m_loaded.texts;
}

bool CTzFormView::IsFormChanged() {
    CTzRefDocument* doc = GetRefDoc();
    // A reference removed since it was shown has nothing left to compare.
    if (!doc || int(m_nRefNo) < doc->GetFirstRefNo() || int(m_nRefNo) > doc->GetLastRefNo()) return false;
    const RefRecord* ref = doc->GoToRef(int(m_nRefNo));
    if (!ref) return false;
    return ref->selected != m_values.selected || ref->deleted != m_values.deleted || ref->texts != m_values.texts;
}

void CTzFormView::CopyFormToRecord() {
    m_pForm->refNo = int32_t(m_nRefNo);
    m_pForm->deleted = m_values.deleted;
    m_pForm->selected = m_values.selected;
    m_pForm->texts = m_values.texts;
}

bool CTzFormView::SaveIfChanged() {
    if (!ControlsToMembers()) return false;
    CTzRefDocument* doc = GetRefDoc();
    if (!doc || IsReadOnly() || !IsFormChanged()) return true;
    doc->GoToRef(int(m_nRefNo));
    CopyFormToRecord();
    switch (TzAskSaveChanges("VGS110 Save changes to current reference?", MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES: {
            // The values stay in the form when the store fails: a reload
            // from the document would drop them.
            const RefRecord kept = m_values;
            const bool stored = doc->StoreRef(*m_pForm, int(m_nRefNo));
            if (stored) {
                KeywordFollowUp();
                return true;
            }
            doc->SetKeywordsChanged(false);
            m_values = kept;
            MembersToControls();
            if (CFrameWnd* frame = GetParentFrame()) frame->ActivateFrame();
            return false;
        }
        case IDNO:
            return true;
        default:
            if (CFrameWnd* frame = GetParentFrame()) frame->ActivateFrame();
            return false;
    }
}

bool CTzFormView::SettleTypedText(unsigned) {
    if (!SaveIfChanged()) return false;
    if (IsFormChanged()) MarkLetGo();
    return true;
}

void CTzFormView::OnCommitReference() {
    CTzRefDocument* doc = GetRefDoc();
    if (!ControlsToMembers() || !doc || IsReadOnly()) return;
    doc->GoToRef(int(m_nRefNo));
    CopyFormToRecord();
    const RefRecord kept = m_values;
    if (!doc->StoreRef(*m_pForm, int(m_nRefNo))) {
        doc->SetKeywordsChanged(false);
        m_values = kept;
        MembersToControls();
        return;
    }
    KeywordFollowUp();
}

void CTzFormView::OnNewReference() {
    if (CTzRefDocument* doc = GetRefDoc()) doc->AppendRef();
}

void CTzFormView::RunKeywordDialog() {
    CTzAddKW dialog(this, GetWidget());
    if (!dialog.IsValid()) return;
    dialog.OnInitDialog();
    CTzRefDocument::RunKeywordDialog(dialog);
    Member(8) = dialog.GetKeywordText();
    MembersToControls();
}

void CTzFormView::KeywordFollowUp() {
    CTzRefDocument* doc = GetRefDoc();
    if (!doc) return;
    if (doc->IsKeywordsChanged() && doc->IsEditKWTree()) RunKeywordDialog();
    doc->SetKeywordsChanged(false);
}

void CTzFormView::OnEditKeywordTree() {
    CTzRefDocument* doc = GetRefDoc();
    if (!doc) return;
    doc->SetKeywordsChanged(true);
    RunKeywordDialog();
    doc->SetKeywordsChanged(false);
}

QMenu* CTzFormView::MakeContextMenu() {
    auto* menu = new QMenu(GetWidget());
    const bool unchanged = ControlsToMembers() && !IsFormChanged();
    const struct {
        const char* text;
        unsigned id;  // 0: an item this view always disables
        bool enabled;
    } items[] = {{"Edit Keyword Tree", 33010, unchanged},
                 {"Summary (toggle)", 0, false},
                 {"Edit Reference Notes", 0, false},
                 {"Edit Reference Abstract", 0, false},
                 {nullptr, 0, false},
                 {"Select active as source", 33011, true},
                 {"Select active as target", 33012, true},
                 {"Add target to Refers To", 0, false},
                 {"Add source to Referenced By", 0, false}};
    for (const auto& item : items) {
        if (!item.text) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromLatin1(item.text));
        action->setEnabled(item.enabled);
        const unsigned id = item.id;
        if (id) QObject::connect(action, &QAction::triggered, menu, [this, id] { RunCommand(id); });
    }
    return menu;
}

void CTzFormView::OnContextMenu(const QPoint& globalPos) {
    QMenu* menu = MakeContextMenu();
    menu->exec(globalPos);
    delete menu;
}
