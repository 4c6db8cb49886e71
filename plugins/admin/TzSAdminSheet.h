// The administration sheet: a dialog with one tab per page over the working
// copies of a CTzSAdminPS. Each tab is a thin Qt page over its page model
// (TzAdminPages.h); controls carry their control ids as object names. OK
// runs every created page's OnOK in tab order.
#pragma once

#include <QDialog>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QTabWidget;
class CTzSAdminPS;

// A tab: made, and its model initialised, when first shown.
class CTzAdminPageWidget : public QWidget {
public:
    using QWidget::QWidget;
    virtual void InitDialog() = 0;
    virtual void SetActive() {}
    virtual void OK() = 0;
    // Puts the model's values into the controls.
    virtual void Refresh() = 0;
    bool m_bCreated = false;
};

class CTzSAdminSheet : public QDialog {
public:
    // pages: any of "TzGUserPg", "TzGroupPg", "TzSubjectPg", in order.
    // ownedGroups: the groups that group control offers (its group page
    // lists them, in its list "TzGroupList").
    CTzSAdminSheet(CTzSAdminPS& tables, const std::vector<std::string>& pages,
                   const std::vector<std::string>& ownedGroups);

    QTabWidget* Tabs() const { return m_tabs; }
    CTzAdminPageWidget* Page(int index) const;

    void accept() override;

private:
    void ShowPage(int index);

    CTzSAdminPS& m_tables;
    QTabWidget* m_tabs = nullptr;
    std::vector<CTzAdminPageWidget*> m_pages;
};
