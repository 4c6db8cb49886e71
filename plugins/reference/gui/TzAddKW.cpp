#include "TzAddKW.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "TzRefDoc.h"
#include "tz/gui/Text.h"
#include "tz/gui/View.h"
#include "tz/platform/MessageBox.h"

// The reference document as the model sees it.
class CTzAddKW::DocumentLink : public TzKWDocument {
public:
    explicit DocumentLink(CTzRefDocument& doc) : m_doc(doc) {}
    CTzRList* KeywordTree() override { return m_doc.GetKeywordTree(); }
    CTzRList* KeywordIndex() override { return m_doc.GetKeywordIndex(); }
    bool IsKeywordsChanged() override { return m_doc.IsKeywordsChanged(); }
    bool IsAddAllRequested() override { return m_doc.IsAddAllKeywords(); }
    bool IsAddNewRequested() override { return m_doc.IsAddNewKeywords(); }
    void ClearKeywordRequests() override { m_doc.ClearKeywordRequests(); }
    int GetCurRefNo() override { return m_doc.GetCurRefNo(); }
    const RefRecord* GoToRef(int refNo) override { return m_doc.GoToRef(refNo); }
    void SetKWTreeModified() override { m_doc.SetKWTreeModified(); }
    bool SetRefKeywords(int refNo, const std::string& keywords) override {
        return m_doc.SetRefKeywords(refNo, keywords);
    }
    void UpdateKeywordTreeViews() override { m_doc.UpdateAllViews(nullptr, TzLParam(kRefHintKWTree) << 16, nullptr); }
    void Beep() override { CTzRefDocument::Beep(); }

private:
    CTzRefDocument& m_doc;
};

namespace {

QPushButton* Button(QWidget* dialog, const char* text, int id) {
    auto* button = new QPushButton(QString::fromLatin1(text), dialog);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CTzAddKW::CTzAddKW(CView* parentView, QWidget* parent) : QDialog(parent) {
    auto* doc = parentView ? dynamic_cast<CTzRefDocument*>(parentView->GetDocument()) : nullptr;
    if (!doc) {
        TzMessageBox("CMS101 Start CTzAddKW Trace event 05.", MB_ICONSTOP);
        return;
    }
    m_link = std::make_unique<DocumentLink>(*doc);
    m_model = std::make_unique<CTzAddKWModel>(*m_link);

    setObjectName(QStringLiteral("183"));
    setWindowTitle(QStringLiteral("Edit Keyword Tree"));
    m_keywords = new QComboBox(this);
    m_keywords->setObjectName(QStringLiteral("1182"));
    m_keywords->setEditable(true);
    m_keywords->setInsertPolicy(QComboBox::NoInsert);
    m_groups = new QListWidget(this);
    m_groups->setObjectName(QStringLiteral("1186"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("1180"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Keyword(s) for new/changed Reference"), this), 0, 0, 1, 2);
    grid->addWidget(m_keywords, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Keyword group with this keyword"), this), 2, 0, 1, 2);
    grid->addWidget(m_groups, 3, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Keyword tree"), this), 4, 0);
    grid->addWidget(m_tree, 5, 0, 6, 1);
    const struct {
        const char* text;
        int id;
        void (CTzAddKWModel::*action)();
    } buttons[] = {{"Skip", 1204, &CTzAddKWModel::Skip},        {"Add", 1183, &CTzAddKWModel::Add},
                   {"New Root", 1187, &CTzAddKWModel::NewRoot}, {"Remove", 1205, &CTzAddKWModel::Remove},
                   {"Delete", 1188, &CTzAddKWModel::Delete}};
    int row = 5;
    for (const auto& b : buttons) {
        QPushButton* button = Button(this, b.text, b.id);
        connect(button, &QPushButton::clicked, this, [this, action = b.action] { Press(action); });
        grid->addWidget(button, row++, 1);
    }
    QPushButton* ok = Button(this, "OK", 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(ok, row, 1);

    connect(m_keywords, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (m_updating || text == TzToQString(m_model->EditText())) return;
        m_model->EditChanged(TzFromQString(text));
        FillGroups();
    });
    connect(m_keywords, &QComboBox::activated, this, [this](int index) {
        if (m_updating) return;
        m_model->ChooseOffered(index);
        FillGroups();
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        if (!m_updating) m_model->Select(ItemOf(current));
    });
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* widgetItem) {
        TzKWItem* item = ItemOf(widgetItem);
        if (m_updating || !item) return;
        const bool first = !item->expandedOnce;
        m_model->Expand(item);
        if (!first) return;
        m_updating = true;
        qDeleteAll(widgetItem->takeChildren());
        FillChildren(widgetItem, *item);
        if (m_model->Selected() == item) m_tree->setCurrentItem(widgetItem);
        m_updating = false;
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* widgetItem) {
        if (TzKWItem* item = ItemOf(widgetItem); item && !m_updating) m_model->Collapse(item);
    });
}

CTzAddKW::~CTzAddKW() = default;

void CTzAddKW::OnInitDialog() {
    if (!m_model) return;
    m_model->Init();
    Refresh();
}

int CTzAddKW::DoModal() { return m_model && exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

const std::string& CTzAddKW::GetKeywordText() const { return m_model ? m_model->KeywordText() : m_none; }

void CTzAddKW::done(int result) {
    if (m_model) m_model->Close();
    QDialog::done(result);
}

void CTzAddKW::Press(void (CTzAddKWModel::*action)()) {
    (m_model.get()->*action)();
    Refresh();
}

void CTzAddKW::Refresh() {
    m_updating = true;
    m_keywords->clear();
    for (const auto& keyword : m_model->Offered()) m_keywords->addItem(TzToQString(keyword));
    m_keywords->setCurrentIndex(m_model->OfferedSelection());
    m_keywords->setEditText(TzToQString(m_model->EditText()));
    m_updating = false;
    FillGroups();
    FillTree();
}

void CTzAddKW::FillGroups() {
    m_groups->clear();
    for (const auto& name : m_model->Groups()) m_groups->addItem(TzToQString(name));
}

TzKWItem* CTzAddKW::ItemOf(QTreeWidgetItem* widgetItem) {
    return widgetItem ? reinterpret_cast<TzKWItem*>(widgetItem->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* CTzAddKW::MakeItem(const TzKWItem& item) {
    auto* widgetItem = new QTreeWidgetItem(QStringList(TzToQString(item.text)));
    widgetItem->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(&item)));
    return widgetItem;
}

// Placeholders are not shown: an item whose only children are placeholders
// shows an expand button instead.
void CTzAddKW::FillChildren(QTreeWidgetItem* widgetItem, const TzKWItem& item) {
    for (const auto& child : item.children) {
        if (child->placeholder) continue;
        QTreeWidgetItem* childItem = MakeItem(*child);
        widgetItem->addChild(childItem);
        FillChildren(childItem, *child);
    }
    widgetItem->setChildIndicatorPolicy(item.HasChildren() && !item.HasShownChildren()
                                            ? QTreeWidgetItem::ShowIndicator
                                            : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    if (item.open) widgetItem->setExpanded(true);
    if (&item == m_model->Selected()) m_tree->setCurrentItem(widgetItem);
}

void CTzAddKW::FillTree() {
    m_updating = true;
    m_tree->clear();
    for (const auto& root : m_model->Roots()) {
        QTreeWidgetItem* widgetItem = MakeItem(*root);
        m_tree->addTopLevelItem(widgetItem);
        FillChildren(widgetItem, *root);
    }
    m_updating = false;
}
