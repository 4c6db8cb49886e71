#include "TzUAllowDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"

namespace {
QLineEdit* ReadOnlyField(QWidget* parent, const char* id, const std::string& text) {
    auto* field = new QLineEdit(TzToQString(text), parent);
    field->setObjectName(QString::fromLatin1(id));
    field->setEnabled(false);
    return field;
}
}  // namespace

CTzUAllowDlg::CTzUAllowDlg(CTzApp* app, CTzNetMsg* record, QWidget* parent) : QDialog(parent), m_pRecord(record) {
    setObjectName(QStringLiteral("276"));
    setWindowTitle(QStringLiteral("User Authorizations"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select authorizations for this user"), this));
    CTzUser* user = app ? app->GetUser() : nullptr;
    const std::string name = record && user ? record->m_strText : std::string();
    const std::string rights = record && user && !record->m_List1.empty() ? record->m_List1[0] : std::string();
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("User Name"), ReadOnlyField(this, "1091", name));
    fields->addRow(QStringLiteral("Admin Level"), ReadOnlyField(this, "1376", rights));
    layout->addLayout(fields);
    m_allows.Read(rights);
    const auto editable = TzUserAllows::Editable(user, record ? record->m_strText : std::string());
    for (int i = 0; i < TzUserAllows::kRights; ++i) {
        auto* box = new QCheckBox(QString::fromLatin1(TzUserAllows::kTexts[i]), this);
        box->setObjectName(QString::number(TzUserAllows::kIds[i]));
        box->setChecked(m_allows.m_bAllow[i]);
        box->setEnabled(editable[i]);
        connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
            m_allows.m_bAllow[i] = on;
            m_bChanged = true;
        });
        layout->addWidget(box);
        m_boxes[i] = box;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTzUAllowDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CTzUAllowDlg::accept() {
    if (m_bChanged && m_pRecord) {
        if (m_pRecord->m_List1.size() < 2) m_pRecord->m_List1.resize(2);
        m_pRecord->m_List1[1] = m_allows.Write();
    }
    QDialog::accept();
}
