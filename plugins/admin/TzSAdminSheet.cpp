#include "TzSAdminSheet.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "TzSAdminPS.h"
#include "tz/gui/Text.h"

namespace {
QString PageTitle(const std::string& page) {
    if (page == "TzGUserPg") return QStringLiteral("Users");
    if (page == "TzGroupPg") return QStringLiteral("Groups");
    return QStringLiteral("Subjects");
}
}  // namespace

CTzSAdminSheet::CTzSAdminSheet(CTzSAdminPS& tables, const std::vector<std::string>& pages,
                               const std::vector<std::string>& ownedGroups)
    : m_tables(tables) {
    setObjectName(QStringLiteral("TzSAdminSheet"));
    setWindowTitle(TzToQString(m_tables.Title()));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    for (const std::string& name : pages) {
        auto* page = new QWidget(m_tabs);
        page->setObjectName(QString::fromStdString(name));
        if (name == "TzGroupPg" && m_tables.m_nMode == 2) {
            // Group control offers only the groups the user owns.
            auto* pageLayout = new QVBoxLayout(page);
            auto* groups = new QComboBox(page);
            groups->setObjectName(QStringLiteral("TzGroupList"));
            for (const std::string& group : ownedGroups) groups->addItem(TzToQString(group));
            pageLayout->addWidget(groups);
            pageLayout->addStretch();
        }
        m_tabs->addTab(page, PageTitle(name));
    }
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
