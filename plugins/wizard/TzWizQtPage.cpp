#include "TzWizQtPage.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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
        for (auto& [id, edit] : m_edits) {
            const QString text = TzToQString(m_page.Text(id));
            if (edit->text() != text) edit->setText(text);
            edit->setEnabled(m_page.Enabled(id));
        }
        for (auto& [id, button] : m_buttons) {
            button->setChecked(m_page.Checked(id));
            button->setEnabled(m_page.Enabled(id));
        }
    }

    TzWizPage& m_page;
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QAbstractButton*> m_buttons;
};
}  // namespace

TzWizKey TzWizQtInput::Show(TzWizPage& page) {
    PageDialog dlg(page);
    dlg.exec();
    return dlg.key;
}
