// The keyword tree view (CTzTView), the left pane of the keyword-tree frame:
// the document's keyword tree as a tree control, one item per entry (text
// the entry's last part, data its identifier). Roots and their children are
// filled at once; deeper levels are built each time their parent expands.
//
// Selecting an item makes its identifier the keyword tree's current one and
// tells the other views (hint 0x100000), so the link list beside it shows the
// references filed under it. The references of one keyword are copied or
// moved to another by the source/target commands or by dragging an item onto
// another (Ctrl copies). After every change of the keyword tree (hint
// 0x100000) the items are brought in step with the list in three passes:
// removed entries, new roots, new children of the items shown.
//
// Images: 0 and 1 (normal, selected) for an item shown closed or without
// children, 2 and 3 for an open item with children; our own drawings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tz/gui/View.h"

class CTzRefDocument;
class CTzRList;
class CTzRLE;
class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

class CTzTView : public CView {
    TZ_DECLARE_DYNCREATE(CTzTView)
    TZ_DECLARE_MESSAGE_MAP()

public:
    static constexpr TzLParam kKWTreeHint = 0x100000;
    static constexpr int kDataRole = 0x0100;       // Qt::UserRole: the identifier
    static constexpr int kImageRole = 0x0100 + 1;  // the normal image
    static constexpr int kSelImageRole = 0x0100 + 2;

    ~CTzTView() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;

    QTreeWidget* Tree() const;
    // The identifier an item carries (0 for none).
    static uint32_t ItemId(const QTreeWidgetItem* item);
    // The first shown item with this path of texts (compared exactly).
    QTreeWidgetItem* FindItem(const std::vector<std::string>& path) const;

    // ---- tree events ----------------------------------------------------------------
    void FillTree();
    void Resync();
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnItemCollapsed(QTreeWidgetItem* item);
    void OnSelChanged();

    // ---- source, target, copy and move ------------------------------------------------
    void OnSelectSource();
    void OnSelectTarget();
    // Files the source entry's own numbers under the target (or under
    // target\source's last part); false after a beep when an end is missing,
    // both ends are one entry, or the target lies below the source.
    bool CopyBranch();
    void OnCopyBranch();
    void OnMoveBranch();
    void OnUpdateSelectSource(CCmdUI* ui) { ui->SetCheck(m_source.chosen); }
    void OnUpdateSelectTarget(CCmdUI* ui) { ui->SetCheck(m_target.chosen); }
    void OnUpdateCopyMove(CCmdUI* ui) { ui->Enable(m_source.chosen && m_target.chosen); }
    void OnUpdateDeleteRef(CCmdUI* ui) { ui->Enable(false); }
    bool HasSource() const { return m_source.chosen; }
    bool HasTarget() const { return m_target.chosen; }
    uint32_t GetSourceId() const { return m_source.id; }
    uint32_t GetTargetId() const { return m_target.id; }

    // ---- drag and drop (points in the tree's viewport) --------------------------------
    void BeginDrag(QTreeWidgetItem* item);
    void DragMove(const QPoint& point);
    // Over an item: it becomes the target, and the drop copies (ctrl) or
    // moves. Over no item the dragged item is selected again.
    void EndDrag(const QPoint& point, bool ctrl);
    bool IsDragging() const { return m_bDragging; }
    // The item whose icon or label lies under the point; null beside them.
    QTreeWidgetItem* ItemAtLabel(const QPoint& point) const;

    // ---- context menu (popup 0 of menu 184); the caller owns it ------------------------
    QMenu* BuildContextMenu();
    void ShowContextMenu(const QPoint& globalPoint);

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;

private:
    struct End {
        bool chosen = false;
        uint32_t id = 0;
    };
    CTzRefDocument* RefDoc() const;
    CTzRList* KeywordTree() const;
    // Items whose ancestors are all open, in display order.
    std::vector<QTreeWidgetItem*> ShownItems() const;
    QTreeWidgetItem* InsertSorted(QTreeWidgetItem* parent, const std::string& text, uint32_t id);
    static void SetImages(QTreeWidgetItem* item, int normal, int selected);
    void BuildChildren(QTreeWidgetItem* item);
    void ChooseEnd(End& end);
    void UpdateKeywordViews();

    End m_source, m_target;
    bool m_bDragging = false;
    bool m_bQuiet = false;  // item changes of the view's own making
};
