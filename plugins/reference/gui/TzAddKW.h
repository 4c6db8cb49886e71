// The keyword tree dialog "Edit Keyword Tree" (template 183): a thin Qt face
// over CTzAddKWModel. Its controls carry the template's ids as object names:
// keyword combo box 1182, keyword group list 1186, tree 1180, and the buttons
// OK 1, Skip 1204, Add 1183, New Root 1187, Remove 1205, Delete 1188. Every
// event goes to the model, and the controls then show the model's state.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "TzAddKWModel.h"

class CView;
class CTzRefDocument;
class QComboBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

class CTzAddKW : public QDialog {
public:
    // The parent view's document must be a reference document; otherwise the
    // box "CMS101 Start CTzAddKW Trace event 05." (stop icon) and the dialog
    // is not valid.
    explicit CTzAddKW(CView* parentView, QWidget* parent = nullptr);
    ~CTzAddKW() override;

    bool IsValid() const { return m_model != nullptr; }
    // Reads the document's flags and fills the controls.
    void OnInitDialog();
    // Shown modally: IDOK or IDCANCEL.
    int DoModal();
    // The reference's keywords text after the dialog.
    const std::string& GetKeywordText() const;
    CTzAddKWModel& Model() { return *m_model; }

    // OK and Cancel: the model's close, then the dialog's.
    void done(int result) override;

private:
    void Refresh();
    void FillGroups();
    void FillTree();
    void FillChildren(QTreeWidgetItem* widgetItem, const TzKWItem& item);
    QTreeWidgetItem* MakeItem(const TzKWItem& item);
    static TzKWItem* ItemOf(QTreeWidgetItem* widgetItem);
    void Press(void (CTzAddKWModel::*action)());

    class DocumentLink;
    std::unique_ptr<DocumentLink> m_link;
    std::unique_ptr<CTzAddKWModel> m_model;
    QComboBox* m_keywords = nullptr;
    QListWidget* m_groups = nullptr;
    QTreeWidget* m_tree = nullptr;
    bool m_updating = false;
    std::string m_none;
};
