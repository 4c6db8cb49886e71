#include "TzRefSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "TzRefDoc.h"
#include "TzRefText.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/gui/View.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzDlgDdx.h"

namespace {

CTzRefSh::Runner g_runner;

constexpr int kApplyId = 12321;

CTzRefPage* MakePage(const std::string& name, TzRefPageModel& model, bool readOnly) {
#define TZ_MAKE(Name) \
    if (name == #Name) return new Name(model, readOnly);
    TZ_MAKE(CTzArticlePg) TZ_MAKE(CTzBookPg) TZ_MAKE(CTzBookletPg) TZ_MAKE(CTzManualPg) TZ_MAKE(CTzPaperPg)
    TZ_MAKE(CTzTechRptPg) TZ_MAKE(CTzUnPubPg) TZ_MAKE(CTzOtherPg) TZ_MAKE(CTzRefIdPg) TZ_MAKE(CTzAbstractPg)
    TZ_MAKE(CTzNotesPg) TZ_MAKE(CTzLocationPg) TZ_MAKE(CTzSourcePg) TZ_MAKE(CTzSponsorPg)
#undef TZ_MAKE
    return new CTzRefPage(model, readOnly);
}

}  // namespace

// ---- CTzRefPage ------------------------------------------------------------------

CTzRefPage::CTzRefPage(TzRefPageModel& model, bool readOnly, QWidget* parent) : QWidget(parent), m_model(model) {
    const TzRefPageDef& def = model.Def();
    setObjectName(TzDlgName(int(def.templateId)));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    bool starred = false;
    for (const TzRefPageCtrl& c : def.controls) {
        const unsigned id = c.id;
        QWidget* control = nullptr;
        switch (c.kind) {
            case TzRefPageCtrl::kEdit: {
                auto* edit = new QLineEdit(this);
                edit->setReadOnly(c.readOnly || readOnly);
                QObject::connect(edit, &QLineEdit::textEdited, this,
                                 [this, id](const QString& text) { Edited(id, TzRefStored(text, false, m_model.Member(id))); });
                control = edit;
                break;
            }
            case TzRefPageCtrl::kMultiLine: {
                auto* edit = new QPlainTextEdit(this);
                edit->setReadOnly(c.readOnly || readOnly);
                edit->setTabChangesFocus(true);
                edit->setFixedHeight(48);
                QObject::connect(edit, &QPlainTextEdit::textChanged, this, [this, id, edit] {
                    if (!m_bFilling) Edited(id, TzRefStored(edit->toPlainText(), true, m_model.Member(id)));
                });
                control = edit;
                break;
            }
            case TzRefPageCtrl::kCheck: {
                auto* box = new QCheckBox(QString::fromLatin1(c.label), this);
                box->setEnabled(!readOnly);
                QObject::connect(box, &QCheckBox::clicked, this,
                                 [this, id](bool checked) { Edited(id, checked ? "1" : "0"); });
                control = box;
                break;
            }
            case TzRefPageCtrl::kCombo: {
                auto* combo = new QComboBox(this);
                combo->setEditable(true);
                combo->setInsertPolicy(QComboBox::NoInsert);
                if (c.stored)
                    for (const std::string& type : TzRefTypeNames()) combo->addItem(TzToQString(type));
                combo->setEnabled(!c.readOnly && !readOnly);
                if (c.stored)
                    QObject::connect(combo, &QComboBox::editTextChanged, this, [this, id](const QString& text) {
                        if (!m_bFilling) Edited(id, TzRefStored(text, false, m_model.Member(id)));
                    });
                control = combo;
                break;
            }
        }
        control->setObjectName(TzCtrlName(int(c.id)));
        if (c.kind != TzRefPageCtrl::kCheck) grid->addWidget(new QLabel(QString::fromLatin1(c.label), this), row, 0);
        grid->addWidget(control, row, 1);
        m_controls[c.id] = control;
        starred |= std::string(c.label).ends_with('*');
        ++row;
    }
    outer->addLayout(grid);
    if (starred) outer->addWidget(new QLabel(QStringLiteral("* Use semicolon to separate fields"), this));
    outer->addStretch();
}

QWidget* CTzRefPage::GetControl(unsigned id) const {
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CTzRefPage::Edited(unsigned id, const std::string& text) {
    if (m_bFilling) return;
    m_model.Edit(id, text);
    if (onChanged) onChanged();
}

void CTzRefPage::Fill() {
    m_bFilling = true;
    for (const TzRefPageCtrl& c : m_model.Def().controls) {
        QWidget* w = GetControl(c.id);
        const std::string& text = m_model.Shown(c.id);
        switch (c.kind) {
            case TzRefPageCtrl::kEdit:
                static_cast<QLineEdit*>(w)->setText(TzRefShown(text, false));
                break;
            case TzRefPageCtrl::kMultiLine: {
                auto* edit = static_cast<QPlainTextEdit*>(w);
                const QString shown = TzRefShown(text, true);
                if (edit->toPlainText() != shown) edit->setPlainText(shown);
                break;
            }
            case TzRefPageCtrl::kCheck:
                static_cast<QCheckBox*>(w)->setChecked(text == "1");
                break;
            case TzRefPageCtrl::kCombo:
                static_cast<QComboBox*>(w)->setEditText(TzRefShown(text, false));
                break;
        }
    }
    m_bFilling = false;
}

// ---- CTzRefSh ----------------------------------------------------------------------

CTzRefSh::CTzRefSh(CTzRefDocument* doc, bool byType, QWidget* parent)
    : QDialog(parent),
      m_pDoc(doc),
      m_bByType(byType),
      m_bReadOnly(!doc || doc->IsReadOnly()),
      m_model(byType ? TzRefTypePages() : TzRefTopicPages()) {
    setWindowTitle(byType ? QStringLiteral("Reference (by type)") : QStringLiteral("Reference (by topic)"));
    setObjectName(byType ? QStringLiteral("RefSheetByType") : QStringLiteral("RefSheetByTopic"));
    auto* layout = new QVBoxLayout(this);
    m_pTabs = new QTabWidget(this);
    for (size_t i = 0; i < m_model.PageCount(); ++i) {
        TzRefPageModel& page = m_model.Page(i);
        CTzRefPage* widget = MakePage(page.Def().className, page, m_bReadOnly);
        widget->onChanged = [this] { UpdateApply(); };
        m_pages.push_back(widget);
        m_pTabs->addTab(widget, QString::fromLatin1(page.Def().caption));
    }
    layout->addWidget(m_pTabs);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_pApply = buttons->addButton(QDialogButtonBox::Apply);
    ok->setObjectName(TzCtrlName(IDOK));
    cancel->setObjectName(TzCtrlName(IDCANCEL));
    m_pApply->setObjectName(TzCtrlName(kApplyId));
    m_pApply->setEnabled(false);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    QObject::connect(m_pApply, &QPushButton::clicked, this, [this] { OnApply(); });
    layout->addWidget(buttons);
    QObject::connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (!m_bSwitching) SetActivePage(index);
    });
}

CTzRefSh::~CTzRefSh() = default;

void CTzRefSh::LoadCurrentRef() {
    if (!m_pDoc || m_pDoc->GetRecordCount() == 0) return;
    const int refNo = m_pDoc->GetCurRefNo();
    if (const RefRecord* ref = m_pDoc->GoToRef(refNo)) m_model.Load(*ref, refNo);
}

void CTzRefSh::OnInitDialog() {
    LoadCurrentRef();
    m_model.Open(m_bByType);
    const int active = m_model.ActivePage();
    m_bSwitching = true;
    m_pTabs->setCurrentIndex(active);
    m_bSwitching = false;
    m_pages[size_t(active)]->Fill();
    UpdateApply();
}

void CTzRefSh::SetActivePage(int index) {
    if (index < 0 || size_t(index) >= m_pages.size()) return;
    m_model.Activate(index);
    if (m_pTabs->currentIndex() != index) {
        m_bSwitching = true;
        m_pTabs->setCurrentIndex(index);
        m_bSwitching = false;
    }
    m_pages[size_t(index)]->Fill();
    UpdateApply();
}

void CTzRefSh::UpdateApply() {
    bool modified = false;
    for (size_t i = 0; i < m_model.PageCount(); ++i)
        modified |= m_model.Page(i).IsCreated() && m_model.Page(i).IsModified();
    m_pApply->setEnabled(modified && !m_bReadOnly);
}

bool CTzRefSh::Store() {
    // Nothing is stored for a reader, nor from a file without records.
    if (m_bReadOnly || !m_pDoc || m_pDoc->GetRecordCount() == 0) return true;
    const bool stored = m_model.Ok([this](const RefRecord& work, int refNo) { return m_pDoc->StoreRef(work, refNo); });
    UpdateApply();
    return stored;
}

bool CTzRefSh::OnApply() { return Store(); }

void CTzRefSh::OnOK() {
    if (Store()) accept();
}

int CTzRefSh::DoModal() {
    if (g_runner) return g_runner(*this);
    return TzExecModal(*this);
}

CTzRefSh::Runner CTzRefSh::SetRunner(Runner runner) {
    Runner old = std::move(g_runner);
    g_runner = std::move(runner);
    return old;
}

void TzShowRefSheet(CTzRefDocument* doc, bool byType) {
    if (!doc) return;
    QWidget* parent = nullptr;
    if (!doc->GetViews().empty())
        if (CFrameWnd* frame = doc->GetViews().front()->GetParentFrame())
            if (CView* active = frame->GetActiveView()) parent = active->GetWidget();
    {
        CTzRefSh sheet(doc, byType, parent);
        sheet.OnInitDialog();
        sheet.DoModal();
    }
    // The keyword follow-up.
    if (doc->IsKeywordsChanged() && doc->IsEditKWTree()) doc->ShowKeywordDialog();
    doc->SetKeywordsChanged(false);
}
