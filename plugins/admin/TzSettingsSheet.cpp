#include "TzSettingsSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "TzSettingsPS.h"
#include "TzSettingsPage.h"
#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"

namespace {
// The characters a text field shows at least.
constexpr int kWideFieldChars = 40;
}  // namespace

CTzSettingsPageWidget::CTzSettingsPageWidget(CTzSettingsPage& page, QWidget* parent) : QWidget(parent), m_page(page) {}

void CTzSettingsPageWidget::Create() {
    if (m_created) return;
    m_created = true;
    m_page.m_onBeep = [] { QApplication::beep(); };
    Refresh();
}

void CTzSettingsPageWidget::Build(std::function<void()> onEdit) {
    if (!m_controls.empty()) return;
    // After every edit the controls show the model again: a page's handler
    // may change other fields.
    auto edited = [this, onEdit] {
        Refresh();
        onEdit();
    };
    auto* layout = new QFormLayout(this);
    for (CTzSettingsPage::Field& field : m_page.Fields()) {
        const int id = field.id;
        QWidget* control = nullptr;
        if (field.kind == CTzSettingsPage::Kind::Check) {
            auto* box = new QCheckBox(TzToQString(field.label), this);
            connect(box, &QCheckBox::clicked, this, [this, id, edited](bool on) {
                m_page.EditCheck(id, on);
                edited();
            });
            layout->addRow(box);
            control = box;
        } else if (field.kind == CTzSettingsPage::Kind::Choice) {
            auto* combo = new QComboBox(this);
            connect(combo, &QComboBox::activated, this, [this, id, combo, edited](int index) {
                m_page.EditText(id, TzFromQString(combo->itemText(index)));
                edited();
            });
            layout->addRow(TzToQString(field.label), combo);
            control = combo;
        } else {
            auto* edit = new QLineEdit(this);
            if (field.limit) edit->setMaxLength(field.limit);
            // Wide enough for a path or a name, or for all a short field holds.
            const int chars = field.limit > 0 ? std::min(field.limit, kWideFieldChars) : kWideFieldChars;
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('x')) * (chars + 2));
            if (field.secret) edit->setEchoMode(QLineEdit::Password);
            connect(edit, &QLineEdit::textEdited, this, [this, id, edited](const QString& text) {
                m_page.EditText(id, TzFromQString(text));
                edited();
            });
            connect(edit, &QLineEdit::editingFinished, this, [this, id, edited] {
                m_page.LeaveField(id);
                edited();
            });
            layout->addRow(TzToQString(field.label), edit);
            control = edit;
        }
        control->setObjectName(QString::number(id));
        m_controls.push_back(control);
        if (!field.visible) {
            control->setVisible(false);
            if (QWidget* label = layout->labelForField(control)) label->setVisible(false);
        }
    }
}

void CTzSettingsPageWidget::Refresh() {
    std::size_t n = 0;
    for (CTzSettingsPage::Field& field : m_page.Fields()) {
        QWidget* control = m_controls[n++];
        const QSignalBlocker block(control);
        control->setEnabled(field.enabled);
        // Loading may show or hide a field.
        if (control->isHidden() == field.visible) {
            control->setVisible(field.visible);
            auto* form = qobject_cast<QFormLayout*>(layout());
            if (QWidget* label = form ? form->labelForField(control) : nullptr) label->setVisible(field.visible);
        }
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            box->setChecked(field.checked);
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            combo->clear();
            for (const std::string& choice : field.choices) combo->addItem(TzToQString(choice));
            combo->setCurrentIndex(combo->findText(TzToQString(field.text), Qt::MatchFixedString));
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            if (edit->text() != TzToQString(field.text)) edit->setText(TzToQString(field.text));
            edit->setReadOnly(field.readOnly);
        }
    }
}

CTzSettingsSheet::CTzSettingsSheet(CTzSettingsPS& sheet, QWidget* parent) : QDialog(parent), m_sheet(sheet) {
    setObjectName(QStringLiteral("TzSettingsPS"));
    setWindowTitle(TzToQString(m_sheet.Caption()));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    for (CTzSettingsPage* page : m_sheet.Pages()) {
        auto* widget = new CTzSettingsPageWidget(*page, m_tabs);
        widget->Build([this] { UpdateApply(); });
        m_pages.push_back(widget);
        m_tabs->addTab(widget, TzToQString(page->Caption()));
    }
    // Every tab in view, none behind scroll arrows.
    m_tabs->setUsesScrollButtons(false);
    layout->addWidget(m_tabs);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    m_apply = buttons->button(QDialogButtonBox::Apply);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTzSettingsSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, &CTzSettingsSheet::Apply);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CTzSettingsSheet::ShowPage);
    // A first page beyond the last shows the first.
    const int first = m_sheet.FirstPage() >= 0 && m_sheet.FirstPage() < m_tabs->count() ? m_sheet.FirstPage() : 0;
    m_tabs->setCurrentIndex(first);
    ShowPage(m_tabs->currentIndex());
    UpdateApply();
}

void CTzSettingsSheet::ShowPage(int index) {
    if (index < 0 || index >= static_cast<int>(m_pages.size())) return;
    CTzSettingsPageWidget* widget = m_pages[static_cast<std::size_t>(index)];
    if (widget->IsCreated()) return;
    widget->Page().Load(&m_sheet);
    widget->Create();
    UpdateApply();
}

void CTzSettingsSheet::UpdateApply() {
    bool modified = false;
    for (CTzSettingsPageWidget* widget : m_pages) modified |= widget->Page().IsLoaded() && widget->Page().IsApplyMarked();
    m_apply->setEnabled(modified);
}

bool CTzSettingsSheet::Apply() {
    for (std::size_t n = 0; n < m_pages.size(); ++n) {
        CTzSettingsPage& page = m_pages[n]->Page();
        int bad = 0;
        std::string message;
        if (!page.IsLoaded() || !page.IsModified() || page.Validate(&bad, &message)) continue;
        m_tabs->setCurrentIndex(static_cast<int>(n));
        TzMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        if (QWidget* control = m_pages[n]->findChild<QWidget*>(QString::number(bad))) control->setFocus();
        return false;
    }
    for (CTzSettingsPageWidget* widget : m_pages) widget->Page().Store();
    UpdateApply();
    return true;
}

void CTzSettingsSheet::accept() {
    if (Apply()) QDialog::accept();
}
