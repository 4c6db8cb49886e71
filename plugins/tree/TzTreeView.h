// The knowledge tree: a child frame (CTzTreeCFrame) with a splitter, the tree
// (CTzTreeView) on the left and a node view of the same document on the
// right. The tree is filled lazily, a level per expansion:
//
//   depth 1 group    item data: group number (1-based)   children: subjects
//   depth 2 subject  item data: directory id             children: topics
//   depth 3 topic    item data: file id                  children: node names
//   depth 4 node     item data: file id of its topic
//
// Items of depths 1 to 3 carry the placeholder "Only child" until their
// children are built. Selecting a topic or a node shows it in the
// document's other views; every update of the document moves the selection
// to the document's node.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tz/gui/Frame.h"
#include "tz/gui/View.h"

class CTzNDoc;
class CTzSDoc;
class QPoint;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

inline constexpr unsigned kTzTreeTemplateId = 152;
inline constexpr uint32_t kTzTreeNDocBit = 0x80;
inline constexpr TzLParam kTzTreeRebuildHint = 0x100000;

// Sorts node names without regard to case; names that compare equal keep
// their order (a stable sort, n log n).
void TzSortNodeNames(std::vector<std::string>& names);

class CTzTreeCFrame : public CMDIChildWnd {
    TZ_DECLARE_DYNCREATE(CTzTreeCFrame)

public:
    // Puts the tree and a node view of the document side by side; the node
    // view is made from the main frame's node view class. False when it
    // cannot be made.
    bool AddNodePane(CDocument* doc);
    // Hides the tree column (its width kept), or shows it again.
    void ToggleTree();
    bool IsTreeShown() const;
    CView* GetNodePane() const { return m_nodePane; }
    void OnToggleTree() { ToggleTree(); }
    void OnUpdateTzTree(CCmdUI* ui) { ui->Enable(true); }
    // The tree frame's menus are its template's, with the tree or the node
    // view active.
    unsigned GetOwnMenuId() const override { return kTzTreeTemplateId; }

    TZ_DECLARE_MESSAGE_MAP()

protected:
    bool PreCreateWindow(CREATESTRUCT& cs) override;

private:
    QSplitter* m_splitter = nullptr;
    CView* m_nodePane = nullptr;
    int m_treeWidth = 200;
};

class CTzTreeView : public CView {
    TZ_DECLARE_DYNCREATE(CTzTreeView)

public:
    ~CTzTreeView() override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;

    QTreeWidget* Tree() const;
    // Builds an item's children (see the table above); not again unless forced.
    void BuildChildren(QTreeWidgetItem* item, bool force);
    // The groups afresh (forced), or only when the tree is (nearly) empty.
    void FillGroups(bool force);
    // Moves the selection to the document's group, subject, topic and node.
    void SyncWithDocument();
    // Succeeds when a source and a target are set and differ; beeps
    // otherwise. Nothing is ever copied or moved.
    bool TransferCheck();
    int Beeps() const { return m_beeps; }

    // Drag: the source on begin, the item under the pointer as target on drop.
    void BeginDrag(QTreeWidgetItem* item);
    void Drop(QTreeWidgetItem* item);
    static int Depth(const QTreeWidgetItem* item);

    // Commands.
    void OnSelectSource();
    void OnSelectTarget();
    void OnCopyBranch() { TransferCheck(); }
    void OnMoveBranch() { TransferCheck(); }
    void OnRefresh();
    void OnCloseTreeView();
    void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(false); }

    TZ_DECLARE_MESSAGE_MAP()

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;

private:
    void OnSelectionChanged(QTreeWidgetItem* item);
    void ShowContextMenu(const QPoint& at);
    bool ShowFileNode(uint16_t fileId, const std::string& node, bool withNode);
    void UpdateOthers();
    // The child of parent (a root when null) with the text, no regard to case.
    QTreeWidgetItem* FindChild(QTreeWidgetItem* parent, const std::string& text) const;
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const std::string& text, int data, bool placeholder, bool sorted);
    void SetOpen(QTreeWidgetItem* item, bool open);
    // Appends the entries (text, item data) sorted without regard to case.
    void AddSorted(QTreeWidgetItem* parent, std::vector<std::pair<std::string, int>>& entries);

    CTzNDoc* m_doc = nullptr;
    CTzSDoc* m_sdoc = nullptr;
    bool m_counted = false;
    bool m_syncing = false;
    int m_beeps = 0;
    QTreeWidgetItem* m_source = nullptr;
    QTreeWidgetItem* m_target = nullptr;
};
