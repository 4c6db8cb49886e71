// The administration sheet: a dialog with one tab per page over the working
// copies of a CTzSAdminPS. The user, group and subject pages are empty
// panels for now; each carries its page's object name.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QTabWidget;
class CTzSAdminPS;

class CTzSAdminSheet : public QDialog {
public:
    // pages: any of "TzGUserPg", "TzGroupPg", "TzSubjectPg", in order.
    // ownedGroups: the groups that group control offers.
    CTzSAdminSheet(CTzSAdminPS& tables, const std::vector<std::string>& pages,
                   const std::vector<std::string>& ownedGroups);

    QTabWidget* Tabs() const { return m_tabs; }

private:
    CTzSAdminPS& m_tables;
    QTabWidget* m_tabs = nullptr;
};
