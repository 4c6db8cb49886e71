#include "TzLView.h"

#include <QAction>
#include <QMenu>

#include <memory>

#include "TzRefDoc.h"
#include "tz/ui/frame/TzPopupMenus.h"

TZ_IMPLEMENT_DYNCREATE(CTzLView, CTzView)

TZ_BEGIN_MESSAGE_MAP(CTzLView, CTzView)
    TZ_ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
    TZ_ON_COMMAND(33015, OnEditReference)
    TZ_ON_UPDATE_COMMAND_UI(33015, OnUpdateEditReference)
    TZ_ON_UPDATE_COMMAND_UI(32976, OnUpdateDeleteRef)
TZ_END_MESSAGE_MAP()

namespace {
constexpr unsigned kMenuId = 184;
constexpr int kLinksPopup = 1;
}  // namespace

bool TzSelectTitleRef(CTzRefDocument* doc, const std::string& title) {
    CTzIList* titles = doc ? doc->GetIndexes().Titles() : nullptr;
    CTzRIE* entry = titles && !title.empty() ? titles->FindKey(title) : nullptr;
    if (!entry) return false;
    doc->SelectRef(int(entry->GetNumber()));
    return true;
}

CTzRefDocument* CTzLView::RefDoc() const { return dynamic_cast<CTzRefDocument*>(GetDocument()); }

void CTzLView::FillLinks() {
    ClearLines();
    CTzRefDocument* doc = RefDoc();
    CTzRList* tree = doc ? doc->GetKeywordTree() : nullptr;
    const uint32_t id = doc ? doc->GetKWCurrentId() : 0;
    CTzRLE* entry = tree && id != 0 ? tree->FindId(id) : nullptr;
    CTzIList* titles = doc ? doc->GetIndexes().Titles() : nullptr;
    if (!entry || !titles) return;
    const CTzRNum& numbers = entry->GetNumbers();
    for (std::size_t i = 0; i < numbers.GetCount(); ++i)
        if (CTzRIE* title = titles->FindNumber(numbers.GetAt(i))) AddLine("~" + std::string(title->GetKey()) + "~");
}

void CTzLView::SelectLink(int n) {
    CTzView::SelectLink(n);
    TzSelectTitleRef(RefDoc(), GetSelectedLinkText());
}

void CTzLView::ShowActiveLink() {
    if (TzSelectTitleRef(RefDoc(), GetSelectedLinkText())) OpenRefEditor();
}

void CTzLView::OpenRefEditor() {
    if (CTzRefDocument* doc = RefDoc()) doc->OpenPreferredEditView();
}

void CTzLView::OnInitialUpdate() {
    ClearLines();
    SetScrollSizes(MM_TEXT, {100, 100});
    FillLinks();
    CTzView::OnInitialUpdate();
}

void CTzLView::OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) {
    FillLinks();
    CTzView::OnUpdate(sender, hint, hintObject);
}

QMenu* CTzLView::BuildContextMenu() {
    QMenu* menu = TzLoadPopupMenu(kMenuId, kLinksPopup);
    if (menu) TzEnablePopupItem(menu, 0, !GetSelectedLinkText().empty());
    return menu;
}

intptr_t CTzLView::OnContextMenu(TzWParam, TzLParam point) {
    std::unique_ptr<QMenu> menu(BuildContextMenu());
    if (!menu) return 0;
    const TzPoint p = TzPointFromParam(point);
    QAction* chosen = menu->exec(QPoint(p.x, p.y));
    if (chosen && chosen->data().toUInt() != 0) RunCommand(chosen->data().toUInt());
    return 0;
}
