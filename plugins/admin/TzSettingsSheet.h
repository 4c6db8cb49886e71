// The settings sheet's dialog: one tab per page of a CTzSettingsPS, with
// OK, Cancel and Apply. Every page's controls are made with the sheet, so
// that it opens at the size of its largest page with every tab in view; a
// page is loaded, and its controls filled, when its tab is first shown; OK and Apply store every loaded page that was
// changed; Apply is enabled while a loaded page is modified.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <vector>

class QPushButton;
class QTabWidget;
class CTzSettingsPS;
class CTzSettingsPage;

// The thin page: one control per field of the page model, the field's id as
// the control's object name; an edit goes to the model and marks it
// modified.
class CTzSettingsPageWidget : public QWidget {
public:
    CTzSettingsPageWidget(CTzSettingsPage& page, QWidget* parent);

    CTzSettingsPage& Page() { return m_page; }
    // Makes the controls from the model's fields, once; `onEdit` runs after
    // each edit.
    void Build(std::function<void()> onEdit);
    // The page is shown: its controls take the loaded model's values.
    void Create();
    bool IsCreated() const { return m_created; }
    // Puts the model's values into the controls.
    void Refresh();

private:
    CTzSettingsPage& m_page;
    std::vector<QWidget*> m_controls;
    bool m_created = false;
};

class CTzSettingsSheet : public QDialog {
public:
    explicit CTzSettingsSheet(CTzSettingsPS& sheet, QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return m_tabs; }
    QPushButton* ApplyButton() const { return m_apply; }

    // Closes only when every page stored.
    void accept() override;
    // Stores the changed pages and keeps the sheet open. A page with a
    // number out of range stores nothing: its message is shown, the page
    // and its field get the focus, and the result is false.
    bool Apply();

private:
    void ShowPage(int index);
    void UpdateApply();

    CTzSettingsPS& m_sheet;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_apply = nullptr;
    std::vector<CTzSettingsPageWidget*> m_pages;
};
