#include "TzBackupDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "tz/gui/Text.h"
#include "tz/platform/PathMap.h"

CTzBackupDialog::CTzBackupDialog(TzBackupForm& form, TzBackupForm::Kind kind, QWidget* parent)
    : QDialog(parent), m_form(form) {
    const bool base = kind == TzBackupForm::Kind::KnowledgeBase;
    setObjectName(base ? QStringLiteral("221") : QStringLiteral("222"));
    setWindowTitle(base ? QStringLiteral("Run TzB Backup Process") : QStringLiteral("Run Application Backup Process"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(base ? QStringLiteral("This function will run a process to copy modified TzB Topics to a "
                                                  "new location as selected.")
                                 : QStringLiteral("This function will run a process to copy code and control tables "
                                                  "to a new location as selected."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_sameDevice = new QCheckBox(QStringLiteral("Backup to same device"), this);
    m_sameDevice->setObjectName(QStringLiteral("1011"));
    layout->addWidget(m_sameDevice);
    auto* targetRow = new QHBoxLayout;
    m_target = new QLineEdit(this);
    m_target->setObjectName(QStringLiteral("1066"));
    auto* browse = new QPushButton(QStringLiteral("B"), this);
    browse->setObjectName(QStringLiteral("1451"));
    targetRow->addWidget(m_target);
    targetRow->addWidget(browse);
    layout->addLayout(targetRow);
    auto* options = new QGroupBox(QStringLiteral("Copy Options"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    m_modified = new QRadioButton(QStringLiteral("Copy modified"), options);
    m_modified->setObjectName(QStringLiteral("1434"));
    m_all = new QRadioButton(QStringLiteral("Copy all"), options);
    m_all->setObjectName(QStringLiteral("1435"));
    optionsLayout->addWidget(m_modified);
    optionsLayout->addWidget(m_all);
    layout->addWidget(options);
    if (base) {
        auto* errors = new QLabel(TzToQString(m_form.m_strErrors), this);
        errors->setObjectName(QStringLiteral("1189"));
        layout->addWidget(errors);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);

    m_sameDevice->setChecked(m_form.m_bSameDevice);
    (m_form.m_bCopyAll ? m_all : m_modified)->setChecked(true);
    ShowTarget();
    connect(m_sameDevice, &QCheckBox::clicked, this, [this] {
        ReadControls();
        m_form.SetSameDevice(m_sameDevice->isChecked());
        ShowTarget();
    });
    connect(m_modified, &QRadioButton::clicked, this, [this] { m_form.m_bCopyAll = false; });
    connect(m_all, &QRadioButton::clicked, this, [this] { m_form.m_bCopyAll = true; });
    connect(browse, &QPushButton::clicked, this, &CTzBackupDialog::Browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTzBackupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CTzBackupDialog::ReadControls() {
    m_form.m_strTarget = TzFromQString(m_target->text());
    m_form.m_bCopyAll = m_all->isChecked();
}

void CTzBackupDialog::ShowTarget() { m_target->setText(TzToQString(m_form.m_strTarget)); }

void CTzBackupDialog::Browse() {
    ReadControls();
    const std::string start = m_form.StoredTarget() + "test.txt";
    const std::string native = tz::NativePath(start);
    const QString chosen = QFileDialog::getSaveFileName(
        this, QStringLiteral("TzB Backup Path"), TzToQString(native.empty() ? start : native),
        QStringLiteral("Text files (*.txt);;TzB Topics (*.htx);;TzB Entry (*.top);;All files (*)"), nullptr,
        QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty()) return;
    m_form.Browsed(TzFromQString(chosen));
    ShowTarget();
}

void CTzBackupDialog::accept() {
    ReadControls();
    m_form.Confirm();
    QDialog::accept();
}

bool CTzBackupDialog::Ask(TzBackupForm& form) {
    CTzBackupDialog dlg(form, TzBackupForm::Kind::KnowledgeBase);
    return dlg.exec() == QDialog::Accepted;
}

bool CTzBackupDialog::AskApplication(TzBackupForm& form) {
    CTzBackupDialog dlg(form, TzBackupForm::Kind::Application);
    return dlg.exec() == QDialog::Accepted;
}
