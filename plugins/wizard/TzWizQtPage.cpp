#include "TzWizQtPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <map>

#include "tz/gui/Text.h"

namespace {
QString Id(int id) { return QString::number(id); }

class PageDialog : public QDialog {
public:
    explicit PageDialog(TzWizPage& page) : m_page(page) {
        setObjectName(QStringLiteral("TzWizPage%1").arg(page.Number()));
        setWindowTitle(TzToQString(page.Caption()));
        setMinimumSize(525, 350);  // 350 by 215 dialog units
        auto* layout = new QVBoxLayout(this);
        for (const TzWizControl& c : page.Controls()) AddControl(c, layout);
        layout->addStretch(1);
        AddButtons(layout);
        Refresh();
    }
    TzWizKey key = TzWizKey::Cancel;

    void reject() override {
        key = TzWizKey::Cancel;
        QDialog::reject();
    }

private:
    void AddControl(const TzWizControl& c, QVBoxLayout* layout) {
        switch (c.kind) {
        case TzWizKind::Text: {
            auto* label = new QLabel(TzToQString(c.label), this);
            label->setWordWrap(true);
            if (c.id) label->setObjectName(Id(c.id));
            layout->addWidget(label);
            return;
        }
        case TzWizKind::Group: {
            auto* label = new QLabel(QStringLiteral("<b>%1</b>").arg(TzToQString(c.label).toHtmlEscaped()), this);
            layout->addWidget(label);
            return;
        }
        case TzWizKind::Edit: {
            auto* row = new QHBoxLayout;
            auto* label = new QLabel(TzToQString(c.label), this);
            label->setMinimumWidth(200);
            auto* edit = new QLineEdit(this);
            edit->setObjectName(Id(c.id));
            if (c.maxLength > 0) edit->setMaxLength(c.maxLength);
            if (c.password) edit->setEchoMode(QLineEdit::Password);
            label->setBuddy(edit);
            row->addWidget(label);
            row->addWidget(edit, 1);
            layout->addLayout(row);
            const int id = c.id;
            connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
                m_page.SetText(id, TzFromQString(text));
                Refresh();
            });
            m_edits[id] = edit;
            return;
        }
        case TzWizKind::Combo:
            return AddCombo(c, layout);
        case TzWizKind::List:
            return AddList(c, layout);
        case TzWizKind::Button: {
            auto* button = new QPushButton(TzToQString(c.label), this);
            button->setObjectName(Id(c.id));
            button->setAutoDefault(false);
            layout->addWidget(button);
            const int id = c.id;
            connect(button, &QPushButton::clicked, this, [this, id] {
                m_page.Click(id);
                Refresh();
            });
            m_buttons[id] = button;
            return;
        }
        case TzWizKind::Check:
        case TzWizKind::Status:
        case TzWizKind::Radio: {
            QAbstractButton* button = c.kind == TzWizKind::Radio
                                          ? static_cast<QAbstractButton*>(new QRadioButton(TzToQString(c.label), this))
                                          : new QCheckBox(TzToQString(c.label), this);
            button->setObjectName(Id(c.id));
            button->setAutoExclusive(false);  // the page decides
            layout->addWidget(button);
            const int id = c.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] {
                m_page.Click(id);
                Refresh();
            });
            m_buttons[id] = button;
            return;
        }
        case TzWizKind::Value:
            return;
        }
    }

    QHBoxLayout* Row(const TzWizControl& c, QVBoxLayout* layout, QWidget* widget) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(TzToQString(c.label), this);
        label->setMinimumWidth(200);
        label->setBuddy(widget);
        row->addWidget(label);
        row->addWidget(widget, 1);
        layout->addLayout(row);
        return row;
    }

    // A drop-down list; an editable one passes typed text as edits and the
    // end of typing as leaving the control.
    void AddCombo(const TzWizControl& c, QVBoxLayout* layout) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(Id(c.id));
        combo->setEditable(c.editable);
        combo->setInsertPolicy(QComboBox::NoInsert);
        Row(c, layout, combo);
        const int id = c.id;
        connect(combo, &QComboBox::activated, this, [this, id, combo](int index) {
            m_page.Choose(id, TzFromQString(combo->itemText(index)));
            Refresh();
        });
        if (QLineEdit* edit = combo->lineEdit()) {
            if (c.maxLength > 0) edit->setMaxLength(c.maxLength);
            connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
                m_page.SetText(id, TzFromQString(text));
                Refresh();
            });
            connect(edit, &QLineEdit::editingFinished, this, [this, id] {
                m_page.Leave(id);
                Refresh();
            });
        }
        m_combos[id] = combo;
    }

    void AddList(const TzWizControl& c, QVBoxLayout* layout) {
        auto* list = new QListWidget(this);
        list->setObjectName(Id(c.id));
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        Row(c, layout, list);
        const int id = c.id;
        connect(list, &QListWidget::itemSelectionChanged, this, [this, id, list] {
            if (m_refreshing) return;
            std::vector<std::string> selected;
            for (QListWidgetItem* item : list->selectedItems()) selected.push_back(TzFromQString(item->text()));
            m_page.Select(id, selected);
            Refresh();
        });
        m_lists[id] = list;
    }

    void AddButtons(QVBoxLayout* layout) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto add = [&](int id, const QString& text) {
            auto* b = new QPushButton(text, this);
            b->setObjectName(Id(id));
            b->setAutoDefault(false);
            row->addWidget(b);
            return b;
        };
        QPushButton* back = add(TZWIZ_BACK, QStringLiteral("< &Back"));
        QPushButton* next = add(TZWIZ_NEXT, m_page.NextPage() == 0 ? QStringLiteral("Finish") : QStringLiteral("&Next >"));
        QPushButton* cancel = add(TZWIZ_CANCEL, QStringLiteral("Cancel"));
        QPushButton* help = add(TZWIZ_HELP, QStringLiteral("&Help"));
        next->setDefault(true);
        back->setEnabled(m_page.BackPage() != 0);
        connect(back, &QPushButton::clicked, this, [this] { Close(TzWizKey::Back); });
        connect(next, &QPushButton::clicked, this, [this] { Close(TzWizKey::Next); });
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
        connect(help, &QPushButton::clicked, this, [this] { TzWizShowHelp(m_page); });
        layout->addLayout(row);
    }

    void Close(TzWizKey k) {
        key = k;
        accept();
    }

    // The widgets show the page's state.
    void Refresh() {
        m_refreshing = true;
        for (auto& [id, edit] : m_edits) {
            const QString text = TzToQString(m_page.Text(id));
            if (edit->text() != text) edit->setText(text);
            edit->setEnabled(m_page.Enabled(id));
        }
        for (auto& [id, button] : m_buttons) {
            if (button->isCheckable() || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
                button->setChecked(m_page.Checked(id));
            button->setEnabled(m_page.Enabled(id));
        }
        for (auto& [id, combo] : m_combos) RefreshCombo(id, *combo);
        for (auto& [id, list] : m_lists) RefreshList(id, *list);
        for (const TzWizControl& c : m_page.Controls())
            if (QWidget* w = c.id ? findChild<QWidget*>(Id(c.id)) : nullptr) w->setVisible(c.visible);
        m_refreshing = false;
    }

    static QStringList Strings(const std::vector<std::string>& items) {
        QStringList out;
        for (const std::string& item : items) out << TzToQString(item);
        return out;
    }

    void RefreshCombo(int id, QComboBox& combo) {
        const QSignalBlocker block(&combo);
        const QStringList items = Strings(m_page.Items(id));
        QStringList shown;
        for (int i = 0; i < combo.count(); ++i) shown << combo.itemText(i);
        if (shown != items) {
            combo.clear();
            combo.addItems(items);
        }
        const QString text = TzToQString(m_page.Text(id));
        const int index = combo.findText(text, Qt::MatchExactly);
        if (combo.isEditable()) {
            if (combo.currentText() != text) combo.setEditText(text);
        } else {
            combo.setCurrentIndex(index);
        }
        combo.setEnabled(m_page.Enabled(id));
    }

    void RefreshList(int id, QListWidget& list) {
        const QSignalBlocker block(&list);
        const QStringList items = Strings(m_page.Items(id));
        QStringList shown;
        for (int i = 0; i < list.count(); ++i) shown << list.item(i)->text();
        if (shown != items) {
            list.clear();
            list.addItems(items);
        }
        const QStringList selected = Strings(m_page.Selected(id));
        for (int i = 0; i < list.count(); ++i) list.item(i)->setSelected(selected.contains(list.item(i)->text()));
        list.setEnabled(m_page.Enabled(id));
    }

    TzWizPage& m_page;
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QAbstractButton*> m_buttons;
    std::map<int, QComboBox*> m_combos;
    std::map<int, QListWidget*> m_lists;
    bool m_refreshing = false;
};
}  // namespace

TzWizKey TzWizQtInput::Show(TzWizPage& page) {
    PageDialog dlg(page);
    dlg.exec();
    return dlg.key;
}
