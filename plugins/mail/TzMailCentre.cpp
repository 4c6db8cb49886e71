#include "TzMailCentre.h"

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QStyle>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <strings.h>

#include "tz/ui/lists/TzListIcons.h"

TZ_IMPLEMENT_DYNCREATE(CTzECCntrItem, CObject)
TZ_IMPLEMENT_DYNCREATE(CTzECMDoc, CDocument)
TZ_IMPLEMENT_DYNCREATE(CTzECCFrm, CMDIChildWnd)
TZ_IMPLEMENT_DYNCREATE(CTzECTView, CView)
TZ_IMPLEMENT_DYNCREATE(CTzECMView, CListViewEx)
TZ_IMPLEMENT_DYNCREATE(CTzECDView, CRichEditView)

namespace {

// The framework's first pane id; the panes below it count on in 16s.
constexpr unsigned kPaneFirst = 0xE900;

// Sets the frame's title whenever the watched widget gains the focus.
class FocusTitle : public QObject {
public:
    FocusTitle(QObject* parent, std::function<void()> onFocus) : QObject(parent), m_onFocus(std::move(onFocus)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) m_onFocus();
        return false;
    }

private:
    std::function<void()> m_onFocus;
};

void WatchFocus(QWidget* widget, std::function<void()> onFocus) {
    if (widget) widget->installEventFilter(new FocusTitle(widget, std::move(onFocus)));
}

void SetFrameTitle(CView* view, const std::string& title) {
    if (CFrameWnd* frame = view->GetParentFrame()) frame->SetWindowText(title);
}

CTzECMDoc* MailDoc(CView* view) { return dynamic_cast<CTzECMDoc*>(view->GetDocument()); }

}  // namespace

// ---------------------------------------------------------------- document

bool CTzECMDoc::OnOpenDocument(const std::string& path) {
    if (!CDocument::OnOpenDocument(path)) return false;
    m_mails.AddSampleMails();
    m_nSelected = 1;
    return true;
}

void CTzECMDoc::SelectMail(int number) {
    if (number == m_nSelected) return;
    m_nSelected = number;
    UpdateAllViews(nullptr, (number & 0xFFFF) + kTzMailSelectedHint);
}

CTzMail* CTzECMDoc::GetCurrentMail() const {
    return m_nSelected > 0 ? m_mails.GetAt(static_cast<size_t>(m_nSelected - 1)) : nullptr;
}

// ---------------------------------------------------------------- frame

bool CTzECCFrm::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CMDIChildWnd::PreCreateWindow(cs)) return false;
    cs.style &= ~FWS_ADDTOTITLE;
    return true;
}

bool CTzECCFrm::OnCreateClient(const CCreateContext& context) {
    auto* sub = qobject_cast<QMdiSubWindow*>(GetWidget());
    if (!sub) return false;
    m_outer = new QSplitter(Qt::Horizontal);
    sub->setWidget(m_outer);
    auto* tree = new CTzECTView;
    if (!tree->Create(this, context.m_pCurrentDoc, kPaneFirst, m_outer)) {
        delete tree;
        return false;
    }
    m_outer->addWidget(tree->GetWidget());
    SetActiveView(tree);
    m_inner = new QSplitter(Qt::Vertical, m_outer);
    m_outer->addWidget(m_inner);
    auto* list = new CTzECMView;
    if (!list->Create(this, context.m_pCurrentDoc, kPaneFirst + 16, m_inner)) {
        delete list;
        return false;
    }
    m_inner->addWidget(list->GetWidget());
    auto* text = new CTzECDView;
    if (!text->Create(this, context.m_pCurrentDoc, kPaneFirst + 32, m_inner)) {
        delete text;
        return false;
    }
    m_inner->addWidget(text->GetWidget());
    const int height = std::max(sub->height(), 200);
    m_outer->setSizes({150, std::max(sub->width() - 150, 200)});
    m_inner->setSizes({100, std::max(height - 100, 100)});
    return true;
}

// ---------------------------------------------------------------- folder tree

namespace {

constexpr int kPosRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

QIcon TreeIcon(int image) {
    QStyle* style = QApplication::style();
    switch (image) {
    case kImgOpen:
    case kImgOpenSel: return style->standardIcon(QStyle::SP_DirOpenIcon);
    case kImgList:
    case kImgListSel: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    default: return style->standardIcon(QStyle::SP_DirClosedIcon);
    }
}

void SetImage(QTreeWidgetItem* item, int image) {
    item->setData(0, kImageRole, image);
    item->setIcon(0, TreeIcon(image));
}

int FolderImage(const CTzMQE& entry) { return entry.m_nKind == MQE_FOLDER_TREE ? kImgClosed : kImgList; }

}  // namespace

CTzECTView::CTzECTView() { m_queue.AddSampleFolders(); }

QWidget* CTzECTView::CreateViewWidget(QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [this](QTreeWidgetItem* i) { OnItemExpanding(i, true); });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [this](QTreeWidgetItem* i) { OnItemExpanding(i, false); });
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [this](QTreeWidgetItem* now, QTreeWidgetItem*) { OnSelChanged(now); });
    WatchFocus(tree, [this] { SetFrameTitle(this, "eMail Lists"); });
    return tree;
}

QTreeWidget* CTzECTView::GetTreeCtrl() const { return qobject_cast<QTreeWidget*>(GetWidget()); }

int CTzECTView::QueuePos(const QTreeWidgetItem* item) { return item->data(0, kPosRole).toInt(); }
int CTzECTView::Image(const QTreeWidgetItem* item) { return item->data(0, kImageRole).toInt(); }

QTreeWidgetItem* CTzECTView::AddSorted(QTreeWidgetItem* parent, int pos, int image) {
    const std::string& name = m_queue.GetAt(static_cast<size_t>(pos)).m_strName;
    int at = 0;
    while (at < parent->childCount() &&
           strcasecmp(parent->child(at)->text(0).toStdString().c_str(), name.c_str()) <= 0)
        ++at;
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(name));
    item->setData(0, kPosRole, pos);
    SetImage(item, image);
    parent->insertChild(at, item);
    return item;
}

void CTzECTView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    QTreeWidget* tree = GetTreeCtrl();
    if (!tree) return;
    QTreeWidgetItem* top = nullptr;
    for (size_t pos = 0; pos < m_queue.GetCount(); ++pos) {
        const CTzMQE& entry = m_queue.GetAt(pos);
        if (entry.m_nDepth == 0) {
            top = new QTreeWidgetItem(tree);
            top->setText(0, QString::fromStdString(entry.m_strName));
            top->setData(0, kPosRole, static_cast<int>(pos));
            SetImage(top, FolderImage(entry));
        } else if (entry.m_nDepth == 1 && top) {
            AddSorted(top, static_cast<int>(pos), kImgClosed);
        }
    }
    if (tree->topLevelItemCount() > 0) tree->setCurrentItem(tree->topLevelItem(0));
}

void CTzECTView::OnItemExpanding(QTreeWidgetItem* item, bool expanding) {
    const int pos = QueuePos(item);
    const CTzMQE& entry = m_queue.GetAt(static_cast<size_t>(pos));
    if (!expanding) {
        SetImage(item, FolderImage(entry));
        return;
    }
    for (QTreeWidgetItem* child : item->takeChildren()) delete child;
    QTreeWidgetItem* lastChild = nullptr;
    for (size_t next = static_cast<size_t>(pos) + 1; next < m_queue.GetCount(); ++next) {
        const CTzMQE& e = m_queue.GetAt(next);
        if (e.m_nDepth <= entry.m_nDepth) break;
        if (e.m_nDepth == entry.m_nDepth + 1) {
            lastChild = AddSorted(item, static_cast<int>(next), FolderImage(e));
            SetImage(item, entry.m_nKind == MQE_FOLDER_TREE ? kImgOpen : kImgList);
        } else if (e.m_nDepth == entry.m_nDepth + 2 && lastChild) {
            AddSorted(lastChild, static_cast<int>(next), kImgClosed);
        }
    }
}

void CTzECTView::OnSelChanged(QTreeWidgetItem* item) {
    CTzECMDoc* doc = MailDoc(this);
    if (!doc) return;
    doc->SetFolderText(item ? item->text(0).toStdString() : std::string());
    doc->UpdateAllViews(this, kTzFolderSelectedHint);
}

// ---------------------------------------------------------------- mail list

void CTzECMView::OnInitialUpdate() {
    CListViewEx::OnInitialUpdate();
    CTzECMDoc* doc = MailDoc(this);
    if (!doc) return;
    // Record images 0 a mail, 1 a crossed-out mail; state images 1 and 2 an
    // empty and a ticked check box.
    SetImageList(TzListImages::Normal, TzRecordIcons(32, 2));
    SetImageList(TzListImages::Small, TzRecordIcons(16, 2));
    SetImageList(TzListImages::State, TzMarkIcons());
    struct Column { const char* heading; int width; };
    static const Column columns[] = {{"Mail ID", 65}, {"Type", 55}, {"Sender", 90}, {"Date/Time", 110},
                                     {"Subject", 200}, {"", 0}, {"", 0}};
    for (int c = 0; c < 7; ++c) InsertColumn(c, columns[c].heading, LVCFMT_LEFT, columns[c].width);
    CTzMailList& mails = doc->GetMailList();
    SetItemCount(static_cast<int>(mails.GetCount()));
    for (size_t p = 0; p < mails.GetCount(); ++p) {
        const CTzMail& mail = *mails.GetAt(p);
        auto text = [](const std::string* s) { return s ? *s : std::string(); };
        TzListItem item;
        item.data = static_cast<intptr_t>(p + 1);
        item.image = mail.m_nType == 1 ? 1 : 0;
        item.state = TzStateImageBits(mail.m_nType == 16 ? 2 : 1);
        item.texts = {std::to_string(p + 1), "TzMail", text(mail.GetSender()), text(mail.GetDateTime()),
                      text(mail.GetSubject())};
        InsertItem(static_cast<int>(p), std::move(item));
    }
    auto title = [this] {
        CTzECMDoc* d = MailDoc(this);
        SetFrameTitle(this, (d ? d->GetFolderText() : std::string()) + " eMail List");
    };
    WatchFocus(GetWidget(), title);
    if (QWidget* ctrl = GetListCtrl(); ctrl && ctrl != GetWidget()) WatchFocus(ctrl, title);
}

void CTzECMView::SelectRow(int row) {
    if (row == -1) return;
    if (CTzECMDoc* doc = MailDoc(this)) doc->SelectMail(static_cast<int>(GetItemData(row)));
}

void CTzECMView::OnLButtonDown(unsigned flags, TzPoint point) {
    const int row = HitTest(point);
    if (row == -1) return;
    CListViewEx::OnLButtonDown(flags, point);
    SelectRow(row);
}

// ---------------------------------------------------------------- mail text

void CTzECDView::OnInitialUpdate() {
    CRichEditView::OnInitialUpdate();
    ShowCurrentMail();
    WatchFocus(GetEditCtrl(), [this] { SetFrameTitle(this, "eMail Item"); });
}

void CTzECDView::OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) {
    CTzECMDoc* doc = MailDoc(this);
    if ((hint & kTzMailSelectedHint) && !(hint & kTzFolderSelectedHint) && doc && doc->GetMailCount() > 0)
        ShowCurrentMail();
    CRichEditView::OnUpdate(sender, hint, hintObject);
}

void CTzECDView::ShowCurrentMail() {
    CTzECMDoc* doc = MailDoc(this);
    CTzMail* mail = doc ? doc->GetCurrentMail() : nullptr;
    if (!mail) return;
    SetText(mail->m_strText);
    SetModify(false);
}
